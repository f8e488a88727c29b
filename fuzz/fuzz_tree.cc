/*
 * Gives the fuzz targets a scratch directory, input splitting, a path filter, a file-size cap and
 * a way to stop on a fault. The working directory, drive variables and signal setting outlast a
 * single input, so later inputs in the process inherit them. The size cap ends with its object.
 */
#include "fuzz/fuzz_tree.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/fakes/host_files.h"

namespace folvane {

const std::string& EmptyWorkDir() {
  static TempDir* dir = [] {
    auto* d = new TempDir();
    if (chdir(d->path().c_str()) != 0) std::abort();
    return d;
  }();
  for (const auto& entry : std::filesystem::directory_iterator(dir->path())) std::filesystem::remove_all(entry.path());
  return dir->path();
}

// Each separator adds a part, so even empty input has a parts[0]. The views point into the
// caller's bytes.
std::vector<std::string_view> SplitParts(std::string_view in) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = in.find(kFuzzSplit);
    if (at == std::string_view::npos) break;
    parts.push_back(in.substr(0, at));
    in.remove_prefix(at + kFuzzSplit.size());
  }
  parts.push_back(in);
  return parts;
}

bool LeavesTheTree(std::string_view text) {
  if (text.find("..") != std::string_view::npos) return true;
  bool lineStart = true;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      lineStart = true;
    } else if (lineStart && static_cast<unsigned char>(c) > ' ') {
      // Leading blanks and control characters do not hide a separator: "  \x" is refused, "a\x"
      // passes.
      if (c == '/' || c == '\\') return true;
      lineStart = false;
    }
  }
  return false;
}

void DrivesOnlyC(const std::string& root) {
  for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("TESSALY_DRIVE_") + d).c_str());
  setenv("TESSALY_DRIVE_C", root.c_str(), 1);
}

std::string ScreenRows(const LocalScreen& screen, int from, int to) {
  std::string out;
  for (int r = from; r <= to; ++r) {
    out += screen.RowText(r);
    for (int c = 1; c <= kScreenColumns; ++c) out += static_cast<char>(screen.Attr(r, c));
  }
  return out;
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  // By default SIGXFSZ kills the process; once ignored, a write past the limit fails with an error
  // the code under test can handle.
  static const bool ignored = (std::signal(SIGXFSZ, SIG_IGN), true);
  (void)ignored;
  rlimit r{};
  getrlimit(RLIMIT_FSIZE, &r);
  saved_cur_ = r.rlim_cur;
  // Only the soft limit is lowered, so the destructor can raise it again without privileges.
  r.rlim_cur = std::min<rlim_t>(bytes, r.rlim_cur);
  setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit r{};
  getrlimit(RLIMIT_FSIZE, &r);
  r.rlim_cur = saved_cur_;
  setrlimit(RLIMIT_FSIZE, &r);
}

void FuzzFault(std::string_view what) {
  std::fprintf(stderr, "fault: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace folvane
