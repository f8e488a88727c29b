// Test helpers on the host: a temporary directory, a pty pair, whole-file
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

// A pty pair, both sides closed at the end unless set to -1 before; the test
// is on the master side. ok() is false when no pty could be had.
struct PtyPair {
  int master = -1, slave = -1;
  std::string name;  // the slave's device
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  bool ok() const { return master >= 0; }
};

std::string ReadHostFile(const std::string& path);
// The error code a call throws as a RunTimeError, or 0 when it throws none.
int CodeOf(const std::function<void()>& f);
void WriteHostFile(const std::string& path, std::string_view bytes);

}  // namespace folvane
