// The callers-log append of a PCBoard goodbye over any earlier log (any
// length, not only whole records) and any caller fields: the log keeps its
// whole records as they were and ends with the four new 64-byte records, 62
// characters each, cut or padded with blanks, and CR LF. Any bytes of an
// incomplete last record may stay before them or be overwritten. Under a
// file-size limit (RLIMIT_FSIZE: a write cut short at the limit, as on a
// disk that fills) the write-back may fail, but the four records are
// appended whole or not at all; only written in place over an incomplete
// last record may a first part of them stay.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dropfiles/putsys.h"
#include "framework/door.h"
#include "framework/text_forms.h"
#include "fuzz/fuzz_tree.h"
#include "platform/fakes/fake_platform.h"
#include "platform/fakes/host_files.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

std::string Record(std::string text) {
  text.resize(62, ' ');
  return text + "\r\n";
}

}  // namespace
}  // namespace folvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  FuzzedDataProvider in(data, size);
  const std::string& dir = EmptyWorkDir();

  const std::string old = in.ConsumeRandomLengthString(700);
  const int16_t node = in.ConsumeIntegral<int16_t>();
  const int16_t minutes = in.ConsumeIntegral<int16_t>();
  const bool usersSys = in.ConsumeBool();
  const bool limited = in.ConsumeBool();
  const uint64_t limit = old.size() + in.ConsumeIntegralInRange<uint64_t>(0, 300);
  const int hour = in.ConsumeIntegralInRange(0, 23), minute = in.ConsumeIntegralInRange(0, 59);
  const int month = in.ConsumeIntegralInRange(1, 12), day = in.ConsumeIntegralInRange(1, 28);
  const int year = in.ConsumeIntegralInRange(1980, 2099);
  const std::string title = in.ConsumeRandomLengthString(80);
  const std::string name = in.ConsumeRemainingBytesAsString();

  const std::string logPath = dir + "/CALLER" + (node > 0 ? std::to_string(node) : "");
  if (!old.empty()) WriteHostFile(logPath, old);

  FakePlatform fakes(DateTime{year, month, day, hour, minute, 0});
  Door door{fakes.platform};
  Session& s = door.session;
  s.DropFileType = usersSys ? DropFileType::DropUsersSys : DropFileType::DropPcboardSys;
  s.DropFilePath = dir + (usersSys ? "/USERS.SYS" : "/PCBOARD.SYS");
  s.CallerLogPath = dir + "/CALLER";
  s.NodeNumber = node;
  s.MinutesUsed = minutes;
  s.DoorTitle = title;
  s.UserName = name;
  s.LocalMode = kOff1;
  s.GoodbyeMode = kOn1;
  s.LogoffRequested = kOn1;
  bool failed = false;
  try {
    FileSizeLimit cut(limited ? limit : UINT64_MAX);
    WriteDropFile(door);
  } catch (const RunTimeError& e) {
    failed = true;
    if (!limited) FuzzFault("write-back failed: " + std::to_string(e.code) + " " + e.detail);
  }

  char when[32];
  std::snprintf(when, sizeof when, "%02d-%02d-%02d (%02d:%02d) (", month, day, year % 100, hour, minute);
  const std::string records =
      Record("      Logged off from (" + title + ")") +
      Record("      Minutes Used:" + std::string(minutes < 0 ? "" : " ") + std::to_string(minutes)) +
      Record(when + std::to_string(node) + ") " + Trim(name) + " Off Normally") + Record(std::string(62, '*'));
  const std::string log = ReadHostFile(logPath);
  const size_t whole = old.size() / 64 * 64;
  if (log == old.substr(0, whole) + records || log == old + records) return 0;
  if (failed && log == old) return 0;
  // Over an incomplete last record the records are written in place; a full
  // disk may leave the first part of them there (the next goodbye writes over it).
  if (failed && old.size() > whole && log.size() > whole && log.size() <= whole + records.size() &&
      log.compare(0, whole, old, 0, whole) == 0 && log.compare(whole, std::string::npos, records, 0, log.size() - whole) == 0)
    return 0;
  FuzzFault(std::string(failed ? "a failed" : "a") + " goodbye left a callers log of " + std::to_string(log.size()) +
            " bytes after " + std::to_string(old.size()));
  return 0;
}
