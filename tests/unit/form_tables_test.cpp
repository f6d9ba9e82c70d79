// The compiled-in form: screen grouping and counts (the report file's field order), page
// tables, grid pages, named fields, identities, page geometry and the memory figures.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/form_tables.h"

namespace {

// Finds a field by its identity, such as AA-1-1. An unknown one is reported as a failure and
// yields an empty record, so the caller's checks go on without indexing the tables with -1.
const FieldDef& field_of(const char* identity) {
  int screen = -1, field = -1;
  EXPECT_TRUE(find_field_identity(identity, &screen, &field)) << identity;
  // Static because the function returns a reference, which must stay valid after the call.
  static FieldDef none{};
  if (screen < 0) return none;
  return form_screens[screen].fields[field];
}

int text_count(const PageText* texts) {
  int n = 0;
  while (texts[n].colour != page_text_end) n++;
  // The end marker is recognised by its colour and is not counted, so the result is also the
  // marker's own index.
  return n;
}

// Needed beside the area number because that number has a second meaning: on a choice field it
// selects the key set, as QuestionPages checks. Only for the types listed here does check_page
// take it as an index into the text areas.
bool is_text_like(const FieldDef& f) {
  int t = field_type(f);
  return t == ft_text || t == ft_number || t == ft_adjustment || t == ft_code ||
         t == ft_right_text;
}

// ---------------------------------------------------------------------------------------
// Screens and the report's field order

TEST(FormScreens, CountsAndFirstFieldsFollowTheScreenTable) {
  // Fields per screen and first field in the report, screens 0-41.
  const int expected[form_screen_count][2] = {
      {15, 0},    {30, 15},   {3, 45},    {3, 48},    {3, 51},    {3, 54},    {3, 57},
      {1, 60},    {3, 61},    {3, 64},    {3, 67},    {3, 70},    {4, 73},    {4, 77},
      {3, 81},    {1, 84},    {3, 85},    {1, 88},    {8, 89},    {3, 97},    {123, 100},
      {97, 223},  {1, 320},   {1, 321},   {1, 322},   {1, 323},   {45, 324},  {81, 369},
      {154, 450}, {1, 604},   {1, 605},   {1, 606},   {1, 607},   {26, 608},  {-1, 634},
      {-1, -1},   {24, 668},  {43, 692},  {43, 735},  {43, 778},  {25, 821},  {20, 846},
  };
  // The running sum is the report number of the next screen's first field. Screen 0 has 15 fields,
  // so screen 1 starts at 15; its 30 fields put screen 2 at 45.
  int total = 0;
  for (int s = 0; s < form_screen_count; s++) {
    int n = count_fields(form_screens[s].fields);
    EXPECT_EQ(n, form_screens[s].count) << "screen " << s;
    // A -1 in the table leaves a value open. This is used for the letter and the first
    // original-appraisal page, where only the sum is fixed: the letter starts at 634, and 634 + 34
    // = 668 is where the screen after the pair starts.
    if (expected[s][0] >= 0) {
      EXPECT_EQ(n, expected[s][0]) << "screen " << s;
    }
    if (expected[s][1] >= 0) {
      EXPECT_EQ(total, expected[s][1]) << "screen " << s;
    }
    // Also checked for the rows with -1, so the stored first field must match the running sum even
    // where the table gives no number.
    EXPECT_EQ(form_screens[s].first_field, total);
    total += n;
  }
  EXPECT_EQ(total, form_field_count);
  // The letter of transmittal and the first original-appraisal page hold 34 together,
  // the letter at least fields 0-16 and that page at least 0-7.
  EXPECT_EQ(form_screens[scr_letter].count + form_screens[scr_original_1].count, 34);
  EXPECT_GE(form_screens[scr_letter].count, 17);
  EXPECT_GE(form_screens[scr_original_1].count, 8);
}

TEST(FormScreens, VersionConversionPositionsFallOnTheScreens) {
  // Fields added by later versions: 90 and 92-93 are signature-page fields, 100, 692 and
  // 821 start screens, 662-665 lie among the letter and the first original page.
  EXPECT_EQ(screen_of_field_number(90), scr_signature);
  // The signature screen starts at 89 and has 8 fields, so it covers the numbers 89 to 96.
  EXPECT_EQ(screen_of_field_number(92), scr_signature);
  EXPECT_EQ(screen_of_field_number(93), scr_signature);
  EXPECT_EQ(form_screens[scr_sf_grid_1].first_field, 100);
  EXPECT_EQ(form_screens[scr_photo_1].first_field, 692);
  EXPECT_EQ(form_screens[scr_options].first_field, 821);
  // These are the two ends of the added range. Either of the two screens will do, because the
  // point where the letter ends is not fixed by the counts.
  for (int n : {662, 665}) {
    int s = screen_of_field_number(n);
    EXPECT_TRUE(s == scr_letter || s == scr_original_1) << n;
  }
  // Numbers start at 0, so the field count itself is the first number without a screen.
  EXPECT_EQ(screen_of_field_number(form_field_count), -1);
  EXPECT_EQ(screen_of_field_number(-1), -1);
}

TEST(FormScreens, FieldRecordsKnowTheirReportNumber) {
  for (int s = 0; s < form_screen_count; s++)
    for (int k = 0; k < form_screens[s].count; k++) {
      // One side has only the record to go by, the other only screen and position; both ways must
      // lead to the same number, or values would be filed under the wrong field.
      ASSERT_EQ(field_number(form_screens[s].fields[k]), report_field_number(s, k));
      ASSERT_EQ(int(form_screens[s].fields[k].value), 0) << "bound before any screen is loaded";
    }
  // Screen 0 has fields 0 to 14 and the last screen is 41, so these two calls are each one step
  // past the end.
  EXPECT_EQ(report_field_number(0, 15), -1);
  EXPECT_EQ(report_field_number(42, 0), -1);
}

// Describes the table before a load has happened: nothing resident, no handle and nothing asked
// for. The entry index must be the screen number, since the checks step through both tables
// together.
TEST(FormScreens, LoadTableHoldsTheScreensInOrder) {
  for (int s = 0; s < form_screen_count; s++) {
    const LoadTableEntry& e = load_table[s];
    EXPECT_EQ(e.fields, form_screens[s].fields);
    // The way back from a field array to its screen goes by the array's address, which is why the
    // page tables can share a screen just by pointing at it.
    EXPECT_EQ(screen_of_fields(e.fields), s);
    EXPECT_EQ(e.resident, 0);
    EXPECT_EQ(e.expanded_group, 1);
    EXPECT_EQ(e.expanded_handle, -1);
    ASSERT_NE(e.needed_list, nullptr);
    // Such a list holds screen numbers plus one and ends with 0, so that screen 0 can be listed as
    // well. A 0 in first place is therefore an empty list.
    EXPECT_EQ(e.needed_list[0], 0);
  }
  // One entry more than there are screens; its null pointer ends the table.
  EXPECT_EQ(load_table[form_screen_count].fields, nullptr);
  EXPECT_EQ(screen_of_fields(nullptr), -1);
}

TEST(FormScreens, MemoryFigures) {
  // The 42 screens take 30,589 bytes of the expanded-memory window; the widest field,
  // 960 characters, is a page of comments. The swap slot adds a length word per field.
  uint32_t expanded = 0;
  int widest = 0, widest_screen = -1;
  for (int s = 0; s < form_screen_count; s++) {
    expanded += screen_expanded_size(s);
    uint32_t widths = 0;
    for (int k = 0; k < form_screens[s].count; k++) {
      const FieldDef& f = form_screens[s].fields[k];
      widths += f.width;
      // Strictly greater, so among equal widths the first screen is kept. The check further down,
      // that this screen has a single field, depends on which one that is.
      if (f.width > widest) widest = f.width, widest_screen = s;
    }
    // Each field takes its width and one byte more, and each screen another 10 bytes. The custom
    // page, 20 fields of 50, comes to 1000 + 20 + 10 = 1030.
    EXPECT_EQ(screen_expanded_size(s), widths + form_screens[s].count + 10);
    // Here a field costs its width and 3 bytes, with nothing added for the screen: 1000 + 60 =
    // 1060 for the custom page.
    EXPECT_EQ(screen_swap_size(s), widths + 3u * form_screens[s].count);
  }
  EXPECT_EQ(expanded, 30589u);
  EXPECT_EQ(widest, 960);
  EXPECT_EQ(form_screens[widest_screen].count, 1);
  // Every value with its NUL fits the 1000-byte work buffer and the editor's 998.
  EXPECT_LE(widest, 998);
}

// ---------------------------------------------------------------------------------------
// The compiled-in page tables as a whole

// FNV-1a over everything a page shows and holds: its section key, its texts, its frame
// and its fields with their labels (the value slots left out: they change at run time).
struct Digest {
  // The start value is part of the recorded digests, as are the multiplier and the order of the
  // steps; a change to one of them changes the results although the tables are the same.
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  }
  // The NUL is taken in as well, so the border between two texts counts: "ab" followed by "c"
  // differs from "a" followed by "bc".
  void text(const char* s) { bytes(s, std::strlen(s) + 1); }
  void byte(uint8_t b) { bytes(&b, 1); }
};

