// What goes to a console's terminal, written without ever blocking the
// session: a private non-blocking way to the terminal, a bounded queue of
// what it has not taken yet, and the time it last took something, so a
// terminal that stops reading can be let go instead of waited for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folvane {

class ConsoleOutput {
 public:
  // fd: the terminal (kept open by the caller). Writes go through a
  // description of its own opened non-blocking, or, where the terminal
  // cannot be opened again, through fd set non-blocking until destruction.
  // The terminal is stalled when output waits stall_seconds untaken.
  explicit ConsoleOutput(int fd, double stall_seconds = kStallSeconds);
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  // Queues data behind what is pending and writes what the terminal takes
  // now. Past kMaxPending nothing more is queued and the terminal counts as
  // stalled.
  void Write(std::string_view data);
  // Writes what is pending, as far as the terminal takes it now.
  void Flush();
  // The same, waiting up to `seconds` in all for the terminal to take it.
  void Drain(double seconds);
  bool Pending() const { return !pending_.empty(); }
  // Output has waited stall_seconds with nothing taken, the queue
  // overflowed, or the terminal is gone (what it would have shown is lost).
  bool Stalled() const;

  static constexpr double kStallSeconds = 5;
  static constexpr size_t kMaxPending = 256 * 1024;

 private:
  // Writes what the terminal takes now; how much that was.
  size_t WriteSome(std::string_view data);

  double stall_seconds_;
  int fd_ = -1;
  bool own_fd_ = false;  // a description of our own, else the caller's with O_NONBLOCK set
  int old_flags_ = -1;   // the caller's flags to put back
  std::string pending_;
  double waiting_since_ = 0;  // monotonic seconds: when pending output last made progress
  bool given_up_ = false;
};

}  // namespace folvane
