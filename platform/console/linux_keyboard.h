// The sysop's keys on Linux: raw reads from the console terminal's descriptor,
// decoded into PC keys. The descriptor is watched by the clock so waits wake
// on a key, and read when the wait saw bytes there (between waits, a few
// times a second); a trailing ESC waits a moment for the rest of its sequence.
#pragma once

#include <termios.h>

#include <deque>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/linux/linux_clock.h"

namespace folvane {

class LinuxKeyboard : public Keyboard {
 public:
  // fd stays the caller's to close; clock may be null (no waking).
  LinuxKeyboard(int fd, LinuxClock* clock);
  ~LinuxKeyboard() override;

  std::optional<Key> NextKey() override;
  // The console is gone (end of file, hang-up): no key will come again.
  bool AtEnd() const { return at_end_; }

  // Raw mode on the terminal: no echo, no line editing, no signals, CR stays
  // CR; output settings untouched. The first call keeps the modes to give back.
  bool MakeRaw();
  // Gives the modes kept by MakeRaw back (idempotent).
  void RestoreModes();

  // How long a trailing ESC waits for the rest of its sequence.
  static constexpr int kEscWaitMs = 25;
  // Between waits (long output), the descriptor is looked at this often.
  static constexpr double kLookSeconds = 1.0 / 30;

 private:
  // Reads what is there (waiting at most wait_ms for the first byte).
  bool ReadSome(int wait_ms);
  // Whether to look at the descriptor now: the clock's last poll() saw bytes
  // there, or nothing has looked at it for kLookSeconds.
  bool WorthALook();

  int fd_;
  LinuxClock* clock_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  bool at_end_ = false;
  uint64_t polls_seen_ = 0;
  double last_look_ = -1e300;
  bool ready_ = false;
  bool have_modes_ = false;
  bool raw_ = false;
  termios saved_{};
};

}  // namespace folvane