// Row, column and colour of the end marker are digested before the loop stops, so a text added or
// removed at the end shows. The marker's text pointer is not used.
void digest_page_texts(Digest& d, const PageText* texts) {
  for (int k = 0;; k++) {
    d.byte(texts[k].row);
    d.byte(texts[k].col);
    d.byte(texts[k].colour);
    if (texts[k].colour == page_text_end) break;
    d.text(texts[k].text);
  }
}

void digest_fields(Digest& d, const FieldDef* fields) {
  for (int k = 0;; k++) {
    // Works on a copy, so clearing the value slot does not unbind a field in the live table.
    FieldDef f = fields[k];
    f.value = 0;
    // Takes the record as raw bytes. A change to the layout of FieldDef therefore changes the
    // digest, even when the tables say the same.
    d.bytes(&f, sizeof f);
    if (is_field_end(f)) break;
    d.text(field_label(f));
  }
}

// Follows the table until a section key of 0. A screen that several pages share is digested again
// for each of them, so the result also depends on which page shows which screen.
uint64_t digest_menu(const PageDef* pages) {
  Digest d;
  for (int p = 0; pages[p].section_key; p++) {
    d.byte(uint8_t(pages[p].section_key));
    digest_page_texts(d, pages[p].texts);
    // The frame's contents are digested and not the pointer, so it does not matter whether pages
    // share a frame or have equal ones.
    d.bytes(pages[p].frame, sizeof *pages[p].frame);
    digest_fields(d, pages[p].fields);
  }
  return d.h;
}

// Labels are part of the digest and live in the global tables. A test that sets a label must put
// it back, as LabelsAndValueSlots does, or the outcome here would depend on the order of the
// tests.
TEST(FormTables, PagesComeOutAsRecorded) {
  // Recorded from the tables as they stood when written out page by page; a rewrite of
  // how the tables are built must leave every text, position, colour and field as it was.
  EXPECT_EQ(digest_menu(menu_a_pages), 6024889743247638632ull);
  EXPECT_EQ(digest_menu(menu_b_pages), 15866915305185879858ull);
  // One digest runs over the grid pages in turn, so their order counts too. Section keys and
  // frames are not taken in here; the menu digests cover those.
  Digest grids;
  for (int g = 0; grid_pages[g].fields; g++) {
    digest_page_texts(grids, grid_pages[g].texts);
    digest_fields(grids, grid_pages[g].fields);
  }
  EXPECT_EQ(grids.h, 12897794543578871844ull);
}

// ---------------------------------------------------------------------------------------
// Menus and page tables

TEST(FormMenus, MenuDefinitions) {
  EXPECT_STREQ(form_menu_letters, "AB");
  for (int m = 0; m < 2; m++) {
    EXPECT_EQ(form_menus[m].letter, form_menu_letters[m]);
    // The letters run from A to Q without N, which is why AN-1-1 is refused as an identity further
    // down.
    EXPECT_STREQ(form_menus[m].section_keys, "ABCDEFGHIJKLMOPQ");
    EXPECT_STREQ(form_menus[m].trailing_keys, "");
    EXPECT_STREQ(form_menus[m].linked_keys, "");
  }
  EXPECT_EQ(form_menus[0].pages, menu_a_pages);
  EXPECT_EQ(form_menus[1].pages, menu_b_pages);
  // The page count is the index of the end entry, so the constant and the table are checked
  // against each other.
  EXPECT_EQ(menu_a_pages[menu_a_page_count].section_key, 0);
  EXPECT_EQ(menu_b_pages[menu_b_page_count].section_key, 0);
}

// Section keys of a page table, one letter per page, and the screen of each page.
void expect_pages(const PageDef* pages, const char* keys, const std::vector<int>& screens) {
  // Must hold before the loop, which uses one index for both the letters and the screens.
  ASSERT_EQ(strlen(keys), screens.size());
  for (size_t p = 0; p < screens.size(); p++) {
    EXPECT_EQ(pages[p].section_key, keys[p]) << "page " << p;
    EXPECT_EQ(screen_of_fields(pages[p].fields), screens[p]) << "page " << p;
    // The pages share one table of text areas, so the area number in a field means the same on
    // whichever page shows it.
    EXPECT_EQ(pages[p].areas, form_text_areas);
    EXPECT_NE(pages[p].texts, nullptr);
    EXPECT_NE(pages[p].frame, nullptr);
  }
  // The entry after the last expected page must be the end mark; without this a table with surplus
  // pages would pass.
  EXPECT_EQ(pages[screens.size()].section_key, 0);
}

// In Menu A page number and screen number are the same, 0 to 19, and QuestionPages relies on that.
// A doubled letter is a section of two pages: the two Gs are pages 6 and 7.
TEST(FormMenus, MenuAPages) {
  std::vector<int> screens;
  for (int s = 0; s < 20; s++) screens.push_back(s);
  expect_pages(menu_a_pages, "ABCDEFGGHHIJKLMMOPQQ", screens);
}

TEST(FormMenus, MenuBPagesShareTheGridScreens) {
  expect_pages(menu_b_pages, "AABBCCDDEEEEFFFGGGHHHIIIJJJJKLMMOOOPQ",
               {20, 21, 20, 21, 20, 21, 20, 21, 22, 23, 24, 25, 26, 27, 28, 26, 27, 28, 26,
                27, 28, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41});
  // Grid sections share their page texts and frames too.
  for (int s = 1; s < 4; s++)
    for (int p = 0; p < 2; p++) EXPECT_EQ(menu_b_pages[2 * s + p].texts, menu_b_pages[p].texts);
  for (int s = 1; s < 4; s++)
    for (int p = 0; p < 3; p++)
      EXPECT_EQ(menu_b_pages[12 + 3 * s + p].texts, menu_b_pages[12 + p].texts);
}

TEST(FormMenus, DecorationsDrawnByPrepareGridPage) {
  struct Case { int menu, page, dividers; bool frame; };
  std::vector<Case> cases = {{0, menu_a_signature_page, 1, false}, {1, 29, 2, false},
                             {1, 32, 3, false}, {1, 33, 3, false}, {1, 34, 3, false}};
  // The eight pages of sections A to D, which show the two single-family grid screens in turn.
  for (int p = 0; p < 8; p++) cases.push_back({1, p, 6, false});
  // The three pages of each multi-family section. Only the first of them has a frame of its own in
  // the decoration, the one that MultiFamilyFirstPageShowsTheSecondPagesTotals measures against.
  for (int s = 0; s < 4; s++) {
    cases.push_back({1, 12 + 3 * s, 5, true});
    cases.push_back({1, 13 + 3 * s, 5, false});
    cases.push_back({1, 14 + 3 * s, 5, false});
  }
  // Collects the pages found with a decoration. The two loops at the end then require a null
  // result for the others, so a decoration that appears on a further page fails the test.
  std::set<std::pair<int, int>> decorated;
  for (const Case& c : cases) {
    const PageDecoration* d = page_decoration(c.menu, c.page);
    ASSERT_NE(d, nullptr) << c.menu << "/" << c.page;
    EXPECT_EQ(d->divider_count, c.dividers) << c.menu << "/" << c.page;
    EXPECT_EQ(d->frame != nullptr, c.frame) << c.menu << "/" << c.page;
    decorated.insert({c.menu, c.page});
  }
  for (int p = 0; p < menu_a_page_count; p++)
    if (!decorated.count({0, p})) {
      EXPECT_EQ(page_decoration(0, p), nullptr) << "A/" << p;
    }
  for (int p = 0; p < menu_b_page_count; p++)
    if (!decorated.count({1, p})) {
      EXPECT_EQ(page_decoration(1, p), nullptr) << "B/" << p;
    }
}

