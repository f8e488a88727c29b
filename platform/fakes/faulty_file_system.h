// A FileSystem that forwards to another and injects one fault by a flag, the
// way the real one fails: a full disk on writes (the target left untouched),
// an I/O error on reads, access denied on every open. Counts the calls.
#pragma once

#include "platform/file_system.h"

namespace folvane {

class FaultyFileSystem : public FileSystem {
 public:
  enum class Fault {
    kNone,
    kDiskFull,      // ReplaceFile, Append, WriteAt throw 61; nothing is written
    kIoError,       // reading (InputFile::Read, ReadAt) throws 57
    kAccessDenied,  // OpenRead, ReplaceFile, Append, ReadAt, WriteAt throw 70
  };

  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  // The fault hits from the (skip + 1)-th call it applies to on, until cleared.
  void Inject(Fault fault, int skip = 0) {
    fault_ = fault;
    skip_ = skip;
  }
  void Clear() { fault_ = Fault::kNone; }
  // Calls of any operation so far, and how many of them failed by injection.
  int Calls() const { return calls_; }
  int Faults() const { return faults_; }

  std::string Resolve(std::string_view dos_path) override;
  bool Exists(std::string_view path) override;
  int64_t Length(std::string_view path) override;
  std::unique_ptr<InputFile> OpenRead(std::string_view path) override;
  void ReplaceFile(std::string_view path, std::string_view bytes) override;
  void Append(std::string_view path, std::string_view bytes) override;
  std::string ReadAt(std::string_view path, int64_t offset, size_t len) override;
  void WriteAt(std::string_view path, int64_t offset, std::string_view bytes) override;
  void RemoveStaleTemporaries(std::string_view path) override { base_.RemoveStaleTemporaries(path); }
  void NoteSpelling(std::string_view asWritten) override { base_.NoteSpelling(asWritten); }

 private:
  friend class FaultyInputFile;
  // Throws when `fault` is the one injected and its skips are used up.
  void MaybeFail(Fault fault, std::string_view path);
  void Writing(std::string_view path);

  FileSystem& base_;
  Fault fault_ = Fault::kNone;
  int skip_ = 0;
  int calls_ = 0;
  int faults_ = 0;
};

}  // namespace folvane
