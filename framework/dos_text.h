// DOS text lines as the door reads them: CR LF, CR alone or LF alone ends a
// line (a mix too); NUL bytes are dropped; Ctrl-Z or the physical end ends
// the file; a last line without a line end is still a line. Every read looks
// at a bounded number of bytes, so no file holds the reader for long.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_time_error.h"
#include "platform/file_system.h"

namespace folvane {

class DosTextReader {
 public:
  // The longest line Next and ReadLine take whole, counted in bytes of the
  // file (NULs included): the longest text the door's strings ever held.
  static constexpr size_t kMaxLineBytes = 32767;
  // The most bytes of the file one NextPiece looks at.
  static constexpr size_t kPieceBytes = 65536;

  explicit DosTextReader(std::unique_ptr<InputFile> in);
  // Over bytes already in memory.
  explicit DosTextReader(std::string_view bytes);

  // Nothing left to read: the physical end or a Ctrl-Z.
  bool AtEnd();
  // The next line; false at the end. A line longer than kMaxLineBytes throws
  // RunTimeError 14 "Out of String Space" (its detail names the file and line).
  bool Next(std::string& line);
  // The next line; at the end throws RunTimeError 62 "Input Past End", whose
  // detail names the file, the lines it has and, when given, how many are needed.
  std::string ReadLine(int needed = 0);
  // The next piece of the current line, from at most kPieceBytes bytes of the
  // file (empty when they were all NULs); lineEnded tells whether the line
  // ends with it. False at the end of the file. Memory stays bounded whatever
  // the line's length.
  bool NextPiece(std::string& piece, bool& lineEnded);

  // The first line end read was an LF without a CR before it.
  bool LfEnds() const { return lf_ends_; }

  // From now on every line Next and ReadLine take is also kept with its own
  // end ("\r\n", "\r", "\n", or empty for a last line without one), so that a
  // file can be written back as it came. Lines of NextPiece are not kept.
  struct Line {
    std::string text;
    std::string end;
  };
  void KeepLines() { keep_lines_ = true; }
  std::vector<Line>& KeptLines() { return kept_; }
  // Lines taken so far (a line counts once its end was read).
  int LinesRead() const { return lines_; }
  // How the line taken last ended: a CR (an LF after it belongs to it), an
  // LF alone, or the end of the file (a Ctrl-Z or the physical end).
  enum class LineEnd { kEndOfFile, kCr, kBareLf };
  LineEnd LastLineEnd() const { return last_end_; }

 private:
  // Takes the current line's bytes into out until its end (true) or until
  // `budget` bytes of the file were looked at (false).
  bool Take(std::string& out, size_t budget);
  bool Fill();  // false when no byte is left
  void EndOfLine(bool bareLf);
  void SkipLfAfterCr();  // the LF right after a line's ending CR, when there is one
  std::string Where() const;

  std::unique_ptr<InputFile> in_;
  std::string name_;  // the host path, for error details
  std::string buf_;
  size_t pos_ = 0;
  bool ended_ = false;    // physical end or Ctrl-Z seen
  bool skip_lf_ = false;  // the last line ended at a CR: an LF right after it belongs to it
  bool mid_line_ = false;  // a piece of the current line was returned
  bool seen_end_ = false;  // a line end was read
  bool lf_ends_ = false;
  LineEnd last_end_ = LineEnd::kEndOfFile;
  int lines_ = 0;
  bool keep_lines_ = false;
  std::vector<Line> kept_;
};

// Opens a DOS text file by its DOS path.
std::unique_ptr<DosTextReader> OpenDosText(FileSystem& files, std::string_view path);

// Every line of a DOS text by the rules above.
std::vector<std::string> DosTextLines(std::string_view bytes);

// Joins lines into a DOS text, each ended by CR LF, or by LF alone when
// lfEnds is true (a file written back in the style it was read).
std::string DosLines(const std::vector<std::string>& lines, bool lfEnds = false);

}  // namespace folvane
