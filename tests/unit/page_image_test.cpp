// Page images: the field formats and zero print texts, the placing and word wrap of
// page entries, the plus/minus boxes, the page print's rows and new-lines, the paper
// alignment pattern and the bytes of the data export files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/session_block.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/pak.h"
#include "formprint/page_image.h"
#include "formprint/page_layout.h"
#include "formprint/tokens.h"
#include "formprint/printer.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the launcher's session data. SetUp zeroes it and points session at it, and tests
// set single members such as upper_case before the call under test.
SessionBlock block;
// The report's field texts, keyed by screen and field. Screens count from 1 and fields from 0, so
// {41, 2} is the third field of screen 41.
std::map<std::pair<int, int>, std::string> fields;
// Collects the output of the three recorders below, in the order it is sent, so one comparison
// checks both the bytes and their order.
std::string printed;
std::vector<int> keys;
size_t next_key;

// A field with no entry in the map reads as empty text. The pointer leads into the map's own
// string, so it holds until that entry is changed or removed.
const char* field_text(int screen, int field) {
  auto it = fields.find({screen, field});
  return it == fields.end() ? "" : it->second.c_str();
}
void no_load(const uint8_t*) {}
void no_unload(void) {}
int star(void) { return '*'; }
const char* no_align(int) { return ""; }
// Each string carries a leading C that does not reach the output: the special alignment pattern
// shows "C<" as "<".
const char* align_strings(int which) {
  static const char* const s[] = {"C<", "C.", "C#", "C>"};
  return s[which];
}
// Enter follows once the script has run out, which ends the alignment loop even when a test gives
// too few keys.
int scripted_key(void) { return next_key < keys.size() ? keys[next_key++] : key_enter; }
int addenda_known(void) { return 1; }

int rec_chr(int c) { return printed += char(c), 1; }
int rec_str(const char* s) { return printed += s, 1; }
int rec_write(const void* b, unsigned n) { return printed.append(static_cast<const char*>(b), n), 1; }
// Where page print said a form page begins: page, margin and the bytes printed before.
std::string form_pages;
// Notes how many bytes were already printed when the call came, which shows whether the form page
// began before or after the top blank lines.
void rec_form(int n, int margin) {
  form_pages += std::to_string(n) + " at " + std::to_string(margin) + " after " +
                std::to_string(printed.size()) + ";";
}
// Read through the_class by the page print. SetUp puts it back to 1, and a test changes it to get
// the row handling of another class.
int printer_class_value = 1;
int the_class(void) { return printer_class_value; }
int no_margin(void) { return 0; }
int no_stop(void) { return 0; }
// Commands other than new-line and top of form are empty. As with the alignment strings, only the
// text behind the C is printed.
const char* commands(int which) {
  return which == pc_new_line ? "C\n" : which == pc_top_of_form ? "C\f" : "";
}

// Builds a field record for formatting alone; its position, number and key set stay zero. The high
// nibble of type picks the pair of zero texts, and the high nibble of colour gives the decimals.
FieldDef def(uint8_t type, uint16_t width, uint8_t colour) {
  FieldDef f{};
  f.type = type;
  f.width = width;
  f.colour = colour;
  return f;
}

// Entry k is 16 bytes: text A in the first eight, text B in the last eight. A text of full length
// fills its half without a terminator, so readers must stop after eight bytes.
void set_zero(int k, const char* a, const char* b) {
  memset(block.zero_texts[k], 0, 16);
  memcpy(block.zero_texts[k], a, strnlen(a, 8));
  memcpy(block.zero_texts[k] + 8, b, strnlen(b, 8));
}

// Gives a row's text from column 1 up to its new-line, or the full width when there is none. Since
// trailing blanks are kept, an exact match also proves where the new-line was put.
std::string row_text(int row) {
  const char* r = image_at(row, 0);
  const char* nl = static_cast<const char*>(memchr(r + 1, image_newline, image_last_col + 1));
  return std::string(r + 1, nl ? size_t(nl - r - 1) : size_t(image_last_col));
}

// Runs the page image code on in-memory fields, scripted keys and recorded output. The layout
// table and the printer definition are not restored here, so a test that replaces one of their
// entries puts the old value back itself.
struct PageImage : ::testing::Test {
  void SetUp() override {
    memset(&block, 0, sizeof block);
    session = &block;
    // Pair 0 turns the form's NONE into a printed 0, and pair 1 turns an empty value into N/A. The
    // format cases reach them through types 0x05 and 0x15.
    set_zero(0, "NONE", "0");
    set_zero(1, "", "N/A");
    reset_print_state(&st, &pr);
    fields.clear();
    memset(person_numbers, 0, sizeof person_numbers);
    printed.clear();
    keys.clear();
    next_key = 0;
    page_services = PageImageServices{field_text, no_load, no_unload, star, no_align, scripted_key,
                                      addenda_known};
    // The reset comes before the assignments, because after them it would undo the recorders.
    // Services not replaced below keep what the reset gives them.
    pak_services_reset();
    pak_services.prtchr = rec_chr;
    pak_services.prtstr = rec_str;
    pak_services.prt_fwrite = rec_write;
    pak_services.form_page = rec_form;
    form_pages.clear();
    pak_services.printer_class = the_class;
    pak_services.left_margin = no_margin;
    pak_services.stop_key = no_stop;
    pak_services.printer_command = commands;
    printer_class_value = 1;
    setup.left_offset = 0;
    setup.page_blank_lines = 0;
    clear_image();
  }
  void TearDown() override {
    page_services_reset();
    pak_services_reset();
    session = nullptr;
  }
};

// --- Field formats ---------------------------------------------------------------------------

struct FormatCase {
  // The format code is passed to formatit apart from the field record, so one kind of field can be
  // tried with several formats.
  int format;
  uint8_t type, colour;
  int width;
  const char* text;
  const char* result;
};

