// Which line is COMn, and what it speaks. TESSALY_COMn names it: a device
// path (default /dev/ttyS(n-1)), "stdio" (fds 0 and 1) or "fd:N" (a
// descriptor the host left open); without it, the handle the host's drop
// file gave. TESSALY_TELNET=1 (or a telnet handle that is a socket) puts
// telnet on it, TESSALY_CHARSET the caller's character set. The rules are
// pure functions; ChooseLineFromEnvironment puts them together.
#pragma once

#include <functional>
#include <string>

#include "platform/charset.h"

namespace folvane {

// What TESSALY_COMn names.
struct LineName {
  enum Kind { kDevice, kStdio, kDescriptor, kInvalid } kind = kInvalid;
  std::string path;  // kDevice
  int fd = -1;       // kDescriptor
};
// `value` is the variable's text, or null when it is unset.
LineName ParseLineName(const char* value, int port);
// The same line gives the same key: a reopen keeps what the line has negotiated.
std::string LineKey(const LineName& name);

// The line the host's drop file named, as this process found its handle.
struct HostLine {
  int handle = -1;
  bool telnet = false;     // the drop file says telnet (comm type 2), else serial (1)
  bool inherited = false;  // the handle is a descriptor the door was started with
  bool socket = false;     // ... and it is a socket
  bool terminal = false;   // ... and it is a terminal (a serial device, a pty)
  bool open = false;       // open here at all, inherited or the door's own
  std::string what;        // what an open handle is, in words ("a regular file")
  bool raw_host = false;   // the host's sockets carry no telnet (Synchronet's passthru)
};
// Looks at the handle now, before the door opens anything of its own.
// Under Synchronet (SBBSNODE set) its sockets are raw.
HostLine ExamineHostLine(int handle, bool telnet);
// Whether `fd` is a descriptor this process was started with: open and not
// close-on-exec (everything the door opens itself is close-on-exec).
bool InheritedDescriptor(int fd);
bool IsSocket(int fd);
// What an open descriptor is, in words: "a socket", "a terminal", "a regular
// file", "a directory", "a pipe", "a character device", ...
std::string DescriptorKind(int fd);

// The line chosen for COMn and how.
struct LineChoice {
  enum Source { kVariable, kHost, kHostFallback, kDefault } source = kDefault;
  LineName name;
  bool telnet = false;
  LineCharset charset = LineCharset::kCp437;
  std::string refused;  // why the host's handle cannot be the line (then nothing is chosen)
};
// TESSALY_COMn wins when set (`variable` non-null). Else the host's handle:
// 0 and 1 mean standard input and output; -1 or one not open here falls
// back to them; an inherited socket (comm type 2) or terminal (type 1) is
// the line, with telnet on a socket the drop file says speaks it (never on a
// raw host's); anything else (standard error, one of the door's own, a file,
// a directory, a pipe, a socket for type 1) is refused. Without a host line,
// the port's default device. `env_telnet` is TESSALY_TELNET=1. The charset
// is left at CP437.
LineChoice ChooseLine(const char* variable, int port, const HostLine* host, bool env_telnet);

// The port whose line the environment names: `port` when TESSALY_COM<port>
// is set, else the lowest n with TESSALY_COMn set (a host's wrapper sets all
// four), 0 when none is.
int NamedPort(int port, const std::function<const char*(const char*)>& getenv);

// The choice for COMn from the environment and the host's line (null: none).
// Throws RunTimeError (68) for a TESSALY_COMn or TESSALY_CHARSET it cannot
// use, and for a host's handle that is refused.
LineChoice ChooseLineFromEnvironment(int port, const HostLine* host);

// "COM1 fd:5 from the drop file (handle 5)": the line and how it was chosen,
// for the diagnostic log.
std::string DescribeChoice(const LineChoice& choice, int port, const HostLine& host);

}  // namespace folvane
