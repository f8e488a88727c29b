// Which line is COMn, and what it speaks. TESSALY_COMn names it: a device
// path (default /dev/ttyS(n-1)), "stdio" (fds 0 and 1) or "fd:N" (a
// descriptor the host left open); without it, the handle the host's drop
// file gave. TESSALY_TELNET=1 (or a telnet handle that is a socket) puts
// telnet on it, TESSALY_CHARSET the caller's character set. The rules are
// pure functions; ChooseLineFromEnvironment puts them together.
#pragma once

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
  bool telnet = false;     // the drop file says telnet
  bool inherited = false;  // the handle is a descriptor the door was started with
  bool socket = false;     // ... and it is a socket
};
// Looks at the handle now, before the door opens anything of its own.
HostLine ExamineHostLine(int handle, bool telnet);
// Whether `fd` is a descriptor this process was started with: open and not
// close-on-exec (everything the door opens itself is close-on-exec).
bool InheritedDescriptor(int fd);
bool IsSocket(int fd);

// The line chosen for COMn and how.
struct LineChoice {
  enum Source { kVariable, kHost, kHostFallback, kDefault } source = kDefault;
  LineName name;
  bool telnet = false;
  LineCharset charset = LineCharset::kCp437;
};
// TESSALY_COMn wins when set (`variable` non-null); else a host handle that
// is an inherited descriptor is the line (telnet on it when the drop file
// says so and it is a socket), 0 and 1 mean standard input and output, and
// any other handle (-1, not open) falls back to standard input and output;
// without a host line, the port's default device. `env_telnet` is TESSALY_TELNET=1.
// The charset is left at CP437.
LineChoice ChooseLine(const char* variable, int port, const HostLine* host, bool env_telnet);

// The choice for COMn from the environment and the host's line (null: none).
// Throws RunTimeError (68) for a TESSALY_COMn or TESSALY_CHARSET it cannot use.
LineChoice ChooseLineFromEnvironment(int port, const HostLine* host);

// "COM1 fd:5 from the drop file (handle 5)": the line and how it was chosen,
// for the diagnostic log.
std::string DescribeChoice(const LineChoice& choice, int port, const HostLine& host);

}  // namespace folvane
