// The pure rules of the output engine: the ANSI colour and position
// sequences, colour clamping, the inline marker-pair search (with the "*"
// dim form), and the two renderings of one text (coloured for an ANSI
// terminal, plain otherwise) with the colours the local screen uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_grid.h"

namespace folvane {

inline constexpr std::string_view kEscText = "\x1b";
inline constexpr std::string_view kCrLfText = "\r\n";
inline constexpr std::string_view kResetSeq = "\x1b[0m";
inline constexpr std::string_view kBrightWhiteSeq = "\x1b[1;37;40m";
inline constexpr std::string_view kClearSeq = "\x1b[2J";
inline constexpr std::string_view kPositionQuery = "\x1b[6n";
inline constexpr char kFormFeed = 12;
inline constexpr char kBellChar = 7;

inline constexpr int kTextColumns = 80;
inline constexpr int16_t kBrightWhite = 15;
inline constexpr int16_t kBlinkOffset = 16;  // local foreground + 16 blinks

// A foreground outside 0..15 becomes 15; a background outside 0..7 becomes 0.
int16_t ClampFore(int fore);
int16_t ClampBack(int back);
// Rows 1..23, columns 1..80.
int16_t ClampRow(int row);
int16_t ClampColumn(int column);

// "[0;30;" .. "[1;37;" for a foreground, "40m" .. "47m" for a background
// (the tables' "any other value" rows included).
std::string_view ForeSequence(int fore);
std::string_view BackSequence(int back);
// ESC + foreground sequence + background sequence, e.g. ESC [1;36;40m.
std::string ColorSequence(int fore, int back);
// The same sequence with its intensity digit (third character) replaced by "5".
std::string BlinkSequence(std::string sequence);
// ESC [row;columnf, as a text or added to out.
std::string PositionSequence(int row, int column);
void AppendPosition(std::string& out, int row, int column);

// CaseMode 1 upper-cases, -1 lower-cases, anything else leaves the text.
std::string ApplyCase(std::string_view text, int caseMode);
// The column that centres a text on 80 columns (may be below 1 for long texts).
int CentreColumn(size_t length);

// The inline marker pair of a text: the first marker character of the list
// ("@", "^", "|", "~", grave accent, "{", "}") that occurs at least twice,
// its first two occurrences, and whether a "*" stands right before the first.
struct MarkerPair {
  bool found = false;
  size_t first = 0;   // position of the first marker
  size_t second = 0;  // position of the second marker
  bool dim = false;   // a "*" right before the first marker
  int16_t colour = 0; // the marker's colour, dim form applied
};
MarkerPair FindMarkerPair(std::string_view text);
// The marker characters in the order they are searched: "@^|~`{}".
std::string_view MarkerCharacters();

// One text rendered for both sides (the colour steps of WriteText). The parts
// are views into the text given to RenderText, which must outlive them.
struct Rendering {
  bool has_pair = false;
  std::string_view text;                   // the whole text
  std::string_view before, middle, after;  // the three parts (only with a pair)
  int16_t outer_fore = 0, outer_back = 0;  // local colours; fore + 16 when blinking
  int16_t inner_fore = 0;
  bool blink = false;
  // The coloured rendering: outer (and inner) sequences with the text.
  void AppendColoured(std::string& out) const;
  // The plain rendering: the text without the markers (the whole text without a pair).
  void AppendPlain(std::string& out) const;
  std::string Coloured() const;
  std::string Plain() const;
};
// ansiGraphics is the session's -1/0 colour flag; raw skips the marker search.
Rendering RenderText(std::string_view text, int fore, int back, bool blink, int16_t ansiGraphics, bool raw);

// The whole modem string of one WriteText (position, rendering, bell), added to out.
void AppendModemString(std::string& out, const Rendering& r, int16_t ansiDetected, int16_t ansiGraphics, int row,
                       int column, bool beep);
std::string ModemString(const Rendering& r, int16_t ansiDetected, int16_t ansiGraphics, int row, int column,
                        bool beep);

// ShowFile's line kinds: an Esc among the first 5 or the last 7 characters
// makes an ANSI line; an Esc among the last 7 means it places the cursor itself.
bool IsAnsiLine(std::string_view line);
bool EndsInAnsi(std::string_view line);

}  // namespace folvane
