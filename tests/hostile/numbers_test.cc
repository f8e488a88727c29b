// Numbers from hostile drop-file lines: exponents far beyond any range
// (found by fuzzing: the exponent once overflowed the order sum).
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "framework/text_forms.h"

namespace folvane {
namespace {

TEST(HostileNumbers, HugeExponentsSaturate) {
  const double kMax = std::numeric_limits<double>::max();
  const struct {
    std::string in;
    double want;
  } cases[] = {
      {"1018e9104513015" + std::string(60, '3') + "9", kMax},
      {"1e99999999999999999999999", kMax},
      {"-7e99999999999999999999999", -kMax},
      {"1e-99999999999999999999999", 0.0},
      {"0.000e99999999999999999999", 0.0},
      {std::string(400, '9'), kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, NumberValue(c.in)) << c.in;
  EXPECT_EQ(32767, Int16Value("1e99999999999999999999999"));
  EXPECT_EQ(-2147483647 - 1, Int32Value("-1e99999999999999999999999"));
}

}  // namespace
}  // namespace folvane
