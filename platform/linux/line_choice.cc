/*
 * Works out which device or descriptor serves a COM port, whether telnet runs on it and which
 * character set it uses. ChooseLineFromEnvironment reads the variables, passes them to ChooseLine
 * and turns a refusal or an unusable name into a run-time error. ChooseLine tries the variable,
 * then the host's handle, then the port's default device. The facts about the handle come from
 * ExamineHostLine, which has to run early: a number that is closed at start could later belong to
 * a descriptor the program opened itself.
 */
#include "platform/linux/line_choice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/run_time_error.h"

namespace folvane {
namespace {

bool TelnetRequested() {
  const char* v = std::getenv("TESSALY_TELNET");
  // Just the exact text "1" counts; "yes" or "01" leaves telnet off.
  return v && std::strcmp(v, "1") == 0;
}

// The host's handle as the line, or why it cannot be.
void ChooseHostLine(const HostLine& host, bool env_telnet, LineChoice& c) {
  const std::string handle = "the drop file's handle " + std::to_string(host.handle);
  // Standard I/O is the starting answer; the code below replaces it once the handle has passed or
  // failed its checks.
  c.source = LineChoice::kHost;
  c.name.kind = LineName::kStdio;
  c.telnet = env_telnet || (host.telnet && host.socket && !host.raw_host);
  if (host.handle == STDIN_FILENO || host.handle == STDOUT_FILENO) return;  // standard I/O by design
  if (host.handle < 0 || !host.open) {
    c.source = LineChoice::kHostFallback;
    // The drop file's telnet flag described a handle that is not here, so on the fallback only
    // TESSALY_TELNET counts.
    c.telnet = env_telnet;
    return;
  }
  // This check comes first because descriptor 2 is often an inherited terminal, which would
  // otherwise pass as a serial line.
  if (host.handle == STDERR_FILENO) {
    c.refused = handle + " is standard error, never the caller's line";
  } else if (!host.inherited) {
    c.refused = handle + " is one of the door's own descriptors, not one the host left open";
  } else if (host.telnet && !host.socket) {
    c.refused = handle + " is " + host.what + "; a telnet handle (comm type 2) must be a socket";
  } else if (!host.telnet && !host.terminal) {
    c.refused = handle + " is " + host.what + "; a serial handle (comm type 1) must be a terminal or serial device";
  }
  if (!c.refused.empty()) {
    c.name.kind = LineName::kInvalid;
    return;
  }
  c.name.kind = LineName::kDescriptor;
  c.name.fd = host.handle;
}

}  // namespace

// The result starts as kInvalid, so a return without setting a kind reports a bad name. Null
// (unset) gives the default device, while an empty string stays invalid.
LineName ParseLineName(const char* value, int port) {
  LineName s;
  if (!value) {
    s.kind = LineName::kDevice;
    s.path = "/dev/ttyS" + std::to_string(port - 1);
    return s;
  }
  std::string_view v = value;
  if (v == "stdio") {
    s.kind = LineName::kStdio;
  } else if (v.substr(0, 3) == "fd:") {
    std::string_view n = v.substr(3);
    // Nine digits at most: 999999999 still fits a 32-bit int, so atoi cannot overflow. A sign
    // fails the digit test, which rules out "fd:-3".
    if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string_view::npos) return s;
    s.kind = LineName::kDescriptor;
    s.fd = std::atoi(std::string(n).c_str());
  } else if (!v.empty()) {
    s.kind = LineName::kDevice;
    s.path = std::string(v);
  }
  return s;
}

// The "device " prefix keeps a path from matching the other kinds. Descriptor keys use the parsed
// number, so "fd:05" and "fd:5" share one key.
std::string LineKey(const LineName& name) {
  switch (name.kind) {
    case LineName::kDevice: return "device " + name.path;
    case LineName::kStdio: return "stdio";
    case LineName::kDescriptor: return "fd:" + std::to_string(name.fd);
    case LineName::kInvalid: break;
  }
  return "";
}

bool InheritedDescriptor(int fd) {
  if (fd < 0) return false;
  int flags = fcntl(fd, F_GETFD);
  return flags >= 0 && !(flags & FD_CLOEXEC);
}

