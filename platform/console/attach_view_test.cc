/*
 * Runs AttachedView over a real LocalScreen: the tests write to the source screen, call Update()
 * and read the copy it returns. Text, colours, cursor and new bells must come through, while the
 * detach word may appear in the copy alone. Screen columns count from 1 but RowText() gives a
 * string indexed from 0, so column 60 is read at index 59.
 */
#include "platform/console/attach_view.h"

#include <gtest/gtest.h>

namespace folvane {
namespace {

constexpr uint8_t kBar = 0x70;
const BarWord kHelp{25, 60, "HOME=Help"};

TEST(AttachedView, DetachWordTakesThePlaceOfTheHelpHintOnly) {
  struct Case {
    const char* name;
    std::string row25;  // written from column 1 in the bar's colours ("" leaves the row blank)
    std::string want;   // columns 60-68 of the view
  };
  // The last case differs from the bar word only in its ninth character, so matching a mere prefix
  // would fail here.
  const Case kCases[] = {
      {"the bar", "G (12-21-26)  Sec(100)=100" + std::string(33, ' ') + "HOME=Help   60 13:05", "^]=Detach"},
      {"the key help", "  F3=Print[N]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat",
       "F9=Displa"},
      {"the display switched off", "", "^]=Detach"},
      {"something else there", std::string(59, ' ') + "HOME=Hel!", "HOME=Hel!"},
  };
  for (const auto& c : kCases) {
    LocalScreen screen;
    if (!c.row25.empty()) screen.PutText(kStatusBarBottom, 1, c.row25, kBar);
    AttachedView view(screen, kHelp);
    EXPECT_EQ(c.want, view.Update().RowText(kStatusBarBottom).substr(kHelp.column - 1, kDetachWord.size()))
        << c.name;
    EXPECT_EQ(c.row25.empty() ? std::string(80, ' ') : c.row25 + std::string(80 - c.row25.size(), ' '),
              screen.RowText(kStatusBarBottom))
        << c.name << ": the screen model is left alone";
  }
}

// The word and its place are what main gives: another place, or none.
TEST(AttachedView, TheBarWordIsWhereItIsSaidToBe) {
  LocalScreen screen;
  screen.PutText(24, 5, "HELP", kBar);
  AttachedView elsewhere(screen, BarWord{24, 5, "HELP"});
  // Nine characters replace a four-letter hint, so the word runs over columns 5 to 13.
  EXPECT_EQ("^]=Detach", elsewhere.Update().RowText(24).substr(4, kDetachWord.size()));
  EXPECT_EQ(std::string(80, ' '), elsewhere.View().RowText(25)) << "row 25 is left as it is";
  AttachedView none(screen, BarWord{});
  EXPECT_EQ("HELP", none.Update().RowText(24).substr(4, 4));
  EXPECT_EQ(std::string(80, ' '), none.View().RowText(25)) << "no word: nothing is put on a blank row";
}

TEST(AttachedView, FollowsTheScreenAndRingsOnlyNewBells) {
  LocalScreen screen;
  screen.Bell();
  screen.PutText(5, 10, "menu", 0x0B);
  screen.Locate(20, 7);
  AttachedView view(screen, kHelp);
  // A reference to the view's own screen, so the second Update() below shows through it.
  const LocalScreen& v = view.Update();
  EXPECT_EQ('m', v.Char(5, 10));
  EXPECT_EQ(0x0B, v.Attr(5, 10));
  EXPECT_EQ(20, v.Row());
  EXPECT_EQ(7, v.Column());
  EXPECT_EQ(0, v.Bells()) << "a bell rung before the console came is not rung on it";

  screen.PutText(5, 10, "MENU", 0x0E);
  screen.ShowCursor(false);
  screen.Bell();
  view.Update();
  EXPECT_EQ("MENU", v.RowText(5).substr(9, 4));
  EXPECT_EQ(0x0E, v.Attr(5, 12));
  EXPECT_FALSE(v.CursorVisible());
  // The source's count went from 1 to 2 after the view was made, so one bell is passed on.
  EXPECT_EQ(1, v.Bells());
  uint64_t version = v.Version();
  view.Update();
  EXPECT_EQ(version, v.Version()) << "nothing changed: nothing copied, nothing to draw";
}

}  // namespace
}  // namespace folvane
