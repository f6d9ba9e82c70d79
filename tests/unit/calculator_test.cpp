// The calculator's total: the decimals taken from the expression and the text the
// number formatter gives for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/session_block.h"
#include "formedit/calculator.h"

namespace {

struct Case {
  const char* expression;
  int decimals;
  const char* total;
};

// The screen zero text of format code 0 is "0".
struct CalculatorTotal : ::testing::Test {
  LauncherArea area{};
  void SetUp() override {
    std::memcpy(area.session.zero_texts[0], "0", 2);
    session = &area.session;
  }
  void TearDown() override { session = nullptr; }
};

TEST_F(CalculatorTotal, DecimalsAndTotals) {
  const Case cases[] = {
      {"((120+150)/2)x200", 0, "     27000"},
      {".25+.5", 2, "      0.75"},
      {"1.5+2.25*2", 2, "      6.00"},    // the longest decimal part, not the last
      {"10/3", 0, "         3"},
      {"10.0/3", 1, "       3.3"},
      {"", 0, "         0"},              // an empty expression: the evaluator's 0
      {"2+", 0, "         0"},            // not an expression: 0, shown all the same
      {"1.5K*2", 1, "    3000.0"},
      // The K of the last number token is its own, not the total's.
      {"1.5K+0.25", 2, "   1500.25"},
      {"-1,500+2", 0, "         1"},     // a comma ends the number: -1 + 2
      // Nine decimals typed: shown with eight, never rounded to tens.
      {"0.123456789+5", 8, "5.12345679"},
      {"$ 12 x 3", 0, "        36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(calculator_decimals(c.expression), c.decimals);
    char out[11];
    calculator_total(c.expression, out);
    EXPECT_STREQ(out, c.total);
  }
}

// A total that does not fit in ten characters gives up decimals first.
TEST_F(CalculatorTotal, LongTotalsLoseDecimals) {
  char out[11];
  calculator_total("123456.25*100", out);
  EXPECT_STREQ(out, "12345625.0");
  calculator_total("99999999999", out);
  EXPECT_EQ(std::strlen(out), 10u);
}

}  // namespace
