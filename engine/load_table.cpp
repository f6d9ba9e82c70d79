// The screen table of the form (load_table and the screens' label tables), the shared
// text areas, the two menus, the addendum sections, and the pure look-ups over them.
#include <cstring>

#include "engine/form_build.h"

using namespace form_build;

// ---------------------------------------------------------------------------------------
// Text areas

TextArea form_text_areas[ta_count] = {
    //  size  first row/col  len  width  next row/col  len  width
    {0, 0, 0, 0, 0, 0, 0, 0, 0},                // scratch entry for single-line fields
    {249, 7, 21, 57, 57, 8, 16, 96, 48},        // Legal Description
    {564, 10, 28, 84, 36, 12, 16, 96, 48},      // explanation of a question
    {468, 12, 28, 84, 36, 14, 16, 96, 48},      // explanation under a longer question
    {960, 2, 16, 96, 48, 4, 16, 96, 48},        // a page of comments
    {660, 4, 28, 84, 36, 6, 16, 96, 48},        // review underwriter's comments
};
const int form_text_area_count = ta_count;

// ---------------------------------------------------------------------------------------
// Screens

#define SCREEN(s, name)                                                      \
  {name##_fields.data(), name##_labels.data(), form_screen_field_counts[s], \
   uint16_t(screen_first_field(s))}
// The position in this table is the screen number, and the number given to SCREEN must equal it:
// it also picks the field count and the form-wide number of the screen's first field. The load
// table below has to keep the same order.
const ScreenInfo form_screens[form_screen_count] = {
    SCREEN(0, subject),
    SCREEN(1, sales_history),
    SCREEN(2, q2),
    SCREEN(3, q3),
    SCREEN(4, q4),
    SCREEN(5, q5),
    SCREEN(6, q6),
    SCREEN(7, q6_more),
    SCREEN(8, q7a),
    SCREEN(9, q7b),
    SCREEN(10, q8),
    SCREEN(11, q9),
    SCREEN(12, q10),
    SCREEN(13, q11),
    SCREEN(14, q12),
    SCREEN(15, q12_more),
    SCREEN(16, q13),
    SCREEN(17, q14),
    SCREEN(18, signature),
    SCREEN(19, client_use),
    SCREEN(20, sf_grid_1),
    SCREEN(21, sf_grid_2),
    SCREEN(22, sf_comments_1),
    SCREEN(23, sf_comments_2),
    SCREEN(24, sf_comments_3),
    SCREEN(25, sf_comments_4),
    SCREEN(26, mf_grid_1),
    SCREEN(27, mf_grid_2),
    SCREEN(28, mf_grid_3),
    SCREEN(29, mf_comments_1),
    SCREEN(30, mf_comments_2),
    SCREEN(31, mf_comments_3),
    SCREEN(32, mf_comments_4),
    SCREEN(33, invoice),
    SCREEN(34, letter),
    SCREEN(35, original_1),
    SCREEN(36, original_2),
    SCREEN(37, photo_1),
    SCREEN(38, photo_2),
    SCREEN(39, photo_3),
    SCREEN(40, options),
    SCREEN(41, custom),
};
#undef SCREEN

namespace {
// Shared by every entry of the load table: a list whose first byte is already the 0 that ends it.
const uint8_t no_screens_needed[1] = {0};
}

// Every screen in expanded group 1 with no handle yet and an empty needed list; the swap
// offsets and expanded addresses are assigned when the work files are set up.
#define ENTRY(name) {name##_fields.data(), 0, 0, 1, -1, nullptr, no_screens_needed}
// Indexed by screen number like form_screens. Loops over it stop at the null fields pointer of the
// last entry, and the report's values are read and written in this order, so moving an entry
// changes the layout of the report file. A handle of -1 marks a screen that needs room in the swap
// file.
LoadTableEntry load_table[form_screen_count + 1] = {
    ENTRY(subject),       ENTRY(sales_history), ENTRY(q2),            ENTRY(q3),
    ENTRY(q4),            ENTRY(q5),            ENTRY(q6),            ENTRY(q6_more),
    ENTRY(q7a),           ENTRY(q7b),           ENTRY(q8),            ENTRY(q9),
    ENTRY(q10),           ENTRY(q11),           ENTRY(q12),           ENTRY(q12_more),
    ENTRY(q13),           ENTRY(q14),           ENTRY(signature),     ENTRY(client_use),
    ENTRY(sf_grid_1),     ENTRY(sf_grid_2),     ENTRY(sf_comments_1), ENTRY(sf_comments_2),
    ENTRY(sf_comments_3), ENTRY(sf_comments_4), ENTRY(mf_grid_1),     ENTRY(mf_grid_2),
    ENTRY(mf_grid_3),     ENTRY(mf_comments_1), ENTRY(mf_comments_2), ENTRY(mf_comments_3),
    ENTRY(mf_comments_4), ENTRY(invoice),       ENTRY(letter),        ENTRY(original_1),
    ENTRY(original_2),    ENTRY(photo_1),       ENTRY(photo_2),       ENTRY(photo_3),
    ENTRY(options),       ENTRY(custom),
    {nullptr, 0, 0, 0, -1, nullptr, nullptr},
};
#undef ENTRY

