// The reference paging program: what the line allows at best. It replays a
// recording of what the door sent while paging an issue: the recording is cut
// after every continue prompt (the cut marker), and each piece goes out as one
// write after the caller's key, as the door would send it.
//   paging_reference DEVICE RECORDING MARKER
// It opens the device raw, sends "R" once, then for every request (bytes up
// to a CR) sends the first piece and one more piece per key read.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "raw_line.h"

namespace {

bool WriteAll(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t w = write(fd, s.data() + done, s.size() - done);
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::ifstream in(argv[2], std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  const std::string marker = argv[3];
  std::vector<std::string> pieces;
  for (size_t from = 0; from < all.size();) {
    size_t at = all.find(marker, from);
    size_t end = at == std::string::npos ? all.size() : at + marker.size();
    pieces.push_back(all.substr(from, end - from));
    from = end;
  }
  int fd = OpenRawLine(argv[1]);
  if (fd < 0) return 1;
  if (!WriteAll(fd, "R")) return 1;
  char c;
  for (;;) {
    do {
      if (read(fd, &c, 1) != 1) return 0;
    } while (c != '\r');
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0 && read(fd, &c, 1) != 1) return 0;
      if (!WriteAll(fd, pieces[i])) return 0;
    }
  }
}
