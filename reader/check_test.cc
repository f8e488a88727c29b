/*
 * Builds small magazines in a temporary folder that stands for drive C and compares the check's
 * findings with expected text. The fixture's Check runs CheckMagazine on the real files and hands
 * the result to Texts, which swaps the folder's changing path for "$D" so that the expectations
 * can be literals. One large test shares a single tree among many configurations and confirms that
 * the tree is unchanged afterwards. The others cover a correct magazine, the command's output and
 * exit codes, and the parsing of index lines.
 */
#include "reader/check.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/dos_text.h"
#include "platform/fakes/host_files.h"
#include "platform/fakes/fake_platform.h"

namespace folvane {
namespace {

namespace fs = std::filesystem;

const std::string kEsc = "\x1b";

// Every file under dir with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(const std::string& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
  // Directories and pipes get size 0 because file_size is meant for regular files. Their times are
  // still recorded, so a file created and removed again would show in its folder's modification
  // time.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
  return out;
}

// The findings as text, the tree's path shown as "$D".
std::vector<std::string> Texts(const std::vector<Finding>& findings, const std::string& dir) {
  std::vector<std::string> out;
  for (const Finding& f : findings) {
    std::string t = FindingText(f);
    // One finding can hold the path more than once, as the missing log folder's does, so the
    // search repeats until none is left. It ends because "$D" does not contain the path.
    for (size_t at; (at = t.find(dir)) != std::string::npos;) t.replace(at, dir.size(), "$D");
    out.push_back(t);
  }
  return out;
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and sees no
// files from another.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSALY_DRIVE_C", dir.path().c_str(), 1);
    unsetenv("TESSALY_DRIVE_Q");
  }
  std::vector<std::string> Check(const std::string& config) {
    FakePlatform p;  // its file system is the real one
    return Texts(CheckMagazine(p.files, config), dir.path());
  }
  void Put(const std::string& name, std::string_view bytes) { WriteHostFile(dir / name, bytes); }
  TempDir dir;
};

TEST_F(CheckTest, TheBundledMagazineIsClean) {
  fs::copy(std::string(FOLVANE_SOURCE_DIR) + "/demo", dir.path(), fs::copy_options::recursive);
  EXPECT_EQ(std::vector<std::string>{}, Check("C:\\FOLVANE.CFG"));
  // The two spellings differ in case, so on a case-sensitive host at least one of them relies on
  // the lookup ignoring case.
  EXPECT_EQ(std::vector<std::string>{}, Check("c:\\folvane.cfg")) << "found as a session finds it";
}

