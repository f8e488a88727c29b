/*
 * Feeds strings byte by byte to CursorReportFilter and checks what is left as typing, how many
 * reports ended and whether one is still pending. Each table case gets a fresh filter; the second
 * test keeps one filter across several strings, to show that its state lasts between calls until
 * Reset.
 */
#include "platform/cursor_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvane {
namespace {

// Stands ahead of kCases, whose initialiser reads it: objects in one source file are set up in
// order of definition.
const std::string ESC = "\x1b";

struct Case {
  const char* name;
  std::string in;
  std::string typed;  // what reaches the input
  int reports;
  bool partial;  // a report is still arriving at the end
};

const std::vector<Case> kCases = {
    {"a report alone", ESC + "[24;80R", "", 1, false},
    {"typing around a report", "1" + ESC + "[1;1R" + "2\r", "12\r", 1, false},
    {"two reports", ESC + "[2;3R" + ESC + "[40;132R", "", 2, false},
    {"an arrow key is given back", ESC + "[A", ESC + "[A", 0, false},
    {"no column", ESC + "[24R", ESC + "[24R", 0, false},
    {"no row", ESC + "[;5R", ESC + "[;5R", 0, false},
    {"a bracket without ESC is typing", "[2;1R", "[2;1R", 0, false},
    {"ESC ESC starts again at the second", ESC + ESC + "[1;1R", ESC, 1, false},
    {"a broken report ending in ESC holds the new ESC", ESC + "[1" + ESC, ESC + "[1", 0, true},
    {"numbers longer than any screen are no report", ESC + "[123456;1R", ESC + "[123456;1R", 0, false},
    {"a report cut short is held", ESC + "[24;8", "", 0, true},
};

TEST(CursorReportFilter, TakesOutWholeReportsOnly) {
  for (const Case& c : kCases) {
    CursorReportFilter f;
    std::string typed;
    int reports = 0;
    for (char ch : c.in) reports += f.Feed(ch, typed) ? 1 : 0;
    EXPECT_EQ(c.typed, typed) << c.name;
    EXPECT_EQ(c.reports, reports) << c.name;
    EXPECT_EQ(c.partial, f.Partial()) << c.name;
  }
}

TEST(CursorReportFilter, AReportInPiecesIsStillTakenOut) {
  CursorReportFilter f;
  std::string typed;
  for (char ch : ESC + "[2") EXPECT_FALSE(f.Feed(ch, typed));
  // ... the rest long after, with the caller's key behind it.
  bool ended = false;
  // Feed stands left of the || so that it runs for the q too; the other way round, the finished
  // report would skip it.
  for (char ch : std::string("4;80Rq")) ended = f.Feed(ch, typed) || ended;
  EXPECT_TRUE(ended);
  EXPECT_EQ("q", typed);
  f.Feed('\x1b', typed);
  f.Reset();
  EXPECT_FALSE(f.Partial());
  f.Feed('x', typed);
  EXPECT_EQ("qx", typed) << "what Reset dropped never comes back";
}

}  // namespace
}  // namespace folvane
