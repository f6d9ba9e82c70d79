// The print layout: the entries of every printed page and the backdrop beneath them.
//
// The paper has 84 rows of 102 usable columns. Every page starts with the file number
// at columns 82-96 of row 1 (row 2 on the single-family grid). The review report's two
// pages stack the form's questions, each as its question text, the answer boxes and the
// explanation wrapped over continuation rows. The grid pages put the labels in columns
// 1-13, the subject in 15-27 and the comparables in 29-50, 52-73 and 75-96, so that the
// net adjustment of each comparable lands in the amount columns of its plus/minus boxes.
// The other pages keep the layout of their screen, moved down two rows.
#include "formprint/page_layout.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "console/files.h"
#include "console/strings.h"
#include "engine/addenda.h"
#include "engine/form_tables.h"
#include "engine/report_file.h"
#include "formprint/page_image.h"
#include "platform/dos_files.h"

PageTableEntry page[page_table_size];

namespace {

constexpr int last_col = 102;
constexpr int entries_max = 400;
constexpr int backdrop_max = 300;

struct Layout {
  FFIELD entries[entries_max];
  int n;
  BackdropItem items[backdrop_max];
  int b;
  int row;   // the next free row of a flowing layout
};
Layout layouts[pp_last + 1];

// Wrapped and joined texts of the backdrop.
char text_pool[24000];
size_t pool_used;

const char* keep(const char* s, size_t n) {
  if (pool_used + n + 1 > sizeof text_pool) return "";
  char* out = text_pool + pool_used;
  memcpy(out, s, n);
  out[n] = 0;
  pool_used += n + 1;
  return out;
}

const FieldDef& fdef(int screen, int field) {
  return form_screens[print_screen_index(screen)].fields[field];
}
int fwidth(int screen, int field) { return fdef(screen, field).width; }

void entry(Layout& L, int row, int scol, int ecol, int format, int screen, int field) {
  if (L.n < entries_max - 1)
    L.entries[L.n++] = FFIELD{uint8_t(row), int8_t(scol), uint8_t(ecol), uint8_t(format),
                              uint8_t(screen), uint8_t(field)};
}

void item(Layout& L, int kind, int row, int col, int length, const char* text) {
  if (L.b < backdrop_max && length > 0)
    L.items[L.b++] = BackdropItem{uint8_t(kind), uint8_t(row), uint8_t(col), uint8_t(length), text};
}
void text(Layout& L, int row, int col, const char* s, int kind = bk_text) {
  int n = int(strlen(s));
  if (col + n - 1 > last_col) n = last_col - col + 1;
  item(L, kind, row, col, n, s);
}
void rule_across(Layout& L, int row, int col, int length) { item(L, bk_rule_across, row, col, length, nullptr); }
void rule_down(Layout& L, int row, int col, int length) { item(L, bk_rule_down, row, col, length, nullptr); }

// The format a field prints with on the form's pages: boxes as the mark character,
// right-aligned texts right-justified.
int natural_format(int screen, int field) {
  int t = field_type(fdef(screen, field));
  if (t == ft_hidden) return ff_hidden;
  if ((t >= ft_hot_box && t <= ft_continuation) || t == ft_choice) return ff_mark;
  if (t == ft_right_text) return ff_right;
  return ff_plain;
}

// The file number that heads every page.
void header(Layout& L, int row, const char* title) {
  text(L, row, 1, title, bk_heading);
  text(L, row, 73, "File No.");
  entry(L, row, 82, 96, ff_plain, print_screen(scr_subject), 0);
}

// A paragraph wrapped into rows of width columns from col; the rows it took.
int paragraph(Layout& L, int row, int col, const char* s, int width = last_col) {
  int rows = 0;
  while (*s) {
    while (*s == ' ') s++;
    int n = int(strlen(s));
    if (!n) break;
    int cut = n;
    if (n > width) {
      cut = width;
      while (cut > 0 && s[cut] != ' ') cut--;
      if (cut == 0) cut = width;
    }
    int shown = cut;
    while (shown > 0 && s[shown - 1] == ' ') shown--;
    text(L, row + rows, col, keep(s, size_t(shown)));
    rows++;
    s += cut;
  }
  return rows;
}

// The texts of a page (colour 4 items in column col of rows first..last) joined into
// one paragraph.
const char* joined(const PageText* texts, int first, int last, int col) {
  char buf[1200];
  size_t n = 0;
  buf[0] = 0;
  for (const PageText* t = texts; t->colour != page_text_end; t++) {
    if (t->colour != 4 || t->col != col || t->row < first || t->row > last) continue;
    const char* s = skip_blanks(t->text);
    if (n && n < sizeof buf - 1) buf[n++] = ' ';
    size_t len = strnlen(s, sizeof buf - 1 - n);
    memcpy(buf + n, s, len);
    n += len;
    buf[n] = 0;
  }
  return keep(buf, n);
}

// A labelled field from col on; the column after it.
int labelled(Layout& L, int row, int col, const char* label, int screen, int field, int format) {
  int n = int(strlen(label));
  if (n) {
    text(L, row, col, label);
    col += n + 1;
  }
  int w = fwidth(screen, field);
  entry(L, row, col, col + w - 1, format, screen, field);
  return col + w + 2;
}

// Labelled fields left to right, a new row when the next does not fit; L.row moves past.
void flow(Layout& L, int screen, std::initializer_list<int> fields, int format = -1) {
  int col = 1;
  for (int f : fields) {
    const char* label = field_label(fdef(screen, f));
    int need = int(strlen(label)) + 1 + fwidth(screen, f);
    if (col > 1 && col + need - 1 > last_col) {
      L.row++;
      col = 1;
    }
    col = labelled(L, L.row, col, label, screen, f, format < 0 ? natural_format(screen, f) : format);
  }
  L.row++;
}

// A text area: the label and its first line from col, then lines - 1 full rows.
void area(Layout& L, int col, const char* label, int screen, int field, int lines) {
  int n = int(strlen(label));
  if (n) {
    text(L, L.row, col, label);
    col += n + 1;
  }
  entry(L, L.row, col, last_col, ff_plain, screen, field);
  for (int i = 1; i < lines; i++) entry(L, L.row + i, 1, last_col, ff_continued, screen, field);
  L.row += lines;
}

// Answer boxes: "Yes [x]" and so on from col; the column after them.
int boxes(Layout& L, int row, int col, int screen, int first, const char* const* captions, int count) {
  for (int i = 0; i < count; i++) {
    int n = int(strlen(captions[i]));
    text(L, row, col, captions[i]);
    text(L, row, col + n + 1, "[");
    entry(L, row, col + n + 2, col + n + 2, ff_mark, screen, first + i);
    text(L, row, col + n + 3, "]");
    col += n + 6;
  }
  return col;
}

// A question page of the review report (screen counted from 0): its question text,
// the answer boxes, the explanation over `lines` rows.
void question(Layout& L, int screen0, int lines) {
  static const char* const answers[3] = {"Yes", "No", "N/A"};
  int s = print_screen(screen0);
  const PageText* texts = menu_a_pages[screen0].texts;
  L.row += paragraph(L, L.row, 1, joined(texts, 2, 11, 2));
  int count = form_screen_field_counts[screen0];
  int col = boxes(L, L.row, 1, s, 0, answers, count - 1);
  area(L, col, field_label(fdef(s, count - 1)), s, count - 1, lines);
}

// The continuation page of a question: one text area.
void continued(Layout& L, int screen0, int lines) {
  area(L, 1, "Continued:", print_screen(screen0), 0, lines);
}

void build_review_1(Layout& L) {
  header(L, 1, "RESIDENTIAL APPRAISAL FIELD REVIEW REPORT");
  text(L, 2, 1, "SUBJECT", bk_heading);
  L.row = 3;
  const int subject = print_screen(scr_subject);
  flow(L, subject, {1, 2, 3, 4});
  area(L, 1, field_label(fdef(subject, 5)), subject, 5, 3);
  flow(L, subject, {6, 7, 8, 9, 10, 11, 12, 13, 14});
  // 1. Sales and refinance history: five rows under column headings.
  L.row += paragraph(L, L.row, 1, joined(menu_a_pages[scr_sales_history].texts, 3, 5, 2));
  static const int cols[6] = {1, 16, 28, 42, 59, 83};
  static const char* const heads[6] = {"Recording Date", "Sales Price", "Asking Price",
                                       "Mortgage Amount", "Grantor/Grantee", "Data Source"};
  for (int c = 0; c < 6; c++) text(L, L.row, cols[c], heads[c], bk_heading);
  L.row++;
  for (int k = 0; k < 5; k++, L.row++)
    for (int c = 0; c < 6; c++) {
      int f = 6 * k + c;
      const int history = print_screen(scr_sales_history);
      entry(L, L.row, cols[c], cols[c] + fwidth(history, f) - 1, ff_plain, history, f);
    }
  question(L, scr_q2, 5);
  question(L, scr_q3, 5);
  question(L, scr_q4, 5);
  question(L, scr_q5, 5);
  question(L, scr_q6, 4);
  continued(L, scr_q6_more, 8);
  question(L, scr_q7a, 5);
  question(L, scr_q7b, 5);
}

void build_review_2(Layout& L) {
  header(L, 1, "RESIDENTIAL APPRAISAL FIELD REVIEW REPORT (continued)");
  L.row = 2;
  question(L, scr_q8, 5);
  question(L, scr_q9, 5);
  question(L, scr_q10, 5);
  question(L, scr_q11, 5);
  question(L, scr_q12, 5);
  continued(L, scr_q12_more, 7);
  question(L, scr_q13, 5);
  question(L, scr_q14, 7);
  // Reviewer's signature.
  const int sig = print_screen(scr_signature);
  text(L, L.row++, 1, "REVIEWER'S SIGNATURE", bk_heading);
  L.row += paragraph(L, L.row, 1, joined(menu_a_pages[scr_signature].texts, 3, 5, 2));
  flow(L, sig, {0, 1});
  int col = labelled(L, L.row, 1, field_label(fdef(sig, 2)), sig, 2, ff_right);
  col = labelled(L, L.row, col, field_label(fdef(sig, 3)), sig, 3, ff_plain);
  labelled(L, L.row, col, field_label(fdef(sig, 4)), sig, 4, ff_plain);
  L.row++;
  static const char* const inspected[2] = {"Did", "Did Not"};
  const char* lead = "Inspection of the subject property:";
  text(L, L.row, 1, lead);
  col = boxes(L, L.row, int(strlen(lead)) + 3, sig, 5, inspected, 2);
  labelled(L, L.row, col, field_label(fdef(sig, 7)), sig, 7, ff_right);
  L.row++;
  // Client use only.
  const int client = print_screen(scr_client_use);
  text(L, L.row, 1, "CLIENT USE ONLY", bk_heading);
  text(L, L.row, 18, "To be completed by the client's review underwriter.");
  L.row++;
  area(L, 1, field_label(fdef(client, 0)), client, 0, 10);
  col = labelled(L, L.row, 1, field_label(fdef(client, 1)), client, 1, ff_plain);
  labelled(L, L.row, col, field_label(fdef(client, 2)), client, 2, ff_right);
  L.row++;
}

// --- The grid pages -------------------------------------------------------------------------

constexpr int grid_label_col = 1;
constexpr int grid_subject_col = 14;       // paper column of screen column 0 of the subject
constexpr int grid_subject_last = 27;
constexpr int grid_comp_col[3] = {29, 52, 75};
constexpr int grid_rules[3] = {28, 51, 74};

// A grid field at its paper place: subject fields keep their screen offset from column
// 14; comparable fields their offset from the column start, the adjustment (at offset
// adj) moved to the right edge of the amount columns.
struct GridMap {
  int screen;                 // counted from 1
  const int* comp_screen_col; // screen column of each comparable column
  int adj;                    // screen offset of the adjustment in a comparable column
  int adj_paper;              // its paper offset
  int row_offset;             // paper row = screen row + offset, unless rows says else
  const int* rows;            // paper row by screen row, or null
  int number_format;          // of typed and computed numbers
};

int paper_row(const GridMap& m, int screen_row) { return m.rows ? m.rows[screen_row] : screen_row + m.row_offset; }

// Places fields first..last of a grid screen; column c of the screen's grid page is
// given as its field range.
void grid_fields(Layout& L, const GridMap& m, int first, int last, int column) {
  for (int f = first; f <= last; f++) {
    const FieldDef& d = fdef(m.screen, f);
    int row = paper_row(m, d.data_row);
    int w = d.width;
    int scol;
    if (column == 0) {
      scol = grid_subject_col + d.data_col;
    } else {
      int dx = d.data_col - m.comp_screen_col[column - 1];
      scol = grid_comp_col[column - 1] + (dx >= m.adj ? m.adj_paper + dx - m.adj : dx);
    }
    int format = natural_format(m.screen, f);
    if (format == ff_plain && (field_type(d) == ft_number || field_type(d) == ft_computed))
      format = m.number_format;
    entry(L, row, scol, scol + w - 1, format, m.screen, f);
  }
}

void grid_columns(Layout& L, const GridMap& m, const GridPage& g) {
  for (int c = 0; c < 4; c++) grid_fields(L, m, g.column_start[c], g.column_start[c + 1] - 1, c);
}

void row_labels(Layout& L, const GridMap& m, const char* const* labels, int first_screen_row, int count) {
  for (int i = 0; i < count; i++)
    if (labels[i][0]) text(L, paper_row(m, first_screen_row + i), grid_label_col, labels[i]);
}

// The totals: net amounts with their plus/minus boxes on row net_row, the gross and net
// percentages on the two rows below, the adjusted prices on the third. Formats: the net
// amount's, the first box's, the gross line's.
struct Totals {
  int screen, start;          // the footer start field s
  int net_row;
  int net_width_paper_end;    // paper offset of the amount's last column
  int amount_format, box_format, gross_format;
};

void totals(Layout& L, const Totals& t, int hide) {
  int s = t.start;
  auto put = [&](int row, int scol, int width, int format, int field) {
    entry(L, row, scol, scol + width - 1, hide ? ff_hidden : format, t.screen, field);
  };
  put(t.net_row + 3, grid_subject_col + 1, fwidth(t.screen, s), ff_hidden, s);
  for (int k = 0; k < 3; k++) {
    int c = grid_comp_col[k], base = s + 4 * k + 1;
    int net_w = fwidth(t.screen, base), adj_w = fwidth(t.screen, base + 3);
    int end = c + t.net_width_paper_end;
    put(t.net_row, end - net_w + 1, net_w, t.amount_format, base);
    if (!hide) entry(L, t.net_row, c, c, t.box_format + k, t.screen, base);
    put(t.net_row + 1, c, fwidth(t.screen, base + 1) + 7, t.gross_format, base + 1);
    put(t.net_row + 2, c, fwidth(t.screen, base + 2) + 7, t.gross_format + 1, base + 2);
    put(t.net_row + 3, end - adj_w + 1, adj_w, t.amount_format, base + 3);
  }
}

void totals_backdrop(Layout& L, int net_row, int amount_first) {
  text(L, net_row, 1, "Net Adj. (Total)");
  text(L, net_row + 1, 1, "Adjustment %");
  text(L, net_row + 3, 1, "Adjusted Price");
  for (int k = 0; k < 3; k++) {
    int c = grid_comp_col[k];
    text(L, net_row, c + 1, "+");
    text(L, net_row, c + 8, "-");
    text(L, net_row, c + amount_first - 1, "$");
  }
}

void grid_heads(Layout& L, int row) {
  text(L, row, grid_subject_col + 1, "SUBJECT", bk_heading);
  static const char* const names[3] = {"COMPARABLE NO. 1", "COMPARABLE NO. 2", "COMPARABLE NO. 3"};
  for (int k = 0; k < 3; k++) text(L, row, grid_comp_col[k], names[k], bk_heading);
}

void adjustment_captions(Layout& L, int row, int adj_paper) {
  text(L, row, grid_label_col, "ITEM");
  text(L, row, grid_subject_col + 1, "DESCRIPTION");
  for (int k = 0; k < 3; k++) {
    text(L, row, grid_comp_col[k], "DESCRIPTION");
    text(L, row, grid_comp_col[k] + adj_paper, "+(-)$");
  }
}

void grid_rules_down(Layout& L, int first_row, int last_row_) {
  for (int c : grid_rules) rule_down(L, first_row, c, last_row_ - first_row + 1);
}

// The comments of a grid: four text areas under a heading.
void grid_comments(Layout& L, int first_screen) {
  text(L, L.row++, 1, "COMMENTS", bk_heading);
  for (int i = 0; i < 4; i++) area(L, 1, i == 0 ? "Comments:" : "", first_screen + i, 0, 9);
}

void build_sf_grid(Layout& L) {
  text(L, 1, 1, "SINGLE FAMILY SUPPLEMENTAL DATA", bk_heading);
  header(L, 2, "");
  static const int sf_cols[3] = {14, 36, 58};
  const GridMap first{print_screen(scr_sf_grid_1), sf_cols, 14, 15, 3, nullptr, ff_thousands};
  const GridMap second{print_screen(scr_sf_grid_2), sf_cols, 14, 15, 21, nullptr, ff_thousands};
  grid_heads(L, 3);
  adjustment_captions(L, 4, 16);
  static const char* const first_labels[17] = {
      "Address", "", "Proximity", "Sales Price", "Price/GLA", "Data Source", "Concessions", "",
      "Date of Sale", "Location", "Site/View", "Design/Appeal", "Quality", "Age", "Condition",
      "Rms/Bdrm/Bath", "Living Area"};
  static const char* const second_labels[12] = {
      "Basement", "Fin. Rooms", "Funct. Util.", "Heat/Cooling", "Car Storage", "Porch/Patio",
      "Pools, etc.", "Energy Items", "", "Fireplace(s)", "Other", ""};
  row_labels(L, first, first_labels, 2, 17);
  row_labels(L, second, second_labels, 2, 12);
  // The grid's two pages; their own totals footers are printed once, from the second
  // page (both hold the same totals).
  const GridPage& g1 = grid_pages[0];
  const GridPage& g2 = grid_pages[1];
  grid_columns(L, first, g1);
  Totals t1{first.screen, g1.column_start[4], 38, 21, ff_thousands, 51, 54};
  totals(L, t1, 1);
  grid_columns(L, second, g2);
  Totals t2{second.screen, g2.column_start[4], 38, 21, ff_thousands, 51, 54};
  totals(L, t2, 0);
  rule_across(L, 22, 1, 96);
  rule_across(L, 36, 1, 96);
  totals_backdrop(L, 38, 11);
  grid_rules_down(L, 3, 41);
  rule_across(L, 42, 1, 96);
  L.row = 43;
  grid_comments(L, print_screen(scr_sf_comments_1));
}

void build_mf_grid(Layout& L) {
  header(L, 1, "MULTI-FAMILY SUPPLEMENTAL DATA");
  static const int mf1_cols[3] = {28, 45, 62};
  static const int mf_cols[3] = {20, 40, 60};
  // First page: screen rows 2-5, 7-12 and 14 on paper rows 5-15.
  static const int mf1_rows[15] = {0, 0, 5, 6, 7, 8, 0, 9, 10, 11, 12, 13, 14, 0, 15};
  const int s1 = print_screen(scr_mf_grid_1), s2 = print_screen(scr_mf_grid_2),
            s3 = print_screen(scr_mf_grid_3);
  const GridMap first{s1, mf1_cols, 99, 0, 0, mf1_rows, ff_plain};
  const GridMap second{s2, mf_cols, 13, 15, 14, nullptr, ff_plain};
  const GridMap third{s3, mf_cols, 13, 15, 25, nullptr, ff_plain};
  grid_heads(L, 2);
  // The subject's address and data source are wider than its column.
  text(L, 3, 1, "Subject Address:");
  entry(L, 3, 18, 18 + fwidth(s1, 0) - 1, ff_plain, s1, 0);
  entry(L, 3, 46, 46 + fwidth(s1, 1) - 1, ff_plain, s1, 1);
  text(L, 3, 69, "Data Source:");
  entry(L, 3, 82, 82 + fwidth(s1, 8) - 1, ff_plain, s1, 8);
  // The subject's figures, right-aligned in its column.
  for (int f = 2; f <= 7; f++) {
    int w = fwidth(s1, f);
    entry(L, mf1_rows[fdef(s1, f).data_row], grid_subject_last - w + 1, grid_subject_last, ff_plain, s1, f);
  }
  static const char* const labels_1[13] = {"Address", "", "Proximity", "Furnished", "", "Sales Price",
                                           "Price/GBA", "Monthly Rent", "Gross Rent M.", "Price/Unit",
                                           "Price/Room", "", "Data Source"};
  for (int i = 0; i < 13; i++)
    if (labels_1[i][0]) text(L, mf1_rows[2 + i], 1, labels_1[i]);
  const GridPage& g1 = grid_pages[2];
  for (int c = 1; c < 4; c++) grid_fields(L, first, g1.column_start[c], g1.column_start[c + 1] - 1, c);
  for (int k = 0; k < 3; k++) {
    text(L, 8, grid_comp_col[k], "Unf");
    text(L, 8, grid_comp_col[k] + 7, "Furn");
  }
  adjustment_captions(L, 16, 15);
  static const char* const labels_2[10] = {"Concessions", "", "Date of Sale", "Location", "Site/View",
                                           "Design/Appeal", "Quality", "Year Built", "Condition",
                                           "Bldg. Area"};
  row_labels(L, second, labels_2, 3, 10);
  const GridPage& g2 = grid_pages[3];
  grid_columns(L, second, g2);
  Totals t2{s2, g2.column_start[4], 41, 20, ff_plain, 56, 59};
  totals(L, t2, 1);
  text(L, 27, 1, "UNIT BREAKDOWN", bk_heading);
  text(L, 27, grid_subject_col + 1, "# Rm B Bth V");
  for (int k = 0; k < 3; k++) {
    text(L, 27, grid_comp_col[k], "# Rm B Bth V");
    text(L, 27, grid_comp_col[k] + 15, "+(-)$");
  }
  static const char* const labels_3[11] = {"Units 1", "Units 2", "Units 3", "Units 4", "Basement",
                                           "Funct. Util.", "Heat/Cooling", "Parking", "Amenities/Fee",
                                           "", "Other"};
  row_labels(L, third, labels_3, 3, 11);
  const GridPage& g3 = grid_pages[4];
  grid_columns(L, third, g3);
  Totals t3{s3, g3.column_start[4], 41, 20, ff_plain, 56, 59};
  totals(L, t3, 0);
  rule_across(L, 4, 1, 96);
  rule_across(L, 39, 1, 96);
  totals_backdrop(L, 41, 12);
  grid_rules_down(L, 4, 44);
  rule_across(L, 45, 1, 96);
  L.row = 46;
  grid_comments(L, print_screen(scr_mf_comments_1));
}

// --- Pages laid out as their screens ----------------------------------------------------------

constexpr int invoice_tax_rate = 17;   // "Tax @ ___ %" of the invoice screen

// A screen at its screen places, row_offset rows down and one column right; its texts
// (without the form's title line when skip_title) and its field labels as the backdrop.
void screen_page(Layout& L, int screen0, const PageText* texts, int row_offset, int skip_title) {
  int s = print_screen(screen0);
  for (const PageText* t = texts; t->colour != page_text_end; t++) {
    if (!t->text[0] || (skip_title && t->row == 0)) continue;
    text(L, t->row + row_offset, t->col + 1, t->text, t->colour == 4 ? bk_text : bk_heading);
  }
  for (int f = 0; f < form_screen_field_counts[screen0]; f++) {
    const FieldDef& d = fdef(s, f);
    const char* label = field_label(d);
    if (label[0] && !(d.label_row == d.data_row && d.label_col == d.data_col))
      text(L, d.label_row + row_offset, d.label_col + 1, label);
    int format = natural_format(s, f);
    // The invoice's amounts print as dollars, the computed amount due too; the tax
    // rate is a percentage (its '%' is a label of the form).
    if (screen0 == scr_invoice && f != invoice_tax_rate &&
        (field_type(d) == ft_number || field_type(d) == ft_computed))
      format = ff_currency;
    int col = d.data_col + 1;
    entry(L, d.data_row + row_offset, col, col + d.width - 1, format, s, f);
  }
}

const PageText* menu_b_texts(int page_index) { return menu_b_pages[page_index].texts; }

void build_addenda(Layout& L, int k) {
  char title[40];
  snprintf(title, sizeof title, "ADDENDUM - PAGE %d", k);
  header(L, 1, keep(title, strlen(title)));
  rule_across(L, 2, 1, 96);
}

// needed lists (screens counted from 1)
const uint8_t needed_1[] = {
    print_screen(scr_subject), print_screen(scr_sales_history), print_screen(scr_q2),
    print_screen(scr_q3), print_screen(scr_q4), print_screen(scr_q5), print_screen(scr_q6),
    print_screen(scr_q6_more), print_screen(scr_q7a), print_screen(scr_q7b), 0};
const uint8_t needed_2[] = {
    print_screen(scr_subject), print_screen(scr_q8), print_screen(scr_q9), print_screen(scr_q10),
    print_screen(scr_q11), print_screen(scr_q12), print_screen(scr_q12_more),
    print_screen(scr_q13), print_screen(scr_q14), print_screen(scr_signature),
    print_screen(scr_client_use), 0};
const uint8_t needed_3[] = {
    print_screen(scr_subject), print_screen(scr_sf_grid_1), print_screen(scr_sf_grid_2),
    print_screen(scr_sf_comments_1), print_screen(scr_sf_comments_1 + 1),
    print_screen(scr_sf_comments_1 + 2), print_screen(scr_sf_comments_1 + 3),
    print_screen(scr_options), 0};
const uint8_t needed_4[] = {
    print_screen(scr_subject), print_screen(scr_mf_grid_1), print_screen(scr_mf_grid_2),
    print_screen(scr_mf_grid_3), print_screen(scr_mf_comments_1),
    print_screen(scr_mf_comments_1 + 1), print_screen(scr_mf_comments_1 + 2),
    print_screen(scr_mf_comments_1 + 3), print_screen(scr_options), 0};
const uint8_t needed_5[] = {print_screen(scr_subject), print_screen(scr_invoice), 0};
const uint8_t needed_6[] = {print_screen(scr_subject), print_screen(scr_letter), 0};
const uint8_t needed_7[] = {
    print_screen(scr_subject), print_screen(scr_original_1), print_screen(scr_original_2), 0};
const uint8_t needed_8[] = {print_screen(scr_subject), print_screen(scr_photo_1), 0};
const uint8_t needed_9[] = {print_screen(scr_subject), print_screen(scr_photo_1 + 1), 0};
const uint8_t needed_10[] = {print_screen(scr_subject), print_screen(scr_photo_1 + 2), 0};
const uint8_t needed_addenda[] = {print_screen(scr_subject), 0};
const FPAGE print_pages[pp_last + 1] = {
    {nullptr, 0, 0, 0, false, 0, ""},
    {needed_1, 0, 0, 0, false, 0, ""},  {needed_2, 0, 0, 0, false, 0, ""},
    {needed_3, 0, 0, 0, false, 0, ""},  {needed_4, 0, 0, 0, false, 0, ""},
    {needed_5, 0, 0, 0, false, 0, ""},  {needed_6, 0, 0, 0, false, 0, ""},
    {needed_7, 0, 0, 0, false, 0, ""},  {needed_8, 0, 0, 0, false, 0, ""},
    {needed_9, 0, 0, 0, false, 0, ""},  {needed_10, 0, 0, 0, false, 0, ""},
    {needed_addenda, 0, 0, 0, false, 0, ""}, {needed_addenda, 0, 0, 0, false, 0, ""},
    {needed_addenda, 0, 0, 0, false, 0, ""}, {needed_addenda, 0, 0, 0, false, 0, ""},
    {needed_addenda, 0, 0, 0, false, 0, ""},
};

}  // namespace

