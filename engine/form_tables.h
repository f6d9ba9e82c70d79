// The compiled-in form of the "Residential Appraisal Field Review Report": its two menus,
// their page tables, every page's texts, fields, frame and text areas, the supplemental
// grid table, the screen grouping of the fields (the load table) and the addendum sections.
//
// Both programs read reports through these tables: a report stores the values of the 42
// screens in load-table order and, inside a screen, in field order, so the field counts
// and their order are part of the report file format.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/screen.h"   // Box, Divider

// ---------------------------------------------------------------------------------------
// Field records

// Field types: the low 4 bits of a FieldDef's type byte. The high 4 bits are the format
// code of the number formatter (it selects the zero text of the session block).
enum : uint8_t {
  ft_text = 0,            // text (single line or text area)
  ft_hot_box = 1,         // one character
  ft_check = 2,           // check group, several boxes may be marked
  ft_check_text = 3,      // check group whose first box may hold a free-text answer
  ft_continuation = 4,    // further box of the preceding check group
  ft_number = 5,
  ft_computed = 6,        // computed number, display only
  ft_computed_text = 7,   // computed text, display only
  ft_choice = 8,          // single-choice check group
  ft_adjustment = 9,      // signed number
  ft_code = 10,
  ft_key_char = 12,       // one character from the field's key set
  ft_right_text = 13,     // right-aligned text
  ft_hidden = 15,
};
constexpr uint8_t field_end_type = 0xFE;   // type byte of the record that ends an array
constexpr uint8_t page_text_end = 0xFE;    // colour byte of the item that ends a text list
// The key set of a check group that is a Yes/No pair: "12", and Y and N (either case)
// answer it as 1 and 2.
constexpr uint8_t keys_yes_no = 13;

// Number format codes (high nibble of the type byte) used by this form.
enum : uint8_t {
  fmt_number = 0,       // typed amounts, counts and areas
  fmt_adjustment = 1,   // grid adjustments
  fmt_computed = 2,     // computed ratios and totals
};

// The 15-byte field record. The two references that were a far and a near pointer are
// kept in their places as numbers: a 64-bit pointer does not fit and the record stays
// the one the rest of the system counts in. `label` is the field's number in the report
// (0-865, report order), which also selects its label text (field_label); `value` is
// that number + 1 while the field has a value buffer (bind_field_value), 0 otherwise.
#pragma pack(push, 1)
struct FieldDef {
  uint8_t label_row;
  uint8_t label_col;
  uint32_t label;      // field number in the report; field_label() gives the text
  uint8_t type;        // low nibble field type, high nibble format code; 0xFE ends
  uint8_t data_row;
  uint8_t data_col;
  uint16_t width;      // size of the value in characters
  uint8_t colour;      // low nibble colour of the value, high nibble decimals code
  uint8_t area;        // text-area index (text-like types) or key set (check groups)
  uint16_t value;      // value slot: field number + 1 while bound, 0 otherwise
};
#pragma pack(pop)
static_assert(sizeof(FieldDef) == 15);
static_assert(offsetof(FieldDef, label) == 2 && offsetof(FieldDef, type) == 6);
static_assert(offsetof(FieldDef, width) == 9 && offsetof(FieldDef, colour) == 11);
static_assert(offsetof(FieldDef, area) == 12 && offsetof(FieldDef, value) == 13);

inline int field_type(const FieldDef& f) { return f.type & 0x0F; }
inline int field_format_code(const FieldDef& f) { return f.type >> 4; }
inline int field_decimals_code(const FieldDef& f) { return f.colour >> 4; }
inline int field_colour(const FieldDef& f) { return f.colour & 0x0F; }
inline int is_field_end(const FieldDef& f) { return f.type == field_end_type; }
// Types 4, 6, 7 and 15 never receive the cursor.
inline int field_takes_cursor(const FieldDef& f) {
  int t = field_type(f);
  return t != ft_continuation && t != ft_computed && t != ft_computed_text && t != ft_hidden;
}

// Geometry of a text area (14 bytes). Entry 0 of the shared table is the scratch entry
// that the page code fills for single-line fields.
#pragma pack(push, 1)
struct TextArea {
  uint16_t size;           // characters
  uint8_t first_row;
  uint8_t first_col;
  uint16_t first_len;      // length of the first line
  uint16_t first_width;    // screen width of the first line (the rest goes on the next row)
  uint8_t next_row;        // row of the first following line
  uint8_t next_col;        // column of the following lines
  uint16_t next_len;       // length of each following line (two screen rows)
  uint16_t next_width;     // screen width of each following line
};
#pragma pack(pop)
static_assert(sizeof(TextArea) == 14);

