/*
 * Holds bytes back for as long as they can still form a report. Each fitting byte moves state_ on
 * and joins held_; the first that does not fit sends held_ to the typed text through GiveBack, and
 * a closing R drops it through Reset.
 */
#include "platform/cursor_report.h"

#include "platform/hot_path.h"

namespace folvane {
namespace {

constexpr char kEsc = '\x1b';
// A row or column longer than this is no report (and holds nothing more).
constexpr int kMaxDigits = 5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void CursorReportFilter::GiveBack(char c, std::string& typed) {
  typed += held_;
  Reset();
  // An ESC may begin a new report, so it is held: of ESC ESC the first is typed and the second
  // waits.
  if (c == kEsc) {
    state_ = State::kEsc;
    held_ += c;
  } else {
    typed += c;
  }
}

FOLVANE_HOT bool CursorReportFilter::Feed(char c, std::string& typed) {
  switch (state_) {
    case State::kIdle:
      if (c != kEsc) {
        typed += c;
        return false;
      }
      state_ = State::kEsc;
      break;
    case State::kEsc:
      if (c != '[') return GiveBack(c, typed), false;
      state_ = State::kBracket;
      break;
    case State::kBracket:
    case State::kSemicolon:
      if (!IsDigit(c)) return GiveBack(c, typed), false;
      state_ = state_ == State::kBracket ? State::kRow : State::kColumn;
      digits_ = 1;
      break;
    case State::kRow:
    case State::kColumn:
      if (IsDigit(c) && digits_ < kMaxDigits) {
        ++digits_;
        break;
      }
      if (state_ == State::kRow && c == ';') {
        state_ = State::kSemicolon;
        break;
      }
      if (state_ == State::kColumn && c == 'R') {
        Reset();
        return true;
      }
      return GiveBack(c, typed), false;
  }
  held_ += c;
  return false;
}

}  // namespace folvane