namespace {
// The value buffers of the fields whose screens are resident, by field number.
char* value_slots[form_field_count];

// Evaluated by the compiler: a screen with a field count of zero stops the build instead of giving
// a screen without a single valid field number.
constexpr int first_fields_ok() {
  for (int s = 0; s < form_screen_count; s++)
    if (form_screen_field_counts[s] == 0) return 0;
  return 1;
}
static_assert(first_fields_ok());
}  // namespace

// The end marker is not counted, and a null table counts as 0. A table without the marker would be
// read past its end.
int count_fields(const FieldDef* fields) {
  int n = 0;
  if (fields)
    while (!is_field_end(fields[n])) n++;
  return n;
}

// Compares addresses, not contents, so only the table registered in form_screens is found; a copy
// of it gives -1.
int screen_of_fields(const FieldDef* fields) {
  if (!fields) return -1;
  for (int s = 0; s < form_screen_count; s++)
    if (form_screens[s].fields == fields) return s;
  return -1;
}

// Walks forward until the next screen would start beyond n. With 5 and 7 fields on the first two
// screens, n = 5 passes screen 0 (the next starts at 5) and stops at screen 1 (the next starts at
// 12). The range check comes first because it is what bounds the walk.
int screen_of_field_number(int n) {
  if (n < 0 || n >= form_field_count) return -1;
  int s = 0;
  while (screen_first_field(s + 1) <= n) s++;
  return s;
}

// The reverse of screen_of_field_number, counting from 0 on both sides. The -1 for a bad screen or
// field also serves field_identity as its range check.
int report_field_number(int screen, int field) {
  if (screen < 0 || screen >= form_screen_count) return -1;
  if (field < 0 || field >= form_screen_field_counts[screen]) return -1;
  return screen_first_field(screen) + field;
}

// Label tables run parallel to the field tables, so the index is the form-wide number less that of
// the screen's first field. The result is never null: an unknown field or a missing label gives
// "".
const char* field_label(const FieldDef& f) {
  int s = screen_of_field_number(field_number(f));
  if (s < 0) return "";
  const char* text = form_screens[s].labels[field_number(f) - screen_first_field(s)];
  return text ? text : "";
}

// Keeps the pointer, not a copy, so the text must live as long as the label is in use. A field
// outside the form is ignored.
void set_field_label(FieldDef& f, const char* text) {
  int s = screen_of_field_number(field_number(f));
  if (s >= 0) form_screens[s].labels[field_number(f) - screen_first_field(s)] = text;
}

// The value member is a slot number counted from 1, so that 0 can mean no buffer: 1 reads
// value_slots[0].
char* field_value(const FieldDef& f) {
  if (f.value == 0 || f.value > form_field_count) return nullptr;
  return value_slots[f.value - 1];
}

// Sets the slot and the field's value member together; a null buffer clears both. The buffer still
// belongs to the caller, who must unbind it before freeing it, or field_value would go on handing
// out the old address.
void bind_field_value(FieldDef& f, char* buffer) {
  int n = field_number(f);
  if (n < 0 || n >= form_field_count) return;
  value_slots[n] = buffer;
  f.value = buffer ? uint16_t(n + 1) : 0;
}

// Each field takes its width plus 3 bytes, so widths 10 and 20 give 13 + 23 = 36. init_work_files
// adds these sizes up to place each screen in the swap file, so whatever reads or writes a slot
// must keep to the same layout. The screen number is not checked.
uint32_t screen_swap_size(int screen) {
  uint32_t size = 0;
  const FieldDef* f = form_screens[screen].fields;
  for (int k = 0; !is_field_end(f[k]); k++) size += 2 + f[k].width + 1;
  return size;
}

// Here a field takes only its width plus 1, after 10 bytes for the screen as a whole: widths 10
// and 20 give 10 + 11 + 21 = 42.
uint32_t screen_expanded_size(int screen) {
  uint32_t size = 10;
  const FieldDef* f = form_screens[screen].fields;
  for (int k = 0; !is_field_end(f[k]); k++) size += f[k].width + 1;
  return size;
}

