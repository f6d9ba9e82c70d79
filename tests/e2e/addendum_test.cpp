// The addendum writer through the real formedit: an addendum written from the Legal
// Description field, the import offer on leaving, the addendum file after the save, and
// the text found again through the section menu's list after reopening.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formedit_support.h"

namespace {

struct Addendum : FormeditTest {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
    poke_byte(area, keep_backup, 0);
  }
  std::string addendum_file() const { return add + "/TEST.FRA"; }
};

// From AA-1-1 to the Legal Description, AA-1-6.
const std::string to_legal = "{Enter}{Enter}{Enter}{Enter}{Enter}";

TEST_F(Addendum, WrittenFromTheFieldSavedAndFoundAgain) {
  RunResult r = formedit(to_legal + "{dump}Lot 7{Alt-A}{dump} of Block 9{dump}{F3}{dump}N{dump}"
                         "{F3}Y");
  const auto& s = snaps(r, 5);
  ASSERT_GE(s.size(), 5u);
  EXPECT_EQ(indicator(s[0]), "AA-1-6") << s[0].screen();
  // The window with the field's text moved in.
  EXPECT_EQ(s[1].text(12, 34, 10), " ADDENDUM ") << s[1].screen();
  EXPECT_EQ(s[1].text(24, 26, 27), " <F3>,<ESC> RETURN TO FORM ");
  EXPECT_EQ(s[1].text(14, 1, 6), "Lot 7_");
  EXPECT_EQ(s[2].text(14, 1, 18), "Lot 7 of Block 9__");
  // A short addendum: the import is offered; N leaves the reference in the field.
  EXPECT_EQ(s[3].text(24, 1, 22), "Import Addendum Field?") << s[3].screen();
  EXPECT_TRUE(s[4].contains("See Attached Addendum.")) << s[4].screen();
  EXPECT_FALSE(s[4].contains(" ADDENDUM "));
  EXPECT_EQ(r.exit_code, 0) << r.err;

  std::vector<uint8_t> bytes = read_bytes(addendum_file());
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Lot 7 of Block 9"), std::string::npos);

  // Reopened: the section menu's list marks the section; its window shows the text.
  RunResult again = formedit("{F1}{Alt-A}{dump}a{Enter}{dump}{Esc}{Esc}{F3}Y");
  const auto& t = snaps(again, 2);
  ASSERT_GE(t.size(), 2u);
  EXPECT_TRUE(t[0].contains("ADDENDUM WRITER SECTIONS")) << t[0].screen();
  EXPECT_TRUE(t[0].contains("*AA. Legal Description")) << t[0].screen();
  EXPECT_TRUE(t[0].contains(" 1. <Beginning Addenda>"));
  EXPECT_EQ(t[1].text(14, 1, 16), "Lot 7 of Block 9") << t[1].screen();
  EXPECT_EQ(again.exit_code, 0) << again.err;
}

TEST_F(Addendum, ImportBringsAShortTextBack) {
  RunResult r = formedit(to_legal + "Parcel{Alt-A}{End} A{F3}Y{dump}{F3}Y");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_TRUE(s[0].contains("Parcel A")) << s[0].screen();
  EXPECT_FALSE(s[0].contains("See Attached Addendum."));
}

