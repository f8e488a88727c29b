/*
 * Builds the version and help texts and answers a command line that asks for one of them.
 * AnswerInfoRequest checks the whole line for unknown options first, then looks at argv[1] alone;
 * a result of -1 hands the command line back to the caller with nothing printed. The help joins a
 * fixed synopsis, the EnvVars table and the place of the README, worked out from where the running
 * program lies.
 */
#include "reader/usage.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/env_vars.h"

#ifndef FOLVANE_VERSION
#error "FOLVANE_VERSION comes from the build (the project's version)"
#endif

namespace folvane {
namespace {

constexpr std::string_view kSynopsis =
    "Usage: folvane CONFIG [/IRQ]\n"
    "       folvane --check CONFIG\n"
    "       folvane --attach NODE | --list\n"
    "       folvane --help | -h\n"
    "       folvane --version\n"
    "\n"
    "Runs one session of the magazine door for the caller the BBS hands over.\n"
    "CONFIG is the configuration file (a DOS-style path such as C:\\DOORS\\FOLVANE.CFG\n"
    "is fine); /IRQ, one digit, gives the serial port's IRQ line. The exit code is 0:\n"
    "the BBS learns the outcome from the drop file written back, failures are\n"
    "logged in TESSLY.ERR in the current directory and in the diagnostic log.\n"
    "--check reads CONFIG and the magazine as a session would and prints each\n"
    "problem as file:line: message (exit 0 when clean, 1 with problems); it writes\n"
    "nothing and needs no drop file.\n"
    "--attach makes this terminal a running node's local console (Ctrl-] detaches);\n"
    "--list shows the nodes running.\n";

// Every option the program knows, in any position of its command line.
constexpr std::string_view kOptions[] = {"--help", "-h", "--version", "--check", "--attach", "--list"};

}  // namespace

std::string VersionText() { return std::string("folvane ") + FOLVANE_VERSION + "\n"; }

std::string UsageText(std::string_view readme) {
  std::string text(kSynopsis);
  text += "\nEnvironment:\n";
  size_t width = 0;
  // A first pass finds the longest name so that the meanings line up; it also keeps width + 2 -
  // size from wrapping below zero. With a longest name of 12, a name of 9 gets 5 blanks.
  for (const EnvVar& v : EnvVars()) width = std::max(width, v.name.size());
  for (const EnvVar& v : EnvVars()) {
    text += "  ";
    text += v.name;
    text.append(width + 2 - v.name.size(), ' ');
    text += v.meaning;
    text += '\n';
  }
  text += "\nThe manual page folvane(1) tells more; the README, with the set-up under each\nBBS host, is ";
  if (readme.empty()) {
    text += "README.md in the source tree.\n";
  } else {
    text += readme;
    text += ".\n";
  }
  return text;
}

std::string InstalledReadme() {
  char exe[PATH_MAX];
  // readlink adds no terminating zero, so the string below is built from the count n.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::filesystem::path bin = std::filesystem::path(std::string(exe, static_cast<size_t>(n))).parent_path();
  // /opt/f/bin/folvane gives /opt/f/bin, then /opt/f, then /opt/f/share/doc/folvane/README.md.
  std::filesystem::path readme = bin.parent_path() / "share/doc/folvane/README.md";
  std::error_code ec;
  // With ec, a failed lookup counts as no README instead of throwing.
  return std::filesystem::is_regular_file(readme, ec) ? readme.string() : "";
}

std::string_view UsageLine() { return "Usage: folvane CONFIG [/IRQ]; try folvane --help"; }

std::string UnknownOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Paths, /IRQ and single-dash words pass here; a bare "--" does not and is reported.
    if (!arg.starts_with("--")) continue;
    if (std::find(std::begin(kOptions), std::end(kOptions), arg) == std::end(kOptions)) return std::string(arg);
  }
  return {};
}

int AnswerInfoRequest(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (std::string unknown = UnknownOption(argc, argv); !unknown.empty()) {
    std::fprintf(err, "folvane: unknown option %s; try --help\n", unknown.c_str());
    return 2;
  }
  if (argc < 2) return -1;
  std::string_view arg = argv[1];
  std::string text;
  if (arg == "--help" || arg == "-h") {
    text = UsageText(InstalledReadme());
  } else if (arg == "--version") {
    text = VersionText();
  } else {
    return -1;
  }
  bool written = std::fputs(text.c_str(), out) >= 0;
  // fputs may only fill the buffer, so a full disk can first show at the flush. The flush stands
  // left of && so that it runs even after a failed write.
  written = std::fflush(out) == 0 && written;
  return written ? 0 : 1;
}

}  // namespace folvane
