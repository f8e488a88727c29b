/*
 * Checks the 80 by 25 character grid and its two colour encodings. The attribute cases compare
 * AttrFor, which packs a byte, with TextAttr, which keeps a plain number. The grid cases write
 * through Set, Fill and ScrollUp and read back through At and Row, with rows and columns counted
 * from 1.
 */
#include "platform/text_grid.h"

#include <gtest/gtest.h>

namespace folvane {
namespace {

TEST(TextGrid, Attributes) {
  struct Case {
    int fore, back, attr, text_attr;
  };
  // A fore of 16 or more sets the blink bit in AttrFor: 30 on 4 gives 0x80 + 4 * 16 + 14 = 0xCE,
  // while TextAttr gives 30 + 16 * 4 = 94.
  const Case kCases[] = {
      {7, 0, 0x07, 7}, {15, 1, 0x1F, 31}, {0, 7, 0x70, 112}, {12, 0, 0x0C, 12},
      {16 + 14, 4, 0xCE, 30 + 64},  // blinking yellow on red
      {31, 7, 0xFF, 31 + 112},
      {3, 9, 0x13, 3 + 144},  // AttrFor keeps the back to 3 bits; TextAttr takes it modulo 16
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.attr, AttrFor(c.fore, c.back)) << c.fore << "/" << c.back;
    EXPECT_EQ(c.text_attr, TextAttr(c.fore, c.back)) << c.fore << "/" << c.back;
  }
  EXPECT_EQ(12 + 16 * 2, TextAttr(12, 18));
}

TEST(TextGrid, CellsRowsAndBounds) {
  TextGrid g;
  EXPECT_EQ(std::string(80, ' '), g.Row(1));
  EXPECT_EQ(7, g.At(25, 80).attr);
  g.Set(1, 1, {'A', 0x1E});
  g.Set(25, 80, {'Z', 0x70});
  g.Set(0, 5, {'x', 1});   // outside: ignored
  g.Set(26, 1, {'x', 1});
  g.Set(1, 81, {'x', 1});
  EXPECT_EQ('A', g.At(1, 1).ch);
  EXPECT_EQ(0x1E, g.At(1, 1).attr);
  EXPECT_EQ('Z', g.Row(25)[79]);
  EXPECT_EQ(Cell{}, g.At(0, 0));
  EXPECT_EQ(Cell{}, g.At(26, 1));
  EXPECT_EQ(std::string(80, ' '), g.Row(26));
}

TEST(TextGrid, FillAndScroll) {
  TextGrid g;
  for (int r = 1; r <= 25; ++r) g.Set(r, 1, {static_cast<uint8_t>('a' + r - 1), 7});
  // Row r starts with 'a' + r - 1, so after one step row 1 holds 'b' and row 22 holds 'w'.
  g.ScrollUp(1, 23, {' ', 0x17});
  EXPECT_EQ('b', g.At(1, 1).ch);
  EXPECT_EQ('w', g.At(22, 1).ch);
  EXPECT_EQ(' ', g.At(23, 1).ch);
  EXPECT_EQ(0x17, g.At(23, 80).attr);
  EXPECT_EQ('x', g.At(24, 1).ch);  // below the region: untouched
  EXPECT_EQ('y', g.At(25, 1).ch);
  g.Fill(24, 25, {'#', 0x70});
  EXPECT_EQ(std::string(80, '#'), g.Row(25));
  EXPECT_EQ('w', g.At(22, 1).ch);
  g.ScrollUp(0, 99, Cell{});  // clamped to the screen
  EXPECT_EQ('c', g.At(1, 1).ch);
  EXPECT_EQ(std::string(80, '#'), g.Row(24));
  EXPECT_EQ(std::string(80, ' '), g.Row(25));
}

}  // namespace
}  // namespace folvane
