// Run-time failures and the end of the program. A failure is thrown as
// RunTimeError with a code of the error table; the traps catch it where the
// design puts them. ProgramEnd is caught by main only.
#pragma once

#include <cstdint>
#include <string>

namespace folvane {

// Error codes raised by this system (texts in ErrorMessageText).
enum ErrorCodes : int16_t {
  kErrIllegalFunctionCall = 5,  // an internal fault the door did not foresee
  kErrOutOfMemory = 7,
  kErrFileNotFound = 53,
  kErrDeviceIo = 57,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrBadFileName = 64,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

struct RunTimeError {
  int16_t code = 0;
  int16_t location = 0;
  std::string detail;  // for the developer: path, errno text; never shown to the caller
};

// Thrown by EndProgram(); only main (and the test fixture) catches it.
struct ProgramEnd {};

[[noreturn]] inline void EndProgram() { throw ProgramEnd{}; }

[[noreturn]] inline void Fail(int16_t code, std::string detail = {}) {
  throw RunTimeError{code, 0, std::move(detail)};
}

}  // namespace folvane
