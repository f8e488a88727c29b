// Files on Linux with the door's DOS path rules (see FileSystem::Resolve), and
// errno turned into the error table's codes once, here.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace folvane {

class PosixFileSystem : public FileSystem {
 public:
  // anonymousTemporaries: ReplaceFile writes into an unnamed file (O_TMPFILE)
  // and names it only for the rename, where the file system allows; false
  // always writes into a named temporary (the fallback, for tests).
  explicit PosixFileSystem(bool anonymousTemporaries = true) : anonymous_temporaries_(anonymousTemporaries) {}

  std::string Resolve(std::string_view dos_path) override;
  bool Exists(std::string_view path) override;
  int64_t Length(std::string_view path) override;
  std::unique_ptr<InputFile> OpenRead(std::string_view path) override;
  void ReplaceFile(std::string_view path, std::string_view bytes) override;
  void Append(std::string_view path, std::string_view bytes) override;
  std::string ReadAt(std::string_view path, int64_t offset, size_t len) override;
  void WriteAt(std::string_view path, int64_t offset, std::string_view bytes) override;
  // Every ".NAME.XXXXXX" beside a file NAME in the directory of path that this
  // user owns: what a ReplaceFile killed before its rename leaves behind.
  void RemoveStaleTemporaries(std::string_view path) override;
  void NoteSpelling(std::string_view asWritten) override;

 private:
  std::string Respelled(std::string p) const;
  bool anonymous_temporaries_;
  std::vector<std::string> spellings_;  // separators as "/"
};

}  // namespace folvane
