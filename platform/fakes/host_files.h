// Test helpers on the host's file system: a temporary directory, whole-file
// reads and writes, and the error code a call fails with.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace folvane {

// A temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

std::string ReadHostFile(const std::string& path);
// The error code a call throws as a RunTimeError, or 0 when it throws none.
int CodeOf(const std::function<void()>& f);
void WriteHostFile(const std::string& path, std::string_view bytes);

}  // namespace folvane