// A fixed text of a page (or a menu screen). The list ends with colour 0xFE; an empty
// text prints nothing.
struct PageText {
  uint8_t row;
  uint8_t col;
  const char* text;
  uint8_t colour;
};

// One page of a menu's page table; the table ends with section key 0.
struct PageDef {
  char section_key;        // consecutive entries with the same key are one section
  const PageText* texts;
  FieldDef* fields;        // also identifies the page's screen in the load table
  const Box* frame;        // an all-zero box draws nothing
  TextArea* areas;         // the shared text-area table
};

struct MenuDef {
  const char* section_keys;    // in page-table order
  const char* trailing_keys;   // pages skipped when paging forward (none in this form)
  const char* linked_keys;     // sections paged as one walk (none in this form)
  const PageDef* pages;
  char letter;
};

// One page of a supplemental grid: where each column's fields and the totals lie.
struct GridPage {
  FieldDef* fields;            // null ends the table
  const PageText* texts;
  uint32_t reserved0;
  uint8_t set;                 // 0 for every page of this form
  uint8_t kind;                // 0 single-family, 1 multi-family
  uint16_t column_start[5];    // subject, comparables 1-3, footer
  uint16_t end_mark;           // 0xFFFF
  uint16_t heading_items[4];   // text items of the column headings
  uint8_t reserved1;
  char column_sections[4];     // "ABCD" or "FGHI"
  uint8_t page_number;         // page within the grid's sections
};

// One screen of the load table: one FieldDef array and where its values are.
struct LoadTableEntry {
  FieldDef* fields;            // null ends the table
  uint8_t resident;            // 1 while the screen's field buffers exist
  uint32_t swap_offset;        // slot in the screen swap file
  uint8_t expanded_group;      // expanded-memory block the screen belongs to
  int16_t expanded_handle;     // -1 when not kept in expanded memory
  uint8_t* expanded_address;   // where the values start in the mapped window
  const uint8_t* needed_list;  // further screens (number + 1) needed with it, 0-ended
};

// Addendum section: the addenda linked to one addendum-capable field, or the general
// beginning and ending addenda ("1" and "2").
struct AddendumSection {
  const char* identity;        // field identity "%c%c-%d-%d", or "1" / "2"; null ends
  uint8_t kind;                // 1 printed on a separate sheet, 2 comment section
  int16_t first_line;          // first line in the line pool, -1 none
  uint8_t resident;            // 1 while the section's group is in the line pool
  uint8_t group;               // sections 0-9 group 1, 10-19 group 2
  uint32_t swap_offset;        // slot of the group in the addendum swap file
  int16_t expanded_handle;     // -1 when not in expanded memory
  uint8_t writer[3];           // the addendum writer's bytes; writer[0] first-line indent
};

// ---------------------------------------------------------------------------------------
// Screens

constexpr int form_screen_count = 42;
constexpr int form_field_count = 866;

// Fields per screen, in load-table order (the report stores the screens in this order).
inline constexpr uint16_t form_screen_field_counts[form_screen_count] = {
    15, 30, 3, 3, 3, 3, 3, 1, 3, 3, 3, 3, 4, 4, 3, 1, 3, 1, 8, 3,   // Menu A
    123, 97, 1, 1, 1, 1,                                            // single-family grid
    45, 81, 154, 1, 1, 1, 1,                                        // multi-family grid
    26,                                                             // invoice
    18, 16,                                                         // letter, original 1
    24,                                                             // original 2
    43, 43, 43,                                                     // photo pages
    25, 20,                                                         // options, custom
};

// Screen numbers (0-based, load-table order).
enum FormScreen : uint8_t {
  scr_subject = 0, scr_sales_history = 1,
  scr_q2 = 2, scr_q3, scr_q4, scr_q5, scr_q6, scr_q6_more, scr_q7a, scr_q7b, scr_q8, scr_q9,
  scr_q10, scr_q11, scr_q12, scr_q12_more, scr_q13, scr_q14,
  scr_signature = 18, scr_client_use = 19,
  scr_sf_grid_1 = 20, scr_sf_grid_2 = 21, scr_sf_comments_1 = 22,
  scr_mf_grid_1 = 26, scr_mf_grid_2 = 27, scr_mf_grid_3 = 28, scr_mf_comments_1 = 29,
  scr_invoice = 33, scr_letter = 34, scr_original_1 = 35, scr_original_2 = 36,
  scr_photo_1 = 37, scr_options = 40, scr_custom = 41,
};

