// The one-key prompts and the paged display of text files. On an ANSI
// terminal a prompt blinks on row 23 and is wiped after the key; otherwise it
// is a plain line that stays.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/door.h"

namespace folvane {

// Counted lines of a file that ShowFile puts on one page.
constexpr int kPageLines = 21;

// "Press <ENTER> to Continue"; one key into InputText (empty for Enter).
// CursorRow/CursorColumn come back unchanged on an ANSI terminal.
void PressEnter(Door& door);
// "Press <ENTER> to Continue or <E> to Exit"; the caller tests InputText for "E".
void ContinueOrExit(Door& door);
// Shows a file 21 counted lines a page, reading it a bounded piece at a time
// with a safe point between pieces (a line of any length, in bounded memory);
// "File not found!" when missing or not a regular file; closingPrompt 1 runs
// PressEnter at the end. InputText holds the last continue-prompt answer.
void ShowFile(Door& door, std::string_view fileName, int16_t closingPrompt);

}  // namespace folvane
