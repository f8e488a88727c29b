/*
 * Runs one caller's visit to the magazine from start to exit. QzMain starts the session, takes the
 * base name and banner time from the rest of the configuration, logs the arrival, and repeats the
 * menu until the caller answers Q or G. Both answers lead to the departure line and then ExitDoor.
 * StartDoor has to come first, because the settings are read from door.config.
 */
#include "reader/qzread.h"

#include <array>

#include "framework/tesslyx.h"
#include "framework/text_forms.h"

namespace folvane {
namespace {

// Lines 5 and 6 of the configuration are the reader's.
constexpr int kConfigLines = 6;

void AppendLog(Door& door, const std::string& logFile, const std::string& line) {
  door.platform.files.Append(logFile, line + "\r\n");
}

}  // namespace

ReaderSettings ReadReaderSettings(DosTextReader& config) {
  ReaderSettings r;
  if (config.AtEnd()) {
    r.base_name = "QZ";
    r.banner_pause = 5;
    r.defaults = true;
  } else {
    r.base_name = config.ReadLine(kConfigLines);
    r.banner_pause = ToInt16(NumberValue(config.ReadLine(kConfigLines)));
  }
  return r;
}

std::string IndexFileName(const std::string& baseName) { return baseName + ".IDX"; }
std::string LogFileName(const std::string& baseName) { return baseName + ".LOG"; }
std::string IssueFileName(const std::string& baseName, const std::string& answer) { return baseName + answer; }

// Compares whole strings, so "01" and "11" are not issues. Only these ten texts can become the end
// of an issue's file name.
bool IsIssueNumber(const std::string& answer) {
  static const std::array<const char*, 10> kIssues = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  for (const char* n : kIssues)
    if (answer == n) return true;
  return false;
}

std::string UsageLogLine(char mark, const DateTime& when, const std::string& userName, const std::string& what) {
  return std::string(1, mark) + " " + LongDate(when) + " " + ClockSecondsRounded(when) + " " + userName + " " + what;
}

std::string MenuPrompt(int16_t minutesLeft) {
  return "{" + StrNumber(minutesLeft) + " min left{ [#]Number to read, [Q]uit back to BBS, [G]oodbye (Log-off) >";
}

int BannerRows(int16_t pageLength) {
  // Two rows fewer than the page, at most 12: 13 gives 11, and 2 or less gives 0.
  int n = pageLength < 14 ? pageLength - 2 : 12;
  return n < 1 ? 0 : n;
}

void ShowBanner(Door& door, int16_t pause) {
  int n = BannerRows(door.session.PageLength);
  // The row number is also the colour, so title row 3 is drawn in colour 3.
  for (int i = 1; i <= n; ++i)
    WriteText(door, kBannerTitle, static_cast<int16_t>(i), 0, 0, 0, static_cast<int16_t>(i), 1, 1, 1, 0);
  WriteText(door, kNoticeLine, static_cast<int16_t>(n + 3), 0, 0, 0, static_cast<int16_t>(n + 3), 1, 1, 1, 0);
  // With 12 title rows this line lands on row 16, but its colour stops at 15.
  WriteText(door, kSupportLine, static_cast<int16_t>(std::min(n + 4, 15)), 0, 0, 0, static_cast<int16_t>(n + 4), 1, 1,
            1, 0);
  door.platform.clock.PauseSeconds(pause);
}

void QzMain(Door& door) {
  Session& s = door.session;
  s.DoorTitle = kDoorTitle;
  s.DoorVersion = kDoorVersion;
  s.IdleLimit = kIdleLimit;

  StartDoor(door);
  ReaderSettings settings = ReadReaderSettings(*door.config);
  door.config.reset();
  const std::string indexFile = IndexFileName(settings.base_name);
  const std::string logFile = LogFileName(settings.base_name);

  DetectAnsi(door);
  AppendLog(door, logFile, UsageLogLine('*', door.platform.clock.Now(), s.UserName, "Joined"));
  // A setting outside 1 to 15 skips the whole banner, not just the pause.
  if (settings.banner_pause >= 1 && settings.banner_pause <= 15) ShowBanner(door, settings.banner_pause);

  std::string exitCode;
  std::string message;
  for (;;) {
    ClearScreen(door);
    ShowFile(door, indexFile, 0);
    WriteText(door, MenuPrompt(s.MinutesLeft), 11, 0, 0, 0, kMenuPromptRow, 2, 0, 0, 0);
    ReadInput(door, 2, 300, 3, 0);
    std::string answer = Upper(s.InputText);
    if (IsIssueNumber(answer)) {
      std::string issue = IssueFileName(settings.base_name, s.InputText);
      if (door.platform.files.Exists(Trim(issue))) {
        ShowFile(door, issue, 0);
        // InputText is read again because the continue prompt inside ShowFile can have replaced
        // the menu answer; E there returns straight to the menu.
        if (Upper(s.InputText) != "E") PressEnter(door);
      } else {
        ShowFile(door, issue, 1);
      }
    } else if (answer == "Q") {
      exitCode = "Y";
      message = "Returned to BBS";
      break;
    } else if (answer == "G") {
      exitCode = "G";
      s.LogoffRequested = kOn1;
      message = "Logged off";
      break;
    }
  }
  // Reached only through Q or G, so message is set by now.
  AppendLog(door, logFile, UsageLogLine('!', door.platform.clock.Now(), s.UserName, message));
  ClearScreen(door);
  ExitDoor(door, exitCode);
}

}  // namespace folvane
