/*
 * Opens, reads and writes back text drop files under shared rules. OpenTextDropFile checks the
 * length and ends the program through SizeCheckFailed when it is too short, while ReadDropLines
 * applies no such check. KeepLineEnds stores the line-end style in the session under the file's
 * kind, and DropLineEnd and WriteDropLines look it up there, so it has to run before a write that
 * should match the file.
 */
#include "dropfiles/reading_rules.h"

#include "framework/program_end.h"

namespace folvane {

std::string FirstNameOf(std::string_view name) {
  size_t b = name.find(' ');
  return std::string(b == std::string_view::npos ? name : name.substr(0, b));
}

void SizeCheckFailed(Door& door, std::string_view message, int fore, int units) {
  LocalScreen& screen = door.platform.screen;
  screen.Bell();
  if (fore >= 0) screen.SetColor(fore, 0);
  screen.Print(message);
  screen.NewLine();
  WaitOrKey(door.platform, units);
  EndProgram();
}

std::unique_ptr<DosTextReader> OpenTextDropFile(Door& door, int64_t minimum, int fore, int units) {
  const std::string& path = door.session.DropFilePath;
  auto in = OpenDosText(door.platform.files, path);
  if (door.platform.files.Length(path) < minimum) {
    // The reader is released first because SizeCheckFailed never returns, and the file would
    // otherwise stay open during the wait.
    in.reset();
    SizeCheckFailed(door, "Error reading " + path, fore, units);
  }
  return in;
}

std::vector<std::string> ReadDropLines(Door& door, std::string_view path, size_t max_lines) {
  auto in = OpenDosText(door.platform.files, path);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < max_lines && in->Next(line)) lines.push_back(line);
  return lines;
}

void KeepLineEnds(Session& s, DropFileType kind, const DosTextReader& in) { s.Kept.KeepLfEnds(kind, in.LfEnds()); }

std::string_view DropLineEnd(const Session& s, DropFileType kind) { return s.Kept.LfEnds(kind) ? "\n" : "\r\n"; }

void WriteDropLines(Door& door, DropFileType kind, std::string_view path, const std::vector<std::string>& lines) {
  door.platform.files.ReplaceFile(path, DosLines(lines, door.session.Kept.LfEnds(kind)));
}

}  // namespace folvane