TEST_F(PageImage, FormatsByCode) {
  // Two cases traced. Format 13 with colour 0x20 finds NONE, which is text A of pair 0, takes text
  // B "0", writes it with two decimals and right-aligns "0.00" in six columns. Format 12 at width
  // 7 keeps "1,234.5", since "1,234.50" would need eight.
  const FormatCase cases[] = {
      {10, 0, 0, 8, "  ab  ", "   ab"},
      {10, 0, 0, 3, "abcd", "abcd"},
      {10, 0, 0, 101, "ab", "ab"},                  // over 100 left as it is
      {11, 0, 0, 1, "X", "*"},
      {11, 0, 0, 1, "x", "x"},
      {12, 0x05, 0, 10, "1234567", " 1,234,567"},
      {12, 0x05, 0, 10, "-1234.5", "  -1,234.5"},
      {12, 0x05, 0, 10, "12K", "    12,000"},        // an older report's K: its full value
      {12, 0x05, 0, 10, "0", "0"},                   // the print zero text stays
      {12, 0x05, 0, 7, "1234567", "1234567"},       // separated it would not fit
      {12, 0x05, 0, 10, "abc", "       abc"},
      {12, 0x05, 0x20, 12, "1234.5", "    1,234.50"},   // written again with its decimals
      {12, 0x05, 0x20, 7, "1234.5", "1,234.5"},         // written again it would not fit
      {12, 0x05, 0, 10, "0012345", "    12,345"},
      {12, 0x15, 0, 6, " n/a", " n/a"},                 // text B in other case, after blanks
      {19, 0x05, 0x20, 12, "1234.5", "1,234.50"},
      {13, 0x05, 0, 6, " none", "     0"},
      {13, 0x05, 0x20, 6, "NONE", "  0.00"},
      {13, 0x15, 0, 5, "", "  N/A"},
      {13, 0x05, 0, 6, "12", "12"},
      {14, 0, 0, 4, "12", "12%"},
      {14, 0, 0, 4, " 12", "12%"},
      {14, 0, 0, 4, "12  ", "12% "},
      {14, 0, 0, 2, "12", "12"},                     // already fills the width
      {14, 0, 0, 4, "ab", "ab"},
      {15, 0, 0, 4, "12", "$12"},
      {15, 0, 0, 5, "   12", "  $12"},
      {15, 0, 0, 2, "12", "12"},
      {15, 0, 0, 4, "", ""},
      {15, 0, 0, 4, "n/a", "n/a"},
      {16, 0, 0, 6, "   ab ", "ab "},
      {17, 0, 0, 5, "ab  ", "   ab"},
      {17, 0, 0, 2, "abc ", "abc"},
      {18, 0, 0, 8, "a", "  Area"},
      {18, 0, 0, 8, "Lot", "  Lot"},
      {19, 0x05, 0, 10, "  1234567", "1,234,567"},
      {99, 0, 0, 4, "ab", "ab"},
  };
  for (const auto& c : cases) {
    char out[1001];
    // The width goes in twice, as the field's own width and as the width to print in. They are
    // equal here, but the gross and net test below makes them differ.
    formatit(c.text, def(c.type, uint16_t(c.width), c.colour), c.format, c.width, out);
    EXPECT_STREQ(c.result, out) << "format " << c.format << " of \"" << c.text << "\"";
  }
}

TEST_F(PageImage, AreaUpperCasedBySession) {
  // The session flag affects the word the format puts in place of a lone A: "Area" becomes "AREA",
  // still with two blanks before it.
  block.upper_case = 1;
  char out[1001];
  formatit("A", def(0, 8, 0), ff_area, 8, out);
  EXPECT_STREQ("  AREA", out);
}

TEST_F(PageImage, ZeroPrintTexts) {
  struct {
    const char* b;
    uint8_t type, colour;
    const char* formatted;
  } const cases[] = {
      {"0", 0x05, 0x00, "0"},   {"0", 0x05, 0x30, "0.000"}, {"0", 0x05, 0x90, "0"},
      {"N/A", 0x05, 0x20, "N/A"}, {"", 0x05, 0x20, ""},    {"00", 0x05, 0x20, "00"},
      {"12345678", 0x05, 0, "12345678"},   // all eight bytes, no terminator
  };
  for (const auto& c : cases) {
    // Type 0x05 has a zero high nibble and so reads pair 0, the one rewritten for each case.
    // Decimals are added just to a plain "0": 0x30 gives "0.000", while "00", "N/A" and a decimals
    // nibble of 9 leave the text as it is.
    set_zero(0, "A", c.b);
    char out[32];
    default_text_b(def(c.type, 8, c.colour), out);
    EXPECT_STREQ(c.formatted, out) << c.b;
  }
  session = nullptr;
  // The buffer starts with other text, so the empty result proves that it is written even when
  // there is no session.
  char out[32] = "junk";
  default_text_b(def(0x05, 8, 0), out);
  EXPECT_STREQ("", out);
}

TEST_F(PageImage, GrossAndNetFollowTheYesNoField) {
  char out[1001];
  // Field 2 of screen 41 switches formats 54 and 55, and field 5 switches format 59. "Yes" turns
  // the line on, and "no" leaves an empty text rather than a bare label.
  fields[{41, 2}] = "Yes";
  fields[{41, 5}] = "no";
  formatit("12", def(0, 4, 0), 54, 4, out);
  EXPECT_STREQ("Gross:12%", out);
  formatit("9", def(0, 4, 0), 55, 4, out);
  EXPECT_STREQ("Net:  9%", out);
  formatit("12", def(0, 4, 0), 59, 4, out);
  EXPECT_STREQ("", out);
  formatit("        12.5", def(0, 5, 0), 54, 12, out);
  EXPECT_STREQ("Gross:12.5%", out) << "the percentage without the blanks that justified it";
}

// --- Placing entries ---------------------------------------------------------------------------

// A text field of the form wide enough for the layouts below (screen counted from 1).
std::pair<int, int> text_field(int min_width) {
  // Finds the first text field that is wide enough, so the layout tests do not depend on a fixed
  // field number. The screen table counts from 0 while entries count from 1, hence s + 1 in the
  // result.
  for (int s = 0; s < form_screen_count; s++)
    for (int f = 0; f < form_screen_field_counts[s]; f++) {
      const FieldDef& d = form_screens[s].fields[f];
      if (field_type(d) == ft_text && d.width >= min_width) return {s + 1, f};
    }
  // Screen 0 means that no field was found. Callers assert s > 0 before they build entries from
  // the pair.
  return {0, 0};
}

