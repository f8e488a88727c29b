/*
 * Shared helpers on top of the virtual file calls: reading a whole file and wording paths for
 * messages.
 */
#include "platform/file_system.h"

#include "platform/run_time_error.h"

namespace folvane {

std::string FileSystem::ReadAll(std::string_view path) {
  auto in = OpenRead(path);
  std::string all;
  char buf[65536];
  for (size_t n; (n = in->Read(buf, sizeof buf)) > 0;) all.append(buf, n);
  return all;
}

std::string FileSystem::PathAndFile(std::string_view dosPath) {
  std::string host;
  try {
    host = Resolve(dosPath);
  } catch (const RunTimeError&) {
    // An unset drive, for one, must not replace the error being reported.
    return std::string(dosPath);
  }
  return host == dosPath ? host : std::string(dosPath) + " (" + host + ")";
}

std::string HostFolder(std::string_view host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // For "/a" the part before the slash is empty, so the root is named outright.
  return slash == 0 ? "/" : std::string(host.substr(0, slash));
}

}  // namespace folvane