// ---------------------------------------------------------------------------------------
// Menus and identities

const char form_menu_letters[] = "AB";
// Must stay in the order of form_menu_letters, because find_field_identity uses a letter's
// position there as the index here.
const MenuDef form_menus[2] = {
    {"ABCDEFGHIJKLMOPQ", "", "", menu_a_pages, 'A'},
    {"ABCDEFGHIJKLMOPQ", "", "", menu_b_pages, 'B'},
};

namespace {
// Writes no closing NUL and returns the place after the last digit, so the caller can go on from
// there.
char* write_number(char* out, int n) {   // n is 1-999
  if (n >= 100) *out++ = char('0' + n / 100);
  // Tests the whole number, not the digit, so that an inner zero is kept: 105 gives 1, then 10 %
  // 10 = 0, then 5.
  if (n >= 10) *out++ = char('0' + n / 10 % 10);
  *out++ = char('0' + n % 10);
  return out;
}
}  // namespace

// Builds menu letter, section key, page within the section and field, the last two counted from 1:
// "AH-2-3" is the third field on the second page of section H in menu A. The first page that shows
// the screen wins, menu A before B. out needs 11 bytes for two three-digit numbers and is left
// alone when the result is 0.
int field_identity(int screen, int field, char* out) {
  if (report_field_number(screen, field) < 0) return 0;
  for (const MenuDef& menu : form_menus) {
    const PageDef* pages = menu.pages;
    for (int p = 0; pages[p].section_key; p++) {
      if (pages[p].fields != form_screens[screen].fields) continue;
      int page_number = 0;
      // Counts the pages just before this one with the same key, so a section's pages must stand
      // together. If pages 5, 6 and 7 share a key and 4 does not, page 7 counts two and is written
      // as 3. The first test keeps the look back from going before page 0.
      while (p - page_number > 0 && pages[p - page_number - 1].section_key == pages[p].section_key)
        page_number++;
      char* o = out;
      *o++ = menu.letter;
      *o++ = pages[p].section_key;
      *o++ = '-';
      o = write_number(o, page_number + 1);
      *o++ = '-';
      o = write_number(o, field + 1);
      *o = 0;
      return 1;
    }
  }
  return 0;
}

namespace {
// Reads a decimal number of 1-3 digits; 0 when there is none.
int read_number(const char*& s) {
  // Moves s past the digits it takes. A fourth digit is left in place, so the caller's check for a
  // dash or the end of the text then refuses the identity.
  int n = 0, digits = 0;
  while (*s >= '0' && *s <= '9' && digits < 3) n = n * 10 + (*s++ - '0'), digits++;
  return digits ? n : 0;
}
}  // namespace

// Takes apart what field_identity writes and gives back screen and field counted from 0. Both are
// set only on success, and anything after the field number is refused.
int find_field_identity(const char* identity, int* screen, int* field) {
  if (!identity || !identity[0] || !identity[1] || identity[2] != '-') return 0;
  const char* letter = strchr(form_menu_letters, identity[0]);
  // strchr also matches the NUL that ends the letters, and that position would index past the two
  // menus.
  if (!letter || identity[0] == 0) return 0;
  const MenuDef& menu = form_menus[letter - form_menu_letters];
  char key = identity[1];
  const char* s = identity + 3;
  int page = read_number(s);
  if (page < 1 || *s++ != '-') return 0;
  int number = read_number(s);
  if (number < 1 || *s != 0) return 0;
  int p = 0;
  while (menu.pages[p].section_key && menu.pages[p].section_key != key) p++;
  if (!menu.pages[p].section_key) return 0;
  // For "AH-2-3" this steps once from the first H page, and the page reached must still be H. The
  // closing entry's key of 0 never matches, so the walk cannot leave the table.
  for (int k = 1; k < page; k++)
    if (menu.pages[++p].section_key != key) return 0;
  int sc = screen_of_fields(menu.pages[p].fields);
  if (sc < 0 || number > form_screen_field_counts[sc]) return 0;
  *screen = sc;
  *field = number - 1;
  return 1;
}

// ---------------------------------------------------------------------------------------
// Dividers and frames drawn by prepare_grid_page

