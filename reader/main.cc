// The folvane program: folvane CONFIG [/IRQ]. Exit code 0 in every session.
// folvane --list and folvane --attach NODE reach the sessions running;
// --check CONFIG checks a configuration and its magazine; --help, --version
// and an unknown option are answered before anything else starts.
#include <cstdio>
#include <string>

#include "framework/startup.h"
#include "platform/console/linux_platform.h"
#include "platform/linux/posix_file_system.h"
#include "reader/check.h"
#include "reader/console_client.h"
#include "reader/qzread.h"
#include "reader/usage.h"
#include "status/status_bar.h"

int main(int argc, char** argv) {
  if (int code = folvane::AnswerInfoRequest(argc, argv, stdout, stderr); code >= 0) return code;
  if (argc > 1 && std::string_view(argv[1]) == "--check") {
    folvane::PosixFileSystem files;
    return folvane::RunCheckCommand(files, argc, argv, stdout, stderr);
  }
  if (argc > 1 && folvane::IsConsoleCommand(argv[1])) return folvane::RunConsoleCommand(argc, argv);
  folvane::LinuxPlatform linux_platform;
  folvane::Door door(linux_platform.Get());
  for (int i = 1; i < argc; ++i) {
    if (i > 1) door.command_line += ' ';
    door.command_line += argv[i];
  }
  int16_t irq = 0;
  // The error screen says it on the console; a door without one says it here too.
  if (folvane::ConfigPathAsTyped(door.command_line, irq).empty())
    std::fprintf(stderr, "%s\n", std::string(folvane::UsageLine()).c_str());
  // An attached console shows its detach key in place of the bar's help word.
  linux_platform.SetBarWord({folvane::kHelpWordRow, folvane::kHelpWordColumn, std::string(folvane::kHelpWord)});
  // The console socket answers for the session once StartDoor has armed its events.
  linux_platform.SetSessionInfo([&door]() -> std::optional<folvane::AttachServer::NodeInfo> {
    if (!door.session_started) return std::nullopt;
    return folvane::AttachServer::NodeInfo{door.session.NodeNumber, door.session.MinutesLeft, door.session.UserName};
  });
  try {
    folvane::RunDoorProgram(door, folvane::QzMain);
  } catch (...) {
    // Whatever happened, the terminal is given back and the BBS gets exit code 0.
  }
  linux_platform.Shutdown();
  return 0;
}
