// folvane --check CONFIG: the configuration and the magazine read as a
// session reads them, each problem printed as "file:line: message". Writes
// nothing; needs no drop file and no line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text_check.h"
#include "platform/file_system.h"

namespace folvane {

// folvane --check CONFIG: the findings on out, the exit code (0 clean, 1
// with findings, 2 for a command line that is not "--check CONFIG").
int RunCheckCommand(FileSystem& files, int argc, char** argv, std::FILE* out, std::FILE* err);

// Every finding for the configuration of a command line's path (not empty),
// in the order of the files: the configuration, the index, the issues.
std::vector<Finding> CheckMagazine(FileSystem& files, std::string_view configPath);

// Prints the findings to out (a line saying so when there are none) and
// returns the exit code: 0 clean (notes alone included), 1 with findings.
int ReportFindings(const std::vector<Finding>& findings, std::string_view configPath, std::FILE* out);

// The issue (1 to 10) an index line offers: its first word, colour marks
// left out, is the number ("3", "3.", "3)", "[3]", "#3"); 0 for none.
int OfferedIssue(std::string_view indexLine);

}  // namespace folvane
