// Every text drop file reads the same whatever its line ends (CR LF, LF
// alone, a mix) and goes back with the line ends it came with, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

enum class Ends { kCrLf, kLf, kMixedFromLf, kMixedFromCrLf };

const char* NameOf(Ends e) {
  switch (e) {
    case Ends::kCrLf: return "CR LF";
    case Ends::kLf: return "LF";
    case Ends::kMixedFromLf: return "LF then CR LF by turns";
    case Ends::kMixedFromCrLf: return "CR LF then LF by turns";
  }
  return "";
}

// The end line n (from 0) has in a file of the given style.
std::string_view EndOf(Ends e, size_t n) {
  bool lf = e == Ends::kLf || (e == Ends::kMixedFromLf && n % 2 == 0) || (e == Ends::kMixedFromCrLf && n % 2 == 1);
  return lf ? "\n" : "\r\n";
}

// The lines of a DOS text, the first `own` ended in the given style, the rest
// as a writer ends the lines it adds: in the style of the file's first end.
std::string Ended(const std::string& bytes, Ends e, size_t own = SIZE_MAX) {
  std::string out;
  size_t n = 0;
  for (const auto& line : DosTextLines(bytes)) {
    out += line;
    out += EndOf(e, n < own ? n : 0);
    ++n;
  }
  return out;
}

std::string EndedBy(const std::string& bytes, std::string_view end) {
  return Ended(bytes, end == "\n" ? Ends::kLf : Ends::kCrLf);
}

constexpr Ends kAllEnds[] = {Ends::kCrLf, Ends::kLf, Ends::kMixedFromLf, Ends::kMixedFromCrLf};

struct TextKind {
  DropFileType type;
  const char* file;
  const char* sample;
};

const TextKind kTextKinds[] = {
    {DropFileType::DropDoorSys, "DOOR.SYS", "DOOR.SYS"},
    {DropFileType::DropCallinfo, "CALLINFO.BBS", "callinfo.bbs"},
    {DropFileType::DropDorinfo, "DORINFO1.DEF", "dorinfo1.def"},
    {DropFileType::DropSfdoors, "SFDOORS.DAT", "sfdoors.dat"},
    {DropFileType::DropChainTxt, "CHAIN.TXT", "CHAIN.TXT"},
    {DropFileType::DropChainTxt, "CHAIN.TXT", "CHAIN21.TXT"},
    {DropFileType::DropUserinfo, "USERINFO.DAT", "USERINFO.DAT"},
};

// Reads the files as start-up does, then exits with a goodbye after a log-off
// request (every writer of the kind runs); returns the files written back.
struct WrittenBack {
  std::string file, sibling;
};
WrittenBack ReadAndWriteBack(const TextKind& k, const std::string& bytes, const std::string& sibling) {
  DoorFixture f;
  f.Write(k.file, bytes);
  if (k.type == DropFileType::DropUserinfo) f.Write("DOOR.SYS", sibling);
  f.s.DropFilePath = f.Path(k.file);
  EXPECT_FALSE(f.Run([&](Door& d) { RunDropFileReader(d, k.type); })) << k.sample;
  f.s.MinutesLeft = 17;
  f.s.MinutesUsed = 4;
  f.s.GoodbyeMode = kOn1;
  f.s.LogoffRequested = kOn1;
  EXPECT_FALSE(f.Run([](Door& d) { WriteDropFile(d); })) << k.sample;
  return {f.Read(k.file), k.type == DropFileType::DropUserinfo ? f.Read("DOOR.SYS") : ""};
}

TEST(DropFileLineEnds, EachTextKindReadsAlikeAndEachLineKeepsItsOwnEnd) {
  const std::string sibling = Testdata("USERINFO_DOOR.SYS");
  for (const auto& k : kTextKinds) {
    const std::string sample = Testdata(k.sample);
    const size_t read = DosTextLines(sample).size();
    const WrittenBack crlf = ReadAndWriteBack(k, sample, sibling);
    ASSERT_EQ(EndedBy(crlf.file, "\r\n"), crlf.file) << k.sample << ": a CR LF file goes back in CR LF";
    for (Ends e : kAllEnds) {
      const std::string what = std::string(k.sample) + ", " + NameOf(e);
      const WrittenBack back = ReadAndWriteBack(k, Ended(sample, e), sibling);
      EXPECT_EQ(Ended(crlf.file, e, read), back.file) << what;
      EXPECT_EQ(crlf.sibling, back.sibling) << what << ": the sibling DOOR.SYS keeps its own CR LF";
    }
  }
}

// USERINFO.DAT and the DOOR.SYS beside it may come from different programs:
// each keeps its own ends.
TEST(DropFileLineEnds, UserinfoAndItsDoorSysKeepTheirOwnStyles) {
  const TextKind userinfo = kTextKinds[6];
  const std::string dat = Testdata("USERINFO.DAT"), sys = Testdata("USERINFO_DOOR.SYS");
  const WrittenBack crlf = ReadAndWriteBack(userinfo, dat, sys);
  struct Case {
    Ends dat, sys;
  } cases[] = {{Ends::kLf, Ends::kCrLf}, {Ends::kCrLf, Ends::kLf}, {Ends::kMixedFromLf, Ends::kMixedFromCrLf}};
  for (const auto& c : cases) {
    const std::string what = std::string(NameOf(c.dat)) + " / " + NameOf(c.sys);
    const WrittenBack back = ReadAndWriteBack(userinfo, Ended(dat, c.dat), Ended(sys, c.sys));
    EXPECT_EQ(Ended(crlf.file, c.dat), back.file) << what;
    EXPECT_EQ(Ended(crlf.sibling, c.sys), back.sibling) << what;
  }
}

TEST(DropFileLineEnds, TheLineEndKeptPerKind) {
  struct Case {
    const char* bytes;
    const char* want;
  } cases[] = {
      {"a\r\nb\r\n", "\r\n"}, {"a\nb\r\n", "\n"}, {"a\r\nb\n", "\r\n"},
      {"a\rb\n", "\r\n"},     {"a", "\r\n"},      {"", "\r\n"},
  };
  for (const auto& c : cases) {
    Session s;
    DosTextReader in{std::string_view(c.bytes)};
    in.KeepLines();
    KeepLines(s, DropFileType::DropSfdoors, in);
    EXPECT_EQ(c.want, DropLineEnd(s, DropFileType::DropSfdoors)) << '"' << c.bytes << '"';
    EXPECT_EQ("\r\n", DropLineEnd(s, DropFileType::DropDoorSys)) << "another kind keeps CR LF";
  }
}

}  // namespace
}  // namespace folvane
