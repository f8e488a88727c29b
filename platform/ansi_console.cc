/*
 * Interprets a byte stream with ANSI escape sequences and draws it on the local screen. Feed
 * passes each byte to a state machine: plain text collects in text_, ESC opens a sequence, and a
 * CSI gathers parameters until its final byte picks the action. Pending text is printed before ESC
 * or a handled control byte takes effect, so it lands at the old cursor position in the old
 * colour. State, parameters and colours persist between Feed calls, so a sequence may be split
 * across them.
 */
#include "platform/ansi_console.h"

#include <algorithm>
#include <vector>

namespace folvane {
namespace {

// Parameter bytes kept per sequence; longer ones are swallowed whole.
constexpr size_t kMaxParams = 32;
// ANSI colour order (black red green yellow blue magenta cyan white) to PC.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An omitted number becomes -1, which keeps it apart from a typed 0: "1;;5" gives 1, -1, 5, and an
// empty string gives a single -1.
std::vector<int> Numbers(const std::string& params) {
  std::vector<int> out;
  int v = 0;
  bool any = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(any ? v : -1);
      v = 0;
      any = false;
    } else {
      // Capping at 9999 holds each step to at most 99999, so a long digit run can't overflow the
      // int.
      v = std::min(v * 10 + (c - '0'), 9999);
      any = true;
    }
  }
  out.push_back(any ? v : -1);
  return out;
}

}  // namespace

uint8_t AnsiConsole::Attr() const {
  int fore = kAnsiToPc[fore_] | (bold_ ? 8 : 0);
  int back = kAnsiToPc[back_];
  // Reverse swaps the colours but leaves bold with the foreground, as the background has only
  // three bits below the blink bit: bold white on black (15 on 0) becomes 8 on 7, or 0x78.
  if (reverse_) {
    int f = fore;
    fore = back | (bold_ ? 8 : 0);
    back = f & 7;
  }
  if (conceal_) fore = back;
  return static_cast<uint8_t>(fore | (back << 4) | (blink_ ? 0x80 : 0));
}

int AnsiConsole::Param(size_t i, int fallback) const {
  std::vector<int> n = Numbers(params_);
  return i < n.size() && n[i] >= 0 ? n[i] : fallback;
}

void AnsiConsole::Feed(std::string_view bytes) {
  uint8_t caller_attr = screen_.CurrentAttr();
  screen_.SetAttr(Attr());
  for (char c : bytes) Byte(static_cast<uint8_t>(c));
  FlushText();
  screen_.SetAttr(caller_attr);
}

void AnsiConsole::FlushText() {
  if (text_.empty()) return;
  screen_.Print(text_);
  text_.clear();
}

void AnsiConsole::LineFeed() {
  // The column is read before NewLine and restored after, so a bare LF moves down without
  // returning to column 1.
  int col = screen_.Column();
  screen_.NewLine();
  screen_.Locate(screen_.Row(), col);
}

void AnsiConsole::Byte(uint8_t b) {
  switch (state_) {
    case State::Text:
      switch (b) {
        case 27: FlushText(); state_ = State::Esc; return;
        case 13: FlushText(); screen_.Locate(screen_.Row(), 1); return;
        case 10: FlushText(); LineFeed(); return;
        case 8: FlushText(); screen_.Locate(screen_.Row(), screen_.Column() - 1); return;
        case 9: {
          FlushText();
          int col = screen_.Column();
          // Stops lie at 9, 17, 25 and so on: column 8 goes to 9, column 9 to 17, and column 80
          // stays at 80 instead of reaching 81.
          screen_.Locate(screen_.Row(), std::min((col - 1) / 8 * 8 + 9, kScreenColumns));
          return;
        }
        case 7: FlushText(); screen_.Bell(); return;
        case 12: FlushText(); EraseDisplay(2); return;
        default: text_ += static_cast<char>(b); return;
      }

    case State::Esc:
      state_ = State::Text;
      if (b == '[') {
        state_ = State::Csi;
        params_.clear();
        odd_ = false;
      } else if (b == 27) {
        state_ = State::Esc;
      } else if (b == '7') {
        saved_row_ = screen_.Row();
        saved_col_ = screen_.Column();
      } else if (b == '8') {
        screen_.Locate(saved_row_, saved_col_);
      }
      // Any other two-byte sequence means nothing here.
      return;

    case State::Csi:
      if (b >= '0' && b <= '9') {
        if (params_.size() < kMaxParams) params_ += static_cast<char>(b); else odd_ = true;
      } else if (b == ';') {
        if (params_.size() < kMaxParams) params_ += ';'; else odd_ = true;
      } else if ((b >= 0x3A && b <= 0x3F) || (b >= 0x20 && b <= 0x2F)) {
        odd_ = true;  // private modes (ESC [ ? 7 h) and intermediates
      } else if (b >= 0x40 && b <= 0x7E) {
        state_ = State::Text;
        if (!odd_) Dispatch(static_cast<char>(b));
      } else if (b == 27) {
        state_ = State::Esc;
      } else {
        state_ = State::Text;  // a control byte breaks the sequence off
        // The state is Text by now, so the byte is handled afresh and the recursion goes one level
        // deep: a CR inside a sequence still returns the cursor.
        Byte(b);
      }
      return;
  }
}

