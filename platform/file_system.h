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
  // The host path it was opened by (for error details), or empty.
  virtual std::string Name() const { return {}; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The host path for a DOS path: "\" is a separator, "X:" is $TESSALY_DRIVE_X
  // (76 Path not found when unset), components match case-insensitively when
  // they do not exist as written. A name that matches nothing stays as written
  // (in its noted spelling, see NoteSpelling).
  virtual std::string Resolve(std::string_view dos_path) = 0;
  // A regular file of that name exists.
  virtual bool Exists(std::string_view path) = 0;
  // Its length in bytes, or -1 when it does not exist.
  virtual int64_t Length(std::string_view path) = 0;
  // Opens for sequential reading (53 when missing, 70 when denied, 75 for a
  // directory, 54 for anything else that is not a regular file: a pipe, a
  // device). Never blocks in the open.
  virtual std::unique_ptr<InputFile> OpenRead(std::string_view path) = 0;
  // Replaces the whole file safely: a new file beside it, flushed to disk and
  // renamed over the old one (keeping its mode; a file created new is 0600, as
  // a drop file holds a password). On failure the old file is intact and the
  // error is thrown (61 for a full disk).
  virtual void ReplaceFile(std::string_view path, std::string_view bytes) = 0;
  // Appends the bytes whole or not at all, creating the file when absent (its
  // mode from the umask); opened and closed per call. Concurrent appends from
  // other processes never interleave inside one call's bytes.
  virtual void Append(std::string_view path, std::string_view bytes) = 0;
  // Up to len bytes from offset (fewer at the end of the file; 53 when missing,
  // 54 when not a regular file).
  virtual std::string ReadAt(std::string_view path, int64_t offset, size_t len) = 0;
  // Writes in place at offset, shared, no lock, creating the file when absent
  // (0600: the records hold passwords).
  virtual void WriteAt(std::string_view path, int64_t offset, std::string_view bytes) = 0;
  // Removes what an interrupted ReplaceFile of this door may have left beside
  // the file at path (a temporary copy of a drop file, password included).
  virtual void RemoveStaleTemporaries(std::string_view path) { (void)path; }
  // How a path was written before it was upper-cased (the command line, the
  // configuration): the parts that do not exist keep this spelling, in new
  // names and in error details.
  virtual void NoteSpelling(std::string_view asWritten) { (void)asWritten; }

  // The whole file (built on OpenRead).
  std::string ReadAll(std::string_view path);
  // "C:\MAG.IDX (/srv/folvane/MAG.IDX)": a DOS path and the file it resolves
  // to, for messages; the path alone when it resolves to itself or not at all.
  std::string PathAndFile(std::string_view dosPath);
};

// The folder of a host path: "." for a bare name, "/" for a file at the root.
std::string HostFolder(std::string_view host);

}  // namespace folvane
