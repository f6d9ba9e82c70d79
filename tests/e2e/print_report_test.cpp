// A filled-in report printed as a user prints it: formedit fills in the pages a reviewer
// uses, then one key script drives kavir, formedit's Alt-P, RETURN in formprint's main
// print menu, F3 back to formedit and out. The text printer's file is compared page by
// page with the reviewed pages in fixtures/print_report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

// The pages the whole-report PAK prints for the report below, in order; the original
// appraisal information, the photo pages 2 and 3, the multi-family grid and the addenda
// pages 2 to 5 hold nothing and are passed over.
const char* const printed_pages[] = {
    "p01_review_1", "p02_review_2", "p03_single_family_grid", "p05_invoice",
    "p06_letter",   "p08_photo_1",  "p11_addenda_1",
};

// What a reviewer fills in, one formedit run each (every run ends with F3 and Y).
struct Filling {
  const char* what;
  const char* keys;
};
const Filling fillings[] = {
    {"subject",
     "R-1001{Enter}123 Main Street{Enter}Springfield{Enter}IL{Enter}62704{Enter}"
     "Lot 7 Block 3 of Oak Park{Enter}Sangamon{Enter}0021.04{Enter}MAP 12-C{Enter}"
     "John Q. Smith{Enter}Ann Reviewer{Enter}Prairie Review Services{Enter}9 Capitol Ave{Enter}"
     "Springfield, IL 62701{Enter}217-555-0100{Enter}"},
    // The sales history's first row; question 2 answered No with an explanation longer
    // than the first printed row.
    {"sales history and a question",
     "{F1}b01/15/23{Enter}185000{Enter}189900{Enter}148000{Enter}Jones/Smith{Enter}"
     "County Records{Enter}{F1}c2The comparables chosen by the appraiser are not the closest "
     "sales; three better sales within one mile were left out of the report without comment."
     "{Enter}"},
    // Adjustment percentages printed (options page); comparable 1 nets -2000 (minus box),
    // comparable 2 +5500 (plus box), comparable 3 has no adjustments (no box).
    {"single-family grid",
     "{F1}{PgDn}p{Enter}{Enter}Y{Enter}"
     "{F1}{PgDn}a4 Main St{Enter}Springfield{Enter}182000{Enter}"
     "{F1}b456 Oak Ave{Enter}Springfield{Enter}0.5 mi N{Enter}180000{Enter}MLS 1234{Enter}"
     "None{Enter}{Enter}{Enter}{Enter}03/23{Enter}3000{Enter}Superior{Enter}5000{Enter}"
     "{F1}c789 Elm St{Enter}Springfield{Enter}1.0 mi S{Enter}195000{Enter}MLS 5678{Enter}"
     "None{Enter}{Enter}{Enter}{Enter}01/23{Enter}4000{Enter}Inferior{Enter}1500{Enter}"
     "{F1}d22 Pine Rd{Enter}Springfield{Enter}0.8 mi E{Enter}190000{Enter}MLS 9012{Enter}"},
    // Two amounts (total 392.50), 6 % tax, 100 paid: 316.05 due.
    {"invoice and letter",
     "{F1}{PgDn}k05/14/24{Enter}1047{Enter}05/01/24{Enter}CASE 88-301{Enter}PO 4471{Enter}"
     "Field review of 123 Main Street{Enter}Field review fee{Enter}350{Enter}Mileage{Enter}"
     "42.50{Enter}{Enter}{Enter}6{Enter}{Enter}100{Enter}"
     "{F1}{PgDn}l05/14/24{Enter}First Federal Bank{Enter}100 State Street{Enter}Springfield{Enter}"
     "IL{Enter}62701{Enter}Mary Brown{Enter}LN-55120{Enter}John Q. Smith{Enter}"
     "Dear Ms. Brown:{Enter}Sincerely,{Enter}"},
    // Photo page 1: three photos on a full page, a caption; an addendum of two lines.
    {"photo page and addendum",
     "{F1}{PgDn}oFront and street views{Enter}31Front of subject{Enter}"
     "{F1}{Alt-A}a{Enter}The subject was inspected from the street on May 10, 2024.{Enter}"
     "Its condition matches the original report.{Enter}{Esc}{Esc}"},
};

struct PrintReport : ::testing::Test {
  TempDir home;
  std::string area = home.file("area.bin");
  std::string dat = home.file("c/KAVIR/DAT/");

