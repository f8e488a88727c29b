// The one road for caller input, from the modem and the local keyboard at
// once, with echo, backspace, word wrap, limits and the sysop's arrow keys.
// Waits without spinning; runs the carrier and idle watchdogs on every pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/door.h"

namespace folvane {

// Reads one input into InputText ("-1" after the time limit, Esc in a chat);
// sets LastActivity, moves CursorRow/CursorColumn, clears NoNewlineAfterInput
// when it ends normally; Up/Down/Left/Right change TimeAdjust/SecurityLevel.
void ReadInput(Door& door, int16_t maxLength, int16_t timeLimit, int16_t fore, int16_t back);

// The length of the word after the last blank of a line, or none without a blank.
std::optional<size_t> WrapTail(std::string_view inputText);
// The monotonic time just past an input's time limit, measured on the time of
// day (so an input begun before midnight never times out after it); +inf
// without a limit.
double InputDeadline(double nowMono, double nowTod, double startTod, int16_t timeLimit);

}  // namespace folvane