TEST(FormMenus, PageTitlesNamedByTheMenus) {
  struct Case { int menu, page; const char* title; };
  const Case cases[] = {
      {0, 18, "*** Reviewer's Signature ***"},  {1, 28, "*** INVOICE ***"},
      {1, 29, "*** LETTER OF TRANSMITTAL ***"}, {1, 30, "*** Original Appraisal Information ***"},
      {1, 31, "*** Original Appraisal Information ***"}, {1, 32, "*** EXTRA PHOTO PAGES ***"},
      {1, 34, "*** EXTRA PHOTO PAGES ***"},     {1, 35, "*** OPTIONS ***"},
      {1, 36, "*** CUSTOM ***"},
  };
  for (const Case& c : cases) {
    const PageText* texts = form_menus[c.menu].pages[c.page].texts;
    // The title may be at any position among the page's texts; only the whole text has to be
    // equal.
    bool found = false;
    for (int i = 0; texts[i].colour != page_text_end; i++)
      if (std::string(texts[i].text) == c.title) found = true;
    EXPECT_TRUE(found) << c.title;
  }
  // The custom page's two texts are fixed.
  const PageText* custom = menu_b_pages[mb_custom].texts;
  // Stops the test when the count differs, since the checks below read both items by index.
  ASSERT_EQ(text_count(custom), 2);
  EXPECT_EQ(custom[0].row, 0);
  EXPECT_EQ(custom[0].col, 19);
  EXPECT_STREQ(custom[0].text, "Residential Appraisal Field Review Report");
  EXPECT_EQ(custom[0].colour, 0);
  EXPECT_EQ(custom[1].row, 1);
  EXPECT_EQ(custom[1].col, 33);
  EXPECT_STREQ(custom[1].text, "*** CUSTOM ***");
}

// ---------------------------------------------------------------------------------------
// Identities

TEST(FormIdentity, EveryFieldRoundTrips) {
  // The longest form used in these tests, such as BI-3-154, takes 8 characters and a NUL.
  char id[16];
  for (int s = 0; s < form_screen_count; s++)
    for (int k = 0; k < form_screens[s].count; k++) {
      ASSERT_TRUE(field_identity(s, k, id));
      int screen = -1, field = -1;
      // Several identities can name a field on a shared grid screen, but the text made from screen
      // and field must lead back to the same pair, or a stored identity would land on another
      // field.
      ASSERT_TRUE(find_field_identity(id, &screen, &field)) << id;
      ASSERT_EQ(screen, s) << id;
      ASSERT_EQ(field, k) << id;
    }
  // Screen 0 ends at field 14, so 15 is the first position without an identity.
  EXPECT_FALSE(field_identity(0, 15, id));
}

// An identity is the menu letter and section key, then the page within the section, then the
// field, the last two counted from 1. BD-2-61 is the second page of section D in Menu B, which is
// screen 21, and its field 60.
TEST(FormIdentity, NamedIdentities) {
  struct Case { const char* id; int screen, field; };
  const Case cases[] = {
      {"AA-1-1", 0, 0},    {"AA-1-11", 0, 10},  {"AQ-1-1", 18, 0}, {"AQ-2-1", 19, 0},
      {"AG-2-1", 7, 0},    {"AH-2-3", 9, 2},    {"BA-1-1", 20, 0}, {"BC-1-49", 20, 48},
      {"BD-2-61", 21, 60}, {"BI-3-154", 28, 153}, {"BE-4-1", 25, 0}, {"BJ-1-1", 29, 0},
      {"BK-1-26", 33, 25}, {"BO-3-43", 39, 42}, {"BQ-1-20", 41, 19},
  };
  for (const Case& c : cases) {
    int screen = -1, field = -1;
    ASSERT_TRUE(find_field_identity(c.id, &screen, &field)) << c.id;
    EXPECT_EQ(screen, c.screen) << c.id;
    EXPECT_EQ(field, c.field) << c.id;
  }
  char id[16];
  ASSERT_TRUE(field_identity(20, 48, id));
  EXPECT_STREQ(id, "BA-1-49");   // the first page that shows the shared grid screen
  // The refusals in turn: a letter that is no section, a second page where there is one, field 16
  // of 15, field 0, a menu C, a character too many and a missing hyphen. Then come a page too many
  // for Q and for O, and texts that are empty or break off.
  const char* bad[] = {"AN-1-1", "AA-2-1", "AA-1-16", "AA-1-0", "CA-1-1", "AA-1-1x",
                       "AA1-1",  "AQ-3-1", "BO-4-1",  "",       "A",      "BK-1-"};
  for (const char* b : bad) {
    int screen = -1, field = -1;
    EXPECT_FALSE(find_field_identity(b, &screen, &field)) << b;
  }
}

// ---------------------------------------------------------------------------------------
// Named fields

TEST(FormFields, FieldsNamedByTheHooksAndExports) {
  // A null label, or -1 for type or width, leaves that property unchecked. Only what other code
  // counts on is fixed, so the rest of the page may change.
  struct Case { const char* id; const char* label; int type, width; };
  const Case cases[] = {
      {"AA-1-1", "File No.:", ft_text, -1},
      {"AA-1-2", "Property Address:", ft_text, -1},
      {"AA-1-3", "City:", ft_text, -1},
      {"AA-1-4", "State:", ft_text, -1},
      {"AA-1-5", "Zip Code:", ft_text, -1},
      {"AA-1-6", "Legal Description:", ft_text, -1},
      {"AA-1-11", "Review Appraiser:", ft_text, 36},
      {"AQ-1-1", "Review Appraiser:", ft_text, 30},
      {"BK-1-1", "Invoice Date:", ft_text, -1},
      {"BK-1-2", "Invoice #:", ft_text, -1},
      {"BK-1-3", "Order Date:", ft_text, -1},
      {"BK-1-4", "Client Reference or Case Number:", ft_text, -1},
      {"BK-1-5", "Client Purchase Order Number:", ft_text, -1},
      {"BK-1-6", "Report Desc.:", ft_text, -1},
      {"BK-1-17", "Invoice Total:", ft_number, -1},
      {"BK-1-18", "Tax @", ft_number, -1},
      {"BK-1-19", nullptr, ft_number, -1},
      {"BK-1-20", "Less Amount Paid:", ft_number, -1},
      {"BK-1-21", nullptr, ft_computed, -1},
      {"BK-1-22", "Federal ID:", ft_text, -1},
      {"BP-1-1", "GLA Adjustment Factor:", ft_number, 6},
      {"BP-1-2", "Auto Adjustment Rounding:", ft_number, 6},
      {"BP-1-3", "Print Adjustment Percentages (y/n):", -1, 1},
      {"BP-1-4", "GBA Adjustment Factor:", ft_number, 6},
      {"BP-1-5", "Auto Adjustment Rounding:", ft_number, 6},
      {"BP-1-6", "Print Adjustment Percentages (y/n):", -1, 1},
  };
  for (const Case& c : cases) {
    const FieldDef& f = field_of(c.id);
    if (c.label) {
      EXPECT_STREQ(field_label(f), c.label) << c.id;
    }
    if (c.type >= 0) {
      EXPECT_EQ(field_type(f), c.type) << c.id;
    }
    if (c.width >= 0) {
      EXPECT_EQ(int(f.width), c.width) << c.id;
    }
    // A field in this list must be one the user can reach or one that is computed; a type that is
    // neither, such as a hidden field, would fail.
    EXPECT_TRUE(field_takes_cursor(f) || field_type(f) == ft_computed) << c.id;
  }
  // The options factor shows "  0.00" in the help line when zero: two decimals in six.
  EXPECT_EQ(field_decimals_code(field_of("BP-1-1")), 2);
  EXPECT_EQ(field_decimals_code(field_of("BP-1-4")), 2);
  // Invoice: five detail lines of a 45-character description and an amount of 2
  // decimals, the tax rate with 3.
  for (int k = 0; k < 5; k++) {
    // Descriptions and amounts alternate from field 6 on: line k has them at 6 + 2k and 7 + 2k.
    // The last line, k = 4, uses 14 and 15, so the next field is 16, the invoice total known as
    // BK-1-17.
    const FieldDef* inv = form_screens[scr_invoice].fields;
    EXPECT_EQ(field_type(inv[6 + 2 * k]), ft_text);
    EXPECT_EQ(int(inv[6 + 2 * k].width), 45);
    EXPECT_EQ(field_type(inv[7 + 2 * k]), ft_number);
    EXPECT_EQ(field_decimals_code(inv[7 + 2 * k]), 2);
    // The two must stay on one row, as they are the two halves of one detail line.
    EXPECT_EQ(inv[6 + 2 * k].data_row, inv[7 + 2 * k].data_row);
  }
  EXPECT_EQ(field_decimals_code(field_of("BK-1-18")), 3);
  // The reviewer's carry forward passes this label to its confirmation box.
  EXPECT_STREQ(field_label(field_of("AQ-1-1")), "Review Appraiser:");
}

