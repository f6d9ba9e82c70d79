// The page walk and the section menus under key scripts: paging through both menus and off
// their ends, browse mode, the grid columns' own start fields, the section menus and the
// menu chooser, F4, the automatic save, the exit warning, the end-of-page answers, and the
// comparables commands of the grid pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/form_tables.h"
#include "formedit_support.h"

namespace {

// Saves only where a test asks for them, and no backup beside the report.
struct Walk : FormeditTest {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
    poke_byte(area, keep_backup, 0);
  }
};

std::string repeat(const std::string& keys, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += keys;
  return s;
}

// The menus, every item in its place and colour class, and the cursor in the brackets.
TEST_F(Walk, MenuScreensShowTheirItems) {
  RunResult r = formedit("{F1}{dump}{PgDn}{dump}{F1}{dump}{F3}");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  const Snapshot& a = s[0];
  EXPECT_EQ(a.text(0, 22, 41), "RESIDENTIAL APPRAISAL FIELD REVIEW REPORT");
  EXPECT_EQ(a.text(1, 26, 27), "Please Make a Selection < >");
  EXPECT_EQ(a.text(2, 27, 10), "F3 to Exit");
  EXPECT_EQ(a.text(2, 40, 12), "<ALT-H> Help");
  EXPECT_EQ(a.text(3, 37, 6), "Menu A");
  EXPECT_EQ(a.text(7, 2, 10), "A. Subject");
  EXPECT_EQ(a.text(14, 2, 34), "H. Comparables, Confirmed      (7)");
  EXPECT_EQ(a.text(13, 41, 38), "P. Cooperative Unit, Completeness (14)");
  EXPECT_EQ(a.text(14, 47, 28), "and Accuracy of Description.");
  EXPECT_EQ(a.text(16, 44, 15), "Client Use Only");
  EXPECT_EQ(a.text(22, 32, 16), "<PgDn> Next Menu");
  EXPECT_EQ(a.text(24, 59, 18), "<Alt> A - ADDENDUM");
  EXPECT_EQ(a.text(19, 73, 7), "1.63.??");
  EXPECT_EQ(a.text(5, 0, 1), "┌");
  EXPECT_EQ(a.text(19, 38, 1), "┘");
  EXPECT_EQ(a.cursor_row, 1);
  EXPECT_EQ(a.cursor_col, 51);
  // Titles in colour 0, items in colour 1, page headings in colour 4: three attributes.
  EXPECT_NE(a.attr(0, 22), a.attr(7, 2));
  EXPECT_NE(a.attr(4, 2), a.attr(7, 2));
  EXPECT_EQ(a.attr(7, 2), a.attr(7, 41));

  const Snapshot& b = s[1];
  EXPECT_EQ(b.text(3, 37, 6), "Menu B");
  EXPECT_EQ(b.text(7, 2, 31), "Single Family Supplemental Data");
  EXPECT_EQ(b.text(9, 72, 7), "Comp #3");
  EXPECT_EQ(b.text(11, 74, 2), "I.");
  EXPECT_EQ(b.text(18, 2, 10), "K. Invoice");
  EXPECT_EQ(b.text(20, 42, 9), "Q. Custom");
  EXPECT_EQ(b.text(22, 30, 20), "<PgUp> Previous Menu");
  EXPECT_EQ(b.text(21, 73, 7), "1.63.??");
  EXPECT_EQ(b.text(8, 10, 1), "┬");    // the dividers between the grid columns
  EXPECT_EQ(b.text(12, 70, 1), "┴");
  EXPECT_EQ(b.attr(7, 2), a.attr(0, 22));

  const Snapshot& c = s[2];
  EXPECT_EQ(c.text(7, 14, 44), "A. Residential Appraisal Field Review Report");
  EXPECT_EQ(c.text(8, 14, 16), "B. Miscellaneous");
  EXPECT_EQ(c.text(14, 12, 15), "<Alt> P - PRINT");
  EXPECT_EQ(c.text(14, 53, 14), "<Alt> D - DRAW");
  EXPECT_EQ(c.text(10, 73, 7), "1.63.??");
  EXPECT_EQ(c.cursor_row, 1);
  EXPECT_EQ(c.cursor_col, 51);
}

