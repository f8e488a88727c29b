/*
 * Forms the two rows below the session text from the session's figures and draws them on the local
 * screen. StatusBarTexts and KeyHelpTexts only build lists of texts; Draw puts them on the screen
 * in list order. UpdateStatusBar and ToggleKeyHelp widen the view to the whole screen for drawing,
 * then set it back to the text rows. They share HelpShown, which tells whether the key help or the
 * bar holds the rows, and each runs in its own trap.
 */
#include "status/status_bar.h"

#include <algorithm>
#include <string_view>

#include "framework/errors.h"
#include "framework/text_forms.h"

namespace folvane {
namespace {

constexpr char kUp = 24, kDown = 25, kRight = 26, kLeft = 27;

// A string, because adding a char to a literal would move the pointer instead of appending.
std::string Arrow(char c) { return std::string(1, c); }

const char* YesNo(int16_t flag) { return flag == kYes16 ? "Y" : "N"; }

// Runs one of the two routines under their own trap: a run-time error goes
// straight to the error reporter.
template <typename F>
void Trapped(Door& door, F body) {
  try {
    body();
  } catch (const RunTimeError& e) {
    // When ToggleKeyHelp calls UpdateStatusBar the traps are nested: a RunTimeError is caught by
    // the inner one first. Other exception types pass through.
    ReportError(door, e);
  }
}

// Later texts overwrite earlier ones; the Y and N marks of the key help rely on this.
void Draw(LocalScreen& screen, const std::vector<StatusText>& texts) {
  for (const StatusText& t : texts) screen.PutText(t.row, t.column, t.text, t.attr);
}

}  // namespace

void BlankStatusBar(LocalScreen& screen) {
  static const std::string blanks(kScreenColumns, ' ');
  screen.PutText(kStatusBarTop, 1, blanks, kBarAttr);
  screen.PutText(kStatusBarBottom, 1, blanks, kBarAttr);
}

// Nodes 3 ("3 ") and 12 both take two columns, so the text after them starts in column 3; node 100
// moves it to column 4.
std::string NodeText(int16_t node) { return std::to_string(node) + (node < 10 ? " " : ""); }

std::string ThreeWide(int value) {
  std::string digits = std::to_string(value);
  // The minus sign counts as a digit here: -5 gives " -5", but -100 has four characters and gives
  // "%-100".
  if (digits.size() > 3) return "%" + digits;
  return std::string(3 - digits.size(), ' ') + digits;
}

std::string TimesOnText(int16_t timesOn) {
  std::string digits = std::to_string(timesOn);
  if (timesOn < 10) return (timesOn < 0 ? "" : " ") + digits + " ";
  // Negative values have returned above, and an int16_t ends at 32767, so one comma is enough:
  // 1234 becomes "1,234".
  if (timesOn >= 1000) digits.insert(digits.size() - 3, ",");
  return digits;
}

int TitleColumn(int titleLength, int cursorAfterName) {
  int diff = 79 - titleLength;
  // Integer division rounds towards zero, so a negative difference is rounded down by hand: a
  // title of 84 gives -5 and column -3, not -2.
  int column = diff >= 0 ? diff / 2 : -((-diff + 1) / 2);
  return column < cursorAfterName ? cursorAfterName + 2 : column;
}

std::string FieldText(std::string_view text, int width, bool separated) {
  // Also keeps width - 1 and the casts below from going negative.
  if (width <= 0) return {};
  size_t room = static_cast<size_t>(separated ? width - 1 : width);
  std::string out(text.substr(0, std::min(text.size(), room)));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

std::string SecurityText(int32_t securityAtStart, int32_t level) {
  std::string both = "Sec(" + std::to_string(securityAtStart) + ")=" + std::to_string(level);
  // "Sec(100)=100" is exactly 12 and stays whole; "Sec(100)=1000" is 13 and becomes "Sec=1000"
  // with four blanks.
  if (static_cast<int>(both.size()) <= kSecurityWidth) return FieldText(both, kSecurityWidth, false);
  // The level alone when both do not fit, a blank before Times On.
  return FieldText("Sec=" + std::to_string(level), kSecurityWidth, true);
}

std::string LastCallText(std::string_view date) {
  return FieldText("(" + std::string(date.substr(0, kLastCallWidth - 2)) + ")", kLastCallWidth, false);
}

std::vector<StatusText> StatusBarTexts(const Session& s, int32_t securityAtStart, const DateTime& now) {
  std::vector<StatusText> t;
  // At most five texts for the top row, with the sysop-next mark, and seven for the bottom one.
  t.reserve(12);
  // Columns from and to are both part of the field, so its width is to - from + 1.
  auto field = [&t](int row, int from, int to, std::string_view text, bool separated, uint8_t attr = kBarAttr) {
    t.push_back({row, from, FieldText(text, to - from + 1, separated), attr});
  };

  std::string node = NodeText(s.NodeNumber);
  // Any value but 0 counts as error correcting, -1 as well as 1, but never in local mode.
  t.push_back({kStatusBarTop, 1, node, kNodeAttr});
  // The speed, the name and the title share what lies left of the minutes used.
  bool correcting = s.LocalMode == kOff1 && s.ErrorCorrecting != 0;
  std::string line = "(" + s.BaudText + (correcting ? "E" : "") + ") " + s.UserName;
  int nameColumn = 1 + static_cast<int>(node.size());
  std::string title = s.DoorTitle + s.DoorVersion;
  // With node 3 and "(LOCAL) JANE DOE" the name starts in column 3 and the cursor after it is 19;
  // a title of 11 then starts in column 34.
  int titleColumn = TitleColumn(static_cast<int>(title.size()), nameColumn + static_cast<int>(line.size()));
  std::string left = line;
  if (titleColumn > nameColumn) {
    // This only adds blanks: TitleColumn returns no column left of the cursor after the name.
    left.resize(static_cast<size_t>(titleColumn - nameColumn), ' ');
    left += title;
  }
  field(kStatusBarTop, nameColumn, 70, left, true);
  // A "%" form runs on over the sysop-next column when no mark stands there.
  const bool nextMark = IsPcboardKind(s.DropFileType) && !Trim(s.SysopNextFlag).empty();
  // 1189 minutes form "%1189": cut to "%118" without a mark, to "%11" when column 74 is needed for
  // one.
  field(kStatusBarTop, 71, nextMark ? 73 : 74, ThreeWide(s.MinutesUsed), false);
  if (nextMark) field(kStatusBarTop, 74, 74, s.SysopNextFlag, false, kSysopNextAttr);
  field(kStatusBarTop, 75, kScreenColumns, s.LogonTime, false);

  field(kStatusBarBottom, 1, 2, s.AnsiDetected == kYes16 ? "G" : "A", true);
  t.push_back({kStatusBarBottom, 3, LastCallText(s.LastCallDate), kBarAttr});
  t.push_back({kStatusBarBottom, 15, SecurityText(securityAtStart, s.SecurityLevel), kBarAttr});
  field(kStatusBarBottom, 27, 59,
        "Times On=" + TimesOnText(s.TimesOn) + "  Up:Dn=" + std::to_string(s.Uploads) + ":" +
            std::to_string(s.Downloads),
        true);
  field(kHelpWordRow, kHelpWordColumn, 70, kHelpWord, true);
  field(kStatusBarBottom, 71, 74, ThreeWide(s.MinutesLeft), false);
  field(kStatusBarBottom, 75, kScreenColumns, ClockMinutes(now), false);
  return t;
}

std::vector<StatusText> KeyHelpTexts(const Session& s) {
  std::vector<StatusText> t;
  std::string node = NodeText(s.NodeNumber);
  t.push_back({kStatusBarTop, 1, node, kNodeAttr});
  std::string keys;
  if (IsPcboardKind(s.DropFileType)) {
    keys = "ALT-N = NEXT   ALT-X = DOS    " + Arrow(kUp) + " = Time+   " + Arrow(kDown) + " = Time-   " +
           Arrow(kRight) + " = Level+   " + Arrow(kLeft) + " = Level-";
  } else {
    keys = " " + Arrow(kUp) + " = Add Time     " + Arrow(kDown) + " = Subtract Time     " + Arrow(kRight) +
           " = Add Level     " + Arrow(kLeft) + " = Subtract Level ";
  }
  t.push_back({kStatusBarTop, 1 + static_cast<int>(node.size()), keys, kBarAttr});
  t.push_back({kStatusBarBottom, 1, "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat", kBarAttr});
  // Columns 12, 24 and 47 are the blanks between the brackets of the line above, so these marks
  // must follow it in the list and move with its wording.
  t.push_back({kStatusBarBottom, 12, YesNo(s.PrinterFlag), kBarAttr});
  t.push_back({kStatusBarBottom, 24, YesNo(s.PageBellFlag), kBarAttr});
  t.push_back({kStatusBarBottom, 47, YesNo(s.CallerAlarmFlag), kBarAttr});
  return t;
}

void UpdateStatusBar(Door& door) {
  Trapped(door, [&] {
    Session& s = door.session;
    LocalScreen& screen = door.platform.screen;
    // Stands before the display test, so time is counted with the display off too.
    UpdateTimeFigures(door);
    if (s.LocalDisplay == kYes16) {
      int16_t row = s.CursorRow, column = s.CursorColumn;
      screen.SetView(1, kScreenRows);
      if (s.HelpShown == kOn1) {
        s.HelpShown = kOff1;
        BlankStatusBar(screen);
      }
      // Expired time shows as used up; the figure itself stays as computed,
      // for the drop file.
      const Session* shown = &s;
      // Declared outside the if because shown may point to it until Draw is done.
      Session expired;
      if (door.time_expired) {
        expired = s;
        expired.MinutesLeft = 0;
        shown = &expired;
      }
      Draw(screen, StatusBarTexts(*shown, door.security_at_start, door.platform.clock.Now()));
      s.CursorRow = row;
      s.CursorColumn = column;
      screen.Locate(row, column);
    }
    // Outside the display test: view and colour are set even when nothing was drawn.
    screen.SetView(1, kTextRows);
    screen.SetColor(7, 0);
  });
}

void ToggleKeyHelp(Door& door) {
  Trapped(door, [&] {
    Session& s = door.session;
    LocalScreen& screen = door.platform.screen;
    if (s.HelpShown == kOff1) {
      s.HelpShown = kOn1;
      // With the display off only the flag changes; no time figures are updated on this path.
      if (s.LocalDisplay != kYes16) return;
      int row = screen.Row(), column = screen.Column();
      screen.SetView(1, kScreenRows);
      BlankStatusBar(screen);
      Draw(screen, KeyHelpTexts(s));
      screen.SetView(1, kTextRows);
      screen.SetColor(7, 0);
      // The view now ends at kTextRows, so a cursor found on the bar's rows is moved up to the
      // last text row before it is placed and stored.
      if (row > kTextRows) row = kTextRows;
      screen.Locate(row, column);
      screen.ShowCursor(true);
      s.CursorRow = static_cast<int16_t>(row);
      s.CursorColumn = static_cast<int16_t>(column);
    } else {
      s.HelpShown = kOff1;
      if (s.LocalDisplay != kYes16) return;
      int row = screen.Row(), column = screen.Column();
      screen.SetView(1, kScreenRows);
      // HelpShown is already off, so UpdateStatusBar will not blank the rows itself. It also
      // places the cursor last, at the session's CursorRow and CursorColumn.
      BlankStatusBar(screen);
      screen.SetView(1, kTextRows);
      screen.Locate(row, column);
      screen.ShowCursor(true);
      UpdateStatusBar(door);
    }
  });
}

}  // namespace folvane
