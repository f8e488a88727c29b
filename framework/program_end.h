// The end of the program: EndProgram throws ProgramEnd, which only main (and
// the test fixture) catches, after the terminal is given back.
#pragma once

namespace folvane {

struct ProgramEnd {};

[[noreturn]] inline void EndProgram() { throw ProgramEnd{}; }

}  // namespace folvane
