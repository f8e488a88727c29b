// Large letters on the local screen: each character (codes 0-127) becomes an
// 8x8 block from the door's own 8x8 font; set bits write the first character
// of fill (the full block 219 when fill is empty) in attr; clear bits leave
// the cell as it was. Rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/local_screen.h"

namespace folvane {

// The 8 scan lines of a character, highest bit leftmost (codes 128+ are blank).
const std::array<uint8_t, 8>& GlyphRows(uint8_t ch);

void BigText(LocalScreen& screen, std::string_view text, std::string_view fill, int row, int column, int attr);

}  // namespace folvane
