// The print layout of every printed page: where each field goes on the 103 x 84 paper
// (the page table of page_image.h) and the backdrop under the values (title, section
// heads, question texts, labels and rules), so that a printer able to draw can put the
// form beneath the values. Also the addenda pages' text, read from the report's
// addendum file.
#pragma once
#include <cstddef>
#include <cstdint>

// Pages of the PAK P command.
enum print_page_number {
  pp_review_1 = 1, pp_review_2 = 2, pp_sf_grid = 3, pp_mf_grid = 4, pp_invoice = 5,
  pp_letter = 6, pp_original = 7, pp_photo_first = 8, pp_photo_last = 10,
  pp_addenda_first = 11, pp_addenda_last = 15, pp_last = 15,
};
constexpr int addenda_page_count = pp_addenda_last - pp_addenda_first + 1;
constexpr int addenda_rows_per_page = 80;
constexpr int addenda_first_row = 4;     // rows 4..83 of an addenda page
constexpr int addenda_line_max = 80;     // characters of an addendum line

// A backdrop item: a text from (row, col) on, or a rule of length cells across from
// (row, col) or down from (row, col).
enum backdrop_kind : uint8_t { bk_text, bk_heading, bk_rule_across, bk_rule_down };
struct BackdropItem {
  uint8_t kind;
  uint8_t row, col;
  uint8_t length;     // cells the item covers (across, or down for bk_rule_down)
  const char* text;   // texts only
};
struct PageBackdrop {
  const BackdropItem* items;
  int count;
};
// The backdrop of printed page n (1..pp_last); empty for other numbers.
PageBackdrop page_backdrop(int n);

// --- The addenda pages ----------------------------------------------------------------------
// The rows of the addenda pages from an addendum file's bytes: for every section with
// text, in order, its name, its lines and an empty row between sections. The report's
// addenda in formprint's memory are not touched. Returns the number of rows.
int read_addenda_rows(const uint8_t* data, size_t size);
// Reads the report's own addendum file once per run (read only); 1 when rows are known
// (an absent file gives no rows).
int load_report_addenda(void);
void forget_addenda_rows(void);
int addenda_row_count(void);
const char* addenda_row(int k);   // "" past the end
// Page k (1..5) of the addenda holds text.
int addenda_page_has_text(int k);
// Puts addenda page k's rows into the page image.
void map_addenda_page(int k);