// A group is a run of fields that starts at the named one: AA-1-3 with a count of 3 is city, state
// and zip code. A field inserted in the middle of a run would change what the group means without
// changing its name.
TEST(FormFields, DocumentGroupsLieInsideTheirScreens) {
  struct Case { const char* id; int count; };
  const Case groups[] = {{"AA-1-3", 3}, {"AA-1-11", 5}, {"AQ-1-1", 2}, {"BL-1-2", 6},
                         {"BL-1-3", 4}, {"BM-1-3", 2},  {"BM-1-5", 2}};
  for (const Case& g : groups) {
    int screen = -1, field = -1;
    ASSERT_TRUE(find_field_identity(g.id, &screen, &field)) << g.id;
    // Has to stop the test, because the loop below reads the whole run and would leave the
    // screen's fields if the run were too long.
    ASSERT_LE(field + g.count, form_screens[screen].count) << g.id;
    for (int k = field; k < field + g.count; k++)
      EXPECT_EQ(field_type(form_screens[screen].fields[k]), ft_text) << g.id << " +" << k;
  }
}

TEST(FormFields, SalesHistoryRowsAndHeadings) {
  // The page is five rows of six fields, 30 in all. Row k, column j is field 6k + j, and the first
  // row serves as the measure for the rows below.
  const FieldDef* f = form_screens[scr_sales_history].fields;
  const PageText* texts = menu_a_pages[1].texts;
  const int types[6] = {ft_text, ft_number, ft_number, ft_number, ft_text, ft_text};
  for (int k = 0; k < 5; k++)
    for (int j = 0; j < 6; j++) {
      EXPECT_EQ(field_type(f[6 * k + j]), types[j]);
      EXPECT_EQ(f[6 * k + j].data_row, f[6 * k].data_row);
      EXPECT_EQ(f[6 * k + j].data_col, f[j].data_col);
    }
  // Column headings: items 5-14, two lines over each of the first four columns; a text
  // column's heading starts where its values start, an amount's heading ends where its
  // right-aligned amounts end, and a blank parts each heading from the next on its row.
  const int first_item[6] = {5, 7, 9, 11, 13, 14};
  const int lines[6] = {2, 2, 2, 2, 1, 1};
  for (int j = 0; j < 6; j++)
    for (int l = 0; l < lines[j]; l++) {
      const PageText& t = texts[first_item[j] + l];
      // This is the first column after the text, so it can be compared directly with a field's
      // start plus its width.
      const int end = t.col + static_cast<int>(std::strlen(t.text));
      if (types[j] == ft_number) {
        EXPECT_EQ(end, f[j].data_col + f[j].width) << "column " << j;
      } else {
        EXPECT_EQ(t.col, f[j].data_col) << "column " << j;
      }
      for (int other = 5; other < 15; other++) {
        const PageText& o = texts[other];
        if (o.row == t.row && o.col > t.col) {
          // Since the end is the first free column, a strict comparison leaves at least one blank:
          // a heading that ends before column 20 allows the next one from column 21 on.
          EXPECT_LT(end, o.col) << t.text << " runs into " << o.text;
        }
      }
      EXPECT_LT(t.row, f[j].data_row);
    }
  // Five items come before the headings and the headings are items 5 to 14, so 15 in all. A text
  // added in front would shift the item numbers used above.
  EXPECT_EQ(text_count(texts), 15);
}

TEST(FormFields, QuestionPages) {
  // The screen and its number of boxes, with the page texts that belong to the question. The text
  // ranges include both ends, so 0 and -1 describe an empty range and its loop does not run.
  struct Case {
    int screen, boxes;
    int first_line, last_line;     // question lines of the hooks
    int lead_first, lead_last;     // lines shown when the explanation is entered
  };
  const Case cases[] = {
      {scr_q2, 2, 2, 5, 0, -1},  {scr_q3, 2, 2, 4, 0, -1},  {scr_q4, 2, 2, 4, 0, -1},
      {scr_q5, 2, 2, 3, 0, -1},  {scr_q6, 2, 2, 4, 7, 8},   {scr_q7a, 2, 2, 4, 0, -1},
      {scr_q7b, 2, 2, 3, 0, -1}, {scr_q8, 2, 2, 4, 0, -1},  {scr_q9, 2, 2, 4, 0, -1},
      {scr_q10, 3, 2, 4, 0, -1}, {scr_q11, 3, 2, 3, 0, -1}, {scr_q12, 2, 2, 3, 6, 8},
      {scr_q13, 2, 2, 3, 0, -1}, {scr_q14, 0, 2, 7, 0, -1},
  };
  for (const Case& c : cases) {
    const FieldDef* f = form_screens[c.screen].fields;
    // The screen number serves as the page number here, which holds for Menu A only.
    const PageText* texts = menu_a_pages[c.screen].texts;
    // The boxes come first and the explanation is the single field after them. Question 14 has no
    // boxes, so its explanation is field 0.
    ASSERT_EQ(form_screens[c.screen].count, c.boxes + 1) << "screen " << c.screen;
    for (int k = 0; k < c.boxes; k++) {
      // The first box starts the group and the rest continue it; a second field of type ft_choice
      // would start a new group, and the answers would no longer exclude each other.
      EXPECT_EQ(field_type(f[k]), k == 0 ? ft_choice : ft_continuation);
      EXPECT_EQ(int(f[k].width), 1);
      EXPECT_EQ(f[k].data_row, f[0].data_row);
    }
    if (c.boxes) {
      EXPECT_EQ(f[0].area, c.boxes == 3 ? 2 : keys_yes_no);   // key sets "123", Yes/No
    }
    const FieldDef& explain = f[c.boxes];
    EXPECT_EQ(field_type(explain), ft_text);
    EXPECT_NE(explain.area, 0) << "explanation is a text area";
    int n = text_count(texts);
    // The marker is at index n, so n must exceed the last line before the texts are read by index.
    ASSERT_GT(n, c.last_line);
    for (int i = c.first_line; i <= c.last_line; i++) EXPECT_EQ(texts[i].colour, 4);
    for (int i = c.lead_first; i <= c.lead_last; i++) {
      // The lead lines have the question's colour but stand above the explanation and not above
      // the boxes, so they are checked against the explanation's row.
      EXPECT_EQ(texts[i].colour, 4);
      EXPECT_LT(texts[i].row, explain.data_row);
    }
    // The question's own lines stand above the answer group.
    if (c.boxes) {
      EXPECT_LT(texts[c.last_line].row, f[0].data_row);
    }
  }
  // Continuation pages of questions 6 and 12: one area each.
  EXPECT_NE(form_screens[scr_q6_more].fields[0].area, 0);
  EXPECT_NE(form_screens[scr_q12_more].fields[0].area, 0);
}

