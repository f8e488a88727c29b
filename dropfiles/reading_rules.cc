/*
 * Carries text drop files from reading to write-back without losing what the program does not
 * understand. OpenTextDropFile hands out a reader that records its lines, KeepLines moves them
 * into the session under the file's kind, and WriteDropLines later merges them with the writer's
 * values. KeepLines must therefore run after the reader has taken its fields and before the
 * write-back.
 */
#include "dropfiles/reading_rules.h"

#include "framework/program_end.h"
#include "platform/run_time_error.h"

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
  in->KeepLines();
  if (minimum > 0 && door.platform.files.Length(path) < minimum) {
    // The reader is released first because SizeCheckFailed does not return and expects no open
    // file.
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

void KeepLines(Session& s, DropFileType kind, DosTextReader& in, bool trimmed) {
  std::vector<DosTextReader::Line>& read = in.KeptLines();
  // The count is taken before the loop below, which makes the same vector grow; it marks where the
  // reader's own lines end.
  const size_t named = read.size();
  size_t bytes = 0;
  try {
    // Both limits are tested before each read, so the last line taken may carry the total past the
    // byte limit.
    for (std::string line; read.size() - named < kMaxLinesPastTheNamed && bytes < kMaxBytesPastTheNamed &&
                           in.Next(line);)
      bytes += line.size();
  } catch (const RunTimeError&) {
    // A line past the named ones longer than any field: what follows stays behind.
  }
  KeptValues::TextFile& file = s.Kept.files[kind];
  file = {};
  file.named = named;
  file.trimmed = trimmed;
  file.lines.reserve(read.size());
  for (DosTextReader::Line& l : read) file.lines.push_back({std::move(l.text), std::move(l.end)});
  read.clear();
  s.Kept.KeepLfEnds(kind, in.LfEnds());
}

std::string_view DropLineEnd(const Session& s, DropFileType kind) { return s.Kept.LfEnds(kind) ? "\n" : "\r\n"; }

// For "13.5 min" read and "14" written, 13.5 rounds to 14, so the value counts as unchanged and
// "13.5 min" goes back; "15" would replace it.
std::string WrittenOrAsRead(const std::string& asRead, const std::string& written) {
  if (asRead == written) return written;
  if (IsNumberForm(written) && !IsNumberForm(asRead)) {
    const double r = NumberValue(asRead), w = NumberValue(written);
    if (w == r || w == RoundHalfEven(r)) return asRead;
  }
  // Any text but "Y" counted as no.
  if (written == "N" && asRead != "Y") return asRead;
  return written;
}

void WriteDropLines(Door& door, DropFileType kind, std::string_view path, const std::vector<std::string>& lines) {
  const Session& s = door.session;
  const std::string_view style = DropLineEnd(s, kind);
  static const KeptValues::TextFile kNone;
  const KeptValues::TextFile* file = s.Kept.FileOf(kind);
  // With nothing kept for the kind, named is 0 and the writer's lines go out exactly as given.
  if (!file) file = &kNone;
  std::string out;
  auto put = [&](const std::string& text, const std::string& end) {
    out += text;
    out += end.empty() ? style : std::string_view(end);
  };
  // Lines the reader trimmed are compared and put back trimmed; lines past the named ones skip
  // this and keep their blanks.
  auto asRead = [&](size_t i) { return file->trimmed ? Trim(file->lines[i].text) : file->lines[i].text; };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i < file->named) put(WrittenOrAsRead(asRead(i), lines[i]), file->lines[i].end);
    else put(lines[i], {});
  }
  // With 3 writer lines, 5 named and 7 kept, indexes 0 to 2 are merged above, 3 and 4 go back
  // here, and 5 and 6 follow in the next loop.
  for (size_t i = lines.size(); i < file->named; ++i) put(asRead(i), file->lines[i].end);
  for (size_t i = file->named; i < file->lines.size(); ++i) put(file->lines[i].text, file->lines[i].end);
  door.platform.files.ReplaceFile(path, out);
}

}  // namespace folvane