namespace {
// Looked up by menu (0 is A, 1 is B) and page. Pages 12 to 23 of menu B run in threes, with the
// totals frame on the first of each. Those page numbers are written out, so they must be changed
// by hand if pages are inserted before them.
const PageDecoration decorations[] = {
    {0, menu_a_signature_page, nullptr, signature_dividers, 1},
    {1, 0, nullptr, sf_grid_dividers, 6},  {1, 1, nullptr, sf_grid_dividers, 6},
    {1, 2, nullptr, sf_grid_dividers, 6},  {1, 3, nullptr, sf_grid_dividers, 6},
    {1, 4, nullptr, sf_grid_dividers, 6},  {1, 5, nullptr, sf_grid_dividers, 6},
    {1, 6, nullptr, sf_grid_dividers, 6},  {1, 7, nullptr, sf_grid_dividers, 6},
    {1, 12, &mf_totals_frame, mf_grid_1_dividers, 5},
    {1, 13, nullptr, mf_grid_2_dividers, 5}, {1, 14, nullptr, mf_grid_3_dividers, 5},
    {1, 15, &mf_totals_frame, mf_grid_1_dividers, 5},
    {1, 16, nullptr, mf_grid_2_dividers, 5}, {1, 17, nullptr, mf_grid_3_dividers, 5},
    {1, 18, &mf_totals_frame, mf_grid_1_dividers, 5},
    {1, 19, nullptr, mf_grid_2_dividers, 5}, {1, 20, nullptr, mf_grid_3_dividers, 5},
    {1, 21, &mf_totals_frame, mf_grid_1_dividers, 5},
    {1, 22, nullptr, mf_grid_2_dividers, 5}, {1, 23, nullptr, mf_grid_3_dividers, 5},
    {1, mb_letter, nullptr, letter_dividers, 2},
    {1, mb_photos, nullptr, photo_dividers, 3},
    {1, mb_photos + 1, nullptr, photo_dividers, 3},
    {1, mb_photos + 2, nullptr, photo_dividers, 3},
};
}  // namespace

// Gives null for a page without an entry; otherwise the result points into the constant table and
// is not to be freed.
const PageDecoration* page_decoration(int menu, int page) {
  for (const PageDecoration& d : decorations)
    if (d.menu == menu && d.page == page) return &d;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Addendum sections: the general addenda "1" and "2" and the addendum-capable fields.

#define SECTION(identity, group) {identity, 1, -1, 0, group, 0, -1, {0, 0, 0}}
// Sections of one group share one block of addendum_group_size bytes in the swap file, at (group -
// 1) times that size, so group 1 starts at 0. init_work_files empties a group through its first
// section here, and loops end at the null identity.
AddendumSection addendum_sections[addendum_section_count + 1] = {
    SECTION("1", 1),       SECTION("AA-1-6", 1), SECTION("AC-1-3", 1), SECTION("AD-1-3", 1),
    SECTION("AE-1-3", 1),  SECTION("AF-1-3", 1), SECTION("AG-1-3", 1), SECTION("AH-1-3", 1),
    SECTION("AH-2-3", 1),  SECTION("AI-1-3", 1), SECTION("AJ-1-3", 2), SECTION("AK-1-4", 2),
    SECTION("AL-1-4", 2),  SECTION("AM-1-3", 2), SECTION("AO-1-3", 2), SECTION("AP-1-1", 2),
    SECTION("AQ-2-1", 2),  SECTION("BE-1-1", 2), SECTION("BJ-1-1", 2), SECTION("2", 2),
    {nullptr, 0, -1, 0, 0, 0, -1, {0, 0, 0}},
};
#undef SECTION

// Runs parallel to addendum_sections: entry 8 is "AH-2-3" there and 7. (b) here. It has no closing
// null, so it must be walked by addendum_section_count.
const char* const addendum_list_texts[addendum_section_count] = {
    "1. <Beginning Addenda>",
    "AA. Legal Description",
    "AC. 2.  Overall Description of Neighborhood",
    "AD. 3.  Overall Description of Site",
    "AE. 4.  Overall Description of Improvements",
    "AF. 5.  Differences Between Subject and Comps",
    "AG. 6.  Comps Not Representative of Subject Market",
    "AH. 7.  (a) Sales Data Information Not Confirmed",
    "AH. 7.  (b) Comparables Not Closed",
    "AI. 8.  Specific Data for Comparalbles.",
    "AJ. 9.  Individual Adjustments to Comparables",
    "AK. 10. Comparables Rentals and Expense Data",
    "AL. 11. Project Description",
    "AM. 12. Comments on Market Value",
    "AO. 13. Change in Base Economy",
    "AP. 14. Cooperative Unit Comments",
    "AQ. 15. Review Underwriter's Comments",
    "BE. Single Family Supplemental Data Comments",
    "BJ. Multi-Family Supplemental Data Comments",
    "2. <Ending Addenda>",
};
