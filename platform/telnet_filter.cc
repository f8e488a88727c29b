#include "platform/telnet_filter.h"

namespace folvane {
namespace {

constexpr unsigned char kSe = 240;
constexpr unsigned char kSb = 250;
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;

}  // namespace

void TelnetInput::Filter(std::string_view in, std::string& out) {
  for (char ch : in) {
    auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kCr:
        state_ = State::kData;
        if (c == 0) break;  // CR NUL is a bare CR
        [[fallthrough]];
      case State::kData:
        if (c == kTelnetIac) {
          state_ = State::kIac;
        } else {
          out.push_back(ch);
          if (c == '\r') state_ = State::kCr;
        }
        break;
      case State::kIac:
        if (c == kTelnetIac) {
          out.push_back(ch);
          state_ = State::kData;
        } else if (c >= kWill && c <= kDont) {
          state_ = State::kOption;
        } else if (c == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // a two-byte command (NOP, AYT, GA, a stray SE, ...)
        }
        break;
      case State::kOption:
        state_ = State::kData;
        break;
      case State::kSub:
        if (c == kTelnetIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        if (c == kSe) state_ = State::kData;
        else if (c == kTelnetIac) state_ = State::kSub;  // an escaped 255 inside the subnegotiation
        else if (c >= kWill && c <= kDont) state_ = State::kOption;  // unterminated: a new command
        else if (c == kSb) state_ = State::kSub;
        else state_ = State::kData;
        break;
    }
  }
}

std::string TelnetEscape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    out.push_back(ch);
    if (static_cast<unsigned char>(ch) == kTelnetIac) out.push_back(ch);
  }
  return out;
}

}  // namespace folvane
