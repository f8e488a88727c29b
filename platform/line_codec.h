// The caller's line between the door's bytes and the wire: the UTF-8 edge
// (a caller that speaks UTF-8) and the telnet layer (a line that carries
// telnet), in the order the wire needs them. Going out, CP437 becomes UTF-8
// and then every 255 is doubled; coming in, telnet commands are taken out
// and then UTF-8 becomes CP437. With neither on, bytes pass as they are.
// State is kept across chunks both ways; the real line and the fake one
// both speak through it.
#pragma once

#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/telnet_filter.h"

namespace folvane {

class LineCodec {
 public:
  // What the line speaks. Keeps what was negotiated and half-read (a reopen
  // of the same line); Reset forgets it.
  void Configure(bool telnet, LineCharset charset) {
    telnet_on_ = telnet;
    charset_ = charset;
  }
  bool Telnet() const { return telnet_on_; }
  LineCharset Charset() const { return charset_; }

  // What the door says first on the line: the telnet opening, once per
  // connection (empty without telnet, and after the first time).
  std::string Opening() { return telnet_on_ ? telnet_.Opening() : std::string(); }

  // Door bytes to wire bytes, appended to `wire`.
  void Encode(std::string_view door, std::string& wire);
  // Wire bytes to door bytes, appended to `door`. The telnet answers they
  // call for wait here until TakeAnswers, at most one per option.
  void Decode(std::string_view wire, std::string& door);
  // Appends the answers owed to the caller, in the order they arose, to `wire`.
  void TakeAnswers(std::string& wire) { telnet_.TakeAnswers(wire); }
  // The caller asked for more answers than could be sent: a flood, which the line takes for a lost one.
  bool Flooded() const { return telnet_.Flooded(); }

  // Forgets half a received character (the input was thrown away).
  void DropPartialInput() { decoder_.Reset(); }
  // A new connection: nothing negotiated, nothing half-read, nothing owed.
  void Reset();

 private:
  bool telnet_on_ = false;
  LineCharset charset_ = LineCharset::kCp437;
  TelnetInput telnet_;
  Utf8Encoder encoder_;
  Utf8Decoder decoder_;
  std::string scratch_;  // the telnet layer's data on its way to the decoder
};

}  // namespace folvane
