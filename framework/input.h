// The one road for caller input, from the modem and the local keyboard at
// once, with echo, backspace, word wrap, limits and the sysop's arrow keys.
// Waits without spinning; runs the carrier and idle watchdogs on every pass.
#pragma once

#include <cstdint>

#include "framework/door.h"

namespace folvane {

// The result goes to InputText ("-1" after the time limit).
void ReadInput(Door& door, int16_t maxLength, int16_t timeLimit, int16_t fore, int16_t back);

}  // namespace folvane
