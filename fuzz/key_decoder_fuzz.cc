// The key decoder over any terminal bytes: the same keys whether the bytes
// come at once or in pieces, and no more keys than bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_tree.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  if (size == 0) return 0;
  uint8_t pattern = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<Key> whole = KeyDecoder::DecodeAll(bytes);
  KeyDecoder d;
  std::vector<Key> pieces;
  InPieces(bytes, pattern, [&](std::string_view piece) { d.Feed(piece, pieces); });
  d.Flush(pieces);
  if (d.Pending()) std::abort();
  if (whole != pieces) std::abort();
  if (whole.size() > bytes.size()) std::abort();
  for (uint8_t c = 0; c < 128; ++c) {
    int back = UnicodeToCp437(Cp437ToUnicode(c));
    if (c != 0 && back != c) std::abort();
  }
  return 0;
}
