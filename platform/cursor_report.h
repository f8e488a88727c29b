// A terminal's cursor position report, ESC [ row ; column R, found byte by
// byte among what the caller types. A report is taken out whole; bytes that
// turn out not to be one are given back in order. State is kept across
// bytes, so a report that arrives in pieces, or long after it was asked
// for, never reaches the input as typing.
#pragma once

#include <string>

namespace folvane {

class CursorReportFilter {
 public:
  // Takes one received byte and appends to `typed` what is the caller's own
  // (nothing while a report may be arriving). True when it ended a report.
  bool Feed(char c, std::string& typed);
  // A report has begun and is not yet whole.
  bool Partial() const { return state_ != State::kIdle; }
  // Forgets a report begun (what was held is dropped).
  void Reset() {
    state_ = State::kIdle;
    held_.clear();
    digits_ = 0;
  }

 private:
  enum class State { kIdle, kEsc, kBracket, kRow, kSemicolon, kColumn };
  // The held bytes go back as typing and `c` is looked at afresh.
  void GiveBack(char c, std::string& typed);

  State state_ = State::kIdle;
  std::string held_;
  int digits_ = 0;  // of the number being read
};

}  // namespace folvane
