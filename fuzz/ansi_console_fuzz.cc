// The console driver over any bytes: the cursor stays on the screen, and the
// screen is the same whether the bytes come at once or in pieces (the
// pieces' sizes are taken from the first byte). The view is rows 1-23, as
// while a session runs.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_tree.h"
#include "platform/ansi_console.h"
#include "platform/local_screen.h"

namespace {

bool SameScreen(const folvane::LocalScreen& a, const folvane::LocalScreen& b) {
  for (int r = 1; r <= folvane::kScreenRows; ++r) {
    if (a.RowText(r) != b.RowText(r)) return false;
    for (int c = 1; c <= folvane::kScreenColumns; ++c)
      if (a.Attr(r, c) != b.Attr(r, c)) return false;
  }
  return a.Row() == b.Row() && a.Column() == b.Column() && a.CurrentAttr() == b.CurrentAttr();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  if (size == 0) return 0;
  uint8_t pattern = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  LocalScreen whole_screen;
  whole_screen.SetView(1, kTextRows);
  AnsiConsole whole(whole_screen);
  whole.Feed(bytes);

  LocalScreen piece_screen;
  piece_screen.SetView(1, kTextRows);
  AnsiConsole pieces(piece_screen);
  InPieces(bytes, pattern, [&](std::string_view piece) { pieces.Feed(piece); });

  if (whole_screen.Row() < 1 || whole_screen.Row() > kScreenRows) std::abort();
  if (whole_screen.Column() < 1 || whole_screen.Column() > kScreenColumns) std::abort();
  if (!SameScreen(whole_screen, piece_screen)) std::abort();
  return 0;
}