// Six comparables of four fields fill the 24 fields of the screen. Comparable k starts at field
// 4k, with its address first.
TEST(FormFields, OriginalAppraisalComparables) {
  const FieldDef* f = form_screens[scr_original_2].fields;
  const PageText* texts = menu_b_pages[mb_original + 1].texts;
  const char* labels[4] = {"Address:", "City, State:", "Sale Date:", "Sale Price:"};
  for (int k = 0; k < 6; k++) {
    for (int j = 0; j < 4; j++) EXPECT_STREQ(field_label(f[4 * k + j]), labels[j]);
    const PageText& h = texts[original_comparable_heading_item + k];
    EXPECT_EQ(std::string(h.text), "Comparable No. " + std::to_string(k + 1));
    // The heading stands one row above the address label and in the same column; the offset shows
    // that heading items and field groups run in the same order.
    EXPECT_EQ(h.row + 1, f[4 * k].label_row);
    EXPECT_EQ(h.col, f[4 * k].label_col);
  }
  EXPECT_EQ(field_type(f[3]), ft_number);
}

TEST(FormFields, PhotoAndCustomPages) {
  for (int p = 0; p < 3; p++) {
    // The three photo screens follow each other in number, so one start value and an offset reach
    // them. Each has 43 fields: one text, two groups of three boxes, then texts from 7 to 42.
    const FieldDef* f = form_screens[scr_photo_1 + p].fields;
    EXPECT_EQ(field_type(f[0]), ft_text);
    for (int g = 0; g < 2; g++) {   // fields 1-3 and 4-6: three-box groups
      EXPECT_EQ(field_type(f[1 + 3 * g]), ft_choice);
      EXPECT_EQ(field_type(f[2 + 3 * g]), ft_continuation);
      EXPECT_EQ(field_type(f[3 + 3 * g]), ft_continuation);
    }
    for (int k = 7; k < 43; k++) EXPECT_EQ(field_type(f[k]), ft_text);
    // The pages show one set of texts, so a wording changed for one photo page changes for the
    // three of them.
    EXPECT_EQ(menu_b_pages[mb_photos + p].texts, menu_b_pages[mb_photos].texts);
  }
  const FieldDef* c = form_screens[scr_custom].fields;
  for (int k = 0; k < 20; k++) {
    EXPECT_EQ(c[k].type, 0x0F);
    // Twenty rows from 3 on end at row 22, the last one above the rows kept for messages.
    EXPECT_EQ(c[k].label_row, 3 + k);
    EXPECT_EQ(c[k].data_row, 3 + k);
    EXPECT_EQ(c[k].label_col, 2);
    // A label of 25 characters at column 2 ends at 26, which leaves a blank before the value at
    // 28. A value of 50 then ends at 77, inside the 80 columns.
    EXPECT_EQ(c[k].data_col, 28);
    EXPECT_EQ(int(c[k].width), 50);
    EXPECT_EQ(c[k].colour, 6);
    EXPECT_EQ(c[k].area, 0);
    EXPECT_STREQ(field_label(c[k]), "");
  }
}

TEST(FormFields, LabelsAndValueSlots) {
  // A reference into the live table, so the changes below must be taken back before the test ends.
  FieldDef& f = form_screens[scr_custom].fields[3];
  char label[26] = "Appraiser Licence";
  set_field_label(f, label);
  // Compares addresses: the field refers to the caller's buffer and does not copy it. The buffer
  // has to outlive its use as a label, so the empty label is set before this local array goes
  // away.
  EXPECT_EQ(field_label(f), label);
  set_field_label(f, "");
  EXPECT_STREQ(field_label(f), "");
  char buffer[51] = "value";
  EXPECT_EQ(field_value(f), nullptr);
  bind_field_value(f, buffer);
  EXPECT_EQ(field_value(f), buffer);
  // The neighbouring field must stay unbound, which shows that the slot belongs to the record and
  // not to the screen.
  EXPECT_EQ(field_value(form_screens[scr_custom].fields[4]), nullptr);
  // Unbinding brings the slot back to 0, the state that FieldRecordsKnowTheirReportNumber expects
  // to find in the tables.
  bind_field_value(f, nullptr);
  EXPECT_EQ(field_value(f), nullptr);
  EXPECT_EQ(int(f.value), 0);
  EXPECT_STREQ(field_label(form_screens[scr_custom].fields[20]), "");   // end marker
}

// ---------------------------------------------------------------------------------------
// Grid pages

TEST(FormGrids, GridPageTable) {
  struct Case {
    int screen, kind, page;
    // The first field of the subject, of comparables 1 to 3 and of the totals. An entry also ends
    // the column before it, so column c is the fields from start[c] up to, but not including,
    // start[c + 1].
    uint16_t start[5];
    // Positions in the page's text list, one heading for each of the four columns.
    uint16_t headings[4];
    // The section letters that show this grid, one for each set of comparables.
    const char* sections;
  };
  const Case cases[5] = {
      {scr_sf_grid_1, 0, 0, {0, 16, 48, 79, 110}, {7, 12, 16, 20}, "ABCD"},
      {scr_sf_grid_2, 0, 1, {0, 12, 36, 60, 84}, {7, 8, 9, 10}, "ABCD"},
      {scr_mf_grid_1, 1, 0, {0, 9, 21, 33, 45}, {2, 3, 4, 5}, "FGHI"},
      {scr_mf_grid_2, 1, 1, {0, 8, 28, 48, 68}, {1, 2, 3, 4}, "FGHI"},
      {scr_mf_grid_3, 1, 2, {0, 27, 65, 103, 141}, {1, 2, 3, 4}, "FGHI"},
  };
  for (int g = 0; g < 5; g++) {
    const GridPage& gp = grid_pages[g];
    const Case& c = cases[g];
    EXPECT_EQ(gp.fields, form_screens[c.screen].fields);
    EXPECT_EQ(grid_index_of(gp.fields), g);
    EXPECT_EQ(gp.kind, c.kind);
    // The pages start on set 0; the table itself holds a single entry for a grid page that four
    // sections share.
    EXPECT_EQ(gp.set, 0);
    EXPECT_EQ(gp.page_number, c.page);
    EXPECT_EQ(gp.end_mark, 0xFFFF);
    // Built with an explicit length of 4, so the check needs no NUL behind the letters.
    EXPECT_EQ(std::string(gp.column_sections, 4), c.sections);
    for (int i = 0; i < 5; i++) EXPECT_EQ(gp.column_start[i], c.start[i]);
    for (int i = 0; i < 4; i++) EXPECT_EQ(gp.heading_items[i], c.headings[i]);
    int count = form_screens[c.screen].count;
    // Totals: 13 computed fields of colour 8 from the footer start (none on the
    // multi-family first page).
    EXPECT_EQ(count, c.start[4] == 45 ? 45 : c.start[4] + 13);
    // The footer runs to the end of the page. On the first single-family page that is 110 to 122,
    // as 110 + 13 = 123. On the first multi-family page start and count are both 45, so the loop
    // does not run.
    for (int k = c.start[4]; k < count; k++) {
      EXPECT_EQ(field_type(gp.fields[k]), ft_computed);
      EXPECT_EQ(field_colour(gp.fields[k]), 8);
    }
    // Headings stand on the frame's top line over their columns.
    for (int col = 0; col < 4; col++) {
      const PageText& h = gp.texts[c.headings[col]];
      EXPECT_EQ(h.row, 1);
      // The limits start at the wrong ends, so the first field that counts sets both. Hidden
      // fields are left out because they take no visible place and their position would widen the
      // column.
      int lo = 80, hi = 0;
      for (int k = c.start[col]; k < c.start[col + 1]; k++)
        if (field_type(gp.fields[k]) != ft_hidden) {
          lo = std::min(lo, int(gp.fields[k].data_col));
          hi = std::max(hi, int(gp.fields[k].data_col + gp.fields[k].width - 1));
        }
      EXPECT_GE(h.col, lo) << "grid " << g << " column " << col;
      // Length minus 1 gives the heading's last column, matched against the last column of the
      // widest field. Both ends must lie within the column, so a heading cannot hang over its
      // neighbour.
      EXPECT_LE(h.col + int(strlen(h.text)) - 1, hi) << "grid " << g << " column " << col;
    }
    // Every Menu B page of these sections shows this grid page.
    for (int p = 0; menu_b_pages[p].section_key; p++)
      if (strchr(c.sections, menu_b_pages[p].section_key) && menu_b_pages[p].fields == gp.fields) {
        EXPECT_EQ(menu_b_pages[p].texts, gp.texts);
      }
  }
  // Five pages and then a null entry; loops over the grid pages stop at it.
  EXPECT_EQ(grid_pages[5].fields, nullptr);
  EXPECT_EQ(grid_index_of(form_screens[scr_subject].fields), -1);
}

