/*
 * Reads a whole file through OpenRead, in pieces, until Read gives 0.
 */
#include "platform/file_system.h"

namespace folvane {

std::string FileSystem::ReadAll(std::string_view path) {
  auto in = OpenRead(path);
  std::string all;
  char buf[65536];
  for (size_t n; (n = in->Read(buf, sizeof buf)) > 0;) all.append(buf, n);
  return all;
}

}  // namespace folvane
