/*
 * Pins the console socket's rules down with tables of inputs and exact results. The environment is
 * a map behind a lambda and a directory is a hand-filled struct stat, so nothing depends on the
 * machine or on the user running the tests; uid 5 stands in for that user. Packets are checked
 * from both sides: what the encoders write must parse back field for field, and near misses must
 * parse to nothing.
 */
#include "platform/console/attach_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>
#include <string>

namespace folvane {
namespace {

TEST(AttachDir, ANodeTriesTheTemporaryFolderThenTheHome) {
  using Dirs = std::vector<std::string>;
  struct Case {
    std::map<std::string, std::string> env;
    Dirs want;
  };
  // The rows follow the precedence down: a named directory hides the rest, a runtime directory
  // hides the temporary and home ones, and an empty name or a relative path counts as unset.
  // HOME=/ adds no second choice.
  const Case kCases[] = {
      {{{"TESSALY_ATTACH_DIR", "/srv/door/sock"}, {"XDG_RUNTIME_DIR", "/run/user/5"}, {"HOME", "/home/jd"}},
       {"/srv/door/sock"}},
      {{{"XDG_RUNTIME_DIR", "/run/user/5"}, {"HOME", "/home/jd"}}, {"/run/user/5/folvane"}},
      {{{"TESSALY_ATTACH_DIR", ""}, {"XDG_RUNTIME_DIR", "/run/user/5"}}, {"/run/user/5/folvane"}},
      {{}, {"/tmp/folvane-5"}},
      {{{"HOME", "/home/jd"}}, {"/tmp/folvane-5", "/home/jd/.folvane"}},
      {{{"TMPDIR", "/var/tmp"}, {"HOME", "/home/jd"}}, {"/var/tmp/folvane-5", "/home/jd/.folvane"}},
      {{{"XDG_RUNTIME_DIR", "relative"}, {"TMPDIR", "also-relative"}, {"HOME", "home"}}, {"/tmp/folvane-5"}},
      {{{"HOME", "/"}}, {"/tmp/folvane-5"}},
  };
  for (const auto& c : kCases) {
    // Like getenv, this tells a missing variable (null) from one set to empty. The pointer stays
    // valid because the map does not change while c is in use.
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    // The label takes the first wanted directory, so no row may have an empty list.
    EXPECT_EQ(c.want, AttachDirChoices(env, 5)) << c.want.front();
  }
}

// A client looks wherever a node may have made its directory: a node
// started by a host without XDG_RUNTIME_DIR listens in the temporary one,
// or in the home when another user held that.
TEST(AttachDir, TheClientLooksInEveryPlaceANodeMayListen) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> want;
  };
  // The same kinds of environment as above, but here the runtime directory hides nothing and /tmp
  // is searched even when TMPDIR names another place. TMPDIR=/tmp must not list that directory
  // twice.
  const Case kCases[] = {
      {{{"TESSALY_ATTACH_DIR", "/srv/door/sock"}, {"XDG_RUNTIME_DIR", "/run/user/5"}}, {"/srv/door/sock"}},
      {{{"XDG_RUNTIME_DIR", "/run/user/5"}}, {"/run/user/5/folvane", "/tmp/folvane-5"}},
      {{{"XDG_RUNTIME_DIR", "/run/user/5"}, {"TMPDIR", "/var/tmp"}},
       {"/run/user/5/folvane", "/var/tmp/folvane-5", "/tmp/folvane-5"}},
      {{{"TMPDIR", "/tmp"}}, {"/tmp/folvane-5"}},
      {{{"TESSALY_ATTACH_DIR", ""}, {"XDG_RUNTIME_DIR", "relative"}}, {"/tmp/folvane-5"}},
      {{{"TMPDIR", "/var/tmp"}, {"HOME", "/home/jd"}}, {"/var/tmp/folvane-5", "/tmp/folvane-5", "/home/jd/.folvane"}},
      {{{"XDG_RUNTIME_DIR", "/run/user/5"}, {"HOME", "/home/jd"}},
       {"/run/user/5/folvane", "/tmp/folvane-5", "/home/jd/.folvane"}},
  };
  for (const auto& c : kCases) {
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const std::vector<std::string> looked = AttachDirs(env, 5);
    EXPECT_EQ(c.want, looked) << c.want.front();
    // Every place the node may choose is looked in, in the node's order.
    auto at = looked.begin();
    // The search resumes from the last match, so a choice that stands earlier in looked is not
    // found and fails. With TMPDIR=/var/tmp and a home, the two choices match entries 0 and 2,
    // stepping over /tmp. After a miss, at is the end and later choices fail too.
    for (const std::string& choice : AttachDirChoices(env, 5)) {
      at = std::find(at, looked.end(), choice);
      EXPECT_NE(looked.end(), at) << choice;
    }
  }
}

