// Documents through the real formedit: a field's text stored as a document with
// F6 F6 F6, recalled by number into another report, the list screen with its choice,
// and a deleted document dropped by renumbering.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formedit_support.h"

namespace {

struct Documents : FormeditTest {
  std::string work = home.file("c/WORK");
  std::string docs = drive_c + "/KAVIR/DOC";
  std::string doc_file = docs + "/BQ-1-1.FRD";

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
    poke_byte(area, keep_backup, 0);
    std::filesystem::create_directories(docs);
    // The custom page: a text of width 20 and a number.
    write_file(work + "/2000.FRM",
               "\"Lender\",20\r\n"
               "\"Loan Amount\",12,NUMBER\r\n"
               "\"Remarks\"\r\n");
  }

  RunResult formedit(const std::string& keys, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = work;
    return FormeditTest::formedit(keys, args, {}, options);
  }

  // The text of the Lender field: the 20 cells behind its label.
  static std::string lender(const Snapshot& s) {
    auto at = s.find("Lender");
    return at.first < 0 ? "" : s.text(at.first, 28, 20);
  }

  // Stores "Alpha Bank" and "Alpha Corp" as documents 1 and 2.
  void store_two() {
    RunResult r = formedit(to_lender + "Alpha Bank{F6}{F6}{F6}{dump}{Backspace}{Backspace}"
                           "{Backspace}{Backspace}Corp{F6}{F6}{F6}{dump}{F3}Y",
                           {"TEST.FRR", "create"});
    const auto& s = snaps(r, 2);
    ASSERT_GE(s.size(), 2u) << r.err;
    EXPECT_EQ(s[0].text(24, 50, 16), "<Doc saved as 1>") << s[0].screen();
    EXPECT_EQ(s[1].text(24, 50, 16), "<Doc saved as 2>") << s[1].screen();
    EXPECT_EQ(lender(s[1]), "Alpha Corp__________");
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }

  static inline const std::string to_lender = "{F1}{PgDn}q";
};

std::string document_bytes(const std::vector<std::string>& docs) {
  std::string b{char(0xFF), char(0x01), char(docs.size()), 0};
  for (const std::string& d : docs) b += d + std::string(1, '\0') + "\x1A";
  return b;
}

