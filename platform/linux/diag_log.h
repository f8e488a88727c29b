// The diagnostic log on Linux: the file TESSALY_LOG names, each line
// appended whole with the date, time and process id; or, without it (or
// when it names something other than a regular file, such as the caller's
// terminal or a symbolic link, which is never followed), the system log
// under the ident "folvane" with the pid. A refused file is said once on
// standard error.
#pragma once

#include <string>
#include <string_view>

namespace folvane {

// "2026-12-22 10:00:00 folvane[1234]: node 1: session end: quit\n"; control
// characters in the line (a newline inside a path) become "?".
std::string DiagFileLine(std::string_view when, long pid, std::string_view line);

class DiagLogWriter {
 public:
  // path: the file to append to (created when missing), or null / empty for
  // the system log. A path that is refused is said on standard error here.
  explicit DiagLogWriter(const char* path);
  // Writes one line; a line that cannot be written is lost, never torn.
  void Write(std::string_view line);
  // The line went to the file (false: to the system log).
  bool LastWentToFile() const { return last_to_file_; }

 private:
  bool AppendToFile(const std::string& text);
  void Refuse(const char* why);  // the one line on standard error
  std::string path_;
  bool refusal_said_ = false;
  bool syslog_open_ = false;
  bool last_to_file_ = false;
};

}  // namespace folvane
