/*
 * Stands between a caller and a base file system, and throws the injected error in place of the
 * forwarded call. The check comes before the forward, so a write that fails has not touched its
 * target. MaybeFail alone decides whether a call fails.
 */
#include "platform/fakes/faulty_file_system.h"

#include <string>

#include "platform/run_time_error.h"

namespace folvane {

// Checks for the fault at each Read, so one injected after the open still hits. It refers to the
// file system that made it, which must outlive it. Reads through it do not add to Calls().
class FaultyInputFile : public InputFile {
 public:
  FaultyInputFile(FaultyFileSystem& fs, std::unique_ptr<InputFile> base, std::string path)
      : fs_(fs), base_(std::move(base)), path_(std::move(path)) {}
  size_t Read(char* buf, size_t n) override {
    fs_.MaybeFail(FaultyFileSystem::Fault::kIoError, path_);
    return base_->Read(buf, n);
  }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<InputFile> base_;
  std::string path_;
};

void FaultyFileSystem::MaybeFail(Fault fault, std::string_view path) {
  if (fault_ != fault) return;
  // With a skip of 1 the first matching call lowers it to 0 and passes; the second throws, and so
  // does each one after it until the fault is changed.
  if (skip_ > 0) {
    --skip_;
    return;
  }
  ++faults_;
  int16_t code = fault == Fault::kDiskFull ? kErrDiskFull : fault == Fault::kIoError ? kErrDeviceIo : kErrPermissionDenied;
  Fail(code, std::string(path) + ": injected fault");
}

// Only one fault is set at a time, so at most one of the two checks matches and a write uses up at
// most one skip.
void FaultyFileSystem::Writing(std::string_view path) {
  ++calls_;
  MaybeFail(Fault::kAccessDenied, path);
  MaybeFail(Fault::kDiskFull, path);
}

std::string FaultyFileSystem::Resolve(std::string_view dos_path) {
  ++calls_;
  return base_.Resolve(dos_path);
}

bool FaultyFileSystem::Exists(std::string_view path) {
  ++calls_;
  return base_.Exists(path);
}

int64_t FaultyFileSystem::Length(std::string_view path) {
  ++calls_;
  return base_.Length(path);
}

std::unique_ptr<InputFile> FaultyFileSystem::OpenRead(std::string_view path) {
  ++calls_;
  MaybeFail(Fault::kAccessDenied, path);
  return std::make_unique<FaultyInputFile>(*this, base_.OpenRead(path), std::string(path));
}

void FaultyFileSystem::ReplaceFile(std::string_view path, std::string_view bytes) {
  Writing(path);
  base_.ReplaceFile(path, bytes);
}

void FaultyFileSystem::Append(std::string_view path, std::string_view bytes) {
  Writing(path);
  base_.Append(path, bytes);
}

std::string FaultyFileSystem::ReadAt(std::string_view path, int64_t offset, size_t len) {
  ++calls_;
  MaybeFail(Fault::kAccessDenied, path);
  MaybeFail(Fault::kIoError, path);
  return base_.ReadAt(path, offset, len);
}

void FaultyFileSystem::WriteAt(std::string_view path, int64_t offset, std::string_view bytes) {
  Writing(path);
  base_.WriteAt(path, offset, bytes);
}

}  // namespace folvane