void build_page_layouts(void) {
  pool_used = 0;
  for (int p = 1; p <= pp_last; p++) {
    Layout& L = layouts[p];
    L.n = 0;
    L.b = 0;
    L.row = 1;
    switch (p) {
      case pp_review_1: build_review_1(L); break;
      case pp_review_2: build_review_2(L); break;
      case pp_sf_grid: build_sf_grid(L); break;
      case pp_mf_grid: build_mf_grid(L); break;
      case pp_invoice:
        header(L, 1, "INVOICE");
        screen_page(L, scr_invoice, menu_b_texts(mb_invoice), 2, 0);
        break;
      case pp_letter:
        header(L, 1, "LETTER OF TRANSMITTAL");
        screen_page(L, scr_letter, menu_b_texts(mb_letter), 2, 0);
        break;
      case pp_original:
        header(L, 1, "ORIGINAL APPRAISAL INFORMATION");
        screen_page(L, scr_original_1, menu_b_texts(mb_original), 2, 0);
        screen_page(L, scr_original_2, menu_b_texts(mb_original + 1), 25, 1);
        break;
      case pp_photo_first:
      case pp_photo_first + 1:
      case pp_photo_last: {
        int k = p - pp_photo_first;
        char title[40];
        snprintf(title, sizeof title, "EXTRA PHOTO PAGE %d", k + 1);
        header(L, 1, keep(title, strlen(title)));
        screen_page(L, scr_photo_1 + k, menu_b_texts(mb_photos + k), 2, 0);
        break;
      }
      default: build_addenda(L, p - pp_addenda_first + 1); break;
    }
    L.entries[L.n] = FFIELD{0, 0, 0, ff_end, 0, 0};
    page[p] = PageTableEntry{L.entries, &print_pages[p]};
  }
}

