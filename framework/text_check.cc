/*
 * Turns a text read piece by piece into a list of findings about how its lines will look on the
 * door's screen. CheckShownText joins the reader's pieces into one ShownLine at a time and passes
 * each finished line to a Checker, then to the caller's callback. The Checker reports width, marks
 * and the byte-order mark as lines arrive, but holds back UTF-8 and bare LF findings, since a
 * later line can still cancel or confirm them. Finish settles those, so it has to come after the
 * last line, and its findings are not sorted by line number.
 */
#include "framework/text_check.h"

#include <array>
#include <cstdio>

#include "framework/ansi.h"

namespace folvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first three values index count_, and kKinds gives its size. A new kind goes before kKinds
// and needs its own wording in Finish, where the last branch takes whatever is not kWide or
// kMarks.
enum Kind { kWide, kMarks, kBareLf, kKinds };

std::string Hex(std::string_view bytes) {
  std::string out;
  // Room for a blank, two hex digits and the closing NUL.
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
    out += buf;
  }
  return out;
}

// The length of the UTF-8 sequence at text[i] (a byte of 0x80 or more),
// or 0 when it is none.
size_t Utf8Sequence(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // C0, C1, F5 and up never begin a valid sequence, nor does a continuation byte (80 to BF), so
  // they all give 0. E2 gives 3, as in E2 94 80.
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  // There is a second byte here because n is at least 2.
  const unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
    return 0;  // over-long, a surrogate, past U+10FFFF
  return n;
}

// The marks of a plain line that are shown although written as a pair.
std::vector<std::string> UncolouredPairs(std::string_view line) {
  // Empty when nothing is wrong; otherwise the marks that stay visible, followed by the one that
  // colours. For "^a^ and @b@", where @ colours, this gives "^", "@".
  std::vector<std::string> out;
  const MarkerPair pair = FindMarkerPair(line);
  if (!pair.found) return out;
  const char used = line[pair.first];
  for (char m : MarkerCharacters()) {
    size_t count = 0;
    for (char c : line) count += c == m;
    // The colouring mark uses up two of its own occurrences, so a second pair needs four; three
    // are one pair and a stray mark.
    if (m == used ? count >= 4 : count >= 2) out.push_back(std::string(1, m));
  }
  if (!out.empty()) out.push_back(std::string(1, used));  // the pair that does colour, last
  return out;
}

// Carries what has to be remembered from line to line of one file, so each file needs a new
// Checker and its lines in order.
class Checker {
 public:
  explicit Checker(const std::string& file) : file_(file) {}

