/*
 * Answers what the door asks of its surroundings: whether a termination signal has arrived, which
 * node the environment names, and whether the host will hang up the line. That last question has a
 * side effect, since it leaves a request file in the node directory.
 */
#include "platform/linux/linux_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/hot_path.h"
#include "platform/linux/signals.h"

namespace folvane {

int NodeOfText(const char* text) {
  if (!text) return 0;
  std::string_view t = text;
  // Five digits at most keep atoi within int; the range check after it then turns 32768 into 0.
  if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  int n = std::atoi(text);
  return n <= 32767 ? n : 0;
}

std::string HangUpRequestPath(const std::string& node_dir) {
  std::string path = node_dir;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "hangup.now";
}

FOLVANE_HOT bool LinuxSystem::TerminationRequested() { return LineSignalSeen(clock_); }

int LinuxSystem::WrapperNode() { return NodeOfText(std::getenv("TESSALY_NODE")); }

bool LinuxSystem::HostHangUp() {
  const char* node_dir = std::getenv("SBBSNODE");
  if (!node_dir || !*node_dir) return false;
  // The host's own request file: never through a link someone planted there.
  const std::string path = HangUpRequestPath(node_dir);
  int fd;
  do fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A failure is only logged: true means that a node directory is configured, not that the file
    // was left.
    DiagLog("hang-up: cannot leave " + path + " for Synchronet: " + std::strerror(errno));
    return true;
  }
  close(fd);
  return true;
}

}  // namespace folvane
