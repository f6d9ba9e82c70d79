// parse_number and format_number: signs, K, junk, decimals dropping, thousands, rounding
// codes, zero texts and the explicit sign.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "console/numbers.h"
#include "console/session_block.h"

namespace {

struct ParseCase {
  const char* text;
  int length;
  double value;
  int valid, sign, k, junk;
};

const ParseCase parse_cases[] = {
    {"  -12.5K", 8, -12500, 1, 1, 1, 0},
    {"12 x", 4, 12, 0, 0, 0, 1},       // junk inside the field
    {"12 x", 2, 12, 0, 0, 0, 0},       // x beyond the field: invalid only as a letter
    {"12  5", 5, 12, 0, 0, 0, 1},
    {"12  5", 3, 12, 1, 0, 0, 0},      // what follows past the field end is not junk
    {"12  ", 4, 12, 1, 0, 0, 0},
    {".5", 2, 0.5, 1, 0, 0, 0},
    {" .25", 4, 0.25, 1, 0, 0, 0},
    {"-.5", 3, -0.5, 1, 1, 0, 0},
    {"+7", 2, 7, 1, 1, 0, 0},
    {"3k", 2, 3000, 1, 0, 1, 0},
    {"1.5K", 4, 1500, 1, 0, 1, 0},
    {"1234.57", 7, 1234.57, 1, 0, 0, 0},
    {"1,500", 5, 1, 0, 0, 0, 1},       // the comma is no part of a number
    {"1,500", 1, 1, 0, 0, 0, 0},
    {"$12", 3, 12, 0, 0, 0, 0},
    {"", 4, 0, 1, 0, 0, 0},
    {"abc", 3, 0, 0, 0, 0, 0},
};

TEST(ParseNumber, TableOfCases) {
  for (const ParseCase& c : parse_cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" length " + std::to_string(c.length));
    const double value = parse_number(c.text, c.length);
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_DOUBLE_EQ(number_value, c.value);
    EXPECT_EQ(number_valid, c.valid);
    EXPECT_EQ(number_sign_given, c.sign);
    EXPECT_EQ(number_k_given, c.k);
    EXPECT_EQ(number_junk, c.junk);
  }
}

TEST(ParseNumber, EachCallStartsAfresh) {
  parse_number("-5K x", 5);
  ASSERT_TRUE(number_sign_given && number_k_given && number_junk && !number_valid);
  parse_number("5", 1);
  EXPECT_EQ(number_valid, 1);
  EXPECT_EQ(number_sign_given + number_k_given + number_junk, 0);
}

// Hundreds of digits, typed into a text field, give a finite value and no number.
TEST(ParseNumber, TooManyDigitsAreNoNumber) {
  for (const std::string& text : {std::string(400, '9'), std::string(400, '9') + "." + std::string(400, '9'),
                                  "1." + std::string(400, '0')}) {
    SCOPED_TRACE(text.size());
    double v = parse_number(text.c_str(), int(text.size()));
    EXPECT_TRUE(std::isfinite(v));
  }
  parse_number(std::string(400, '9').c_str(), 400);
  EXPECT_EQ(number_valid, 0);
  EXPECT_DOUBLE_EQ(parse_number(("1." + std::string(400, '0')).c_str(), 402), 1.0);
  EXPECT_EQ(number_valid, 1);
}

// Zero texts of format codes 0-3: "0", spaces only, a word, nothing.
class FormatNumber : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = session;
    block_ = std::make_unique<SessionBlock>();
    std::memset(block_.get(), 0, sizeof(SessionBlock));
    std::strcpy(block_->zero_texts[0], "0");
    std::strcpy(block_->zero_texts[0] + 8, "-0-");   // print text: never on screen
    std::strcpy(block_->zero_texts[1], "   ");
    std::strcpy(block_->zero_texts[2], "  NONE");
    session = block_.get();
  }
  void TearDown() override { session = saved_; }

  SessionBlock* saved_ = nullptr;
  std::unique_ptr<SessionBlock> block_;
};

struct FormatCase {
  double value;
  int width, d, k;   // d and k as the high nibbles of the decimals and format bytes
  int sign, thousands, junk;
  const char* text;
  int overflow;
};