TEST(ConsoleSize, EightyByTwentyFiveAtLeast) {
  EXPECT_EQ("", ConsoleSizeProblem(25, 80));
  EXPECT_EQ("", ConsoleSizeProblem(50, 132));
  EXPECT_EQ("", ConsoleSizeProblem(0, 0)) << "a size not known is not refused";
  // One row short, then one column short with rows to spare, so each dimension is tested alone.
  // The unequal numbers would also expose rows and columns printed in the wrong order.
  EXPECT_EQ("the console needs a terminal of 80x25 at least; this one is 80x24", ConsoleSizeProblem(24, 80));
  EXPECT_EQ("the console needs a terminal of 80x25 at least; this one is 79x40", ConsoleSizeProblem(40, 79));
}

TEST(AttachDir, OnlyAPrivateDirectoryOfOurOwnWillDo) {
  struct Case {
    mode_t mode;
    uid_t owner;
    bool ok;
  };
  // A single group or other bit (0710, 0701) is enough to refuse, while an owner without write
  // permission (0500) is accepted. The last three have private modes but the wrong file type.
  const Case kCases[] = {
      {S_IFDIR | 0700, 5, true},  {S_IFDIR | 0500, 5, true},   {S_IFDIR | 0710, 5, false},
      {S_IFDIR | 0701, 5, false}, {S_IFDIR | 0777, 5, false},  {S_IFDIR | 0700, 6, false},
      {S_IFLNK | 0700, 5, false}, {S_IFREG | 0600, 5, false},  {S_IFSOCK | 0600, 5, false},
  };
  for (const auto& c : kCases) {
    // Zeroed first, so only the mode and the owner set below differ between cases.
    struct stat st {};
    st.st_mode = c.mode;
    st.st_uid = c.owner;
    EXPECT_EQ(c.ok, AttachDirProblem(st, 5).empty()) << std::oct << c.mode << " owner " << c.owner;
  }
}

TEST(NodeSocketName, RoundTripsAndRejectsOtherNames) {
  for (int node : {1, 9, 10, 255, 32767}) EXPECT_EQ(node, NodeOfSocketName(NodeSocketName(node))) << node;
  // "node01" would be a second spelling of node 1, "node123456" has one digit more than Number
  // takes, and "." and ".." turn up in any directory listing.
  for (const char* name : {"node", "node0", "node01", "node-1", "node1x", "Node1", "x1", "node123456", ".", ".."})
    EXPECT_EQ(0, NodeOfSocketName(name)) << name;
}

TEST(ConsoleProtocol, RequestsRoundTrip) {
  auto query = ParseRequest(EncodeRequest({ConsoleRequest::kQuery, {}}));
  // ASSERT rather than EXPECT: the lines below dereference the optional, which is undefined when
  // it is empty.
  ASSERT_TRUE(query);
  EXPECT_EQ(ConsoleRequest::kQuery, query->kind);
  auto attach = ParseRequest(EncodeRequest({ConsoleRequest::kAttach, "xterm-256color"}));
  ASSERT_TRUE(attach);
  EXPECT_EQ(ConsoleRequest::kAttach, attach->kind);
  EXPECT_EQ("xterm-256color", attach->term);
}

