#include "platform/ansi_console.h"

namespace folvane {

// Minimal placeholder: prints text, skips escape sequences.
void AnsiConsole::Feed(std::string_view bytes) {
  for (char c : bytes) {
    switch (state_) {
      case State::Text:
        if (c == 27) state_ = State::Esc; else screen_.Print(std::string_view(&c, 1));
        break;
      case State::Esc:
        state_ = c == '[' ? State::Csi : State::Text;
        params_.clear();
        break;
      case State::Csi:
        if ((c >= '0' && c <= '9') || c == ';' || c == '?') params_ += c;
        else { Dispatch(c); state_ = State::Text; }
        break;
    }
  }
}

void AnsiConsole::Dispatch(char) {}

}  // namespace folvane
