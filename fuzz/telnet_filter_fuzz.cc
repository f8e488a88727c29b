// The telnet filter over any received bytes: the same data whether the bytes
// come at once or in pieces, never more data than bytes; and data escaped for
// sending comes back through the filter unchanged (CR NUL aside, which the
// filter reads as CR).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/telnet_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  if (size == 0) return 0;
  uint8_t pattern = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string whole = TelnetInput().Filter(bytes);
  TelnetInput t;
  std::string pieces;
  for (size_t at = 0, i = 0; at < bytes.size(); ++i) {
    size_t step = 1 + ((pattern >> (i % 5)) & 7);
    pieces += t.Filter(bytes.substr(at, step));
    at += step;
  }
  if (whole != pieces) std::abort();
  if (whole.size() > bytes.size()) std::abort();

  std::string plain(bytes);
  for (size_t at = 0; (at = plain.find(std::string_view("\r\0", 2), at)) != std::string::npos;) plain.erase(++at, 1);
  if (TelnetInput().Filter(TelnetEscape(bytes)) != plain) std::abort();
  return 0;
}
