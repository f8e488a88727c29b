// The one road for session output: every text goes to the modem (never in a
// local session) and to the local screen (never while the display is off),
// with cursor tracking, one inline colour-marker pair and ANSI sequences.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/door.h"

namespace folvane {

// Writes Text with the nine settings, rendered by AnsiDetected/AnsiGraphics;
// moves CursorRow/CursorColumn (column advanced by the full text); clears RawNextWrite.
void WriteText(Door& door, std::string_view text, int16_t fore, int16_t back, int16_t blink,
               int16_t beep, int16_t row, int16_t column, int16_t lineBreak, int16_t centre,
               int16_t caseMode);
// Count line breaks on both sides; CursorRow stays within 1..23, CursorColumn becomes 1.
void NewLines(Door& door, int16_t count);
// Clears both screens, sets up rows 24-25 and the 1-23 view; cursor 1,1. Runs
// UpdateStatusBar also with the display off, so the time figures stay current.
void ClearScreen(Door& door);
// Sets AnsiDetected: -1 locally, or when the remote terminal answers the
// position query. Waits until the whole report has come (then discards what
// waits) or 2 seconds; a "[" by then still counts. A report still on its way
// is taken out of the caller's typing by door.cursor_reports when it comes.
void DetectAnsi(Door& door);

}  // namespace folvane
