// The telnet layer of a caller's line, on the server's side. The door opens
// with WILL ECHO, WILL SUPPRESS-GO-AHEAD and BINARY both ways; coming in,
// commands, negotiations and subnegotiations are taken out of the data,
// IAC IAC is a data byte 255 and CR NUL is CR. Every other request is refused
// once, and an answer is never answered, so no negotiation loops. Answers
// wait until they are taken, at most one per option and side: a later one
// replaces the one still waiting, so what the peer hears is where the option
// stands. A peer that is owed more than kMaxOwedAnswers answers before any
// are taken (the send is blocked and it keeps asking) is flooding. Going out,
// every 255 is doubled. State is kept across chunks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace folvane {

inline constexpr unsigned char kTelnetIac = 255;
// Answers owed between two takes beyond which the peer is flooding. A 4 KB
// read holds at most 1,365 requests; a client asks a handful per connection.
inline constexpr int kMaxOwedAnswers = 4096;

class TelnetInput {
 public:
  // What the server says first: IAC WILL ECHO, IAC WILL SGA, IAC WILL BINARY,
  // IAC DO BINARY. Marks those options as asked for.
  std::string Opening();

  // Appends the data bytes of `in` to `out`; the answers the caller's
  // requests need wait for TakeAnswers.
  void Filter(std::string_view in, std::string& out);
  // Appends the waiting answers to `to`, in the order they were first owed
  // (to be sent back as they are), and starts the count of owed answers afresh.
  void TakeAnswers(std::string& to);
  // Filter, then TakeAnswers into `replies`.
  void Filter(std::string_view in, std::string& out, std::string& replies) {
    Filter(in, out);
    TakeAnswers(replies);
  }
  // The data only; answers are dropped (for tests of the data path).
  std::string Filter(std::string_view in) {
    std::string out, replies;
    Filter(in, out, replies);
    return out;
  }
  // More than kMaxOwedAnswers were owed between two takes; it stays so.
  bool Flooded() const { return flooded_; }
  // Back to plain data with nothing negotiated (a new connection).
  void Reset() { *this = TelnetInput{}; }

 private:
  // One side of one option, as RFC 1143 keeps it (without the queue bit).
  enum class Q : uint8_t { kNo, kYes, kWantYes };
  void Negotiate(unsigned char verb, unsigned char option);
  // Holds an answer, in place of one still waiting for the same option and side.
  void Owe(unsigned char verb, unsigned char option);

  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
  unsigned char verb_ = 0;
  std::array<Q, 256> ours_{};    // what the door does (WILL/WONT from here)
  std::array<Q, 256> theirs_{};  // what the caller does (DO/DONT from here)
  std::array<bool, 256> refused_ours_{}, refused_theirs_{};
  std::string waiting_;  // answers of three bytes each
  // Per option, ours then theirs: 1 + the offset of its answer in waiting_, 0 for none.
  std::array<uint16_t, 512> waiting_at_{};
  int owed_ = 0;  // answers owed since the last take
  bool flooded_ = false;
};

// `bytes` with every 255 doubled (appended to `out`, or returned).
void AppendTelnetEscaped(std::string_view bytes, std::string& out);
std::string TelnetEscape(std::string_view bytes);

}  // namespace folvane
