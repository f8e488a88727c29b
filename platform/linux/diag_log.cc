#include "platform/linux/diag_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace folvane {
namespace {

std::string Printable(std::string_view line) {
  std::string out(line);
  // The cast keeps bytes from 0x80 up, such as UTF-8 text, from comparing as negative and turning
  // into "?".
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

std::string LocalNow() {
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

}  // namespace

std::string DiagFileLine(std::string_view when, long pid, std::string_view line) {
  return std::string(when) + " folvane[" + std::to_string(pid) + "]: " + Printable(line) + "\n";
}

DiagLogWriter::DiagLogWriter(const char* path) : path_(path ? path : "") {
  // Looked at once now, so that a refusal is said before any console or
  // line is taken up.
  if (!path_.empty()) AppendToFile({});
}

bool DiagLogWriter::AppendToFile(const std::string& text) {
  // A final symbolic link is never followed: one planted by another user
  // would have a door run as root append where only root may write.
  int fd;
  do fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader, or a device without its driver.
    Refuse(errno == ELOOP ? "a symbolic link" : errno == ENXIO ? "not a regular file" : std::strerror(errno));
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) Refuse("not a regular file");
  if (ok && !text.empty()) {
    ssize_t n;
    do n = write(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(text.size())) {
      if (n > 0 && ftruncate(fd, st.st_size) != 0) {
        // Nothing more can be done; the next line starts on its own anyway.
      }
    }
  }
  close(fd);
  return ok;  // a regular file: the line is there, or lost with a full disk
}

void DiagLogWriter::Refuse(const char* why) {
  if (refusal_said_) return;
  refusal_said_ = true;
  std::string line = "folvane: TESSALY_LOG " + Printable(path_) + ": " + why + "; logging to the system log\n";
  ssize_t n;
  do n = write(STDERR_FILENO, line.data(), line.size());
  while (n < 0 && errno == EINTR);
}

void DiagLogWriter::Write(std::string_view line) {
  last_to_file_ = !path_.empty() && AppendToFile(DiagFileLine(LocalNow(), getpid(), line));
  if (last_to_file_) return;
  if (!syslog_open_) {
    openlog("folvane", LOG_PID, LOG_USER);
    syslog_open_ = true;
  }
  syslog(LOG_NOTICE, "%s", Printable(line).c_str());
}

}  // namespace folvane
