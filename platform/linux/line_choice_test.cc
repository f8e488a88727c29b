/*
 * Runs the choosing rules over tables of cases. Host lines are filled in by hand and the
 * environment is a lambda, so no descriptor is opened and no real variable matters. Each table row
 * holds the inputs and the expected result, and its name or inputs are printed when a check fails.
 */
#include "platform/linux/line_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // The defaults show the shift by one: port 1 is ttyS0 and port 4 is ttyS3. In the invalid rows
  // path and fd must keep their initial values, so a rejected "fd:3x" leaves no 3 behind.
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
    // A null value cannot be made into a std::string, so the unset case gets a name of its own.
    std::string name = c.value ? c.value : "(unset)";
    EXPECT_EQ(c.kind, s.kind) << name;
    EXPECT_EQ(c.path, s.path) << name;
    EXPECT_EQ(c.fd, s.fd) << name;
  }
}

TEST(LineChoiceTest, ChoosesTheLine) {
  using S = LineChoice::Source;
  using K = LineName::Kind;
  // handle, telnet, inherited, socket, terminal, open, what, raw host
  const HostLine kSocket{7, true, true, true, false, true, "a socket"},
      kRawSocket{7, true, true, true, false, true, "a socket", true},
      kTelnetPty{7, true, true, false, true, true, "a terminal"},
      kSerial{7, false, true, false, true, true, "a terminal"},
      kSerialSocket{7, false, true, true, false, true, "a socket"},
      kFile{7, true, true, false, false, true, "a regular file"},
      kZero{7, false, true, false, false, true, "a character device"},
      kOwn{7, true, false, false, false, true, "a socket"}, kStderr{2, true, true, false, true, true, "a terminal"},
      kNotOpen{9, true, false, false, false, false, ""}, kNone{-1, true, false, false, false, false, ""},
      kStdin{0, false, true, false, true, true, "a terminal"};
  struct Case {
    const char* name;
    const char* variable;
    const HostLine* host;
    bool env_telnet;
    S source;
    K kind;
    int fd;
    bool telnet;
    const char* refused;  // the start of the reason, or "" when taken
  };
  // Several rows pin the order of the checks. kStderr is also a terminal marked telnet, yet the
  // expected reason is standard error, so that test must come before the one on type. kFile would
  // be refused by itself, but with "fd:4" set it is not looked at. kSerial with TESSALY_TELNET
  // gets telnet although it is no socket, because the variable overrides the drop file's rule.
  const Case kCases[] = {
      {"the variable wins over the host", "stdio", &kSocket, false, S::kVariable, K::kStdio, -1, false, ""},
      {"the variable wins over a bad handle", "fd:4", &kFile, true, S::kVariable, K::kDescriptor, 4, true, ""},
      {"a host socket with telnet", nullptr, &kSocket, false, S::kHost, K::kDescriptor, 7, true, ""},
      {"Synchronet's socket is raw", nullptr, &kRawSocket, false, S::kHost, K::kDescriptor, 7, false, ""},
      {"a serial terminal", nullptr, &kSerial, false, S::kHost, K::kDescriptor, 7, false, ""},
      {"TESSALY_TELNET on a host line", nullptr, &kSerial, true, S::kHost, K::kDescriptor, 7, true, ""},
      {"a handle not open: standard I/O", nullptr, &kNotOpen, false, S::kHostFallback, K::kStdio, -1, false, ""},
      {"handle -1: standard I/O, no telnet", nullptr, &kNone, false, S::kHostFallback, K::kStdio, -1, false, ""},
      {"handle 0 is standard I/O", nullptr, &kStdin, false, S::kHost, K::kStdio, -1, false, ""},
      {"no host line: the default device", nullptr, nullptr, false, S::kDefault, K::kDevice, -1, false, ""},
      {"a bad variable stays bad", "fd:x", &kSocket, false, S::kVariable, K::kInvalid, -1, false, ""},
      {"telnet on a terminal", nullptr, &kTelnetPty, false, S::kHost, K::kInvalid, -1, false,
       "the drop file's handle 7 is a terminal; a telnet handle (comm type 2) must be a socket"},
      {"a regular file", nullptr, &kFile, false, S::kHost, K::kInvalid, -1, false,
       "the drop file's handle 7 is a regular file; a telnet handle"},
      {"/dev/zero as a serial line", nullptr, &kZero, false, S::kHost, K::kInvalid, -1, false,
       "the drop file's handle 7 is a character device; a serial handle (comm type 1) must be a terminal"},
      {"a socket as a serial line", nullptr, &kSerialSocket, false, S::kHost, K::kInvalid, -1, false,
       "the drop file's handle 7 is a socket; a serial handle"},
      {"one of the door's own", nullptr, &kOwn, false, S::kHost, K::kInvalid, -1, false,
       "the drop file's handle 7 is one of the door's own descriptors"},
      {"standard error", nullptr, &kStderr, false, S::kHost, K::kInvalid, -1, false,
       "the drop file's handle 2 is standard error"},
  };
  for (const auto& c : kCases) {
    LineChoice got = ChooseLine(c.variable, 2, c.host, c.env_telnet);
    EXPECT_EQ(c.source, got.source) << c.name;
    EXPECT_EQ(c.kind, got.name.kind) << c.name;
    EXPECT_EQ(c.fd, got.name.fd) << c.name;
    EXPECT_EQ(c.telnet, got.telnet) << c.name;
    // The reason is cut to the length of the expected start, so a row need not spell out the whole
    // sentence.
    EXPECT_EQ(c.refused, got.refused.substr(0, std::string(c.refused).size())) << c.name;
    // An empty expected start would match whatever text came back, so this line separately demands
    // that there is no refusal.
    EXPECT_EQ(*c.refused == '\0', got.refused.empty()) << c.name;
  }
  // The table does not compare paths, so the default device for port 2 is checked here.
  EXPECT_EQ("/dev/ttyS1", ChooseLine(nullptr, 2, nullptr, false).name.path);
}

TEST(LineChoiceTest, TheNamedPortIsTheDropFilesOrTheLowestSet) {
  struct Case {
    std::vector<int> set;
    // Set variables, the port asked for, the port expected. Port 0 stands for no preference: with
    // all four set it gives 1, while port 3 gives 3. Port 1 with only 2 set falls to 2.
    int port, named;
  } const kCases[] = {
      {{}, 1, 0}, {{}, 0, 0}, {{1, 2, 3, 4}, 0, 1}, {{1, 2, 3, 4}, 3, 3}, {{2}, 1, 2}, {{3, 4}, 0, 3},
  };
  for (const Case& c : kCases) {
    // Stands in for the environment: a name in the row's set gets a value, the others null as if
    // unset. NamedPort looks just at null or not, so the text "stdio" has no effect.
    auto getenv = [&c](const char* name) -> const char* {
      for (int n : c.set)
        if (std::string(name) == "TESSALY_COM" + std::to_string(n)) return "stdio";
      return nullptr;
    };
    EXPECT_EQ(c.named, NamedPort(c.port, getenv)) << c.port << " with " << c.set.size() << " set";
  }
}

}  // namespace
}  // namespace folvane
