/*
 * Turns terminal bytes into PC keys with a state machine that takes one byte at a time. Feed hands
 * each byte to Byte, which acts on the current state; Ground handles bytes outside a sequence and
 * starts new ones, and FinishCsi and FinishSs3 turn a completed sequence into a key through the
 * scan table. The state, the parameters and a partial character stay in the decoder between calls,
 * so a sequence may end in a later one. Flush settles a lone ESC once no more bytes are expected.
 */
#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace folvane {
namespace {

constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Parameters of a sequence are capped: nothing longer is meaningful.
constexpr size_t kMaxParams = 16;

// Alt + letter: the PC scan code of the letter key, a to z.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The keys terminals send as sequences, and their PC scan codes plain, with
// Shift, with Ctrl and with Alt.
enum KeyId { kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
             kUp, kDown, kLeft, kRight, kHome, kEnd, kInsert, kDelete, kPgUp, kPgDn, kNone };

struct ScanSet {
  uint8_t plain, shift, ctrl, alt;
};

// Indexed by KeyId, so the rows must keep the enumerators' order; kNone stands last and gives the
// row count. Arrows and the editing keys repeat the plain code for Shift, so Shift+Up is still 72.
constexpr std::array<ScanSet, kNone> kScans = {{
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {72, 72, 141, 152},  {80, 80, 145, 160},  {75, 75, 115, 155},  {77, 77, 116, 157},
    {71, 71, 119, 151},  {79, 79, 117, 159},  {82, 82, 146, 162},  {83, 83, 147, 163},
    {73, 73, 132, 153},  {81, 81, 118, 161},
}};

// The numeric parameters of "1;5" (empty ones are 0; each capped).
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> out;
  size_t i = 0;
  // The <= runs one more round at the end of the text, so an empty string gives {0} and "1;" gives
  // {1, 0}. The result thus has at least one element, and callers may read n[0] unchecked.
  while (i <= params.size()) {
    size_t j = params.find(';', i);
    if (j == std::string_view::npos) j = params.size();
    int v = 0;
    // Byte lets only digits and ';' into the parameters, so the subtraction stays within 0 to 9.
    // Capping at each digit keeps v * 10 far below int overflow.
    for (size_t k = i; k < j; ++k) v = std::min(v * 10 + (params[k] - '0'), 9999);
    out.push_back(v);
    i = j + 1;
  }
  return out;
}

// The modifier parameter (xterm: 1 + shift 1, alt 2, ctrl 4) picks the set.
void Emit(KeyId id, int modifier, std::vector<Key>& out) {
  // kNone is one past the last row of kScans, so it has to leave before the lookup.
  if (id == kNone) return;
  int bits = modifier > 1 ? modifier - 1 : 0;
  const ScanSet& s = kScans[id];
  // Alt wins over Ctrl, and Ctrl over Shift, when several are held. ESC [ 19;5~ has modifier 5,
  // bits 4, so F8 takes its Ctrl code 101.
  uint8_t scan = (bits & 2) ? s.alt : (bits & 4) ? s.ctrl : (bits & 1) ? s.shift : s.plain;
  out.push_back(ExtKey(scan));
}

KeyId TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return kNone;
  }
}

// Final letters shared by CSI and SS3: arrows, Home/End, F1-F4.
KeyId LetterKey(uint8_t f) {
  switch (f) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return kNone;
  }
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) { return kCp437[code]; }

int UnicodeToCp437(char32_t ch) {
  static const auto* const kReverse = [] {
    auto* m = new std::unordered_map<char32_t, uint8_t>;
    // Code 0 is left out because it shares U+0020 with code 32; entering it last would map a space
    // to 0.
    for (int i = 255; i >= 1; --i) (*m)[kCp437[i]] = static_cast<uint8_t>(i);
    return m;
  }();
  auto it = kReverse->find(ch);
  return it == kReverse->end() ? -1 : it->second;
}

std::vector<Key> KeyDecoder::DecodeAll(std::string_view bytes) {
  KeyDecoder d;
  std::vector<Key> out;
  d.Feed(bytes, out);
  d.Flush(out);
  return out;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& out) {
  for (char c : bytes) Byte(static_cast<uint8_t>(c), out);
}

// Only the Esc state yields a key; a partial CSI, SS3 or UTF-8 sequence is forgotten. last_cr_ is
// kept, so an LF arriving after the flush still joins the CR before it.
void KeyDecoder::Flush(std::vector<Key>& out) {
  if (state_ == State::Esc) out.push_back(CharKey(kEsc));
  state_ = State::Ground;
}

