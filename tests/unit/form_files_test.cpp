// The custom field file, the version file and the help file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/session_block.h"
#include "engine/form_files.h"
#include "engine/form_tables.h"
#include "internal.h"

namespace {

namespace fs = std::filesystem;

// --- Custom field file ------------------------------------------------------------------

constexpr int custom_fields = 20;

// The custom page as compiled: hidden fields of width 50 in colour 6.
struct CustomPage {
  // The parser is told about 20 entries only, so a write one step too far lands in this spare
  // entry, where a test can see it, and not in unrelated memory.
  CustomFieldSpec f[custom_fields + 1];   // one more, to see that nothing runs past 20
  CustomPage() {
    // The spare entry is filled like the others, so it has a known state to compare with after the
    // run. The values are given by position: type, width, colour, the labelled flag and an empty
    // label. Moving a member of CustomFieldSpec would move these values with it.
    for (CustomFieldSpec& s : f) s = CustomFieldSpec{0x0F, 50, 6, 0, {}};
  }
};

// Passes the text as bytes with their count, so a file need not end in a NUL or a line end. The
// field count passed is custom_fields, not the real array length of 21. The result is the parser's
// own line count, which is 20 when a file of 25 lines meets 20 fields.
int apply_file(const std::string& file, CustomPage* page) {
  return apply_custom_field_file(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                 page->f, custom_fields);
}

// A file text and the state it must leave in one field. Since the file is applied to a fresh
// CustomPage, a property that the line does not set must still show its compiled value: type 0x0F,
// width 50 or colour 6.
struct FieldCase {
  const char* what;
  std::string file;
  int field;             // the field looked at
  uint8_t type;
  uint16_t width;
  // The low hex digit is the compiled colour 6 and the high digit takes the number of decimals, so
  // 2 decimals give 0x26. A count of 0 or 4 leaves plain 6.
  uint8_t colour;
  // Null and an empty string mean different things. Null expects the labelled flag at 0, while an
  // empty string expects the flag at 1 with an empty text, as for a line that begins with two
  // quotes.
  const char* label;     // null: no label given
};

// The types are 0 for text, 1 for HOT_BOX, 5 for NUMBER and 13 for RIGHTTEXT. For the split at 78,
// the start of the line up to the width 20 is 6 characters. With 70 blanks that makes 76, and CR
// and LF bring it to 78, still one line. With 72 blanks the 78 are used up before the second
// quoted label, so that label becomes the next line and goes to field 1.
const FieldCase field_cases[] = {
    {"label only: a visible text field of 50", "\"Remarks\"\r\n", 0, 0x00, 50, 6, "Remarks"},
    {"label and width", "\"Lender Loan No.\",20\r\n", 0, 0x00, 20, 6, "Lender Loan No."},
    {"a width above the compiled 50 is ignored", "\"A\",60,NUMBER\r\n", 0, 0x05, 50, 6, "A"},
    {"a width equal to the compiled one changes nothing", "\"A\",50,NUMBER\r\n", 0, 5, 50, 6,
     "A"},
    {"the integer part of the width is taken", "\"A\",12.9,NUMBER\r\n", 0, 5, 12, 6, "A"},
    {"a width below 1 is ignored", "\"A\",0.5,NUMBER\r\n", 0, 5, 50, 6, "A"},
    {"a width that is no number reads as 0", "\"A\",wide,NUMBER\r\n", 0, 5, 50, 6, "A"},
    {"an empty width leaves it", "\"A\",,RIGHTTEXT\r\n", 0, 13, 50, 6, "A"},
    {"keyword NUMBER", "\"A\",12,NUMBER\r\n", 0, 5, 12, 6, "A"},
    {"keywords ignore case", "\"A\",12,number\r\n", 0, 5, 12, 6, "A"},
    {"keyword HOT_BOX", "\"A\",1,Hot_Box\r\n", 0, 1, 1, 6, "A"},
    {"keyword RIGHTTEXT", "\"A\",15,rightText\r\n", 0, 13, 15, 6, "A"},
    {"any other word is text", "\"A\",15,DATE\r\n", 0, 0, 15, 6, "A"},
    {"a keyword with a blank is another word", "\"A\",15, NUMBER\r\n", 0, 0, 15, 6, "A"},
    {"1 decimal", "\"A\",10,NUMBER,1\r\n", 0, 5, 10, 0x16, "A"},
    {"2 decimals", "\"A\",10,NUMBER,2\r\n", 0, 5, 10, 0x26, "A"},
    {"3 decimals (integer part)", "\"A\",10,NUMBER,3.9\r\n", 0, 5, 10, 0x36, "A"},
    {"0 decimals changes nothing", "\"A\",10,NUMBER,0\r\n", 0, 5, 10, 6, "A"},
    {"4 decimals change nothing", "\"A\",10,NUMBER,4\r\n", 0, 5, 10, 6, "A"},
    {"decimals on a text field too", "\"A\",10,,2\r\n", 0, 0, 10, 0x26, "A"},
    {"no comma after the quote: text, width kept", "\"A\" 20\r\n", 0, 0, 50, 6, "A"},
    {"no closing quote: the rest is the label", "\"Open label\r\n", 0, 0, 50, 6,
     "Open label"},
    {"an empty label", "\"\",30,NUMBER\r\n", 0, 5, 30, 6, ""},
    {"a 40-character label keeps 25",
     "\"1234567890123456789012345678901234567890\",20\r\n", 0, 0, 20, 6,
     "1234567890123456789012345"},
    {"trailing blanks go before the keyword is read", "\"A\",12,NUMBER \t \r\n", 0, 5, 12, 6,
     "A"},
    {"lines without CR", "\"A\"\n\"B\",9\n", 1, 0, 9, 6, "B"},
    {"last line without a line end", "\"A\"\r\n\"B\",9,NUMBER", 1, 5, 9, 6, "B"},
    {"a blank line skips a field", "\r\n\"B\",9\r\n", 0, 0x0F, 50, 6, nullptr},
    {"... and the next line is the next field", "\r\n\"B\",9\r\n", 1, 0, 9, 6, "B"},
    {"a comment line skips a field", "; lender fields\r\n\"B\"\r\n", 0, 0x0F, 50, 6, nullptr},
    {"... and the next line is the next field", "; lender fields\r\n\"B\"\r\n", 1, 0, 50, 6,
     "B"},
    {"a line of 76 characters and CRLF is one line",
     "\"A\",20" + std::string(70, ' ') + "\r\n\"B\",9\r\n", 1, 0, 9, 6, "B"},
    {"a longer line is split at 78: its first part",
     "\"A\",20" + std::string(72, ' ') + "\"B\",10\r\n", 0, 0, 20, 6, "A"},
    {"... and its rest is the next line",
     "\"A\",20" + std::string(72, ' ') + "\"B\",10\r\n", 1, 0, 10, 6, "B"},
};

// Only the field named by the case is looked at, so a file whose effect on two fields matters has
// two rows in the table, the second with a label starting with dots.
TEST(CustomFieldFile, EachLineCustomisesItsField) {
  for (const FieldCase& c : field_cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, because a line may leave type, width or colour as it finds them and
    // would otherwise show what the case before had set.
    CustomPage page;
    apply_file(c.file, &page);
    const CustomFieldSpec& f = page.f[c.field];
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.colour, c.colour);
    // The flag is compared on its own because the label text cannot tell a field without a label
    // from one with an empty label: both read as an empty string.
    EXPECT_EQ(f.labelled, c.label ? 1 : 0);
    if (c.label) {
      EXPECT_STREQ(f.label, c.label);
    }
  }
}

