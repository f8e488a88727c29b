// USERINFO.DAT: 18 lines read over the values of the DOOR.SYS beside it.
// Lines are taken as read except line 5 (trimmed) and the logon time cut
// from line 6. The writer rewrites all 18 lines; the exit calls it only when
// the caller logs off.
#include <array>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"

namespace folvane {
namespace {

constexpr DropFileType kKind = DropFileType::DropUserinfo;
constexpr int kLines = 18;
constexpr size_t kLogonTimeLength = 5;

constexpr std::array kKeptTexts = {3, 6, 7, 9, 12, 14, 16};
constexpr std::array kKeptInt16 = {10, 11, 13};
constexpr std::array kKeptInt32 = {17, 18};

}  // namespace

void ReadUserinfo(Door& door) {
  Session& s = door.session;
  s.DropFileType = kKind;
  std::array<std::string, kLines + 1> line;  // line[1] .. line[18]
  {
    auto in = OpenTextDropFile(door, 0, -1, 0);
    for (int n = 1; n <= kLines; ++n) line[n] = in->ReadLine();
    KeepLines(s, kKind, *in);
  }

  for (int n : kKeptTexts) s.Kept.KeepText(kKind, n, line[n]);
  for (int n : kKeptInt16) s.Kept.KeepNumber(kKind, n, KeptValue::Form::Int16, Int16Value(line[n]));
  for (int n : kKeptInt32) s.Kept.KeepNumber(kKind, n, KeptValue::Form::Int32, Int32Value(line[n]));

  s.UserName = line[1];
  s.BaudText = line[2];  // alone decides local or remote
  s.AnsiNgText = line[4];
  s.ErrorCorrecting = Trim(line[5]) == "Y" ? kOn1 : kOff1;
  s.LogonTime = Trim(std::string_view(line[6]).substr(0, kLogonTimeLength));
  s.LogonMinute = MinuteOfDayFromText(s.LogonTime);
  s.TimeAllowed = Int16Value(line[8]);
  s.AliasName = line[15];

  s.UserFirstName = FirstNameOf(s.UserName);
}

void WriteUserinfo(Door& door) {
  const Session& s = door.session;
  auto kept = [&](int n) { return s.Kept.At(kKind, n).text; };
  auto kept_number = [&](int n) { return NumberText(s.Kept.At(kKind, n).number); };
  std::vector<std::string> lines = {
      s.UserName,                             // 1
      s.BaudText,                             // 2
      kept(3),                                // 3
      s.AnsiNgText,                           // 4
      s.ErrorCorrecting == kOn1 ? "Y" : "N",  // 5
      kept(6),                                // 6: the whole logon-time line
      kept(7),                                // 7
      NumberText(s.MinutesLeft),              // 8
      kept(9),                                // 9
      kept_number(10),                        // 10
      kept_number(11),                        // 11
      kept(12),                               // 12
      kept_number(13),                        // 13
      kept(14),                               // 14
      s.AliasName,                            // 15
      kept(16),                               // 16: "Y" once the caller said goodbye
      kept_number(17),                        // 17
      kept_number(18),                        // 18
  };
  WriteDropLines(door, kKind, s.DropFilePath, lines);
}

}  // namespace folvane