TEST_F(PageImage, TextCutAtWidthWithoutContinuation) {
  auto [s, f] = text_field(20);
  ASSERT_GT(s, 0);
  fields[{s, f}] = "abcdefghij";
  // Both end columns belong to the entry, so 10 to 15 holds six characters and "abcdefghij" is cut
  // to "abcdef". The ff_end entry closes the list.
  const FFIELD list[] = {{5, 10, 15, ff_plain, uint8_t(s), uint8_t(f)}, {0, 0, 0, ff_end, 0, 0}};
  map_entries(list);
  finish_image();
  // Nine blanks stand for columns 1 to 9. Nothing may follow the "f", so the row's new-line must
  // come directly behind the last character.
  EXPECT_EQ(std::string(9, ' ') + "abcdef", row_text(5));
}

TEST_F(PageImage, WordWrapOverContinuations) {
  auto [s, f] = text_field(40);
  ASSERT_GT(s, 0);
  // In eight columns "one two three four" breaks at blanks, and a word that would pass column 8
  // moves down whole. "well-known fact" breaks behind the hyphen. In "abcdefgh-ij k" the hyphen
  // would be the ninth character, so the line is cut at eight and the hyphen opens the next one.
  struct {
    const char* text;
    const char* rows[3];
  } const cases[] = {
      {"one two three four", {"one two", "three", "four"}},
      {"abcdefghijklmnop", {"abcdefgh", "ijklmnop", ""}},        // no blank: hard cut
      {"well-known fact", {"well-", "known", "fact"}},            // '-' stays on the line
      {"abcdefg-hij", {"abcdefg-", "hij", ""}},
      {"abcdefgh-ij k", {"abcdefgh", "-ij k", ""}},              // a '-' past the width moves on
      {"a b c d e f g h i j k l m n", {"a b c d", "e f g h", "i j k l"}},  // last takes the rest, cut
  };
  for (const auto& c : cases) {
    // Without this, a case with fewer rows would still show text from the case before it.
    clear_image();
    fields[{s, f}] = c.text;
    // A continuation is an entry of its own that repeats the screen and field of the one above.
    // The text is shared out over the three rows in list order.
    const FFIELD list[] = {{10, 1, 8, ff_plain, uint8_t(s), uint8_t(f)},
                           {11, 1, 8, ff_continued, uint8_t(s), uint8_t(f)},
                           {12, 1, 8, ff_continued, uint8_t(s), uint8_t(f)},
                           {0, 0, 0, ff_end, 0, 0}};
    map_entries(list);
    finish_image();
    for (int r = 0; r < 3; r++) {
      EXPECT_EQ(c.rows[r], row_text(10 + r)) << c.text << " row " << r;
    }
  }
}

TEST_F(PageImage, MinusAmountMarksTheMinusBox) {
  auto [s, f] = text_field(11);
  ASSERT_GT(s, 0);
  struct {
    const char* amount;
    // Comparables lie 23 columns apart: plus boxes at 29, 52 and 75, minus boxes at 36, 59 and 82.
    // A marked value of -1 means that no mark is expected, and then just the unmarked column is
    // looked at.
    int format, row, marked, unmarked;
    const char* amount_cols;
  } const cases[] = {
      {"      -500", 51, 38, 36, 29, "       500"},
      {"       500", 51, 38, 29, 36, "       500"},
      {"      -500", 57, 41, 59, 52, "       500"},
      {"         0", 53, 38, -1, 75, "         0"},
      {"    -1,500", 52, 38, 59, 52, "     1,500"},   // separated amounts count whole
      {"    +2,500", 58, 41, 75, 82, "    +2,500"},
  };
  for (const auto& c : cases) {
    clear_image();
    fields[{s, f}] = c.amount;
    // The first amount column goes with the format: 40, 63 and 86 for formats 51 to 53, and 41, 64
    // and 87 for 56 to 58.
    int first = c.format <= 53 ? (c.format == 51 ? 40 : c.format == 52 ? 63 : 86)
                               : (c.format == 56 ? 41 : c.format == 57 ? 64 : 87);
    // The amount entry must stand before the box entry. The box entry works on the amount already
    // in the image and takes out its minus sign, so "-1,500" ends as "1,500" with the minus box
    // marked. A plus sign stays in place.
    const FFIELD list[] = {{uint8_t(c.row), int8_t(first), uint8_t(first + 9), ff_plain, uint8_t(s), uint8_t(f)},
                           {uint8_t(c.row), 1, 5, uint8_t(c.format), uint8_t(s), uint8_t(f)},
                           {0, 0, 0, ff_end, 0, 0}};
    map_entries(list);
    if (c.marked > 0) {
      EXPECT_EQ('*', *image_at(c.row, c.marked)) << c.amount << " " << c.format;
    }
    EXPECT_EQ(' ', *image_at(c.row, c.unmarked)) << c.amount << " " << c.format;
    EXPECT_EQ(c.amount_cols, std::string(image_at(c.row, first), 10)) << c.amount;
    EXPECT_EQ("     ", std::string(image_at(c.row, 1), 5)) << "the box entry prints nothing";
  }
}

// --- Page print --------------------------------------------------------------------------------

