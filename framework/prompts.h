// The one-key prompts and the paged display of text files.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/door.h"

namespace folvane {

void PressEnter(Door& door);
void ContinueOrExit(Door& door);
// Shows a file 21 counted lines a page; "File not found!" when missing;
// closingPrompt 1 runs PressEnter at the end.
void ShowFile(Door& door, std::string_view fileName, int16_t closingPrompt);

}  // namespace folvane
