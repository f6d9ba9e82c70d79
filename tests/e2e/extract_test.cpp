// Extraction from another report under key scripts: a first run of formedit writes the
// other report, a second extracts a comparable or a section from it.
#include <gtest/gtest.h>

#include <string>

#include "engine/form_tables.h"
#include "formedit_support.h"

namespace {

struct Extract : FormeditTest {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, explicit_sign, 0);
    poke_byte(area, session_block + 1499, 0);
  }
  // OTHER.FRR: comparable 2 of the single-family grid and two invoice lines.
  void make_other() {
    std::string keys = "{F1}{PgDn}c9 Elm St{Enter}{Enter}{Enter}200000{Enter}{Enter}Good{Enter}"
                       "-5000{Enter}{F1}{PgDn}k{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                       "Review{Enter}100{Enter}Copies{Enter}200{Enter}{F3}Y";
    RunResult r = formedit(keys, {"OTHER.FRR", "create"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(file_exists(dat + "/OTHER.FRR"));
  }
};

// Comparable 2 of the other report goes into comparable 1's column, with its adjustment
// or, declined, without; the totals follow. A typed extension gives way to the session's.
TEST_F(Extract, ComparableIntoAnotherColumn) {
  ASSERT_NO_FATAL_FAILURE(make_other());
  const FieldDef* f = grid_pages[0].fields;
  struct Case {
    std::string answer;
    std::string adjustment, net;
  };
  const Case cases[] = {{"{Enter}", "-5000", "-5000"}, {"{Ctrl-Y}n{Enter}", "", "None"}};
  for (const Case& c : cases) {
    RunResult r = formedit("{F1}{PgDn}b{Alt-X}other.xyz{Enter}2{Enter}" + c.answer + "{dump}{F3}Y",
                           {"TEST.FRR", "create"});
    const auto& s = snaps(r, 1);
    ASSERT_GE(s.size(), 1u) << r.err;
    EXPECT_EQ(shown(s[0], f[17]), "9 Elm St") << s[0].screen();
    EXPECT_EQ(shown(s[0], f[20]), "200000");
    EXPECT_EQ(shown(s[0], f[23]), "Good");
    EXPECT_EQ(shown(s[0], f[24]), c.adjustment);
    EXPECT_EQ(shown(s[0], f[111]), c.net);
    EXPECT_EQ(shown(s[0], f[48]), "");   // comparable 2's own column is untouched
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

// From the subject column every comparable comes over; adjustments declined leave
// comparable 2's adjustment empty and its totals recalculated.
TEST_F(Extract, AllComparablesFromTheSubjectColumn) {
  ASSERT_NO_FATAL_FAILURE(make_other());
  const FieldDef* f = grid_pages[0].fields;
  RunResult r = formedit("{F1}{PgDn}a12 Oak St{Enter}{Alt-X}OTHER{Enter}{Ctrl-Y}N{Enter}{dump}{F3}Y",
                         {"TEST.FRR", "create"});
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(shown(s[0], f[0]), "12 Oak St") << s[0].screen();   // the subject stays
  EXPECT_EQ(shown(s[0], f[48]), "9 Elm St");
  EXPECT_EQ(shown(s[0], f[51]), "200000");
  EXPECT_EQ(shown(s[0], f[54]), "Good");
  EXPECT_EQ(shown(s[0], f[55]), "");
  EXPECT_EQ(shown(s[0], f[17]), "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A name that names no report is reported and asked again; Esc then cancels.
TEST_F(Extract, MissingReportAskedAgain) {
  RunResult r = formedit("{F1}{PgDn}b{dump}{Alt-X}NOPE{Enter}{dump}{Enter}{dump}{Esc}{dump}{F3}Y",
                         {"TEST.FRR", "create"});
  const auto& all = snaps(r, 4);
  ASSERT_GE(all.size(), 4u);
  const std::vector<Snapshot> s(all.begin() + 1, all.end());
  EXPECT_NE(s[0].text(13, 0, 80).find("Error...File not found!"), std::string::npos)
      << s[0].screen();
  EXPECT_NE(s[1].text(11, 0, 80).find("Report Name:"), std::string::npos) << s[1].screen();
  EXPECT_EQ(s[2].rows, all[0].rows) << s[2].screen();   // the page as it was
  EXPECT_EQ(r.exit_code, 0) << r.err << r.last().screen();
}

// The dialog's frame stays whole while a question is asked and after an error line is
// cleared: the blanked rows end inside the borders.
TEST_F(Extract, TheDialogKeepsItsFrame) {
  RunResult r = formedit("{F1}{PgDn}b{Alt-X}{dump}NOPE{Enter}{Enter}{dump}{Esc}{F3}Y",
                         {"TEST.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  for (const Snapshot& snap : {s[0], s[1]}) {
    ASSERT_NE(snap.text(11, 0, 80).find("Report Name:"), std::string::npos) << snap.screen();
    for (int row = 10; row <= 13; ++row) {
      EXPECT_EQ(snap.text(row, 11, 1), "│") << row << "\n" << snap.screen();
      EXPECT_EQ(snap.text(row, 66, 1), "│") << row << "\n" << snap.screen();
    }
  }
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The invoice section: the lines come over and the leave hooks recompute the total.
TEST_F(Extract, SectionRunsTheLeaveHooks) {
  ASSERT_NO_FATAL_FAILURE(make_other());
  const FieldDef* f = menu_b_pages[mb_invoice].fields;
  RunResult r = formedit("{F1}{PgDn}k{Alt-X}OTHER{Enter}{dump}{F3}Y", {"TEST.FRR", "create"});
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(shown(s[0], f[6]), "Review") << s[0].screen();
  EXPECT_EQ(shown(s[0], f[16]), "300.00");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A file that is not a report of this form, or ends early, is refused after the values
// read so far were copied; a foreign tag copies nothing.
TEST_F(Extract, BadReportIsRefused) {
  ASSERT_NO_FATAL_FAILURE(make_other());
  std::string bytes = read_file(dat + "/OTHER.FRR");
  write_file(dat + "/SHORT.FRR", bytes.substr(0, 400));
  write_file(dat + "/FOREIGN.FRR", "XYZ:" + bytes.substr(4));
  const FieldDef* f = menu_b_pages[mb_invoice].fields;
  for (const char* name : {"SHORT", "FOREIGN"}) {
    RunResult r = formedit("{F1}{PgDn}k{Alt-X}" + std::string(name) + "{Enter}{dump}{Enter}{dump}{F3}Y",
                           {"TEST.FRR", "create"});
    const auto& s = snaps(r, 2);
    ASSERT_GE(s.size(), 2u) << name;
    EXPECT_NE(s[0].text(12, 0, 80).find("Error...Incompatible or Bad Report!"), std::string::npos)
        << s[0].screen();
    EXPECT_EQ(s[1].text(12, 0, 80).find("Error"), std::string::npos) << s[1].screen();
    EXPECT_EQ(shown(s[1], f[6]), "") << name;
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

// A report that ends inside the grid copies nothing into the comparable: the error
// shows and the column keeps the values it had.
TEST_F(Extract, ATruncatedReportLeavesTheComparableAsItWas) {
  ASSERT_NO_FATAL_FAILURE(make_other());
  write_file(dat + "/SHORT.FRR", read_file(dat + "/OTHER.FRR").substr(0, 560));
  const FieldDef* f = grid_pages[0].fields;
  RunResult r = formedit("{F1}{PgDn}b1 Pine Rd{Enter}{Enter}{Enter}150000{Enter}{Enter}Fair{Enter}"
                         "{F1}{PgDn}b{dump}{Alt-X}SHORT{Enter}3{Enter}{Enter}{dump}{Enter}{dump}{F3}Y",
                         {"TEST.FRR", "create"});
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u) << r.err;
  EXPECT_NE(s[1].text(12, 0, 80).find("Error...Incompatible or Bad Report!"), std::string::npos)
      << s[1].screen();
  for (int field : {17, 20, 23}) {
    EXPECT_NE(shown(s[0], f[field]), "") << field;
    EXPECT_EQ(shown(s[2], f[field]), shown(s[0], f[field])) << s[2].screen();
  }
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Every page of the section comes over, the one on screen shown, the other there when it
// is opened; the page on screen is not painted over by the unseen page's fields.
TEST_F(Extract, SectionOfTwoPages) {
  RunResult other = formedit("{F1}{PgDn}mAPR-1{Enter}{PgDn}NComp one{Enter}{F3}Y",
                             {"OTHER.FRR", "create"});
  ASSERT_EQ(other.exit_code, 0) << other.err;
  const FieldDef* first = menu_b_pages[mb_original].fields;
  const FieldDef* second = menu_b_pages[mb_original + 1].fields;
  RunResult r = formedit("{F1}{PgDn}m{dump}{Alt-X}OTHER{Enter}{dump}{PgDn}N{dump}{F3}Y",
                         {"TEST.FRR", "create"});
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(shown(s[1], first[0]), "APR-1") << s[1].screen();
  for (int row = 3; row < 22; ++row) {
    if (row != first[0].data_row) {
      EXPECT_EQ(s[1].rows[row], s[0].rows[row]) << row;
    }
  }
  EXPECT_EQ(shown(s[2], second[0]), "Comp one") << s[2].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A section with a field linked to an addendum asks once whether its addenda come too;
// either answer finishes the extraction with the fields copied.
TEST_F(Extract, SectionWithLinkedAddendumAsks) {
  RunResult other = formedit("{F1}c2Needs repair{F3}Y", {"OTHER.FRR", "create"});
  ASSERT_EQ(other.exit_code, 0) << other.err;
  for (const char* answer : {"N", "Y"}) {
    RunResult r = formedit(std::string("{F1}c{dump}{Alt-X}OTHER{Enter}{dump}") + answer +
                               "{Enter}{dump}{F3}Y",
                           {"TEST.FRR", "create"});
    const auto& s = snaps(r, 3);
    ASSERT_GE(s.size(), 3u) << answer;
    EXPECT_NE(s[1].text(11, 0, 80).find("Extract Addendum with Section (Y/N):"),
              std::string::npos)
        << s[1].screen();
    EXPECT_EQ(s[2].text(11, 0, 80).find("Extract"), std::string::npos) << s[2].screen();
    EXPECT_NE(s[2].rows, s[0].rows) << answer;   // the answer box came over
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

}  // namespace
