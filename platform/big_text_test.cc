/*
 * Compares the cells that BigText writes with drawn patterns, and checks that clear bits and cells
 * around the block keep what they had. The last test looks at the font table alone.
 */
#include "platform/big_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace folvane {
namespace {

// Row r of the screen from column c on, n cells, with the ink shown as '#'.
std::string Cells(const LocalScreen& s, int r, int c, int n, uint8_t ink) {
  // A blank shows as a dot and other characters as themselves, so text left from before stays
  // visible in the result.
  std::string out;
  for (int i = 0; i < n; ++i) {
    uint8_t ch = s.Char(r, c + i);
    out += ch == ink ? '#' : ch == ' ' ? '.' : static_cast<char>(ch);
  }
  return out;
}

TEST(BigText, DrawsErrorInBlocks) {
  LocalScreen s;
  BigText(s, "ERROR!", "", 8, 20, TextAttr(12, 0));
  const char* kWant[8] = {
      "#######.######..######....###...######....##....",
      ".##...#..##..##..##..##..##.##...##..##...##....",
      ".##.#....##..##..##..##.##...##..##..##...##....",
      ".####....#####...#####..##...##..#####....##....",
      ".##.#....##.##...##.##..##...##..##.##....##....",
      ".##...#..##..##..##..##..##.##...##..##.........",
      "#######.###..##.###..##...###...###..##...##....",
      "................................................",
  };
  // Six characters of 8 columns make the 48 cells compared on each of rows 8 to 15.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(kWant[r], Cells(s, 8 + r, 20, 48, 219)) << "scan line " << r;
  EXPECT_EQ(12, s.Attr(8, 20));
  // Column 27 is the last of the first block, which spans 20 to 27.
  EXPECT_EQ(7, s.Attr(8, 27));  // clear bits leave the cell alone
  EXPECT_EQ(' ', s.Char(8, 19));
  EXPECT_EQ(' ', s.Char(16, 20));
}

TEST(BigText, FillCharacterAndClearBitsLeaveCells) {
  LocalScreen s;
  s.PutText(1, 1, std::string(80, 'o'), 0x1F);
  BigText(s, "I", "*x", 1, 1, 0x4E);
  // Only the first character of fill, the asterisk, is used; the o cells are the earlier text
  // showing through clear bits.
  EXPECT_EQ("o****ooo", Cells(s, 1, 1, 8, 219));
  EXPECT_EQ(0x4E, s.Attr(1, 2));
  EXPECT_EQ(0x1F, s.Attr(1, 1));
  // Off the screen edge nothing is drawn and nothing breaks.
  BigText(s, "WW", "", 24, 75, 0x0F);
  // The block would run to row 31, and the second W would start at column 83.
  EXPECT_EQ(219, s.Char(24, 75));
}

TEST(BigText, EveryPrintableHasItsOwnGlyph) {
  std::set<std::array<uint8_t, 8>> seen;
  for (int c = 33; c <= 126; ++c) {
    const auto& g = GlyphRows(static_cast<uint8_t>(c));
    EXPECT_NE((std::array<uint8_t, 8>{}), g) << static_cast<char>(c);
    EXPECT_TRUE(seen.insert(g).second) << "duplicate glyph for " << static_cast<char>(c);
  }
  EXPECT_EQ((std::array<uint8_t, 8>{}), GlyphRows(' '));
  EXPECT_EQ((std::array<uint8_t, 8>{}), GlyphRows(200));
}

}  // namespace
}  // namespace folvane
