#include "platform/linux/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/run_time_error.h"

namespace folvane {
namespace {

// ENOENT means "Path not found" when the directory part is missing, and
// "File not found" when only the file is.
bool DirectoryPartExists(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void FailErrno(int err, const std::string& path) {
  int16_t code = ErrorCodeForErrno(err);
  if (err == ENOENT && !DirectoryPartExists(path)) code = kErrPathNotFound;
  Fail(code, path + ": " + std::strerror(err));
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The entry of dir whose name matches `name` ignoring case (the first in
// sorted order when several do), or empty.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (SameIgnoringCase(n, name) && (best.empty() || n < best)) best = n;
  }
  closedir(d);
  return best;
}

bool PathExists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int OpenRetry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Refuses what is not a regular file: a directory with 75, anything else
// (a pipe, a device, a socket, a link to one) with 54.
void RequireRegular(const struct stat& st, const std::string& host) {
  if (S_ISREG(st.st_mode)) return;
  if (S_ISDIR(st.st_mode)) Fail(kErrPathFileAccess, host + ": is a directory");
  std::string detail = host + ": " + KindOf(st.st_mode) + ", not a regular file";
  char real[PATH_MAX];
  struct stat lst;
  if (lstat(host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && realpath(host.c_str(), real))
    detail += " (a link to " + std::string(real) + ")";
  Fail(kErrBadFileMode, detail);
}

// Opens a regular file for reading. Nothing else is ever opened (opening a
// serial device would raise its modem lines), and the open never blocks.
int OpenRegularForReading(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) FailErrno(errno, host);
  RequireRegular(st, host);
  int fd = OpenRetry(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) FailErrno(errno, host);
  // It may have been swapped between the look and the open.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = errno;
    close(fd);
    if (!S_ISREG(st.st_mode)) RequireRegular(st, host);
    FailErrno(err, host);
  }
  return fd;
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixInputFile() override { close(fd_); }
  size_t Read(char* buf, size_t n) override {
    for (;;) {
      ssize_t got = read(fd_, buf, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) FailErrno(errno, path_);
    }
  }
  std::string Name() const override { return path_; }

 private:
  int fd_;
  std::string path_;
};

// "/"-separated components, empty ones kept (a leading "/" gives an empty first).
std::vector<std::string> Components(const std::string& p) {
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    size_t j = p.find('/', i);
    out.push_back(p.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) return out;
    i = j + 1;
  }
}

std::string DosSeparators(std::string_view dos_path) {
  std::string p(dos_path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

bool IsTemporarySuffix(std::string_view s) {
  if (s.size() != 6) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// A name for the temporary beside `base` in dir: "." + base + "." + six characters.
std::string TemporaryName(const std::string& dir, const std::string& base, unsigned attempt) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  uint64_t v = static_cast<uint64_t>(ts.tv_nsec) * 2654435761u ^ (static_cast<uint64_t>(getpid()) << 20) ^
               (static_cast<uint64_t>(attempt) * 0x9e3779b97f4a7c15ull);
  std::string suffix(6, 'A');
  for (char& c : suffix) {
    c = kChars[v % 62];
    v /= 62;
  }
  return (dir == "/" ? "" : dir) + "/." + base + "." + suffix;
}

// Writes the whole new file, flushed to disk, with the old file's owner and
// mode when there is one (a new one stays 0600); 0 or the errno.
int WriteNewFile(int fd, std::string_view bytes, const struct stat* old) {
  int err = WriteAll(fd, bytes);
  if (!err && fsync(fd) != 0) err = errno;
  if (!err && old) {
    if (fchown(fd, old->st_uid, old->st_gid) != 0) { /* not ours to change: keep our owner */ }
    if (fchmod(fd, old->st_mode & 07777) != 0) err = errno;
  }
  return err;
}

// Gives an O_TMPFILE file a temporary name beside the target; empty when
// it cannot be named here (no /proc, no right to link by descriptor).
std::string NameUnnamed(int fd, const std::string& dir, const std::string& base) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string tmp = TemporaryName(dir, base, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) return tmp;
    if (errno == EEXIST) continue;
    if (linkat(fd, "", AT_FDCWD, tmp.c_str(), AT_EMPTY_PATH) == 0) return tmp;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

void PosixFileSystem::NoteSpelling(std::string_view asWritten) {
  if (!asWritten.empty()) spellings_.push_back(DosSeparators(asWritten));
}

// Each leading component that matches a noted spelling ignoring case, up to
// and including it, takes that spelling.
std::string PosixFileSystem::Respelled(std::string p) const {
  if (spellings_.empty()) return p;
  std::vector<std::string> comps = Components(p);
  for (const std::string& noted : spellings_) {
    std::vector<std::string> spelt = Components(noted);
    for (size_t i = 0; i < comps.size() && i < spelt.size() && SameIgnoringCase(comps[i], spelt[i]); ++i)
      comps[i] = spelt[i];
  }
  std::string out;
  for (size_t i = 0; i < comps.size(); ++i) out += (i ? "/" : "") + comps[i];
  return out;
}

std::string PosixFileSystem::Resolve(std::string_view dos_path) {
  std::string p = Respelled(DosSeparators(dos_path));
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    std::string var = "TESSALY_DRIVE_";
    var += static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    const char* root = std::getenv(var.c_str());
    if (!root || !*root) Fail(kErrPathNotFound, std::string(dos_path) + ": " + var + " is not set");
    std::string rest = p.substr(2);
    std::string base = root;
    if (!base.empty() && base.back() == '/') base.pop_back();
    p = base + (rest.empty() || rest[0] == '/' ? "" : "/") + rest;
  }
  if (p.empty()) return p;

  // Walk the components, matching each case-insensitively when it is not there as written.
  std::string out = p[0] == '/' ? "/" : "";
  size_t i = 0;
  bool matching = true;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    i = j + 1;
    if (comp.empty()) continue;
    std::string dir = out.empty() ? "" : out;
    std::string candidate = (out.empty() || out.back() == '/') ? out + comp : out + "/" + comp;
    if (matching && comp != "." && comp != ".." && !PathExists(candidate)) {
      std::string found = FindIgnoringCase(dir.empty() ? "." : dir, comp);
      // DOS names carry no trailing blanks: a padded field names the file without them.
      size_t last = comp.find_last_not_of(' ');
      if (found.empty() && last != std::string::npos && last + 1 < comp.size()) {
        std::string bare = comp.substr(0, last + 1);
        std::string bare_path = (out.empty() || out.back() == '/') ? out + bare : out + "/" + bare;
        found = PathExists(bare_path) ? bare : FindIgnoringCase(dir.empty() ? "." : dir, bare);
      }
      if (!found.empty()) {
        candidate = (out.empty() || out.back() == '/') ? out + found : out + "/" + found;
      } else {
        matching = false;
      }
    }
    out = candidate;
  }
  if (p.back() == '/' && out.back() != '/') out += '/';
  return out;
}

bool PosixFileSystem::Exists(std::string_view path) {
  struct stat st;
  return stat(Resolve(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t PosixFileSystem::Length(std::string_view path) {
  struct stat st;
  if (stat(Resolve(path).c_str(), &st) != 0) return -1;
  return st.st_size;
}

std::unique_ptr<InputFile> PosixFileSystem::OpenRead(std::string_view path) {
  std::string host = Resolve(path);
  return std::make_unique<PosixInputFile>(OpenRegularForReading(host), host);
}

void PosixFileSystem::ReplaceFile(std::string_view path, std::string_view bytes) {
  std::string host = Resolve(path);
  if (host.empty()) Fail(kErrBadFileName, "empty path");
  // Write through a symbolic link to the file it names.
  char real[PATH_MAX];
  struct stat lst;
  if (lstat(host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && realpath(host.c_str(), real)) host = real;

  struct stat old;
  bool had_old = stat(host.c_str(), &old) == 0;
  if (had_old && S_ISDIR(old.st_mode)) Fail(kErrPathFileAccess, host + ": is a directory");
  // A device or pipe is never swapped for a regular file.
  if (had_old && !S_ISREG(old.st_mode)) Fail(kErrPathFileAccess, host + ": not a regular file");

  size_t slash = host.rfind('/');
  std::string dir = HostFolder(host);
  std::string base = slash == std::string::npos ? host : host.substr(slash + 1);

  // The new bytes go into a file with no name where the file system allows
  // it; it is named only for the instant of the rename, so a kill leaves no
  // copy of the drop file (RemoveStaleTemporaries takes any the fallback leaves).
  std::string tmp;
  int err = 0;
  int fd = anonymous_temporaries_ ? OpenRetry(dir.c_str(), O_TMPFILE | O_WRONLY, 0600) : -1;
  if (fd >= 0) {
    err = WriteNewFile(fd, bytes, had_old ? &old : nullptr);
    if (!err) tmp = NameUnnamed(fd, dir, base);
    if (close(fd) != 0 && !err) err = errno;
  }
  if (!err && tmp.empty()) {  // no O_TMPFILE here, or no way to name one
    std::string pattern = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX";
    std::vector<char> tmpl(pattern.begin(), pattern.end());
    tmpl.push_back('\0');
    fd = mkostemp(tmpl.data(), O_CLOEXEC);  // 0600
    if (fd < 0) FailErrno(errno, host);
    tmp = tmpl.data();
    err = WriteNewFile(fd, bytes, had_old ? &old : nullptr);
    if (close(fd) != 0 && !err) err = errno;
  }
  if (!err && rename(tmp.c_str(), host.c_str()) != 0) err = errno;
  if (err) {
    if (!tmp.empty()) unlink(tmp.c_str());
    FailErrno(err, host);
  }
  int dfd = OpenRetry(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

void PosixFileSystem::Append(std::string_view path, std::string_view bytes) {
  std::string host = Resolve(path);
  int fd = OpenRetry(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) FailErrno(errno, host);
  // One write: with O_APPEND it lands whole after whatever others appended.
  ssize_t n;
  do n = write(fd, bytes.data(), bytes.size());
  while (n < 0 && errno == EINTR);
  int err = n < 0 ? errno : 0;
  if (n >= 0 && static_cast<size_t>(n) < bytes.size()) {
    // Torn (the disk filled up): cut our part back off, unless someone appended after it.
    err = ENOSPC;
    struct stat st;
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (end >= n && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == end) {
      int cut;
      do cut = ftruncate(fd, end - n);
      while (cut != 0 && errno == EINTR);
    }
  }
  if (close(fd) != 0 && !err) err = errno;
  if (err) FailErrno(err, host);
}

std::string PosixFileSystem::ReadAt(std::string_view path, int64_t offset, size_t len) {
  std::string host = Resolve(path);
  int fd = OpenRegularForReading(host);
  std::string out(len, '\0');
  size_t got = 0;
  while (got < len) {
    ssize_t n = pread(fd, out.data() + got, len - got, offset + static_cast<int64_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      FailErrno(err, host);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  out.resize(got);
  return out;
}

void PosixFileSystem::WriteAt(std::string_view path, int64_t offset, std::string_view bytes) {
  std::string host = Resolve(path);
  int fd = OpenRetry(host.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) FailErrno(errno, host);
  int err = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!err && fdatasync(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (err) FailErrno(err, host);
}

void PosixFileSystem::RemoveStaleTemporaries(std::string_view path) {
  std::string host = Resolve(path);
  std::string dir = HostFolder(host);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    // "." + NAME + "." + six letters or digits, beside a file NAME.
    if (n.size() < 9 || n[0] != '.' || n[n.size() - 7] != '.' || !IsTemporarySuffix(n.substr(n.size() - 6)))
      continue;
    const std::string full = dir + "/" + std::string(n);
    const std::string sibling = dir + "/" + std::string(n.substr(1, n.size() - 8));
    struct stat st, sib;
    if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
        lstat(sibling.c_str(), &sib) == 0)
      stale.push_back(full);
  }
  closedir(d);
  for (const auto& f : stale) unlink(f.c_str());
}

}  // namespace folvane
