// The door's end of the console socket. It listens on its node's socket and
// serves queries and one attached console inside the door's own waits: no
// thread and no timer; the listening descriptor sits in the clock's poll and
// Service() runs before every wait, so an idle door with nothing attached
// costs nothing.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/linux_clock.h"

namespace folvane {

class AttachServer {
 public:
  struct NodeInfo {
    int node = 0;
    int minutes_left = 0;
    std::string name;  // CP437, as the drop file gave it
  };
  struct Hooks {
    std::function<NodeInfo()> info;
    // Brings a console up on the terminal fd (taken over in every case):
    // "" when it is up, else why not (sent to the attaching side).
    std::function<std::string(int fd, const std::string& term)> attach;
    // Takes the attached console down: the attaching side has gone.
    std::function<void()> detach;
    // One line for the diagnostic log.
    std::function<void(const std::string&)> log;
  };

  AttachServer(LinuxClock& clock, Hooks hooks);
  ~AttachServer();
  AttachServer(const AttachServer&) = delete;
  AttachServer& operator=(const AttachServer&) = delete;

  // Creates dir (0700) if needed and listens on the node's socket (0600),
  // replacing a stale one. False, said in the log, when dir is not safe, the
  // socket cannot be made, or a live door already listens there.
  bool Listen(const std::string& dir, int node);
  // The same in the first of dirs that is safe or can be made so; each place
  // passed over is said in the log, and so is the one taken after it.
  bool Listen(const std::vector<std::string>& dirs, int node);
  const std::string& Path() const { return path_; }
  bool Attached() const { return attached_fd_ >= 0; }

  // Accepts and answers what has arrived; notices the attached side leaving.
  void Service();
  // The same before a wait, for only the sockets the clock's last wait saw
  // ready (and connections it accepts now): no system call when nobody called.
  void ServeReady();
  // Tells the attached side its terminal is its own again, and why; closes
  // the connection (the console must already be down).
  void EndAttached(const std::string& why);
  // Ends everything and removes the socket (only if it is still ours).
  void Close();

  static constexpr int kMaxPending = 4;

 private:
  uint64_t polls_seen_ = 0;  // the clock's wait polls already served
  // What keeps dir from holding the socket (made 0700 when missing), or "".
  std::string DirProblem(const std::string& dir);
  bool ListenIn(const std::string& dir, int node);
  void Accept();
  // Reads a pending connection's request; false when it is done with.
  bool ServePending(int fd);
  // The connections still saying hello that the last wait found ready; the
  // first `known` were there before it.
  void ServePendingReady(size_t known);
  void ServeAttached();
  void Send(int fd, const std::string& packet);
  void Drop(int fd);

  LinuxClock& clock_;
  Hooks hooks_;
  int node_ = 0;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  int listen_fd_ = -1;
  int attached_fd_ = -1;
  std::vector<int> pending_;
};

}  // namespace folvane
