// DOS text lines: a line ends at CR, at LF alone, or at CR LF (a mix too);
// NUL bytes are dropped; Ctrl-Z or the physical end ends the file; a last
// line without a line end is still a line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/run_time_error.h"

namespace folvane {

class DosTextReader {
 public:
  explicit DosTextReader(std::unique_ptr<InputFile> in) : in_(std::move(in)) {}
  // Over bytes already in memory.
  explicit DosTextReader(std::string_view bytes);

  // Nothing left to read: the physical end or a Ctrl-Z.
  bool AtEnd();
  // The next line; false at the end.
  bool Next(std::string& line);
  // The next line; at the end throws RunTimeError 62 "Input Past End".
  std::string ReadLine();
  // The first line end read was an LF without a CR before it.
  bool LfEnds() const { return lf_ends_; }

 private:
  bool Fill();  // false when no byte is left
  int Peek();   // next byte or -1, without taking it
  std::unique_ptr<InputFile> in_;
  std::string buf_;
  size_t pos_ = 0;
  bool ended_ = false;  // physical end or Ctrl-Z seen
  bool seen_end_ = false;  // a line end was read
  bool lf_ends_ = false;
};

// Opens a DOS text file by its DOS path.
std::unique_ptr<DosTextReader> OpenDosText(FileSystem& files, std::string_view path);

// Every line of a DOS text by the rules above.
std::vector<std::string> DosTextLines(std::string_view bytes);

// Joins lines into a DOS text, each ended by CR LF.
std::string DosLines(const std::vector<std::string>& lines);

}  // namespace folvane