  EnvChanges base() const { return {{"KAVIR_HOME", home.path}, {"KAVIR_DATE", "2024-05-14"}}; }

  void SetUp() override {
    RunResult installed = run(KAVIR_BIN, {"install"}, base());
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
    RunResult made = run(KAVIR_BIN, {"area", area}, base());
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }

  RunResult formedit(const std::string& keys) {
    EnvChanges e = base();
    e["KAVIR_AREA"] = area;
    e["KAVIR_DRIVE_C"] = home.file("c");
    return run(FORMEDIT_BIN, {"TEST.FRR"}, e, keys);
  }

  static std::string fixture(const std::string& name) {
    return read_file(std::string(SOURCE_DIR) + "/tests/e2e/fixtures/print_report/" + name + ".txt");
  }
};

TEST_F(PrintReport, AltPReturnPrintsTheWholeReportAndF3GoesBackToFormedit) {
  for (const Filling& f : fillings) {
    SCOPED_TRACE(f.what);
    RunResult r = formedit(std::string(f.keys) + "{F3}Y");
    ASSERT_EQ(r.exit_code, 0) << r.err << r.last().screen();
  }

  // The selector opens the one report; Alt-P on the section menu; RETURN prints item A
  // (the whole report) once; F3 and Y leave formprint, formedit comes back, F3 and Y
  // leave it, Esc leaves the selector.
  RunResult r = run(KAVIR_BIN, {}, base(),
                    "{Enter}{F1}{Alt-P}{Enter}{idle}{dump}{F3}Y{dump}{F3}Y{dump}{Esc}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("key script exhausted"), std::string::npos) << r.err;

  // The screens in order: formedit hands over, the menu after the run says where the
  // pages went, formprint leaves, formedit is back on its page and leaves for the selector.
  const std::string host_file = home.file("c/KAVIR/DAT/TEST.TXT");
  struct Step {
    const char* text;
    int row;   // where it stands, -1 anywhere
  } steps[] = {
      {"Loading Print Program...", 23},
      {"*** MAIN PRINT-MENU [2000 Form] ***", 0},
      {"Printed to C:\\KAVIR\\DAT\\TEST.TXT", 14},
      {"Loading Previous Program...", 23},
      {"BO-1-1", 0},   // formedit again, on the page used last before printing: the photo page
      {"Loading File Selector...", 23},
      {"Reports in C:\\KAVIR\\DAT\\", -1},
  };
  size_t at = 0;
  for (const Step& step : steps) {
    while (at < r.snapshots.size() && !r.snapshots[at].contains(step.text)) at++;
    ASSERT_LT(at, r.snapshots.size()) << "no snapshot (in order) shows: " << step.text;
    const Snapshot& s = r.snapshots[at];
    if (step.row >= 0) {
      EXPECT_EQ(s.find(step.text).first, step.row) << s.screen();
    }
    if (std::string(step.text).rfind("Printed to", 0) == 0) {
      // The DOS name and the host file, as much of it as the menu's frame leaves room for.
      std::string note = std::string(step.text) + " (" + host_file + ")";
      note.resize(std::min<size_t>(note.size(), 75), ' ');
      EXPECT_EQ(s.text(14, 3, int(note.size())), note) << s.screen();
      EXPECT_TRUE(s.contains("1 Text file / Sheet feeder / Plain paper")) << s.screen();
    }
    if (std::string(step.text) == "BO-1-1") {
      EXPECT_EQ(s.text(0, 76, 4), "TEST") << s.screen();   // the same report
    }
  }

  // Every printed page as reviewed, each ended by the text printer's form feed.
  std::string printed = read_file(host_file);
  std::vector<std::string> pages;
  for (size_t from = 0, ff; (ff = printed.find('\f', from)) != std::string::npos; from = ff + 1)
    pages.push_back(printed.substr(from, ff - from));
  std::string expected_all;
  for (const char* name : printed_pages) expected_all += fixture(name) + "\f";
  ASSERT_EQ(pages.size(), std::size(printed_pages)) << printed;
  for (size_t i = 0; i < pages.size(); i++) EXPECT_EQ(pages[i], fixture(printed_pages[i])) << printed_pages[i];
  EXPECT_EQ(printed, expected_all);
}

}  // namespace