PageBackdrop page_backdrop(int n) {
  if (n < 1 || n > pp_last || !page[n].fields) return PageBackdrop{nullptr, 0};
  return PageBackdrop{layouts[n].items, layouts[n].b};
}

// --- The addenda pages --------------------------------------------------------------------------

namespace {

constexpr int addenda_rows_max = addenda_page_count * addenda_rows_per_page;
char addenda_rows[addenda_rows_max][addenda_line_max + 1];
int addenda_rows_used;
int addenda_loaded;

void add_row(const char* s) {
  if (addenda_rows_used >= addenda_rows_max) return;
  size_t n = strnlen(s, addenda_line_max);
  memcpy(addenda_rows[addenda_rows_used], s, n);
  addenda_rows[addenda_rows_used][n] = 0;
  trim_right(addenda_rows[addenda_rows_used]);
  addenda_rows_used++;
}

}  // namespace

int read_addenda_rows(const uint8_t* data, size_t size) {
  addenda_rows_used = 0;
  addenda_loaded = 1;
  // The engine's line pool reads one section at a time here, in a block of its own; the
  // pool and the sections are put back as they were afterwards.
  static uint8_t block[line_pool_size * sizeof(AddendumLine)];
  AddendumLine* saved_lines[line_pool_size];
  memcpy(saved_lines, pool_lines, sizeof saved_lines);
  AddendumSection saved_sections[addendum_section_count + 1];
  memcpy(saved_sections, addendum_sections, sizeof saved_sections);
  int saved_free = free_line_count, saved_search = line_search_index;
  int saved_unwritten = pool_unwritten_from;
  point_pool_at(block);
  for (int i = 0; i < addendum_section_count; i++) {
    reset_line_pool();
    for (int a = 0; a < addendum_section_count; a++) {
      addendum_sections[a].first_line = -1;
      addendum_sections[a].resident = 1;   // every group at once: nothing is swapped
      addendum_sections[a].expanded_handle = -1;
    }
    if (read_addenda_bytes(data, size, 0, i, 1) != op_done) break;
    // The section's lines, without those that are no text and without trailing blanks.
    char lines[line_pool_size][addenda_line_max + 1];
    int n = 0, last_text = -1;
    int k = addendum_sections[i].first_line;
    for (int steps = 0; k >= 0 && k < line_pool_size && steps < line_pool_size; steps++) {
      const AddendumLine& l = pool_line(k);
      if (!(l.flags & line_not_text)) {
        snprintf(lines[n], sizeof lines[n], "%.*s", int(strnlen(l.text, sizeof l.text)), l.text);
        trim_right(lines[n]);
        if (lines[n][0]) last_text = n;
        n++;
      }
      k = l.next;
    }
    if (last_text < 0) continue;
    if (addenda_rows_used) add_row("");
    add_row(addendum_list_texts[i]);
    for (int j = 0; j <= last_text; j++) add_row(lines[j]);
  }
  memcpy(pool_lines, saved_lines, sizeof saved_lines);
  memcpy(addendum_sections, saved_sections, sizeof saved_sections);
  free_line_count = saved_free;
  line_search_index = saved_search;
  pool_unwritten_from = saved_unwritten;
  return addenda_rows_used;
}