void AnsiConsole::Dispatch(char f) {
  int row = screen_.Row(), col = screen_.Column();
  int n = std::max(Param(0, 1), 1);
  switch (f) {
    case 'H': case 'f':
      screen_.Locate(std::max(Param(0, 1), 1), std::max(Param(1, 1), 1));
      break;
    case 'A': screen_.Locate(row - n, col); break;
    case 'B': screen_.Locate(row + n, col); break;
    case 'C': screen_.Locate(row, col + n); break;
    case 'D': screen_.Locate(row, col - n); break;
    case 'J': EraseDisplay(Param(0, 0)); break;
    case 'K': EraseLine(Param(0, 0)); break;
    case 's': saved_row_ = row; saved_col_ = col; break;
    case 'u': screen_.Locate(saved_row_, saved_col_); break;
    case 'm': Sgr(); break;
    default: break;  // 6n (no one to answer locally) and the rest: ignored
  }
}

void AnsiConsole::Sgr() {
  for (int p : Numbers(params_)) {
    // An omitted code counts as 0, so a bare ESC [ m resets everything, and ESC [ ;1 m resets
    // before it sets bold.
    if (p < 0) p = 0;
    if (p == 0) {
      fore_ = 7; back_ = 0;
      bold_ = blink_ = reverse_ = conceal_ = false;
    } else if (p == 1) { bold_ = true;
    } else if (p == 5 || p == 6) { blink_ = true;
    } else if (p == 7) { reverse_ = true;
    } else if (p == 8) { conceal_ = true;
    } else if (p == 22) { bold_ = false;
    } else if (p == 25) { blink_ = false;
    } else if (p == 27) { reverse_ = false;
    } else if (p == 28) { conceal_ = false;
    } else if (p >= 30 && p <= 37) { fore_ = p - 30;
    } else if (p == 39) { fore_ = 7;
    } else if (p >= 40 && p <= 47) { back_ = p - 40;
    } else if (p == 49) { back_ = 0;
    } else if (p >= 90 && p <= 97) { fore_ = p - 90; bold_ = true;
    }
  }
  screen_.SetAttr(Attr());
}

// Erasing fills with blanks in the current colour; the cursor stays, except
// that 2J homes it. The screen's view (the session text area) is what is erased.
void AnsiConsole::EraseDisplay(int mode) {
  int row = screen_.Row();
  int top = screen_.ViewTop(), bottom = screen_.ViewBottom();
  uint8_t attr = Attr();
  if (mode == 2) {
    screen_.Clear();
    return;
  }
  if (mode == 0) {
    EraseLine(0);
    // EraseLine has done the cursor's row; max keeps the loop inside the view when the cursor sits
    // above it.
    for (int r = std::max(row + 1, top); r <= bottom; ++r)
      for (int c = 1; c <= kScreenColumns; ++c) screen_.PutCell(r, c, ' ', attr);
  } else if (mode == 1) {
    EraseLine(1);
    for (int r = top; r < std::min(row, bottom + 1); ++r)
      for (int c = 1; c <= kScreenColumns; ++c) screen_.PutCell(r, c, ' ', attr);
  }
}

void AnsiConsole::EraseLine(int mode) {
  int row = screen_.Row(), col = screen_.Column();
  int from = mode == 0 ? col : 1;
  int to = mode == 1 ? col : kScreenColumns;
  // Without this check mode 3 would blank the whole row, as it yields 1 to the last column.
  if (mode < 0 || mode > 2) return;
  for (int c = from; c <= to; ++c) screen_.PutCell(row, c, ' ', Attr());
}

}  // namespace folvane
