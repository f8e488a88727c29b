// The UTF-8 edge both ways over any bytes. Door bytes: the same UTF-8
// whether they come at once or in pieces, and decoded back they are the
// door bytes again (escape sequences pass, every glyph comes back as its
// code). Caller bytes: the same door bytes at once or in pieces, never more
// than came, and every byte below 127 that comes out came as itself: no
// character decodes to a control code or to the start of a sequence.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_tree.h"
#include "platform/charset.h"

namespace {

std::string Below127(std::string_view s) {
  std::string out;
  for (char ch : s)
    if (static_cast<unsigned char>(ch) < 0x7f) out.push_back(ch);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  if (size == 0) return 0;
  uint8_t pattern = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  Utf8Encoder enc_whole, enc_pieces;
  Utf8Decoder dec_whole, dec_pieces;
  std::string sent = enc_whole.Encode(bytes), sent_pieces, read = dec_whole.Decode(bytes), read_pieces;
  InPieces(bytes, pattern, [&](std::string_view piece) {
    enc_pieces.Encode(piece, sent_pieces);
    dec_pieces.Decode(piece, read_pieces);
  });
  if (sent != sent_pieces) FuzzFault("encoded pieces differ from the whole");
  if (read != read_pieces) FuzzFault("decoded pieces differ from the whole");
  if (Utf8Decoder().Decode(sent) != bytes) FuzzFault("door bytes do not come back through UTF-8");
  if (read.size() > bytes.size()) FuzzFault("more decoded than came");
  if (Below127(read) != Below127(bytes)) FuzzFault("a decoded character became a control or ASCII byte");
  return 0;
}
