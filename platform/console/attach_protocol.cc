/*
 * Turns environment values, directory attributes and packet bytes into answers, with the
 * environment and the stat result handed in by the caller. A packet is kTag, a verb and fields
 * split by single blanks; free text comes last so that it may hold blanks itself. The parsers
 * check size and tag, peel off words with Word, and give nullopt unless the whole packet fits one
 * message. AttachDirs has to contain every directory AttachDirChoices can return for the same
 * environment, in the same order, or a client would miss a node.
 */
#include "platform/console/attach_protocol.h"

#include <algorithm>

#include <charconv>

#include "platform/charset.h"
#include "platform/key_decoder.h"
#include "platform/text_grid.h"

namespace folvane {
namespace {

// The trailing blank is part of the tag, so "FVC1" alone is refused and what follows the tag
// starts at the verb.
constexpr std::string_view kTag = "FVC1 ";
constexpr size_t kMaxTermName = 64;

// A decimal number of 1 to 5 digits, the whole text.
std::optional<int> Number(std::string_view s) {
  // Five digits are at most 99999, so the value cannot overflow an int.
  if (s.empty() || s.size() > 5) return std::nullopt;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars reads "-1" as a number, hence the sign test; the end test refuses "1x".
  if (ec != std::errc() || end != s.data() + s.size() || s[0] == '-' || s[0] == '+') return std::nullopt;
  return v;
}

// Splits off the first word (up to a blank, or all of s).
std::string_view Word(std::string_view& s) {
  // Only one blank is removed, so further blanks stay in s as text. "OK" and "OK " both leave s
  // empty; a caller that must tell them apart has to look at the packet itself.
  size_t blank = s.find(' ');
  std::string_view w = s.substr(0, blank);
  s = blank == std::string_view::npos ? std::string_view{} : s.substr(blank + 1);
  return w;
}

// ".folvane" in $HOME, or "" when the home is not an absolute path (or is /).
std::string HomeAttachDir(const std::function<const char*(const char*)>& getenv) {
  const char* home = getenv("HOME");
  // An empty HOME fails here too, since its first character is the terminating zero.
  if (!home || *home != '/' || std::string_view(home) == "/") return {};
  return std::string(home) + "/.folvane";
}

}  // namespace

std::vector<std::string> AttachDirChoices(const std::function<const char*(const char*)>& getenv, uid_t uid) {
  const char* named = getenv("TESSALY_ATTACH_DIR");
  if (named && *named) return {named};
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // This returns without a temporary or home fallback. A relative path counts as unset.
  if (runtime && *runtime == '/') return {std::string(runtime) + "/folvane"};
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  std::vector<std::string> dirs = {base + "/folvane-" + std::to_string(uid)};
  if (std::string home = HomeAttachDir(getenv); !home.empty()) dirs.push_back(home);
  return dirs;
}

std::vector<std::string> AttachDirs(const std::function<const char*(const char*)>& getenv, uid_t uid) {
  std::vector<std::string> dirs;
  auto add = [&dirs](std::string dir) {
    // Compared as text, the first place wins: with TMPDIR=/tmp and uid 5, "/tmp/folvane-5" is
    // added once.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  };
  const char* named = getenv("TESSALY_ATTACH_DIR");
  if (named && *named) return {named};
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') add(std::string(runtime) + "/folvane");
  const std::string mine = "/folvane-" + std::to_string(uid);
  const char* tmp = getenv("TMPDIR");
  if (tmp && *tmp == '/') add(tmp + mine);
  add("/tmp" + mine);
  if (std::string home = HomeAttachDir(getenv); !home.empty()) add(home);
  return dirs;
}

std::string ConsoleSizeProblem(int rows, int columns) {
  // One unknown dimension is enough to accept. The arguments are rows first, but the message puts
  // columns first: (24, 80) reads "80x24".
  if (rows <= 0 || columns <= 0 || (rows >= kScreenRows && columns >= kScreenColumns)) return {};
  return "the console needs a terminal of " + std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) +
         " at least; this one is " + std::to_string(columns) + "x" + std::to_string(rows);
}

std::string AttachDirProblem(const struct stat& st, uid_t uid) {
  // Works only on an lstat result; stat would describe the link's target. The texts continue a
  // sentence that DirProblem begins with the path.
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "is not a directory";
  if (st.st_uid != uid) return "belongs to another user";
  // The mask is 0077: 0710 leaves 0010 and is refused, while 0500 leaves nothing and passes.
  if (st.st_mode & (S_IRWXG | S_IRWXO)) return "is open to other users (it must be 0700)";
  return {};
}

std::string NodeSocketName(int node) { return "node" + std::to_string(node); }

int NodeOfSocketName(std::string_view name) {
  if (!name.starts_with("node")) return 0;
  std::string_view digits = name.substr(4);
  // Refusing a leading zero keeps one name per node: "node01" is not node 1.
  if (digits.empty() || digits[0] == '0') return 0;
  return Number(digits).value_or(0);
}

bool ValidTermName(std::string_view term) {
  if (term.empty() || term.size() > kMaxTermName) return false;
  for (char c : term) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string EncodeRequest(const ConsoleRequest& request) {
  std::string s(kTag);
  if (request.kind == ConsoleRequest::kQuery) return s + "QUERY";
  return s + "ATTACH " + request.term;
}

std::optional<ConsoleRequest> ParseRequest(std::string_view packet) {
  if (packet.size() > kMaxConsolePacket || !packet.starts_with(kTag)) return std::nullopt;
  std::string_view rest = packet.substr(kTag.size());
  std::string_view verb = Word(rest);
  // Word swallows the blank of "QUERY ", leaving rest empty, so the packet's last byte is checked
  // as well.
  if (verb == "QUERY" && rest.empty() && packet.back() != ' ') return ConsoleRequest{ConsoleRequest::kQuery, {}};
  if (verb == "ATTACH" && ValidTermName(rest)) return ConsoleRequest{ConsoleRequest::kAttach, std::string(rest)};
  return std::nullopt;
}

std::string EncodeReply(const ConsoleReply& reply) {
  std::string s(kTag);
  switch (reply.kind) {
    case ConsoleReply::kInfo:
      s += "INFO " + std::to_string(reply.node) + " " + std::to_string(reply.minutes_left) + " " + reply.text;
      break;
    case ConsoleReply::kOk: s += "OK"; break;
    case ConsoleReply::kNo: s += "NO " + reply.text; break;
    case ConsoleReply::kBye: s += "BYE " + reply.text; break;
  }
  // The numbers come before the text, so a cut at 512 bytes costs only the end of the text;
  // ParseReply would refuse a longer packet whole.
  if (s.size() > kMaxConsolePacket) s.resize(kMaxConsolePacket);
  return s;
}

std::optional<ConsoleReply> ParseReply(std::string_view packet) {
  if (packet.size() > kMaxConsolePacket || !packet.starts_with(kTag)) return std::nullopt;
  std::string_view rest = packet.substr(kTag.size());
  // Taken before Word removes the blank: "NO " is a reply with an empty reason, "NO" is none.
  bool has_rest = rest.find(' ') != std::string_view::npos;
  std::string_view verb = Word(rest);
  ConsoleReply r;
  if (verb == "OK" && !has_rest) {
    r.kind = ConsoleReply::kOk;
  } else if (verb == "NO" && has_rest) {
    r.kind = ConsoleReply::kNo;
    r.text = rest;
  } else if (verb == "BYE" && has_rest) {
    r.kind = ConsoleReply::kBye;
    r.text = rest;
  } else if (verb == "INFO" && has_rest) {
    // Separate statements, because each Word call moves rest on. "INFO 3 57 JANE DOE" gives 3,
    // then 57, and leaves "JANE DOE" with its blank.
    auto node = Number(Word(rest));
    auto left = Number(Word(rest));
    if (!node || !left) return std::nullopt;
    r.kind = ConsoleReply::kInfo;
    r.node = *node;
    r.minutes_left = *left;
    r.text = rest;
  } else {
    return std::nullopt;
  }
  return r;
}

std::string PrintableText(std::string_view cp437) {
  std::string out;
  // Unsigned, so that bytes from 128 up are not negative. ESC (0x1b) becomes U+2190, sent as E2 86
  // 90.
  for (unsigned char c : cp437) AppendUtf8(Cp437ToUnicode(c), out);
  return out;
}

}  // namespace folvane