void KeyDecoder::Byte(uint8_t b, std::vector<Key>& out) {
  switch (state_) {
    case State::Ground:
      Ground(b, out);
      return;

    case State::Esc:
      state_ = State::Ground;
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::Csi : State::Ss3;
        params_.clear();
        odd_params_ = false;
      } else if (b == 27) {
        out.push_back(CharKey(kEsc));  // Esc pressed twice: the first one is a key
        state_ = State::Esc;
      } else if (b >= 'a' && b <= 'z') {
        out.push_back(ExtKey(kLetterScan[b - 'a']));
      } else if (b >= 'A' && b <= 'Z') {
        out.push_back(ExtKey(kLetterScan[b - 'A']));  // Caps Lock or Shift: same key
      } else if (b >= '1' && b <= '9') {
        out.push_back(ExtKey(static_cast<uint8_t>(120 + b - '1')));
      } else if (b == '0') {
        out.push_back(ExtKey(129));
      } else if (b == '-') {
        out.push_back(ExtKey(130));
      } else if (b == '=') {
        out.push_back(ExtKey(131));
      } else if (b >= 0x80) {
        Ground(b, out);  // Alt + a non-ASCII character: taken as the character alone
      }
      // Alt with any other byte is not a PC key: dropped.
      return;

    case State::Ss3:
    case State::Csi:
      if (b >= 0x30 && b <= 0x3F) {  // parameter bytes
        // A 17th byte, or one of : < = > ?, marks the sequence odd rather than ending it, so the
        // rest is still swallowed up to the final byte and not typed.
        if (params_.size() < kMaxParams && ((b >= '0' && b <= '9') || b == ';')) params_ += static_cast<char>(b);
        else odd_params_ = true;
      } else if (b >= 0x20 && b <= 0x2F) {  // intermediates: no key uses them
        odd_params_ = true;
      } else if (b == '[' && state_ == State::Csi && params_.empty() && !odd_params_) {
        state_ = State::CsiBracket;  // linux console F1-F5: ESC [ [ A..E
      } else if (b >= 0x40 && b <= 0x7E) {
        State was = state_;
        state_ = State::Ground;
        // An odd sequence ends here without a key: ESC [ <0;10;5M leaves nothing behind, and the
        // next byte is read from Ground.
        if (!odd_params_) {
          if (was == State::Csi) FinishCsi(b, out);
          else FinishSs3(b, out);
        }
      } else {
        state_ = State::Ground;  // a control byte breaks the sequence off
        // The breaking byte is not lost: ESC [ 1 CR gives Enter, and a new ESC starts the next
        // sequence.
        Ground(b, out);
      }
      return;

    case State::CsiBracket:
      state_ = State::Ground;
      if (b >= 'A' && b <= 'E') out.push_back(ExtKey(static_cast<uint8_t>(kScanF1 + b - 'A')));
      else if (b < 0x20 || b > 0x7E) Ground(b, out);
      return;

    case State::Utf8:
      if ((b & 0xC0) != 0x80) {  // not a continuation: the character is broken off
        state_ = State::Ground;
        Ground(b, out);
        return;
      }
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233,
      // which is CP437 code 130.
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8_left_ == 0) {
        state_ = State::Ground;
        // The minimum rejects overlong forms: E0 80 A9 comes to 0x29, below 0x800. Surrogates and
        // values above 0x10FFFF are refused as well.
        bool valid = utf8_ >= utf8_min_ && utf8_ <= 0x10FFFF && !(utf8_ >= 0xD800 && utf8_ <= 0xDFFF);
        int code = valid ? UnicodeToCp437(utf8_) : -1;
        // Typed characters only: the glyphs of the control codes are not keys.
        if (code >= 128) out.push_back(CharKey(static_cast<uint8_t>(code)));
      }
      return;
  }
}

void KeyDecoder::Ground(uint8_t b, std::vector<Key>& out) {
  bool cr = b == 13;
  bool lf_after_cr = b == 10 && last_cr_;
  // Updated for each byte handled here, so just the LF right after a CR is swallowed: CR LF LF
  // gives two Enters.
  last_cr_ = cr;
  if (b == 27) {
    state_ = State::Esc;
  } else if (cr || b == 10) {
    if (!lf_after_cr) out.push_back(CharKey(kEnter));
  } else if (b == 127 || b == 8) {
    out.push_back(CharKey(kBackspace));
  } else if (b == 0) {
    // Ctrl+Space: no PC character
  } else if (b < 0x80) {
    out.push_back(CharKey(b));
  } else if (b >= 0xC2 && b <= 0xF4) {
    // C0 and C1 could only start overlong forms, and F5 upward would pass 0x10FFFF, so the range
    // excludes them. E2 means 2 bytes to come, a minimum of 0x800 and first bits of 2.
    state_ = State::Utf8;
    utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    utf8_min_ = b >= 0xF0 ? 0x10000 : b >= 0xE0 ? 0x800 : 0x80;
    utf8_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
  }
  // Stray continuation bytes and invalid lead bytes are dropped.
}

void KeyDecoder::FinishCsi(uint8_t f, std::vector<Key>& out) {
  std::vector<int> n = Numbers(params_);
  int modifier = n.size() >= 2 ? n[1] : 1;
  if (f == '~') {
    Emit(TildeKey(n[0]), modifier, out);
  } else if (f == 'Z') {
    out.push_back(ExtKey(15));  // Shift+Tab
  } else {
    // For letters the first parameter is ignored: in ESC [ 1;5D only the 5 matters, giving
    // Ctrl+Left, 115. Unknown letters give kNone and vanish.
    Emit(LetterKey(f), modifier, out);
  }
}

void KeyDecoder::FinishSs3(uint8_t f, std::vector<Key>& out) {
  // Old xterms put the modifier alone: ESC O 5 P.
  std::vector<int> n = Numbers(params_);
  // Without parameters n is {0}, and Emit treats 0 as plain. A single number is the modifier here,
  // whereas FinishCsi reads it as the key.
  int modifier = n.size() >= 2 ? n[1] : n[0];
  if (f >= 'p' && f <= 'y') {
    out.push_back(CharKey(static_cast<uint8_t>('0' + f - 'p')));  // keypad digits
  } else if (f >= 'j' && f <= 'o') {
    out.push_back(CharKey(static_cast<uint8_t>("*+,-./"[f - 'j'])));
  } else if (f == 'M') {
    out.push_back(CharKey(kEnter));
  } else {
    Emit(LetterKey(f), modifier, out);
  }
}

}  // namespace folvane
