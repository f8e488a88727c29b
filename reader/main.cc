// The folvane program: folvane CONFIG [/IRQ]. Exit code 0 in every session.
#include <cstdio>
#include <string>

#include "framework/startup.h"
#include "platform/linux/linux_platform.h"
#include "reader/qzread.h"
#include "reader/usage.h"

int main(int argc, char** argv) {
  if (int code = folvane::AnswerInfoRequest(argc, argv, stdout); code >= 0) return code;
  folvane::LinuxPlatform linux_platform;
  folvane::Door door(linux_platform.Get());
  for (int i = 1; i < argc; ++i) {
    if (i > 1) door.command_line += ' ';
    door.command_line += argv[i];
  }
  try {
    folvane::RunDoorProgram(door, folvane::QzMain);
  } catch (...) {
    // Whatever happened, the terminal is given back and the BBS gets exit code 0.
  }
  linux_platform.Shutdown();
  return 0;
}
