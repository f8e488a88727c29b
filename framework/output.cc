#include "framework/output.h"

#include <algorithm>
#include <string>

#include "framework/ansi.h"
#include "framework/events.h"
#include "platform/hot_path.h"
#include "status/status_bar.h"

namespace folvane {
namespace {

constexpr int kPlainFore = 7;
// The ANSI check waits this many PauseSeconds units at most.
constexpr int kAnsiCheckUnits = 2;
constexpr double kNoByteRetrySeconds = 0.05;

bool SendsToModem(const Session& s) { return s.LocalMode != kOn1; }
bool ShowsLocally(const Session& s) { return s.LocalDisplay == kYes16; }

}  // namespace

FOLVANE_HOT void WriteText(Door& door, std::string_view text, int16_t fore, int16_t back, int16_t blink,
               int16_t beep, int16_t row, int16_t column, int16_t lineBreak, int16_t centre,
               int16_t caseMode) {
  SafePoint(door);
  Session& s = door.session;

  if (row != 0) s.CursorRow = row;
  if (column != 0) s.CursorColumn = column;
  std::string cased;
  std::string_view shown = text;
  if (caseMode == 1 || caseMode == -1) shown = cased = ApplyCase(text, caseMode);
  if (centre == 1) s.CursorColumn = static_cast<int16_t>(CentreColumn(shown.size()));

  const Rendering r = RenderText(shown, fore, back, blink != 0, s.AnsiGraphics, s.RawNextWrite == kOn1);

  s.CursorRow = ClampRow(s.CursorRow);
  s.CursorColumn = ClampColumn(s.CursorColumn);

  if (SendsToModem(s)) {
    // One buffer for every call: a line costs no allocation once it has grown.
    static std::string modem;
    modem.clear();
    AppendModemString(modem, r, s.AnsiDetected, s.AnsiGraphics, s.CursorRow, s.CursorColumn, beep != 0);
    door.platform.serial.ComSend(modem);
  }

  if (ShowsLocally(s)) {
    LocalScreen& screen = door.platform.screen;
    screen.SetColor(r.outer_fore, r.outer_back);
    screen.Locate(s.CursorRow, s.CursorColumn);
    if (r.has_pair) {
      screen.Print(r.before);
      screen.SetColor(r.inner_fore, r.outer_back);
      screen.Print(r.middle);
      screen.SetColor(r.outer_fore, r.outer_back);
      screen.Print(r.after);
    } else {
      screen.Print(shown);
    }
  }

  if (lineBreak != 0) {
    NewLines(door, 1);
  } else {
    const size_t advanced = std::min<size_t>(s.CursorColumn + shown.size(), kTextColumns);
    s.CursorColumn = static_cast<int16_t>(advanced);
  }

  if (SendsToModem(s) && blink != 0) door.platform.serial.ComSend(kResetSeq);

  door.platform.screen.SetColor(kBrightWhite, 0);
  s.RawNextWrite = kOff1;
}

// A count of zero or less only runs the SafePoint.
void NewLines(Door& door, int16_t count) {
  SafePoint(door);
  Session& s = door.session;
  for (int i = 0; i < count; ++i) {
    if (SendsToModem(s)) door.platform.serial.ComSend(kCrLfText);
    if (ShowsLocally(s)) door.platform.screen.NewLine();
    ++s.CursorRow;
    // Below the last text row the cursor is held there; the line gets one more break, the local
    // screen does not.
    if (s.CursorRow > kTextRows) {
      if (SendsToModem(s)) door.platform.serial.ComSend(kCrLfText);
      s.CursorRow = kTextRows;
    }
    s.CursorColumn = 1;
  }
}

void ClearScreen(Door& door) {
  SafePoint(door);
  Session& s = door.session;
  s.CursorRow = 1;
  s.CursorColumn = 1;

  if (SendsToModem(s)) {
    std::string seq(kBrightWhiteSeq);
    if (s.AnsiDetected == kYes16) seq += kClearSeq;
    else seq += kFormFeed;
    door.platform.serial.ComSend(seq);
  }

  if (ShowsLocally(s)) {
    LocalScreen& screen = door.platform.screen;
    // Opened to the full screen so that the clear reaches the status rows as well; narrowed again
    // below to keep later text off the bar.
    screen.SetView(1, kScreenRows);
    screen.SetColor(kPlainFore, 0);
    screen.Clear();
    BlankStatusBar(screen);
    screen.SetColor(kPlainFore, 0);
    screen.SetView(1, kTextRows);
    screen.Locate(1, 1);
    screen.ShowCursor(true);
  }
  // Also with the display off: the bar then only brings the time figures up to date.
  UpdateStatusBar(door);
}

void DetectAnsi(Door& door) {
  Session& s = door.session;
  if (s.LocalMode == kOn1) {
    s.AnsiDetected = kYes16;
    return;
  }
  SerialPort& port = door.platform.serial;
  Clock& clock = door.platform.clock;
  port.ComFlushInput();
  door.cursor_reports.Reset();
  door.typed_ahead.clear();
  port.ComSend(kPositionQuery);
  // The check lasts the two seconds of a pause, or until the answer is whole.
  const double deadline = clock.Monotonic() + Clock::PauseUnitSeconds(kAnsiCheckUnits);
  bool bracket = false;
  std::string typed;  // what came meanwhile is not the caller's to keep
  bool woken = false;
  for (;;) {
    bool came = false;
    while (port.ComCharsWaiting()) {
      const char c = static_cast<char>(port.ComReadChar());
      came = true;
      bracket = bracket || c == '[';
      if (door.cursor_reports.Feed(c, typed)) {
        s.AnsiDetected = kYes16;
        port.ComFlushInput();
        return;
      }
      typed.clear();
    }
    if (clock.Monotonic() >= deadline || port.ComCarrierLost() || door.platform.system.TerminationRequested()) break;
    // A wake-up that brought no byte (a key, left for the menu) is not
    // waited on again at once.
    if (woken && !came) clock.Sleep(std::min(kNoByteRetrySeconds, deadline - clock.Monotonic()));
    clock.WaitUntil(deadline);
    woken = true;
  }
  if (bracket) {
    // What waits is discarded through the filter, which may hold the start
    // of the report: its rest is dropped with it, now or when it comes.
    s.AnsiDetected = kYes16;
    while (port.ComCharsWaiting()) {
      door.cursor_reports.Feed(static_cast<char>(port.ComReadChar()), typed);
      typed.clear();
    }
  }
}

}  // namespace folvane
