// The telnet layer over any received bytes, after the door's opening: the
// same data and the same answers whether the bytes come at once or in
// pieces (answers taken at the end); never more data, nor more answers, than bytes; every answer a
// whole command (IAC, one of WILL WONT DO DONT, an option); and data escaped
// for sending comes back through the filter unchanged (CR NUL aside, which
// the filter reads as CR).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_tree.h"
#include "platform/telnet_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  if (size == 0) return 0;
  uint8_t pattern = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  TelnetInput whole_filter;
  (void)whole_filter.Opening();
  std::string whole, whole_answers;
  whole_filter.Filter(bytes, whole, whole_answers);
  TelnetInput t;
  (void)t.Opening();
  std::string pieces, piece_answers;
  InPieces(bytes, pattern, [&](std::string_view piece) { t.Filter(piece, pieces); });
  t.TakeAnswers(piece_answers);
  if (whole != pieces || whole_answers != piece_answers) FuzzFault("pieces differ from the whole");
  if (whole.size() > bytes.size()) FuzzFault("more data than bytes");
  if (whole_answers.size() > bytes.size()) FuzzFault("more answers than bytes");
  if (whole_answers.size() % 3 != 0) FuzzFault("an answer cut short");
  for (size_t i = 0; i < whole_answers.size(); i += 3)
    if (static_cast<unsigned char>(whole_answers[i]) != kTelnetIac || static_cast<unsigned char>(whole_answers[i + 1]) < 251)
      FuzzFault("an answer that is no negotiation command");

  std::string plain(bytes);
  for (size_t at = 0; (at = plain.find(std::string_view("\r\0", 2), at)) != std::string::npos;) plain.erase(++at, 1);
  if (TelnetInput().Filter(TelnetEscape(bytes)) != plain) FuzzFault("escaped data does not come back");
  return 0;
}
