// DOS-style files. Every name is a DOS path (backslashes, drive letters,
// any case) that the file system resolves by the door's path rules. Failures
// throw RunTimeError with the error table's codes (53, 61, 70, 75, 76, 57).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace folvane {

// A file open for sequential reading, shared with other programs.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Up to n bytes into buf; 0 at the end of the file. Throws 57 on an I/O error.
  virtual size_t Read(char* buf, size_t n) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The host path for a DOS path: "\" is a separator, "X:" is $TESSALY_DRIVE_X
  // (76 Path not found when unset), components match case-insensitively when
  // they do not exist as written. A name that matches nothing stays as written.
  virtual std::string Resolve(std::string_view dos_path) = 0;
  // A regular file of that name exists.
  virtual bool Exists(std::string_view path) = 0;
  // Its length in bytes, or -1 when it does not exist.
  virtual int64_t Length(std::string_view path) = 0;
  // Opens for sequential reading (53 when missing, 70 when denied, 75 for a directory).
  virtual std::unique_ptr<InputFile> OpenRead(std::string_view path) = 0;
  // Replaces the whole file safely: a new file beside it, flushed to disk and
  // renamed over the old one (keeping its mode). On failure the old file is
  // intact and the error is thrown (61 for a full disk).
  virtual void ReplaceFile(std::string_view path, std::string_view bytes) = 0;
  // Appends to the file, creating it when absent; opened and closed per call.
  virtual void Append(std::string_view path, std::string_view bytes) = 0;
  // Up to len bytes from offset (fewer at the end of the file; 53 when missing).
  virtual std::string ReadAt(std::string_view path, int64_t offset, size_t len) = 0;
  // Writes in place at offset, shared, no lock, creating the file when absent.
  virtual void WriteAt(std::string_view path, int64_t offset, std::string_view bytes) = 0;

  // The whole file (built on OpenRead).
  std::string ReadAll(std::string_view path);
};

}  // namespace folvane
