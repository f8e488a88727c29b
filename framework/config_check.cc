/*
 * Turns errors that would stop a session at start-up, or keep a file from being shown, into
 * results a sysop can read. CheckConfiguration opens the configuration, reads its lines and hands
 * the drop-file path from them to CheckDropFilePath, which adds its findings to the same
 * ConfigCheck. CheckShownFile stands apart and reports on one file, with a code and reason when a
 * run-time error is caught.
 */
#include "framework/config_check.h"

#include "dropfiles/getsys.h"
#include "framework/errors.h"
#include "framework/startup.h"
#include "framework/text_forms.h"

namespace folvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "error 62 Input Past End: detail", as the error screen and TESSLY.ERR put it.
std::string Stops(const RunTimeError& e) {
  std::string text = "the door stops with error " + std::to_string(e.code) + " " + ErrorMessageText(e.code);
  return e.detail.empty() ? text : text + ": " + e.detail;
}

void CheckDropFilePath(FileSystem& files, ConfigCheck& c, const std::string& path) {
  auto add = [&c](std::string message, bool note = false) { c.findings.push_back({c.file, 1, message, note}); };
  if (DropFileTypeForPath(path) == DropFileType::None) {
    add(path + " names no drop-file kind (the door stops with \"Configuration error!\"): the name must end in "
               "PCBOARD.SYS, USERS.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS, CHAIN.TXT, SFDOORS.DAT, "
               "USERINFO.DAT or hold DORINFO in its last 12 characters");
    return;
  }
  // The kind test above goes by the end of the name, so EF BB BF in front of C:\BBS\DOOR.SYS gets
  // past it and needs a test of its own.
  if (path.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    c.findings.push_back({c.file, 1,
                          "the file starts with a UTF-8 byte-order mark (EF BB BF), which becomes part of the "
                          "drop-file path; save the file without it",
                          false});
  // Exists gives no reason for a no, so the open is tried for the error it throws. File not found
  // becomes a note, other codes a finding with note false.
  try {
    if (files.Exists(path)) return;
    files.OpenRead(path);  // says why not
  } catch (const RunTimeError& e) {
    if (e.code == kErrFileNotFound)
      add(files.PathAndFile(path) + " is not there now; the BBS writes it before it starts the door", true);
    else
      add("the drop file " + path + ": " + Stops(e));
  }
}

}  // namespace

ConfigCheck CheckConfiguration(FileSystem& files, std::string_view commandLine) {
  ConfigCheck c;
  int16_t irq = 0;
  c.file = ConfigPathAsTyped(commandLine, irq);
  std::unique_ptr<DosTextReader> config;
  ConfigLines lines;
  try {
    config = OpenConfiguration(files, commandLine, c.file);
    lines = ReadConfigLines(files, *config);
  } catch (const RunTimeError& e) {
    c.findings.push_back({c.file, 0, Stops(e), false});
    return c;
  }
  CheckDropFilePath(files, c, lines.drop_file_path);
  // Handed over only after the lines were read, so the early return leaves it null. Findings about
  // the path do not clear it.
  c.config = std::move(config);
  return c;
}

ShownFileCheck CheckShownFile(FileSystem& files, std::string_view dosPath,
                              const std::function<void(const ShownLine&)>& eachLine) {
  ShownFileCheck r;
  const std::string name = Trim(dosPath);  // as ShowFile takes it
  try {
    r.host = files.Resolve(name);
    std::unique_ptr<DosTextReader> text = OpenDosText(files, name);
    // Set before the text is read: an error thrown during the reading leaves opened true, with
    // code and reason filled.
    r.opened = true;
    r.findings = CheckShownText(*text, r.host, eachLine);
  } catch (const RunTimeError& e) {
    r.code = e.code;
    r.reason = e.detail.empty() ? ErrorMessageText(e.code) : e.detail;
  }
  return r;
}

}  // namespace folvane
