/*
 * Keeps the table of variables and matches names against it. A fixed name must match whole, while
 * a family is also matched by its stem plus at most one character from its tails.
 */
#include "platform/env_vars.h"

#include <array>

namespace folvane {
namespace {

constexpr std::array kEnvVars = {
    EnvVar{"TESSALY_DRIVE_X", "directory that stands for DOS drive X: in every path",
           "TESSALY_DRIVE_", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    EnvVar{"TESSALY_COMn", "COMn's line: a device (/dev/ttyS(n-1)), stdio or fd:N", "TESSALY_COM", "1234"},
    EnvVar{"TESSALY_CONSOLE", "with the line on stdio: the sysop's console terminal"},
    EnvVar{"TESSALY_TELNET", "1: the line speaks telnet"},
    EnvVar{"TESSALY_CHARSET", "the caller's character set: cp437 (default) or utf-8"},
    EnvVar{"TESSALY_NODE", "the node a host's wrapper runs: no console on its terminal"},
    EnvVar{"TESSALY_LOG", "diagnostic log file (default: syslog, ident folvane)"},
    EnvVar{"TESSALY_ATTACH_DIR", "console socket folder (default $XDG_RUNTIME_DIR/folvane)"},
    EnvVar{"SBBSNODE", "Synchronet's node directory (a goodbye leaves hangup.now)"},
    EnvVar{"SHELL", "the sysop's shell for F5 (default /bin/sh)"},
    EnvVar{"TERM", "type of the local console's (or attaching) terminal"},
    EnvVar{"XDG_RUNTIME_DIR", "where the default console socket folder is made"},
    EnvVar{"TMPDIR", "without XDG_RUNTIME_DIR: holds the socket folder (or /tmp)"},
    EnvVar{"HOME", "holds .folvane, the socket folder when TMPDIR's is taken"},
};

}  // namespace

std::span<const EnvVar> EnvVars() { return kEnvVars; }

bool IsListedEnvVar(std::string_view name) {
  for (const EnvVar& v : kEnvVars) {
    // Also accepts the placeholder spelling, so TESSALY_COMn is listed though n is not among the
    // tails.
    if (name == v.name) return true;
    // Without the empty-stem test the empty name would count as listed, because every string
    // starts with an empty stem.
    if (v.stem.empty() || !name.starts_with(v.stem)) continue;
    std::string_view tail = name.substr(v.stem.size());
    // TESSALY_COM3 leaves "3", which is in "1234"; TESSALY_COM12 leaves two characters and is
    // refused.
    if (tail.empty() || (tail.size() == 1 && v.tails.find(tail[0]) != std::string_view::npos)) return true;
  }
  return false;
}

}  // namespace folvane
