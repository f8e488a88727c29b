// Log lines appended to a real file near a file-size limit (RLIMIT_FSIZE,
// which cuts a write short at the limit and fails the next one, as a disk
// that fills mid-line does): every append either puts its whole line at the
// end and returns, or fails and leaves the file as it was. A failure is
// never reported as success.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_tree.h"
#include "platform/fakes/host_files.h"
#include "platform/linux/posix_file_system.h"
#include "platform/run_time_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  FuzzedDataProvider in(data, size);
  const std::string& dir = EmptyWorkDir();
  const std::string path = dir + "/QZ.LOG";

  std::string expected = in.ConsumeRandomLengthString(300);
  if (!expected.empty()) WriteHostFile(path, expected);
  PosixFileSystem files;
  while (in.remaining_bytes() > 0) {
    const std::string line = in.ConsumeRandomLengthString(120) + "\r\n";
    const uint64_t limit = expected.size() + in.ConsumeIntegralInRange<uint64_t>(0, 160);
    bool failed = false;
    try {
      FileSizeLimit cut(limit);
      files.Append(path, line);
    } catch (const RunTimeError&) {
      failed = true;
    }
    if (!failed) expected += line;
    const std::string now = ReadHostFile(path);
    if (now != expected)
      FuzzFault(std::string(failed ? "a failed append left " : "an append that returned left ") +
                std::to_string(now.size()) + " bytes, not " + std::to_string(expected.size()));
  }
  return 0;
}
