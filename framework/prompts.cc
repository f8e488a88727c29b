#include "framework/prompts.h"

#include <string>

#include "framework/ansi.h"
#include "framework/dos_text.h"
#include "framework/events.h"
#include "framework/input.h"
#include "framework/output.h"
#include "framework/text_forms.h"

namespace folvane {
namespace {

constexpr int16_t kPromptFore = 12;
constexpr int16_t kEchoFore = 10;
constexpr int16_t kPromptRow = kTextRows;  // the last row of the text area
constexpr int kPageLines = 21;

// The prompt's tracked cursor, given back after an ANSI prompt line is wiped.
struct SavedCursor {
  int16_t row, column;
};

void ReadOneKey(Door& door) {
  door.session.NoNewlineAfterInput = kOn1;
  ReadInput(door, 1, 0, kEchoFore, 0);
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

bool IsExitAnswer(const std::string& answer) { return answer == "E" || answer == "e"; }

}  // namespace

void PressEnter(Door& door) {
  SafePoint(door);
  Session& s = door.session;
  NewLines(door, 1);
  const bool ansi = s.AnsiDetected == kYes16;
  SavedCursor saved{s.CursorRow, s.CursorColumn};
  if (ansi) {
    WriteText(door, Blanks(27) + "Press <}ENTER}> to Continue", kPromptFore, 0, 1, 0, kPromptRow, 1, 0, 0, 0);
  } else {
    WriteText(door, Blanks(27) + "Press <ENTER> to Continue", kBrightWhite, 0, 0, 0, 0, 0, 1, 0, 0);
  }
  ReadOneKey(door);
  if (ansi) {
    WriteText(door, Blanks(55), kPromptFore, 0, 0, 0, kPromptRow, 1, 0, 0, 0);
    s.CursorRow = saved.row;
    s.CursorColumn = saved.column;
  }
}

void ContinueOrExit(Door& door) {
  SafePoint(door);
  Session& s = door.session;
  NewLines(door, 1);
  const bool ansi = s.AnsiDetected == kYes16;
  SavedCursor saved{s.CursorRow, s.CursorColumn};
  if (ansi) {
    WriteText(door, Blanks(20) + "Press <}ENTER}> to Continue or", kPromptFore, 0, 1, 0, kPromptRow, 1, 0, 0, 0);
    WriteText(door, "<}E}> to Exit", kPromptFore, 0, 1, 0, 0, 0, 0, 0, 0);
  } else {
    WriteText(door, Blanks(20) + "Press <ENTER> to Continue or <E> to Exit", kBrightWhite, 0, 0, 0, 0, 0, 1, 0, 0);
  }
  ReadOneKey(door);
  if (ansi) {
    WriteText(door, Blanks(65), kPromptFore, 0, 0, 0, kPromptRow, 0, 0, 1, 0);
    s.CursorRow = saved.row;
    s.CursorColumn = saved.column;
  }
}

void ShowFile(Door& door, std::string_view fileName, int16_t closingPrompt) {
  SafePoint(door);
  Session& s = door.session;
  const std::string name = Trim(fileName);
  if (!door.platform.files.Exists(name)) {
    NewLines(door, 1);
    WriteText(door, "File not found!", kPromptFore, 0, 0, 1, 0, 0, 1, 1, 0);
    door.platform.clock.PauseSeconds(2);
    return;
  }

  ClearScreen(door);
  int lineCount = 1;
  {
    std::unique_ptr<DosTextReader> file = OpenDosText(door.platform.files, name);
    std::string line;
    while (file->Next(line)) {
      SafePoint(door);
      if (IsAnsiLine(line)) {
        const bool placesCursor = EndsInAnsi(line);
        if (s.LocalDisplay == kYes16) {
          door.platform.screen.Locate(s.CursorRow, s.CursorColumn);
          door.platform.system.DosConsoleWrite(line);
        }
        if (s.LocalMode != kOn1) {
          line += '\0';
          door.platform.serial.ComSend(line);
        }
        if (!placesCursor) {
          ++s.CursorRow;
          s.CursorColumn = 1;
          if (s.LocalMode != kOn1) door.platform.serial.ComSend(kCrLfText);
          ++lineCount;
        }
      } else {
        WriteText(door, line, kBrightWhite, 0, 0, 0, 0, 0, 1, 0, 0);
        ++lineCount;
      }
      if (lineCount > kPageLines) {
        ContinueOrExit(door);
        if (IsExitAnswer(s.InputText)) break;
        lineCount = 1;
        ClearScreen(door);
      }
    }
  }
  if (closingPrompt == 1) PressEnter(door);
}

}  // namespace folvane
