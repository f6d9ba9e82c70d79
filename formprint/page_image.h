// Page images of the printed report, the field formats that fill them, the paper
// alignment pattern and the flat data files written for external print programs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/result.h"
#include "console/services.h"
#include "engine/form_tables.h"

// --- The page image ------------------------------------------------------------------------
// 85 rows of 105 bytes; columns 0..103 hold characters, and a finished row holds the
// new-line code right after its last non-blank character. Row 0 and column 0 are never
// printed.
constexpr int image_rows = 85;
constexpr int image_stride = 105;
constexpr int image_last_col = 103;
constexpr char image_newline = '\n';
extern char page_image[image_rows * image_stride];
inline char* image_at(int row, int col) { return page_image + image_stride * row + col; }

// Screens are counted as the print layout counts them: 1 is the subject screen (load
// table entry 0). These two convert between that count and the load table's.
constexpr uint8_t print_screen(int screen) { return static_cast<uint8_t>(screen + 1); }
constexpr int print_screen_index(int number) { return number - 1; }
constexpr int photo_screen_count = 3;   // the photo pages follow scr_photo_1
constexpr int is_print_photo_screen(int number) {
  return number >= print_screen(scr_photo_1) && number < print_screen(scr_photo_1 + photo_screen_count);
}
// A field's text from the report's own screens, loading the screen when needed; "" for a
// screen or field the form does not have. The page and token services' default.
const char* report_screen_text(int screen, int field);

enum entry_format : uint8_t {
  ff_plain = 0, ff_hidden = 1, ff_continued = 2, ff_end = 3,
  ff_centre = 10, ff_mark = 11, ff_thousands = 12, ff_default = 13, ff_percent = 14,
  ff_currency = 15, ff_trim_left = 16, ff_right = 17, ff_area = 18, ff_thousands_left = 19,
  ff_box_first = 51, ff_box_last = 60,
};

struct FFIELD {
  uint8_t row;       // 1..84
  int8_t scol;       // first column
  uint8_t ecol;      // last column
  uint8_t format;    // entry_format
  uint8_t screen;    // 1-based screen of the field
  uint8_t field;     // field index in that screen
};

struct FPAGE {
  const uint8_t* needed_list;   // 1-based screen numbers, 0 ends
  uint8_t formpage;
  char sec_letter;
  uint8_t lines;
  bool expando_f;
  uint8_t awt_index;
  const char* hdr;
};

struct PageTableEntry {
  const FFIELD* fields;   // ended by an ff_end entry
  const FPAGE* page;
};
constexpr int page_table_size = 21;   // index 1..20 usable
extern PageTableEntry page[page_table_size];
// Lays out the printed pages into page[1..15] (page_layout.cpp).
void build_page_layouts(void);

// What the page code reads from elsewhere; the defaults read the report's own screens
// (loading them) and the current printer definition's mark character and alignment commands.
struct PageImageServices {
  const char* (*field_text)(int screen, int field);   // 1-based screen, "" when none
  void (*load_needed)(const uint8_t* needed);         // 1-based list, 0 ends
  void (*unload_all)(void);
  int (*mark_char)(void);
  const char* (*align_command)(int which);            // ac_* below, "" when none
  int (*get_key)(void);
  int (*load_addenda)(void);                          // the addenda pages' rows: 1 known
};
enum align_command_kind { ac_start, ac_step, ac_mark, ac_end };
extern PageImageServices page_services;
inline constexpr ServiceSlot page_service_slots[] = {
    SERVICE_SLOT(PageImageServices, field_text),    SERVICE_SLOT(PageImageServices, load_needed),
    SERVICE_SLOT(PageImageServices, unload_all),    SERVICE_SLOT(PageImageServices, mark_char),
    SERVICE_SLOT(PageImageServices, align_command), SERVICE_SLOT(PageImageServices, get_key),
    SERVICE_SLOT(PageImageServices, load_addenda),
};
static_assert(slots_cover<PageImageServices>(page_service_slots));
void page_services_reset(void);   // every slot empty again
// The page image's services over the loaded report, as both print programs wire them.
extern const PageImageServices report_page_services;

// --- Building and printing a page ----------------------------------------------------------------
void clear_image(void);
void finish_image(void);
void mapstring(int row, int col, const char* text, int flen);
// Places the entries from list[0] to the end mark; entries of format 1 and 2 are skipped
// (continuations are reached through the entry before them).
void map_entries(const FFIELD* list);
void mappage(int n);
// mappage and then the image to the printer output with margin extra blanks; op_abandoned
// when the user stopped the printing (the stop flag is set then).
op_result print_page(int n, int margin);
// The rows the page print sends: for class 3 printers the last non-empty row, else the
// highest entry row.
int printed_rows(int n, int printer_class);

// --- Field formats --------------------------------------------------------------------------------
// The field's text formatted by entry format into out (at least 1001 bytes); the plus/minus
// formats write into the page image at once and leave out empty.
void formatit(const char* text, const FieldDef& field, int format, int width, char* out);
// The session block's default texts of a field: A (screen) and formatted B (print).
void default_text_a(const FieldDef& field, char* out);
void default_text_b(const FieldDef& field, char* out);
// Thousands separators on a number text fitting width; 0 when the text is left as it is.
int separate_thousands(char* text, int width);

// --- The alignment pattern -------------------------------------------------------------------------
// SPACE at an A command's prompt. Fatal on a left of 0 or a right past column 102.
void position_form(int left, int tries, int step, int mark1, int right, int mark2,
                   int line_feeds);

// --- Data export ----------------------------------------------------------------------------------
// A composed address line from its parts, cleaned of empty parts' separators.
void clean_composed(char* text);
void composed_line(int n, char* out, size_t size);
enum export_kind { export_print_data, export_comps_page_1, export_comps_page_2 };
// The lines of an export, "%s\n" each, in one text.
std::string export_text(int kind);
// Writes the export into path; op_failed when it cannot be created or written.
op_result write_export(int kind, const char* path);
// The photo page data file's lines for photo screen 38, 39 or 40 (counted from 1).
std::string photo_export_text(int screen);
// The token services' page data file beside the report ("!" as the extension's last
// letter): the extra comparables page of screen 21 or 27, or the photo page of screen
// 38-40 (counted from 1); op_failed for another screen or a file that cannot be written.
op_result write_page_data(int screen);

// Sets the page print, alignment and page data services of the interpreter and tokens.
void install_page_image(void);
