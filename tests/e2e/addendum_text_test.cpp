// Text in the addendum writer that must not be lost or misplaced: Tab on a long line,
// the import of an addendum into its field, documents recalled into a nearly full pool,
// and the block-file names that stay in the documents folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formedit_support.h"

namespace {

struct AddendumText : FormeditTest {
  std::string docs = drive_c + "/KAVIR/DOC";

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
    poke_byte(area, keep_backup, 0);
    std::filesystem::create_directories(docs);
  }
  std::string addendum_text() const { return read_file(add + "/TEST.FRA"); }
  std::string dumped(const std::string& identity) const {
    RunResult dump = run(FORMTOOL_BIN, {"dump", report});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    std::string key = "\n" + identity + "\t";
    size_t at = dump.out.find(key);
    if (at == std::string::npos) return "<missing>";
    at += key.size();
    return dump.out.substr(at, dump.out.find('\n', at) - at);
  }
};

// From AA-1-1 to the Legal Description, AA-1-6 (249 characters).
const std::string to_legal = "{Enter}{Enter}{Enter}{Enter}{Enter}";

std::string repeat(const std::string& keys, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += keys;
  return out;
}

// "w01 w02 ... w17 end": 71 characters.
std::string seventeen_words() {
  std::string t;
  for (int i = 1; i <= 17; ++i) t += (i < 10 ? "w0" : "w") + std::to_string(i) + " ";
  return t + "end";
}

