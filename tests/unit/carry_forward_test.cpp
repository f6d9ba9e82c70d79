// Carry forward: when a destination is overwritten, left or asked about, upper case and
// the cut at its width; the confirmation box's texts; the area help line's factor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/keys.h"
#include "console/session_block.h"
#include "formedit/carry_forward.h"

namespace {

struct CarryForward : ::testing::Test {
  LauncherArea area{};
  FieldDef dest{};
  char buffer[31] = {};
  void SetUp() override {
    session = &area.session;
    dest.width = 30;
    dest.label = 0;
    bind_field_value(dest, buffer);
    clear_keys();
  }
  void TearDown() override {
    bind_field_value(dest, nullptr);
    session = nullptr;
    clear_keys();
  }
  int carry(const char* now, const char* before) {
    return carry_forward(dest, now, before, "AQ-1-1", "*** Reviewer's Signature ***",
                         "Review Appraiser:");
  }
};

struct Case {
  const char* dest;       // before the carry
  const char* now;        // the source's new value
  const char* before;     // its entry copy
  int mode;               // session carry-forward mode
  const char* answer;     // keys for the box ("" when none may be read)
  int copied;
  const char* result;
};

TEST_F(CarryForward, DestinationByMode) {
  const Case cases[] = {
      {"", "Smith", "", 0, "", 1, "Smith"},               // empty: always copied
      {"Smith", "Brown", "Smith", 0, "", 1, "Brown"},     // the earlier carried value
      {"smith", "Brown", "SMITH", 0, "", 1, "Brown"},     // compared ignoring case
      {"Jones", "Brown", "Smith", 0, "", 0, "Jones"},     // its own value: left
      {"Jones", "Brown", "Smith", 2, "", 1, "Brown"},     // overwritten
      {"Jones", "Brown", "Smith", 1, "N", 0, "Jones"},    // asked, no
      {"Jones", "Brown", "Smith", 1, "xY", 1, "Brown"},   // other keys repeat the question
      {"  Brown", "brown", "Smith", 2, "", 0, "  Brown"}, // already holds it
  };
  for (const Case& c : cases) {
    area.session.carry_forward_mode = static_cast<uint8_t>(c.mode);
    std::strcpy(buffer, c.dest);
    clear_keys();
    push_key_string(c.answer);
    int bells = beep_count;
    EXPECT_EQ(carry(c.now, c.before), c.copied) << c.dest << " <- " << c.now;
    EXPECT_STREQ(buffer, c.result) << c.dest << " <- " << c.now;
    EXPECT_EQ(beep_count - bells, static_cast<int>(std::strlen(c.answer))) << c.dest;
    EXPECT_EQ(peek_key(), 0) << c.dest;
  }
}

TEST_F(CarryForward, UpperCaseAndCutAtTheWidth) {
  area.session.upper_case = 1;
  ASSERT_EQ(carry("abcdefghij klmnopqrst uvwxyzabcd efgh", ""), 1);
  EXPECT_STREQ(buffer, "ABCDEFGHIJ KLMNOPQRST UVWXYZAB");
  // The earlier value compares in capitals too: the old carried value is replaced.
  ASSERT_EQ(carry("new name", "abcdefghij klmnopqrst uvwxyzab"), 1);
  EXPECT_STREQ(buffer, "NEW NAME");
}

TEST(CarryForwardTexts, AsteriskRunsDropped) {
  const char* cases[][2] = {
      {"*** Reviewer's Signature ***", " Reviewer's Signature "},
      {"Review Appraiser:", "Review Appraiser:"},
      {"a * b", "a * b"},       // a single asterisk stays
      {"**x*", "x*"},
  };
  for (auto& c : cases) {
    char out[64];
    strip_asterisk_runs(c[0], out);
    EXPECT_STREQ(out, c[1]) << c[0];
  }
}

TEST(CarryForwardTexts, FactorInTheHelpLine) {
  char line[80] = "*** Gross Living Area (Sq.Ft.) [GLA Adj. $______/SF] ***";
  ASSERT_EQ(put_factor_in_help_line(line, "[GLA Adj. $", " 25.00", 25), 1);
  EXPECT_STREQ(line, "*** Gross Living Area (Sq.Ft.) [GLA Adj. $ 25.00/SF] ***");
  ASSERT_EQ(put_factor_in_help_line(line, "[GLA Adj. $", "      ", 0), 1);
  EXPECT_STREQ(line, "*** Gross Living Area (Sq.Ft.) [GLA Adj. $  0.00/SF] ***");
  EXPECT_EQ(put_factor_in_help_line(line, "[GBA Adj. $", " 25.00", 25), 0);
}

}  // namespace
