// The telnet layer's answers while the door's send is blocked: the input
// is the peer's bytes in pieces, and after each piece the send either goes
// (the answers are taken) or stays blocked. Beside it runs the same filter
// answering every byte at once, as if the send never waited. Each take must
// hold, for every option and side the peer asked about since the last
// take, exactly the last answer the unblocked filter gave, in the order of
// their first; the data must be the same; and the filter must call it a
// flood exactly when more than kMaxOwedAnswers answers came between two
// takes (and from then on).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_tree.h"
#include "platform/telnet_filter.h"

namespace {

using folvane::FuzzFault;

// What a take should hold, from the unblocked filter's answers since the last take.
std::string Collapsed(std::string_view answers) {
  std::string out;
  std::array<int, 512> at;
  at.fill(-1);
  for (size_t i = 0; i + 2 < answers.size(); i += 3) {
    auto verb = static_cast<unsigned char>(answers[i + 1]);
    auto option = static_cast<unsigned char>(answers[i + 2]);
    size_t slot = (verb == 251 || verb == 252 ? 0 : 256) + option;
    if (at[slot] >= 0) {
      out[static_cast<size_t>(at[slot]) + 1] = static_cast<char>(verb);
    } else {
      at[slot] = static_cast<int>(out.size());
      out.append(answers.substr(i, 3));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  if (size < 2) return 0;
  const uint8_t pattern = data[0], sends = data[1];
  const bool opened = pattern & 0x80;
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // Short inputs repeated, so that floods are within reach.
  std::string repeated;
  if (sends & 0x80) {
    while (!bytes.empty() && repeated.size() < 20000) repeated.append(bytes);
    bytes = repeated;
  }

  TelnetInput blocked, at_once;
  if (opened && blocked.Opening() != at_once.Opening()) FuzzFault("openings differ");
  std::string data_blocked, data_at_once, owed_since_take, taken;
  bool flood_seen = false;
  for (size_t at = 0, i = 0; at < bytes.size(); ++i) {
    size_t step = 1 + ((pattern >> (i % 5)) & 15) * ((sends & 0x40) ? 97 : 1);
    std::string_view piece = bytes.substr(at, step);
    at += piece.size();
    blocked.Filter(piece, data_blocked);
    for (char ch : piece) at_once.Filter(std::string_view(&ch, 1), data_at_once, owed_since_take);
    if (owed_since_take.size() > 3u * kMaxOwedAnswers) flood_seen = true;
    if (blocked.Flooded() != flood_seen) FuzzFault("a flood seen wrongly");
    bool send_goes = (sends >> (i % 6)) & 1;
    if (!send_goes && at < bytes.size()) continue;
    taken.clear();
    blocked.TakeAnswers(taken);
    if (taken.size() > 512 * 3) FuzzFault("more than one answer per option and side");
    if (taken != Collapsed(owed_since_take)) FuzzFault("a take is not the last answer per option");
    owed_since_take.clear();
  }
  if (data_blocked != data_at_once) FuzzFault("the data depends on when answers are taken");
  return 0;
}
