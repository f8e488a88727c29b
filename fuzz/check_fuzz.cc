// A configuration, an index and two issues of any bytes, checked as the
// sysop's --check checks them, over a tree reached through drive C:. The
// check must end without an exception escaping, write nothing, give every
// finding a file, a line inside its file (0 for the whole file) and a
// message, and count the text's lines as the paged display does.
//
// Inputs that could name a path outside the tree are skipped, as in the
// configuration target: the check would read where they point.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dos_text.h"
#include "fuzz/fuzz_tree.h"
#include "platform/fakes/host_files.h"
#include "platform/linux/posix_file_system.h"
#include "reader/check.h"

namespace folvane {
namespace {

constexpr const char* kNames[] = {"Folvane.Cfg", "MAG.IDX", "MAG1", "mag2"};

int Lines(std::string_view bytes) {
  DosTextReader text(bytes);
  std::string piece;
  bool ended = false;
  while (text.NextPiece(piece, ended)) {
  }
  return text.LinesRead();
}

}  // namespace
}  // namespace folvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  std::vector<std::string_view> parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size));
  if (LeavesTheTree(parts[0])) return 0;

  const std::string& dir = EmptyWorkDir();
  static const bool drives = (DrivesOnlyC(dir), true);
  (void)drives;
  std::vector<std::string> files;
  for (size_t i = 0; i < std::size(kNames); ++i) {
    files.emplace_back(i < parts.size() ? parts[i] : std::string_view());
    WriteHostFile(dir + "/" + kNames[i], files.back());
  }

  PosixFileSystem fileSystem;
  std::vector<Finding> findings = CheckMagazine(fileSystem, "C:\\FOLVANE.CFG");

  for (size_t i = 0; i < std::size(kNames); ++i)
    if (ReadHostFile(dir + "/" + kNames[i]) != files[i]) FuzzFault(std::string(kNames[i]) + " changed");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
  if (entries != std::size(kNames)) FuzzFault("the check left a file behind");
  for (const Finding& f : findings) {
    if (f.file.empty() || f.message.empty() || f.line < 0) FuzzFault("a finding without file or message");
    for (size_t i = 1; i < std::size(kNames); ++i)
      if (f.file == dir + "/" + kNames[i] && f.line > Lines(files[i]))
        FuzzFault(f.file + ":" + std::to_string(f.line) + " is past the file's end");
  }
  return 0;
}
