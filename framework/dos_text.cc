/*
 * Splits a byte stream into DOS lines through one buffer. Fill loads the buffer, Take scans it up
 * to a line end or a byte budget, and Next and NextPiece are built on Take, asking AtEnd first
 * unless they are in the middle of a line. That order matters, because Take reports an ended line
 * at the end of the file too.
 */
#include "framework/dos_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/run_time_error.h"

namespace folvane {
namespace {

// Keeps its own copy of the bytes, so the view it was made from may go away.
class MemoryFile : public InputFile {
 public:
  explicit MemoryFile(std::string_view b) : bytes_(b) {}
  size_t Read(char* buf, size_t n) override {
    n = std::min(n, bytes_.size() - pos_);
    bytes_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

constexpr char kCtrlZ = 26;
constexpr size_t kBufferBytes = 65536;
// The bytes that stop a scan; the NUL after the buffer's data stops it too.
constexpr char kStops[] = "\r\n\x1a";

}  // namespace

// The name is read through in_, as the parameter has been moved from by then. This relies on in_
// being declared before name_.
DosTextReader::DosTextReader(std::unique_ptr<InputFile> in) : in_(std::move(in)), name_(in_->Name()) {}

DosTextReader::DosTextReader(std::string_view bytes) : in_(std::make_unique<MemoryFile>(bytes)) {}

bool DosTextReader::Fill() {
  if (pos_ < buf_.size()) return true;
  if (ended_) return false;
  buf_.resize(kBufferBytes);
  size_t n = in_->Read(buf_.data(), buf_.size());
  buf_.resize(n);  // keeps the NUL after the data that ends a scan
  pos_ = 0;
  if (n == 0) ended_ = true;
  return n > 0;
}

void DosTextReader::EndOfLine(bool bareLf) {
  last_end_ = bareLf ? LineEnd::kBareLf : LineEnd::kCr;
  if (!seen_end_) lf_ends_ = bareLf;
  seen_end_ = true;
}

// Needs an unread byte at pos_, so Fill comes first. Waiting until the next read lets a CR and LF
// split across two buffers count as one end; until then the kept line's end stays "\r".
void DosTextReader::SkipLfAfterCr() {
  skip_lf_ = false;
  if (buf_[pos_] != '\n') return;
  ++pos_;
  if (keep_lines_ && !kept_.empty() && kept_.back().end == "\r") kept_.back().end = "\r\n";
}

bool DosTextReader::Take(std::string& out, size_t budget) {
  last_end_ = LineEnd::kEndOfFile;
  while (budget > 0) {
    if (!Fill()) return true;  // the end of the file ends the line
    if (skip_lf_) {
      SkipLfAfterCr();
      continue;
    }
    const char* p = buf_.data() + pos_;
    const size_t avail = std::min(buf_.size() - pos_, budget);
    // When n is less than avail, the byte at pos_ is a real stop within the budget, so the
    // decrement below cannot wrap. When they are equal, the buffer or the budget is used up and
    // the loop decides which.
    const size_t n = std::min(std::strcspn(p, kStops), avail);
    out.append(p, n);
    pos_ += n;
    budget -= n;
    if (n == avail) continue;
    const char c = buf_[pos_++];
    --budget;
    if (c == '\0') continue;  // dropped
    if (c == kCtrlZ) {
      ended_ = true;
      // Dropping the buffer makes Fill return false from now on, so nothing after the Ctrl-Z is
      // read.
      buf_.clear();
      pos_ = 0;
      return true;
    }
    EndOfLine(c == '\n');
    skip_lf_ = c == '\r';
    return true;
  }
  return false;
}

bool DosTextReader::AtEnd() {
  for (;;) {
    if (!Fill()) return true;
    // Without this, the LF left over from "a\r\n" would pass for one more, empty line.
    if (skip_lf_) SkipLfAfterCr();
    if (pos_ == buf_.size()) continue;
    if (buf_[pos_] != kCtrlZ) return false;
    ended_ = true;
    buf_.clear();
    pos_ = 0;
  }
}

bool DosTextReader::NextPiece(std::string& piece, bool& lineEnded) {
  piece.clear();
  // A last line of exactly 65536 bytes uses up the budget before its end is seen. mid_line_ then
  // skips AtEnd, so the next call returns an empty piece with lineEnded true.
  if (!mid_line_ && AtEnd()) return false;
  lineEnded = Take(piece, kPieceBytes);
  mid_line_ = !lineEnded;
  if (lineEnded) ++lines_;
  return true;
}

// With a budget of 32768, a line of 32767 bytes still has room for its end, while one of 32768
// uses it all up and fails.
bool DosTextReader::Next(std::string& line) {
  line.clear();
  if (!mid_line_ && AtEnd()) return false;
  // One byte over the limit tells a line that is too long from one that just fits.
  if (!Take(line, kMaxLineBytes + 1))
    Fail(kErrOutOfStringSpace,
         Where() + "line " + std::to_string(lines_ + 1) + " is longer than " + std::to_string(kMaxLineBytes) +
             " bytes");
  mid_line_ = false;
  ++lines_;
  if (keep_lines_) {
    const char* end = last_end_ == LineEnd::kCr ? "\r" : last_end_ == LineEnd::kBareLf ? "\n" : "";
    kept_.push_back({line, end});
  }
  return true;
}

std::string DosTextReader::ReadLine(int needed) {
  std::string line;
  if (!Next(line)) {
    std::string detail = Where() + (lines_ == 0 ? "is empty" : "ends after line " + std::to_string(lines_));
    if (needed > 0) detail += ", " + std::to_string(needed) + " lines needed";
    Fail(kErrInputPastEnd, detail);
  }
  return line;
}

std::string DosTextReader::Where() const { return name_.empty() ? std::string() : name_ + ": "; }

std::unique_ptr<DosTextReader> OpenDosText(FileSystem& files, std::string_view path) {
  return std::make_unique<DosTextReader>(files.OpenRead(path));
}

std::vector<std::string> DosTextLines(std::string_view bytes) {
  DosTextReader reader(bytes);
  std::vector<std::string> lines;
  for (std::string line; reader.Next(line);) lines.push_back(line);
  return lines;
}

std::string DosLines(const std::vector<std::string>& lines, bool lfEnds) {
  const std::string_view end = lfEnds ? "\n" : "\r\n";
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += end;
  }
  return out;
}

}  // namespace folvane