TEST_F(PageImage, PagePrintRowsAndNewLines) {
  auto [s, f] = text_field(10);
  ASSERT_GT(s, 0);
  // The hidden entry on row 4 prints no text but still counts as the highest entry row, so class 1
  // sends four rows though the text ends on row 2. The list is static because the page table is
  // given a pointer to it.
  static FFIELD list[] = {{2, 1, 5, ff_plain, 0, 0}, {4, 1, 5, ff_hidden, 0, 0}, {0, 0, 0, ff_end, 0, 0}};
  // The field is known only at run time, so screen and field are filled in here rather than in the
  // static initialiser.
  list[0].screen = list[1].screen = uint8_t(s);
  list[0].field = list[1].field = uint8_t(f);
  // A zero ends the list of needed screens.
  static const uint8_t needed[] = {1, 0};
  static const FPAGE fp{needed, 0, 0, 0, false, 0, ""};
  PageTableEntry saved = page[20];
  page[20] = PageTableEntry{list, &fp};

  fields[{s, f}] = "hello";
  setup.left_offset = 2;
  // The margin of 3 is the second argument, 1, plus the left offset of 2. It precedes blank rows
  // as well.
  ASSERT_EQ(op_done, print_page(20, 1));
  EXPECT_EQ("   \n   hello\n   \n   \n", printed) << "rows up to the highest entry row";
  EXPECT_EQ("20 at 3 after 0;", form_pages) << "the form page begins at row 1, margin and all";

  printed.clear();
  printer_class_value = 3;
  // One blank line at the top goes out before the form page is announced, which is why the second
  // record reads "after 1".
  setup.page_blank_lines = 1;
  ASSERT_EQ(op_done, print_page(20, 0));
  EXPECT_EQ("\n  \n  hello", printed) << "class 3: no new-line after the last printed row";
  EXPECT_EQ("20 at 3 after 0;20 at 2 after 1;", form_pages) << "after the top offset";

  printed.clear();
  // With no text on the page, class 3 sends not even the margin blanks; class 1 would still go by
  // the entry rows.
  fields[{s, f}] = "";
  ASSERT_EQ(op_done, print_page(20, 0));
  EXPECT_EQ("\n", printed) << "class 3 blank page: only the top offset";
  // The page table is shared by all tests, so its entry is put back.
  page[20] = saved;
}

// Declared early because the photo page test uses it before its definition among the export
// helpers.
std::vector<std::string> lines_of(const std::string& text);

// --- The printed pages -------------------------------------------------------------------------

struct PageShape {
  int page, entries;
  std::set<int> formats;
};

TEST_F(PageImage, FormPagesHaveTheirEntriesAndFormats) {
  build_page_layouts();
  // The totals count each continuation row as an entry and leave out the end marker. Adding,
  // splitting or dropping an entry in a layout means changing its number here.
  const PageShape shapes[] = {
      {1, 103, {0, 2, 11}},
      {2, 79, {0, 2, 11, 17}},
      {3, 260, {0, 1, 2, 12, 17, 51, 52, 53, 54, 55}},
      {4, 320, {0, 1, 2, 11, 17, 56, 57, 58, 59, 60}},
  };
  for (const auto& shape : shapes) {
    int n = 0;
    std::set<int> formats;
    // One pass counts the entries and gathers their formats, so a format missing from a page shows
    // up even when the count still agrees.
    for (const FFIELD* e = page[shape.page].fields; e->format != ff_end; e++, n++) formats.insert(e->format);
    EXPECT_EQ(shape.entries, n) << "page " << shape.page;
    EXPECT_EQ(shape.formats, formats) << "page " << shape.page;
  }
}

// Every page starts with the file number; every entry names a field of a screen of its
// page and lies on the paper; a continuation carries on the field before it; every field
// of a form page's screens is placed (screen 41 only gives the yes/no switches).
TEST_F(PageImage, PrintedPagesStayOnThePaper) {
  build_page_layouts();
  for (int p = 1; p <= pp_last; p++) {
    ASSERT_NE(nullptr, page[p].fields) << p;
    const FFIELD* e = page[p].fields;
    // The entries are in list order, and the first one is checked here by itself: the file number
    // in columns 82 to 96, on row 2 of page 3 and on row 1 of the others.
    EXPECT_EQ(p == 3 ? 2 : 1, e->row) << p;
    EXPECT_EQ(82, e->scol);
    EXPECT_EQ(96, e->ecol);
    EXPECT_EQ(1, e->screen);
    EXPECT_EQ(0, e->field);
    std::set<int> needed;
    // Entries may name just the screens in this zero-ended list, because those are the screens the
    // page declares as needed.
    for (const uint8_t* s = page[p].page->needed_list; *s; s++) needed.insert(*s);
    std::set<std::pair<int, int>> placed;
    for (; e->format != ff_end; e++) {
      EXPECT_GE(e->row, 1);
      EXPECT_LE(e->row, 84);
      EXPECT_GE(e->scol, 1);
      EXPECT_LE(e->ecol, 102) << "page " << p << " row " << int(e->row);
      EXPECT_LE(e->scol, e->ecol);
      EXPECT_TRUE(needed.count(e->screen)) << "page " << p << " screen " << int(e->screen);
      // An assertion rather than an expectation: a field number past the end of its screen ends
      // the test.
      ASSERT_LT(e->field, form_screen_field_counts[e->screen - 1]);
      // A continuation takes up the text of the entry directly before it, so the two must name the
      // same field and stay next to each other in the list. Sorting entries by row or column could
      // part them.
      if (e->format == ff_continued) {
        EXPECT_EQ(e[-1].screen, e->screen);
        EXPECT_EQ(e[-1].field, e->field);
        EXPECT_GT(e->row, e[-1].row) << "continuations go down the page";
      }
      placed.insert({e->screen, e->field});
    }
    // Screen 1 gives the later pages only its file number; screen 41 only switches.
    for (int s : needed) {
      // From pp_addenda_first on, full coverage of the fields is not asked for.
      if (s == 41 || p >= pp_addenda_first || (s == 1 && p > 1)) continue;
      for (int f = 0; f < form_screen_field_counts[s - 1]; f++) {
        EXPECT_TRUE(placed.count({s, f})) << "page " << p << " field " << s << "/" << f;
      }
    }
  }
}

