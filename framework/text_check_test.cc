/*
 * Feeds short texts from memory through the real DosTextReader and CheckShownText and compares the
 * findings. A table of small cases covers each kind of problem and its harmless neighbours;
 * separate tests cover the limit per kind, a line of several pieces and the printed form of a
 * finding.
 */
#include "framework/text_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvane {
namespace {

std::vector<Finding> Check(std::string_view bytes) {
  DosTextReader text(bytes);
  return CheckShownText(text, "MAG1");
}

// "line: the message up to its first colon or comma", one per finding, to compare whole.
std::vector<std::string> Brief(const std::vector<Finding>& findings) {
  // Comparing the whole list also fixes the number and order of findings. A message with neither
  // character is kept whole, since substr then runs to its end.
  std::vector<std::string> out;
  for (const Finding& f : findings) {
    std::string words = f.message.substr(0, f.message.find_first_of(":,"));
    out.push_back(std::to_string(f.line) + ": " + words);
  }
  return out;
}

const std::string kEsc = "\x1b";
const std::string k80(80, 'x');

// To add a case, give the bytes and the expected Brief texts. A literal is split after a hex
// escape when the next letter could be read as another hex digit, as in the case that joins a
// byte-order mark and "caf".
TEST(TextCheck, EachTrapOfAShownTextIsFoundAtItsLine) {
  struct Case {
    const char* what;
    std::string bytes;
    // Empty when the text must give no finding.
    std::vector<std::string> want;
  } const kCases[] = {
      {"clean text", "{Issue 3{ is out\r\nplain\r\n", {}},
      {"80 columns fit", k80 + "\r\n", {}},
      {"81 do not", k80 + "y\r\n" + k80 + "\r\n", {"1: line is 81 columns wide"}},
      {"marks take no column", "*@" + k80.substr(0, 78) + "@\r\n", {}},
      {"LF-only lines are lines", "one\ntwo\n" + k80 + "yy\n", {"3: line is 82 columns wide"}},
      {"an ANSI line is never too wide", kEsc + "[1;1H" + std::string(200, 'x') + "\r\n", {}},
      {"a second kind's pair", "ok\r\n^a^ and @b@\r\n", {"2: the ^ pair does not colour and shows its marks"}},
      {"a second pair of the same mark", "@a@ and @b@\r\n", {"1: a second @ pair does not colour and shows its marks"}},
      {"three of a mark are one pair and a mark", "@a@ and a@b.c\r\n", {}},
      {"one mark alone", "100% pure ~ text\r\n", {}},
      {"marks in an ANSI line are not looked at", kEsc + "[0m@a@ ^b^\r\n", {}},
      {"a bare LF inside art of CR LF lines",
       kEsc + "[1;1H" + "top\r\n" + kEsc + "[2;1Hleft\nright" + kEsc + "[0m\r\n",
       {"2: an LF without a CR before it ends this line inside ANSI art (the file's other lines end in CR LF)"}},
      {"a bare LF between plain lines", "one\r\ntwo\nthree\r\n", {}},
      {"art saved with LF alone", kEsc + "[1;1Htop\n" + kEsc + "[2;1Hleft\n", {}},
      {"a byte-order mark", "\xEF\xBB\xBFIssue\r\n", {"1: starts with a UTF-8 byte-order mark (EF BB BF)"}},
      {"UTF-8 text", "plain\r\ncaf\xC3\xA9 \xE2\x94\x80\r\n", {"2: UTF-8 text (the bytes C3 A9)"}},
      {"a mark and UTF-8", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n",
       {"1: starts with a UTF-8 byte-order mark (EF BB BF)", "1: UTF-8 text (the bytes C3 A9)"}},
      // Block art holds byte pairs that are valid UTF-8 (DB B2) among ones that are not.
      {"CP437 art", "\xDB\xB2\xB1\xB0 caf\x82 \xC9\xCD\xBB\r\n", {}},
      {"a Ctrl-Z ends the text", "ok\r\n\x1a" + k80 + "yy\r\n", {}},
  };
  // EXPECT lets the remaining cases run after a failure, and the label tells which one failed.
  for (const Case& c : kCases) EXPECT_EQ(c.want, Brief(Check(c.bytes))) << c.what;
}

TEST(TextCheck, FindingsOfOneKindStopAtTenAndAreCounted) {
  std::string bytes;
  for (int i = 0; i < 13; ++i) bytes += k80 + "yy\r\n";
  bytes += "@a@ @b@\r\n";
  std::vector<Finding> f = Check(bytes);
  // Ten wide lines, one for the marks and one with the number left over. ASSERT stops here on a
  // shorter list, before the indexing below.
  ASSERT_EQ(12u, f.size());
  EXPECT_EQ(10, f[9].line);
  EXPECT_EQ(14, f[10].line) << "another kind is still listed";
  EXPECT_EQ(0, f[11].line);
  EXPECT_EQ("MAG1: 3 more lines wider than 80 columns than those above", FindingText(f[11]));
}

TEST(TextCheck, ALineLongerThanOnePieceIsMeasuredWhole) {
  // Two full pieces and 5 bytes more, so the line arrives in at least three parts and its length
  // has to be summed.
  std::string bytes = std::string(DosTextReader::kPieceBytes * 2 + 5, 'x') + "\r\nnext\r\n";
  std::vector<ShownLine> lines;
  DosTextReader text(bytes);
  // The callback must copy the line, because CheckShownText reuses the same object for the next
  // one.
  std::vector<Finding> f = CheckShownText(text, "MAG1", [&lines](const ShownLine& l) { lines.push_back(l); });
  ASSERT_EQ(1u, f.size());
  EXPECT_EQ("MAG1:1: line is " + std::to_string(DosTextReader::kPieceBytes * 2 + 5) +
                " columns wide: the door shows 80 and writes the next line over the rest (keep lines to 80 columns)",
            FindingText(f[0]));
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(kHeldBytes, lines[0].text.size());
  // Shows that nothing of the long line is carried over into the one after it.
  EXPECT_EQ("next", lines[1].text);
}

TEST(TextCheck, FindingTextIsTheCompilersForm) {
  EXPECT_EQ("a.cfg:5: bad", FindingText({"a.cfg", 5, "bad", false}));
  EXPECT_EQ("a.cfg: bad", FindingText({"a.cfg", 0, "bad", false}));
  // The note word comes after the place, so the file and line stay in front in either form.
  EXPECT_EQ("a.cfg:1: note: later", FindingText({"a.cfg", 1, "later", true}));
}

}  // namespace
}  // namespace folvane