int load_report_addenda(void) {
  if (addenda_loaded) return 1;
  addenda_loaded = 1;
  addenda_rows_used = 0;
  char path[80];
  build_addenda_path(path, 1);
  long h = dos_open(path, dos_open_read);
  if (h < 0) return 1;   // no addenda: the pages are empty
  static uint8_t data[1 << 16];
  long size = dos_read(int(h), data, sizeof data);
  dos_close(int(h));
  if (size < 0) return 0;
  read_addenda_rows(data, size_t(size));
  return 1;
}

void forget_addenda_rows(void) {
  addenda_loaded = 0;
  addenda_rows_used = 0;
}

int addenda_row_count(void) { return addenda_rows_used; }
const char* addenda_row(int k) { return k >= 0 && k < addenda_rows_used ? addenda_rows[k] : ""; }

int addenda_page_has_text(int k) {
  if (k < 1 || k > addenda_page_count) return 0;
  for (int r = (k - 1) * addenda_rows_per_page; r < k * addenda_rows_per_page && r < addenda_rows_used; r++)
    if (addenda_rows[r][0]) return 1;
  return 0;
}

void map_addenda_page(int k) {
  if (k < 1 || k > addenda_page_count) return;
  for (int i = 0; i < addenda_rows_per_page; i++) {
    const char* s = addenda_row((k - 1) * addenda_rows_per_page + i);
    if (s[0]) mapstring(addenda_first_row + i, 1, s, int(strnlen(s, addenda_line_max)));
  }
}