// Checks both sides of the limit: field 19 takes the twentieth line in full, and the entry behind
// it keeps its compiled type and its cleared flag although five more lines follow.
TEST(CustomFieldFile, LinesAfterTheTwentiethAreNotRead) {
  std::string file;
  // Numbers start at 0, so the twentieth line carries the label Field 19 and Field 20 is the first
  // one that must be dropped.
  for (int i = 0; i < 25; ++i) file += "\"Field " + std::to_string(i) + "\",10,NUMBER\r\n";
  CustomPage page;
  EXPECT_EQ(apply_file(file, &page), custom_fields);
  EXPECT_STREQ(page.f[19].label, "Field 19");
  EXPECT_EQ(page.f[19].type, 5);
  EXPECT_EQ(page.f[custom_fields].labelled, 0);   // the record after the array
  EXPECT_EQ(page.f[custom_fields].type, 0x0F);
}

// Applies the sample file as it is kept on disk. Only the first line's label and width are fixed
// here; for the others it is enough that they are labelled and no longer hidden. A blank or
// comment line ahead of a labelled one would skip a field and so fail the loop.
TEST(CustomFieldFile, TheSampleFileGivesItsFields) {
  // Opened in binary mode so that the CR bytes reach both the check for DOS line ends and the
  // parser unchanged.
  std::ifstream in(std::string(HELP_SOURCE_DIR) + "/../2000.FRM", std::ios::binary);
  ASSERT_TRUE(in);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("\r\n"), std::string::npos) << "the sample keeps DOS line ends";
  CustomPage page;
  int lines = apply_file(file, &page);
  // An assertion that stops the test, since with a count of 0 the loop below would check nothing
  // and pass.
  ASSERT_GE(lines, 3);
  EXPECT_STREQ(page.f[0].label, "Lender Loan No.");
  EXPECT_EQ(page.f[0].width, 20);
  for (int i = 0; i < lines; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page.f[i].labelled, 1);
    EXPECT_NE(page.f[i].type, 0x0F);
  }
}

