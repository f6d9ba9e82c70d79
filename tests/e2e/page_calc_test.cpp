// The page calculations under key scripts: the invoice totals, a question page's skip and
// highlight, the sales history's empty row, and the market grids: a comparable's
// adjustments, limit highlights and totals, the living-area adjustment, the column moves,
// the copy shortcuts, swap, jump and ZAP, the multi-family totals on the first page.
#include <gtest/gtest.h>

#include <string>

#include "engine/form_tables.h"
#include "formedit_support.h"

namespace {

constexpr size_t gross_limit = session_block + 1426;   // then net, single

struct PageCalc : FormeditTest {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, explicit_sign, 0);
    poke_byte(area, gross_limit, 25);
    poke_byte(area, gross_limit + 1, 15);
    poke_byte(area, gross_limit + 2, 10);
  }
};

// Amounts 100 and 200 with a 5 % rate: total 300, tax 15, and 265 due after 50 paid. An
// empty description with an empty amount moves on to the total.
TEST_F(PageCalc, InvoiceTotalsTaxAndAmountDue) {
  const FieldDef* f = menu_b_pages[mb_invoice].fields;
  RunResult r = formedit("{F1}{PgDn}k" + enters(6) + "Review{Enter}100{Enter}Copies{Enter}200{Enter}" +
                         "{Enter}{dump}{Enter}5{Enter}{Enter}50{Enter}{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(indicator(s[0]), "BK-1-17");   // the empty line led to the total
  EXPECT_EQ(shown(s[0], f[16]), "300.00");
  EXPECT_EQ(shown(s[1], f[16]), "300.00");
  EXPECT_EQ(shown(s[1], f[18]), "15.00");
  EXPECT_EQ(shown(s[1], f[20]), "265.00");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A number typed with K is its full value: 1.5k on an invoice line shows 1500.00 and
// counts 1500 in the total; 185k as a sales price is stored as 185000.
TEST_F(PageCalc, NumbersTypedWithKKeepEveryDigit) {
  const FieldDef* f = menu_b_pages[mb_invoice].fields;
  RunResult r = formedit("{F1}{PgDn}k" + enters(6) + "Mileage{Enter}1.5k{Enter}{Enter}{dump}" +
                         "{F1}b" + enters(3) + "185k{Enter}{dump}{F2}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(shown(s[0], f[7]), "1500.00") << s[0].screen();
  EXPECT_EQ(shown(s[0], f[16]), "1500.00");
  EXPECT_TRUE(s[1].contains("185000")) << s[1].screen();
  EXPECT_FALSE(s[1].contains("185K"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  RunResult dump = run(FORMTOOL_BIN, {"dump", report});
  EXPECT_NE(dump.out.find("BK-1-8\t   1500.00\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find(" 185000\n"), std::string::npos);
  EXPECT_EQ(dump.out.find("K\n"), std::string::npos);
}

// Question page C: the question lines are lit while the cursor is in the answer group;
// "Yes" finishes the page without visiting the explanation, "No" goes into it.
TEST_F(PageCalc, QuestionPageHighlightAndSkip) {
  const PageText& line = menu_a_pages[2].texts[2];
  RunResult r = formedit("{F1}c{dump}2{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(indicator(s[0]), "AC-1-1");
  EXPECT_EQ(indicator(s[1]), "AC-1-3");
  EXPECT_NE(s[0].attr(line.row, line.col), s[1].attr(line.row, line.col));

  RunResult yes = formedit("{F1}c1{dump}{F3}Y");
  ASSERT_GE(snaps(yes, 1).size(), 1u);
  EXPECT_TRUE(prompt_shown(yes.snapshots[0]));
}

// A Yes/No answer group takes Y and N in either case as well as 1 and 2: yes finishes
// the page, no goes into the explanation; a group that is no Yes/No pair (the
// signature's Did / Did Not) still takes only its digits.
TEST_F(PageCalc, YesNoGroupsTakeYAndN) {
  struct Case { const char* key; bool finishes; };
  for (const Case& c : {Case{"y", true}, Case{"Y", true}, Case{"n", false}, Case{"N", false}}) {
    SCOPED_TRACE(c.key);
    RunResult r = formedit(std::string("{F1}c") + c.key + "{dump}{F3}Y");
    ASSERT_GE(snaps(r, 1).size(), 1u);
    const Snapshot& s = r.snapshots[0];
    EXPECT_EQ(prompt_shown(s), c.finishes) << s.screen();
    if (!c.finishes) {
      EXPECT_EQ(indicator(s), "AC-1-3");
    }
    const FieldDef* f = menu_a_pages[2].fields;
    EXPECT_EQ(shown(s, f[c.finishes ? 0 : 1]), "X") << s.screen();
    EXPECT_EQ(shown(s, f[c.finishes ? 1 : 0]), "");
  }
  RunResult sig = formedit("{F1}q" + enters(5) + "y{dump}{F3}Y");
  ASSERT_GE(snaps(sig, 1).size(), 1u);
  const FieldDef* f = menu_a_pages[menu_a_signature_page].fields;
  EXPECT_EQ(indicator(sig.snapshots[0]), "AQ-1-6") << sig.snapshots[0].screen();
  EXPECT_NE(shown(sig.snapshots[0], f[5]), "X");   // not marked: the key guide shows
}

// Comparable 1 on the single-family grid: a 100000 sale, "Superior" pre-signing the
// adjustment beside it, a percentage turned into dollars, one adjustment above the single
// limit; the net and gross totals, their percentages and the adjusted price in the footer.
TEST_F(PageCalc, ComparableColumnAdjustmentsAndTotals) {
  const FieldDef* f = grid_pages[0].fields;
  // From the column's first field 17: address 17, 18, proximity 19, price 20, then the
  // data source 22 (21 is computed) and the concession pairs 23/24 and 25/26, the date of
  // sale pair 27/28.
  std::string keys = "{F1}{PgDn}b" + enters(3) + "100000{Enter}{Enter}Superior{Enter}{dump}" +
                     "5000{Enter}{Enter}10%{Enter}{Enter}-12000{Enter}{dump}{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(indicator(s[0]), "BB-1-25");
  EXPECT_EQ(shown(s[0], f[24]), "-");   // "Superior" signed the empty adjustment

  const Snapshot& t = s[1];
  EXPECT_EQ(shown(t, f[24]), "-5000");
  EXPECT_EQ(shown(t, f[26]), "10000");   // 10 % of the sale
  EXPECT_EQ(shown(t, f[28]), "-12000");
  // Net -7000, gross 27000 on 100000: gross 27 % is above its 25 % limit, net 7 % is not.
  EXPECT_EQ(shown(t, f[111]), "-7000");
  EXPECT_EQ(shown(t, f[112]), "27.0");
  EXPECT_EQ(shown(t, f[113]), "-7.0");
  EXPECT_EQ(shown(t, f[114]), "93000");
  // The 12000 adjustment is above the 10 % single limit; exactly 10 % is not.
  uint8_t over = t.attr(f[28].data_row, f[28].data_col + f[28].width - 1);
  uint8_t at_limit = t.attr(f[26].data_row, f[26].data_col + f[26].width - 1);
  EXPECT_NE(over, at_limit);
  EXPECT_EQ(t.attr(f[112].data_row, f[112].data_col + f[112].width - 1), over);
  EXPECT_NE(t.attr(f[113].data_row, f[113].data_col + f[113].width - 1), over);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A grid page drawn again with nothing changed shows the same totals in the same colours
// (the highlights of the limits included) as when they were worked out; an adjustment
// changed after that still moves the totals.
TEST_F(PageCalc, AGridPageDrawnAgainShowsTheSameTotals) {
  const FieldDef* f = grid_pages[0].fields;
  std::string keys = "{F1}{PgDn}b" + enters(3) + "100000{Enter}{Enter}Superior{Enter}" +
                     "5000{Enter}{Enter}10%{Enter}{Enter}-12000{Enter}{dump}{PgDn}{PgUp}{dump}" +
                     "{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  for (int i : {24, 26, 28, 111, 112, 113, 114}) {
    SCOPED_TRACE(i);
    const FieldDef& d = f[i];
    EXPECT_EQ(s[1].text(d.data_row, d.data_col, d.width), s[0].text(d.data_row, d.data_col, d.width));
    for (int k = 0; k < d.width; k++)
      EXPECT_EQ(s[1].attr(d.data_row, d.data_col + k), s[0].attr(d.data_row, d.data_col + k));
  }
  EXPECT_EQ(shown(s[1], f[111]), "-7000");
  EXPECT_EQ(shown(s[1], f[112]), "27.0");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// "=" in a comparable's field copies the subject's field of the same row; Alt-1 in
// comparable 2's column exchanges comparables 1 and 2; Ctrl-F3 opens comparable 3.
TEST_F(PageCalc, GridShortcutsSwapAndJump) {
  poke_byte(area, session_block + 1499, 0);   // no upper case
  const FieldDef* f = grid_pages[0].fields;
  std::string keys = "{F1}{PgDn}a12 Main St{F1}c={Enter}{dump}" +
                     std::string("{F1}b") + enters(3) + "100000{Enter}{F1}c" + enters(3) +
                     "200000{Enter}{Alt-1}{dump}{Alt-2}{dump}{Ctrl-F3}{dump}{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 4);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(shown(s[0], f[48]), "12 Main St");
  EXPECT_EQ(shown(s[1], f[20]), "200000");
  EXPECT_EQ(shown(s[1], f[51]), "100000");
  EXPECT_EQ(shown(s[1], f[48]), "");   // the copied address went to comparable 1
  EXPECT_EQ(shown(s[1], f[17]), "12 Main St");
  // Alt-2 in comparable 2's own column changes nothing.
  EXPECT_EQ(shown(s[2], f[51]), "100000");
  EXPECT_EQ(indicator(s[3]).substr(0, 2), "BD");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The living-area adjustment: factor 25 on the options page, subject 1800, comparable
// 1600 gives 5000 (the difference shown as the adjustment is entered); "x30" typed into
// the emptied adjustment gives 6000.
TEST_F(PageCalc, LivingAreaAdjustment) {
  const FieldDef* f = grid_pages[0].fields;
  std::string keys = "{F1}{PgDn}p25{Enter}{F1}a" + enters(14) + "1800{Enter}{F1}b" + enters(27) +
                     "1600{Enter}{dump}{Ctrl-Y}x30{Enter}{dump}{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(indicator(s[0]), "BB-1-48");
  EXPECT_EQ(shown(s[0], f[47]), "5000");
  EXPECT_EQ(trim(s[0].text(24, 43, 30)), "+200 Sq. Ft. Difference");
  EXPECT_EQ(shown(s[1], f[47]), "6000");
  EXPECT_EQ(shown(s[1], f[111]), "6000");   // the net adjustment
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The cursor stays in its grid column: Tab goes over to the next column on the row (its
// section then names that column), Up from a column's first field goes to the previous
// page of the column before it, and PgDn from the subject's last page leaves the grid.
TEST_F(PageCalc, GridColumnNavigation) {
  RunResult r = formedit("{F1}{PgDn}b{Tab}{dump}{F1}c{Up}{dump}{F1}a{PgDn}{PgDn}{dump}{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(indicator(s[0]), "BC-1-49");
  EXPECT_EQ(indicator(s[1]), "BB-2-36");
  EXPECT_EQ(indicator(s[2]).substr(0, 2), "BE");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The multi-family grid: the first page has no footer and shows the totals that the
// second page's footer holds, two rows lower than on the second page. (PgDn shows the
// next page with the end-of-page prompt; N goes into it.)
TEST_F(PageCalc, MultiFamilyTotalsOnTheFirstPage) {
  const FieldDef* second = grid_pages[3].fields;
  std::string keys = "{F1}{PgDn}g" + enters(4) + "200000{Enter}{PgDn}N{Enter}-4000{Enter}{dump}" +
                     "{PgUp}{dump}{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  const FieldDef& net = second[69];
  const FieldDef& adjusted = second[72];
  EXPECT_EQ(shown(s[0], net), "-4000");
  EXPECT_EQ(shown(s[0], adjusted), "196000");
  EXPECT_EQ(indicator(s[1]).substr(0, 4), "BG-1");
  EXPECT_EQ(trim(s[1].text(net.data_row + 2, net.data_col, net.width)), "-4000");
  EXPECT_EQ(trim(s[1].text(adjusted.data_row + 2, adjusted.data_col, adjusted.width)), "196000");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// "==" in comparable 3 copies the subject column into it on both pages of the grid and
// empties its adjustments, which the totals follow.
TEST_F(PageCalc, WholeSubjectColumnCopied) {
  poke_byte(area, session_block + 1499, 0);   // no upper case
  const FieldDef* f = grid_pages[0].fields;
  const FieldDef* second = grid_pages[1].fields;
  std::string keys = "{F1}{PgDn}aa1{PgDn}NFull bsmt{F1}d" + enters(6) +
                     "1000{Enter}{dump}{F1}d=={Enter}{dump}{PgDn}N{dump}{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(shown(s[0], f[86]), "1000");
  EXPECT_EQ(shown(s[0], f[119]), "1000");   // comparable 3's net adjustment
  EXPECT_EQ(shown(s[1], f[79]), "a1");
  EXPECT_EQ(shown(s[1], f[86]), "");
  EXPECT_NE(shown(s[1], f[119]), "1000");
  EXPECT_EQ(shown(s[2], second[60]), "Full bsmt");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// ZAP in a comparable's column empties that column on both pages, leaves the other
// columns alone and recalculates its totals.
TEST_F(PageCalc, ZapEmptiesOnlyTheCurrentColumn) {
  const FieldDef* f = grid_pages[0].fields;
  std::string keys = "{F1}{PgDn}b" + enters(3) + "100000{Enter}{Enter}{Enter}2000{Enter}" +
                     "{F1}c" + enters(3) + "90000{Enter}{F1}b{Alt-Z}Y{dump}{F3}Y";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(shown(s[0], f[20]), "");
  EXPECT_EQ(shown(s[0], f[24]), "");
  EXPECT_NE(shown(s[0], f[111]), "2000");   // the net adjustment followed
  EXPECT_EQ(shown(s[0], f[51]), "90000");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Sales history: Enter on the first field of an empty row finishes the page; a row with
// a value goes on to its next field.
TEST_F(PageCalc, SalesHistoryEmptyRowFinishesThePage) {
  RunResult r = formedit("{F1}b{Enter}{dump}N3/15/91{Enter}{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_TRUE(prompt_shown(s[0]));
  EXPECT_EQ(indicator(s[1]), "AB-1-2");
  EXPECT_FALSE(prompt_shown(s[1]));
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
