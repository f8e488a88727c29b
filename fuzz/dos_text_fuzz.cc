// The DOS text line reader over bytes in memory and over a file that hands
// them out a few at a time must give the same lines (or refuse the same
// overlong line); lines never hold NUL, a read past the end is error 62.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dos_text.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

// Hands out 1 to 7 bytes per read, by a pattern taken from the input.
class TrickleFile : public InputFile {
 public:
  TrickleFile(std::string_view bytes, uint8_t pattern) : bytes_(bytes), pattern_(pattern) {}
  size_t Read(char* buf, size_t n) override {
    size_t step = 1 + ((pattern_ >> (reads_++ % 6)) & 7) % 7;
    n = std::min({n, step, bytes_.size() - pos_});
    bytes_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  uint8_t pattern_;
  size_t pos_ = 0;
  int reads_ = 0;
};

std::vector<std::string> AllLines(DosTextReader& r) {
  std::vector<std::string> lines;
  std::string line;
  while (r.Next(line)) lines.push_back(line);
  return lines;
}

}  // namespace
}  // namespace folvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DosTextReader whole(bytes);
  DosTextReader trickle(std::make_unique<TrickleFile>(bytes, size ? data[0] : 0));
  std::vector<std::string> a, b;
  // A line too long for a string is refused the same way however it arrives.
  int refused = 0;
  for (auto [reader, lines] : {std::pair{&whole, &a}, std::pair{&trickle, &b}}) {
    try {
      *lines = AllLines(*reader);
    } catch (const RunTimeError& e) {
      if (e.code != kErrOutOfStringSpace) std::abort();
      ++refused;
    }
  }
  if (refused == 1) std::abort();
  if (refused == 2) return 0;
  if (a != b) std::abort();
  size_t total = 0;
  for (const std::string& l : a) {
    if (l.find('\0') != std::string::npos) std::abort();
    total += l.size();
  }
  if (total > size) std::abort();
  if (!whole.AtEnd()) std::abort();
  try {
    whole.ReadLine();
    std::abort();
  } catch (const RunTimeError& e) {
    if (e.code != kErrInputPastEnd) std::abort();
  }
  // Lines written back in DOS form read back as the same lines, unless a
  // line holds the bytes that end lines or the file, or ends in a LF (the
  // CR after it would stay in the line).
  bool plain = std::none_of(a.begin(), a.end(), [](const std::string& l) {
    return l.find_first_of(std::string_view("\r\x1a", 2)) != std::string::npos ||
           (!l.empty() && l.back() == '\n');
  });
  if (plain) {
    DosTextReader again(DosLines(a));
    if (AllLines(again) != a) std::abort();
  }
  return 0;
}