TEST(ConsoleProtocol, RepliesRoundTrip) {
  // An empty name leaves the packet ending in a blank after the minutes, and a double or trailing
  // blank belongs to the name; all must come back unchanged.
  const ConsoleReply kReplies[] = {
      {ConsoleReply::kInfo, 3, 57, "JANE DOE"},
      {ConsoleReply::kInfo, 12, 0, ""},
      {ConsoleReply::kInfo, 1, 5, "NAME WITH  TWO BLANKS "},
      {ConsoleReply::kOk, 0, 0, ""},
      {ConsoleReply::kNo, 0, 0, "node 1 has a console attached already"},
      {ConsoleReply::kBye, 0, 0, "detached"},
  };
  for (const auto& r : kReplies) {
    auto got = ParseReply(EncodeReply(r));
    ASSERT_TRUE(got) << EncodeReply(r);
    EXPECT_EQ(r.kind, got->kind) << EncodeReply(r);
    EXPECT_EQ(r.node, got->node) << EncodeReply(r);
    EXPECT_EQ(r.minutes_left, got->minutes_left) << EncodeReply(r);
    EXPECT_EQ(r.text, got->text) << EncodeReply(r);
  }
}

TEST(ConsoleProtocol, AnythingElseIsRefused) {
  // Each is close to a valid request or plainly foreign. The 65-character name is one over the
  // limit. The last one gives its length, 11, to keep the zero byte; without it the string would
  // end there and be a valid query.
  const std::string kRequests[] = {
      "",
      "QUERY",
      "FVC1",
      "FVC1 ",
      "FVC1 QUERY ",
      "FVC1 QUERY extra",
      "FVC1 query",
      "FVC2 QUERY",
      "FVC1 ATTACH",
      "FVC1 ATTACH ",
      "FVC1 ATTACH xterm extra",
      "FVC1 ATTACH ../../etc/evil",
      "FVC1 ATTACH xterm\n",
      "FVC1 ATTACH " + std::string(65, 'x'),
      "FVC1 OK",
      "GET / HTTP/1.0\r\n\r\n",
      std::string("FVC1 QUERY\0", 11),
  };
  for (const auto& r : kRequests) EXPECT_FALSE(ParseRequest(r)) << r;
  // "OK" takes no text, while "NO" and "BYE" need at least the blank after the verb. The INFO rows
  // fail on a missing, non-numeric, negative or six-digit number.
  const std::string kReplies[] = {
      "", "FVC1 OK extra", "FVC1 NO", "FVC1 BYE", "FVC1 INFO", "FVC1 INFO 1", "FVC1 INFO 1 x NAME",
      "FVC1 INFO -1 5 NAME", "FVC1 INFO 1 123456 NAME", "FVC1 QUERY", "FVC0 OK", "OK",
  };
  for (const auto& r : kReplies) EXPECT_FALSE(ParseReply(r)) << r;
  // 12 bytes of tag and verb plus 512 make 524, over the packet limit as well as the name limit.
  EXPECT_FALSE(ParseRequest("FVC1 ATTACH " + std::string(kMaxConsolePacket, 'x')));
}

TEST(ConsoleProtocol, TermNames) {
  for (const char* ok : {"xterm", "xterm-256color", "screen.xterm-256color", "vt100", "rxvt-unicode+x", "a_b"})
    EXPECT_TRUE(ValidTermName(ok)) << ok;
  // Apart from the empty one, each holds a character outside the allowed set, such as a blank, a
  // slash or a control code.
  for (const char* bad : {"", "x y", "x/y", "../x", "x\x1b", "x\n", "x;rm"}) EXPECT_FALSE(ValidTermName(bad)) << bad;
}

TEST(PrintableText, ControlCodesBecomeGlyphs) {
  EXPECT_EQ("JANE DOE", PrintableText("JANE DOE"));
  // ESC, BEL, CR and LF from a drop file never reach the sysop's terminal as codes.
  EXPECT_EQ("\xe2\x86\x90[2J\xe2\x80\xa2\xe2\x99\xaa\xe2\x97\x99", PrintableText("\x1b[2J\x07\x0d\x0a"));
  // 0x81 is U+00FC in CP437, hence the two bytes C3 BC.
  EXPECT_EQ("M\xc3\xbcller", PrintableText("M\x81ller"));
}

}  // namespace
}  // namespace folvane