// The subject-field maps of the grid shortcuts: for each row offset of a comparable
// column, the subject field it copies (-1 none). A mapped pair must be the same kind of
// field on the same screen row.
TEST(FormGrids, RowMapsPairFieldsOfTheSameRowAndType) {
  // The index is the row offset in a comparable's column. The value is the subject's field number
  // itself, because the subject's column starts at 0. In the first map offset 3 gives 2: in
  // comparable 2, which starts at 48, field 51 copies field 2.
  std::vector<std::vector<int>> maps = {
      {0, 1, -1, 2, 3, 4, -1, -1, -1, -1, 5, -1, 6, -1, 7, -1, 8, -1, 9, -1, 10, -1, 11, -1,
       12, 13, 14, -1, 15, -1, -1},
      {}, {0, 1, -1, -1, -1, 2, 3, 4, 5, 6, 7, 8},
      {-1, -1, -1, -1, 0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, -1, 7, -1},
      {0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9, -1, 10, 11, 12, 13, 14, -1, 15, 16, 17, 18, 19, -1},
  };
  // On the second single-family page offset 2k copies subject field k, and the offset after it has
  // no counterpart. Twelve such pairs give the 24 offsets of the column.
  for (int k = 0; k < 12; k++) maps[1].push_back(k), maps[1].push_back(-1);
  // Completes the last map in the same alternating way: 24 offsets from the list and 14 from here
  // make the 38 between 103 and 141.
  for (int k = 20; k <= 26; k++) maps[4].push_back(k), maps[4].push_back(-1);
  for (int g = 0; g < 5; g++) {
    const GridPage& gp = grid_pages[g];
    int lead = g == 0 ? 1 : 0;   // comparable 1's hidden leading field
    int width = gp.column_start[4] - gp.column_start[3];
    ASSERT_EQ(int(maps[g].size()), width) << "grid " << g;
    for (int c = 1; c <= 3; c++) {
      int first = gp.column_start[c] + (c == 1 ? lead : 0);
      // The comparables must be equally long for one map to serve them. On the first grid page
      // comparable 1 runs from 16 to 47, which is 32 fields; without its leading hidden one it has
      // 31, like the other two.
      ASSERT_EQ(gp.column_start[c + 1] - first, width) << "grid " << g << " comp " << c;
      for (int o = 0; o < width; o++) {
        const FieldDef& f = gp.fields[first + o];
        // Comparable 1 is the measure for the others, including the offsets that the map leaves
        // out, so columns that drift apart are noticed there as well.
        const FieldDef& first_comp = gp.fields[gp.column_start[1] + lead + o];
        EXPECT_EQ(f.type, first_comp.type) << "grid " << g << " comp " << c << " +" << o;
        EXPECT_EQ(int(f.width), int(first_comp.width)) << "grid " << g << " comp " << c << " +" << o;
        EXPECT_EQ(f.data_row, first_comp.data_row);
        int m = maps[g][o];
        if (m < 0) continue;
        const FieldDef& s = gp.fields[m];
        // A copied value must fit the kind of field it goes to, and the row check catches a map
        // that is off by one between two fields of the same kind.
        EXPECT_EQ(f.type, s.type) << "grid " << g << " +" << o << " <- " << m;
        EXPECT_EQ(f.data_row, s.data_row) << "grid " << g << " +" << o << " <- " << m;
      }
    }
  }
}

TEST(FormGrids, NamedGridFields) {
  const FieldDef* sf1 = grid_pages[0].fields;
  const FieldDef* mf1 = grid_pages[2].fields;
  const FieldDef* mf2 = grid_pages[3].fields;
  const FieldDef* mf3 = grid_pages[4].fields;
  struct Case { const FieldDef* page; int field, type, width, decimals; };
  // As before, -1 leaves a property open. The field numbers repeat by column: 20, 51 and 82 are
  // the same row in comparables 1 to 3, 31 apart.
  const Case cases[] = {
      {sf1, 2, ft_number, 12, 0},  {sf1, 20, ft_number, 10, 0}, {sf1, 51, ft_number, 10, 0},
      {sf1, 82, ft_number, 10, 0}, {sf1, 3, ft_computed, -1, 2}, {sf1, 21, ft_computed, -1, 2},
      {sf1, 52, ft_computed, -1, 2}, {sf1, 83, ft_computed, -1, 2},
      {sf1, 15, ft_number, 7, -1}, {sf1, 45, ft_number, 7, -1}, {sf1, 76, ft_number, 7, -1},
      {sf1, 107, ft_number, 7, -1}, {sf1, 47, ft_adjustment, 7, -1},
      {sf1, 78, ft_adjustment, 7, -1}, {sf1, 109, ft_adjustment, 7, -1},
      {sf1, 16, ft_hidden, 1, -1}, {sf1, 46, ft_hidden, -1, -1}, {sf1, 77, ft_hidden, -1, -1},
      {sf1, 108, ft_hidden, -1, -1}, {sf1, 12, -1, 4, -1}, {sf1, 13, -1, 2, -1},
      {sf1, 14, ft_right_text, 5, -1}, {sf1, 17, ft_text, 21, -1}, {sf1, 18, ft_text, 21, -1},
      {sf1, 111, ft_computed, -1, 0}, {sf1, 112, ft_computed, -1, 1},
      {sf1, 113, ft_computed, -1, 1},
      {mf1, 0, ft_text, 26, -1},   {mf1, 1, ft_text, 21, -1},   {mf1, 2, ft_number, 11, -1},
      {mf1, 14, ft_number, 8, -1}, {mf1, 26, ft_number, 8, -1}, {mf1, 38, ft_number, 8, -1},
      {mf1, 3, ft_computed, -1, 2}, {mf1, 5, ft_computed, -1, 2}, {mf1, 6, ft_computed, -1, -1},
      {mf1, 7, ft_computed, -1, -1}, {mf1, 15, ft_computed, -1, 2},
      {mf1, 17, ft_computed, -1, 2}, {mf1, 18, ft_computed, -1, -1},
      {mf1, 19, ft_computed, -1, -1}, {mf1, 12, -1, 1, -1}, {mf1, 13, ft_continuation, 1, -1},
      {mf2, 7, ft_number, 8, -1},  {mf2, 26, ft_number, 8, -1}, {mf2, 46, ft_number, 8, -1},
      {mf2, 66, ft_number, 8, -1}, {mf2, 27, ft_adjustment, 6, -1},
      {mf2, 47, ft_adjustment, 6, -1}, {mf2, 67, ft_adjustment, 6, -1},
      {mf2, 70, ft_computed, -1, 0}, {mf3, 142, ft_computed, -1, 0},
  };
  for (const Case& c : cases) {
    const FieldDef& f = c.page[c.field];
    if (c.type >= 0) {
      EXPECT_EQ(field_type(f), c.type) << grid_index_of(c.page) << "/" << c.field;
    }
    if (c.width >= 0) {
      EXPECT_EQ(int(f.width), c.width) << grid_index_of(c.page) << "/" << c.field;
    }
    if (c.decimals >= 0) {
      EXPECT_EQ(field_decimals_code(f), c.decimals) << grid_index_of(c.page) << "/" << c.field;
    }
  }
  // The furnished boxes form a single-choice group of two.
  EXPECT_TRUE(field_type(mf1[12]) == ft_choice || field_type(mf1[12]) == ft_check);
  // Hidden fields of the single-family first page are exactly 16, 46, 77, 108.
  std::vector<int> hidden;
  // Runs over the 123 fields of the page, so a further hidden field is found as surely as one that
  // is gone.
  for (int k = 0; k < 123; k++)
    if (field_type(sf1[k]) == ft_hidden) hidden.push_back(k);
  EXPECT_EQ(hidden, (std::vector<int>{16, 46, 77, 108}));
  // Adjustments: width 7 on the single-family pages, 6 on the multi-family ones, each
  // after its description (13 or 12 wide) except the living/building area rows.
  for (int g = 0; g < 5; g++)
    for (int k = 0; k < count_fields(grid_pages[g].fields); k++) {
      const FieldDef& f = grid_pages[g].fields[k];
      // The field before an adjustment is its description only where that is a text. In the area
      // rows a number precedes it, so the width of the description is not checked there.
      if (field_type(f) != ft_adjustment) continue;
      EXPECT_EQ(int(f.width), grid_pages[g].kind == 0 ? 7 : 6) << g << "/" << k;
      const FieldDef& d = grid_pages[g].fields[k - 1];
      if (field_type(d) == ft_text) {
        EXPECT_EQ(int(d.width), grid_pages[g].kind == 0 ? 13 : 12);
      }
    }
  // Unit rows of the third multi-family page: five apart in the subject column, six in
  // the comparables; rooms follow the units.
  for (int u = 0; u < 4; u++) {
    // Subject unit u takes the fields from 5u on. A comparable's unit has one field more, the
    // adjustment at its end, hence the step of 6.
    EXPECT_EQ(int(mf3[5 * u].width), 1);
    EXPECT_EQ(int(mf3[5 * u + 1].width), 2);
    EXPECT_EQ(mf3[5 * u + 3].type & 15, ft_right_text);
    EXPECT_EQ(int(mf3[5 * u + 3].width), 3);
    for (int c = 1; c <= 3; c++) {
      int s = grid_pages[4].column_start[c];
      // Comparable 1 starts at 27, so its second unit is at 33 and must stand on the row of
      // subject field 5. Otherwise the grid would set different units side by side.
      EXPECT_EQ(mf3[s + 6 * u].data_row, mf3[5 * u].data_row);
      EXPECT_EQ(int(mf3[s + 6 * u].width), 1);
      EXPECT_EQ(int(mf3[s + 6 * u + 1].width), 2);
      EXPECT_EQ(field_type(mf3[s + 6 * u + 5]), ft_adjustment);
    }
  }
}

