#include "platform/line_codec.h"

#include "platform/hot_path.h"

namespace folvane {

FOLVANE_HOT void LineCodec::Encode(std::string_view door, std::string& wire) {
  if (charset_ == LineCharset::kUtf8) {
    if (!telnet_on_) {
      encoder_.Encode(door, wire);
      return;
    }
    scratch_.clear();
    encoder_.Encode(door, scratch_);
    door = scratch_;
  }
  // 255 is doubled after encoding: what goes on the wire is what telnet escapes.
  if (telnet_on_) {
    AppendTelnetEscaped(door, wire);
  } else {
    wire.append(door);
  }
}

FOLVANE_HOT void LineCodec::Decode(std::string_view wire, std::string& door) {
  if (telnet_on_) {
    // The telnet layer sees every byte first; its answers wait for TakeAnswers.
    scratch_.clear();
    telnet_.Filter(wire, charset_ == LineCharset::kUtf8 ? scratch_ : door);
    if (charset_ != LineCharset::kUtf8) return;
    wire = scratch_;
  }
  if (charset_ == LineCharset::kUtf8) {
    decoder_.Decode(wire, door);
  } else {
    door.append(wire);
  }
}

void LineCodec::Reset() {
  telnet_.Reset();
  encoder_.Reset();
  decoder_.Reset();
}

}  // namespace folvane
