// The document printer privdo (installed as privdo.com beside the print program), run
// as formedit runs it: with a block file of the addendum writer or a document file,
// printing through the printer table, the PDF printer included.
#include <gtest/gtest.h>

#include <string>

#include "print_site.h"
#include "run_support.h"

namespace {

std::string word(int v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

struct Privdo : PrintSite {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrintSite::SetUp());
    ASSERT_NO_FATAL_FAILURE(fresh_area("P:\\FORMEDIT.EXE"));
  }
  RunResult privdo(const std::string& file, const std::string& keys) {
    return run(PRIVDO_BIN, {file}, env(), keys);
  }
};

// A block file as Ctrl-K W writes it: 511, 1, the paragraphs, 0x1A 0.
const std::string block = word(511) + word(1) +
                          "The subject is a two-storey frame house on a corner lot. \r\n"
                          "Second paragraph.\r\n" + "\x1A" + std::string(1, '\0');

TEST_F(Privdo, ABlockFilePrintsOnTheChosenPrinter) {
  write_file(dat + "BLK", block);
  struct Case {
    const char* key;
    const char* out;
  } cases[] = {{"{Enter}", "BLK.TXT"}, {"3", "BLK.PDF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    RunResult r = privdo("C:\\KAVIR\\DAT\\BLK", std::string("{dump}") + c.key + "{dump}x");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GE(r.snapshots.size(), 2u);
    EXPECT_TRUE(r.snapshots[0].contains("*** DOCUMENT PRINTER ***")) << r.snapshots[0].screen();
    EXPECT_TRUE(r.snapshots[0].contains("3 PDF file"));
    EXPECT_TRUE(r.snapshots[1].contains(std::string("Printed to C:\\KAVIR\\DAT\\") + c.out))
        << r.snapshots[1].screen();
  }
  // The text printer: the lines, ended by its new line, a form feed after the sheet.
  EXPECT_EQ(read_file(dat + "BLK.TXT"),
            "The subject is a two-storey frame house on a corner lot.\nSecond paragraph.\n\f");
  std::string text = shell("pdftotext -layout '" + dat + "BLK.PDF' -");
  EXPECT_NE(text.find("The subject is a two-storey frame house on a corner lot."), std::string::npos) << text;
  EXPECT_NE(text.find("Second paragraph."), std::string::npos);
  EXPECT_NE(shell("pdfinfo '" + dat + "BLK.PDF'").find("Pages:           1\n"), std::string::npos);
}

// The document lists give the file's name alone: it is found in the documents folder;
// every document prints under its number. ESC at the choice prints nothing.
TEST_F(Privdo, ADocumentFilePrintsItsDocuments) {
  std::string docs = word(511) + word(2) + "12 Oak Lane" + std::string(1, '\0') + "Springfield" +
                     std::string(1, '\0') + "\x1A" + "First Bank" + std::string(1, '\0') + "\x1A";
  write_file(home.file("c/KAVIR/DOC/AA-1-2.FRD"), docs);
  RunResult r = privdo("AA-1-2.FRD", "{Enter}x");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(dat + "AA-1-2.TXT"),
            "Document 1:\n    12 Oak Lane\n    Springfield\n\nDocument 2:\n    First Bank\n\n\f");
  RunResult esc = privdo("AA-1-2.FRD", "{Esc}");
  EXPECT_EQ(esc.exit_code, 0) << esc.err;
  write_file(dat + "BAD", word(512) + word(1) + "x");
  RunResult bad = privdo("C:\\KAVIR\\DAT\\BAD", "{Enter}");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_TRUE(bad.last().contains("privdo: not a block or document file.")) << bad.last().screen();
}

}  // namespace
