// The console command's side: any packet a door (or whoever listens where
// a door should) may send. Checked: a reply that parses is encoded back to
// the same reply; what the command shows of it (the caller's name, a reason)
// as PrintableText is valid UTF-8 with no control code in it, so nothing a
// door sends can drive the sysop's terminal.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_tree.h"
#include "platform/console/attach_protocol.h"

namespace {

// The code points of UTF-8 text; false when it is not valid UTF-8.
bool CodePoints(std::string_view s, std::u32string& out) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t c = len == 1 ? b : b & (0x7f >> len);
    for (int k = 1; k < len; ++k) {
      const unsigned char cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xc0) != 0x80) return false;
      c = (c << 6) | (cont & 0x3f);
    }
    out.push_back(c);
    i += static_cast<size_t>(len);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  std::string_view packet(reinterpret_cast<const char*>(data), size);
  std::optional<ConsoleReply> reply = ParseReply(packet);
  if (!reply) return 0;
  std::optional<ConsoleReply> again = ParseReply(EncodeReply(*reply));
  if (!again || again->kind != reply->kind || again->node != reply->node ||
      again->minutes_left != reply->minutes_left || again->text != reply->text)
    FuzzFault("a reply does not survive encoding");
  std::u32string shown;
  if (!CodePoints(PrintableText(reply->text), shown)) FuzzFault("shown text is not UTF-8");
  for (char32_t c : shown)
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) FuzzFault("a control code would reach the terminal");
  if (shown.size() != reply->text.size()) FuzzFault("a byte of the text is not shown as one glyph");
  return 0;
}