// F6 on a field without documents says so and leaves the field as it is stored; the
// keys after it act as anywhere (Enter moves on, F2 saves), and F6 F6 F6 still saves the
// first document.
TEST_F(Documents, F6WithoutDocumentsLeavesTheKeysAlone) {
  RunResult r = formedit(to_lender + "Beta{F6}{dump}{Enter}{dump}{F2}{Esc}Y", {"TEST.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  EXPECT_EQ(lender(s[0]), "Beta________________") << s[0].screen();
  EXPECT_EQ(s[0].text(24, 50, 22), "No documents available");
  EXPECT_EQ(indicator(s[1]), "BQ-1-2") << s[1].screen();
  EXPECT_EQ(lender(s[1]), "Beta________________");
  EXPECT_FALSE(s[1].contains("VIEW DOCUMENTS"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(read_file(report).find("Beta"), std::string::npos) << "F2 saved";
  std::remove(report.c_str());
  ASSERT_NO_FATAL_FAILURE(store_two());
}

TEST_F(Documents, StoredTextIsRecalledByNumberIntoAnotherReport) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  EXPECT_EQ(read_file(doc_file), document_bytes({"Alpha Bank", "Alpha Corp"}));
  // The other report: F6 2 Enter puts the text in at the cursor (insert mode, one
  // string), and the cursor stays in the field behind it.
  RunResult r = formedit(to_lender + "{dump}{F6}2{Enter}{dump}{F3}Y", {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  EXPECT_EQ(lender(s[0]), std::string(20, '_'));
  EXPECT_EQ(lender(s[1]), "Alpha Corp__________") << s[1].screen();
  EXPECT_EQ(indicator(s[1]), "BQ-1-1") << s[1].screen();
  EXPECT_EQ(s[1].cursor_col, 28 + 10);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(Documents, TheListShowsTheDocumentsAndReturnsTheChoice) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  RunResult r = formedit(to_lender + "{F6}{Enter}{dump}1{Enter}{dump}{F3}Y", {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  EXPECT_TRUE(s[0].contains("VIEW DOCUMENTS (BQ-1-1), 2 Available")) << s[0].screen();
  EXPECT_TRUE(s[0].contains("  1: Alpha Bank")) << s[0].screen();
  EXPECT_TRUE(s[0].contains("  2: Alpha Corp"));
  EXPECT_TRUE(s[0].contains("Enter Document Number:"));
  EXPECT_FALSE(s[1].contains("VIEW DOCUMENTS"));
  EXPECT_EQ(lender(s[1]), "Alpha Bank__________") << s[1].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(Documents, ADeletedDocumentGoesWhenRenumbered) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  RunResult r = formedit(to_lender + "{F6}{Enter}1{Del}{dump}RY{dump}{Esc}{F3}Y",
                         {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  EXPECT_TRUE(s[0].contains("VIEW DOCUMENTS (BQ-1-1), 2 Available")) << s[0].screen();
  EXPECT_FALSE(s[0].contains("Alpha Bank"));
  EXPECT_TRUE(s[1].contains("VIEW DOCUMENTS (BQ-1-1), 1 Available")) << s[1].screen();
  EXPECT_TRUE(s[1].contains("  1: Alpha Corp"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(doc_file), document_bytes({"Alpha Corp"}));
}

// In overtype mode the first document replaces the field's text and the next is
// appended after a space (cut at the field's width); the cursor then moves past.
TEST_F(Documents, SeveralNumbersAppendAfterASpace) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  RunResult r = formedit(to_lender + "Old{Home}{Ins}{F6}1,2{Enter}{dump}{F3}Y", {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u) << r.err;
  EXPECT_EQ(lender(s[0]), "Alpha Bank Alpha Cor") << s[0].screen();
  EXPECT_EQ(indicator(s[0]), "BQ-1-2");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A number beyond the file's count is refused while it is typed.
TEST_F(Documents, NumbersBeyondTheCountAreRefused) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  RunResult r = formedit(to_lender + "{F6}3{Enter}{dump}{F3}Y", {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u) << r.err;
  // 3 refused: Enter in the first state shows the list.
  EXPECT_TRUE(s[0].contains("VIEW DOCUMENTS (BQ-1-1), 2 Available")) << s[0].screen();
}

// The list's own number entry refuses a number beyond the documents too, however many
// digits make it: 9 and the 0 of 10 beep, and Enter takes the 1 that is left.
TEST_F(Documents, TheListRefusesNumbersBeyondTheCount) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  RunResult r = formedit(to_lender + "{F6}{Enter}9{dump}10{dump}{Enter}{dump}{F3}Y",
                         {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u) << r.err;
  auto entry = [](const Snapshot& snap) {
    auto at = snap.find("Enter Document Number:");
    return at.first < 0 ? std::string("(no entry)") : trim(snap.text(at.first, at.second + 23, 10));
  };
  EXPECT_EQ(entry(s[0]), "") << s[0].screen();
  EXPECT_EQ(entry(s[1]), "1") << s[1].screen();
  EXPECT_FALSE(s[2].contains("VIEW DOCUMENTS"));
  EXPECT_EQ(lender(s[2]), "Alpha Bank__________") << s[2].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A number typed in the list beyond the documents of the file is refused, however many
// digits it has: 2^32 + 1 does not wrap round to document 1, and ten nines do not
// overflow. The list closes with nothing recalled.
TEST_F(Documents, LongNumbersInTheListAreRefused) {
  RunResult one = formedit(to_lender + "Alpha Bank{F6}{F6}{F6}{F3}Y", {"TEST.FRR", "create"});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  for (const std::string typed : {"4294967297", "9999999999"}) {
    SCOPED_TRACE(typed);
    RunResult r = formedit(to_lender + "{F6}{Enter}{dump}" + typed + "{Enter}{dump}{F3}Y",
                           {"N" + typed.substr(0, 7) + ".FRR", "create"});
    const auto& s = snaps(r, 2);
    ASSERT_GE(s.size(), 2u) << r.err;
    EXPECT_TRUE(s[0].contains("VIEW DOCUMENTS (BQ-1-1), 1 Available")) << s[0].screen();
    EXPECT_FALSE(s[1].contains("VIEW DOCUMENTS")) << s[1].screen();
    EXPECT_EQ(lender(s[1]), std::string(20, '_')) << s[1].screen();
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

// A marked block becomes a scrap; Shift-F6 with its number puts it in at the cursor of
// another field.
TEST_F(Documents, AMarkedBlockIsSavedAndInsertedAsAScrap) {
  RunResult r = formedit(to_lender + "Alpha Bank{Home}{Alt-F6}{Right}{Right}{Right}{Right}{Alt-F6}"
                         "{Enter}{dump}{Enter}{Enter}x{Left}{Shift-F6}1{Enter}{dump}{F3}Y",
                         {"TEST.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  EXPECT_EQ(s[0].text(24, 50, 18), "<Scrap saved as 1>") << s[0].screen();
  EXPECT_EQ(read_file(docs + "/SCRAP.FRD"), document_bytes({"Alpha"}));
  EXPECT_EQ(indicator(s[1]), "BQ-1-3") << s[1].screen();
  auto at = s[1].find("Remarks");
  ASSERT_GE(at.first, 0);
  EXPECT_EQ(s[1].text(at.first, 28, 6), "Alphax") << s[1].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The City field stores City, State and Zip Code together; a recall fills all three
// and moves the cursor past them.
TEST_F(Documents, TheCityFieldStoresAndRecallsItsGroup) {
  const std::string to_city = "{F1}a{Enter}{Enter}";
  RunResult first = formedit(to_city + "Springfield{Enter}IL{Enter}62701{Enter}" + to_city + "{dump}"
                             "{F6}{F6}{F6}{dump}{F3}Y", {"TEST.FRR", "create"});
  const auto& s0 = snaps(first, 2);
  ASSERT_GE(s0.size(), 2u) << first.err;
  EXPECT_EQ(indicator(s0[0]), "AA-1-3") << s0[0].screen();
  EXPECT_EQ(s0[1].text(24, 50, 16), "<Doc saved as 1>") << s0[1].screen();
  const std::string nul(1, '\0');
  const std::string head{char(0xFF), 1, 1, 0};
  EXPECT_EQ(read_file(docs + "/AA-1-3.FRD"),
            head + "Springfield" + nul + "IL" + nul + "62701" + nul + "\x1A");
  RunResult r = formedit(to_city + "{F6}1{Enter}{dump}{F3}Y", {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u) << r.err;
  EXPECT_EQ(indicator(s[0]), "AA-1-6") << s[0].screen();
  EXPECT_TRUE(s[0].contains("Springfield")) << s[0].screen();
  EXPECT_TRUE(s[0].contains("62701"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Alphabetizing from the list, regardless of case.
TEST_F(Documents, AlphabetizeAndFindFromTheList) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  RunResult add = formedit(to_lender + "{Ctrl-Y}aaron{F6}{F6}{F6}{F3}Y", {"TEST.FRR"});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  RunResult r = formedit(to_lender + "{F6}{Enter}{dump}AY{dump}{Esc}{F3}Y",
                         {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  EXPECT_TRUE(s[0].contains("  3: aaron")) << s[0].screen();
  EXPECT_TRUE(s[1].contains("  1: aaron")) << s[1].screen();
  EXPECT_TRUE(s[1].contains("  2: Alpha Bank"));
  EXPECT_TRUE(s[1].contains("  3: Alpha Corp"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Find goes to the page of the first document holding the text, N to the next one;
// Home goes back to the first page.
TEST_F(Documents, FindShowsThePageOfTheMatch) {
  std::vector<std::string> many;
  for (int i = 1; i <= 40; ++i) many.push_back("Doc " + std::to_string(i));
  many[17] = "Special one";
  many[35] = "another SPECIAL";
  write_file(doc_file, document_bytes(many));
  RunResult r = formedit(to_lender + "{F6}{Enter}{dump}fspecial{Enter}{dump}n{dump}{Home}{dump}"
                         "{PgDn}{dump}{Esc}{F3}Y", {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 5);
  ASSERT_GE(s.size(), 5u) << r.err;
  EXPECT_TRUE(s[0].contains("VIEW DOCUMENTS (BQ-1-1), 40 Available")) << s[0].screen();
  EXPECT_TRUE(s[0].contains("  1: Doc 1"));
  EXPECT_FALSE(s[0].contains("Special one"));
  EXPECT_TRUE(s[1].contains(" 18: Special one")) << s[1].screen();
  EXPECT_FALSE(s[1].contains("  1: Doc 1"));
  EXPECT_TRUE(s[2].contains(" 36: another SPECIAL")) << s[2].screen();
  EXPECT_TRUE(s[3].contains("  1: Doc 1")) << s[3].screen();
  EXPECT_FALSE(s[4].contains("  1: Doc 1")) << s[4].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(doc_file), document_bytes(many));
}

// Without the document print program the list shows the error box and goes on.
TEST_F(Documents, PrintingWithoutTheDocumentPrinterShowsTheError) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  RunResult r = formedit(to_lender + "{F6}{Enter}{Alt-P}{dump} {dump}{Esc}{F3}Y", {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  EXPECT_EQ(s[0].text(10, 23, 31), "Error...Cannot Spawn PRIVDO.COM") << s[0].screen();
  EXPECT_EQ(s[0].text(11, 27, 25), "Press any key to continue");
  EXPECT_FALSE(s[1].contains("PRIVDO")) << s[1].screen();
  EXPECT_TRUE(s[1].contains("VIEW DOCUMENTS (BQ-1-1), 2 Available"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A key without a meaning cancels the sequence: the placeholders go and the key is
// taken; F6 F6 with a number saves over that document.
TEST_F(Documents, CancelAndSaveOverANumber) {
  ASSERT_NO_FATAL_FAILURE(store_two());
  RunResult r = formedit(to_lender + "{Ctrl-Y}Beta{F6}{F6}{dump}x{dump}{F6}{F6}1{Enter}{dump}{F3}Y",
                         {"TEST.FRR"});
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u) << r.err;
  EXPECT_EQ(lender(s[0]), "Beta~~______________") << s[0].screen();
  EXPECT_EQ(s[0].text(24, 50, 22), "Documents available   ");
  EXPECT_EQ(lender(s[1]), "Beta________________") << s[1].screen();
  EXPECT_EQ(s[1].text(24, 50, 22), std::string(22, ' '));
  EXPECT_EQ(s[2].text(24, 50, 16), "<Doc saved as 1>") << s[2].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(doc_file), document_bytes({"Beta", "Alpha Corp"}));
}

// The scrap list: 62 columns centred, its title and entries.
TEST_F(Documents, TheScrapListShowsTheScraps) {
  write_file(docs + "/SCRAP.FRD", document_bytes({"first piece", "second piece"}));
  RunResult r = formedit(to_lender + "{Shift-F6}{Enter}{dump}2{Enter}{dump}{F3}Y", {"OTHER.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  auto title = s[0].find("VIEW SCRAPS, 2 Available");
  ASSERT_GE(title.first, 0) << s[0].screen();
  EXPECT_EQ(s[0].at(title.first - 1, 9), U'\u250C') << s[0].screen();   // the frame at 9 ... 70
  EXPECT_EQ(s[0].at(title.first - 1, 70), U'\u2510');
  EXPECT_TRUE(s[0].contains("  1: first piece"));
  EXPECT_TRUE(s[0].contains("  2: second piece"));
  EXPECT_EQ(lender(s[1]), "second piece________") << s[1].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
