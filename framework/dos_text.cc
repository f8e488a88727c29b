#include "framework/dos_text.h"

#include <vector>

#include "platform/run_time_error.h"

namespace folvane {
namespace {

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

constexpr int kCtrlZ = 26;

}  // namespace

DosTextReader::DosTextReader(std::string_view bytes) : in_(std::make_unique<MemoryFile>(bytes)) {}

bool DosTextReader::Fill() {
  if (pos_ < buf_.size()) return true;
  if (ended_) return false;
  buf_.resize(65536);
  size_t n = in_->Read(buf_.data(), buf_.size());
  buf_.resize(n);
  pos_ = 0;
  if (n == 0) ended_ = true;
  return n > 0;
}

int DosTextReader::Peek() {
  if (!Fill()) return -1;
  auto c = static_cast<unsigned char>(buf_[pos_]);
  if (c == kCtrlZ) {
    ended_ = true;
    buf_.clear();
    pos_ = 0;
    return -1;
  }
  return c;
}

bool DosTextReader::AtEnd() { return Peek() < 0; }

bool DosTextReader::Next(std::string& line) {
  line.clear();
  if (Peek() < 0) return false;
  for (;;) {
    int c = Peek();
    if (c < 0) return true;
    ++pos_;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && Peek() == '\n') ++pos_;
      if (!seen_end_) lf_ends_ = c == '\n';
      seen_end_ = true;
      return true;
    }
    if (c != 0) line += static_cast<char>(c);
  }
}

std::string DosTextReader::ReadLine() {
  std::string line;
  if (!Next(line)) Fail(kErrInputPastEnd, "read past the end of a text file");
  return line;
}

std::unique_ptr<DosTextReader> OpenDosText(FileSystem& files, std::string_view path) {
  return std::make_unique<DosTextReader>(files.OpenRead(path));
}

std::vector<std::string> DosTextLines(std::string_view bytes) {
  DosTextReader reader(bytes);
  std::vector<std::string> lines;
  for (std::string line; reader.Next(line);) lines.push_back(line);
  return lines;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

}  // namespace folvane
