/*
 * Gives tests real files, temporary directories and pseudo-terminals, with destructors that clean
 * up, and turns a thrown RunTimeError into its code.
 */
#include "platform/fakes/host_files.h"

#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/run_time_error.h"

namespace folvane {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "folvane-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so tmpl holds the real path afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights come back first, since a test may have removed them and that would block the
  // removal. The error_code forms keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

PtyPair::PtyPair() {
  char buf[256];
  if (openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
}

PtyPair::~PtyPair() {
  if (master >= 0) close(master);
  if (slave >= 0) close(slave);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened gives an empty string, just like an empty file.
  out << in.rdbuf();
  return out.str();
}

int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.code;
  }
  // 0 means nothing was thrown; exceptions of other types pass through.
  return 0;
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace folvane
