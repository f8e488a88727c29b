// Drop files as hosts write them go back as they came: each line with its own
// end, a field not in its form as read, the lines past the named ones kept;
// only what the session changed is new.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

// The bytes with lines (numbered from 1) replaced, each keeping its own end.
std::string Replaced(const std::string& bytes, const std::vector<std::pair<int, std::string>>& changes) {
  std::vector<std::pair<std::string, std::string>> lines;  // text, end
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    size_t next = end == std::string::npos ? bytes.size() : end + 1;
    size_t text_end = end == std::string::npos ? bytes.size() : end;
    if (text_end > at && bytes[text_end - 1] == '\r') --text_end;
    lines.push_back({bytes.substr(at, text_end - at), bytes.substr(text_end, next - text_end)});
    at = next;
  }
  for (const auto& [n, text] : changes) lines.at(n - 1).first = text;
  std::string out;
  for (const auto& [text, end] : lines) out += text + end;
  return out;
}

struct Back {
  std::string written;
  Session read;  // the session as the reader left it
};
Back ReadAndWriteBack(DropFileType kind, const char* file, const std::string& bytes) {
  DoorFixture f;
  f.Write(file, bytes);
  f.s.DropFilePath = f.Path(file);
  EXPECT_FALSE(f.Run([&](Door& d) { RunDropFileReader(d, kind); })) << file;
  Session read = f.s;
  f.s.MinutesLeft = 45;
  f.s.MinutesUsed = 2;
  EXPECT_FALSE(f.Run([](Door& d) { WriteDropFile(d); })) << file;
  return {f.Read(file), read};
}

TEST(WrittenBack, HostFilesComeBackAsTheyCameSaveWhatTheSessionChanged) {
  struct Case {
    const char* fixture;
    DropFileType kind;
    const char* file;
    std::vector<std::pair<int, std::string>> changed;
  } cases[] = {
      // 52 lines, LF ends but line 10's CR LF, line 1 "COM1", line 17 "Never.".
      {"wwiv_DOOR.SYS", DropFileType::DropDoorSys, "DOOR.SYS", {{19, "45"}}},
      // 37 lines, LF ends but line 22's CR LF; numbers go back padded.
      {"wwiv_CHAIN.TXT",
       DropFileType::DropChainTxt,
       "CHAIN.TXT",
       {{1, " 1"},
        {10, " 25"},
        {11, " 255"},
        {12, " 1"},
        {13, " 1"},
        {16, " 2700"},
        {21, " 1"},
        {24, " 50700"},
        {25, " 120"},
        {26, " 0"},
        {27, " 0"},
        {28, " 0"},
        {29, " 0"}}},
  };
  for (const Case& c : cases) {
    const std::string bytes = Testdata(c.fixture);
    const Back back = ReadAndWriteBack(c.kind, c.file, bytes);
    EXPECT_EQ(Replaced(bytes, c.changed), back.written) << c.fixture;
  }
}

TEST(WrittenBack, ADateNotInItsFormIsTheLastCallAsRead) {
  // LastCallDate is what the status bar shows between its brackets.
  const Back back = ReadAndWriteBack(DropFileType::DropDoorSys, "DOOR.SYS", Testdata("wwiv_DOOR.SYS"));
  EXPECT_EQ("Never.", back.read.LastCallDate);
}

TEST(WrittenBack, LinesPastTheNamedOnesAreKeptUpToTheirBound) {
  const std::string door = Testdata("DOOR.SYS");  // 52 lines, CR LF
  std::string many;
  std::vector<std::string> manyKept;
  for (size_t i = 0; i < kMaxLinesPastTheNamed + 10; ++i) {
    many += "extra " + std::to_string(i) + "\r\n";
    if (i < kMaxLinesPastTheNamed) manyKept.push_back("extra " + std::to_string(i));
  }
  struct Case {
    const char* name;
    std::string past;               // after line 52
    std::vector<std::string> kept;  // the lines written after line 52
  } cases[] = {
      {"three lines, the last without its end", "X-NODE 3\r\nX-LANG en\nX-LAST", {"X-NODE 3", "X-LANG en", "X-LAST"}},
      {"more lines than the bound", many, manyKept},
      {"a line longer than any field", "first\r\n" + std::string(DosTextReader::kMaxLineBytes + 1, 'x') + "\r\nlast\r\n",
       {"first"}},
  };
  for (const Case& c : cases) {
    const Back back = ReadAndWriteBack(DropFileType::DropDoorSys, "DOOR.SYS", door + c.past);
    std::vector<std::string> lines = DosTextLines(back.written);
    ASSERT_EQ(52 + c.kept.size(), lines.size()) << c.name;
    EXPECT_EQ(c.kept, std::vector<std::string>(lines.begin() + 52, lines.end())) << c.name;
  }
  const Back back = ReadAndWriteBack(DropFileType::DropDoorSys, "DOOR.SYS", door + cases[0].past);
  EXPECT_EQ(door + "X-NODE 3\r\nX-LANG en\nX-LAST\r\n", Replaced(back.written, {{17, "11/04/26"}, {19, DosTextLines(door)[18]}}))
      << "each kept line with its own end; the last, which had none, in the file's style";
}

}  // namespace
}  // namespace folvane
