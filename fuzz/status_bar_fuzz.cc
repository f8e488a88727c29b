// The status bar and the key help over hostile drop-file fields: a DOOR.SYS
// of any bytes is read as start-up reads it, the sysop's time and level
// changes and the time of day come from the input's first bytes, then the
// bar is drawn, the key help shown and taken away again. Every text lies on
// rows 24 and 25 from column 1 on, rows 1 to 23 are never touched, the
// cursor comes back, and the bar after the key help is the bar before it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "dropfiles/getsys.h"
#include "framework/testing/door_fixture.h"
#include "fuzz/fuzz_tree.h"
#include "status/status_bar.h"

namespace folvane {
namespace {

void CheckTexts(const std::vector<StatusText>& texts, std::string_view what) {
  for (const StatusText& t : texts) {
    if (t.row != kStatusBarTop && t.row != kStatusBarBottom)
      FuzzFault(std::string(what) + " text on row " + std::to_string(t.row));
    // Past column 80 a text is cut when drawn.
    if (t.column < 1)
      FuzzFault(std::string(what) + " text at column " + std::to_string(t.column));
  }
}

}  // namespace
}  // namespace folvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  if (size < 6) return 0;
  const int16_t timeAdjust = static_cast<int16_t>(data[0] | data[1] << 8);
  const int16_t levelChange = static_cast<int16_t>(data[2] | data[3] << 8);
  const int hour = data[4] % 24, minute = data[5] % 60;

  DoorFixture f(DateTime{2026, 12, 22, hour, minute, 0});
  f.Write("DOOR.SYS", std::string_view(reinterpret_cast<const char*>(data + 6), size - 6));
  Session& s = f.s;
  s.DoorTitle = "Folvane";
  s.DoorVersion = "1.01";
  s.DropFilePath = f.Path("DOOR.SYS");
  if (f.Run([](Door& door) { RunDropFileReader(door, DropFileType::DropDoorSys); })) return 0;
  f.door.security_at_start = s.SecurityLevel;
  s.DoorEntryMinute = static_cast<int16_t>(hour * 60 + minute);
  s.TimeAdjust = timeAdjust;
  s.SecurityLevel = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{s.SecurityLevel} + levelChange, INT32_MIN, INT32_MAX));
  s.LocalDisplay = kYes16;
  s.CursorRow = 1 + data[4] % kTextRows;
  s.CursorColumn = 1 + data[5] % kScreenColumns;

  CheckTexts(StatusBarTexts(s, f.door.security_at_start, f.clock.Now()), "bar");
  CheckTexts(KeyHelpTexts(s), "key help");

  BlankStatusBar(f.screen);  // as the first ClearScreen leaves the rows; the bar only writes its texts
  f.screen.SetView(1, kTextRows);
  for (int r = 1; r <= kTextRows; ++r) f.screen.PutText(r, 1, std::string(kScreenColumns, static_cast<char>('a' + r)), 0x1E);
  const std::string text = ScreenRows(f.screen, 1, kTextRows);
  f.screen.Locate(s.CursorRow, s.CursorColumn);
  const int row = s.CursorRow, column = s.CursorColumn;

  UpdateStatusBar(f.door);
  const std::string bar = ScreenRows(f.screen, kStatusBarTop, kStatusBarBottom);
  ToggleKeyHelp(f.door);
  if (s.HelpShown != kOn1) FuzzFault("key help not shown");
  ToggleKeyHelp(f.door);
  const std::string after = ScreenRows(f.screen, kStatusBarTop, kStatusBarBottom);
  if (after != bar) {
    std::string cells;
    for (size_t i = 0; i < bar.size(); ++i)
      if (bar[i] != after[i])
        cells += " " + std::to_string(i / 160 + kStatusBarTop) + ":" + std::to_string(i % 80 + 1) + (i % 160 < 80 ? "" : "a");
    FuzzFault("the bar after the key help differs in cells" + cells);
  }
  if (ScreenRows(f.screen, 1, kTextRows) != text) FuzzFault("rows 1-23 were touched");
  if (f.screen.Row() != row || f.screen.Column() != column || s.CursorRow != row || s.CursorColumn != column)
    FuzzFault("the cursor did not come back");
  if (f.screen.ViewTop() != 1 || f.screen.ViewBottom() != kTextRows) FuzzFault("view not rows 1-23");
  return 0;
}
