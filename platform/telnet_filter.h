// The telnet layer of a caller's line, on the server's side. The door opens
// with WILL ECHO, WILL SUPPRESS-GO-AHEAD and BINARY both ways; coming in,
// commands, negotiations and subnegotiations are taken out of the data,
// IAC IAC is a data byte 255 and CR NUL is CR. Every other request is refused
// once, and an answer is never answered, so no negotiation loops. Going out,
// every 255 is doubled. State is kept across chunks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace folvane {

inline constexpr unsigned char kTelnetIac = 255;

class TelnetInput {
 public:
  // What the server says first: IAC WILL ECHO, IAC WILL SGA, IAC WILL BINARY,
  // IAC DO BINARY. Marks those options as asked for.
  std::string Opening();

  // Appends the data bytes of `in` to `out` and the answers the caller's
  // requests need to `replies` (to be sent back as they are).
  void Filter(std::string_view in, std::string& out, std::string& replies);
  // The data only; answers are dropped (for tests of the data path).
  std::string Filter(std::string_view in) {
    std::string out, replies;
    Filter(in, out, replies);
    return out;
  }
  // Back to plain data with nothing negotiated (a new connection).
  void Reset() { *this = TelnetInput{}; }

 private:
  // One side of one option, as RFC 1143 keeps it (without the queue bit).
  enum class Q : uint8_t { kNo, kYes, kWantYes };
  void Negotiate(unsigned char verb, unsigned char option, std::string& replies);

  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
  unsigned char verb_ = 0;
  std::array<Q, 256> ours_{};    // what the door does (WILL/WONT from here)
  std::array<Q, 256> theirs_{};  // what the caller does (DO/DONT from here)
  std::array<bool, 256> refused_ours_{}, refused_theirs_{};
};

// `bytes` with every 255 doubled (appended to `out`, or returned).
void AppendTelnetEscaped(std::string_view bytes, std::string& out);
std::string TelnetEscape(std::string_view bytes);

}  // namespace folvane
