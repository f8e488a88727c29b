/*
 * Turns text with colour markers into the bytes sent to the caller's terminal. RenderText splits a
 * line around the first usable marker pair and settles the colours; the resulting Rendering can
 * then be appended coloured or plain. AppendModemString picks between the two from the caller's
 * ANSI settings and puts the cursor position in front. The colour numbers follow the DOS order and
 * are clamped before each table lookup. The other functions build single sequences, change case,
 * centre text and detect lines that hold escape codes.
 */
#include "framework/ansi.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "framework/session.h"
#include "platform/hot_path.h"

namespace folvane {
namespace {

// Indexed by DOS colour, whose order differs from ANSI's: blue is 1 here but 34 in the sequence.
// An entry stops at ";" and needs a background entry after it to supply the closing "m".
constexpr std::array<std::string_view, 16> kForeSequences = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
constexpr std::array<std::string_view, 8> kBackSequences = {
    "40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m",
};

// Text between two of ch is shown in bright, or in dim, the same colour less 8, when kDimMark
// stands before the first one.
struct Marker {
  char ch;
  int16_t bright;
  int16_t dim;
};
// The order matters: FindMarkerPair takes the first entry that has a pair, even if another pair
// starts earlier in the text.
constexpr std::array<Marker, 7> kMarkers = {{
    {'@', 11, 3},
    {'^', 12, 4},
    {'|', 13, 5},
    {'~', 9, 1},
    {'`', 10, 2},
    {'{', 14, 6},
    {'}', 15, 7},
}};

constexpr char kEscByte = 27;
constexpr char kDimMark = '*';

}  // namespace

// A value out of range becomes 15, not the nearest colour, so -1 gives bright white. ClampBack
// falls back to 0 in the same way, while rows and columns go to the nearest end.
FOLVANE_HOT int16_t ClampFore(int fore) { return fore >= 0 && fore <= 15 ? static_cast<int16_t>(fore) : 15; }
FOLVANE_HOT int16_t ClampBack(int back) { return back >= 0 && back <= 7 ? static_cast<int16_t>(back) : 0; }
FOLVANE_HOT int16_t ClampRow(int row) { return static_cast<int16_t>(std::clamp(row, 1, kTextRows)); }
FOLVANE_HOT int16_t ClampColumn(int column) { return static_cast<int16_t>(std::clamp(column, 1, kTextColumns)); }

std::string_view ForeSequence(int fore) { return kForeSequences[ClampFore(fore)]; }
std::string_view BackSequence(int back) { return kBackSequences[ClampBack(back)]; }

// Foreground 14 on background 1 gives ESC, "[1;33;" and "44m".
std::string ColorSequence(int fore, int back) {
  std::string seq(kEscText);
  seq += ForeSequence(fore);
  seq += BackSequence(back);
  return seq;
}

std::string BlinkSequence(std::string sequence) {
  // Index 2 is the intensity digit, after ESC and "[". Overwriting it loses the difference between
  // bright and dim: 14 and 6 both give "[5;33;".
  if (sequence.size() > 2) sequence[2] = '5';
  return sequence;
}

FOLVANE_HOT void AppendPosition(std::string& out, int row, int column) {
  constexpr int kIntChars = 11;  // "-2147483648"
  // Room for two ints of any value and the four fixed characters. Row and column are not clamped
  // here.
  char seq[2 * kIntChars + 4];  // ESC [ row ; column f
  char* p = seq;
  *p++ = kEscByte;
  *p++ = '[';
  p = std::to_chars(p, p + kIntChars, row).ptr;
  *p++ = ';';
  p = std::to_chars(p, p + kIntChars, column).ptr;
  *p++ = 'f';
  // to_chars writes no closing zero, so the length comes from the pointer.
  out.append(seq, static_cast<size_t>(p - seq));
}

std::string PositionSequence(int row, int column) {
  std::string s;
  AppendPosition(s, row, column);
  return s;
}

// 1 makes capitals, -1 small letters, and other modes copy the text. Only A to Z are touched, so
// DOS line-drawing bytes survive.
std::string ApplyCase(std::string_view text, int caseMode) {
  std::string out(text);
  if (caseMode == 1) {
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  } else if (caseMode == -1) {
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Gives 0 or less for text as wide as the screen or wider, while ClampColumn's range starts at 1.
int CentreColumn(size_t length) { return (kTextColumns - static_cast<int>(length)) / 2; }

std::string_view MarkerCharacters() {
  static const std::string kChars = [] {
    std::string chars;
    for (const Marker& m : kMarkers) chars += m.ch;
    return chars;
  }();
  return kChars;
}

// "^a^ @b@" yields the "@" pair, as "@" comes first in the table; the "^" characters stay in the
// text. A marker that occurs once is no pair.
MarkerPair FindMarkerPair(std::string_view text) {
  MarkerPair pair;
  for (const Marker& m : kMarkers) {
    size_t first = text.find(m.ch);
    if (first == std::string_view::npos) continue;
    size_t second = text.find(m.ch, first + 1);
    if (second == std::string_view::npos) continue;
    pair.found = true;
    pair.first = first;
    pair.second = second;
    pair.dim = first > 0 && text[first - 1] == kDimMark;
    pair.colour = pair.dim ? m.dim : m.bright;
    return pair;
  }
  return pair;
}

// "Hi *@you@!" splits into "Hi ", "you" and "!", with 3 as the inner colour. With a pair only the
// middle blinks, otherwise the whole text does. Without colour the markers still go, but
// everything is bright white.
FOLVANE_HOT Rendering RenderText(std::string_view text, int fore, int back, bool blink, int16_t ansiGraphics, bool raw) {
  Rendering r;
  r.text = text;
  r.blink = blink;
  const bool colour = ansiGraphics != kNo16;
  r.outer_fore = colour ? ClampFore(fore) : kBrightWhite;
  r.outer_back = colour ? ClampBack(back) : 0;

  MarkerPair pair = raw ? MarkerPair{} : FindMarkerPair(text);
  if (!pair.found) {
    if (blink) r.outer_fore = static_cast<int16_t>(r.outer_fore + kBlinkOffset);
    return r;
  }
  r.has_pair = true;
  size_t beforeEnd = pair.dim ? pair.first - 1 : pair.first;
  r.before = text.substr(0, beforeEnd);
  r.middle = text.substr(pair.first + 1, pair.second - pair.first - 1);
  r.after = text.substr(pair.second + 1);
  r.inner_fore = colour ? pair.colour : kBrightWhite;
  if (blink) r.inner_fore = static_cast<int16_t>(r.inner_fore + kBlinkOffset);
  return r;
}

namespace {

// ESC + the colour's sequences; with blink the intensity digit becomes "5".
FOLVANE_HOT void AppendColour(std::string& out, int fore, int back, bool blink) {
  const std::string_view f = ForeSequence(fore), b = BackSequence(back);
  // The longest result is 1 + 6 + 3 = 10 bytes.
  char seq[16];  // put together first: one append
  seq[0] = kEscByte;
  f.copy(seq + 1, f.size());
  b.copy(seq + 1 + f.size(), b.size());
  if (blink) seq[2] = '5';
  out.append(seq, 1 + f.size() + b.size());
}

}  // namespace

FOLVANE_HOT void Rendering::AppendColoured(std::string& out) const {
  // Takes off the offset RenderText added, because the colour table only covers 0 to 15; blinking
  // is passed on as a flag.
  const int outer = blink && !has_pair ? outer_fore - kBlinkOffset : outer_fore;
  if (!has_pair) {
    AppendColour(out, outer, outer_back, blink);
    out += text;
    return;
  }
  if (!before.empty()) {
    AppendColour(out, outer, outer_back, false);
    out += before;
  }
  AppendColour(out, blink ? inner_fore - kBlinkOffset : inner_fore, outer_back, blink);
  out += middle;
  // Ends the blinking and the inner colour. The outer colour is then sent again, even when nothing
  // follows, so later output continues in it.
  out += kResetSeq;
  AppendColour(out, outer, outer_back, false);
  out += after;
}

FOLVANE_HOT void Rendering::AppendPlain(std::string& out) const {
  if (!has_pair) {
    out += text;
    return;
  }
  out += before;
  out += middle;
  out += after;
}

std::string Rendering::Coloured() const {
  std::string s;
  AppendColoured(s);
  return s;
}

std::string Rendering::Plain() const {
  std::string s;
  AppendPlain(s);
  return s;
}

// Without detected ANSI neither a position nor a colour is added, only the plain text. With ANSI
// but no graphics the text is positioned and stays uncoloured.
FOLVANE_HOT void AppendModemString(std::string& out, const Rendering& r, int16_t ansiDetected, int16_t ansiGraphics, int row,
                       int column, bool beep) {
  if (ansiDetected == kYes16) {
    AppendPosition(out, row, column);
    if (ansiGraphics == kYes16) r.AppendColoured(out);
    else r.AppendPlain(out);
  } else {
    r.AppendPlain(out);
  }
  if (beep) out += kBellChar;
}

std::string ModemString(const Rendering& r, int16_t ansiDetected, int16_t ansiGraphics, int row, int column,
                        bool beep) {
  std::string out;
  AppendModemString(out, r, ansiDetected, ansiGraphics, row, column, beep);
  return out;
}

bool IsAnsiLine(std::string_view line) {
  // Looks only at the first 5 and last 7 bytes, so an ESC at index 6 of a 20-byte line goes
  // unnoticed.
  return line.substr(0, 5).find(kEscByte) != std::string_view::npos || EndsInAnsi(line);
}

bool EndsInAnsi(std::string_view line) {
  // The size is unsigned, so a line shorter than 7 must not reach the subtraction; it is searched
  // from its start.
  size_t from = line.size() > 7 ? line.size() - 7 : 0;
  return line.substr(from).find(kEscByte) != std::string_view::npos;
}

}  // namespace folvane