// --- Version file -----------------------------------------------------------------------

std::string version_of(const std::string& file) {
  // Room for 15 characters and the NUL, which is the longest version the cases expect. The buffer
  // is filled beforehand, so a file without a usable version shows as this text left untouched.
  char version[16] = "1.63.??";
  version_from_file(reinterpret_cast<const uint8_t*>(file.data()), file.size(), version);
  return version;
}

// Seven lines after the "1" (the rest of its line is line 1), then line 8.
std::string version_file(const std::string& line8, const std::string& before = "MAP\x1A") {
  // The prefix ends directly before the "1", so the caller decides what precedes it. With the
  // default, 0x1A is followed by "1" and the file counts; a prefix with another byte after its
  // first 0x1A makes a file that must be ignored.
  return before + "1 map\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\n" + line8;
}

struct VersionCase {
  const char* what;
  std::string file;
  const char* version;
};

const VersionCase version_cases[] = {
    {"the eighth line", version_file("1.64.02\r\n"), "1.64.02"},
    {"trailing blanks are removed", version_file("1.64.02 \t \r\n"), "1.64.02"},
    {"the eighth line may end the file without a line end", version_file("1.64.02"),
     "1.64.02"},
    {"at most 15 characters", version_file("1.64.0123456789ABCDEF\r\n"), "1.64.0123456789"},
    {"no 0x1A: ignored", "1 map\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\n1.64.02\r\n", "1.63.??"},
    {"another byte after 0x1A: ignored", version_file("1.64.02\r\n", "MAP\x1A" "2"),
     "1.63.??"},
    {"only the first 0x1A counts", version_file("1.64.02\r\n", "\x1AX\x1A"), "1.63.??"},
    {"0x1A as the last byte", "MAP\x1A", "1.63.??"},
    {"an empty eighth line", version_file("\r\n"), "1.63.??"},
    {"an eighth line of blanks", version_file("   \t\r\n"), "1.63.??"},
    {"a file that ends before line 8 has no version",
     "MAP\x1A" "1 map\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\n1.64.02\r\n", "1.63.??"},
    {"a line longer than 254 counts as two",
     "MAP\x1A" "1" + std::string(300, 'x') + "\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\n2.00\r\nno\r\n",
     "2.00"},
    {"line 5 is read with at most 244",
     "MAP\x1A" "1\r\nl2\r\nl3\r\nl4\r\n" + std::string(250, 'x') + "\r\nl7\r\n2.00\r\nno\r\n",
     "2.00"},
    {"line 4 is read with at most 254",
     "MAP\x1A" "1\r\nl2\r\nl3\r\n" + std::string(250, 'x') + "\r\nl5\r\nl6\r\nl7\r\n2.00\r\n",
     "2.00"},
};

