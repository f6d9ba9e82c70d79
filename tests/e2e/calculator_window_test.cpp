// The calculator through the real formedit: Alt-= in a number field of the custom page,
// the window and its total, F3 putting the total into the field at the cursor, Esc
// leaving the field as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formedit_support.h"

namespace {

struct Calculator : FormeditTest {
  // The current directory (on drive C, as the programs see it) holds the custom field file.
  std::string work = home.file("c/WORK");

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
    poke_byte(area, keep_backup, 0);
    // The custom page: a text and a number of width 12 at (4, 28).
    write_file(work + "/2000.FRM",
               "\"Lender\",20\r\n"
               "\"Loan Amount\",12,NUMBER\r\n"
               "\"Remarks\"\r\n");
  }

  RunResult formedit(const std::string& keys) {
    RunOptions options;
    options.cwd = work;
    return FormeditTest::formedit(keys, {"TEST.FRR"}, {}, options);
  }
};

// Menu B's custom page, its number field.
const std::string to_number = "{F1}{PgDn}q{Enter}";

TEST_F(Calculator, TheHelpExampleGoesIntoTheField) {
  RunResult r = formedit(to_number + "{dump}{Alt-=}{dump}((120+150)/2)x200{dump}{Enter}{dump}"
                         "{F3}{dump}{Enter}{dump}{F3}Y");
  const auto& s = snaps(r, 6);
  ASSERT_GE(s.size(), 6u);
  // The window over the page, an empty expression totalling 0.
  EXPECT_EQ(s[1].text(7, 14, 52).find("QEX CALCULATOR") != std::string::npos, true)
      << s[1].screen();
  EXPECT_EQ(s[1].text(9, 15, 50), std::string(50, '_'));
  EXPECT_EQ(s[1].text(10, 15, 7), "TOTAL =");
  EXPECT_EQ(s[1].text(14, 33, 26), "Example: ((120+150)/2)x200");
  EXPECT_EQ(s[1].text(17, 15, 51), "RETURN to TOTAL,  ESC return,  F3 return with value");
  // The total changes on Enter only.
  EXPECT_EQ(s[2].text(9, 15, 20), "((120+150)/2)x200___");
  EXPECT_EQ(s[2].text(10, 25, 10), s[1].text(10, 25, 10));
  EXPECT_EQ(s[3].text(10, 25, 10), "     27000");
  // F3: the page is back and the field holds the total, the cursor behind it.
  EXPECT_EQ(s[4].row(7), s[0].row(7));
  EXPECT_EQ(s[4].text(4, 28, 12), "27000_______");
  EXPECT_EQ(s[4].cursor_col, 28 + 5);
  // Enter formats it as a number.
  EXPECT_EQ(s[5].text(4, 28, 12), "       27000");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(Calculator, TotalsInsertAtTheCursorAndEscChangesNothing) {
  RunResult r = formedit(to_number + "12{Left}{Alt-=}.25+.5{Enter}{dump}{F3}{dump}"
                         "{End}{Alt-=}7{Enter}{Esc}{dump}{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  // Two decimals: the longest decimal part typed.
  EXPECT_EQ(s[0].text(10, 25, 10), "      0.75");
  EXPECT_EQ(s[1].text(4, 28, 12), "10.752______");
  EXPECT_EQ(s[1].cursor_col, 28 + 5);
  EXPECT_EQ(s[2].text(4, 28, 12), "10.752______");
  EXPECT_FALSE(s[2].contains("QEX CALCULATOR"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// With the cursor at the start of the field the total takes the place of its text.
TEST_F(Calculator, AtTheStartTheTotalReplacesTheText) {
  RunResult r = formedit(to_number + "990{Home}{Alt-=}6x7{F3}{dump}{F3}Y");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(s[0].text(4, 28, 12), "42__________");
  EXPECT_EQ(s[0].cursor_col, 28 + 2);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
