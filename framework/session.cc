#include "framework/session.h"

namespace folvane {

const KeptValue& KeptValues::At(DropFileType kind, int line) const {
  static const KeptValue kEmpty;
  auto k = by_kind.find(kind);
  if (k == by_kind.end()) return kEmpty;
  auto v = k->second.find(line);
  return v == k->second.end() ? kEmpty : v->second;
}

}  // namespace folvane
