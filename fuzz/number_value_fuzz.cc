// NumberValue of any text is a number (never NaN); the field conversions of
// it are defined for every value; the writers' number form reads back to the
// same value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dropfiles/reading_rules.h"
#include "framework/text_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double v = NumberValue(text);
  if (std::isnan(v) || std::isinf(v)) std::abort();
  (void)ToInt16(v);
  (void)ToInt32(v);
  (void)MinuteOfDayFromText(text);
  if (NumberValue(NumberText(v)) != v) std::abort();
  if (NumberValue(StrNumber(v)) != v) std::abort();
  (void)DoorSysDate(text);
  (void)CallinfoDate(text);
  (void)UsersFileDate(text);
  (void)FirstNameOf(text);
  (void)Trim(text);
  return 0;
}
