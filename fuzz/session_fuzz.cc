// A whole remote session on the virtual clock, its input from the fuzzer:
// caller bytes (through the line codec: telnet, UTF-8, either or both), local
// keys (the sysop keys, the arrows), chats with lines longer than a row, the
// carrier dropping, the time left and the time of day (across midnight), and
// optionally one fault: the usage log's disk full, or an I/O error reading
// the magazine, from the n-th call on. Without a fault the session must end
// normally: no error logged, the usage log opened and closed as the reader
// writes it. With one, it ends through the error path with one line in the
// error log. Either way DOOR.SYS is written back whole with only what a
// session changes changed (the BBS keeps its accounting), and the line is
// closed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/door.h"
#include "framework/dos_text.h"
#include "framework/startup.h"
#include "framework/testing/session_files.h"
#include "fuzz/fuzz_tree.h"
#include "platform/fakes/fake_platform.h"
#include "platform/fakes/host_files.h"
#include "platform/key_codes.h"
#include "platform/run_time_error.h"
#include "reader/qzread.h"

namespace folvane {
namespace {

constexpr Key kKeys[] = {
    CharKey('1'), CharKey('2'), CharKey('3'), CharKey('q'), CharKey('G'), CharKey('e'), CharKey(' '),
    CharKey('x'), CharKey(kEnter), CharKey(kBackspace), CharKey(kEsc), CharKey(0xE9),
    ExtKey(kScanF1), ExtKey(kScanF3), ExtKey(kScanF4), ExtKey(kScanF5), ExtKey(kScanF7),
    ExtKey(kScanF8), ExtKey(kScanF9), ExtKey(kScanF10), ExtKey(kScanAltX), ExtKey(kScanAltN),
    ExtKey(kScanUp), ExtKey(kScanDown), ExtKey(kScanLeft), ExtKey(kScanRight), ExtKey(kScanHome),
};

// The real file system with one fault from the n-th call of its kind on.
class FaultyMagazine : public FileSystem {
 public:
  enum Fault { kNone, kLogDiskFull, kMagazineIoError };
  FaultyMagazine(FileSystem& base, Fault fault, int after) : base_(base), fault_(fault), after_(after) {}
  bool Fired() const { return fired_; }

  std::string Resolve(std::string_view p) override { return base_.Resolve(p); }
  bool Exists(std::string_view p) override { return base_.Exists(p); }
  int64_t Length(std::string_view p) override { return base_.Length(p); }
  std::unique_ptr<InputFile> OpenRead(std::string_view p) override {
    std::unique_ptr<InputFile> file = base_.OpenRead(p);
    if (fault_ != kMagazineIoError || p.find("QZ") == std::string_view::npos) return file;
    return std::make_unique<Reader>(*this, std::move(file));
  }
  void ReplaceFile(std::string_view p, std::string_view b) override { base_.ReplaceFile(p, b); }
  void Append(std::string_view p, std::string_view b) override {
    if (fault_ == kLogDiskFull && EndsWith(p, ".LOG")) Count(kErrDiskFull, p);
    base_.Append(p, b);
  }
  std::string ReadAt(std::string_view p, int64_t o, size_t n) override { return base_.ReadAt(p, o, n); }
  void WriteAt(std::string_view p, int64_t o, std::string_view b) override { base_.WriteAt(p, o, b); }

 private:
  class Reader : public InputFile {
   public:
    Reader(FaultyMagazine& fs, std::unique_ptr<InputFile> file) : fs_(fs), file_(std::move(file)) {}
    size_t Read(char* buf, size_t n) override {
      fs_.Count(kErrDeviceIo, "magazine");
      return file_->Read(buf, n);
    }

   private:
    FaultyMagazine& fs_;
    std::unique_ptr<InputFile> file_;
  };
  static bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
  }
  void Count(int16_t code, std::string_view p) {
    if (calls_++ < after_) return;
    fired_ = true;
    Fail(code, std::string(p) + ": injected");
  }