bool IsSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string DescriptorKind(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return "not open";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  // Asked before S_ISCHR, since a terminal is a character device too and would get the vaguer
  // name.
  if (isatty(fd)) return "a terminal";
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  return "no line";
}

HostLine ExamineHostLine(int handle, bool telnet) {
  HostLine host;
  host.handle = handle;
  host.telnet = telnet;
  // Open but not inherited is how ChooseHostLine recognises one of the door's own descriptors. The
  // socket and terminal flags stay false for those, even when `what` says "a socket".
  host.open = handle >= 0 && fcntl(handle, F_GETFD) >= 0;
  host.inherited = InheritedDescriptor(handle);
  host.socket = host.inherited && IsSocket(handle);
  host.terminal = host.inherited && isatty(handle);
  if (host.open) host.what = DescriptorKind(handle);
  host.raw_host = std::getenv("SBBSNODE") != nullptr;
  return host;
}

// Being set is enough, even to an empty value. With port 1 and only TESSALY_COM2 set the result is
// 2; a port outside 1 to 4 goes straight to the search.
int NamedPort(int port, const std::function<const char*(const char*)>& getenv) {
  auto named = [&getenv](int n) { return getenv(("TESSALY_COM" + std::to_string(n)).c_str()) != nullptr; };
  if (port >= 1 && port <= 4 && named(port)) return port;
  for (int n = 1; n <= 4; ++n)
    if (named(n)) return n;
  return 0;
}

LineChoice ChooseLine(const char* variable, int port, const HostLine* host, bool env_telnet) {
  LineChoice c;
  c.telnet = env_telnet;
  // A variable that is set but unusable does not fall through to the host: its kInvalid name is
  // handed back for the caller to report.
  if (variable) {
    c.source = LineChoice::kVariable;
    c.name = ParseLineName(variable, port);
  } else if (host) {
    ChooseHostLine(*host, env_telnet, c);
  } else {
    c.source = LineChoice::kDefault;
    c.name = ParseLineName(nullptr, port);
  }
  return c;
}

LineChoice ChooseLineFromEnvironment(int port, const HostLine* host) {
  std::string var = "TESSALY_COM" + std::to_string(port);
  LineChoice choice = ChooseLine(std::getenv(var.c_str()), port, host, TelnetRequested());
  // Tested before the kind, because a refused handle is kInvalid as well and the next message
  // would wrongly blame the variable.
  if (!choice.refused.empty()) Fail(kErrDeviceUnavailable, choice.refused);
  if (choice.name.kind == LineName::kInvalid) Fail(kErrDeviceUnavailable, var + ": not a device, stdio or fd:N");
  const char* charset_name = std::getenv("TESSALY_CHARSET");
  if (!ParseLineCharset(charset_name, &choice.charset))
    Fail(kErrDeviceUnavailable, std::string("TESSALY_CHARSET: \"") + charset_name + "\" is not cp437 or utf-8");
  return choice;
}

// The host's handle appears in the text just for the two host sources, so for the others `host`
// may be a default HostLine.
std::string DescribeChoice(const LineChoice& choice, int port, const HostLine& host) {
  std::string n = std::to_string(port);
  std::string s = "COM" + n + " ";
  switch (choice.name.kind) {
    case LineName::kDevice: s += choice.name.path; break;
    case LineName::kDescriptor: s += "fd:" + std::to_string(choice.name.fd); break;
    default: s += "stdio"; break;
  }
  std::string handle = std::to_string(host.handle);
  switch (choice.source) {
    case LineChoice::kVariable: s += " from TESSALY_COM" + n; break;
    case LineChoice::kHost: s += " from the drop file (handle " + handle + ")"; break;
    case LineChoice::kHostFallback:
      s += host.handle < 0 ? " (the drop file names no handle: standard input and output)"
                           : " (the drop file's handle " + handle + " is not open here: standard input and output)";
      break;
    case LineChoice::kDefault: s += " (the default for COM" + n + ")"; break;
  }
  return s;
}

}  // namespace folvane
