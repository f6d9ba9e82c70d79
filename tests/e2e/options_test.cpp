// The supplemental data options dialog, carry forward of the reviewer and the area help
// line under key scripts.
#include <gtest/gtest.h>

#include <string>

#include "engine/form_tables.h"
#include "formedit_support.h"

namespace {

constexpr size_t carry_forward_mode = session_block + 1429;
constexpr size_t upper_case = session_block + 1499;

struct Options : FormeditTest {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, explicit_sign, 0);
    poke_byte(area, upper_case, 0);
  }
};

// Factor 25, subject 1800, comparable 1 1600: 5000 rounded to hundreds. A rounding unit
// of 3000 set through Alt-O rewrites it at once to 6000 and the net total follows.
TEST_F(Options, RoundingChangedInTheDialogRecalculatesTheGrid) {
  const FieldDef* f = grid_pages[0].fields;
  std::string keys = "{F1}{PgDn}p25{Enter}{F1}a" + enters(14) + "1800{Enter}{F1}b" + enters(27) +
                     "1600{Enter}{dump}{Alt-O}a{Enter}{dump}{Ctrl-Y}3000{Enter}{dump}{Esc}{dump}" +
                     "{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 4);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(shown(s[0], f[47]), "5000");
  EXPECT_EQ(trim(s[1].text(12, 21, 25)), "Auto Adjustment Rounding:");
  EXPECT_EQ(trim(s[1].text(24, 73, 6)), "NUMBER");
  EXPECT_EQ(shown(s[2], f[47]), "6000");      // the grid under the list is recalculated
  EXPECT_EQ(trim(s[2].text(24, 73, 6)), "");  // the type word went with the dialog
  EXPECT_EQ(shown(s[3], f[47]), "6000");
  EXPECT_EQ(shown(s[3], f[111]), "6000");
  EXPECT_EQ(indicator(s[3]), indicator(s[0]));   // back in the field it was opened from
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A factor of 0 leaves the adjustment as it is; Esc in the dialog keeps the old value and
// recalculates nothing; the print switch takes Y/N only.
TEST_F(Options, ZeroFactorEscapeAndPrintSwitch) {
  const FieldDef* f = grid_pages[0].fields;
  const FieldDef* o = menu_b_pages[mb_options].fields;
  std::string keys = "{F1}{PgDn}p25{Enter}{F1}a" + enters(14) + "1800{Enter}{F1}b" + enters(27) +
                     "1600{Enter}{Alt-O}g{Enter}{Ctrl-Y}0{Enter}a{Enter}{Ctrl-Y}3000{Esc}" +
                     "p{Enter}{Ctrl-Y}x{Enter}{Esc}{dump}{F1}{PgDn}p{dump}{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(shown(s[0], f[47]), "5000");
  EXPECT_EQ(shown(s[1], o[0]), "0.00");
  EXPECT_EQ(shown(s[1], o[1]), "");   // Esc kept the empty rounding
  EXPECT_EQ(shown(s[1], o[2]), "");   // "x" is no answer
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Alt-O on a page that is not a grid page shows nothing.
TEST_F(Options, NotOnAGridPage) {
  RunResult r = formedit("{F1}{PgDn}k{dump}{Alt-O}{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].rows, s[1].rows);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The help line of the living-area row shows the factor's text between "[GLA Adj. $" and
// "/SF]"; before a factor is set it shows "  0.00".
TEST_F(Options, AreaHelpLineShowsTheFactor) {
  std::string keys = "{F1}{PgDn}a" + enters(14) + "{dump}{F1}{PgDn}p25{Enter}{F1}a" + enters(14) +
                     "{dump}{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  std::string before = s[0].text(23, 0, 80), after = s[1].text(23, 0, 80);
  EXPECT_NE(before.find("[GLA Adj. $  0.00/SF]"), std::string::npos) << before;
  EXPECT_NE(after.find("[GLA Adj. $ 25.00/SF]"), std::string::npos) << after;
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The subject page's reviewer goes to the empty reviewer of the signature page; after the
// signature's reviewer was changed by hand, retyping the subject's asks (mode 1, N keeps
// it), keeps it (mode 0) or overwrites it (mode 2).
struct CarryCase {
  int mode;
  std::string answer;
  std::string expected;
  bool box;
};

TEST_F(Options, ReviewerCarryForwardByMode) {
  const FieldDef& dest = menu_a_pages[menu_a_signature_page].fields[0];
  const CarryCase cases[] = {
      {1, "N", "Jones", true},
      {1, "Y", "Brown", true},
      {0, "", "Jones", false},
      {2, "", "Brown", false},
  };
  for (const CarryCase& c : cases) {
    poke_byte(area, carry_forward_mode, static_cast<uint8_t>(c.mode));
    std::string keys = "{F1}a" + enters(10) + "{dump}Smith{Enter}{F1}q{dump}{Ctrl-Y}Jones{Enter}" +
                       "{F1}a" + enters(10) + "{Ctrl-Y}Brown{Enter}{dump}" + c.answer +
                       "{F1}q{dump}{Esc}";
    RunResult r = formedit(keys, {"TEST.FRR", "create"});
    const auto& s = snaps(r, 4);
    ASSERT_GE(s.size(), 4u) << c.mode;
    EXPECT_EQ(indicator(s[0]), "AA-1-11");
    EXPECT_EQ(shown(s[1], dest), "Smith") << c.mode;
    bool box = s[2].text(7, 0, 80).find("Carry forward destination field contains:") !=
               std::string::npos;
    EXPECT_EQ(box, c.box) << c.mode;
    EXPECT_EQ(shown(s[3], dest), c.expected) << c.mode;
  }
}

// With upper case on, a long name arrives in capitals and cut to the destination's width.
TEST_F(Options, CarriedNameInUpperCaseCutToWidth) {
  poke_byte(area, upper_case, 1);
  const FieldDef& dest = menu_a_pages[menu_a_signature_page].fields[0];
  std::string name = "abcdefghij klmnopqrst uvwxyzabcd efgh";   // 36 characters
  RunResult r = formedit("{F1}a" + enters(10) + name + "{Enter}{F1}q{dump}{Esc}");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(shown(s[0], dest), "ABCDEFGHIJ KLMNOPQRST UVWXYZAB");
}

}  // namespace
