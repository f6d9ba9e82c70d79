// The calculator's expression evaluator: values, counts and every kind of error.
#include <gtest/gtest.h>

#include <string>

#include "console/numbers.h"
#include "engine/evaluator.h"

namespace {

struct Case {
  const char* text;
  double value;
  int numbers, times_x;
};

const Case valid_cases[] = {
    {"((120+150)/2)x200", 27000, 4, 1},   // four number tokens: 120, 150, 2, 200
    {"2+3*4", 14, 3, 0},
    {"2-3-4", -5, 3, 0},
    {"8/2/2", 2, 3, 0},
    {"(2+3)*4", 20, 3, 0},
    {"-5*2", -10, 2, 0},
    {"2*-3", -6, 2, 0},
    {"2--3", 5, 2, 0},
    {"-(2+3)", -5, 2, 0},
    {"1.5K*2", 3000, 2, 0},
    {"1.5k*2", 3000, 2, 0},
    {"$1,500+2", 3, 2, 0},        // the comma ends the number's value
    {" 3 X 4 x 5 ", 60, 3, 2},
    {"7", 7, 1, 0},
    {".5+.25", 0.75, 2, 0},
    {"0/5", 0, 2, 0},
};

TEST(Evaluate, Values) {
  for (const Case& c : valid_cases) {
    SCOPED_TRACE(c.text);
    const double value = evaluate(c.text);
    EXPECT_EQ(eval_error, 0);
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_DOUBLE_EQ(number_value, c.value);
    EXPECT_EQ(eval_numbers, c.numbers);
    EXPECT_EQ(eval_times_x, c.times_x);
  }
}

TEST(Evaluate, Errors) {
  const char* errors[] = {
      "", "--5", "+5", "2+", "2 3", "(2+3", "2+3)", ")", "()", "4/0", "4/(2-2)",
      ".", "2*.", "1.5.3", "2**3", "-", "1 2", "((((((((((((((((((((1))))))))))))))))))))",
  };
  for (const char* text : errors) {
    SCOPED_TRACE(text);
    evaluate("1+1");   // a success first, so that the error must reset the result
    ASSERT_EQ(eval_error, 0);
    EXPECT_DOUBLE_EQ(evaluate(text), 0.0);
    EXPECT_EQ(eval_error, 1);
    EXPECT_DOUBLE_EQ(number_value, 0.0);
  }
}

TEST(Evaluate, NestingLimitOfTheTwentyEntryStack) {
  // The start entry, n open states, the inner expression and its close: 17 fit, 18 do not.
  auto nested = [](int n) {
    return std::string(n, '(') + "1" + std::string(n, ')');
  };
  EXPECT_DOUBLE_EQ(evaluate(nested(17).c_str()), 1.0);
  EXPECT_EQ(eval_error, 0);
  evaluate(nested(18).c_str());
  EXPECT_EQ(eval_error, 1);
  evaluate(nested(20).c_str());
  EXPECT_EQ(eval_error, 1);
}

TEST(Evaluate, LeavesTheTextAlone) {
  char text[] = "1.5k x 2";
  evaluate(text);
  EXPECT_STREQ(text, "1.5k x 2");
  EXPECT_DOUBLE_EQ(number_value, 3000);
}

}  // namespace
