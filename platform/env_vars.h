// The environment variables the door reads: the one list, with a line on
// what each means. --help prints it; tests hold the manual page, the README
// and every TESSALY_ name in the sources to it, so none can be forgotten.
#pragma once

#include <span>
#include <string_view>

namespace folvane {

struct EnvVar {
  // As the manual writes it; a family ends in a placeholder: "X" for a drive
  // letter (TESSALY_DRIVE_C), "n" for a port number (TESSALY_COM2).
  std::string_view name;
  std::string_view meaning;  // one line
  // A family only: the stem real names start with, and the characters the
  // one character after it may be.
  std::string_view stem = {};
  std::string_view tails = {};
};

// Every variable, in the order the manual gives them.
std::span<const EnvVar> EnvVars();

// True when name is in the list: a fixed name, a family's member
// (TESSALY_DRIVE_Q, TESSALY_COM3), or the stem code builds the name on
// (TESSALY_DRIVE_, TESSALY_COM).
bool IsListedEnvVar(std::string_view name);

}  // namespace folvane
