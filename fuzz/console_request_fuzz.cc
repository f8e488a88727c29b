// The door's end of the console socket over any packets a client may send:
// a real AttachServer listening in a directory of its own, a connection that
// sends the input's packets (split by @@FILE@@), with a descriptor passed
// along or not. Checked: the terminal is only taken for a packet that is
// exactly an attach request with one descriptor; every reply is a message of
// the protocol; every request that parses is encoded back to itself; and
// no descriptor is left open once the server has closed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_tree.h"
#include "platform/console/attach_protocol.h"
#include "platform/console/attach_server.h"
#include "platform/console/console_socket.h"
#include "platform/linux/linux_clock.h"

namespace {

using namespace folvane;

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// Every reply waiting on the connection must be one of the protocol's.
void CheckReplies(int sock) {
  char buf[kMaxConsolePacket + 1];
  for (;;) {
    ReceivedPacket got = ReceivePacket(sock, buf, sizeof buf, nullptr, false);
    if (got.size <= 0) return;
    if (got.cut || !ParseReply(std::string_view(buf, static_cast<size_t>(got.size))))
      FuzzFault("the server sent something that is not a reply");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::vector<std::string_view> packets = SplitParts(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (packets.size() > 8) packets.resize(8);
  const std::string& dir = EmptyWorkDir();
  const int open_before = OpenDescriptors();
  {
    LinuxClock clock;
    std::string taken_term;
    bool taken = false;
    AttachServer::Hooks hooks;
    hooks.info = [] { return AttachServer::NodeInfo{7, 42, "JANE \x1b[2J DOE\r\n"}; };
    hooks.attach = [&](int fd, const std::string& term) {
      close(fd);
      taken = true;
      taken_term = term;
      return (flags & 2) ? std::string("refused \x07 here") : std::string();
    };
    hooks.detach = [] {};
    hooks.log = [](const std::string&) {};
    AttachServer server(clock, hooks);
    if (!server.Listen(dir + "/sock", 7)) FuzzFault("the server cannot listen");
    sockaddr_un addr;
    SocketAddress(server.Path(), addr);
    int sock = -1;
    for (size_t i = 0; i < packets.size(); ++i) {
      // A connection of its own for each packet, or one for all of them.
      if (sock < 0 || (flags & 4)) {
        if (sock >= 0) close(sock);
        sock = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (connect(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
          FuzzFault("cannot connect");
      }
      const bool pass = (flags >> (3 + i % 5)) & 1;
      int passed = pass ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
      SendPacket(sock, packets[i], passed, false);
      if (passed >= 0) close(passed);
      taken = false;
      server.Service();
      CheckReplies(sock);
      if (auto request = ParseRequest(packets[i]); request && EncodeRequest(*request) != packets[i])
        FuzzFault("a request that parses does not encode back to itself");
      if (taken && (!pass || packets[i] != EncodeRequest({ConsoleRequest::kAttach, taken_term})))
        FuzzFault("the terminal was taken for something that is not an attach request with one descriptor");
    }
    if (sock >= 0) close(sock);
    server.Service();
    server.Close();
  }
  if (OpenDescriptors() != open_before) FuzzFault("a descriptor was left open");
  return 0;
}