TEST(VersionFile, TheEighthLineAfterTheMarkIsTheVersion) {
  for (const VersionCase& c : version_cases) {
    SCOPED_TRACE(c.what);
    // The left side is a std::string, so this compares the characters and not two addresses.
    EXPECT_EQ(version_of(c.file), c.version);
  }
}

TEST(VersionFile, LinesAreReadLikeTheLineReader) {
  // The length of 10 is given because the text holds a NUL at index 5; without it the string would
  // end after "cd". The line feeds are at 2 and 8, and the "g" at 9 has no line end.
  const std::string text = std::string("ab\ncd\0ef\ng", 10);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(text.data());
  // The calls below share this position, so they form one sequence: each starts where the one
  // before stopped, and changing a limit changes what the later calls see.
  size_t pos = 0;
  // Fits the largest limit used here, 7 characters, with the NUL after them.
  char line[8];
  ASSERT_EQ(read_text_line(data, text.size(), &pos, 2, line), 1);
  EXPECT_STREQ(line, "ab");                     // split before its line feed
  // The line feed left behind by the full buffer is read now as a line of its own, which is how an
  // overlong line comes to count as more than one.
  ASSERT_EQ(read_text_line(data, text.size(), &pos, 2, line), 1);
  EXPECT_STREQ(line, "\n");
  // Reads on through the NUL up to the line feed at index 8, so the position becomes 9, although
  // the text in the buffer appears to end after "cd".
  ASSERT_EQ(read_text_line(data, text.size(), &pos, 7, line), 1);
  EXPECT_STREQ(line, "cd");                     // a NUL byte ends the text, not the read
  EXPECT_EQ(pos, 9u);
  // A last line without a line feed still counts as read; only the next call, with nothing left,
  // returns 0 and empties the buffer.
  ASSERT_EQ(read_text_line(data, text.size(), &pos, 7, line), 1);
  EXPECT_STREQ(line, "g");
  EXPECT_EQ(read_text_line(data, text.size(), &pos, 7, line), 0);
  EXPECT_STREQ(line, "");
}

// --- The files in the current directory ------------------------------------------------

// Drive C: over a fresh directory, which is the current one; the custom page restored
// after each test.
class FormFiles : public ::testing::Test {
 protected:
  // The test directory, and the directory to go back to before it is removed.
  fs::path dir, old_cwd;
  // Copies of the custom page's records as found in the global table, written back by TearDown so
  // that a load in one test does not reach the next.
  FieldDef saved[custom_fields];
  // The label pointers as they were before the test. TearDown compares by address: a pointer that
  // differs is a label the load has put there and has to be freed.
  const char* saved_labels[custom_fields];
  // Holds the session that the global session pointer refers to during a test, so it must live as
  // long as the fixture. The braces clear it, and SetUp then fills in the report extension.
  LauncherArea area{};

  // Leads into the global screen table and not to a copy, so what load_form_file changes is
  // visible here at once.
  FieldDef* custom() { return form_screens[scr_custom].fields; }

