#include "platform/console/terminal_sequences.h"

#include <curses.h>
#include <term.h>
#include <wchar.h>

#include <charconv>
#include <string_view>

#include "platform/charset.h"
#include "platform/hot_path.h"
#include "platform/key_decoder.h"

namespace folvane {
namespace {

// A capability's text without its padding ("$<5>"): today's terminals need no delays.
std::string Capability(const char* name) {
  const char* cap = tigetstr(name);
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (std::string_view s = cap; !s.empty();) {
    size_t pad = s.find("$<");
    size_t end = pad == std::string_view::npos ? pad : s.find('>', pad);
    if (end == std::string_view::npos) {
      out += s;
      break;
    }
    out += s.substr(0, pad);
    s.remove_prefix(end + 1);
  }
  return out;
}

FOLVANE_HOT void AppendNumber(std::string& out, int n) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

}  // namespace

FOLVANE_HOT const std::string& TerminalSequences::AttrSequence(uint8_t attr) {
  std::string& seq = attr_seq_[attr];
  if (!seq.empty()) return seq;  // built: it holds sgr0 at least
  const int fore = attr & 15, back = (attr >> 4) & 7;
  seq = sgr0;
  if ((attr & 8) && !sixteen) seq += bold;
  if (attr & 0x80) seq += blink;
  if (!colors && back != 0) seq += rev;
  if (colors) {
    seq += tiparm(setaf.c_str(), kPcToTerminalColor[fore & 7] + ((fore & 8) && sixteen ? 8 : 0));
    seq += tiparm(setab.c_str(), kPcToTerminalColor[back]);
  }
  return seq;
}

FOLVANE_HOT void TerminalSequences::AppendAddress(std::string& out, int row, int column) const {
  if (!ansi_address) {
    out += tiparm(cup.c_str(), row, column);
    return;
  }
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

bool TerminalCanAddress() { return !Capability("cup").empty() && !Capability("clear").empty(); }

std::optional<TerminalSequences> ReadTerminalSequences(bool colors, bool sixteen) {
  // Writing the last column must leave the cursor there (or the terminal
  // must not wrap at all), or a full bottom row would scroll the screen.
  if (tigetflag("am") > 0 && tigetflag("xenl") <= 0) return std::nullopt;
  // Attributes the terminal cannot show with colours are curses' to leave out.
  constexpr int kReverse = 4, kBlink = 8, kBold = 32;
  if (colors && tigetnum("ncv") > 0 && (tigetnum("ncv") & (kReverse | kBlink | kBold)) != 0) return std::nullopt;
  TerminalSequences t;
  t.colors = colors;
  t.sixteen = sixteen;
  t.cup = Capability("cup");
  t.clear = Capability("clear");
  t.sgr0 = Capability("sgr0");
  t.setaf = Capability("setaf");
  t.setab = Capability("setab");
  if (t.cup.empty() || t.clear.empty() || t.sgr0.empty() || (colors && (t.setaf.empty() || t.setab.empty())))
    return std::nullopt;
  // An address given as raw bytes may hold a NUL, which tiparm's text cannot.
  if (t.cup.find("%c") != std::string::npos) return std::nullopt;
  t.bold = Capability("bold");
  t.blink = Capability("blink");
  t.rev = Capability("rev");
  t.civis = Capability("civis");
  t.cnorm = Capability("cnorm");
  t.bel = Capability("bel");
  t.ansi_address = t.cup == "\x1b[%i%p1%d;%p2%dH";
  for (int ch = 0; ch < 256; ++ch) t.narrow[ch] = wcwidth(static_cast<wchar_t>(Cp437ToUnicode(ch))) == 1;
  return t;
}

}  // namespace folvane
