// Module QZREAD: the magazine reader. Banner, issue menu, paged issues and the
// usage log, on top of the door framework. Ends through ExitDoor.
#pragma once

#include <cstdint>
#include <string>

#include "framework/door.h"

namespace folvane {

inline constexpr char kDoorTitle[] = "Folvane";
inline constexpr char kDoorVersion[] = "1.01";
inline constexpr int16_t kIdleLimit = 300;
inline constexpr char kBannerTitle[] = "--------=<<  Folvane  >>=--------";
inline constexpr char kNoticeLine[] = "Folvane magazine reader - written for this BBS's callers";
inline constexpr char kSupportLine[] = "Questions or trouble?  Leave a note for your sysop.";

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
