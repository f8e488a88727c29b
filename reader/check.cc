/*
 * Walks the configuration and magazine files the way a session would and turns what callers would
 * run into into findings. RunCheckCommand screens the command line, CheckMagazine gathers the
 * findings, and ReportFindings prints them and picks the exit code. The index is read before the
 * issues because its lines are collected in IndexOffers, which decides whether a missing issue
 * matters. A configuration or settings failure ends the gathering early, since the later steps
 * need the base name.
 */
#include "reader/check.h"

#include <array>

#include "framework/ansi.h"
#include "framework/config_check.h"
#include "framework/errors.h"
#include "framework/prompts.h"
#include "framework/startup.h"
#include "framework/text_forms.h"
#include "reader/qzread.h"

namespace folvane {
namespace {

constexpr int kIssues = 10;

// What the index tells the check: the issues it offers and where.
struct IndexOffers {
  std::array<int, kIssues + 1> line{};  // line[n]: the index line offering issue n, or 0
  int counted = 0;                      // screen lines so far
  int over_prompt = 0;                  // a non-blank line on the prompt's row
  int paged = 0;                        // the first line past the first page
};

// Runs once for each line shown from the index. Lines that take no screen row are skipped so that
// `counted` stays equal to the row reached.
void NoteIndexLine(IndexOffers& idx, const ShownLine& l) {
  if (!l.counts) return;
  ++idx.counted;
  // A blank line on the prompt's row is left out, as the prompt covers no text there.
  if (idx.counted == kMenuPromptRow && !Trim(l.text).empty()) idx.over_prompt = l.number;
  if (idx.counted == kPageLines + 1 && idx.paged == 0) idx.paged = l.number;
  // ANSI lines have counted towards the rows above but are not searched for offers.
  if (l.ansi) return;
  int n = OfferedIssue(l.text);
  // When two lines offer the same issue, the first keeps the finding.
  if (n > 0 && idx.line[n] == 0) idx.line[n] = l.number;
}

// The menu's words for a file it cannot show. A name that does not resolve
// (its drive is not set) ends the session instead.
std::string Unshown(const ShownFileCheck& r) {
  // Must come before the code tests: a drive that is not set also gives error 76, which would
  // otherwise be reported as the menu's "File not found!".
  if (r.host.empty())
    return "the session ends with error " + std::to_string(r.code) + " " + ErrorMessageText(r.code) + " (" +
           r.reason + ")";
  if (r.code == kErrFileNotFound || r.code == kErrPathNotFound || r.code == kErrPathFileAccess ||
      r.code == kErrBadFileMode)
    return "callers see \"File not found!\" (" + r.reason + ")";
  return "callers who reach it end the session with error " + std::to_string(r.code) + " (" + r.reason + ")";
}

// Tells an absent file from one that is there but cannot be shown, such as a directory;
// CheckMagazine reports the latter even when the index does not offer it.
bool Missing(const ShownFileCheck& r) { return r.code == kErrFileNotFound || r.code == kErrPathNotFound; }

}  // namespace

// For "  [2]  Art" the rendered, trimmed text gives the word "[2]"; the front mark goes, then the
// closing one, leaving "2". One front mark is removed but any run of closing ones.
int OfferedIssue(std::string_view indexLine) {
  const Rendering plain = RenderText(indexLine, kBrightWhite, 0, false, kYes16, false);
  const std::string text = Trim(plain.Plain());
  std::string word = text.substr(0, text.find(' '));
  if (!word.empty() && (word.front() == '[' || word.front() == '#')) word.erase(0, 1);
  while (!word.empty() && (word.back() == '.' || word.back() == ')' || word.back() == ']' || word.back() == ':'))
    word.pop_back();
  // The test keeps std::stoi from throwing on words that are no number, an empty one included.
  return IsIssueNumber(word) ? std::stoi(word) : 0;
}

std::vector<Finding> CheckMagazine(FileSystem& files, std::string_view configPath) {
  ConfigCheck c = CheckConfiguration(files, configPath);
  std::vector<Finding> out = std::move(c.findings);
  // Without a parsed configuration there is no base name to look up, so its own findings are the
  // whole result.
  if (!c.config) return out;
  auto add = [&out](std::string file, int line, std::string message, bool note = false) {
    out.push_back({std::move(file), line, std::move(message), note});
  };

  ReaderSettings settings;
  try {
    settings = ReadReaderSettings(*c.config);
  } catch (const RunTimeError& e) {
    add(c.file, 5, "line 5 without a line 6 (the banner's seconds): the door stops with error " +
                       std::to_string(e.code) + " Input Past End");
    return out;
  }
  const int baseLine = settings.defaults ? 0 : 5;
  if (!settings.defaults) {
    if (settings.base_name != Trim(settings.base_name))
      add(c.file, 5, "the base name \"" + settings.base_name + "\" has blanks at its ends, which are part of it",
          true);
    if (settings.banner_pause < 1 || settings.banner_pause > 15)
      add(c.file, 6, "no banner: its seconds are " + std::to_string(settings.banner_pause) + " (1 to 15 shows it)",
          true);
  }

  // The usage log is appended to when a caller arrives: its folder must be there.
  const std::string log = LogFileName(settings.base_name);
  try {
    // Resolve throws when the name's drive is not set, which the catch below reports. Otherwise
    // just the folder is tested, so a log that does not exist yet is no finding.
    const std::string dir = HostFolder(files.Resolve(log));
    if (files.Length(dir) < 0)
      add(c.file, baseLine,
          "the usage log " + files.PathAndFile(log) + " cannot be written, its folder " + dir +
              " is not there: the door stops with error 76 Path not found when a caller arrives");
  } catch (const RunTimeError& e) {
    add(c.file, baseLine,
        "the usage log " + log + " cannot be written: the door stops with error " + std::to_string(e.code) + " " +
            ErrorMessageText(e.code) + " when a caller arrives (" + e.detail + ")");
  }

  const std::string index = IndexFileName(settings.base_name);
  IndexOffers offers;
  // The callback fills `offers` during this call, so its fields are read only afterwards.
  ShownFileCheck idx = CheckShownFile(files, index, [&offers](const ShownLine& l) { NoteIndexLine(offers, l); });
  if (!idx.opened) {
    add(c.file, baseLine, "the index " + files.PathAndFile(index) + " cannot be shown: " + Unshown(idx));
  } else {
    out.insert(out.end(), idx.findings.begin(), idx.findings.end());
    if (offers.over_prompt > 0)
      add(idx.host, offers.over_prompt, "the menu prompt is written over this line (keep the index to 19 lines)");
    if (offers.paged > 0)
      add(idx.host, offers.paged, "the index is paged from here: callers press Enter before the menu prompt comes");
  }

  for (int n = 1; n <= kIssues; ++n) {
    const std::string issue = IssueFileName(settings.base_name, std::to_string(n));
    ShownFileCheck r = CheckShownFile(files, issue);
    if (r.opened) {
      out.insert(out.end(), r.findings.begin(), r.findings.end());
      // The file opened but reading failed later; the findings up to that point are kept and the
      // failure is added for the file as a whole.
      if (r.code != 0) add(r.host, 0, "cannot be read to its end: " + r.reason);
    } else if (!Missing(r)) {
      // An unresolved name has no host path, so the finding falls back to the DOS name.
      add(r.host.empty() ? issue : r.host, 0, "issue " + std::to_string(n) + " cannot be shown: " + Unshown(r));
    } else if (idx.opened && offers.line[n] > 0) {
      // A missing issue is a finding just when the index was opened and offers it, and it is
      // placed on the offering line. Gaps in the numbering stay silent.
      add(idx.host, offers.line[n],
          "offers issue " + std::to_string(n) + ", but " + files.PathAndFile(issue) + " is not there: " +
              Unshown(r));
    }
  }
  return out;
}

int RunCheckCommand(FileSystem& files, int argc, char** argv, std::FILE* out, std::FILE* err) {
  int16_t irq = 0;
  // Stays empty for a wrong argument count and for an argument that holds no path, such as " /3";
  // both give the usage text and code 2 before any file is read.
  const std::string config = argc == 3 ? ConfigPathAsTyped(argv[2], irq) : "";
  if (config.empty()) {
    std::fprintf(err, "folvane: --check takes one configuration file: folvane --check CONFIG\n");
    return 2;
  }
  return ReportFindings(CheckMagazine(files, argv[2]), config, out);
}

int ReportFindings(const std::vector<Finding>& findings, std::string_view configPath, std::FILE* out) {
  // Notes are printed but not counted, so a run with notes alone still ends with the "no problems"
  // line and returns 0.
  int problems = 0;
  for (const Finding& f : findings) {
    std::fprintf(out, "%s\n", FindingText(f).c_str());
    if (!f.note) ++problems;
  }
  if (problems == 0)
    std::fprintf(out, "%.*s: no problems found in the configuration and the magazine\n",
                 static_cast<int>(configPath.size()), configPath.data());
  return problems == 0 ? 0 : 1;
}

}  // namespace folvane
