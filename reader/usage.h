// The command line's own answers, --help (-h) and --version: printed before
// anything of a session starts, so they need no configuration and touch no file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace folvane {

// "folvane " and the program's version.
std::string VersionText();

// The command line, each environment variable with its meaning, and where
// the README is (readme: its path, or empty when it is not installed).
std::string UsageText(std::string_view readme);

// The README installed beside the program (PREFIX/share/doc/folvane/README.md
// for PREFIX/bin/folvane), or empty when there is none.
std::string InstalledReadme();

// The first argument that starts with "--" and is no option of the
// program, or empty when there is none.
std::string UnknownOption(int argc, char** argv);

// "Usage: folvane CONFIG [/IRQ]; try folvane --help", for stderr when a
// session has no configuration path.
std::string_view UsageLine();

// An unknown option: "folvane: unknown option ...; try --help" on err, 2.
// A first argument of --help, -h or --version: the answer on out and the
// exit code (0, or 1 when it could not be written). Otherwise -1: the
// command line is a session's or another command's.
int AnswerInfoRequest(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace folvane
