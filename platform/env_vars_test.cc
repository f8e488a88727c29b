/*
 * Holds the list of variables to three things: sample names, the two documents that describe it,
 * and the source tree. Documented cuts the names out of a document's section with a regex, and the
 * result is compared with EnvVars as a set. The tree scan collects each unlisted use with its
 * file, so that one run reports them together.
 */
#include "platform/env_vars.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/fakes/host_files.h"

namespace folvane {
namespace {

namespace fs = std::filesystem;
const std::string kSource = FOLVANE_SOURCE_DIR;

// Case counts, and a family takes one character at most: TESSALY_DRIVE_c and TESSALY_DRIVE_CD both
// fail.
TEST(EnvVars, NamesAFamilyByItsStemAndOneAllowedCharacter) {
  struct Case {
    const char* name;
    bool listed;
  } const kCases[] = {
      {"TESSALY_DRIVE_C", true},  {"TESSALY_DRIVE_Z", true},   {"TESSALY_DRIVE_", true},
      {"TESSALY_DRIVE_X", true},  {"TESSALY_COM1", true},      {"TESSALY_COM4", true},
      {"TESSALY_COM", true},      {"TESSALY_COMn", true},      {"TESSALY_LOG", true},
      {"SHELL", true},            {"XDG_RUNTIME_DIR", true},   {"TESSALY_DRIVE_c", false},
      {"TESSALY_DRIVE_CD", false}, {"TESSALY_DRIVE_1", false}, {"TESSALY_COM0", false},
      {"TESSALY_COM5", false},    {"TESSALY_COM12", false},    {"TESSALY_LOGFILE", false},
      {"TESSALY_", false},        {"HOME", true},              {"", false},
      {"PATH", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.listed, IsListedEnvVar(c.name)) << c.name;
}

// The entries of a document's environment section: man page ".TP" / ".B NAME"
// pairs, or README table rows "| `NAME` |".
std::set<std::string> Documented(const std::string& text, const std::string& start, const std::string& end,
                                 const std::regex& entry) {
  size_t from = text.find(start);
  EXPECT_NE(std::string::npos, from) << start;
  // EXPECT does not stop the function, so this return keeps npos from being used as an offset.
  if (from == std::string::npos) return {};
  // The search starts behind the opening heading, because that heading itself begins with the end
  // mark. With no later heading the section runs to the end of the text.
  size_t to = text.find(end, from + start.size());
  std::string section = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  std::set<std::string> names;
  for (std::sregex_iterator it(section.begin(), section.end(), entry), stop; it != stop; ++it) names.insert((*it)[1]);
  return names;
}

TEST(EnvVars, ManualPageAndReadmeDescribeExactlyTheList) {
  std::set<std::string> listed;
  for (const EnvVar& v : EnvVars()) listed.insert(std::string(v.name));
  std::string man = ReadHostFile(kSource + "/docs/folvane.1");
  std::string readme = ReadHostFile(kSource + "/README.md");
  // Comparing sets catches both a variable left undescribed and one described but not listed;
  // order and repeats do not count.
  EXPECT_EQ(listed, Documented(man, "\n.SH ENVIRONMENT\n", "\n.SH ", std::regex(R"(\n\.TP\n\.B ([A-Za-z0-9_]+)\n)")))
      << "docs/folvane.1, section ENVIRONMENT";
  EXPECT_EQ(listed, Documented(readme, "\n## Environment\n", "\n## ", std::regex(R"(\n\| `([A-Za-z0-9_]+)` \|)")))
      << "README.md, section Environment";
}

// Every TESSALY_ name the tree's code, tests and scripts use, and every name
// the code passes to getenv, is in the list.
TEST(EnvVars, EveryVariableTheTreeUsesIsListed) {
  // Stops at a lowercase letter, so TESSALY_COMn in a text is read as TESSALY_COM, which passes as
  // a stem.
  const std::regex tessaly("TESSALY_[A-Z0-9_]*");
  // Sees only names written as literals in the call. A name put together at run time is covered by
  // its stem, through the other pattern.
  const std::regex getenv_call(R"(getenv\(\s*"([^"]*)\")");
  std::set<std::string> unlisted;
  size_t files = 0;
  auto scan = [&](const fs::path& path) {
    std::string rel = fs::relative(path, kSource).string();
    // The tests name unlisted variables on purpose, such as TESSALY_LOGFILE, and would be
    // reported.
    if (rel.starts_with("platform/env_vars")) return;  // the list and its tests
    std::string text = ReadHostFile(path.string());
    ++files;
    for (std::sregex_iterator it(text.begin(), text.end(), tessaly), stop; it != stop; ++it) {
      // The bare prefix is let through, since code may search for it as the pattern above does.
      if (it->str() != "TESSALY_" && !IsListedEnvVar(it->str())) unlisted.insert(rel + ": " + it->str());
    }
    // Tests and benchmarks may read variables of their own; only TESSALY_ names must be the door's.
    bool test_code = rel.ends_with("_test.cc") || rel.starts_with("tests/") || rel.starts_with("bench/") ||
                     rel.find("fakes/") != std::string::npos || rel.find("testing/") != std::string::npos;
    if (test_code) return;
    for (std::sregex_iterator it(text.begin(), text.end(), getenv_call), stop; it != stop; ++it) {
      if (!IsListedEnvVar((*it)[1].str())) unlisted.insert(rel + ": getenv " + (*it)[1].str());
    }
  };
  for (const char* dir : {"reader", "framework", "dropfiles", "status", "platform", "tests", "fuzz", "bench",
                          "examples", "scripts"}) {
    fs::path root = fs::path(kSource) / dir;
    if (!fs::exists(root)) continue;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "corpus") {
        // Keeps the iterator from going down into the corpus folder; the loop then moves on to the
        // next entry.
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file()) continue;
      std::string ext = it->path().extension().string();
      if (ext == ".cc" || ext == ".h" || ext == ".sh" || (ext.empty() && dir == std::string("examples"))) scan(it->path());
    }
  }
  for (const char* top : {"demo.sh", "test.sh"}) scan(fs::path(kSource) / top);
  // Folders that do not exist are skipped without a word, so a wrong source path could otherwise
  // pass with almost nothing scanned.
  EXPECT_GT(files, 100u) << "the scan found too few files to be the tree";
  // The lambda runs only when the check fails, as the message is not evaluated otherwise.
  EXPECT_TRUE(unlisted.empty()) << [&] {
    std::string all = "not in platform/env_vars.cc:";
    for (const std::string& u : unlisted) all += "\n  " + u;
    return all;
  }();
}

}  // namespace
}  // namespace folvane