// Tab to a stop far to the right of a long line: the spaces push the rest of the line
// on to the next one, nothing is cut.
TEST_F(AddendumText, TabOnALongLineMovesTheRestToTheNextLine) {
  ASSERT_EQ(seventeen_words().size(), 71u);
  RunResult r = formedit("{F1}{Alt-A}a{Enter}" + seventeen_words() + "{Alt-I}" +
                         repeat("{Right}", 40) + "L{Down}{Home}" + repeat("{Right}", 4) +
                         "{Tab}{dump}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(s[0].text(15, 1, 40), "w01" + std::string(37, ' ')) << s[0].screen();
  EXPECT_EQ(s[0].text(15, 41, 36), "w02 w03 w04 w05 w06 w07 w08 w09 w10 ");
  EXPECT_EQ(s[0].text(16, 1, 32), "w11 w12 w13 w14 w15 w16 w17 end ");
  EXPECT_EQ(s[0].cursor_row, 15);
  EXPECT_EQ(s[0].cursor_col, 41);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(addendum_text().find("w11 w12 w13 w14 w15 w16 w17 end"), std::string::npos);
}

// A space typed as a line fills up ends the word: the next word starts the next line and
// the paragraph keeps the two words apart, typed key by key or in one burst.
TEST_F(AddendumText, ASpaceThatFillsTheLineSeparatesTheWords) {
  const std::string full = seventeen_words() + " words";   // 77 characters, the line's room
  ASSERT_EQ(full.size(), 77u);
  struct Case {
    std::string typed;
    std::string first, second;   // rows 14 and 15 afterwards
  } cases[] = {
      {full + " next", full, "next"},
      {full + "  next", full, " next"},
      {seventeen_words() + " a the exterior", seventeen_words() + " a the", "exterior"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::filesystem::remove(report);
    std::filesystem::remove(add + "/TEST.FRA");
    RunResult r = formedit("{F1}{Alt-A}{Enter}" + c.typed + "{dump}{Ctrl-Home}{dump}{Esc}{Esc}{F3}Y",
                           {"TEST.FRR", "create"});
    const auto& s = snaps(r, 2);
    ASSERT_GE(s.size(), 2u) << r.err;
    const Snapshot& after = s[s.size() - 2];   // the cursor back on the first line
    for (const Snapshot* shot : {&s[s.size() - 3], &after}) {
      EXPECT_EQ(trim(shot->text(14, 1, 78)), c.first) << shot->screen();
      int n = int(c.second.size());
      EXPECT_EQ(shot->text(15, 1, n), c.second) << shot->screen();
      EXPECT_TRUE(shot->at(15, 1 + n) == U' ' || shot->at(15, 1 + n) == U'_');
    }
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string saved = addendum_text();
    EXPECT_EQ(saved.find("wordsnext"), std::string::npos);
    EXPECT_EQ(saved.find("theexterior"), std::string::npos);
  }
}

// The window's head follows the typing: "Remaining Lines" rises as the empty section
// gets its first character (its reserved line is no longer kept), drops with each new
// line; the ruler in force shows each stop as it is typed into a ruler line.
TEST_F(AddendumText, TheWindowHeadFollowsTheTyping) {
  RunResult r = formedit("{F1}{Alt-A}{Enter}{dump}a{dump}{Enter}{dump}b{Enter}{dump}{Alt-I}{dump}"
                         "{Right}{Right}L{dump}{Esc}{Esc}{F3}Y",
                         {"TEST.FRR", "create"});
  const auto& s = snaps(r, 6);
  ASSERT_GE(s.size(), 6u) << r.err;
  const char* remaining[] = {"360", "361", "360", "359", "358", "358"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(s[i].text(12, 54, 20), std::string("Remaining Lines: ") + remaining[i]) << i << s[i].screen();
  const std::string dot = "\u2219";
  EXPECT_EQ(s[4].text(13, 1, 3), dot + dot + dot);
  EXPECT_EQ(s[5].text(13, 1, 4), dot + dot + "L" + dot) << s[5].screen();
  EXPECT_EQ(s[5].text(16, 1, 4), dot + dot + "L" + dot);   // the ruler line itself
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Leaving the Legal Description's addendum: its lines come back into the field joined by
// single spaces, and the import is offered while the characters plus the lines stay
// under the field's 249.
TEST_F(AddendumText, ImportJoinsLinesBySingleSpaces) {
  const std::string line = repeat("abcdefghi ", 5) + "abcdefghij ";   // 61, ends in a space
  struct Case {
    std::string typed;   // keys typed in the writer
    std::string field;   // AA-1-6 after the import; "" when none is offered
  } cases[] = {
      {"Lot 7 {Enter}Block 9", "Lot 7 Block 9"},
      // 244 characters on 4 lines: 248, offered.
      {repeat(line + "{Enter}", 3) + line, repeat(line, 4)},
      // 245 characters on 4 lines: 249, not offered.
      {repeat(line + "{Enter}", 3) + line + "z", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::filesystem::remove(report);
    std::filesystem::remove(add + "/TEST.FRA");
    RunResult r = formedit(to_legal + "{Alt-A}" + c.typed + "{F3}{dump}" + (c.field.empty() ? "" : "Y") +
                               "{F3}Y",
                           {"TEST.FRR", "create"});
    const auto& s = snaps(r, 1);
    ASSERT_GE(s.size(), 1u) << r.err;
    EXPECT_EQ(s[0].text(24, 1, 22) == "Import Addendum Field?", !c.field.empty()) << s[0].screen();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dumped("AA-1-6"), c.field.empty() ? "See Attached Addendum." : c.field);
  }
}

// A document recalled into a nearly full pool: its beginning goes in on the lines that
// are left (five lines of nine words), the rest is cut, and the section's own lines stay.
TEST_F(AddendumText, ARecalledDocumentIsCutToTheFreeLines) {
  const std::string nul(1, '\0');
  std::string block{char(0xFF), 1, 1, 0};
  for (int i = 0; i < 366; ++i) block += "x\r\n";   // all but a few lines of the pool
  write_file(docs + "/BLK.FRD", block + "\x1A" + nul);
  std::string words;
  for (int i = 0; i < 60; ++i) words += (i ? " word" : "word") + std::string(i < 10 ? "00" : "0") + std::to_string(i);
  write_file(docs + "/AA-1-6.FRD", std::string{char(0xFF), 1, 1, 0} + words + nul + "\x1A");
  RunResult r = formedit("{F1}{Alt-A}a{Enter}{Ctrl-K}RBLK{Enter}{Esc}{Ctrl-End}{F6}1{Enter}{dump}"
                         "{Ctrl-K}?{dump} {Esc}{Esc}{F3}Y", {"TEST.FRR", "create"});
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u) << r.err;
  EXPECT_EQ(s[0].text(19, 1, 8), "word000 ") << s[0].screen();
  EXPECT_EQ(s[0].text(23, 1, 72), words.substr(36 * 8, 72));
  EXPECT_TRUE(s[1].contains("Current Section Uses 371 Buffer Lines.")) << s[1].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string saved = addendum_text();
  EXPECT_NE(saved.find("word044"), std::string::npos);
  EXPECT_EQ(saved.find("word045"), std::string::npos);
}

// Block names to write or delete are names only: '.', '\\' and ':' are refused, so a
// typed path still names a file of the documents folder and nothing outside it.
TEST_F(AddendumText, BlockNamesToWriteOrDeleteStayInTheDocumentsFolder) {
  const std::string kavir = drive_c + "/KAVIR";
  write_file(kavir + "/X.FRD", "keep");
  write_file(dat + "/Y.FRD", "keep");
  write_file(docs + "/X.FRD", "goes");
  RunResult r = formedit("{F1}{Alt-A}{Enter}{Ctrl-K}J..\\X{Enter}{Ctrl-K}JC:\\KAVIR\\DAT\\Y.FRD{Enter}"
                         "text{Home}{Ctrl-K}B{End}{Ctrl-K}K{Ctrl-K}W..\\W{Enter}{Esc}{Esc}{Esc}{F3}Y",
                         {"TEST.FRR", "create"});
  EXPECT_EQ(r.exit_code, 0) << r.err << r.last().screen();
  EXPECT_EQ(read_file(kavir + "/X.FRD"), "keep");
  EXPECT_EQ(read_file(dat + "/Y.FRD"), "keep");
  EXPECT_FALSE(file_exists(docs + "/X.FRD"));    // "X": the documents folder's
  EXPECT_FALSE(file_exists(kavir + "/W.FRD"));
  EXPECT_TRUE(file_exists(docs + "/W.FRD"));
}

}  // namespace
