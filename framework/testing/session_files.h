// Builders for whole-session test trees: a configuration file, a 52-line
// DOOR.SYS and magazine files in a fixture's directory.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/testing/door_fixture.h"

namespace folvane {

// A typical local DOOR.SYS, one entry per line (index 0 is line 1).
std::vector<std::string> SampleDoorSys();
// Writes DOOR.SYS, the configuration file CONFIG.CFG (lines 1-4, then the
// given extra lines) and returns the command line that names it.
std::string WriteSessionFiles(DoorFixture& f, const std::vector<std::string>& doorSys,
                              const std::vector<std::string>& extraConfigLines);
// A fixture file of dropfiles/testdata.
std::string Testdata(const std::string& name);
// A DOS text with some lines (numbered from 1) replaced.
std::string WithLines(const std::string& bytes, const std::vector<std::pair<int, std::string>>& changes);
// Damaged forms of a DOS text, for what the readers refuse: the first n
// lines only; the same lines ended by LF alone; a Ctrl-Z after line n, or
// before the first place `text` stands, with the rest of the text behind it.
std::string FirstLines(const std::string& bytes, size_t n);
std::string LfOnly(const std::string& bytes);
std::string CtrlZAfterLine(const std::string& bytes, size_t n);
std::string CtrlZBefore(const std::string& bytes, std::string_view text);
// Text of n numbered plain lines "Line 1" ... in DOS form.
std::string NumberedLines(int n);

}  // namespace folvane