// Number of the screen's first field in the report.
constexpr int screen_first_field(int screen) {
  int n = 0;
  for (int s = 0; s < screen; s++) n += form_screen_field_counts[s];
  return n;
}
static_assert(screen_first_field(form_screen_count) == form_field_count);

// The screens' arrays and label tables, in load-table order.
struct ScreenInfo {
  FieldDef* fields;
  const char** labels;   // label text of each field; the custom page's are replaced
  uint16_t count;
  uint16_t first_field;  // number of its first field in the report
};
extern const ScreenInfo form_screens[form_screen_count];

// The load table: 42 entries and a terminating entry with a null field pointer.
extern LoadTableEntry load_table[form_screen_count + 1];

// Number of fields before the end marker.
int count_fields(const FieldDef* fields);
// Screen whose FieldDef array this is (the page identity of the screen table), or -1.
int screen_of_fields(const FieldDef* fields);
// Screen holding report field number n, or -1.
int screen_of_field_number(int n);
// The field's number in the report (report offset in values): screen's first + index.
inline int field_number(const FieldDef& f) { return (int)f.label; }
int report_field_number(int screen, int field);   // -1 when out of range

// Label text of a field ("" for none); set_field_label points it at another text (the
// custom field file's labels).
const char* field_label(const FieldDef& f);
void set_field_label(FieldDef& f, const char* text);

// The value buffer of a field: null while the field's screen is not resident.
char* field_value(const FieldDef& f);
void bind_field_value(FieldDef& f, char* buffer);   // null unbinds

// Bytes a screen's values may need: in the swap file (2 + width + 1 per field) and in
// expanded memory (width + 1 per field, plus 10 between screens).
uint32_t screen_swap_size(int screen);
uint32_t screen_expanded_size(int screen);

// Identity "%c%c-%d-%d" of field `field` of `screen` on the first page (Menu A, then
// Menu B) that shows the screen; 1 on success. `out` holds at least 16 bytes.
int field_identity(int screen, int field, char* out);
// The screen and field an identity names; 1 when it names an existing field.
int find_field_identity(const char* identity, int* screen, int* field);

// ---------------------------------------------------------------------------------------
// Menus, pages, grids

extern const char form_menu_letters[];   // "AB"
extern const MenuDef form_menus[2];
extern const PageDef menu_a_pages[];     // 20 pages and the end entry
extern const PageDef menu_b_pages[];     // 37 pages and the end entry
constexpr int menu_a_page_count = 20;
constexpr int menu_b_page_count = 37;

// Menu B page-table indices.
enum : uint8_t {
  mb_sf_grid = 0,        // sections A-D: pages 0-7, two per section
  mb_sf_comments = 8,    // E: 8-11
  mb_mf_grid = 12,       // F-I: 12-23, three per section
  mb_mf_comments = 24,   // J: 24-27
  mb_invoice = 28, mb_letter = 29, mb_original = 30, mb_photos = 32,
  mb_options = 35, mb_custom = 36,
};
constexpr int menu_a_signature_page = 18;   // the first "Q" page of Menu A

// The shared text-area table; entry 0 is the scratch entry.
extern TextArea form_text_areas[];
extern const int form_text_area_count;

// Supplemental grid pages: five entries and a terminating entry with null fields.
extern const GridPage grid_pages[6];
int grid_index_of(const FieldDef* fields);   // -1 when the page is not a grid page

// The labels of the living-area and building-area rows: all fields of such a row share
// one text, into which the area help line writes the current adjustment factor.
struct HelpLine { char text[77]; };
extern HelpLine form_gla_row_label;
extern HelpLine form_gba_row_label;

// Frames and dividers that prepare_grid_page draws on some pages, keyed by menu index and
// page-table index; null when the page has none.
struct PageDecoration {
  uint8_t menu;
  uint8_t page;
  const Box* frame;        // extra frame, or null
  const Divider* dividers;
  uint8_t divider_count;
};
const PageDecoration* page_decoration(int menu, int page);

// Original appraisal, second page: text items 2-7 are the headings "Comparable No. 1"
// to "Comparable No. 6" of the comparables of fields 4k ... 4k+3.
constexpr int original_comparable_heading_item = 2;

// ---------------------------------------------------------------------------------------
// Addendum sections

constexpr int addendum_section_count = 20;
extern AddendumSection addendum_sections[addendum_section_count + 1];
extern const char* const addendum_list_texts[addendum_section_count];
