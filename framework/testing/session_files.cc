#include "framework/testing/session_files.h"

#include <algorithm>

#include "framework/dos_text.h"

namespace folvane {

std::vector<std::string> SampleDoorSys() {
  return {"COM0:", "0", "8", "1", "19200", "Y", "N", "N", "N", "JANE DOE", "SPRINGFIELD, OR",
          "541-555-0100", "541-555-0199", "DEMO", "100", "42", "12/21/26", "3600", "60", "GR", "24", "N",
          "1,2,3", "1", "12/31/27", "7", "Z", "12", "40", "0", "9999", "01/02/70", "C:\\BBS", "C:\\BBS\\GEN",
          "SAM SYSOP", "JD", "00:00", "Y", "N", "Y", "7", "0", "12/21/26", "09:55", "09:30", "9999", "0",
          "1024", "2048", "Reads every issue", "3", "5"};
}

std::string WriteSessionFiles(DoorFixture& f, const std::vector<std::string>& doorSys,
                              const std::vector<std::string>& extraConfigLines) {
  f.Write("DOOR.SYS", DosLines(doorSys));
  std::vector<std::string> config = {f.Path("DOOR.SYS"), "  Test BBS  ", "Sam", "Sysop"};
  config.insert(config.end(), extraConfigLines.begin(), extraConfigLines.end());
  f.Write("CONFIG.CFG", DosLines(config));
  return f.Path("CONFIG.CFG");
}

std::string Testdata(const std::string& name) {
  return ReadHostFile(std::string(FOLVANE_SOURCE_DIR) + "/dropfiles/testdata/" + name);
}

std::string WithLines(const std::string& bytes, const std::vector<std::pair<int, std::string>>& changes) {
  auto lines = DosTextLines(bytes);
  // Changes apply in order, so the last one wins for a repeated number; at() throws for 0 or a
  // number past the end.
  for (const auto& [n, text] : changes) lines.at(n - 1) = text;
  return DosLines(lines);
}

std::string FirstLines(const std::string& bytes, size_t n) {
  auto lines = DosTextLines(bytes);
  // Without the test, resize would add empty lines to a shorter text.
  if (lines.size() > n) lines.resize(n);
  return DosLines(lines);
}

std::string LfOnly(const std::string& bytes) {
  std::string out;
  for (const auto& line : DosTextLines(bytes)) out += line + "\n";
  return out;
}

std::string CtrlZAfterLine(const std::string& bytes, size_t n) {
  std::string head = FirstLines(bytes, n);
  // The head's length serves as the offset into bytes, which fits only if its lines already end as
  // DosLines ends them.
  return head + "\x1a" + bytes.substr(std::min(head.size(), bytes.size()));
}

std::string CtrlZBefore(const std::string& bytes, std::string_view text) {
  // A text not found gives npos, which min turns into the end, so the Ctrl-Z goes last.
  size_t at = std::min(bytes.find(text), bytes.size());
  return bytes.substr(0, at) + "\x1a" + bytes.substr(at);
}

std::string NumberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("Line " + std::to_string(i));
  return DosLines(lines);
}

}  // namespace folvane
