#include "framework/output.h"

namespace folvane {
// Placeholder until the output engine is built.
void WriteText(Door&, std::string_view, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
               int16_t, int16_t, int16_t) {}
void NewLines(Door&, int16_t) {}
void ClearScreen(Door&) {}
void DetectAnsi(Door& door) { door.session.AnsiDetected = -1; }
}  // namespace folvane
