#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "framework/errors_types.h"

namespace folvane {

// Placeholder until this kind is built.
void ReadPcboardSys(Door&) { Fail(kErrFileNotFound, "reader not built"); }
void ReadUsersSys(Door&) { Fail(kErrFileNotFound, "reader not built"); }
void WritePcboardSys(Door&) { Fail(kErrFileNotFound, "writer not built"); }

}  // namespace folvane
