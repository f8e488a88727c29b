// The reference programs' side of the line: the device opened raw.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The device opened read-write and made raw; -1 when it cannot be opened.
inline int OpenRawLine(const char* path) {
  int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}
