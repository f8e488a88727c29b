/*
 * Checks how DosTextReader splits bytes into lines and pieces, and how DosLines joins lines back
 * into text. The readers are mostly fed by two fake InputFiles: one hands out a fixed text in
 * small steps, so that a line end can fall across two reads, the other never runs dry and counts
 * what was taken from it. The tests then compare the lines, the error details or the byte count
 * with expected values. Expected counts and sizes derive from kMaxLineBytes and kPieceBytes, so
 * they follow those constants when they change.
 */
#include "framework/dos_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/fakes/host_files.h"

namespace folvane {
namespace {

// Hands out its bytes at most `step` at a time, so that line ends fall across reads.
class TrickleFile : public InputFile {
 public:
  TrickleFile(std::string bytes, size_t step, std::string name = {})
      : bytes_(std::move(bytes)), step_(step), name_(std::move(name)) {}
  // Clipping to the bytes left makes the read after the last byte return 0, the end of the file.
  // It also keeps pos_ from passing the size, where std::string::copy would throw.
  size_t Read(char* buf, size_t n) override {
    n = std::min({n, step_, bytes_.size() - pos_});
    bytes_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }
  std::string Name() const override { return name_; }

 private:
  std::string bytes_;
  size_t step_;
  size_t pos_ = 0;
  std::string name_;
};

// NULs for ever, as /dev/zero or a huge sparse file gives them; counts what it gave.
class EndlessNuls : public InputFile {
 public:
  // Never returns 0, so a reader that loops until it finds a byte worth keeping would hang here.
  size_t Read(char* buf, size_t n) override {
    std::fill(buf, buf + n, '\0');
    given += n;
    return n;
  }
  size_t given = 0;
};

std::vector<std::string> Lines(DosTextReader& r) {
  std::vector<std::string> out;
  std::string line;
  while (r.Next(line)) out.push_back(line);
  return out;
}

TEST(DosText, LineRules) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, because some rows hold a NUL: they pass the length
    // 5, or the text would stop at that NUL.
    std::string in;
    std::vector<std::string> want;
    bool lf_ends;
  } cases[] = {
      {"empty", "", {}, false},
      {"crlf", "a\r\nb\r\n", {"a", "b"}, false},
      {"last line without an end", "a\r\nb", {"a", "b"}, false},
      {"LF alone", "a\nb\n", {"a", "b"}, true},
      {"CR alone", "a\rb\r", {"a", "b"}, false},
      {"mixed, CR LF first", "a\r\nb\nc\rd", {"a", "b", "c", "d"}, false},
      {"mixed, LF first", "a\nb\r\nc", {"a", "b", "c"}, true},
      {"an LF after a CR LF is an empty line", "a\r\n\nb\r\n", {"a", "", "b"}, false},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}, true},
      {"NUL dropped", std::string("a\0b\r\n", 5), {"ab"}, false},
      {"NUL between CR and LF", std::string("a\r\0\nb", 5), {"a", "", "b"}, false},
      {"Ctrl-Z ends the file", "a\r\n\x1a" "b\r\n", {"a"}, false},
      {"Ctrl-Z mid-line", "ab\x1a" "cd", {"ab"}, false},
      {"Ctrl-Z right after a CR", "a\r\x1a\nb", {"a"}, false},
      {"empty line", "\r\n", {""}, false},
  };
  for (const auto& c : cases) {
    // With a step of 1 the CR and its LF arrive in different reads, so the reader must remember
    // the CR between them; with 65536 each text arrives whole.
    for (size_t step : {size_t{1}, size_t{2}, size_t{65536}}) {
      DosTextReader r(std::make_unique<TrickleFile>(c.in, step));
      EXPECT_EQ(c.want, Lines(r)) << c.name << ", read " << step << " at a time";
      EXPECT_EQ(c.lf_ends, r.LfEnds()) << c.name << ", read " << step << " at a time";
      EXPECT_TRUE(r.AtEnd()) << c.name;
    }
  }
}

TEST(DosText, AtEndTakesTheLineEndsCrLfAndCtrlZ) {
  const struct {
    const char* in;
    bool at_end_after_first;
  } cases[] = {{"a\r\n", true}, {"a\r", true}, {"a\n", true}, {"a\r\n\x1a junk", true},
               {"a\r\n\r\n", false}, {"a\r\n ", false}};
  // After "a\r" the reader can't yet know whether an LF follows. AtEnd has to take that LF before
  // it answers: "a\r\n" is then at its end, while "a\r\n\r\n" still holds one empty line.
  for (const auto& c : cases) {
    DosTextReader r(std::make_unique<TrickleFile>(c.in, 1));
    EXPECT_EQ("a", r.ReadLine()) << c.in;
    EXPECT_EQ(c.at_end_after_first, r.AtEnd()) << c.in;
  }
}

TEST(DosText, ReadPastEndNamesTheFileAndTheLines) {
  DosTextReader r(std::make_unique<TrickleFile>("one\r\ntwo\n", 3, "/srv/bbs/folvane.cfg"));
  // The needed count plays no part in a read that succeeds; it only shows up in the detail of the
  // failure below.
  EXPECT_EQ("one", r.ReadLine(4));
  EXPECT_EQ("two", r.ReadLine(4));
  try {
    r.ReadLine(4);
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(kErrInputPastEnd, e.code);
    EXPECT_EQ("/srv/bbs/folvane.cfg: ends after line 2, 4 lines needed", e.detail);
  }
  // A reader over memory has no file name, and needed stays 0, so the detail shrinks to the bare
  // "is empty".
  DosTextReader bare(std::string_view(""));
  try {
    bare.ReadLine();
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ("is empty", e.detail);
  }
}

