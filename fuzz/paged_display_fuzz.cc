// An index and an issue of any bytes shown through the paged display and the
// output engine (colour markers, ANSI lines, long lines, paging) to a remote
// or local caller with or without ANSI, who answers every page prompt with
// Enter or leaves with "E". Input: a byte of settings, the page at which the
// caller says "E" (0: never), then the index and the issue split by
// kFuzzSplit. The display must end without ending the session, with the
// cursor in the text rows and, without ANSI lines, the status bar as the
// status bar draws it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/output.h"
#include "framework/prompts.h"
#include "framework/testing/door_fixture.h"
#include "fuzz/fuzz_tree.h"
#include "status/status_bar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  if (size < 2) return 0;
  const uint8_t settings = data[0];
  const uint8_t exitPage = data[1];
  std::vector<std::string_view> parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

  DoorFixture f;
  if (settings & 1) f.UseLocalSession(); else f.UseRemoteSession();
  f.s.AnsiDetected = (settings & 2) ? kYes16 : kNo16;
  f.s.AnsiGraphics = (settings & 4) ? kYes16 : kNo16;
  f.Write("QZ.IDX", parts[0]);
  if (parts.size() > 1) f.Write("QZ1", parts[1]);

  // One answer per prompt; far more than the pages a fuzz input can hold.
  std::string answers(exitPage == 0 ? 0 : exitPage - 1, '\r');
  if (exitPage != 0) answers += 'e';
  answers += std::string(8000, '\r');
  if (settings & 1) {
    f.keyboard.Type(answers);
  } else {
    f.serial.CallerSends(answers);
  }

  const bool ended = f.Run([](Door& door) {
    ClearScreen(door);
    ShowFile(door, "QZ.IDX", 0);
    ShowFile(door, "QZ1", (door.session.AnsiGraphics == kYes16) ? 1 : 0);
  });
  if (ended) FuzzFault("the display ended the session");
  if (f.s.CursorRow < 1 || f.s.CursorRow > kTextRows) FuzzFault("CursorRow " + std::to_string(f.s.CursorRow));
  // ANSI lines go to the console raw and may move the cursor and draw anywhere;
  // plain text stays in rows 1-23.
  const bool raw = std::string_view(reinterpret_cast<const char*>(data), size).find('\x1b') != std::string_view::npos;
  if (f.screen.Row() < 1 || f.screen.Row() > (raw ? kScreenRows : kTextRows))
    FuzzFault("screen row " + std::to_string(f.screen.Row()));
  const std::string bar = ScreenRows(f.screen, kStatusBarTop, kStatusBarBottom);
  UpdateStatusBar(f.door);
  if (!raw && ScreenRows(f.screen, kStatusBarTop, kStatusBarBottom) != bar) FuzzFault("the status bar was drawn over");
  return 0;
}