  void Line(const ShownLine& l, DosTextReader::LineEnd end) {
    if (l.number == 1 && l.text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
      Add(-1, l.number,
          "starts with a UTF-8 byte-order mark (EF BB BF), which the door shows as three CP437 characters; save "
          "the file without it");
    if (!l.ansi) Plain(l);
    Utf8(l);
    if (end == DosTextReader::LineEnd::kCr) cr_ends_ = true;
    if (prev_bare_lf_ && (prev_ansi_ || l.ansi)) bare_lf_lines_.push_back(l.number - 1);
    prev_bare_lf_ = end == DosTextReader::LineEnd::kBareLf;
    prev_ansi_ = l.ansi;
  }

  // Call it once: it moves the findings out.
  std::vector<Finding> Finish() {
    // A file whose lines all end in LF alone was saved that way on purpose or by its editor, so a
    // bare LF counts as a stray only if some line ended in CR.
    if (cr_ends_)
      for (int n : bare_lf_lines_)
        Add(kBareLf, n,
            "an LF without a CR before it ends this line inside ANSI art (the file's other lines end in CR LF): "
            "the door breaks the art line there; remove the LF or end every line in CR LF");
    if (utf8_line_ > 0 && !not_utf8_)
      Add(-1, utf8_line_,
          "UTF-8 text (the bytes " + utf8_sample_ +
              "): the door shows a file as CP437, two or three characters for each of these; convert it with "
              "iconv -f UTF-8 -t CP437");
    for (int k = 0; k < kKinds; ++k)
      if (count_[k] > kFindingsPerKind)
        findings_.push_back({file_, 0,
                             std::to_string(count_[k] - kFindingsPerKind) + " more lines " +
                                 (k == kWide    ? "wider than 80 columns"
                                  : k == kMarks ? "with marks that do not colour"
                                                : "broken by an LF") +
                                 " than those above",
                             false});
    return std::move(findings_);
  }

 private:
  void Plain(const ShownLine& l) {
    // VisibleColumns would measure only the held part of a cut line, so such a line counts with
    // its full byte length.
    size_t columns = l.length > l.text.size() ? l.length : VisibleColumns(l.text);
    if (columns > static_cast<size_t>(kTextColumns))
      Add(kWide, l.number,
          "line is " + std::to_string(columns) +
              " columns wide: the door shows 80 and writes the next line over the rest (keep lines to 80 "
              "columns)");
    // The last entry is the colouring mark, which is named in the message but not listed as a
    // fault.
    std::vector<std::string> shown = UncolouredPairs(l.text);
    if (shown.empty()) return;
    const std::string used = shown.back();
    shown.pop_back();
    std::string what;
    for (const std::string& m : shown)
      what += (what.empty() ? "" : ", ") + (m == used ? "a second " + m + " pair" : "the " + m + " pair");
    Add(kMarks, l.number,
        what + (shown.size() > 1 ? " do" : " does") +
            " not colour and shows its marks: a line colours one pair, the first of " +
            std::string(MarkerCharacters()) + " that occurs twice (here " + used + ")");
  }

  // One byte that does not fit UTF-8 settles the whole file as not UTF-8, even if earlier lines
  // held valid sequences.
  void Utf8(const ShownLine& l) {
    if (not_utf8_) return;
    std::string_view t = l.text;
    // The byte-order mark is itself valid UTF-8; skipping it keeps a file with no other high bytes
    // from being reported twice.
    size_t i = l.number == 1 && t.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    for (; i < t.size(); ++i) {
      if (static_cast<unsigned char>(t[i]) < 0x80) continue;
      size_t n = Utf8Sequence(t, i);
      if (n == 0) {
        not_utf8_ = true;  // a CP437 byte no UTF-8 text holds
        return;
      }
      if (utf8_line_ == 0) {
        utf8_line_ = l.number;
        utf8_sample_ = Hex(t.substr(i, n));
      }
      // The loop's own step adds the last one.
      i += n - 1;
    }
  }

  // kind -1: one of its kind per file.
  void Add(int kind, int line, std::string message) {
    // Counting goes on after the limit, because Finish works out the number of unlisted lines from
    // it: 13 wide lines leave 10 listed and 3 counted.
    if (kind >= 0 && ++count_[kind] > kFindingsPerKind) return;
    findings_.push_back({file_, line, std::move(message), false});
  }

  // A reference, so the name must outlive the Checker.
  const std::string& file_;
  std::vector<Finding> findings_;
  std::array<int, kKinds> count_{};
  bool cr_ends_ = false;
  bool prev_bare_lf_ = false;
  bool prev_ansi_ = false;
  std::vector<int> bare_lf_lines_;
  bool not_utf8_ = false;
  // 0 means no sequence seen yet, as lines count from 1.
  int utf8_line_ = 0;
  std::string utf8_sample_;
};

}  // namespace

std::string FindingText(const Finding& f) {
  std::string out = f.file;
  if (f.line > 0) out += ":" + std::to_string(f.line);
  out += ": ";
  if (f.note) out += "note: ";
  return out + f.message;
}

size_t VisibleColumns(std::string_view line) {
  // For "*@", 78 letters and "@", the 81 bytes less the pair and the "*" give 78 columns.
  const MarkerPair pair = FindMarkerPair(line);
  if (!pair.found) return line.size();
  return line.size() - 2 - (pair.dim ? 1 : 0);
}

std::vector<Finding> CheckShownText(DosTextReader& text, const std::string& file,
                                    const std::function<void(const ShownLine&)>& eachLine) {
  Checker checker(file);
  ShownLine line;
  std::string piece, tail;
  bool ended = false;
  while (text.NextPiece(piece, ended)) {
    if (line.text.size() < kHeldBytes) line.text += piece.substr(0, kHeldBytes - line.text.size());
    line.length += piece.size();
    // The line's end may lie beyond the held bytes, so its last 7 bytes are kept apart for
    // EndsInAnsi.
    tail += piece;
    if (tail.size() > 7) tail.erase(0, tail.size() - 7);
    if (!ended) continue;
    line.number = text.LinesRead();
    // As ShowFile tells them: a line longer than one piece by its first characters.
    line.ansi = line.length <= kHeldBytes ? IsAnsiLine(line.text) : IsAnsiLine(line.text.substr(0, 5));
    line.counts = !(line.ansi && EndsInAnsi(tail));
    checker.Line(line, text.LastLineEnd());
    if (eachLine) eachLine(line);
    // Text and length are built up by appending, so both must start empty for the next line.
    line = ShownLine();
    tail.clear();
  }
  return checker.Finish();
}

}  // namespace folvane