TEST(FormGrids, AreaRowsShareTheirWritableHelpLine) {
  const FieldDef* sf1 = grid_pages[0].fields;
  // Compares pointers, not texts: the fields of the row must refer to one buffer, so that a change
  // to the text in it appears at each of them. An equal copy would fail.
  for (int k : {15, 45, 47, 76, 78, 107, 109}) EXPECT_EQ(field_label(sf1[k]), form_gla_row_label.text);
  const FieldDef* mf2 = grid_pages[3].fields;
  for (int k : {7, 26, 27, 46, 47, 66, 67}) EXPECT_EQ(field_label(mf2[k]), form_gba_row_label.text);
  std::string gla = form_gla_row_label.text, gba = form_gba_row_label.text;
  ASSERT_NE(gla.find("[GLA Adj. $______/SF]"), std::string::npos);
  ASSERT_NE(gba.find("[GBA Adj. $______/SF]"), std::string::npos);
  // Centred on the row when printed from the help position (row 23, column 2).
  size_t lead = gla.find_first_not_of(' ');
  size_t text = gla.size() - lead;
  // The label is printed from column 2, so its leading blanks must bring the text to the centre. A
  // text of 40 characters, for example, would need to start at column 20 and so have 18 blanks in
  // front.
  EXPECT_EQ(2 + lead, (80 - text) / 2);
  EXPECT_EQ(sf1[15].label_row, 23);
  EXPECT_EQ(sf1[15].label_col, 2);
}

TEST(FormGrids, MultiFamilyFirstPageShowsTheSecondPagesTotals) {
  // The totals of the second page are shown two rows lower on the first page, the
  // subject's price of the third page's totals one row lower; all inside the first
  // page's totals frame and clear of its own fields.
  const Box* frame = page_decoration(1, mb_mf_grid)->frame;
  // The checks below read the frame's sides, so the test stops if the page has none.
  ASSERT_NE(frame, nullptr);
  const FieldDef* mf1 = grid_pages[2].fields;
  const FieldDef* mf2 = grid_pages[3].fields;
  const FieldDef* mf3 = grid_pages[4].fields;
  std::vector<std::pair<int, const FieldDef*>> shown;
  // The second page's totals are the 13 fields 68 to 80; the first one is not shown here. Rows 18
  // and 19 become 20 and 21, and the price from the third page moves from row 20 to 21.
  for (int k = 69; k < 81; k++) shown.push_back({mf2[k].data_row + 2, &mf2[k]});
  shown.push_back({mf3[141].data_row + 1, &mf3[141]});
  EXPECT_EQ(mf2[69].data_row, 18);
  EXPECT_EQ(mf2[72].data_row, 19);
  EXPECT_EQ(mf3[141].data_row, 20);
  for (auto [row, f] : shown) {
    // Strict on the four sides, because a value on a side itself would overwrite the frame line.
    EXPECT_GT(row, frame->top);
    EXPECT_LT(row, frame->bottom);
    EXPECT_GT(f->data_col, frame->left);
    EXPECT_LT(f->data_col + f->width - 1, frame->right);
    // Goes over the 45 fields of the first page, so none of them may use a row that a borrowed
    // total takes.
    for (int k = 0; k < 45; k++) EXPECT_NE(mf1[k].data_row, row);
  }
}

// ---------------------------------------------------------------------------------------
// Page geometry: everything on the 80 x 25 screen, rows 23-24 left to the messages, no
// two fields or labels of a page on the same cell, page texts clear of them.

struct Cell { int row, col; };

// The cells draw_page blanks for a text area, with the '+' and '-' marks left of the
// following lines on ordinary pages.
std::vector<Cell> area_cells(const TextArea& a, bool grid) {
  std::vector<Cell> cells;
  // The first entry may be shorter than its line, so the smaller of the two is taken.
  int n = std::min<int>(a.first_len, a.first_width);
  for (int i = 0; i < n; i++) cells.push_back({a.first_row, a.first_col + i});
  int row = a.first_row + 1;
  // When the first entry is longer than its line, the rest goes on the next row before further
  // entries start. With a first line of 40, a first entry of 100, following lines of 76 and a size
  // of 252, the rows take 40, 60, 76 and 76.
  if (a.first_width < a.first_len) {
    if (!grid) cells.push_back({row, a.next_col - 1});
    for (int i = 0; i < a.first_len - a.first_width; i++) cells.push_back({row, a.next_col + i});
    row++;
  }
  int left = a.size - a.first_len;
  while (left > 0) {
    // The last row may be shorter than a full line, so only the cells still left of the size are
    // claimed.
    int w = std::min<int>(a.next_width, left);
    if (!grid) cells.push_back({row, a.next_col - 1});
    for (int i = 0; i < w; i++) cells.push_back({row, a.next_col + i});
    left -= w;
    row++;
  }
  return cells;
}

