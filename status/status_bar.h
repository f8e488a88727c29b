// Module STATUS: rows 24 and 25 of the local screen, the sysop's bar and the
// key help. UpdateStatusBar runs the time accounting first, drawn or not.
// The rows are formed as lists of positioned texts by pure functions and only
// then put on the screen; a text that runs past column 80 is cut there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/door.h"

namespace folvane {

// One text of the bar or the key help, at its row and column, in one attribute.
struct StatusText {
  int row = 0;
  int column = 0;
  std::string text;
  uint8_t attr = 0;
  bool operator==(const StatusText&) const = default;
};

inline constexpr uint8_t kBarAttr = 0x70;        // 0 on 7
inline constexpr uint8_t kNodeAttr = 0x4E;       // 14 on 4
inline constexpr uint8_t kSysopNextAttr = 0xF0;  // 16 on 7 (blinking 0 on 7)
// The bar's help word, at its place on row 25.
inline constexpr std::string_view kHelpWord = "HOME=Help";
inline constexpr int kHelpWordRow = kStatusBarBottom;
inline constexpr int kHelpWordColumn = 60;

// The node number trimmed, with one blank after it when it is below 10.
std::string NodeText(int16_t node);
// A value right-aligned in three columns; one that does not fit is "%" and its
// digits, which run on into the column after the field when it is free.
std::string ThreeWide(int value);
// The "Times On=" figure: "##,###", "#,###", "###", "##", or " 7 " / "-3 " below 10.
std::string TimesOnText(int16_t timesOn);
// Where the title starts: (79 - length) / 2 rounded down, or two columns right of
// the cursor after the user name when that column lies left of it.
int TitleColumn(int titleLength, int cursorAfterName);

// A field of the bar: the text cut to the field and padded with blanks to its
// width; a separated field keeps its last column blank before the next one.
std::string FieldText(std::string_view text, int width, bool separated);
inline constexpr int kSecurityWidth = 12;  // columns 15-26 of row 25
// "Sec(20)=21" padded to the field, filling it when it is 12 long; "Sec=21"
// and a blank when both numbers do not fit.
std::string SecurityText(int32_t securityAtStart, int32_t level);
inline constexpr int kLastCallWidth = 12;  // columns 3-14 of row 25
// "(" + date + ")" padded to the field; a date past 10 characters is cut so
// that the ")" stays.
std::string LastCallText(std::string_view date);

// The bar's texts, each field at its full width, together covering both rows.
// securityAtStart is the number shown between "Sec(" and ")=".
std::vector<StatusText> StatusBarTexts(const Session& s, int32_t securityAtStart, const DateTime& now);
// The key help's texts in drawing order, drawn over rows of blanks in kBarAttr.
std::vector<StatusText> KeyHelpTexts(const Session& s);

// Rows kStatusBarTop and kStatusBarBottom in blanks of kBarAttr.
void BlankStatusBar(LocalScreen& screen);

// The time accounting (UpdateTimeFigures), then, while LocalDisplay is -1,
// the bar (clearing the help: HelpShown 0). Leaves the 1-23 view, colour 7
// on 0 and the cursor at CursorRow, CursorColumn.
void UpdateStatusBar(Door& door);
// Flips HelpShown; while LocalDisplay is -1 shows the key help or brings the
// bar back. The cursor returns to its place (row 23 at most, visible).
void ToggleKeyHelp(Door& door);

}  // namespace folvane
