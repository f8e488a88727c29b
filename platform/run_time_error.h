// Run-time failures. A failing service throws RunTimeError with a code of
// the error table; the error traps catch it. errno becomes a code here, once.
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

// The text of an error code, "Undefined error" for codes not in the table.
const char* ErrorMessageText(int code);
// The error table code for an errno value from an operation on a file or a line.
int16_t ErrorCodeForErrno(int err);

struct RunTimeError {
  int16_t code = 0;
  int16_t location = 0;
  std::string detail;  // for the developer: path, errno text; never shown to the caller
};

[[noreturn]] inline void Fail(int16_t code, std::string detail = {}) {
  throw RunTimeError{code, 0, std::move(detail)};
}

}  // namespace folvane
