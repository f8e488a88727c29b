// Run-time failures. A failing service throws RunTimeError with a code of
// the error table (texts in ErrorMessageText); the error traps catch it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace folvane {

// Error codes raised by this system.
enum ErrorCodes : int16_t {
  kErrIllegalFunctionCall = 5,  // an internal fault the door did not foresee
  kErrOutOfMemory = 7,
  kErrOutOfStringSpace = 14,
  kErrFileNotFound = 53,
  kErrBadFileMode = 54,
  kErrDeviceIo = 57,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrBadFileName = 64,
  kErrDeviceUnavailable = 68,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

struct RunTimeError {
  int16_t code = 0;
  int16_t location = 0;
  std::string detail;  // for the developer: path, errno text; never shown to the caller
};

[[noreturn]] inline void Fail(int16_t code, std::string detail = {}) {
  throw RunTimeError{code, 0, std::move(detail)};
}

}  // namespace folvane
