// The telnet layer of a caller's line that a host negotiated before handing
// it over: commands, negotiations and subnegotiations are taken out of the
// received bytes without an answer, IAC IAC is a data byte 255 and CR NUL is
// CR; going out, every 255 is doubled. State is kept across chunks.
#pragma once

#include <string>
#include <string_view>

namespace folvane {

inline constexpr unsigned char kTelnetIac = 255;

class TelnetInput {
 public:
  // Appends the data bytes of `in` to `out`.
  void Filter(std::string_view in, std::string& out);
  std::string Filter(std::string_view in) {
    std::string out;
    Filter(in, out);
    return out;
  }
  // Back to plain data (a new connection).
  void Reset() { state_ = State::kData; }

 private:
  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
};

// `bytes` with every 255 doubled.
std::string TelnetEscape(std::string_view bytes);

}  // namespace folvane
