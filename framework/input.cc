/*
 * Reads one line of input from the caller and the local keyboard together. Each pass of ReadInput
 * runs the safe point, checks carrier and idle time, handles at most one byte from the line and
 * one local key, tests the time limit and then sleeps until something can happen. The text grows
 * in session.InputText, and Input echoes each character and decides when the line is finished. The
 * result is left in InputText: the text, "-1" on a timeout, or a single Esc in chat.
 */
#include "framework/input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "framework/ansi.h"
#include "framework/checks.h"
#include "framework/events.h"
#include "framework/output.h"
#include "framework/text_forms.h"
#include "platform/hot_path.h"
#include "platform/key_codes.h"
#include "status/status_bar.h"

namespace folvane {
namespace {

// Stands for "no deadline": std::min drops it as soon as another one is known.
constexpr double kInf = std::numeric_limits<double>::infinity();
// A wake-up lands this far past a strict ">" limit, and no wait is shorter.
constexpr double kWakeMargin = 0.01;
constexpr double kMinWait = 0.01;
constexpr int16_t kAdjustStep = 5;
// Colour of the blanks that wipe a wrapped word when the last key came from the local keyboard.
constexpr int16_t kWrapLocalFore = 11;
// Both limits are included, so Enter, Backspace and Esc fall below the range and need their own
// branches.
constexpr uint8_t kFirstAccepted = 31;
constexpr uint8_t kLastAccepted = 127;

FOLVANE_HOT double TimeOfDay(Door& door) { return door.platform.clock.Now().SecondsSinceMidnight(); }

bool Accepted(int c) { return c >= kFirstAccepted && c <= kLastAccepted; }

// The caller's next byte with position reports taken out, 0 when none has come.
FOLVANE_HOT int NextModemChar(Door& door) {
  SerialPort& port = door.platform.serial;
  // A byte may be held back as part of a position report, and one byte may also release several.
  // The loop reads on until a character is ready or the line has none.
  while (door.typed_ahead.empty()) {
    int c = port.ComReadChar();
    if (c == 0) return 0;
    door.cursor_reports.Feed(static_cast<char>(c), door.typed_ahead);
  }
  // Through unsigned char, so that codes above 127 do not turn negative.
  const auto c = static_cast<unsigned char>(door.typed_ahead.front());
  door.typed_ahead.erase(0, 1);
  return c;
}

// One call of ReadInput: its settings and how the pass went.
struct Input {
  Door& door;
  int16_t maxLength, fore, back;
  bool done = false;

  Session& s() { return door.session; }

  void EndNormally() {
    done = true;
    // The flag holds for one input only and is cleared as it is used.
    if (s().NoNewlineAfterInput == kOn1) {
      s().NoNewlineAfterInput = kOff1;
      return;
    }
    NewLines(door, 1);
  }

  FOLVANE_HOT void Accept(char c, bool fromModem) {
    // From the caller only accepted characters count as activity; Backspace and Enter do not. For
    // local keys ReadInput sets the time itself, whatever the key.
    if (fromModem) s().LastActivity = static_cast<float>(TimeOfDay(door));
    s().RawNextWrite = kOn1;
    WriteText(door, std::string(1, c), fore, back, 0, 0, 0, 0, 0, 0, 0);
    s().InputText += c;
    // Tested before the length, so a wrap ends the input without the extra new line of
    // EndNormally. With no blank to break at, the length test still applies.
    if (s().CursorColumn >= kTextColumns && WordWrap(fromModem)) {
      done = true;
      return;
    }
    // A maxLength of zero or less means no limit.
    if (maxLength > 0 && s().InputText.size() >= static_cast<size_t>(maxLength)) EndNormally();
  }

  // Moves the last word to the next line; false when the line holds no blank.
  bool WordWrap(bool fromModem) {
    auto tail = WrapTail(s().InputText);
    if (!tail) return false;
    const auto n = static_cast<int16_t>(*tail);
    // The column steps back over the word, n blanks wipe it, and it is written again on the next
    // line. InputText keeps the whole text, the moved word included. With "one two" n is 3.
    s().CursorColumn = static_cast<int16_t>(s().CursorColumn - n);
    s().RawNextWrite = kOn1;
    WriteText(door, std::string(n, ' '), fromModem ? fore : kWrapLocalFore, fromModem ? back : 0, 0, 0, 0, 0,
              0, 0, 0);
    NewLines(door, 1);
    s().RawNextWrite = kOn1;
    WriteText(door, s().InputText.substr(s().InputText.size() - n), fore, back, 0, 0, 0, 0, 0, 0, 0);
    return true;
  }

  FOLVANE_HOT void Backspace() {
    // Nothing typed means nothing to erase, which protects whatever stands before the input.
    if (s().InputText.empty()) return;
    if (s().LocalDisplay == kYes16) {
      LocalScreen& screen = door.platform.screen;
      // Column 1 is the lowest, so erasing there does not leave the row.
      const int col = std::max(1, s().CursorColumn - 1);
      screen.Locate(s().CursorRow, col);
      screen.Print(" ");
      screen.Locate(s().CursorRow, col);
    }
    if (s().LocalMode != kOn1) door.platform.serial.ComSend("\b \b");
    s().InputText.pop_back();
    s().CursorColumn = static_cast<int16_t>(std::max(1, s().CursorColumn - 1));
  }