const FormatCase format_cases[] = {
    // Decimals drop one by one, then thousands, then asterisks.
    {1234.567, 8, 2, 0, 0, 0, 0, " 1234.57", 0},
    {1234.567, 6, 2, 0, 0, 0, 0, "1234.6", 0},
    {1234.567, 4, 2, 0, 0, 0, 0, "1235", 0},
    {1234.567, 3, 2, 0, 0, 0, 0, " 1K", 0},
    {1234567, 6, 0, 0, 0, 0, 0, " 1235K", 0},
    {1234567, 3, 0, 0, 0, 0, 0, "***", 1},
    {123456789, 4, 2, 0, 0, 0, 0, "****", 1},
    {-1234.567, 8, 2, 0, 0, 0, 0, "-1234.57", 0},
    {-1234567, 6, 0, 0, 0, 0, 0, "-1235K", 0},
    {999, 2, 0, 0, 0, 0, 0, "**", 1},          // not above 999: no thousands
    // Typed in thousands: the full value, thousands only when it does not fit.
    {12400, 6, 0, 0, 0, 1, 0, " 12400", 0},
    {12400, 6, 2, 0, 0, 1, 0, " 12400", 0},    // too wide with decimals: they go first
    {12400, 6, 0, 0, 1, 1, 0, "+12400", 0},
    {1500, 7, 2, 0, 0, 1, 0, "1500.00", 0},
    {12345678000.0, 10, 2, 0, 0, 1, 0, " 12345678K", 0},
    // Explicit sign; only a "+" is dropped to fit.
    {5.25, 6, 2, 0, 1, 0, 0, " +5.25", 0},
    {-5.25, 6, 2, 0, 1, 0, 0, " -5.25", 0},
    {123, 3, 0, 0, 1, 0, 0, "123", 0},
    {-123, 3, 0, 0, 1, 0, 0, "***", 1},
    {1000, 2, 0, 0, 1, 1, 0, "1K", 0},
    {-1000, 2, 0, 0, 1, 1, 0, "**", 1},
    // Rounding codes: 9 tens, 10 hundreds, 11 thousands, 12 ten thousands.
    {12345, 6, 10, 0, 0, 0, 0, " 12300", 0},
    {12350, 6, 10, 0, 0, 0, 0, " 12400", 0},
    {12346, 6, 9, 0, 0, 0, 0, " 12350", 0},
    {1234567, 8, 11, 0, 0, 0, 0, " 1235000", 0},
    {-12360, 7, 10, 0, 0, 0, 0, " -12400", 0},
    {12360, 7, 10, 0, 1, 0, 0, " +12400", 0},
    {40, 6, 10, 0, 0, 0, 0, "     0", 0},      // rounds to zero: the zero text "0"
    {40, 6, 10, 1, 0, 0, 0, "", 0},            // ... or a blank one
    {1234567, 6, 11, 0, 0, 0, 0, " 1235K", 0},  // 1235000 needs thousands in width 6
    // Rounding codes with K typed: the full value rounds as any other.
    {12345, 6, 9, 0, 0, 1, 0, " 12350", 0},
    {12345, 6, 10, 0, 0, 1, 0, " 12300", 0},
    {185000, 8, 11, 0, 0, 1, 0, "  185000", 0},
    {1234567, 6, 12, 0, 0, 1, 0, " 1230K", 0},
    // An exact half goes away from zero, as the DOS-era libraries printed it.
    {2.5, 3, 0, 0, 0, 0, 0, "  3", 0},
    {-2.5, 3, 0, 0, 0, 0, 0, " -3", 0},
    {0.125, 5, 2, 0, 0, 0, 0, " 0.13", 0},
    {12345, 6, 9, 0, 0, 0, 0, " 12350", 0},
    {12450, 6, 10, 0, 0, 0, 0, " 12500", 0},
    {2500, 4, 0, 0, 0, 1, 0, "2500", 0},
    {2500, 3, 0, 0, 0, 1, 0, " 3K", 0},      // too wide: thousands, half away
    {2.4999999, 3, 0, 0, 0, 0, 0, "  2", 0},   // below the half: down
    // Zero texts.
    {0, 6, 2, 0, 0, 0, 0, "  0.00", 0},
    {0, 6, 2, 1, 0, 0, 0, "", 0},
    {0, 6, 2, 2, 0, 0, 0, "  NONE", 0},
    {0, 6, 2, 3, 0, 0, 0, "", 0},
    {0, 3, 2, 2, 0, 0, 0, "***", 1},
    {-0.0, 4, 0, 0, 1, 0, 0, "   0", 0},       // a typed "-0" shows no minus
    // After junk no padding is added.
    {12, 6, 0, 0, 0, 0, 1, "12", 0},
    {0, 6, 1, 0, 0, 0, 1, "0.0", 0},
};

TEST_F(FormatNumber, TableOfCases) {
  for (const FormatCase& c : format_cases) {
    SCOPED_TRACE(std::to_string(c.value) + " width " + std::to_string(c.width) + " D " +
                 std::to_string(c.d) + " K " + std::to_string(c.k) + " flags " +
                 std::to_string(c.sign) + std::to_string(c.thousands) + std::to_string(c.junk));
    number_sign_given = c.sign;
    number_k_given = c.thousands;
    number_junk = c.junk;
    char out[64];
    std::memset(out, 'x', sizeof out);
    // The low nibbles belong to other uses of the bytes and must not matter.
    format_number(c.value, out, c.width, (c.d << 4) | 0x07, (c.k << 4) | 0x05);
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(number_overflow, c.overflow);
    EXPECT_EQ(number_sign_given + number_k_given + number_junk, 0) << "one-shot flags";
    EXPECT_EQ(out[c.width + 1], 'x') << "wrote past width + 1";
  }
}

TEST_F(FormatNumber, WhatIsParsedFormatsBack) {
  char out[16];
  parse_number("  -12.6K", 8);
  format_number(number_value, out, 8, 0x00, 0x00);
  EXPECT_STREQ(out, "  -12600");   // the sign carried over, the K read as its full value
  parse_number("1,500", 5);
  format_number(number_value, out, 5, 0x20, 0x00);
  EXPECT_STREQ(out, "1.00");      // junk: the comma ended the number, no padding
}

TEST_F(FormatNumber, NoSessionBlockMeansBlankZero) {
  session = nullptr;
  char out[8];
  format_number(0, out, 5, 0x20, 0x00);
  EXPECT_STREQ(out, "");
}

}  // namespace
