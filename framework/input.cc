#include "framework/input.h"

namespace folvane {
// Placeholder until the input engine is built.
void ReadInput(Door& door, int16_t, int16_t, int16_t, int16_t) { door.session.InputText = "-1"; }
}  // namespace folvane