// PgDn through every page of Menu A goes on with Menu B's first page, PgUp from there
// shows Menu A's last page, and PgDn past Menu B's last page brings up the chooser with
// Menu A selected.
TEST_F(Walk, PagingPastTheEndOfEachMenu) {
  // With the custom field file the custom page has fields to edit (without it the walk
  // passes the page at once).
  write_file(home.file("c/2000.FRM"), read_file(std::string(SOURCE_DIR) + "/data/2000.FRM"));
  RunOptions in_c;
  in_c.cwd = home.file("c");
  // PgDn leaves a grid from the subject column's last page: the comparables' pages of the
  // single-family grid (3 x 2) and of the multi-family grid (3 x 3) are passed.
  const int grid_pages_passed = 6 + 9;
  std::string keys = repeat("{PgDn}", menu_a_page_count - 1) + "{dump}{PgDn}{dump}{PgUp}{dump}" +
                     "{PgDn}" + repeat("{PgDn}", menu_b_page_count - 1 - grid_pages_passed) +
                     "{dump}{PgDn}{dump}" +
                     "{Enter}{dump}{F3}";
  RunResult r = formedit(keys, {"TEST.FRR"}, {}, in_c);
  const auto& s = snaps(r, 6);
  ASSERT_GE(s.size(), 6u);
  EXPECT_EQ(indicator(s[0]), "AQ-2-1");
  EXPECT_TRUE(prompt_shown(s[0]));
  EXPECT_EQ(indicator(s[1]), "BA-1-1");
  EXPECT_EQ(indicator(s[2]), "AQ-2-1");
  EXPECT_EQ(indicator(s[3]), "BQ-1-1");
  EXPECT_TRUE(s[3].contains("*** CUSTOM ***"));
  EXPECT_EQ(s[4].text(8, 14, 16), "B. Miscellaneous");   // the chooser
  EXPECT_EQ(s[5].text(3, 37, 6), "Menu A");               // Enter kept Menu A
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// PgDn shows the next page in browse mode: the indicator ends in -1 and the end-of-page
// prompt is up at once; Y moves on, N edits the page from its first field.
TEST_F(Walk, BrowseModeAfterPgDn) {
  RunResult r = formedit("{PgDn}{dump}Y{dump}{PgUp}{dump}N{dump}{F3}Y");
  const auto& s = snaps(r, 4);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(indicator(s[0]), "AB-1-1");
  EXPECT_TRUE(s[0].contains("*** 1. Sales and Refinance History ***"));
  EXPECT_TRUE(prompt_shown(s[0]));
  EXPECT_EQ(s[0].cursor_row, 24);
  EXPECT_EQ(s[0].cursor_col, 20);
  EXPECT_TRUE(s[1].contains("*** 2. Description of Neighborhood ***"));
  EXPECT_FALSE(prompt_shown(s[1]));
  EXPECT_TRUE(prompt_shown(s[2]));
  EXPECT_EQ(indicator(s[2]), "AB-1-1");
  EXPECT_FALSE(prompt_shown(s[3]));
  EXPECT_EQ(indicator(s[3]), "AB-1-1");
  EXPECT_NE(s[3].cursor_row, 24);
}

// Up from the first field shows the previous page with the prompt; Up at the prompt puts
// the cursor on that page's last editable field.
TEST_F(Walk, UpFromTheFirstFieldGoesBackWithThePrompt) {
  RunResult r = formedit("{PgDn}N{Up}{dump}{Up}{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_TRUE(s[0].contains("*** Subject ***"));
  EXPECT_TRUE(prompt_shown(s[0]));
  EXPECT_FALSE(prompt_shown(s[1]));
  EXPECT_EQ(indicator(s[1]), "AA-1-" + std::to_string(count_fields(menu_a_pages[0].fields)));
}

// Up from the first field of a grid page into a page that is not a grid (the last page of
// Menu A, the last single-family comments page) shows that page's prompt, and Up at the
// prompt lands on that page's own last editable field.
TEST_F(Walk, UpFromAGridIntoAnOrdinaryPage) {
  auto last_editable = [](const PageDef& page) {
    int last = 0;
    for (int i = 0; !is_field_end(page.fields[i]); ++i)
      if (field_takes_cursor(page.fields[i])) last = i + 1;
    return last;
  };
  struct Case { const char* keys; const PageDef& page; const char* position; };
  const Case cases[] = {
      {"{F1}{PgDn}a", menu_a_pages[menu_a_page_count - 1], "AQ-2-"},
      {"{F1}{PgDn}f", menu_b_pages[mb_mf_grid - 1], "BE-4-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RunResult r = formedit(std::string(c.keys) + "{Up}{dump}{Up}{dump}{F3}Y");
    const auto& s = snaps(r, 2);
    ASSERT_GE(s.size(), 2u);
    EXPECT_TRUE(prompt_shown(s[0])) << s[0].screen();
    EXPECT_FALSE(prompt_shown(s[1]));
    EXPECT_EQ(indicator(s[1]), c.position + std::to_string(last_editable(c.page)));
  }
}

// Each section of a shared grid page starts in its own column: section C of Menu B is
// comparable 2's column, field 48.
TEST_F(Walk, GridSectionsStartInTheirColumn) {
  RunResult r = formedit("{F1}{PgDn}c{dump}{F1}f{dump}{F1}i{dump}{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(indicator(s[0]), "BC-1-49");
  EXPECT_EQ(indicator(s[1]), "BF-1-1");
  EXPECT_EQ(indicator(s[2]), "BI-1-34");
}

// "k" in Menu B's section menu walks to the invoice, from the menu ("MENU" on the status
// row, so F4 goes back to where the menu was opened).
TEST_F(Walk, LetterKInMenuBIsTheInvoice) {
  RunResult r = formedit("{F1}{PgDn}b{dump}{F1}k{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_TRUE(s[1].contains("*** INVOICE ***"));
  EXPECT_EQ(indicator(s[1]), "BK-1-1");
  EXPECT_EQ(s[1].text(24, 10, 4), "MENU");
}

// F4 returns from the section menu to the field being edited, but only from the menu the
// walk came from: after PgDn to the other menu it does nothing, after PgUp it works again.
TEST_F(Walk, F4ReturnsOnlyToTheMenuItCameFrom) {
  RunResult r = formedit("{PgDn}{PgDn}N2{F1}{dump}{F4}{dump}{F1}{PgDn}{F4}{dump}{PgUp}{F4}{dump}{F3}Y");
  const auto& s = snaps(r, 4);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[0].text(3, 37, 6), "Menu A");
  EXPECT_EQ(indicator(s[1]), "AC-1-3");   // "No" led into the explanation
  EXPECT_EQ(s[2].text(3, 37, 6), "Menu B");
  EXPECT_EQ(indicator(s[3]), "AC-1-3");
}

// A walk started from the menu is a side trip: F4 on its page goes back to the position
// the menu was opened from.
TEST_F(Walk, F4FromAMenuWalkGoesBackToTheKeptPosition) {
  RunResult r = formedit("{PgDn}N{F1}q{dump}{F4}{dump}{F4}{dump}{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(indicator(s[0]), "AQ-1-1");
  EXPECT_EQ(s[0].text(24, 10, 4), "MENU");
  EXPECT_EQ(indicator(s[1]), "AB-1-1");
  EXPECT_NE(s[1].text(24, 10, 4), "MENU");
  EXPECT_EQ(indicator(s[2]), "AB-1-1");   // outside menu mode F4 stays in the field
}

// The report keeps the page last used, also when it was reached from the section menu
// (a side trip only for F4): after Alt-P, or F3, the report opens there again.
TEST_F(Walk, TheReportReopensAtThePageLastUsed) {
  struct Case {
    std::string start;      // keys of a first run that leave the report at a page
    std::string opened;     // where the report opens after that run
    std::string keys;       // the second run, ending with an exit key
    std::string reopened;   // where it opens after the second run
  } cases[] = {
      {"{F1}{PgDn}b{F3}Y", "BB-1-18", "{F1}k{F1}{Alt-P}", "BK-1-1"},
      {"{F1}{PgDn}k{F3}Y", "BK-1-1", "{F1}b{F1}{Alt-P}", "BB-1-18"},
      {"{F1}q{F3}Y", "AQ-1-1", "{F1}a{F3}Y", "AA-1-1"},
      {"{F1}q{F3}Y", "AQ-1-1", "{F1}a{F1}{Alt-P}", "AA-1-1"},
      {"{F1}q{F3}Y", "AQ-1-1", "{F1}a{F1}{F4}{F3}Y", "AQ-1-1"},   // F4 went back
      {"{F1}q{F3}Y", "AQ-1-1", "{F1}{Alt-P}", "AQ-1-1"},          // no page in between
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " then " + c.keys);
    std::remove(report.c_str());
    ASSERT_EQ(formedit(c.start, {"TEST.FRR", "create"}).exit_code, 0);
    RunResult r = formedit("{dump}" + c.keys);
    ASSERT_GE(snaps(r, 1).size(), 1u);
    EXPECT_EQ(indicator(r.snapshots[0]), c.opened) << r.snapshots[0].screen();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    r = formedit("{dump}{F3}Y");
    ASSERT_GE(snaps(r, 1).size(), 1u);
    EXPECT_EQ(indicator(r.snapshots[0]), c.reopened) << r.snapshots[0].screen();
  }
}

// The automatic save counts page displays from the interval down: with an interval of 3
// the first save comes with the fourth page display, the next with the seventh.
TEST_F(Walk, AutomaticSaveCountsPageDisplays) {
  poke_byte(area, auto_save_interval, 3);
  // Displays: 1 AA (typed into), 2 AB, 3 AC, 4 AD (saved); then AD's explanation is typed
  // into, 5 AE, 6 AF, 7 AG (saved).
  const std::string to_third = "ALPHA{PgDn}{F10}";
  const std::string to_fourth = to_third + "{F10}";
  const std::string to_sixth = to_fourth + "{Up}BRAVO{PgDn}{F10}";
  const std::string to_seventh = to_sixth + "{F10}";
  struct Case {
    std::string keys;
    bool saved;
    bool with_bravo;
  };
  const Case cases[] = {
      {to_third, false, false},
      {to_fourth, true, false},
      {to_sixth, true, false},
      {to_seventh, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::remove(report.c_str());
    RunResult r = formedit(c.keys);   // the keys run out: no save on exit
    EXPECT_EQ(r.exit_code, 3) << r.err;
    ASSERT_EQ(file_exists(report), c.saved);
    if (!c.saved) continue;
    std::string bytes = read_file(report);
    EXPECT_NE(bytes.find("ALPHA"), std::string::npos);
    EXPECT_EQ(bytes.find("BRAVO") != std::string::npos, c.with_bravo);
  }
}

// Esc asks before leaving without saving: N (or Esc) goes back to the same field, and the
// program saves on exit as usual; Y leaves without a save; F3 at the warning saves and leaves.
TEST_F(Walk, EscapeAsksBeforeLeavingWithoutSaving) {
  {
    RunResult r = formedit("ONE{Esc}{dump}N{dump}{F3}Y");
    const auto& s = snaps(r, 2);
    ASSERT_GE(s.size(), 2u);
    EXPECT_TRUE(s[0].contains("WARNING!"));
    EXPECT_TRUE(s[0].contains("You Are About To Exit Without Saving"));
    EXPECT_TRUE(s[0].contains("or F3 to Save and Exit"));
    EXPECT_EQ(s[0].cursor_row, 11);
    EXPECT_EQ(s[0].cursor_col, 52);
    EXPECT_FALSE(s[1].contains("WARNING!"));
    EXPECT_EQ(indicator(s[1]), "AA-1-1");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(read_file(report).find("ONE"), std::string::npos);
  }
  std::remove(report.c_str());
  {
    RunResult r = formedit("TWO{Esc}Y");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(file_exists(report));
    EXPECT_EQ(next(), "starlo.exe");
  }
  {
    // Esc at the question is No, as N is: back to the field, saved on exit.
    RunResult r = formedit("ESC{Esc}{Esc}{dump}{F3}Y");
    ASSERT_GE(snaps(r, 1).size(), 1u);
    EXPECT_FALSE(r.snapshots[0].contains("WARNING!")) << r.snapshots[0].screen();
    EXPECT_EQ(indicator(r.snapshots[0]), "AA-1-1");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(read_file(report).find("ESC"), std::string::npos);
  }
  {
    RunResult r = formedit("THREE{Esc}{F3}");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(read_file(report).find("THREE"), std::string::npos);
    EXPECT_EQ(next(), "starlo.exe");
  }
}

// The section menu's Esc asks the same question.
TEST_F(Walk, EscapeOnTheMenuAsksToo) {
  RunResult r = formedit("FOUR{F1}{Esc}{dump}N{dump}{Esc}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_TRUE(s[0].contains("WARNING!"));
  EXPECT_EQ(s[1].text(3, 37, 6), "Menu A");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(file_exists(report));
}

// At "Are these OK <Y/N>? Y" a digit jumps that many tenths into the page.
TEST_F(Walk, DigitAnswerJumpsIntoThePage) {
  // The sales history page: 30 fields, all of them editable.
  ASSERT_EQ(count_fields(menu_a_pages[1].fields), 30);
  RunResult r = formedit("{PgDn}5{dump}{PgDn}{PgUp}0{dump}{PgDn}{PgUp}9{dump}{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(indicator(s[0]), "AB-1-16");
  EXPECT_EQ(indicator(s[1]), "AB-1-1");
  EXPECT_EQ(indicator(s[2]), "AB-1-28");
  EXPECT_FALSE(prompt_shown(s[0]));
}

// Shift-F10 on a page asks "Are these OK"; a menu letter then switches to that menu's
// section menu, other letters are not taken.
TEST_F(Walk, ShiftF10ThenAMenuLetter) {
  RunResult r = formedit("{F1}{PgDn}k{Shift-F10}{dump}c{dump}a{dump}b{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_TRUE(prompt_shown(s[0]));
  EXPECT_TRUE(prompt_shown(s[1]));   // "c" is no menu letter
  EXPECT_TRUE(s[1].contains("*** INVOICE ***"));
  EXPECT_EQ(s[2].text(3, 37, 6), "Menu A");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Alt-C does nothing on the invoice; on a comparable's grid column it asks, and a yes
// leaves for the comparables program.
TEST_F(Walk, AltCOnAGridColumnVersusTheInvoice) {
  RunResult r = formedit("{F1}{PgDn}k{Alt-C}{dump}{F1}b{Alt-C}{dump}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_FALSE(s[0].contains("Import Market Grid Data from Comps? Y"));
  EXPECT_EQ(indicator(s[0]), "BK-1-1");
  auto at = s[1].find("Import Market Grid Data from Comps? Y");
  EXPECT_EQ(at.first, 11);
  EXPECT_EQ(at.second, 21);
  EXPECT_EQ(s[1].cursor_col, 57);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(next(), "P:\\GRADO.EXE TEST.FRR");
}

// Alt-E with a no: the page stays, the report is still saved on exit.
TEST_F(Walk, AltEAnsweredNoStaysOnThePage) {
  RunResult r = formedit("{F1}{PgDn}d{Alt-E}{dump}N{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_TRUE(s[0].contains("Export Market Grid Data to Comps? Y"));
  EXPECT_FALSE(s[1].contains("Export Market Grid Data to Comps? Y"));
  EXPECT_EQ(indicator(s[1]), "BD-1-80");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(next(), "starlo.exe");
  EXPECT_TRUE(file_exists(report));
}

// ZAP empties the page after its question; N keeps it.
TEST_F(Walk, AltZEmptiesThePage) {
  RunResult r = formedit("KEEP{Enter}GONE{Alt-Z}{dump}N{Alt-Z}Y{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_TRUE(s[0].contains("ZAP Screen <Y/N>? N"));
  EXPECT_EQ(s[0].cursor_col, 48);
  EXPECT_FALSE(s[1].contains("KEEP"));
  EXPECT_FALSE(s[1].contains("GONE"));
  EXPECT_TRUE(s[1].contains("*** Subject ***"));
}

// With the comparables program run as a child, Alt-C on the grid saves the report, runs
// GRADO.EXE from the current directory with the report name, reads the report back and
// goes on editing on the redrawn page.
struct Comparables : Walk {
  RunOptions in_c;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Walk::SetUp());
    poke_byte(area, comparables_as_child, 1);
    in_c.cwd = drive_c;
  }
  // The stand-in comparables program: records its arguments and the report it was given,
  // then does what the test asks with the report.
  void comparables_program(const std::string& then) {
    write_file(drive_c + "/GRADO.EXE",
               "#!/bin/sh\n"
               "echo \"$@\" > args.txt\n"
               "cp KAVIR/DAT/TEST.FRR given.frr\n" +
                   then + "\n",
               0755);
  }
};

TEST_F(Comparables, ChildRunsAndTheReportIsReadBack) {
  // A report whose comparable 1 has a value, as the comparables program would write it.
  RunResult first = formedit("{F1}{PgDn}bRELOADED{F3}Y");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  write_file(drive_c + "/imported.frr", read_file(report));
  std::remove(report.c_str());

  comparables_program("cp imported.frr KAVIR/DAT/TEST.FRR");
  RunResult r = formedit("{F1}{PgDn}bTYPED{Alt-C}{dump}Y{dump}{F3}Y", {"TEST.FRR"}, {}, in_c);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_TRUE(s[0].contains("Import Market Grid Data from Comps? Y"));
  EXPECT_FALSE(s[1].contains("Import Market Grid Data"));
  EXPECT_TRUE(s[1].contains("RELOADED"));   // the page shows the report read back
  EXPECT_FALSE(s[1].contains("TYPED"));
  EXPECT_EQ(indicator(s[1]), "BB-1-18");   // comparable 1 begins with a hidden field
  EXPECT_EQ(read_file(drive_c + "/args.txt"), "TEST.FRR\n");
  // What the child got was saved first, with the value typed before Alt-C.
  EXPECT_NE(read_file(drive_c + "/given.frr").find("TYPED"), std::string::npos);
  EXPECT_EQ(next(), "starlo.exe");
}

// A save before the comparables program that the user gives up ("A" at "Error
// writing") runs no comparables program and reads nothing back over the page: what was
// typed stays on it, to be saved when the way is free.
TEST_F(Comparables, ASaveGivenUpRunsNoProgramAndKeepsTheTypedValues) {
  comparables_program("true");
  RunResult first = formedit("{F1}{PgDn}bOLD{F3}Y");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string before = read_file(report);
  std::filesystem::create_directories(dat + "/TEST.$RR");   // the report cannot be written
  RunResult r = formedit("{F1}{PgDn}bTYPED{Alt-C}Y{dump}A{dump}{F3}Y{dump}A", {"TEST.FRR"}, {}, in_c);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0].text(23, 4, 17), "Error writing C:\\") << s[0].screen();
  EXPECT_FALSE(file_exists(drive_c + "/args.txt")) << "the comparables program ran";
  EXPECT_TRUE(s[1].contains("TYPED")) << s[1].screen();
  EXPECT_EQ(indicator(s[1]), "BB-1-18");
  EXPECT_EQ(s[2].text(23, 4, 17), "Error writing C:\\") << "the exit save tries again";
  EXPECT_EQ(read_file(report), before);
}

// With the report written and only its addendum file given up, the comparables program
// runs on the saved report and the page is read back from it as always.
TEST_F(Comparables, AnAddendumFileGivenUpStillRunsTheProgram) {
  comparables_program("true");
  RunResult first = formedit("{F1}{Alt-A}a{Enter}Lot 7{Esc}{Esc}{F3}Y");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::filesystem::create_directories(add + "/TEST.$RA");   // the addenda cannot be written
  RunResult r = formedit("{F1}{PgDn}bTYPED{Alt-C}Y{dump}A{dump}{F3}Y{dump}A", {"TEST.FRR"}, {}, in_c);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0].text(23, 4, 35), "Error writing C:\\KAVIR\\ADD\\TEST.FRA") << s[0].screen();
  EXPECT_EQ(read_file(drive_c + "/args.txt"), "TEST.FRR\n");
  EXPECT_TRUE(s[1].contains("TYPED")) << s[1].screen();   // read back from the saved report
  EXPECT_NE(read_file(report).find("TYPED"), std::string::npos);
}

TEST_F(Comparables, ExportPassesTheExportSwitch) {
  comparables_program("true");
  RunResult r = formedit("{F1}{PgDn}c{Alt-E}Y{dump}{F3}Y", {"TEST.FRR"}, {}, in_c);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(drive_c + "/args.txt"), "TEST.FRR -A\n");
  EXPECT_EQ(indicator(snaps(r, 1).at(0)), "BC-1-49");
}

TEST_F(Comparables, AMissingReportIsWaitedFor) {
  comparables_program("mv KAVIR/DAT/TEST.FRR away.frr");
  RunResult r = formedit("{F1}{PgDn}b{Alt-C}Y{dump}x{dump}", {"TEST.FRR"}, {}, in_c);
  EXPECT_EQ(r.exit_code, 3);   // still waiting when the keys ran out
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  for (const Snapshot& shot : s) {
    EXPECT_EQ(shot.text(12, 25, 30), "Please Re-Insert Data Disk and");
    EXPECT_EQ(shot.text(13, 27, 26), "Strike a Key When Ready...");
  }
}

TEST_F(Comparables, AnUnreadableReportStopsWithCodeTwo) {
  comparables_program("echo damaged > KAVIR/DAT/TEST.FRR");
  RunResult r = formedit("{F1}{PgDn}b{Alt-C}Y{dump}{Enter}", {"TEST.FRR"}, {}, in_c);
  EXPECT_EQ(r.exit_code, 2) << r.err;
  const Snapshot& s = snaps(r, 1).at(0);
  EXPECT_EQ(s.row(23).substr(0, 52), "Unable to reload report file:  C:\\KAVIR\\DAT\\TEST.FRR");
  EXPECT_EQ(s.text(24, 0, 21), "Hit RETURN when ready");
}

// The technical-data screen names where the screens and the addenda are swapped.
TEST_F(Walk, TechnicalDataShowsTheSwapLocations) {
  RunResult ems = formedit("{F1}{Alt-T}{dump}x{F3}");
  EXPECT_EQ(ems.exit_code, 0) << ems.err;
  const Snapshot& a = snaps(ems, 1).at(0);
  EXPECT_EQ(a.row(0).substr(0, 47), "Form: RESIDENTIAL APPRAISAL FIELD REVIEW REPORT");
  EXPECT_TRUE(a.contains("Release version: 1.63.??"));
  EXPECT_TRUE(a.contains("Screen Swap Location: EMS"));
  EXPECT_TRUE(a.contains("AW Swap Location: EMS"));

  RunResult files = formedit("{F1}{Alt-T}{dump}x{F3}", {"TEST.FRR"}, {{"KAVIR_EMS_PAGES", "0"}});
  EXPECT_EQ(files.exit_code, 0) << files.err;
  const Snapshot& b = snaps(files, 1).at(0);
  EXPECT_TRUE(b.contains("Screen Swap Location: C:\\KAVIR\\DAT\\TEST.S$$")) << b.screen();
  EXPECT_TRUE(b.contains("AW Swap Location: C:\\KAVIR\\DAT\\TEST.A$$")) << b.screen();
  EXPECT_FALSE(b.contains("EMS"));
}

// The number printed after label on the screen, or -1 when the label is not there.
long long figure_after(const Snapshot& s, const std::string& label) {
  auto [row, col] = s.find(label);
  if (row < 0) return -1;
  std::string rest = s.row(row).substr(col + label.size());
  size_t digits = rest.find_first_not_of("0123456789");
  if (digits == 0) return -1;
  return std::stoll(rest.substr(0, digits));
}

// The technical-data screen shows the release of the version file beside the programs,
// and memory figures of this run: the near heap's free bytes and its break add up to its
// budget, and there is stack and system memory left.
TEST_F(Walk, TechnicalDataShowsTheReleaseAndMemoryOfThisRun) {
  write_file(home.file("c/FRR_MAP.FMI"),
             std::string("MAP\x1A") + "1 map\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\n1.64.02\r\n");
  RunOptions in_c;
  in_c.cwd = home.file("c");
  RunResult r = formedit("{F1}{Alt-T}{dump}x{F3}", {"TEST.FRR"}, {{"KAVIR_NEAR_HEAP", "60000"}}, in_c);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const Snapshot& s = snaps(r, 1).at(0);
  EXPECT_TRUE(s.contains("Release version: 1.64.02")) << s.screen();
  long long avail = figure_after(s, "_memavl()="), brk = figure_after(s, "sbrk(0)=");
  EXPECT_GT(avail, 0) << s.screen();
  EXPECT_GE(brk, 0);
  EXPECT_EQ(avail + brk, 60000);
  EXPECT_GT(figure_after(s, "stackavail()="), 0);
  EXPECT_GT(figure_after(s, "Free system memory: "), 0);
}

// A near heap too small for the single-family grid and the page it is entered from:
// making room cannot go on for ever. Once nothing is left to evict the program stops
// with "Unable to Unload Screen", keeping what was typed in the saved report; a heap
// just large enough shows the grid.
TEST_F(Walk, AHeapTooSmallForTheGridStopsAndKeepsTheReport) {
  for (const char* heap : {"1500", "2000", "2300", "2399"}) {
    SCOPED_TRACE(std::string("KAVIR_NEAR_HEAP=") + heap);
    std::remove(report.c_str());
    RunOptions quick;
    quick.timeout_seconds = 10;
    RunResult r = formedit("Main St{F1}{PgDn}A{dump}{Enter}", {"TEST.FRR", "create"},
                           {{"KAVIR_NEAR_HEAP", heap}}, quick);
    ASSERT_FALSE(r.timed_out);
    if (std::string(heap) == "2399") {
      EXPECT_TRUE(snaps(r, 1).at(0).contains("*** SINGLE FAMILY SUPPLEMENTAL DATA ***"))
          << r.last().screen();
      continue;
    }
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const Snapshot& s = r.last();
    EXPECT_EQ(s.text(23, 0, 23), "Unable to Unload Screen") << s.screen();
    RunResult check = run(FORMTOOL_BIN, {"check", report});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    RunResult dump = run(FORMTOOL_BIN, {"dump", report});
    EXPECT_NE(dump.out.find("AA-1-1\tMain St\n"), std::string::npos) << dump.out.substr(0, 200);
  }
}

}  // namespace