  FileSystem& base_;
  Fault fault_;
  int after_;
  int calls_ = 0;
  bool fired_ = false;
};

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The magazine: an index, a two-page issue and an issue of lines longer than
// a screen row; issue 3 is missing.
void WriteMagazine(const std::string& dir) {
  WriteHostFile(dir + "/QZ.IDX", DosLines({"{The index{", "1  Two pages", "2  Long lines"}));
  WriteHostFile(dir + "/QZ1", NumberedLines(30));
  WriteHostFile(dir + "/QZ2", DosLines({std::string(200, 'w'), "\x1b[1;31mred\x1b[0m", std::string(81, 'x')}));
}

}  // namespace
}  // namespace folvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  FuzzedDataProvider in(data, size);
  const std::string& dir = EmptyWorkDir();

  const bool ansi = in.ConsumeBool();
  const bool telnet = in.ConsumeBool();
  const bool utf8 = in.ConsumeBool();
  const bool nearMidnight = in.ConsumeBool();
  const int minutesLeft = in.ConsumeIntegralInRange<int>(0, 90);
  const auto fault = static_cast<FaultyMagazine::Fault>(in.ConsumeIntegralInRange<int>(0, 5) % 3);
  const int faultAfter = in.ConsumeIntegralInRange<int>(0, 6);
  DateTime start{2026, 12, 22, nearMidnight ? 23 : 10, nearMidnight ? 58 : 0, 0};

  std::vector<std::string> doorSys = SampleDoorSys();
  doorSys[0] = "COM1:";
  doorSys[1] = "2400";
  doorSys[17] = std::to_string(minutesLeft * 60);
  doorSys[18] = std::to_string(minutesLeft);
  const std::string doorSysBytes = DosLines(doorSys);
  WriteHostFile(dir + "/DOOR.SYS", doorSysBytes);
  WriteHostFile(dir + "/CONFIG.CFG", DosLines({dir + "/DOOR.SYS", "Test BBS", "Sam", "Sysop", dir + "/QZ", "0"}));
  WriteMagazine(dir);

  FakePlatform fakes(start);
  fakes.serial.AnswerAnsiProbe(ansi);
  fakes.serial.SetLineCodec(telnet, utf8 ? LineCharset::kUtf8 : LineCharset::kCp437);
  double at = 0;
  while (in.remaining_bytes() > 0) {
    at += in.ConsumeIntegralInRange<int>(0, 400) / 4.0;
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
      case 1: {
        std::string bytes = in.ConsumeRandomLengthString(64);
        fakes.serial.CallerSends(bytes, at);
        break;
      }
      case 2: fakes.serial.CallerSends(in.PickValueInArray({"1\r", "2\r", "3\r", "\r", "e", "q\r", "g\r"}), at); break;
      case 3: fakes.keyboard.Press(in.PickValueInArray(kKeys), at); break;
      case 4: fakes.keyboard.Type(in.ConsumeRandomLengthString(16), at); break;
      case 5: fakes.serial.DropCarrierAt(at); break;
      case 6: {  // a chat: F10, a line of words longer than a row from one side, Esc
        const bool local = in.ConsumeBool();
        const size_t word = in.ConsumeIntegralInRange<size_t>(1, 90);
        std::string text;
        while (text.size() < 100) text += std::string(word, 'w') + ' ';
        fakes.keyboard.Press(ExtKey(kScanF10), at);
        if (local) fakes.keyboard.Type(text, at + 1); else fakes.serial.CallerSends(text, at + 1);
        fakes.keyboard.Press(CharKey(kEsc), at + 2);
        break;
      }
    }
  }

  FaultyMagazine files(fakes.files, fault, faultAfter);
  Platform platform{fakes.clock, fakes.screen, fakes.keyboard, fakes.serial, files, fakes.system};
  Door door{platform};
  door.command_line = dir + "/CONFIG.CFG";
  RunDoorProgram(door, QzMain);

  const std::vector<std::string> errors = DosTextLines(ReadHostFile(dir + "/TESSLY.ERR"));
  if (!files.Fired() && !errors.empty()) FuzzFault("an error was logged: " + errors[0]);
  if (files.Fired() && (errors.size() != 1 || errors[0].rfind("Tessaly: ERROR #  ", 0) != 0))
    FuzzFault("an injected fault did not log one error line");
  const std::vector<std::string> log = DosTextLines(ReadHostFile(dir + "/QZ.LOG"));
  // An event before the arrival is logged (F8, the carrier) ends the session with no log.
  if (log.size() > 2 || (!log.empty() && !EndsWith(log[0], "Joined")))
    FuzzFault("usage log not as written: " + ReadHostFile(dir + "/QZ.LOG"));
  if (log.size() == 2 && !EndsWith(log[1], "Returned to BBS") && !EndsWith(log[1], "Logged off"))
    FuzzFault("usage log's last line: " + log[1]);
  const std::vector<std::string> back = DosTextLines(ReadHostFile(dir + "/DOOR.SYS"));
  if (back.size() != 52) FuzzFault("DOOR.SYS not written back whole");
  // What a session may change: the sysop's switches (lines 6-9), the level
  // (15), the date (17, written back with "-") and the minutes left (19).
  for (size_t i = 0; i < back.size(); ++i) {
    const size_t line = i + 1;
    if ((line >= 6 && line <= 9) || line == 15 || line == 17 || line == 19) continue;
    if (back[i] != doorSys[i]) FuzzFault("DOOR.SYS line " + std::to_string(line) + " came back as " + back[i]);
  }
  std::string dashed = doorSys[16];
  for (char& c : dashed) c = c == '/' ? '-' : c;
  if (back[16] != dashed) FuzzFault("DOOR.SYS was not written back");
  if (fakes.serial.IsOpen()) FuzzFault("the line was left open");
  if (fakes.screen.Row() < 1 || fakes.screen.Row() > kScreenRows) FuzzFault("cursor off the screen");
  return 0;
}
