// The page field editor under key scripts through the real formedit: the status row,
// numbers and adjustments reformatted on Enter and kept as typed on Up, right-aligned
// text, Tab along a row, the single-choice groups' keys, the end of a page, and a whole
// report filled in on every page of both menus, saved, and found again after reopening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/form_tables.h"
#include "formedit_support.h"

namespace {

struct FieldEdit : FormeditTest {
  // The current directory (on drive C, as the programs see it) holds the custom field file.
  std::string work = home.file("c/WORK");

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
    poke_byte(area, keep_backup, 0);
    poke_byte(area, explicit_sign, 1);
    // The custom page: a text, a number, a hot box and a right-aligned text.
    write_file(work + "/2000.FRM",
               "\"Lender\",20\r\n"
               "\"Loan Amount\",12,NUMBER\r\n"
               "\"Interest Rate\",6,NUMBER,3\r\n"
               "\"Rush Order (Y/N)\",1,HOT_BOX\r\n"
               "\"License No.\",10,RIGHTTEXT\r\n"
               "\"Remarks\"\r\n");
  }

  RunResult formedit(const std::string& keys, std::vector<std::string> args = {"TEST.FRR"}) {
    RunOptions options;
    options.cwd = work;
    return FormeditTest::formedit(keys, args, {}, options);
  }
};

// The custom page from a page of Menu A, through the section menu: Menu B, "q".
const std::string to_custom = "{F1}{PgDn}q";