  FOLVANE_HOT void ModemChar(int c) {
    if (c == kBackspace) Backspace();
    else if (c == kEnter) EndNormally();
    else if (Accepted(c)) Accept(static_cast<char>(c), true);
  }

  void LocalKey(Key key) {
    Session& ses = s();
    if (key.extended()) {
      switch (key.scan) {
        // Each sum stays inside its field (ToInt16 and ToInt32 saturate).
        case kScanUp: ses.TimeAdjust = ToInt16(ses.TimeAdjust - kAdjustStep); UpdateStatusBar(door); break;
        case kScanDown: ses.TimeAdjust = ToInt16(ses.TimeAdjust + kAdjustStep); UpdateStatusBar(door); break;
        // The 1.0 makes the sum a double, so it cannot overflow before ToInt32 limits it.
        case kScanLeft: ses.SecurityLevel = ToInt32(ses.SecurityLevel - 1.0); UpdateStatusBar(door); break;
        case kScanRight: ses.SecurityLevel = ToInt32(ses.SecurityLevel + 1.0); UpdateStatusBar(door); break;
        case kScanHome: ToggleKeyHelp(door); break;
        default: break;
      }
      return;
    }
    if (key.ch == kEsc) {
      // Outside chat Esc is ignored. In chat it replaces all that was typed and ends the input
      // without a new line.
      if (ses.ChatActive == kOn1) {
        ses.InputText = std::string(1, static_cast<char>(kEsc));
        done = true;
      }
    } else if (key.ch == kBackspace) {
      Backspace();
    } else if (key.ch == kEnter) {
      EndNormally();
    } else if (Accepted(key.ch)) {
      Accept(static_cast<char>(key.ch), false);
    }
  }
};

}  // namespace

// Counts the characters after the last blank: "one two" gives 3, a text ending in a blank gives 0,
// and one without a blank gives nothing.
std::optional<size_t> WrapTail(std::string_view inputText) {
  size_t blank = inputText.rfind(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return inputText.size() - blank - 1;
}

// Turns the limit, counted in time of day, into monotonic time. With start 1000, now 1010, limit
// 60 and monotonic 500 it gives 550.01. Past midnight the time of day is below the start, and
// ReadInput's own test cannot come true either, so there is no deadline. The sign of the limit
// does not matter.
FOLVANE_HOT double InputDeadline(double nowMono, double nowTod, double startTod, int16_t timeLimit) {
  if (timeLimit == 0 || nowTod < startTod) return kInf;
  const double limit = std::abs(static_cast<double>(timeLimit));
  return nowMono + (startTod + limit - nowTod) + kWakeMargin;
}

FOLVANE_HOT void ReadInput(Door& door, int16_t maxLength, int16_t timeLimit, int16_t fore, int16_t back) {
  Session& s = door.session;
  Clock& clock = door.platform.clock;
  SerialPort& port = door.platform.serial;
  Input in{door, maxLength, fore, back};

  s.InputText.clear();
  const double start = TimeOfDay(door);
  s.LastActivity = static_cast<float>(start);
  const double limit = std::abs(static_cast<double>(timeLimit));

  for (;;) {
    // First in the pass, so that events which arrived during the wait are handled before any
    // input.
    SafePoint(door);
    if (s.LocalMode == kOff1 && port.ComCarrierLost()) CarrierLost(door);
    IdleCheck(door, s.LastActivity);

    if (s.LocalMode == kOff1) {
      int c = NextModemChar(door);
      if (c != 0) {
        in.ModemChar(c);
        if (in.done) return;
      }
    }

    PumpKeys(door);
    // One key a pass, so that events and the caller's bytes get their turn between typed-ahead
    // keys.
    if (!door.keys.empty()) {
      Key key = door.keys.front();
      door.keys.pop_front();
      s.LastActivity = static_cast<float>(TimeOfDay(door));
      in.LocalKey(key);
      if (in.done) return;
    }

    const double now = TimeOfDay(door);
    // The limit runs from the start of the call and typing does not extend it. What was typed so
    // far is replaced by "-1".
    if (timeLimit != 0 && now - start > limit) {
      s.InputText = "-1";
      return;
    }

    // Keys already taken from the keyboard and bytes the line's driver holds
    // (which its descriptor no longer signals) come before the wait; whatever
    // else is there, the wait's poll() finds at once. The look at the line
    // also sends the echo of what was just handled.
    if (!door.keys.empty()) continue;
    if (s.LocalMode == kOff1 && (!door.typed_ahead.empty() || port.ComCharsWaiting())) continue;
    const double mono = clock.Monotonic();
    double deadline = InputDeadline(mono, now, start, timeLimit);
    deadline = std::min(deadline, NextIdleDeadline(door, s.LastActivity, now, mono));
    deadline = std::min(deadline, NextTickTime(door));
    // A deadline already past would return at once and spin the loop, so the wait lasts at least
    // kMinWait unless something wakes it.
    clock.WaitUntil(std::max(deadline, mono + kMinWait));
  }
}

}  // namespace folvane