// One tree with every mistake, each configuration naming some of them.
TEST_F(CheckTest, EachMistakeIsNamedByFileAndLine) {
  const std::string door = "C:\\DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\n";
  Put("DOOR.SYS", "COM0:\r\n");
  Put("GOOD.CFG", door + "C:\\MAG\r\n3\r\n");
  Put("FOUR.CFG", door);
  Put("SHORT.CFG", "C:\\DOOR.SYS\r\nBBS\r\n");
  Put("KIND.CFG", "C:\\PCBOARD.DAT\r\nBBS\r\nSam\r\nSysop\r\nC:\\MAG\r\n3\r\n");
  Put("DRIVE.CFG", "Q:\\DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\nC:\\MAG\r\n3\r\n");
  Put("NODIR.CFG", "C:\\NODE9\\DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\nC:\\MAG\r\n3\r\n");
  // The folder exists, in lower case, but holds no DOOR.SYS. That makes LATER.CFG a note, while
  // NODIR.CFG, whose folder is missing too, is an error.
  fs::create_directory(dir / "node2");
  Put("LATER.CFG", "C:\\NODE2\\DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\nC:\\MAG\r\n3\r\n");
  Put("BOM.CFG", "\xEF\xBB\xBF" + door + "C:\\MAG\r\n3\r\n");
  Put("NOSIX.CFG", door + "C:\\MAG\r\n");
  // Two faults in one file: seconds of 0 give the banner note, and the unset drive Q gives
  // findings for the log and the index. The issues on Q add none, because no index was opened to
  // offer them.
  Put("BASE.CFG", door + "Q:\\MAG\r\n0\r\n");
  Put("NOFOLDER.CFG", door + "C:\\NONE\\MAG\r\n3\r\n");
  // The blank after MAG belongs to the name, so the index sought is "MAG .IDX". The log would go
  // in the root of C, which exists, so it adds no finding.
  Put("BLANK.CFG", door + "C:\\MAG \r\n3\r\n");
  Put("LONG.CFG", door + "C:\\LONG\r\n3\r\n");

  Put("MAG.IDX", DosLines({"  `1`  Winter", "  [2]  Art", "  3.   Letters", "  4)   Soon", "  5    Odd",
                           "  #8   Lower case", "  10x  not an offer", "  01   nor this"}));
  Put("MAG1", "\xEF\xBB\xBF" + DosLines({"Winter", std::string(81, 'w'), "^a^ and @b@", "ok"}));
  // The first line is ANSI art, and the second has a bare LF in its middle, which is what the
  // finding on MAG2:2 reports.
  Put("MAG2", DosLines({kEsc + "[2J" + kEsc + "[1;1Htop", kEsc + "[2;1Hleft\nright" + kEsc + "[0m", "after"}));
  Put("MAG3", DosLines({"Letters", "caf\xC3\xA9"}));
  fs::create_directory(dir / "MAG5");  // MAG4 is not there
  // Written in lower case on purpose: the index offers issue 8, so a lookup that minded case would
  // add a finding for it.
  Put("mag8", DosLines({"Lower case"}));
  // Opening a pipe for reading normally waits for a writer, so a check that simply opened MAG9
  // would hang here. The index does not offer issue 9, yet it is reported because something is
  // there that cannot be shown.
  ASSERT_EQ(0, mkfifo((dir / "MAG9").c_str(), 0600));
  std::vector<std::string> longIndex;
  for (int i = 1; i <= 22; ++i) longIndex.push_back("line " + std::to_string(i));
  Put("LONG.IDX", DosLines(longIndex));

  const std::string idx = "$D/MAG.IDX";
  const std::vector<std::string> magazine = {
      "$D/MAG1:1: starts with a UTF-8 byte-order mark (EF BB BF), which the door shows as three CP437 characters",
      "$D/MAG1:2: line is 81 columns wide: the door shows 80 and writes the next line over the rest",
      "$D/MAG1:3: the ^ pair does not colour and shows its marks: a line colours one pair, the first of @^|~`{} "
      "that occurs twice (here @)",
      "$D/MAG2:2: an LF without a CR before it ends this line inside ANSI art",
      "$D/MAG3:2: UTF-8 text (the bytes C3 A9): the door shows a file as CP437",
      idx + ":4: offers issue 4, but C:\\MAG4 ($D/MAG4) is not there: callers see \"File not found!\"",
      "$D/MAG5: issue 5 cannot be shown: callers see \"File not found!\" ($D/MAG5: is a directory)",
      "$D/MAG9: issue 9 cannot be shown: callers see \"File not found!\" ($D/MAG9: a pipe, not a regular file)",
  };
  // Puts a configuration's own findings ahead of the magazine's, the order CheckMagazine produces.
  // Used where the configuration has a fault but can still be read, so the magazine is checked as
  // well.
  auto with = [&magazine](std::vector<std::string> first) {
    first.insert(first.end(), magazine.begin(), magazine.end());
    return first;
  };
  struct Case {
    const char* config;
    std::vector<std::string> want;  // each finding starts so
  } const kCases[] = {
      {"C:\\GOOD.CFG", magazine},
      {"C:\\SHORT.CFG", {"C:\\SHORT.CFG: the door stops with error 62 Input Past End: $D/SHORT.CFG: ends after line 2, 4 lines "
                     "needed"}},
      {"C:\\MISSING.CFG", {"C:\\MISSING.CFG: the door stops with error 53 File not found: $D/MISSING.CFG"}},
      {"Q:\\X.CFG", {"Q:\\X.CFG: the door stops with error 76 Path not found: Q:\\X.CFG: TESSALY_DRIVE_Q is not set"}},
      {"C:\\KIND.CFG", with({"C:\\KIND.CFG:1: C:\\PCBOARD.DAT names no drop-file kind"})},
      {"C:\\DRIVE.CFG", with({"C:\\DRIVE.CFG:1: the drop file Q:\\DOOR.SYS: the door stops with error 76 Path not found: "
                          "Q:\\DOOR.SYS: TESSALY_DRIVE_Q is not set"})},
      {"C:\\NODIR.CFG", with({"C:\\NODIR.CFG:1: the drop file C:\\NODE9\\DOOR.SYS: the door stops with error 76 Path not "
                          "found: $D/NODE9/DOOR.SYS"})},
      {"C:\\LATER.CFG", with({"C:\\LATER.CFG:1: note: C:\\NODE2\\DOOR.SYS ($D/node2/DOOR.SYS) is not there now; the BBS "
                          "writes it before it starts the door"})},
      {"C:\\BOM.CFG", with({"C:\\BOM.CFG:1: the file starts with a UTF-8 byte-order mark (EF BB BF), which becomes part of "
                        "the drop-file path",
                        "C:\\BOM.CFG:1: the drop file \xEF\xBB\xBF" "C:\\DOOR.SYS: the door stops with error 76 Path "
                        "not found"})},
      {"C:\\NOSIX.CFG", {"C:\\NOSIX.CFG:5: line 5 without a line 6 (the banner's seconds): the door stops with error 62"}},
      {"C:\\FOUR.CFG", {"C:\\FOUR.CFG: the index QZ.IDX cannot be shown: callers see \"File not found!\""}},
      {"C:\\BASE.CFG", {"C:\\BASE.CFG:6: note: no banner: its seconds are 0 (1 to 15 shows it)",
                       "C:\\BASE.CFG:5: the usage log Q:\\MAG.LOG cannot be written: the door stops with error 76 Path "
                       "not found when a caller arrives (Q:\\MAG.LOG: TESSALY_DRIVE_Q is not set)",
                       "C:\\BASE.CFG:5: the index Q:\\MAG.IDX cannot be shown: the session ends with error 76 Path not "
                       "found (Q:\\MAG.IDX: TESSALY_DRIVE_Q is not set)"}},
      {"C:\\NOFOLDER.CFG", {"C:\\NOFOLDER.CFG:5: the usage log C:\\NONE\\MAG.LOG ($D/NONE/MAG.LOG) cannot be written, "
                           "its folder $D/NONE is not there: the door stops with error 76 Path not found when a caller "
                           "arrives",
                           "C:\\NOFOLDER.CFG:5: the index C:\\NONE\\MAG.IDX ($D/NONE/MAG.IDX) cannot be shown: callers "
                           "see \"File not found!\""}},
      {"C:\\BLANK.CFG", {"C:\\BLANK.CFG:5: note: the base name \"C:\\MAG \" has blanks at its ends, which are part of it",
                     "C:\\BLANK.CFG:5: the index C:\\MAG .IDX ($D/MAG .IDX) cannot be shown"}},
      {"C:\\LONG.CFG", {"$D/LONG.IDX:20: the menu prompt is written over this line (keep the index to 19 lines)",
                    "$D/LONG.IDX:22: the index is paged from here: callers press Enter before the menu prompt comes"}},
  };
  // Taken after the whole tree is written, so a difference at the end comes from the checks run in
  // between.
  const auto before = Snapshot(dir.path());
  for (const Case& c : kCases) {
    std::vector<std::string> got = Check(c.config);
    // Stops the test on a count mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(c.want.size(), got.size()) << c.config << ":\n" << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].starts_with(c.want[i])) << c.config << ": " << got[i];
  }
  EXPECT_EQ(before, Snapshot(dir.path())) << "the check writes nothing";
}