// The type label at the right of the status row, and "MENU" when the walk came from the
// section menu.
TEST_F(FieldEdit, TypeLabelsAndMenuOnTheStatusRow) {
  RunResult r = formedit(
      "{dump}"                    // AA-1-1: a text, not from the menu
      "{F1}b{dump}{Tab}{dump}"    // AB-1-1 text, AB-1-2 number
      "{F1}c{dump}"               // AC-1-1: the answer group
      "{F1}{PgDn}b{Enter}{Enter}{Enter}{Enter}{Enter}{dump}{Tab}{dump}"   // grid
      "{F1}q{Enter}{Enter}{Enter}{dump}{Enter}{dump}"   // custom: hot box, right text
      "{F3}Y");
  const auto& s = snaps(r, 8);
  ASSERT_GE(s.size(), 8u);
  struct Expect {
    const char* at;
    const char* label;
    int menu;   // -1: a section of the other menu (the top-level loop decides the mode)
  };
  const Expect e[] = {
      {"AA-1-1", " TEXT  ", 0}, {"AB-1-1", " TEXT  ", 1},  {"AB-1-2", "NUMBER ", 1},
      {"AC-1-1", "CHECK  ", 1}, {"BB-1-24", " TEXT  ", -1}, {"BB-1-25", "ADJUST ", -1},
      {"BQ-1-4", "CHECK  ", -1}, {"BQ-1-5", " RTEXT ", -1},
  };
  for (size_t i = 0; i < std::size(e); ++i) {
    SCOPED_TRACE(e[i].at);
    EXPECT_EQ(indicator(s[i]), e[i].at);
    EXPECT_EQ(s[i].text(24, 73, 7), e[i].label);
    if (e[i].menu >= 0) {
      EXPECT_EQ(s[i].text(24, 10, 4) == "MENU", e[i].menu == 1);
    }
  }
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A number typed with a K is rewritten by the number formatter when it is left with
// Enter: the K is a shorthand, so the formatter writes the full value ("12000",
// right-aligned in the width). Left with Up (the first
// takes the cursor to the start of the text, the second leaves), it stays as typed. An
// adjustment gets its sign.
TEST_F(FieldEdit, NumbersOnEnterAndOnUp) {
  RunResult r = formedit(to_custom + "{Enter}12k{Enter}{dump}12k{Up}{Up}{dump}" +
                         "{PgUp}{PgDn}N{dump}"      // away and back: the stored values
                         "{F1}b{Enter}{Enter}{Enter}{Enter}{Enter}{Tab}500{Enter}{dump}"
                         "{Up}{Ctrl-Y}-75{Up}{Up}{dump}"
                         "{F3}Y");
  const auto& s = snaps(r, 5);
  ASSERT_GE(s.size(), 5u);
  EXPECT_EQ(indicator(s[0]), "BQ-1-3");
  EXPECT_EQ(s[0].text(4, 28, 12), "       12000");
  EXPECT_EQ(indicator(s[1]), "BQ-1-2");
  EXPECT_EQ(s[1].text(5, 28, 6), "12k___");
  EXPECT_EQ(s[2].text(4, 28, 12), "       12000");
  EXPECT_EQ(s[2].text(5, 28, 6), "12k___");
  // Comparable 1's first concession adjustment (row 8): with the session's sign switch.
  EXPECT_EQ(s[3].text(8, 28, 7), "   +500");
  EXPECT_EQ(s[4].text(8, 28, 7), "-75____");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Right-aligned text moves to the end of its width when left with Tab (here the field is
// alone on its row, so Tab comes back to it); Up keeps it as typed.
TEST_F(FieldEdit, RightAlignedText) {
  RunResult r = formedit(to_custom + "{Enter}{Enter}{Enter}{Enter}abc{Tab}{dump}" +
                         "{Ctrl-Y}xy{Up}{Up}{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(indicator(s[0]), "BQ-1-5");
  EXPECT_EQ(s[0].text(7, 28, 10), "       abc");
  EXPECT_EQ(indicator(s[1]), "BQ-1-4");
  EXPECT_EQ(s[1].text(7, 28, 10), "xy________");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Tab goes to the next field on the same row and wraps from the last to the first;
// Shift-Tab goes the other way; a field alone on its row keeps the cursor.
TEST_F(FieldEdit, TabWrapsOnARow) {
  RunResult r = formedit("{Tab}{dump}{Enter}{Enter}{Tab}{dump}{Tab}{dump}{Tab}{dump}"
                         "{Shift-Tab}{dump}{Shift-Tab}{dump}{F3}Y");
  const auto& s = snaps(r, 6);
  ASSERT_GE(s.size(), 6u);
  const char* at[] = {"AA-1-1", "AA-1-4", "AA-1-5", "AA-1-3", "AA-1-5", "AA-1-4"};
  for (size_t i = 0; i < std::size(at); ++i) EXPECT_EQ(indicator(s[i]), at[i]) << i;
}

// The Yes/No group of a question page (key set "12"): "2" marks No and moves on into the
// explanation, "1" moves the mark and finishes the page (No to the prompt comes back to
// the group), space clears both, any other key shows the box numbers; Up from the
// first field shows the previous page with the end-of-page prompt, Down from the last
// field the prompt of this page.
TEST_F(FieldEdit, YesNoGroupKeys) {
  RunResult r = formedit("{F1}c2{dump}{Up}1{dump}N {dump}x{dump}{Up}{dump}N"
                         "{F1}c2{Down}{dump}Y{F3}Y");
  const auto& s = snaps(r, 6);
  ASSERT_GE(s.size(), 6u);
  EXPECT_EQ(indicator(s[0]), "AC-1-3");
  EXPECT_EQ(s[0].text(8, 14, 1) + s[0].text(8, 22, 1), "_X");
  // Yes needs no explanation: the page is finished.
  EXPECT_TRUE(prompt_shown(s[1]));
  EXPECT_EQ(s[1].text(8, 14, 1) + s[1].text(8, 22, 1), "X_");
  EXPECT_EQ(indicator(s[2]), "AC-1-1");
  EXPECT_EQ(s[2].text(8, 14, 1) + s[2].text(8, 22, 1), "__");
  EXPECT_EQ(indicator(s[3]), "AC-1-1");
  EXPECT_EQ(s[3].text(8, 14, 1) + s[3].text(8, 22, 1), "12");
  EXPECT_TRUE(s[4].contains("*** 1. Sales and Refinance History ***"));
  EXPECT_TRUE(prompt_shown(s[4]));
  EXPECT_TRUE(s[5].contains("*** 2. Description of Neighborhood ***"));
  EXPECT_TRUE(prompt_shown(s[5]));
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A single-choice group of three (photo pages) takes neither apostrophe marks nor shifted
// digits: both show the key guide. A set key marks its box and moves past the group.
TEST_F(FieldEdit, SingleChoiceGroupsShowTheirKeys) {
  RunResult r = formedit("{F1}{PgDn}o{Enter}'{dump}3{dump}!{dump}{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  auto boxes = [](const Snapshot& x, int row, std::vector<int> cols) {
    std::string b;
    for (int c : cols) b += x.text(row, c, 1);
    return b;
  };
  EXPECT_EQ(indicator(s[0]), "BO-1-2");
  EXPECT_EQ(boxes(s[0], 4, {22, 28, 34}), "123");
  EXPECT_EQ(indicator(s[1]), "BO-1-5");
  EXPECT_EQ(boxes(s[1], 4, {22, 28, 34}), "__X");
  EXPECT_EQ(indicator(s[2]), "BO-1-5");
  EXPECT_EQ(boxes(s[2], 5, {30, 41, 56}), "123");
}

// Right at the end of a text comes back to the editor at the same place, so typing goes
// on behind the text; F2 saves the report and keeps the cursor in the field.
TEST_F(FieldEdit, RightResumesAndF2SavesInPlace) {
  RunResult r = formedit("ab{Right}c{dump}{F2}{dump}{Esc}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].text(3, 12, 4), "abc_");
  EXPECT_EQ(indicator(s[1]), "AA-1-1");
  // "Saving...(   )" is blanked; the editor has shown its insert mode again since.
  EXPECT_EQ(s[1].text(24, 10, 5), "     ") << s[1].row(24);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Left without saving after F2: the report holds what F2 wrote.
  RunResult dump = run(FORMTOOL_BIN, {"dump", report});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find("AA-1-1\tabc\n"), std::string::npos) << dump.out;
}

// ---------------------------------------------------------------------------------------
// A whole report: values typed on every page of both menus (text, text areas, numbers,
// adjustments, right-aligned text, hot boxes, single-choice groups), the report left with
// F3, opened again and every value found on its page and in "formtool dump".

struct Entry {
  int field;               // index on the page
  const char* typed;       // keys typed into it (a group: the key of its box)
  const char* stored;      // the value kept (a group: "X" in the box the key selects)
};
struct PageFill {
  int menu;                // 0 Menu A, 1 Menu B
  int page;                // index in the menu's page table
  std::vector<Entry> entries;   // in field order
};

std::vector<PageFill> report_fill() {
  std::vector<PageFill> pages = {
      {0, 0, {{0, "F1001", "F1001"}, {10, "J. Doe", "J. Doe"}}},
      {0, 1, {{0, "3/15/91", "3/15/91"}, {1, "12k", "    12000"}, {2, "95000", "    95000"}}},
      {0, 7, {{0, "More on six", "More on six"}}},
      {0, 15, {{0, "More on twelve", "More on twelve"}}},
      {0, 17, {{0, "Coop note", "Coop note"}}},
      {0, 18, {{0, "{Ctrl-Y}R. Reviewer", "R. Reviewer"}}},   // over the carried "J. Doe"
      {0, 19, {{0, "Underwriter ok", "Underwriter ok"}}},
      {1, 0, {{0, "12 Main St", "12 Main St"}, {2, "150000", "      150000"}, {14, "2.5", "  2.5"}}},
      {1, 1, {{0, "Full bsmt", "Full bsmt"}}},
      {1, 2, {{17, "34 Oak Ave", "34 Oak Ave"}, {20, "145000", "    145000"}, {24, "250", "   +250"}}},
      {1, 3, {{12, "Part bsmt", "Part bsmt"}}},
      {1, 4, {{48, "56 Elm St", "56 Elm St"}}},
      {1, 5, {{36, "No bsmt", "No bsmt"}}},
      {1, 6, {{79, "78 Ash Rd", "78 Ash Rd"}}},
      {1, 7, {{60, "Crawl", "Crawl"}}},
      {1, 12, {{0, "9 Birch Ln", "9 Birch Ln"}}},
      {1, 13, {{0, "Brick", "Brick"}}},
      {1, 14, {{0, "4", "4"}}},
      {1, 15, {{9, "10 Pine Ct", "10 Pine Ct"}}},
      {1, 16, {{8, "Frame", "Frame"}}},
      {1, 17, {{27, "3", "3"}}},
      {1, 18, {{21, "11 Fir Way", "11 Fir Way"}}},
      {1, 19, {{28, "Stucco", "Stucco"}}},
      {1, 20, {{65, "2", "2"}}},
      {1, 21, {{33, "12 Oak Pl", "12 Oak Pl"}}},
      {1, 22, {{48, "Block", "Block"}}},
      {1, 23, {{103, "1", "1"}}},
      {1, 28, {{0, "1/5/92", "1/5/92"}, {6, "Field review", "Field review"}, {7, "100", "    100.00"}}},
      {1, 29, {{0, "Jan 5, 1992", "Jan 5, 1992"}}},
      {1, 30, {{0, "M1 data", "M1 data"}}},
      {1, 31, {{0, "Comp one addr", "Comp one addr"}}},
      {1, 35, {{0, "45.5", " 45.50"}, {2, "y", "y"}}},
      {1, 36, {{0, "Lender Co", "Lender Co"}, {1, "250000", "      250000"}, {3, "Y", "Y"},
               {4, "LIC-9", "     LIC-9"}}},
  };
  // The question pages: the answer group's key, then the explanation (only an answer in
  // the page's deciding box leads into it: "No", or "Yes" on page O).
  const struct { int page; const char* key; const char* note; } questions[] = {
      {2, "2", "Note C"}, {3, "2", "Note D"}, {4, "2", "Note E"}, {5, "2", "Note F"},
      {6, "2", "Note G"}, {8, "2", "Note H1"}, {9, "2", "Note H2"}, {10, "2", "Note I"},
      {11, "2", "Note J"}, {12, "2", "Note K"}, {13, "2", "Note L"}, {14, "2", "Note M"},
      {16, "1", "Note O"},
  };
  for (auto& q : questions) {
    int boxes = count_fields(menu_a_pages[q.page].fields) - 1;
    pages.push_back({0, q.page, {{0, q.key, "X"}, {boxes, q.note, q.note}}});
  }
  const char* comments[] = {"SF comment 1", "SF comment 2", "SF comment 3", "SF comment 4",
                            "MF comment 1", "MF comment 2", "MF comment 3", "MF comment 4"};
  for (int k = 0; k < 8; ++k)
    pages.push_back({1, (k < 4 ? 8 : 20) + k, {{0, comments[k], comments[k]}}});
  const char* photos[] = {"Photo page 1", "Photo page 2", "Photo page 3"};
  for (int k = 0; k < 3; ++k)
    pages.push_back({1, 32 + k, {{0, photos[k], photos[k]}, {1, "2", "X"}}});
  std::sort(pages.begin(), pages.end(), [](const PageFill& a, const PageFill& b) {
    return a.menu != b.menu ? a.menu < b.menu : a.page < b.page;
  });
  return pages;
}

const PageDef& page_def(int menu, int page) {
  return (menu ? menu_b_pages : menu_a_pages)[page];
}

int is_group(const FieldDef& f) {
  int t = field_type(f);
  return t == ft_check || t == ft_check_text || t == ft_choice;
}

int skip(const FieldDef* f, int i) {
  while (!is_field_end(f[i]) && !field_takes_cursor(f[i])) ++i;
  return i;
}

// The field of a group that a set key selects ("1" ... "9"), or the field itself.
int marked_field(const FieldDef* f, const Entry& e) {
  return is_group(f[e.field]) ? e.field + (e.typed[0] - '1') : e.field;
}

// Each section's grid column starts at its own field (the walk's first-field table).
int start_field(int menu, int page) {
  static const int sf[2][4] = {{0, 16, 48, 79}, {0, 12, 36, 60}};
  static const int mf[3][4] = {{0, 9, 21, 33}, {0, 8, 28, 48}, {0, 27, 65, 103}};
  if (menu == 0) return 0;
  if (page < 8) return sf[page % 2][page / 2];
  if (page >= 12 && page < 24) return mf[(page - 12) % 3][(page - 12) / 3];
  return 0;
}

// A page's fields as formedit has them: the custom page's first six take their kinds
// from the custom field file of the fixture.
std::vector<FieldDef> fields_of(int menu, int page) {
  const FieldDef* f = page_def(menu, page).fields;
  std::vector<FieldDef> v(f, f + count_fields(f) + 1);
  if (menu == 1 && page == mb_custom) {
    const uint8_t kinds[] = {ft_text, ft_number, ft_number, ft_hot_box, ft_right_text, ft_text};
    for (size_t i = 0; i < std::size(kinds); ++i) v[i].type = kinds[i];
  }
  return v;
}

// The keys that fill the pages in walk order: Enter moves from field to field, a group's
// key moves past the group; F10 and Y leave a page for the next one (the end-of-page
// prompt answers Y when the last value ran past the page's last field).
std::string fill_keys(const std::vector<PageFill>& fill) {
  std::string keys;
  size_t next = 0;
  for (int menu = 0; menu < 2; ++menu) {
    int count = menu ? menu_b_page_count : menu_a_page_count;
    for (int page = 0; page < count; ++page) {
      const std::vector<FieldDef> page_fields = fields_of(menu, page);
      const FieldDef* f = page_fields.data();
      int pos = skip(f, start_field(menu, page));
      if (next < fill.size() && fill[next].menu == menu && fill[next].page == page) {
        for (const Entry& e : fill[next].entries) {
          while (pos < e.field) {
            keys += "{Enter}";
            pos = skip(f, pos + 1);
          }
          keys += e.typed;
          if (is_group(f[pos])) {
            int n = 1;
            while (field_type(f[pos + n]) == ft_continuation && !is_field_end(f[pos + n])) ++n;
            pos = skip(f, pos + n);
          } else if (field_type(f[pos]) == ft_hot_box) {
            pos = skip(f, pos + 1);
          } else {
            keys += "{Enter}";
            pos = skip(f, pos + 1);
          }
        }
        ++next;
      }
      bool last = menu == 1 && page == count - 1;
      if (is_field_end(f[pos]))
        keys += last ? "{F3}Y" : "Y";   // the prompt is already up
      else
        keys += last ? "{F3}Y" : "{F10}Y";
    }
  }
  return keys;
}

TEST_F(FieldEdit, AWholeReportComesBack) {
  const std::vector<PageFill> fill = report_fill();
  ASSERT_EQ(fill.size(), static_cast<size_t>(menu_a_page_count + menu_b_page_count));
  RunResult typed = formedit(fill_keys(fill));
  ASSERT_EQ(typed.exit_code, 0) << typed.err << typed.last().screen();
  ASSERT_TRUE(file_exists(report));

  // Opened again: every page in browse mode, from the section menu's first section.
  // PgDn leaves a grid column's last page for the page after the whole grid, so the
  // next column is opened from the section menu.
  std::string keys = "{F1}{PgUp}a{dump}";
  for (int i = 1; i < menu_a_page_count + menu_b_page_count; ++i) {
    int b = i - menu_a_page_count;
    int from = b > 0 ? grid_index_of(menu_b_pages[b - 1].fields) : -1;
    int to = b > 0 ? grid_index_of(menu_b_pages[b].fields) : -1;
    if (from >= 0 && to >= 0 && to <= from)
      keys += std::string("{F1}") + char(menu_b_pages[b].section_key + 32) + "{dump}";
    else
      keys += "{PgDn}{dump}";
  }
  keys += "{F3}";
  RunResult shown = formedit(keys);
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  const auto& s = snaps(shown, static_cast<size_t>(menu_a_page_count + menu_b_page_count));
  ASSERT_GE(s.size(), static_cast<size_t>(menu_a_page_count + menu_b_page_count));
  for (const PageFill& p : fill) {
    const Snapshot& snap = s[static_cast<size_t>(p.menu ? menu_a_page_count + p.page : p.page)];
    const PageDef& def = page_def(p.menu, p.page);
    std::string where = std::string(1, "AB"[p.menu]) + def.section_key;
    EXPECT_EQ(indicator(snap).substr(0, 2), where);
    for (const Entry& e : p.entries) {
      const FieldDef& f = def.fields[marked_field(def.fields, e)];
      SCOPED_TRACE(where + " field " + std::to_string(e.field));
      EXPECT_EQ(snap.text(f.data_row, f.data_col, static_cast<int>(strlen(e.stored))), e.stored)
          << snap.screen();
    }
  }

  // The same values in the report file, by field identity.
  RunResult dump = run(FORMTOOL_BIN, {"dump", report});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  std::map<std::string, std::string> values;
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  for (const PageFill& p : fill) {
    const PageDef& def = page_def(p.menu, p.page);
    int screen = screen_of_fields(def.fields);
    for (const Entry& e : p.entries) {
      char id[16];
      ASSERT_TRUE(field_identity(screen, marked_field(def.fields, e), id));
      EXPECT_EQ(values[id], e.stored) << id;
    }
  }
}

}  // namespace

// A field holds at most its width: characters typed or pasted into a full field are
// refused and kept nowhere, so deleting afterwards brings nothing hidden back, on the
// screen, after re-entering the field, or in the saved report.
TEST_F(FieldEdit, TypingPastAFullFieldKeepsNothingHidden) {
  const std::string pasted = "John Q. Borrower, husband and wife, joint tenants with rights "
                             "of survivorship, 1991.";   // 84 characters
  ASSERT_EQ(pasted.size(), 84u);
  struct Case {
    const char* at;
    std::string to_field;   // keys from AA-1-1 to the field
    int row, col, width;
    std::string typed;      // typed after Ctrl-Y
    std::string after;      // keys after the first snapshot
    std::string full;       // the field once typed
    std::string edited;     // the field after the keys that follow (underscores trimmed)
  };
  const Case cases[] = {
      {"AA-1-1", "", 3, 12, 15, "ABCDEFGHIJKLMNOPQRST", "{Home}{Del}{Del}{Del}{Del}{Del}",
       "ABCDEFGHIJKLMNO", "FGHIJKLMNO"},
      {"AA-1-10", enters(9), 15, 12, 40, pasted, "{Home}{Del}{Del}{Del}{Del}{Del}",
       pasted.substr(0, 40), pasted.substr(5, 35)},
      // Overtype at the end of a full field adds nothing either.
      {"AA-1-1", "", 3, 12, 15, "{Ins}ABCDEFGHIJKLMNOPQRST{Ins}", "{Home}{Del}{Del}",
       "ABCDEFGHIJKLMNO", "CDEFGHIJKLMNO"},
      // Inserting in the middle of a full field pushes nothing out of sight.
      {"AA-1-1", "", 3, 12, 15, "ABCDEFGHIJKLMNO{Home}xyz", "{End}{Backspace}{Backspace}",
       "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at + (" " + c.typed));
    // Tab finds no other field on the row and enters the field again from what it kept.
    RunResult r = formedit(c.to_field + "{Ctrl-Y}" + c.typed + "{dump}" + c.after + "{dump}" +
                               "{Tab}{dump}{F2}{Esc}Y",
                           {"TEST.FRR"});
    const auto& s = snaps(r, 3);
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(indicator(s[0]), c.at);
    EXPECT_EQ(s[0].text(c.row, c.col, c.width), c.full);
    std::string edited = c.edited + std::string(c.width - c.edited.size(), '_');
    EXPECT_EQ(s[1].text(c.row, c.col, c.width), edited);
    EXPECT_EQ(indicator(s[2]), c.at);
    EXPECT_EQ(s[2].text(c.row, c.col, c.width), edited);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    RunResult dump = run(FORMTOOL_BIN, {"dump", report});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    std::string line = std::string(c.at) + "\t";
    std::string out = "\n" + dump.out;
    size_t at = out.find("\n" + line);
    ASSERT_NE(at, std::string::npos) << dump.out;
    EXPECT_EQ(out.substr(at + 1, out.find('\n', at + 1) - at - 1), line + c.edited);
  }
}
