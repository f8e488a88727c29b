#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "framework/errors_types.h"

namespace folvane {

// Placeholder until this kind is built.
void ReadChainTxt(Door&) { Fail(kErrFileNotFound, "reader not built"); }
void WriteChainTxt(Door&) { Fail(kErrFileNotFound, "writer not built"); }

}  // namespace folvane
