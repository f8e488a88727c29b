#include "framework/prompts.h"

namespace folvane {
// Placeholder until the prompts are built.
void PressEnter(Door&) {}
void ContinueOrExit(Door&) {}
void ShowFile(Door&, std::string_view, int16_t) {}
}  // namespace folvane
