// Module QZREAD: the magazine reader. Banner, issue menu, paged issues and the
// usage log, on top of the door framework. Ends through ExitDoor.
#pragma once

#include <cstdint>
#include <string>

#include "framework/door.h"

namespace folvane {

// The menu's prompt row: an index line there is written over.
constexpr int16_t kMenuPromptRow = 20;

inline constexpr char kDoorTitle[] = "Folvane";
inline constexpr char kDoorVersion[] = "1.01";
inline constexpr int16_t kIdleLimit = 300;
inline constexpr char kBannerTitle[] = "--------=<<  Folvane  >>=--------";
inline constexpr char kNoticeLine[] = "Folvane magazine reader - written for this BBS's callers";
inline constexpr char kSupportLine[] = "Questions or trouble?  Leave a note for your sysop.";

// Configuration lines 5 and 6: the base name of the magazine's files, as
// written, and the banner's seconds; "QZ" and 5 when the file ends after
// line 4. Throws 62 for a line 5 without a line 6.
struct ReaderSettings {
  std::string base_name;
  int16_t banner_pause = 0;
  bool defaults = false;  // the file ended after line 4
};
ReaderSettings ReadReaderSettings(DosTextReader& config);

// The magazine's files for a base name: BASE.IDX, BASE.LOG, BASE + answer.
std::string IndexFileName(const std::string& baseName);
std::string LogFileName(const std::string& baseName);
std::string IssueFileName(const std::string& baseName, const std::string& answer);
// The menu answers that open an issue: "1" to "10".
bool IsIssueNumber(const std::string& answer);

// The program's main routine (run it with RunDoorProgram).
void QzMain(Door& door);

// The usage log line of an event: "* date time name Joined" or "! date time name message".
std::string UsageLogLine(char mark, const DateTime& when, const std::string& userName, const std::string& what);
// The menu prompt for this many minutes left.
std::string MenuPrompt(int16_t minutesLeft);
// The title banner (rows by PageLength), then a plain pause of `pause` seconds.
void ShowBanner(Door& door, int16_t pause);
// The number of banner title rows for a page length.
int BannerRows(int16_t pageLength);

}  // namespace folvane