// The backdrop stays on the paper and never covers a printed value: each value's cells
// (the two box cells of a plus/minus entry) are free of backdrop texts and rules.
TEST_F(PageImage, BackdropLeavesTheValuesFree) {
  build_page_layouts();
  for (int p = 1; p <= pp_last; p++) {
    // Sized so that rows 1 to 84 and columns 1 to 102 index the strings directly; row 0 and column
    // 0 stay unused.
    std::vector<std::string> cells(85, std::string(104, ' '));
    for (const FFIELD* e = page[p].fields; e->format != ff_end; e++) {
      if (e->format == ff_hidden) continue;
      if ((e->format >= 51 && e->format <= 53) || (e->format >= 56 && e->format <= 58)) {
        // k is the comparable, 0 to 2. For format 52 it is 1, which reserves columns 52 and 59.
        // Only those two cells are taken, since the entry's own columns print nothing.
        int k = e->format <= 53 ? e->format - 51 : e->format - 56;
        cells[e->row][size_t(29 + 23 * k)] = cells[e->row][size_t(36 + 23 * k)] = 'v';
        continue;
      }
      for (int c = e->scol; c <= e->ecol; c++) cells[e->row][size_t(c)] = 'v';
    }
    PageBackdrop b = page_backdrop(p);
    ASSERT_GT(b.count, 0) << p;
    int texts = 0;
    for (int i = 0; i < b.count; i++) {
      const BackdropItem& it = b.items[i];
      // A rule going down uses its length as rows in one column; other items use it as columns in
      // one row. Starting at row 10 with length 5, the first kind ends at row 14.
      int down = it.kind == bk_rule_down;
      int last_row_ = down ? it.row + it.length - 1 : it.row;
      int last_col_ = down ? it.col : it.col + it.length - 1;
      // These limits are assertions because the loops below index cells with the same rows and
      // columns.
      ASSERT_GE(it.row, 1);
      ASSERT_LE(last_row_, 84) << "page " << p;
      ASSERT_GE(it.col, 1);
      ASSERT_LE(last_col_, 102) << "page " << p << " " << (it.text ? it.text : "rule");
      if (it.kind == bk_text || it.kind == bk_heading) {
        texts++;
        ASSERT_NE(nullptr, it.text);
        // The length may be shorter than the text, in which case part of it is printed, but it may
        // not reach past the terminator.
        EXPECT_LE(size_t(it.length), strlen(it.text));
      }
      for (int r = it.row; r <= last_row_; r++)
        for (int c = it.col; c <= last_col_; c++)
          EXPECT_EQ(' ', cells[size_t(r)][size_t(c)])
              << "page " << p << " row " << r << " col " << c << ": " << (it.text ? it.text : "rule");
    }
    EXPECT_GT(texts, 1) << p;
  }
}

// The question and label texts come from the form: page 1 carries question 2's text and
// the subject's labels, page 2 the reviewer's certification.
TEST_F(PageImage, BackdropHoldsTheFormsTexts) {
  build_page_layouts();
  // Looks for a part of a text on one page. Rules may have no text, so the pointer is tested
  // before strstr.
  auto has = [](int p, const char* what) {
    PageBackdrop b = page_backdrop(p);
    for (int i = 0; i < b.count; i++)
      if (b.items[i].text && strstr(b.items[i].text, what)) return true;
    return false;
  };
  EXPECT_TRUE(has(1, "2. Is the original report's description of the neighborhood"));
  EXPECT_TRUE(has(1, "Property Address:"));
  EXPECT_TRUE(has(2, "The review appraiser certifies"));
  EXPECT_TRUE(has(3, "COMPARABLE NO. 3"));
  EXPECT_TRUE(has(5, "Invoice Total:"));
  EXPECT_TRUE(has(9, "EXTRA PHOTO PAGE 2"));
  // The negative check shows that texts are kept apart by page and are not found wherever one
  // looks.
  EXPECT_FALSE(has(3, "If No, explain:"));
}

// Each comparable's net adjustment lands in the amount columns of its plus/minus boxes,
// right before the box entry; the gross and net lines follow the print switch.
TEST_F(PageImage, GridTotalsPrintBesideTheirBoxes) {
  build_page_layouts();
  // Single-family: the second grid page (screen 22) holds the totals from field 84.
  fields[{1, 0}] = "F-17";
  // A comparable takes four fields: net, gross percent, net percent and adjusted price. The net of
  // comparable 2 is therefore field 85 + 4 = 89.
  fields[{22, 85}] = "   -500";     // comparable 1: net
  fields[{22, 86}] = " 12.5";       // gross %
  fields[{22, 87}] = " -0.5";       // net %
  fields[{22, 88}] = "  99500";     // adjusted price
  fields[{22, 89}] = "   2500";     // comparable 2: net
  fields[{21, 20}] = "100000";      // comparable 1's sales price
  fields[{41, 2}] = "Y";
  mappage(3);
  EXPECT_EQ("F-17", std::string(image_at(2, 82), 4));
  EXPECT_EQ('*', *image_at(38, 36)) << "minus box of comparable 1";
  EXPECT_EQ(' ', *image_at(38, 29));
  // The field holds "   -500". The image shows 500 right-aligned over columns 40 to 50, and the
  // sign survives as the mark in column 36.
  EXPECT_EQ("        500", std::string(image_at(38, 40), 11)) << "the amount without its sign";
  EXPECT_EQ('*', *image_at(38, 52)) << "plus box of comparable 2";
  EXPECT_EQ("      2,500", std::string(image_at(38, 63), 11));
  EXPECT_EQ("Gross:12.5%", std::string(image_at(39, 29), 11));
  EXPECT_EQ("Net:  -0.5%", std::string(image_at(40, 29), 11));
  EXPECT_EQ("    99,500", std::string(image_at(41, 41), 10));
  EXPECT_NE(std::string::npos, row_text(8).find("100,000")) << "sales price row";
  fields[{41, 2}] = "N";
  // The page is built afresh on each call. If the old image were kept, the gross line of the first
  // call would still stand on row 39.
  mappage(3);
  EXPECT_EQ(std::string(12, ' '), std::string(image_at(39, 29), 12)) << "percentages not printed";

  // Multi-family: the third grid page (screen 29) from field 141, boxes on row 41.
  fields[{29, 150}] = "  -1200";    // comparable 3: net
  // Pages 3 and 4 have separate switches, so the "N" given to field 2 above does not hide the
  // gross line of this page.
  fields[{41, 5}] = "y";
  fields[{29, 151}] = "  15";
  mappage(4);
  EXPECT_EQ('*', *image_at(41, 82));
  EXPECT_EQ("     1,200", std::string(image_at(41, 86), 10)) << "separated, without its sign";
  EXPECT_EQ("Gross:15%", std::string(image_at(42, 75), 9));
}