// Plays the page on a map of 80 x 25 cells. Fields and labels claim their cells first; the page
// texts and the frame lines are then compared with the finished map, so this order has to stay.
void check_page(const PageDef& page, const std::string& name) {
  bool grid = grid_index_of(page.fields) >= 0;
  // Holds the name of whatever claimed the cell, empty for a free one, so a clash can report both
  // sides.
  std::vector<std::vector<std::string>> owner(25, std::vector<std::string>(80));
  auto claim = [&](const std::vector<Cell>& cells, const std::string& what) {
    for (Cell c : cells) {
      // A failed assertion here leaves only the lambda: the remaining cells of this item are
      // skipped and the page's other items are still checked.
      ASSERT_TRUE(c.row >= 0 && c.row <= 22 && c.col >= 0 && c.col < 80)
          << name << ": " << what << " at " << c.row << "," << c.col;
      ASSERT_EQ(owner[c.row][c.col], "")
          << name << ": " << what << " overlaps " << owner[c.row][c.col] << " at " << c.row
          << "," << c.col;
      owner[c.row][c.col] = what;
    }
  };
  for (int k = 0; !is_field_end(page.fields[k]); k++) {
    const FieldDef& f = page.fields[k];
    std::string what = "field " + std::to_string(k);
    std::vector<Cell> cells;
    if (is_text_like(f) && f.area) {
      ASSERT_LT(f.area, form_text_area_count) << name << ": " << what;
      const TextArea& a = page.areas[f.area];
      // The size of the area and the width of the field describe the same text, one for drawing
      // and one for storing, so they must agree.
      EXPECT_EQ(int(a.size), int(f.width)) << name << ": " << what;
      EXPECT_EQ(a.first_row, f.data_row) << name << ": " << what;
      EXPECT_EQ(a.first_col, f.data_col) << name << ": " << what;
      // The first entry takes one row, or two when it is longer than its first line, and the
      // following entries start below it.
      EXPECT_EQ(a.next_row, a.first_row + (a.first_width < a.first_len ? 2 : 1));
      EXPECT_EQ(a.next_len, 2 * a.next_width);
      // Rounds up. With a size of 252, a first entry of 100 and lines of 76, the 152 characters
      // left fill exactly one entry of two lines, which makes 2 entries. One character more would
      // make 3.
      int entries = 1 + (a.size - a.first_len + 2 * a.next_width - 1) / (2 * a.next_width);
      EXPECT_LE(entries, 11 + 1) << name << ": " << what << " needs too many lines";
      cells = area_cells(a, grid);
    } else {
      for (int i = 0; i < f.width; i++) cells.push_back({f.data_row, f.data_col + i});
    }
    claim(cells, what);
    const char* label = field_label(f);
    // Grid labels claim no cells, since they are not drawn beside the field; the area rows, for
    // example, have theirs in the help line at row 23, column 2. Only their length is checked.
    if (grid) {
      EXPECT_LE(f.label_col + strlen(label), 78u) << name << ": " << what;
    } else if (label[0]) {
      std::vector<Cell> lc;
      for (size_t i = 0; i < strlen(label); i++) lc.push_back({f.label_row, f.label_col + int(i)});
      claim(lc, what + " label");
    }
  }
  // Texts look at the map without claiming cells, so they are compared with fields and labels but
  // not with each other.
  for (int i = 0; page.texts[i].colour != page_text_end; i++) {
    const PageText& t = page.texts[i];
    int len = int(strlen(t.text));
    EXPECT_TRUE(t.row <= 22 && t.col + len <= 80) << name << ": text " << i;
    for (int c = t.col; c < t.col + len && c < 80; c++)
      EXPECT_TRUE(t.row > 22 || owner[t.row][c].empty())
          << name << ": text " << i << " over " << owner[t.row][c] << " at " << int(t.row)
          << "," << c;
  }
  const Box& b = *page.frame;
  // A frame whose four sides are all 0 stands for a page without one, and there is nothing to
  // check.
  if (b.top + b.left + b.bottom + b.right) {
    EXPECT_TRUE(b.top < b.bottom && b.bottom <= 22 && b.left < b.right && b.right <= 79) << name;
    // The frame lines are free of fields: the frame is drawn first and never redrawn.
    for (int c = b.left; c <= b.right; c++) {
      EXPECT_EQ(owner[b.top][c], "") << name;
      EXPECT_EQ(owner[b.bottom][c], "") << name;
    }
  }
}

TEST(FormGeometry, EveryPageFitsTheScreenWithoutOverlaps) {
  for (int m = 0; m < 2; m++)
    for (int p = 0; form_menus[m].pages[p].section_key; p++) {
      // Puts menu letter, section key and page number together, as in "AG page 7", so a failure
      // can be traced to its table entry.
      std::string name = std::string(1, form_menus[m].letter) + form_menus[m].pages[p].section_key +
                         " page " + std::to_string(p);
      check_page(form_menus[m].pages[p], name);
    }
}

TEST(FormGeometry, DividersMeetFramesOrRules) {
  for (int m = 0; m < 2; m++)
    for (int p = 0; form_menus[m].pages[p].section_key; p++) {
      const PageDecoration* d = page_decoration(m, p);
      if (!d) continue;
      const Box& frame = *form_menus[m].pages[p].frame;
      for (int i = 0; i < d->divider_count; i++) {
        const Divider& v = d->dividers[i];
        if (v.kind == 1) {   // a horizontal tee line from the frame's left to its right side
          EXPECT_EQ(v.col, frame.left) << m << "/" << p;
          // For a horizontal line the length is the distance between the sides, so column plus
          // length is the right side itself. The vertical case below counts both end rows.
          EXPECT_EQ(v.col + v.length, frame.right) << m << "/" << p;
          EXPECT_TRUE(v.row > frame.top && v.row < frame.bottom) << m << "/" << p;
        } else {             // a vertical one from a frame line or rule to another
          // A line from row 2 with a length of 5 ends on row 6, not 7, because the first row is
          // counted too.
          int top = v.row, bottom = v.row + v.length - 1;
          // An end may meet the top or bottom of the frame or one of the page's horizontal
          // dividers. The whole list is searched, so the order of the dividers does not matter.
          auto on_line = [&](int row) {
            if (row == frame.top || row == frame.bottom) return true;
            for (int j = 0; j < d->divider_count; j++)
              if (d->dividers[j].kind == 1 && d->dividers[j].row == row) return true;
            return false;
          };
          EXPECT_TRUE(on_line(top) && on_line(bottom)) << m << "/" << p << " divider " << i;
          EXPECT_TRUE(v.col > frame.left && v.col < frame.right);
        }
      }
    }
}

// ---------------------------------------------------------------------------------------
// Addendum sections

TEST(FormAddenda, SectionsNameAddendumCapableFields) {
  // The order is that of the section table. The first and last entries, "1" and "2", are not field
  // identities and so are not looked up below.
  const char* identities[addendum_section_count] = {
      "1",      "AA-1-6", "AC-1-3", "AD-1-3", "AE-1-3", "AF-1-3", "AG-1-3",
      "AH-1-3", "AH-2-3", "AI-1-3", "AJ-1-3", "AK-1-4", "AL-1-4", "AM-1-3",
      "AO-1-3", "AP-1-1", "AQ-2-1", "BE-1-1", "BJ-1-1", "2"};
  for (int i = 0; i < addendum_section_count; i++) {
    const AddendumSection& a = addendum_sections[i];
    EXPECT_STREQ(a.identity, identities[i]);
    EXPECT_EQ(a.kind, 1);
    EXPECT_EQ(a.first_line, -1);
    // The list is divided in two halves of ten: entries 0 to 9 are group 1 and 10 to 19 are group
    // 2.
    EXPECT_EQ(a.group, i < 10 ? 1 : 2);
    EXPECT_EQ(a.expanded_handle, -1);
    EXPECT_EQ(a.writer[0], 0);   // first-line indent
    std::string text = addendum_list_texts[i];
    // These two entries have no field behind them, so only the first character of their list text
    // is compared, and the field checks are skipped.
    if (i == 0 || i == 19) {
      EXPECT_EQ(text[0], a.identity[0]);
      continue;
    }
    // The list text begins with the menu letter and section key of its field: AC for AC-1-3. Two
    // lists run side by side here, and this catches an entry added to only one of them.
    EXPECT_EQ(text.substr(0, 2), std::string(a.identity, 2));
    int screen = -1, field = -1;
    ASSERT_TRUE(find_field_identity(a.identity, &screen, &field)) << a.identity;
    const FieldDef& f = form_screens[screen].fields[field];
    EXPECT_EQ(field_type(f), ft_text) << a.identity;
    EXPECT_NE(f.area, 0) << a.identity << " is a text area";
  }
  // One entry behind the counted ones has a null identity as its end mark.
  EXPECT_EQ(addendum_sections[addendum_section_count].identity, nullptr);
}

}  // namespace
