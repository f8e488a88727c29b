#include "platform/linux/line_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace folvane {
namespace {

TEST(LineChoiceTest, NamesTheLine) {
  struct Case {
    const char* value;
    int port;
    LineName::Kind kind;
    std::string path;
    int fd;
  };
  const Case kCases[] = {
      {nullptr, 1, LineName::kDevice, "/dev/ttyS0", -1},
      {nullptr, 4, LineName::kDevice, "/dev/ttyS3", -1},
      {"/dev/pts/7", 2, LineName::kDevice, "/dev/pts/7", -1},
      {"stdio", 1, LineName::kStdio, "", -1},
      {"fd:5", 1, LineName::kDescriptor, "", 5},
      {"fd:0", 1, LineName::kDescriptor, "", 0},
      {"fd:", 1, LineName::kInvalid, "", -1},
      {"fd:-3", 1, LineName::kInvalid, "", -1},
      {"fd:3x", 1, LineName::kInvalid, "", -1},
      {"fd:99999999999", 1, LineName::kInvalid, "", -1},
      {"", 1, LineName::kInvalid, "", -1},
  };
  for (const auto& c : kCases) {
    LineName s = ParseLineName(c.value, c.port);
    std::string name = c.value ? c.value : "(unset)";
    EXPECT_EQ(c.kind, s.kind) << name;
    EXPECT_EQ(c.path, s.path) << name;
    EXPECT_EQ(c.fd, s.fd) << name;
  }
}

TEST(LineChoiceTest, ChoosesTheLine) {
  using S = LineChoice::Source;
  using K = LineName::Kind;
  const HostLine kSocket{7, true, true, true}, kTelnetPty{7, true, true, false}, kSerial{7, false, true, false},
      kNotOpen{9, true, false, false}, kNone{-1, true, false, false}, kStdin{0, false, true, false};
  struct Case {
    const char* name;
    const char* variable;
    const HostLine* host;
    bool env_telnet;
    S source;
    K kind;
    int fd;
    bool telnet;
  };
  const Case kCases[] = {
      {"the variable wins over the host", "stdio", &kSocket, false, S::kVariable, K::kStdio, -1, false},
      {"the variable's telnet only", "fd:4", &kSocket, true, S::kVariable, K::kDescriptor, 4, true},
      {"a host socket with telnet", nullptr, &kSocket, false, S::kHost, K::kDescriptor, 7, true},
      {"telnet only on a socket", nullptr, &kTelnetPty, false, S::kHost, K::kDescriptor, 7, false},
      {"TESSALY_TELNET on a host line", nullptr, &kSerial, true, S::kHost, K::kDescriptor, 7, true},
      {"a handle not open: standard I/O", nullptr, &kNotOpen, false, S::kHostFallback, K::kStdio, -1, false},
      {"handle -1: standard I/O, no telnet", nullptr, &kNone, false, S::kHostFallback, K::kStdio, -1, false},
      {"handle 0 is standard I/O", nullptr, &kStdin, false, S::kHost, K::kStdio, -1, false},
      {"no host line: the default device", nullptr, nullptr, false, S::kDefault, K::kDevice, -1, false},
      {"a bad variable stays bad", "fd:x", &kSocket, false, S::kVariable, K::kInvalid, -1, false},
  };
  for (const auto& c : kCases) {
    LineChoice got = ChooseLine(c.variable, 2, c.host, c.env_telnet);
    EXPECT_EQ(c.source, got.source) << c.name;
    EXPECT_EQ(c.kind, got.name.kind) << c.name;
    EXPECT_EQ(c.fd, got.name.fd) << c.name;
    EXPECT_EQ(c.telnet, got.telnet) << c.name;
  }
  EXPECT_EQ("/dev/ttyS1", ChooseLine(nullptr, 2, nullptr, false).name.path);
}

}  // namespace
}  // namespace folvane