TEST(DosText, WholeLinesStopAtTheLimit) {
  const size_t max = DosTextReader::kMaxLineBytes;
  struct Case {
    const char* name;
    // The limit counts bytes of the file, not characters kept: 32767 x's and one NUL give a text
    // of 32767 characters but take 32768 bytes, so that row is refused.
    std::string line2;
    bool refused;
  } cases[] = {
      {"at the limit", std::string(max, 'x'), false},
      {"one over", std::string(max + 1, 'x'), true},
      {"NULs count as bytes of the file", std::string(max, 'x') + std::string(1, '\0'), true},
      {"10 MB", std::string(10 << 20, 'x'), true},
  };
  for (const auto& c : cases) {
    DosTextReader r(std::make_unique<TrickleFile>("first\r\n" + c.line2 + "\r\nthird\r\n", 4096, "DOOR.SYS"));
    EXPECT_EQ("first", r.ReadLine()) << c.name;
    if (!c.refused) {
      EXPECT_EQ(c.line2, r.ReadLine()) << c.name;
      EXPECT_EQ("third", r.ReadLine()) << c.name;
      continue;
    }
    try {
      r.ReadLine();
      // ADD_FAILURE notes the failure and lets the remaining rows run, where FAIL would leave the
      // test.
      ADD_FAILURE() << c.name;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(kErrOutOfStringSpace, e.code) << c.name;
      EXPECT_EQ("DOOR.SYS: line 2 is longer than 32767 bytes", e.detail) << c.name;
    }
  }
}

TEST(DosText, EndlessNulsNeverHoldTheReader) {
  auto nuls = std::make_unique<EndlessNuls>();
  // Taken before the move, since the unique_ptr is empty afterwards. The object now belongs to the
  // reader, so the reference holds as long as the reader lives.
  EndlessNuls& source = *nuls;
  DosTextReader pieces(std::move(nuls));
  std::string piece;
  // Starts as true so that the check for false proves NextPiece wrote it.
  bool ended = true;
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(pieces.NextPiece(piece, ended));
    EXPECT_EQ("", piece);
    EXPECT_FALSE(ended);
    // Allows one buffer of read-ahead beyond the pieces returned: after piece 1 at most 2 * 65536
    // = 131072 bytes may have been taken.
    EXPECT_LE(source.given, (i + 1) * DosTextReader::kPieceBytes) << "piece " << i;
  }

  auto more = std::make_unique<EndlessNuls>();
  EndlessNuls& counted = *more;
  DosTextReader whole(std::move(more));
  EXPECT_EQ(kErrOutOfStringSpace, CodeOf([&] { whole.ReadLine(); }));
  EXPECT_LE(counted.given, DosTextReader::kMaxLineBytes + 2 * DosTextReader::kPieceBytes);
}

// A long line comes back in pieces from at most kPieceBytes bytes each; the
// last piece ends the line, and what follows reads as usual.
TEST(DosText, LongLinesComeInBoundedPieces) {
  const size_t p = DosTextReader::kPieceBytes;
  // With p = 65536 this line has 196618 bytes: three full pieces and a last one of 10. The marked
  // first and last bytes show a loss at either edge.
  std::string line(3 * p + 10, 'x');
  line[0] = 'a';
  line[3 * p + 9] = 'z';
  // 131077 NULs look like two empty pieces that don't end the line, then a third, from the last 5
  // NULs, that does.
  const std::string nuls(2 * p + 5, '\0');
  DosTextReader r(std::make_unique<TrickleFile>(line + "\r\n" + nuls + "\n" + "b\nshort", 5000));
  struct Piece {
    size_t size;
    bool ended;
  };
  std::vector<Piece> got;
  std::string joined;
  std::string piece;
  bool ended = false;
  while (r.NextPiece(piece, ended)) {
    EXPECT_LE(piece.size(), p);
    got.push_back({piece.size(), ended});
    joined += piece;
    // The bar marks each line end in the joined text, so a line end reported too early or too late
    // changes the comparison below.
    if (ended) joined += '|';
  }
  const std::vector<std::pair<size_t, bool>> want = {{p, false}, {p, false}, {p, false}, {10, true},
                                                     {0, false}, {0, false}, {0, true},  {1, true}, {5, true}};
  // Must stop the test on a mismatch, because the loop indexes both vectors by want's size.
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].first, got[i].size) << "piece " << i;
    EXPECT_EQ(want[i].second, got[i].ended) << "piece " << i;
  }
  EXPECT_EQ(line + "||b|short|", joined);
  EXPECT_EQ(4, r.LinesRead());
}

TEST(DosText, LinesJoinInEitherStyle) {
  EXPECT_EQ("a\r\nb\r\n", DosLines({"a", "b"}));
  EXPECT_EQ("a\nb\n", DosLines({"a", "b"}, true));
  EXPECT_EQ("", DosLines({}, true));
  // The empty middle line has to survive the round trip in both styles, and the style found must
  // match the one written.
  for (bool lf : {false, true}) {
    DosTextReader r(DosLines({"one", "", "three"}, lf));
    EXPECT_EQ((std::vector<std::string>{"one", "", "three"}), Lines(r));
    EXPECT_EQ(lf, r.LfEnds());
  }
}

}  // namespace
}  // namespace folvane