// Page 1 wraps an explanation over its continuation rows below the answer boxes.
TEST_F(PageImage, ReviewPageWrapsTheExplanation) {
  build_page_layouts();
  const FFIELD* first = nullptr;
  int rows = 0;
  // Counts the entries of the explanation, one start row and four continuations, and keeps the
  // first so that the rows can be found without a fixed number.
  for (const FFIELD* e = page[1].fields; e->format != ff_end; e++)
    if (e->screen == 3 && e->field == 2) {
      if (!first) first = e;
      rows++;
    }
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(5, rows);
  std::string words;
  // Sixty words make 410 characters with their blanks, enough to need several rows. Finding word59
  // at the end proves that no text is lost on the way.
  for (int i = 0; i < 60; i++) words += "word" + std::to_string(i) + " ";
  fields[{3, 2}] = words;
  fields[{3, 1}] = "X";
  mappage(1);
  std::string got;
  // The new-line added between rows keeps a word split over two rows from being matched as a whole
  // one.
  for (int r = first->row; r < first->row + 5; r++) got += row_text(r) + "\n";
  EXPECT_NE(std::string::npos, got.find("word0 word1")) << got;
  EXPECT_NE(std::string::npos, got.find("word59")) << got;
  // The answer box is the entry directly before the explanation in the list. Its X prints as the
  // mark from the star service.
  const FFIELD* no_box = first - 1;
  ASSERT_EQ(1, no_box->field);
  EXPECT_EQ('*', *image_at(no_box->row, no_box->scol)) << "the answer box holds the mark";
}

// --- The addenda pages --------------------------------------------------------------------------

// An addendum file of version 2: per section its records (length, links, text, flags)
// or the empty record.
std::string addendum_file(const std::map<int, std::vector<std::string>>& sections) {
  // The file starts with its version byte. Each section then follows in index order, and a section
  // without lines still needs its empty record to keep the later ones in place.
  std::string out(1, char(2));
  for (int i = 0; i < addendum_section_count; i++) {
    auto it = sections.find(i);
    if (it == sections.end() || it->second.empty()) {
      // The empty record has length 7, both links -1, no text and three zero flags. The explicit
      // size of 8 is needed because the literal contains zero bytes.
      out += std::string("\x07\xFF\xFF\xFF\xFF\x00\x00\x00", 8);
      continue;
    }
    const auto& lines = it->second;
    for (size_t j = 0; j < lines.size(); j++) {
      // Links count lines within the section, with -1 at both ends. For two lines they are (-1, 1)
      // and (0, -1).
      int16_t prev = j ? int16_t(j - 1) : -1, next = j + 1 < lines.size() ? int16_t(j + 1) : -1;
      // The length does not count its own byte: four bytes of links, the text and three flags.
      // "First addendum" has 14 characters and gives 21. The links follow with the low byte first.
      out += char(lines[j].size() + 7);
      out += char(prev & 0xFF);
      out += char((prev >> 8) & 0xFF);
      out += char(next & 0xFF);
      out += char((next >> 8) & 0xFF);
      out += lines[j];
      out += std::string("\0\0\0", 3);
    }
  }
  return out;
}

