#include "platform/telnet_filter.h"

#include "platform/hot_path.h"

namespace folvane {
namespace {

constexpr unsigned char kSe = 240;
constexpr unsigned char kSb = 250;
// The four verbs are consecutive, which lets Filter recognise them with one range check, kWill to
// kDont.
constexpr unsigned char kWill = 251;
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;

constexpr unsigned char kOptBinary = 0;
constexpr unsigned char kOptEcho = 1;
constexpr unsigned char kOptSga = 3;

// The options the door turns on: its own echo, go-ahead suppression and
// binary sending, and the caller's binary sending.
bool WantOurs(unsigned char option) { return option == kOptEcho || option == kOptSga || option == kOptBinary; }
bool WantTheirs(unsigned char option) { return option == kOptBinary; }

void Say(std::string& to, unsigned char verb, unsigned char option) {
  to.push_back(static_cast<char>(kTelnetIac));
  to.push_back(static_cast<char>(verb));
  to.push_back(static_cast<char>(option));
}

// Which answer slot a verb speaks of: WILL/WONT are the door's side of the option, DO/DONT the caller's.
size_t Slot(unsigned char verb, unsigned char option) { return (verb == kWill || verb == kWont ? 0 : 256) + option; }

}  // namespace

std::string TelnetInput::Opening() {
  std::string out;
  for (unsigned char option : {kOptEcho, kOptSga, kOptBinary}) {
    // An option already on or asked for is skipped, so a second call in a row returns an empty
    // string.
    if (ours_[option] != Q::kNo) continue;
    ours_[option] = Q::kWantYes;
    Say(out, kWill, option);
  }
  if (theirs_[kOptBinary] == Q::kNo) {
    theirs_[kOptBinary] = Q::kWantYes;
    Say(out, kDo, kOptBinary);
  }
  return out;
}

void TelnetInput::Owe(unsigned char verb, unsigned char option) {
  if (++owed_ > kMaxOwedAnswers) flooded_ = true;
  uint16_t& at = waiting_at_[Slot(verb, option)];
  if (at != 0) {
    waiting_[at] = static_cast<char>(verb);  // the last word on the option counts (at - 1 is its IAC)
    return;
  }
  at = static_cast<uint16_t>(waiting_.size() + 1);
  Say(waiting_, verb, option);
}

FOLVANE_HOT void TelnetInput::TakeAnswers(std::string& to) {
  for (size_t i = 0; i < waiting_.size(); i += 3)
    waiting_at_[Slot(static_cast<unsigned char>(waiting_[i + 1]), static_cast<unsigned char>(waiting_[i + 2]))] = 0;
  to.append(waiting_);
  waiting_.clear();
  owed_ = 0;
}

void TelnetInput::Negotiate(unsigned char verb, unsigned char option) {
  bool ask_on = verb == kDo || verb == kWill;
  bool about_ours = verb == kDo || verb == kDont;
  Q& q = about_ours ? ours_[option] : theirs_[option];
  unsigned char agree = about_ours ? kWill : kDo;
  unsigned char refuse = about_ours ? kWont : kDont;
  if (ask_on) {
    if (q == Q::kWantYes) {
      q = Q::kYes;  // the answer to our request
    } else if (q == Q::kNo) {
      if (about_ours ? WantOurs(option) : WantTheirs(option)) {
        q = Q::kYes;
        Owe(agree, option);
      } else {
        bool& refused = about_ours ? refused_ours_[option] : refused_theirs_[option];
        if (!refused) Owe(refuse, option);
        refused = true;
      }
    }
  } else {
    // Off: an answer refusing our request needs none; turning off what was on is acknowledged.
    if (q == Q::kYes) Owe(refuse, option);
    q = Q::kNo;
  }
}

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
          verb_ = c;
          state_ = State::kOption;
        } else if (c == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // a two-byte command (NOP, AYT, GA, a stray SE, ...)
        }
        break;
      case State::kOption:
        Negotiate(verb_, c);
        state_ = State::kData;
        break;
      case State::kSub:
        if (c == kTelnetIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        if (c == kSe) {
          state_ = State::kData;
        } else if (c == kTelnetIac) {
          state_ = State::kSub;  // an escaped 255 inside the subnegotiation
        } else if (c >= kWill && c <= kDont) {
          verb_ = c;  // unterminated: a new command
          state_ = State::kOption;
        } else if (c == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;
        }
        break;
    }
  }
}

void AppendTelnetEscaped(std::string_view bytes, std::string& out) {
  constexpr char kIac = static_cast<char>(kTelnetIac);
  for (size_t at; (at = bytes.find(kIac)) != std::string_view::npos; bytes.remove_prefix(at + 1)) {
    out.append(bytes.substr(0, at + 1));
    out.push_back(kIac);
  }
  out.append(bytes);
}

std::string TelnetEscape(std::string_view bytes) {
  std::string out;
  AppendTelnetEscaped(bytes, out);
  return out;
}

}  // namespace folvane
