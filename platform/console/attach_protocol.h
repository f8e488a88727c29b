// The console socket: where each node's socket lives, the checks both sides
// make on its directory, and the few messages that pass over it (a query, an
// attach with the terminal's descriptor, and the replies). Pure rules; the
// sockets themselves are in attach_server and reader/console_client.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvane {

// Where a node makes its sockets' directory, in the order it tries:
// TESSALY_ATTACH_DIR alone when it is set; else "folvane" in
// $XDG_RUNTIME_DIR; else "folvane-<uid>" in $TMPDIR or /tmp, then ".folvane"
// in $HOME, for when another user holds the first (a shared temporary
// directory lets anyone make that name first; the home is the user's).
std::vector<std::string> AttachDirChoices(const std::function<const char*(const char*)>& getenv, uid_t uid);

// Every directory a node may listen in, for a client that cannot know the
// node's environment: TESSALY_ATTACH_DIR alone when it is set (a node given
// it listens nowhere else), else "folvane" in $XDG_RUNTIME_DIR,
// "folvane-<uid>" in $TMPDIR and in /tmp, and ".folvane" in $HOME, each
// once, in that order.
std::vector<std::string> AttachDirs(const std::function<const char*(const char*)>& getenv, uid_t uid);

// The console is 80x25: why a terminal of rows x columns is too small, or ""
// when it is big enough (or its size is not known: 0).
std::string ConsoleSizeProblem(int rows, int columns);

// What is wrong with the directory as lstat found it, or "" when it will do:
// a real directory (not a link), owned by uid, open to nobody else.
std::string AttachDirProblem(const struct stat& st, uid_t uid);

// A node's socket name ("node7"), and the node a name stands for (0: none).
std::string NodeSocketName(int node);
int NodeOfSocketName(std::string_view name);

// A request from `folvane --list` (kQuery) or `folvane --attach` (kAttach,
// sent with the terminal's descriptor and the attaching side's TERM).
struct ConsoleRequest {
  enum Kind { kQuery, kAttach } kind = kQuery;
  std::string term;
};
// A reply: kInfo answers a query; kOk and kNo an attach; kBye ends an
// attached console (the terminal is the attaching side's again).
struct ConsoleReply {
  enum Kind { kInfo, kOk, kNo, kBye } kind = kOk;
  int node = 0;
  int minutes_left = 0;
  std::string text;  // the caller's name for kInfo, the reason for kNo and kBye
};

// Messages are whole packets; nullopt for anything that is not one of them.
std::string EncodeRequest(const ConsoleRequest& request);
std::optional<ConsoleRequest> ParseRequest(std::string_view packet);
std::string EncodeReply(const ConsoleReply& reply);
std::optional<ConsoleReply> ParseReply(std::string_view packet);

// A terminal type name ncurses may be given: letters, digits and . _ + -.
bool ValidTermName(std::string_view term);

// A CP437 text from the door (a caller's name) as UTF-8, every byte as the
// glyph a PC shows for it, so no control code reaches the terminal.
std::string PrintableText(std::string_view cp437);

// The largest packet either side sends or takes.
inline constexpr size_t kMaxConsolePacket = 512;

}  // namespace folvane
