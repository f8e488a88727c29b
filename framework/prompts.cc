#include "framework/prompts.h"

#include <string>

#include "framework/ansi.h"
#include "framework/diag.h"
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

// One line of a shown file, taken piece by piece as the reader hands it out,
// so that a line of any length is shown in bounded memory. A line that fits
// in one piece is shown whole; a longer one has its kind told from its first
// characters, its colour markers looked for in its first piece, and whether
// it places the cursor itself from its last characters.
class PagedLine {
 public:
  // Shows the piece; true once the line has ended.
  bool Show(Door& door, std::string_view piece, bool ended) {
    if (!started_) {
      // The kind needs the first 5 characters (a run of NULs may come first).
      std::string_view first = piece;
      if (!head_.empty() || (!ended && piece.size() < kAnsiHeadChars)) {
        head_ += piece;
        if (!ended && head_.size() < kAnsiHeadChars) return false;
        first = head_;
      }
      started_ = true;
      ansi_ = ended ? IsAnsiLine(first) : StartsAnsi(first);
      ShowFirst(door, first, ended);
      NoteTail(first);
    } else {
      ShowMore(door, piece);
      NoteTail(piece);
    }
    if (ended) Finish(door);
    return ended;
  }
  // The line took a screen line of its own (the page count).
  bool Counts() const { return !(ansi_ && EndsInAnsi(tail_)); }

 private:
  static constexpr size_t kAnsiHeadChars = 5;
  static constexpr size_t kAnsiTailChars = 7;

  static bool StartsAnsi(std::string_view text) { return IsAnsiLine(text.substr(0, kAnsiHeadChars)); }

  void ShowFirst(Door& door, std::string_view text, bool whole) {
    Session& s = door.session;
    if (!ansi_) {
      WriteText(door, text, kBrightWhite, 0, 0, 0, 0, 0, whole ? 1 : 0, 0, 0);
      wrote_whole_ = whole;
      if (s.LocalDisplay == kYes16) NoteLocalCursor(door);
      return;
    }
    if (s.LocalDisplay == kYes16) door.platform.screen.Locate(s.CursorRow, s.CursorColumn);
    ShowMore(door, text, whole);
  }

  // The rest of a line goes on where the line left both screens.
  void ShowMore(Door& door, std::string_view text, bool nulAfter = false) {
    Session& s = door.session;
    if (text.empty() && !nulAfter) return;
    if (s.LocalDisplay == kYes16) {
      LocalScreen& screen = door.platform.screen;
      // A handler between two pieces (the status bar) may have moved the cursor.
      if (local_row_ > 0) screen.Locate(local_row_, local_column_);
      if (ansi_) {
        door.platform.system.DosConsoleWrite(text);
      } else {
        screen.SetColor(kBrightWhite, 0);
        screen.Print(text);
      }
      NoteLocalCursor(door);
    }
    if (s.LocalMode != kOn1) {
      if (nulAfter) {
        std::string out(text);
        out += '\0';
        door.platform.serial.ComSend(out);
      } else {
        door.platform.serial.ComSend(text);
      }
    }
    sent_nul_ = nulAfter;
  }

  void Finish(Door& door) {
    Session& s = door.session;
    if (!ansi_) {
      if (!wrote_whole_) NewLines(door, 1);
      return;
    }
    if (!sent_nul_ && s.LocalMode != kOn1) door.platform.serial.ComSend(std::string_view("\0", 1));
    if (Counts()) {
      ++s.CursorRow;
      s.CursorColumn = 1;
      if (s.LocalMode != kOn1) door.platform.serial.ComSend(kCrLfText);
    }
  }

  void NoteLocalCursor(Door& door) {
    local_row_ = door.platform.screen.Row();
    local_column_ = door.platform.screen.Column();
  }

  void NoteTail(std::string_view text) {
    tail_ += text.substr(text.size() > kAnsiTailChars ? text.size() - kAnsiTailChars : 0);
    if (tail_.size() > kAnsiTailChars) tail_.erase(0, tail_.size() - kAnsiTailChars);
  }

  bool started_ = false;
  bool ansi_ = false;
  bool wrote_whole_ = false;  // a plain line written whole, line break included
  bool sent_nul_ = false;     // the NUL after an ANSI line went with its last text
  std::string head_;  // the first characters while fewer than 5 have come
  std::string tail_;  // the last 7 characters so far
  int local_row_ = 0, local_column_ = 0;  // where the line's text ends on the local screen
};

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
    LogMissingFile(door, name);
    NewLines(door, 1);
    WriteText(door, "File not found!", kPromptFore, 0, 0, 1, 0, 0, 1, 1, 0);
    door.platform.clock.PauseSeconds(2);
    return;
  }

  ClearScreen(door);
  int lineCount = 1;
  {
    std::unique_ptr<DosTextReader> file = OpenDosText(door.platform.files, name);
    PagedLine line;
    std::string piece;
    bool ended = false;
    while (file->NextPiece(piece, ended)) {
      SafePoint(door);
      if (!line.Show(door, piece, ended)) continue;
      if (line.Counts()) ++lineCount;
      line = PagedLine();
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