// "Remaining Lines" keeps a line for every empty section of the group: the first line
// typed into an empty section costs nothing, every further line one.
TEST_F(Addendum, RemainingLinesAndTheBlockPrefix) {
  RunResult r = formedit("{F1}{Alt-A}a{Enter}{dump}one{Enter}{dump}two{Enter}{dump}"
                         "{Ctrl-K}K{dump}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 4);
  ASSERT_GE(s.size(), 4u);
  auto remaining = [](const Snapshot& snap) {
    std::string t = snap.text(12, 54, 20);
    EXPECT_EQ(t.substr(0, 17), "Remaining Lines: ") << snap.screen();
    return std::stoi(t.substr(17));
  };
  EXPECT_EQ(remaining(s[1]), remaining(s[0]));
  EXPECT_EQ(remaining(s[2]), remaining(s[0]) - 1);
  EXPECT_EQ(s[2].text(14, 1, 4), "one ");
  EXPECT_EQ(s[2].text(15, 1, 4), "two ");
  EXPECT_EQ(s[2].text(14, 79, 1), "<");
  // Ctrl-K K without a start: the prefix goes and the frame is back.
  EXPECT_EQ(s[3].text(12, 2, 3), "\u2500\u2500\u2500");
  EXPECT_EQ(s[3].text(16, 1, 3), "___");
}

// The import question shows its answers, and Esc there is No: the reference stays in the
// field and the text in the addendum.
TEST_F(Addendum, EscAtTheImportQuestionIsNo) {
  RunResult r = formedit(to_legal + "Lot 7{Alt-A}{F3}{dump}{Esc}{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].text(24, 1, 28), "Import Addendum Field? (Y/N)") << s[0].screen();
  EXPECT_FALSE(s[1].contains("Import Addendum Field?")) << s[1].screen();
  EXPECT_TRUE(s[1].contains("See Attached Addendum."));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> bytes = read_bytes(addendum_file());
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Lot 7"), std::string::npos);
}

// With the automatic-addendum switch, typing past the end of the Legal Description opens
// its addendum with everything typed so far; the typing goes on there, and a long
// addendum leaves the reference in the field.
TEST_F(Addendum, TypingPastTheFieldOpensTheAddendum) {
  poke_byte(area, session_block + 1510, 1);
  std::string typed;
  for (int i = 0; i < 45; i++) typed += "word" + std::to_string(10 + i) + " ";
  RunResult r = formedit(to_legal + typed + "{dump}{F3}{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].text(12, 34, 10), " ADDENDUM ") << s[0].screen();
  EXPECT_EQ(s[0].text(14, 1, 14), "word10 word11 ");
  EXPECT_FALSE(s[1].contains(" ADDENDUM "));
  EXPECT_FALSE(s[1].contains("Import Addendum Field?"));
  EXPECT_TRUE(s[1].contains("See Attached Addendum.")) << s[1].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Every word is in the addendum file, none lost at the field's end.
  std::vector<uint8_t> bytes = read_bytes(addendum_file());
  std::string text(bytes.begin(), bytes.end());
  for (int i = 0; i < 45; i++)
    EXPECT_NE(text.find("word" + std::to_string(10 + i)), std::string::npos) << i;
}

// A section chosen from the section menu's list works on its field's page: the Legal
// Description shows the reference once its addendum has text, and is emptied again
// when the addendum is emptied.
TEST_F(Addendum, TheSectionsListKeepsTheFieldInStep) {
  // AA-1-6, a text area: its first line.
  const TextArea& legal = menu_a_pages[0].areas[menu_a_pages[0].fields[5].area];
  auto first_line = [&](const Snapshot& snap) {
    return trim(snap.text(legal.first_row, legal.first_col, legal.first_width));
  };
  RunResult r = formedit("{F1}{Alt-A}a{Enter}Lot 7 of Block 9{Esc}{Esc}a{dump}"
                         "{F1}{Alt-A}a{Enter}{Ctrl-Y}{Esc}{Esc}a{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(indicator(s[0]), "AA-1-1") << s[0].screen();
  EXPECT_EQ(first_line(s[0]), "See Attached Addendum.") << s[0].screen();
  EXPECT_EQ(first_line(s[1]), "") << s[1].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// F6 in the writer: the documents of the section's field, by number, at the cursor.
TEST_F(Addendum, DocumentsRecalledIntoTheAddendum) {
  RunResult none = formedit("{F1}{Alt-A}a{Enter}{F6}{dump}{Esc}{Esc}{F3}Y");
  const auto& n = snaps(none, 1);
  ASSERT_GE(n.size(), 1u);
  EXPECT_EQ(n[0].text(24, 10, 22), "No Documents Available") << n[0].screen();

  std::string docs = drive_c + "/KAVIR/DOC";
  std::filesystem::create_directories(docs);
  std::string bytes{char(0xFF), char(0x01), 2, 0};
  for (const char* d : {"Alpha text.", "Beta text."}) bytes += std::string(d) + '\0' + char(0x1A);
  write_file(docs + "/AA-1-6.FRD", bytes);
  RunResult r = formedit("{F1}{Alt-A}a{Enter}Lot:{F6}{dump}2,1{Enter}{dump}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].text(24, 1, 21), "Documents Available: ") << s[0].screen();
  EXPECT_EQ(s[1].text(14, 1, 27), "Lot:Beta text. Alpha text._") << s[1].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A block written to a block file and read back at the end: the same paragraphs again,
// shown as the block.
TEST_F(Addendum, BlockFileWrittenAndReadBack) {
  std::string docs = drive_c + "/KAVIR/DOC";
  std::filesystem::create_directories(docs);
  RunResult r = formedit("{F1}{Alt-A}a{Enter}First part.{Enter}Second.{Ctrl-Home}"
                         "{Ctrl-K}B{Ctrl-End}{Ctrl-K}K{dump}{Ctrl-K}WBLK{Enter}{dump}{Esc}"
                         "{Ctrl-End}{Enter}{Ctrl-K}RBLK{Enter}{dump}{Esc}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(docs)) names.push_back(e.path().filename());
  ASSERT_EQ(names.size(), 1u) << s[1].screen();
  std::vector<uint8_t> bytes = read_bytes(docs + "/" + names[0]);
  std::string expected{char(0xFF), 1, 1, 0};
  expected += "First part.\r\nSecond.";
  expected += char(0x1A);
  expected += '\0';
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << names[0];
  // Read in at the cursor, on the new line after the two: the cursor stays at its start.
  EXPECT_EQ(s[2].text(14, 1, 12), "First part. ") << s[2].screen();
  EXPECT_EQ(s[2].text(15, 1, 8), "Second. ");
  EXPECT_EQ(s[2].text(16, 1, 12), "First part._");
  EXPECT_EQ(s[2].text(16, 79, 1), "<");
  EXPECT_EQ(s[2].text(17, 1, 8), "Second. ");
  EXPECT_EQ(s[2].attrs[16][1], s[0].attrs[14][1]);   // the read text is the shown block
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A block file the user may read but not change is read all the same.
TEST_F(Addendum, ReadOnlyBlockFileIsRead) {
  std::string block{char(0xFF), 1, 1, 0};
  block += "Kept text.\r\n";
  block += char(0x1A);
  block += '\0';
  write_file(drive_c + "/KAVIR/DOC/KEPT.FRD", block, 0444);
  RunResult r = formedit("{F1}{Alt-A}a{Enter}{Ctrl-K}RKEPT{Enter}{dump}{Esc}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(s[0].text(14, 1, 10), "Kept text.") << s[0].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Block copy and move, the paragraph attributes in the margin, Ctrl-Y.
TEST_F(Addendum, BlockCopyMoveAttributesAndLineDelete) {
  RunResult r = formedit("{F1}{Alt-A}a{Enter}abc{Enter}def{Ctrl-Home}{Ctrl-K}B{End}{Ctrl-K}K"
                         "{Ctrl-End}{Ctrl-K}C{dump}{Alt-C}{Up}{Alt-M}{dump}"
                         "{Home}{Ctrl-K}B{Right}{Ctrl-K}K{Ctrl-End}{Ctrl-K}V{dump}"
                         "{Ctrl-Home}{Ctrl-Y}{dump}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 4);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[0].text(14, 1, 4), "abc ") << s[0].screen();
  EXPECT_EQ(s[0].text(15, 1, 7), "defabc_");
  // Alt-C on the second paragraph: "+" (no paragraph end); Alt-M on the first: "<" in
  // the attribute's colour.
  EXPECT_EQ(s[1].text(15, 79, 1), "+") << s[1].screen();
  EXPECT_EQ(s[1].text(14, 79, 1), "<");
  EXPECT_NE(s[1].attrs[14][79], s[0].attrs[14][79]);
  // "a" moved from the first line to the end of the second.
  EXPECT_EQ(s[2].text(14, 1, 3), "bc ") << s[2].screen();
  EXPECT_EQ(s[2].text(15, 1, 8), "defabca_");
  // Ctrl-Y took the first line.
  EXPECT_EQ(s[3].text(14, 1, 8), "defabca_") << s[3].screen();
  EXPECT_EQ(s[3].text(15, 1, 3), "   ");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Ctrl-K P without the document printer: the error box, and the writer as it was after
// a key.
TEST_F(Addendum, PrintingWithoutTheDocumentPrinterShowsTheError) {
  RunResult r = formedit("{F1}{Alt-A}a{Enter}text{Ctrl-K}PBLK{Enter}{dump}x{dump}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].text(10, 23, 31), "Error...Cannot Spawn PRIVDO.COM") << s[0].screen();
  EXPECT_EQ(s[0].text(11, 27, 25), "Press any key to continue");
  EXPECT_FALSE(s[1].contains("PRIVDO")) << s[1].screen();
  EXPECT_EQ(s[1].text(14, 1, 5), "text_");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A ruler line with an "R" stop at column 10 and a "D" stop at column 20: Tab goes to
// each, "Right" and "Decimal" typing end the characters at the stop.
TEST_F(Addendum, RulerStopsAlignTheTyping) {
  std::string to10;
  for (int i = 0; i < 10; i++) to10 += "{Right}";
  RunResult r = formedit("{F1}{Alt-A}a{Enter}{Alt-I}" + to10 + "r" + to10.substr(0, 63) +
                         "d{dump}{Down}{Tab}{dump}12{Tab}345.6{dump}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  std::string dots;
  for (int i = 0; i < 10; i++) dots += "\u2219";
  EXPECT_EQ(s[0].text(14, 1, 12), dots + "R" + "\u2219") << s[0].screen();
  EXPECT_EQ(s[0].text(14, 79, 1), "\u2219");
  EXPECT_EQ(s[1].text(13, 11, 1), "R") << s[1].screen();
  EXPECT_EQ(s[1].text(24, 70, 5), "Right") << s[1].screen();
  EXPECT_EQ(s[2].text(15, 1, 23), "        12       345.6_") << s[2].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}


// Alt-X in the writer: the same section of another report's addenda replaces this one's.
TEST_F(Addendum, AltXTakesTheSectionFromAnotherReport) {
  RunResult other = formedit("{F1}{Alt-A}a{Enter}Other text{Esc}{Esc}{F3}Y", {"OTHER.FRR", "create"});
  ASSERT_EQ(other.exit_code, 0) << other.err;
  ASSERT_NE(read_file(add + "/OTHER.FRA").find("Other text"), std::string::npos);
  RunResult r = formedit("{F1}{Alt-A}a{Enter}mine{dump}{Alt-X}{dump}OTHER{Enter}{dump}R{Enter}{dump}"
                         "{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 4);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[0].text(14, 1, 5), "mine_") << s[0].screen();
  EXPECT_TRUE(s[1].contains("Extract Section From Report")) << s[1].screen();
  EXPECT_TRUE(s[2].contains("Insert/Append/Replace (I/A/R):")) << s[2].screen();
  EXPECT_EQ(s[3].text(14, 1, 11), "Other text_") << s[3].screen();
  EXPECT_FALSE(s[3].contains("mine"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> bytes = read_bytes(addendum_file());
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Other text"), std::string::npos);
}

// The extract dialog's answers are typed in the dialog alone: the line the cursor was on
// keeps its text whether the dialog is cancelled or the other report's lines are added.
TEST_F(Addendum, AltXKeepsTheLineTheCursorWasOn) {
  RunResult other = formedit("{F1}{Alt-A}a{Enter}Other text{Esc}{Esc}{F3}Y", {"OTHER.FRR", "create"});
  ASSERT_EQ(other.exit_code, 0) << other.err;
  struct Case {
    const char* keys;
    const char* absent;
  } cases[] = {
      {"{Alt-X}{Esc}", nullptr},
      {"{Alt-X}OTHER{Enter}A{Enter}", "OTHER"},
  };
  for (const Case& c : cases) {
    std::remove(addendum_file().c_str());
    RunResult r = formedit(std::string("{F1}{Alt-A}a{Enter}keep this line") + c.keys +
                           "{dump}{Esc}{Esc}{F3}Y");
    const auto& s = snaps(r, 1);
    ASSERT_GE(s.size(), 1u) << c.keys;
    EXPECT_TRUE(s[0].contains("keep this line")) << c.keys << "\n" << s[0].screen();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<uint8_t> bytes = read_bytes(addendum_file());
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("keep this line"), std::string::npos) << c.keys;
    if (c.absent) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << c.keys;
      EXPECT_NE(text.find("Other text"), std::string::npos) << c.keys;
    }
  }
}

// F2 in the writer saves and leaves the window as it was: the save's counter on row 24 is
// gone and the window's bottom frame is whole again.
TEST_F(Addendum, F2KeepsTheWindowWhole) {
  RunResult r = formedit("{F1}{Alt-A}a{Enter}one{dump}{F2}{dump}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[1].text(24, 0, 80), s[0].text(24, 0, 80)) << s[1].screen();
  EXPECT_EQ(s[1].text(14, 1, 4), "one_") << s[1].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