  void SetUp() override {
    // The custom page's fields are static tables here: no screen to make resident.
    form_file_services.ensure_screens = [](const uint8_t*) {};
    // The random number in the name keeps test processes that run at the same time out of each
    // other's directory.
    dir = fs::temp_directory_path() /
          ("form_files_test." + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    old_cwd = fs::current_path();
    // The load is given no path, so the files written into the test directory are found only when
    // it is the current one.
    fs::current_path(dir);
    // Drive settings inherited from the caller's environment are cleared first, so that C, set on
    // the next line, is the only drive left. Both steps stand before files_init so that the
    // mapping is in place when the file layer starts.
    for (char l = 'A'; l <= 'Z'; l++) unsetenv((std::string("KAVIR_DRIVE_") + l).c_str());
    setenv("KAVIR_DRIVE_C", dir.c_str(), 1);
    files_init();
    // The save arrays have room for exactly 20 entries and the loops index the page with the same
    // number, so another field count must stop the set-up here.
    ASSERT_EQ(count_fields(custom()), custom_fields);
    for (int i = 0; i < custom_fields; ++i) {
      saved[i] = custom()[i];
      saved_labels[i] = field_label(custom()[i]);
    }
    // Four bytes copy the three letters with their NUL. They choose the version file: FRR leads to
    // FRR_MAP.FMI.
    std::memcpy(area.session.ReportExt, "FRR", 4);
    session = &area.session;
  }
  // Undoes the changes to global state: the custom fields, the release version, the session
  // pointer and the current directory.
  void TearDown() override {
    for (int i = 0; i < custom_fields; ++i) {
      // The present label is fetched and, if the load had made it, freed before the record is
      // overwritten; after the copy below the field would no longer lead to it.
      const char* label = field_label(custom()[i]);
      if (label != saved_labels[i]) std::free(const_cast<char*>(label));
      custom()[i] = saved[i];
      // The old label is set again through its own function, so it is right however the record
      // refers to it.
      set_field_label(custom()[i], saved_labels[i]);
    }
    std::strcpy(release_version, release_version_default);
    // Cleared because the area it points to goes away with the fixture.
    session = nullptr;
    files_shutdown();
    // The process leaves the directory before removing it, since some systems refuse to delete a
    // current directory.
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  // Binary mode keeps CR and LF as the test gives them. The stream is a temporary, so the file is
  // closed, and thus complete, when the statement ends.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
};

// Ties the real table to the starting state that CustomPage builds by hand: if the compiled page
// changed, the cases for the parser alone would go on testing an old one.
TEST_F(FormFiles, TheCompiledCustomPageIsTwentyHiddenFields) {
  for (int i = 0; i < custom_fields; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(custom()[i].type, 0x0F);
    EXPECT_EQ(int{custom()[i].width}, 50);
    EXPECT_EQ(custom()[i].colour, 6);
    EXPECT_STREQ(field_label(custom()[i]), "");
  }
}

TEST_F(FormFiles, NoFileLeavesTheFieldsHidden) {
  load_form_file();
  for (int i = 0; i < custom_fields; ++i) EXPECT_EQ(custom()[i].type, 0x0F) << i;
}

// Both files are there and disagree on fields 0 and 1. A custom file used in place of the form
// file, or read on top of it, would show as Custom in field 0 or Second in field 1.
TEST_F(FormFiles, TheFormFileIsReadBeforeTheCustomFile) {
  write("2000.FRM", "\"Lender Loan No.\",20\r\n\r\n\"Loan Amount\",12,NUMBER,2\r\n");
  write("CUSTOM.FRM", "\"Custom\",10\r\n\"Second\"\r\n");
  int seen = 0;
  // The hook below captures nothing, so it reaches the test's counter through this static pointer,
  // which is set before the hook is installed.
  static int* seen_by_hook;
  seen_by_hook = &seen;
  form_file_services.ensure_screens = [](const uint8_t* needed) {
    // The custom page's screen (41, listed as 42) and nothing else.
    if (needed[0] == 42 && needed[1] == 0) ++*seen_by_hook;
  };
  load_form_file();
  // The hook counts only a list that holds 42 and then the end mark, so 1 means that the load
  // asked for exactly this screen, and did so once.
  EXPECT_EQ(seen, 1);
  EXPECT_STREQ(field_label(custom()[0]), "Lender Loan No.");
  EXPECT_EQ(custom()[0].type, 0);
  EXPECT_EQ(int{custom()[0].width}, 20);
  EXPECT_EQ(custom()[1].type, 0x0F);          // the blank line skipped field 1
  EXPECT_STREQ(field_label(custom()[1]), "");
  EXPECT_STREQ(field_label(custom()[2]), "Loan Amount");
  EXPECT_EQ(custom()[2].type, 5);
  EXPECT_EQ(int{custom()[2].width}, 12);
  EXPECT_EQ(custom()[2].colour, 0x26);
  // The form file has three lines, for fields 0 to 2, so field 3 is the first one that no line
  // reaches.
  EXPECT_EQ(custom()[3].type, 0x0F);
}

TEST_F(FormFiles, TheCustomFileServesWhenThereIsNoFormFile) {
  write("custom.frm", "\"Custom\",10\r\n");   // names are found in any case
  load_form_file();
  EXPECT_STREQ(field_label(custom()[0]), "Custom");
  EXPECT_EQ(int{custom()[0].width}, 10);
}

// The second file is a decoy: a search that took whichever map file it met could come back with
// 9.99. The change to an extension without a file shows that the version read last stays, and does
// not fall back to the default.
TEST_F(FormFiles, TheVersionFileIsNamedAfterTheReportExtension) {
  write("FRR_MAP.FMI", version_file("1.64.02\r\n"));
  write("ABC_MAP.FMI", version_file("9.99\r\n"));
  read_version_file();
  EXPECT_STREQ(release_version, "1.64.02");
  std::memcpy(area.session.ReportExt, "XYZ", 4);   // none there: the version stays
  read_version_file();
  EXPECT_STREQ(release_version, "1.64.02");
}

// --- Help file --------------------------------------------------------------------------

constexpr long help_page_bytes = 4008;

// A file that cannot be opened gives an empty string and no error, so callers check for an empty
// result or compare the contents.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The characters of a row of a page, code page 437 bytes.
std::string row_of(const std::string& file, int page, int row) {
  std::string s;
  // A page is 8 bytes followed by 80 x 25 cells of two bytes, character first and attribute
  // second: 8 + 4000 = 4008. Row 2, column 1 of page 0 is cell 161, so its character is at 8 + 322
  // = 330.
  for (int c = 0; c < 80; ++c) s += file[page * help_page_bytes + 8 + (row * 80 + c) * 2];
  return s;
}
int attr_of(const std::string& file, int page, int row, int col) {
  // The cast keeps an attribute above 127 from turning negative, which would slip past the check
  // that it is below 16.
  return static_cast<uint8_t>(file[page * help_page_bytes + 8 + (row * 80 + col) * 2 + 1]);
}

// The page number is the topic number, so the order of the titles matters as much as their count:
// a page put in between would shift the topics after it.
TEST(HelpFile, HasAPageForEveryTopicTheProgramsOpen) {
  const std::string file = read_file(FORM_HLP_FILE);
  ASSERT_FALSE(file.empty()) << FORM_HLP_FILE;
  // A remainder would mean a damaged or shifted page, and the division below would hide it.
  ASSERT_EQ(file.size() % help_page_bytes, 0u);
  const char* titles[] = {
      " HELP: FIELDS OF A PAGE ",        // 0: a field without a topic of its own
      " HELP: CHECK BOXES AND TEXT ",    // 1
      " HELP: SUPPLEMENTAL MARKET GRID ",// 2: grid pages
      " HELP: DOCUMENTS AND SCRAPS ",    // 3: the document list
      " HELP: ADDENDUM WRITER ",         // 4: the addendum writer
      " HELP: ADDENDUM BLOCK COMMANDS ", // 5
      " HELP: SECTION MENU ",            // 6: the section menus
      " HELP: END OF PAGE ",             // 7: "Are these OK <Y/N>? Y"
      " HELP: PRINT MENU ",              // 8: formprint
  };
  const long pages = static_cast<long>(file.size()) / help_page_bytes;
  ASSERT_EQ(pages, static_cast<long>(std::size(titles)));
  for (int p = 0; p < pages; ++p) {
    SCOPED_TRACE(p);
    const std::string top = row_of(file, p, 0);
    EXPECT_NE(top.find(titles[p]), std::string::npos) << top;
    EXPECT_EQ(static_cast<uint8_t>(top[0]), 0xDA);    // the frame's corners
    // Row 24, column 79 is the very last cell, so a right corner here also shows that the cells of
    // the page have not slipped.
    EXPECT_EQ(static_cast<uint8_t>(row_of(file, p, 24)[79]), 0xD9);
    for (int cell = 0; cell < 80 * 25; ++cell)        // every attribute is a colour index
      ASSERT_LT(attr_of(file, p, cell / 80, cell % 80), 16) << "cell " << cell;
  }
}

// The tool on a page of its own: markup, code page 437 and its refusals.
class HelpTool : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("form_files_test." + std::to_string(std::random_device()()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The bytes go out unchanged, so the UTF-8 text in a test is exactly what the tool gets to read.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  int run(const std::string& sources) {
    // The output path comes first and the sources follow, already quoted by source(). Messages go
    // to a file that the shell empties at the start of each run, so errors() shows the latest run
    // only.
    std::string cmd = std::string(MAKE_HELP_BIN) + " '" + (dir / "OUT.HLP").string() + "' " +
                      sources + " 2>'" + (dir / "errors").string() + "'";
    // Zero means that the tool succeeded; the tests rely on nothing more exact than zero or not
    // zero.
    return std::system(cmd.c_str());
  }
  std::string errors() { return read_file((dir / "errors").string()); }
  // The quotes keep a path with blanks in it together as one argument.
  std::string source(const std::string& name) { return "'" + (dir / name).string() + "'"; }
};

TEST_F(HelpTool, DrawsTheFrameAndTitleAndTakesColoursAndBoxCharacters) {
  // A digit in braces switches the colour, empty braces go back to the page's colour and a doubled
  // brace prints one. The marked line thus shows as abkeycd{x with key in colour 5 and the rest in
  // colour 2. The box characters go in as UTF-8 and must come out as single code page 437 bytes.
  write("00-a.txt", "@title T\n@footer F\n@colour 2\n\nab{5}key{}cd{{x \u250C\u2500\u2510\n");
  write("01-b.txt", "second\n");
  // The sources are given in reverse, so the order of pages in the result cannot come from the
  // order of the arguments.
  ASSERT_EQ(run(source("01-b.txt") + " " + source("00-a.txt")), 0) << errors();
  const std::string file = read_file((dir / "OUT.HLP").string());
  ASSERT_EQ(file.size(), 2u * help_page_bytes);
  // The title with a blank on either side is 3 wide, and (80 - 3) / 2 puts it at column 38. The
  // letter itself is at 39, where the next check finds attribute 0.
  EXPECT_EQ(row_of(file, 0, 0).substr(38, 3), " T ");
  EXPECT_EQ(attr_of(file, 0, 0, 39), 0);
  EXPECT_EQ(attr_of(file, 0, 0, 10), 3);            // the frame
  EXPECT_EQ(row_of(file, 0, 24).substr(38, 3), " F ");
  // The empty line after the directives becomes row 1, the first row inside the frame, which is
  // why the marked text is looked for in row 2.
  EXPECT_EQ(row_of(file, 0, 1), "\xB3" + std::string(78, ' ') + "\xB3");
  EXPECT_EQ(row_of(file, 0, 2).substr(1, 14), "abkeycd{x \xDA\xC4\xBF ");
  // Entry c belongs to column 1 + c, because column 0 is the frame. The three 5s stand under
  // "key".
  const int colours[] = {2, 2, 5, 5, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  for (int c = 0; c < 14; ++c) EXPECT_EQ(attr_of(file, 0, 2, 1 + c), colours[c]) << c;
  EXPECT_EQ(row_of(file, 1, 1).substr(1, 6), "second");   // sorted by page number
}

TEST_F(HelpTool, RefusesWhatThePageCannotShow) {
  struct Bad { const char* what; std::string text; const char* message; };
  const Bad bad[] = {
      {"too wide", "\n" + std::string(79, 'x') + "\n", "00-a.txt:2: 79 columns"},
      {"too many rows", std::string(24, '\n') + "x\n", "more than 23 rows"},
      {"no code page 437 character", "\u20AC\n", "U+20AC"},
      {"a tab", "a\tb\n", "tab"},
      {"a bad colour", "{x}\n", "hex digit"},
      {"a directive it does not know", "@colours 1\n", "unknown directive"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    write("00-a.txt", b.text);
    EXPECT_NE(run(source("00-a.txt")), 0);
    EXPECT_NE(errors().find(b.message), std::string::npos) << errors();
    // The cases share one directory, so an output file left by one of them would also fail those
    // after it.
    EXPECT_FALSE(fs::exists(dir / "OUT.HLP"));   // nothing half-written is left
  }
  // The page numbers come from the file names. 00 and 02 leave out 01, and the pages would then no
  // longer match their topic numbers.
  write("00-a.txt", "x\n");
  write("02-c.txt", "x\n");
  EXPECT_NE(run(source("00-a.txt") + " " + source("02-c.txt")), 0);
  EXPECT_NE(errors().find("without a gap"), std::string::npos) << errors();
}

}  // namespace
