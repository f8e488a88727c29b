#include "framework/ansi.h"

#include <algorithm>
#include <array>

#include "framework/session.h"

namespace folvane {
namespace {

constexpr std::array<std::string_view, 16> kForeSequences = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
constexpr std::array<std::string_view, 8> kBackSequences = {
    "40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m",
};

struct Marker {
  char ch;
  int16_t bright;
  int16_t dim;
};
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

int16_t ClampFore(int fore) { return fore >= 0 && fore <= 15 ? static_cast<int16_t>(fore) : 15; }
int16_t ClampBack(int back) { return back >= 0 && back <= 7 ? static_cast<int16_t>(back) : 0; }
int16_t ClampRow(int row) { return static_cast<int16_t>(std::clamp(row, 1, kTextRows)); }
int16_t ClampColumn(int column) { return static_cast<int16_t>(std::clamp(column, 1, kTextColumns)); }

std::string_view ForeSequence(int fore) { return kForeSequences[ClampFore(fore)]; }
std::string_view BackSequence(int back) { return kBackSequences[ClampBack(back)]; }

std::string ColorSequence(int fore, int back) {
  std::string seq(kEscText);
  seq += ForeSequence(fore);
  seq += BackSequence(back);
  return seq;
}

std::string BlinkSequence(std::string sequence) {
  if (sequence.size() > 2) sequence[2] = '5';
  return sequence;
}

std::string PositionSequence(int row, int column) {
  return std::string(kEscText) + "[" + std::to_string(row) + ";" + std::to_string(column) + "f";
}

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

int CentreColumn(size_t length) { return (kTextColumns - static_cast<int>(length)) / 2; }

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

Rendering RenderText(std::string_view text, int fore, int back, bool blink, int16_t ansiGraphics,
                     bool raw) {
  Rendering r;
  const bool colour = ansiGraphics != kNo16;
  r.outer_fore = colour ? ClampFore(fore) : kBrightWhite;
  r.outer_back = colour ? ClampBack(back) : 0;
  const std::string outer = ColorSequence(r.outer_fore, r.outer_back);

  MarkerPair pair = raw ? MarkerPair{} : FindMarkerPair(text);
  if (!pair.found) {
    r.coloured = outer;
    r.coloured += text;
    if (blink) {
      r.outer_fore = static_cast<int16_t>(r.outer_fore + kBlinkOffset);
      r.coloured[2] = '5';
    }
    return r;
  }

  r.has_pair = true;
  size_t beforeEnd = pair.dim ? pair.first - 1 : pair.first;
  r.before = std::string(text.substr(0, beforeEnd));
  r.middle = std::string(text.substr(pair.first + 1, pair.second - pair.first - 1));
  r.after = std::string(text.substr(pair.second + 1));
  r.inner_fore = colour ? pair.colour : kBrightWhite;
  std::string inner = ColorSequence(r.inner_fore, r.outer_back);
  if (blink) {
    r.inner_fore = static_cast<int16_t>(r.inner_fore + kBlinkOffset);
    inner = BlinkSequence(std::move(inner));
  }
  if (!r.before.empty()) r.coloured = outer + r.before;
  r.coloured += inner;
  r.coloured += r.middle;
  r.coloured += kResetSeq;
  r.coloured += outer;
  r.coloured += r.after;
  r.plain = r.before + r.middle + r.after;
  return r;
}

std::string ModemString(const Rendering& r, std::string_view text, int16_t ansiDetected,
                        int16_t ansiGraphics, int row, int column, bool beep) {
  std::string out;
  std::string textCopy(text);
  if (ansiDetected == kYes16) {
    out = PositionSequence(row, column);
    out += ansiGraphics == kYes16 ? r.coloured : r.PlainOr(textCopy);
  } else {
    out = r.PlainOr(textCopy);
  }
  if (beep) out += kBellChar;
  return out;
}

bool IsAnsiLine(std::string_view line) {
  return line.substr(0, 5).find(kEscByte) != std::string_view::npos || EndsInAnsi(line);
}

bool EndsInAnsi(std::string_view line) {
  size_t from = line.size() > 7 ? line.size() - 7 : 0;
  return line.substr(from).find(kEscByte) != std::string_view::npos;
}

}  // namespace folvane
