/*
 * Writes text as blocks of 8x8 cells, taking a character's eight scan-line bytes from GlyphRows
 * and putting ink where a bit is set.
 */
#include "platform/big_text.h"

namespace folvane {

// Placeholder font until the real one is drawn.
const std::array<uint8_t, 8>& GlyphRows(uint8_t) {
  static const std::array<uint8_t, 8> kBlank{};
  return kBlank;
}

void BigText(LocalScreen& screen, std::string_view text, std::string_view fill, int row, int column, int attr) {
  uint8_t ink = fill.empty() ? 219 : static_cast<uint8_t>(fill[0]);
  // Character i starts 8 * i columns to the right: from column 20, the third starts at 36.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& g = GlyphRows(static_cast<uint8_t>(text[i]));
    for (int s = 0; s < 8; ++s)
      for (int b = 0; b < 8; ++b)
        if (g[s] & (0x80 >> b))
          screen.PutCell(row + s, column + 8 * static_cast<int>(i) + b, ink, static_cast<uint8_t>(attr));
  }
}

}  // namespace folvane