TEST_F(PageImage, AddendaPagesFromTheAddendumFile) {
  build_page_layouts();
  std::vector<std::string> long_section;
  for (int i = 0; i < 100; i++) long_section.push_back("line " + std::to_string(i));
  std::string file = addendum_file({{0, {"First addendum", "  indented"}}, {3, long_section}});
  // Reads the bytes into a row list that the calls below share. Sections without lines add no
  // rows, not even their name.
  int rows = read_addenda_rows(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  // name, two lines, a blank row, name, 100 lines
  ASSERT_EQ(105, rows);
  EXPECT_STREQ(addendum_list_texts[0], addenda_row(0));
  EXPECT_STREQ("  indented", addenda_row(2));
  EXPECT_STREQ("", addenda_row(3));
  EXPECT_STREQ(addendum_list_texts[3], addenda_row(4));
  EXPECT_TRUE(addenda_page_has_text(1));
  EXPECT_TRUE(addenda_page_has_text(2));
  EXPECT_FALSE(addenda_page_has_text(3));
  EXPECT_FALSE(addenda_page_has_text(6));

  mappage(pp_addenda_first);
  EXPECT_EQ(addendum_list_texts[0], row_text(addenda_first_row));
  EXPECT_EQ("First addendum", row_text(addenda_first_row + 1));
  EXPECT_EQ("line 74", row_text(addenda_first_row + 79)) << "80 text rows on a page";
  // Every printer sends the text rows, not only the header row of the page's entries.
  EXPECT_EQ(addenda_first_row + 79, printed_rows(pp_addenda_first, 1));
  EXPECT_EQ(addenda_first_row + 79, printed_rows(pp_addenda_first, 3));
  mappage(pp_addenda_first + 1);
  EXPECT_EQ("line 75", row_text(addenda_first_row));
  EXPECT_EQ("line 99", row_text(addenda_first_row + 24));
  EXPECT_EQ("", row_text(addenda_first_row + 25));
  // The last page ends at its last text row: rows 80 to 104 are 25 rows, so the final one is 24
  // below the first.
  EXPECT_EQ(addenda_first_row + 24, printed_rows(pp_addenda_first + 1, 1));

  // The addenda page tokens read the same rows.
  install_page_image();
  char out[128];
  // The limit of 127 leaves room for the terminator in the 128 bytes. Text between tokens, here
  // the slash, passes through unchanged.
  ASSERT_NE(nullptr, replace("&ADDPAGE2&/&ADDPAGE3&", out, 127));
  EXPECT_STREQ("TRUE/FALSE", out);
  token_services_reset();
  // The rows stay loaded until they are dropped, so a later test would otherwise still find
  // addenda text.
  forget_addenda_rows();
  EXPECT_FALSE(addenda_page_has_text(1));
}

// PHOTO1& writes the photo page data file beside the report and says TRUE.
TEST_F(PageImage, PhotoPageDataFile) {
  // The same drive C: as the export test: the platform maps its drives once.
  fs::path dir = fs::temp_directory_path() / "page_image_test";
  fs::remove_all(dir);
  fs::create_directories(dir / "DATA");
  std::ofstream(dir / "keys.txt");
  setenv("KAVIR_DRIVE_C", dir.c_str(), 1);
  setenv("KAVIR_KEYS", (dir / "keys.txt").c_str(), 1);
  unsetenv("KAVIR_SCREEN");
  // Comes after the environment is set and the key file exists, since the drive mapping is made
  // from them.
  plat_init();
  memcpy(block.ReportExt, "FRR", 4);
  snprintf(block.paths[DATPATH].drive, sizeof block.paths[DATPATH].drive, "%s", "C:");
  snprintf(block.paths[DATPATH].dir, sizeof block.paths[DATPATH].dir, "%s", "\\DATA\\");
  snprintf(report_file_name, sizeof report_file_name, "%s", "SMITH.FRR");
  install_page_image();
  // Set after install_page_image, so that the tokens read the field map whatever the installation
  // put there.
  token_services.field_text = field_text;
  fields[{38, 0}] = "Street scene";
  fields[{38, 1}] = "X";
  fields[{38, 5}] = "X";
  fields[{38, 7}] = "Front";
  fields[{1, 1}] = "12 Elm St";
  char out[128];
  ASSERT_NE(nullptr, replace("&PHOTO1& &PHOTOFG1&", out, 127));
  // The digits of PHOTOFG1& stand for the marks on the screen: fields 1 and 5 hold an X and the
  // one between is empty, which gives 101.
  EXPECT_STREQ("TRUE 101", out);
  std::ifstream in(dir / "DATA" / "SMITH.FR!", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(photo_export_text(38), bytes);
  auto l = lines_of(bytes);
  ASSERT_EQ(63u, l.size());
  EXPECT_EQ("12 Elm St", l[5]);
  EXPECT_EQ("Street scene", l[20]);
  EXPECT_EQ("X", l[21]);
  EXPECT_EQ("Front", l[27]);
  // Both marks stay set while the two texts are emptied. The answer FALSE shows that marks alone
  // do not count as data.
  fields[{38, 0}] = "";
  fields[{38, 7}] = "";
  ASSERT_NE(nullptr, replace("&PHOTO1&", out, 127));
  EXPECT_STREQ("FALSE", out) << "a page without data";
  token_services_reset();
  fs::remove_all(dir);
}

// --- Alignment -------------------------------------------------------------------------------

TEST_F(PageImage, PlainAlignmentPattern) {
  // A blank asks for another try and Enter accepts the position. The second mark stays in the
  // eighth column while the first moves two columns right, so the gap shrinks from 4 to 2.
  keys = {' ', key_enter};
  position_form(3, 2, 2, '+', 8, '|', 2);
  // try 0: 2 blanks, mark1, 4 blanks, mark2; try 1: 4 blanks, mark1, 2 blanks, mark2
  EXPECT_EQ("\f  +    |\f    +  |\f\n\n", printed);
  EXPECT_FALSE(pr.stop_flag);

  printed.clear();
  keys = {'q', key_esc};
  // The key script is read from the start again. The q neither prints another pattern nor ends the
  // loop, and Esc ends it with the stop flag set.
  next_key = 0;
  position_form(1, 1, 0, '+', 1, '|', 0);
  EXPECT_EQ("\f+\f", printed) << "no second mark when right is not past left";
  EXPECT_TRUE(pr.stop_flag);
}

TEST_F(PageImage, SpecialAlignmentPattern) {
  // A printer with alignment strings gets these in place of form feeds and blanks. The empty
  // strings of no_align kept the plain pattern in the test before.
  page_services.align_command = align_strings;
  keys = {' ', ' ', key_enter};
  position_form(2, 2, 1, '+', 50, '|', 1);
  // tries 0, 1, then 0 again; the end command and one new-line after the last
  EXPECT_EQ("<.#<..#<.#>\n", printed);
}

TEST_F(PageImage, MarkAndAlignmentFromThePrinterDefinition) {
  PrinterDef saved = printer_def;
  page_services = report_page_services;
  // The report's own services are under test here, but keys still come from the script, as the
  // loop would otherwise wait for real input.
  page_services.get_key = scripted_key;
  char out[1001];
  printer_def.mark = 0;
  formatit("X", def(0, 1, 0), ff_mark, 1, out);
  EXPECT_STREQ("X", out) << "no printer loaded";
  printer_def.mark = '#';
  snprintf(printer_def.commands[pd_align_start], pak_text_size, "%s", "C[");
  snprintf(printer_def.commands[pd_align_end], pak_text_size, "%s", "C]");
  formatit("X", def(0, 1, 0), ff_mark, 1, out);
  EXPECT_STREQ("#", out);
  keys = {key_enter};
  position_form(1, 1, 0, '+', 9, '|', 0);
  // The step strings between the brackets are empty in this definition, so only the start and end
  // commands appear.
  EXPECT_EQ("[]", printed) << "a printer with alignment commands takes the special pattern";
  printer_def = saved;
}

// --- Data export ------------------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
  // New-lines are dropped, and one at the end of the text adds no empty line. A text of 206 ended
  // lines gives 206 entries.
  std::vector<std::string> out;
  std::string l;
  std::istringstream in(text);
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// Every field's text names it, so that a line shows where it came from.
void name_fields(void) {
  for (int s = 1; s <= form_screen_count; s++)
    for (int f = 0; f < form_screen_field_counts[s - 1]; f++)
      fields[{s, f}] = std::to_string(s) + "/" + std::to_string(f);
}

TEST_F(PageImage, PrintDataLines) {
  name_fields();
  person_numbers[person_client] = 17;
  person_numbers[person_appraiser] = 4;
  // The largest 16-bit value must come out as 65535 and not as a negative number.
  person_numbers[person_reviewer_1] = 65535;
  std::string text = export_text(export_print_data);
  ASSERT_EQ('\n', text.back());
  auto l = lines_of(text);
  ASSERT_EQ(206u, l.size());
  struct { int line; const char* text; } const expect[] = {
      {0, "35/11"}, {2, "34/21"}, {4, "1/0"}, {9, "1/5"}, {10, ""}, {11, "36/6"}, {13, "36/7"},
      {14, "17"}, {17, "34/3"}, {20, "37/0"}, {21, "37/1"}, {22, "37/3"}, {23, "37/2"},
      {43, "37/22"}, {44, "4"}, {50, "34/0"}, {51, "34/6"}, {65, "34/20"}, {66, "34/22"},
      {79, "35/0"}, {92, "35/16"}, {123, "34/1"}, {125, "36/6"}, {126, "1/2, 1/3   1/4"},
      {128, "35/13, 35/14, 35/15"}, {132, "35/5"}, {147, "36/3"}, {175, "42/0"}, {194, "42/19"},
      {195, "19/0"}, {197, "65535"}, {198, "19/2"}, {203, "19/4"}, {205, "19/2"},
  };
  for (auto& e : expect) EXPECT_EQ(e.text, l[size_t(e.line)]) << "line " << e.line;
  EXPECT_EQ("", l[133]) << "the charges are no numbers";
}

TEST_F(PageImage, ComparablesPageBlocks) {
  name_fields();
  auto one = lines_of(export_text(export_comps_page_1));
  auto two = lines_of(export_text(export_comps_page_2));
  ASSERT_EQ(206u, one.size());
  ASSERT_EQ(206u, two.size());
  // Four values for each of three comparables. On screen 21 the next comparable lies 31 fields on:
  // 17, 48, 79.
  const char* first[] = {"21/17", "21/18", "21/20", "21/27", "21/48", "21/49",
                         "21/51", "21/58", "21/79", "21/80", "21/82", "21/89"};
  // Two screens feed this block with different steps: 12 fields on screen 27 (9, 21, 33) and 20 on
  // screen 28 (12, 32, 52).
  const char* second[] = {"27/9", "27/10", "27/14", "28/12", "27/21", "27/22",
                          "27/26", "28/32", "27/33", "27/34", "27/38", "28/52"};
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(first[i], one[size_t(20 + i)]);
    EXPECT_EQ(second[i], two[size_t(20 + i)]);
    EXPECT_EQ("", one[size_t(32 + i)]);
  }
  EXPECT_EQ(one[19], "34/5");
  EXPECT_EQ(one[44], "0");
}

TEST_F(PageImage, ComposedLinesDropEmptyParts) {
  struct {
    const char* input;
    const char* cleaned;
  } const cases[] = {
      {"Town, , ST", "Town, ST"},
      {", , ", ""},
      {" ,Main St, Town,   ", "Main St, Town"},
      {"A, ,  , B", "A, B"},
      {"Main St,    12345", "Main St,    12345"},
  };
  for (auto& c : cases) {
    char text[64];
    snprintf(text, sizeof text, "%s", c.input);
    // Works in place. Parts between commas that hold just blanks go away with their comma, while
    // blanks inside a part stay, as before the number in "Main St,    12345".
    clean_composed(text);
    EXPECT_STREQ(c.cleaned, text) << c.input;
  }
  // Blanks around each part are cut before joining. Field 14 is unset and leaves no stray comma,
  // and three blanks come before the last part.
  fields[{35, 13}] = "  Springfield  ";
  fields[{35, 15}] = "IL ";
  fields[{35, 16}] = "62701";
  char out[256];
  composed_line(4, out, sizeof out);
  EXPECT_STREQ("Springfield, IL   62701", out);
}

TEST_F(PageImage, InvoiceTotalAndBalance) {
  // The screen table counts from 0, so index 33 is the screen addressed as 34 in the field map.
  const FieldDef& total = form_screens[33].fields[16];
  char t[64], p[64];
  // The amounts are written with the fields' own width and decimals, so they look as they do in a
  // real report and can be compared as text below.
  format_number(500, t, total.width, total.colour, total.type);
  format_number(200, p, form_screens[33].fields[18].width, form_screens[33].fields[18].colour,
                form_screens[33].fields[18].type);
  fields[{34, 16}] = t;
  fields[{34, 18}] = p;
  fields[{34, 7}] = "250";
  auto l = lines_of(export_text(export_print_data));
  EXPECT_EQ("", l[133]) << "one charge only";
  // parse_number leaves its result in number_value. The balance is the total of 500 less the 200
  // paid.
  parse_number(l[134].c_str(), int(l[134].size()));
  EXPECT_DOUBLE_EQ(300, number_value);
  fields[{34, 11}] = "250";
  l = lines_of(export_text(export_print_data));
  EXPECT_EQ(t, l[133]);
}

TEST_F(PageImage, ExportFileHoldsTheLines) {
  fs::path dir = fs::temp_directory_path() / "page_image_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "keys.txt");
  setenv("KAVIR_DRIVE_C", dir.c_str(), 1);
  setenv("KAVIR_KEYS", (dir / "keys.txt").c_str(), 1);
  unsetenv("KAVIR_SCREEN");
  plat_init();
  name_fields();
  ASSERT_EQ(op_done, write_export(export_print_data, "C:\\SMITH.FRS"));
  std::ifstream in(dir / "SMITH.FRS", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(export_text(export_print_data), bytes);
  // The folder NONE does not exist, so the file cannot be created and the caller must get
  // op_failed.
  EXPECT_EQ(op_failed, write_export(export_print_data, "C:\\NONE\\X.FRS"));
  fs::remove_all(dir);
}

}  // namespace