TEST_F(CheckTest, TheCommandSaysCleanFindingsOrItsUsage) {
  fs::copy(std::string(FOLVANE_SOURCE_DIR) + "/demo", dir.path(), fs::copy_options::recursive);
  // The base name C:\NONE puts the log in the root of C, which exists, so the missing index is the
  // one finding and the output is a single line.
  Put("BROKEN.CFG", "C:\\DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\nC:\\NONE\r\n3\r\n");
  // Expected output is compared in full here, unlike the prefixes above. The usage cases leave
  // `out` empty and write to `err`: too few arguments, too many, and " /3", which has the right
  // count but no path in it.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out, err;
  } const kCases[] = {
      {{"folvane", "--check", "C:\\FOLVANE.CFG"}, 0,
       "C:\\FOLVANE.CFG: no problems found in the configuration and the magazine\n", ""},
      {{"folvane", "--check", "C:\\BROKEN.CFG"}, 1,
       "C:\\BROKEN.CFG:5: the index C:\\NONE.IDX ($D/NONE.IDX) cannot be shown: callers see \"File not found!\" "
       "($D/NONE.IDX: No such file or directory)\n",
       ""},
      {{"folvane", "--check"}, 2, "", "folvane: --check takes one configuration file: folvane --check CONFIG\n"},
      {{"folvane", "--check", " /3"}, 2, "", "folvane: --check takes one configuration file: folvane --check CONFIG\n"},
      {{"folvane", "--check", "A.CFG", "B.CFG"}, 2, "",
       "folvane: --check takes one configuration file: folvane --check CONFIG\n"},
  };
  for (const Case& c : kCases) {
    std::vector<char*> argv;
    // argv takes char*, hence the cast. The pointers refer to strings held in kCases, which
    // outlive the call.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    char *out = nullptr, *err = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* o = open_memstream(&out, &outSize);
    std::FILE* e = open_memstream(&err, &errSize);
    FakePlatform p;
    int code = RunCheckCommand(p.files, static_cast<int>(argv.size()), argv.data(), o, e);
    // open_memstream guarantees the buffer and size after a flush or close, so both streams are
    // closed before the text is copied. The buffers then belong to the caller and are freed after
    // the copy.
    std::fclose(o);
    std::fclose(e);
    std::string outText(out, outSize), errText(err, errSize);
    std::free(out);
    std::free(err);
    for (size_t at; (at = outText.find(dir.path())) != std::string::npos;) outText.replace(at, dir.path().size(), "$D");
    EXPECT_EQ(c.code, code) << c.args.back();
    EXPECT_EQ(c.out, outText) << c.args.back();
    EXPECT_EQ(c.err, errText) << c.args.back();
  }
}

// Exercises the parser without files. 10 is the highest issue and 11 gives 0, as does the padded
// "01". "Issue 4" gives 0 because the first word alone is read, and "(4 later)" because a round
// bracket is not removed from the front.
TEST(OfferedIssue, TheFirstWordIsTheNumber) {
  struct Case {
    const char* line;
    int want;
  } const kCases[] = {
      {"     `1`     Winter on the wire", 1}, {"10 The last", 10}, {"[3] Art", 3}, {"3. Art", 3}, {"3) Art", 3},
      {"#7: Notes", 7}, {"*{4{ dim", 4}, {"11 Too far", 0}, {"0 None", 0}, {"01 Padded", 0},
      {"Issue 4 is not out", 0}, {"(4 later)", 0}, {"", 0}, {"   ", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, OfferedIssue(c.line)) << c.line;
}

}  // namespace
}  // namespace folvane
