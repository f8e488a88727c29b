// Shared pieces of the fuzz harnesses: one working directory per process
// (the current directory, so TESSLY.ERR lands there), emptied before every
// input, and inputs that hold several files split by a marker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_screen.h"

namespace folvane {

inline constexpr std::string_view kFuzzSplit = "@@FILE@@";

// The process's working directory (created once, made the current
// directory), emptied of what the last input left.
const std::string& EmptyWorkDir();
// The pieces of in between the kFuzzSplit markers (one piece without a marker).
std::vector<std::string_view> SplitParts(std::string_view in);
// Rows from..to of the screen: their text, then their attributes.
std::string ScreenRows(const LocalScreen& screen, int from, int to);
// While it lives, no file of the process grows past `bytes` (RLIMIT_FSIZE;
// a write that crosses the limit is cut short there and the next one fails
// with EFBIG, as on a disk that fills mid-write; SIGXFSZ is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t saved_cur_ = 0;
};

// True when some line of text, blanks and control bytes skipped, starts
// with a separator, or the text holds "..": a path that may leave the tree.
bool LeavesTheTree(std::string_view text);
// Drive C: is root, and no other drive letter is set.
void DrivesOnlyC(const std::string& root);

// Calls feed with each piece of bytes, in order: 1 to 8 bytes each, the sizes
// taken in turn from pattern's bits, so one input is also tried as it would
// arrive over a line in reads of any size.
template <class Feed>
void InPieces(std::string_view bytes, uint8_t pattern, Feed feed) {
  for (size_t at = 0, i = 0; at < bytes.size(); ++i) {
    std::string_view piece = bytes.substr(at, 1 + ((pattern >> (i % 5)) & 7));
    feed(piece);
    at += piece.size();
  }
}

// Aborts with a message on stderr: the property the harness checks failed.
[[noreturn]] void FuzzFault(std::string_view what);

}  // namespace folvane
