// The reference line program: opens the device raw, sends one byte to say it
// is ready, then blocks in poll() and echoes every byte it receives.
#include <poll.h>
#include <unistd.h>

#include "raw_line.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = OpenRawLine(argv[1]);
  if (fd < 0) return 1;
  if (write(fd, "R", 1) != 1) return 1;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    if (p.revents & (POLLHUP | POLLERR)) return 0;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(fd, buf + done, n - done);
      if (w <= 0) return 0;
      done += w;
    }
  }
}
