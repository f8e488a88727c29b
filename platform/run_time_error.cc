/*
 * Turns a failed call's errno into a numbered error code, and a code into fixed English text. The
 * two functions share nothing but the code numbers: ENOENT becomes 53, which the table words as
 * "File not found". Neither keeps state, and both answer unknown input with a fallback.
 */
#include "platform/run_time_error.h"

#include <cerrno>

namespace folvane {
namespace {

struct ErrorText {
  int code;
  const char* text;
};

// The codes have gaps, so each entry carries its own number and is found by search, not by index.
constexpr ErrorText kErrorMessageTable[] = {
    {1, "NEXT without FOR"}, {2, "Syntax Error"}, {3, "RETURN without GOSUB"}, {4, "Out of DATA"},
    {5, "Illegal Function Call"}, {6, "Overflow"}, {7, "Out of Memory"}, {9, "Subscript out of range"},
    {10, "Duplicate Definition"}, {11, "Division by Zero"}, {13, "Type Mismatch"},
    {14, "Out of String Space"}, {24, "Device Timeout"}, {26, "FOR without NEXT"},
    {29, "WHILE without WEND"}, {30, "WEND without WHILE"}, {50, "FIELD overflow"},
    {52, "Bad File Number"}, {53, "File not found"}, {54, "Bad File Mode"}, {55, "File already OPEN"},
    {57, "Device I/O Error"}, {58, "File Already Exists"}, {61, "Disk Full"}, {62, "Input Past End"},
    {63, "Bad record number"}, {64, "Bad file name"}, {68, "Device unavailable"},
    {70, "Permission denied"}, {75, "Path/File access error"}, {76, "Path not found"},
};

}  // namespace

const char* ErrorMessageText(int code) {
  for (const auto& e : kErrorMessageTable)
    if (e.code == code) return e.text;
  return "Undefined error";
}

int16_t ErrorCodeForErrno(int err) {
  switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES: case EPERM: case EROFS: return kErrPermissionDenied;
    case ENOSPC: case EDQUOT: case EFBIG: return kErrDiskFull;
    case EIO: return kErrDeviceIo;
    case ENAMETOOLONG: case EINVAL: return kErrBadFileName;
    case ENOMEM: return kErrOutOfMemory;
    // Every other value ends here, 0 included, so the result means something only after an
    // operation has failed.
    default: return kErrPathFileAccess;
  }
}

}  // namespace folvane
