// The supplemental market grids' calculations.
#include "formedit/grid_calc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <string>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "engine/screens.h"
#include "formedit/field_hooks.h"
#include "formedit/walk.h"

// Works out the adjustments, totals and ratios of the market grids and writes them back into the
// fields as text, since the field values are the only store of the figures. Most entry points are
// hooks: they take the column from walk.grid_column, do their work and hand the next field index
// back unchanged. Area hooks write an adjustment and then call recalc_grid_column, which sums the
// column over the pages of its grid and fills the footers. Pages are loaded on demand, so a page
// is made resident before its values are used, and ensure_page_screens is called at the end. With
// grid_output_enabled at 0 the values are still calculated, but nothing is painted and no beep
// sounds.
int grid_output_enabled = 1;

// ---------------------------------------------------------------------------------------
// Arithmetic

double round_to_unit(double x, double u) {
  // Works on the magnitude so that halves round away from zero on both sides: 1250 with unit 100
  // gives q = 12.5 and 1300, and -1250 gives -1300. The unit must not be 0; area_adjustment
  // replaces a zero before calling.
  int negative = x < 0;
  double q = std::fabs(x) / u;
  double i = std::trunc(q);
  if (q - i >= 0.5) i += 1;
  double r = i * u;
  return negative ? -r : r;
}

// Reads a typed adjustment as a dollar amount or a percentage of the sales price and fills in the
// other form. At a price of 200000, "-5%" gives an amount of -10000, and "3,500" gives 3500 and
// 1.75 percent.
AdjustmentValue parse_adjustment(const char* text, double sales_price) {
  AdjustmentValue a{};
  // Thousands separators ("3,500") are dropped: the number parser would stop at the comma
  // and count three dollars.
  char digits[128];
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < sizeof digits; ++p)
    if (*p != ',') digits[n++] = *p;
  digits[n] = 0;
  double value = parse_number(digits, static_cast<int>(n));
  char copy[128];
  snprintf(copy, sizeof copy, "%s", text + strspn(text, " "));
  // Cuts the text at the first character that cannot belong to a number, so a '%' counts only
  // within the leading numeric part. A percent sign further on, behind words, does not turn the
  // value into a percentage.
  copy[strspn(copy, "1234567890+-/Kk.,%")] = 0;
  if (strchr(copy, '%')) {
    a.is_percent = 1;
    a.percent = value;
    a.amount = value / 100 * sales_price;
  } else {
    a.amount = value;
    // A price of 0 leaves the percentage at 0 instead of dividing by it.
    a.percent = sales_price != 0 ? value / sales_price * 100 : 0;
  }
  return a;
}

// The limits are whole percentages of the price and are compared strictly: with a limit of 25 and
// a price of 200000, a gross of exactly 50000 is not flagged. Net is judged by its magnitude, so a
// large negative total is flagged too. Without a price the percentages are 0, but a gross above 0
// still raises its flag.
ColumnTotals column_totals(double net, double gross, double price, int gross_limit,
                           int net_limit) {
  ColumnTotals t{};
  t.net = net;
  t.gross_percent = price != 0 ? gross / price * 100 : 0;
  t.net_percent = price != 0 ? net / price * 100 : 0;
  t.adjusted_price = net + price;
  t.gross_flag = gross > gross_limit / 100.0 * price;
  t.net_flag = std::fabs(net) > net_limit / 100.0 * price;
  return t;
}

int over_single_limit(double amount, double price, int single_limit) {
  return std::fabs(amount) > single_limit / 100.0 * price;
}

// The result is positive when the subject is larger. Subject 2000, comparable 1850 and factor 25
// give 3750, which unit 100 rounds to 3800. A unit of 0 means rounding to 100.
double area_adjustment(double subject_area, double comparable_area, double factor,
                       double unit) {
  return round_to_unit((subject_area - comparable_area) * factor, unit == 0 ? 100 : unit);
}

double ratio_or_zero(double a, double b) { return b == 0 ? 0 : a / b; }

// ---------------------------------------------------------------------------------------
// Field access

namespace {

// The option byte is read as signed, so values above 127 come out negative. Without a session the
// limit is 0, and a nonzero adjustment then exceeds it.
int limit_byte(int i) {
  return session ? static_cast<int8_t>(session->adjustment_limits[i]) : 0;
}
int explicit_sign(void) { return session ? session->explicit_sign : 0; }

const char* value_text(const FieldDef& f) {
  const char* v = field_value(f);
  return v ? v : "";
}

int is_blank(const char* s) { return s[strspn(s, " ")] == 0; }

// Null when no page is being shown; callers have to check before indexing.
FieldDef* current_page_fields(void) {
  if (!walk.pages || walk.current_page < 0) return nullptr;
  return walk.pages[walk.current_page].fields;
}

int current_grid(void) { return grid_index_of(current_page_fields()); }

// The current field's value differs from the copy taken when it was entered.
int current_field_changed(void) {
  FieldDef* fields = current_page_fields();
  if (!fields || walk.current_field < 0) return 0;
  return strcmp(value_text(fields[walk.current_field]), walk.entry_copy) != 0;
}

// Loads the screen that holds these fields unless it is already in memory, naming the current
// page's screen as one to keep, because the hooks go on using its fields. Screen numbers go into
// the list plus one, which leaves 0 free to mark the end. Fields that belong to no screen are
// ignored.
void make_fields_resident(FieldDef* fields) {
  int s = screen_of_fields(fields);
  if (s < 0 || load_table[s].resident) return;
  int keep = screen_of_fields(current_page_fields());
  uint8_t needed[3] = {static_cast<uint8_t>(s + 1),
                       static_cast<uint8_t>(keep >= 0 ? keep + 1 : 0), 0};
  load_screen_making_room(s, needed, keep >= 0 ? keep : s);
}

FieldDef* options_fields(void) { return form_screens[scr_options].fields; }

// A field painted row_offset rows below its own place (the multi-family first page shows
// the second page's footer two rows lower); colour -1 is the field's own.
void paint_at(const FieldDef& f, int row_offset, int colour) {
  if (!grid_output_enabled) return;
  int c = colour;
  if (c < 0) {
    // With the field's own colour, text in colour 6 is painted in 7 while the underscores behind
    // it stay in 6. An explicit colour is used for both.
    c = field_colour(f);
    if (c == 6) c = 7;
  }
  int row = f.data_row + row_offset;
  // The underscores cover the whole field first, so leftovers of a longer earlier value disappear;
  // they stop at column 80.
  for (int i = 0; i < f.width && f.data_col + i < 80; ++i)
    put_char_at(row, f.data_col + i, '_', colour < 0 ? field_colour(f) : c);
  put_text_n(row, f.data_col, value_text(f), c, f.width);
}

// Formats into a scratch buffer and copies at most width characters plus the terminator, so the
// field's value buffer must hold width + 1 bytes. A field without a value buffer is skipped.
void format_into(const FieldDef& f, double value, int colour_byte) {
  char* v = field_value(f);
  if (!v) return;
  char scratch[80];
  format_number(value, scratch, f.width, colour_byte, f.type);
  snprintf(v, static_cast<size_t>(f.width) + 1, "%s", scratch);
}

// These flags are globals that outlast a call. They are cleared before formatting so that a sign
// or suffix noted for one number does not shape the text of the next.
void clear_format_flags(void) { number_sign_given = number_k_given = number_junk = 0; }

// Field indices by grid kind (0 single-family, 1 multi-family) and column 1-4.
constexpr int sf_price[4] = {2, 20, 51, 82};
// In these tables entry 0 is the subject and entries 1 to 3 are the comparables, so column c is
// read at [c - 1]. They are raw positions in the page's field array: inserting a field into a page
// shifts the entries behind it.
constexpr int mf_price[4] = {2, 14, 26, 38};
constexpr int sf_area[4] = {15, 45, 76, 107};   // first page
constexpr int mf_area[4] = {7, 26, 46, 66};     // second page
constexpr int sf_price_per_area[4] = {3, 21, 52, 83};
constexpr int mf_price_per_area[4] = {3, 15, 27, 39};
constexpr int mf_rent[4] = {4, 16, 28, 40};
constexpr int mf_rent_multiplier[4] = {5, 17, 29, 41};
constexpr int mf_per_unit[4] = {6, 18, 30, 42};
constexpr int mf_per_room[4] = {7, 19, 31, 43};
// Indices into grid_pages. The single-family grid continues on page 1, which the code addresses by
// its number.
constexpr int sf_first = 0, mf_first = 2, mf_second = 3, mf_third = 4;

// Column 1, the subject, is accepted here because the ratios exist for it as well; the column
// totals take only 2 to 4.
int column_ok(int c) { return c >= 1 && c <= 4; }

// The multi-family first page has no footer: it shows the subject price of the third
// page's footer on row 21.
void draw_mf_subject_price(void) {
  const GridPage& third = grid_pages[mf_third];
  make_grid_page_resident(mf_third);
  const FieldDef& f = third.fields[third.column_start[4]];
  if (!grid_output_enabled) return;
  // Works on a copy of the definition, so moving the row does not shift the field on the third
  // page itself.
  FieldDef shown = f;
  shown.data_row = 21;
  paint_at(shown, 0, 8);
}

}  // namespace

double field_number_value(const FieldDef& f) { return parse_number(value_text(f), f.width); }

void store_field_number(const FieldDef& f, double value) {
  clear_format_flags();
  format_into(f, value, f.colour);
}

void show_field(const FieldDef& f) { paint_at(f, 0, -1); }
void paint_field(const FieldDef& f, int colour) { paint_at(f, 0, colour); }

void make_grid_page_resident(int g) { make_fields_resident(grid_pages[g].fields); }

int grid_page_on_screen(int g) {
  FieldDef* fields = current_page_fields();
  return fields && grid_pages[g].fields == fields;
}

// Neighbouring entries with the same kind and set form one grid. From the third multi-family page
// this walks back from index 4 to 2.
int first_grid_page(int g) {
  int p = g;
  while (p > 0 && grid_pages[p - 1].kind == grid_pages[g].kind &&
         grid_pages[p - 1].set == grid_pages[g].set)
    --p;
  return p;
}

// The column must be 1 to 4; it is not checked here.
int sales_price_field(int kind, int column) {
  return kind == 0 ? sf_price[column - 1] : mf_price[column - 1];
}

// ---------------------------------------------------------------------------------------
// Column recalculation

namespace {

// What a column's totals were last worked out from, and what that left to paint again:
// the text of every field of the column on every page of the grid (its results
// included, as they were stored), the sales price and the option bytes. A page that is
// drawn again with nothing changed paints the same cells in the same colours without
// parsing and formatting every adjustment once more.
struct ColumnMemo {
  int valid = 0;
  std::string inputs;
  std::vector<std::pair<int, int>> shown;     // (page, field) of percent adjustments, shown
  std::vector<std::pair<int, int>> flagged;   // (page, field) over the single limit
  int gross_flag = 0, net_flag = 0;
};
// Grids are remembered under the index of their first page; one starting at 64 or beyond is
// calculated in full each time. The second dimension is 5 so that columns 1 to 4 index it
// directly.
constexpr int memo_pages = 64;
// Made on the first recalculation of a grid: built at start-up, its 30 KB of strings and
// vectors cost every run a few pages of memory, most of them never showing a grid.
ColumnMemo& column_memo(int page, int column) {
  static ColumnMemo (*const memo)[5] = new ColumnMemo[memo_pages][5];
  return memo[page][column];
}

// Builds the comparison key of a column. Each value ends with a zero byte, each page starts with
// \x01 and a missing buffer is written as \x02, so text moving between fields or a null in place
// of an empty value changes the key. The limits, sign option and zero texts are included because
// they alter colours or formatting while the field texts stay the same.
std::string column_inputs(int p0, int c, int kind, int set) {
  std::string in;
  in += char(limit_byte(0)), in += char(limit_byte(1)), in += char(limit_byte(2));
  in += char(explicit_sign());
  if (session) in.append(reinterpret_cast<const char*>(session->zero_texts), sizeof session->zero_texts);
  for (int p = p0; grid_pages[p].fields && grid_pages[p].kind == kind && grid_pages[p].set == set; ++p) {
    make_grid_page_resident(p);
    const GridPage& gp = grid_pages[p];
    in += '\x01';
    // The column's own fields, its totals in the footer and the first page's sales price.
    for (int f = gp.column_start[c - 1]; f < gp.column_start[c]; ++f) {
      const char* v = field_value(gp.fields[f]);
      in += v ? v : "\x02";
      in += '\0';
    }
    // The multi-family first page has no footer, so the second page's footer stands in for it.
    int q = kind == 1 && p == p0 ? p0 + 1 : p;
    make_grid_page_resident(q);
    const GridPage& gq = grid_pages[q];
    for (int i = 0; i < 4; ++i) {
      // The footer starts with the subject price at column_start[4], followed by four totals per
      // comparable. Column 2 therefore takes offsets 1 to 4, column 3 offsets 5 to 8 and column 4
      // offsets 9 to 12.
      const char* v = field_value(gq.fields[gq.column_start[4] + 4 * (c - 1) - 3 + i]);
      in += v ? v : "\x02";
      in += '\0';
    }
    // Loading the footer's page may have displaced this one, and the sales price is still to be
    // read from it.
    make_grid_page_resident(p);
    if (p == p0) {
      const char* v = field_value(gp.fields[sales_price_field(kind, c)]);
      in += v ? v : "\x02";
    }
  }
  return in;
}

}  // namespace

// Takes the column from walk.grid_column, not from an argument, so callers that handle several
// columns set it and restore it around the call. Outside columns 2 to 4, or with a negative grid
// index, nothing happens. The page index g comes back unchanged in each case.
int recalc_grid_column(int g, int key) {
  int c = walk.grid_column;
  if (g < 0 || c < 2 || c > 4) return g;
  int p0 = first_grid_page(g);
  const int kind = grid_pages[p0].kind, set = grid_pages[p0].set;
  // The null fields test ends the walk at the end of the page table as well as at the next grid.
  auto same_grid = [&](int p) {
    return grid_pages[p].fields && grid_pages[p].kind == kind && grid_pages[p].set == set;
  };
  if (kind == 1 && key == hook_key_recalculate && grid_page_on_screen(p0)) draw_mf_subject_price();

  ColumnMemo* memo = p0 < memo_pages ? &column_memo(p0, c) : nullptr;
  // Since the key includes the stored totals, a total that was overwritten from elsewhere also
  // forces a full calculation.
  if (memo && memo->valid && column_inputs(p0, c, kind, set) == memo->inputs) {
    // Nothing the totals come from has changed: the same output, none of the work.
    for (const auto& [p, f] : memo->shown) {
      make_grid_page_resident(p);
      if (grid_page_on_screen(p)) show_field(grid_pages[p].fields[f]);
    }
    for (const auto& [p, f] : memo->flagged) {
      make_grid_page_resident(p);
      if (grid_page_on_screen(p) && grid_output_enabled) {
        paint_field(grid_pages[p].fields[f], 9);
        // Only the field under the cursor beeps, on this path as on the full one, so redrawing a
        // page with several excessive adjustments does not sound once for each.
        if (f == walk.current_field) beep();
      }
    }
    const int k0 = 4 * (c - 1) - 3;
    for (int p = p0; same_grid(p); ++p) {
      int q = kind == 1 && p == p0 ? p0 + 1 : p;
      make_grid_page_resident(q);
      const GridPage& gq = grid_pages[q];
      int s = gq.column_start[4];
      if (grid_page_on_screen(p) && grid_output_enabled) {
        int rows = q != p ? 2 : 0;
        paint_at(gq.fields[s + k0], rows, 8);
        paint_at(gq.fields[s + k0 + 1], rows, memo->gross_flag ? 9 : 8);
        paint_at(gq.fields[s + k0 + 2], rows, memo->net_flag ? 9 : 8);
        paint_at(gq.fields[s + k0 + 3], rows, -1);
      }
    }
    ensure_page_screens();
    return g;
  }
  std::vector<std::pair<int, int>> shown, flagged;

  double price = 0, net = 0, gross = 0, single_limit = 0;
  for (int p = p0; same_grid(p); ++p) {
    make_grid_page_resident(p);
    const GridPage& gp = grid_pages[p];
    if (p == p0) {
      // The price is read on the first page, before its adjustments, because percentages and the
      // single limit on the later pages depend on it. A limit of 10 at a price of 200000 lets
      // single amounts up to 20000 pass unflagged.
      price = field_number_value(gp.fields[sales_price_field(kind, c)]);
      single_limit = limit_byte(2) / 100.0 * price;
    }
    for (int f = gp.column_start[c - 1]; f < gp.column_start[c]; ++f) {
      const FieldDef& fd = gp.fields[f];
      if (field_type(fd) != ft_adjustment || !field_value(fd)) continue;
      AdjustmentValue a = parse_adjustment(value_text(fd), price);
      // The amount used is the one displayed: formatted and read back.
      number_sign_given = explicit_sign();
      char scratch[80];
      format_number(a.amount, scratch, fd.width, fd.colour, fd.type);
      // Summing the amount as read back keeps the totals in agreement with the figures printed in
      // the column, where unrounded percentages could drift from them.
      double amount = parse_number(scratch, static_cast<int>(strlen(scratch)));
      if (a.is_percent) {
        // The formatted amount, aligned right, replaces the typed percentage in the field: 5% at a
        // price of 200000 is stored as the amount 10000. The percentage itself is not kept, so a
        // later change of price no longer scales it.
        snprintf(field_value(fd), static_cast<size_t>(fd.width) + 1, "%*s", fd.width, scratch);
        if (grid_page_on_screen(p)) show_field(fd);
        shown.emplace_back(p, f);
      }
      net += amount;
      // Gross adds magnitudes and net adds signed values: +5000 and -3000 give a gross of 8000 and
      // a net of 2000.
      gross += std::fabs(amount);
      if (std::fabs(amount) > single_limit) flagged.emplace_back(p, f);
      if (std::fabs(amount) > single_limit && grid_page_on_screen(p) && grid_output_enabled) {
        paint_field(fd, 9);
        if (f == walk.current_field) beep();
      }
    }
  }

  const int k0 = 4 * (c - 1) - 3;
  int gross_flag = 0, net_flag = 0;
  // The same totals go into the footer of each page of the grid. For the multi-family first page
  // they are stored in the second page's footer and painted two rows lower.
  for (int p = p0; same_grid(p); ++p) {
    int q = kind == 1 && p == p0 ? p0 + 1 : p;
    make_grid_page_resident(q);
    const GridPage& gq = grid_pages[q];
    int s = gq.column_start[4];
    ColumnTotals t = column_totals(net, gross, price, limit_byte(0), limit_byte(1));
    store_field_number(gq.fields[s + k0], t.net);
    store_field_number(gq.fields[s + k0 + 1], t.gross_percent);
    store_field_number(gq.fields[s + k0 + 2], t.net_percent);
    store_field_number(gq.fields[s + k0 + 3], t.adjusted_price);
    gross_flag |= t.gross_flag;
    net_flag |= t.net_flag;
    if (grid_page_on_screen(p) && grid_output_enabled) {
      int rows = q != p ? 2 : 0;
      paint_at(gq.fields[s + k0], rows, 8);
      paint_at(gq.fields[s + k0 + 1], rows, gross_flag ? 9 : 8);
      paint_at(gq.fields[s + k0 + 2], rows, net_flag ? 9 : 8);
      paint_at(gq.fields[s + k0 + 3], rows, -1);
    }
  }
  if (memo) {
    // The key is taken after the results are stored, because it contains them; taken earlier, it
    // would not match on the next call whenever a total had changed.
    memo->inputs = column_inputs(p0, c, kind, set);
    memo->shown.swap(shown);
    memo->flagged.swap(flagged);
    memo->gross_flag = gross_flag;
    memo->net_flag = net_flag;
    memo->valid = 1;
  }
  ensure_page_screens();
  return g;
}

// ---------------------------------------------------------------------------------------
// Leaving a grid field

namespace {

// "Superior" or "Inferior" alone in a description pre-signs the empty adjustment beside it.
void pre_sign_adjustment(FieldDef* fields, int f, int a) {
  // Acts only when the cursor moves on to the very next field and that field is an adjustment with
  // no text at all. Going elsewhere, or an adjustment that holds even a space, leaves it alone.
  if (a != f + 1 || field_type(fields[a]) != ft_adjustment) return;
  char* adj = field_value(fields[a]);
  if (!adj || adj[0] != 0) return;
  const char* v = value_text(fields[f]);
  // The whole description must match, in upper or lower case; "Superior view" gives no sign. A
  // better comparable is adjusted downwards, hence the minus for "Superior".
  const char* sign = strcasecmp(v, "Superior") == 0   ? "-"
                     : strcasecmp(v, "Inferior") == 0 ? "+"
                                                      : nullptr;
  if (!sign) return;
  snprintf(adj, static_cast<size_t>(fields[a].width) + 1, "%s", sign);
  push_key(key_ctrl_f);   // the text editor starts behind the sign
}

}  // namespace

// On the first page a subject price is copied to both footers and a comparable's price
// recalculates its column. Other fields there and on the second page go on to the adjustment and
// pre-sign steps; later pages are left alone.
int grid_field_left_sf(int a, int key) {
  (void)key;
  int g = current_grid();
  if (g < 0) return a;
  FieldDef* fields = grid_pages[g].fields;
  int f = walk.current_field;
  if (f < 0) return a;
  int pn = grid_pages[g].page_number;
  if (pn == 0) {
    if (walk.grid_column < 2) {
      if (f == sf_price[0]) {
        double price = field_number_value(fields[f]);
        // The subject price stands first in the footer of both pages. No totals are recalculated,
        // since a comparable's column depends on its own price only.
        store_field_number(grid_pages[0].fields[grid_pages[0].column_start[4]], price);
        make_grid_page_resident(1);
        store_field_number(grid_pages[1].fields[grid_pages[1].column_start[4]], price);
        show_field(grid_pages[0].fields[grid_pages[0].column_start[4]]);
        ensure_page_screens();
        return a;
      }
    } else if (f == sf_price[walk.grid_column - 1]) {
      recalc_grid_column(g, key);
      return a;
    }
  } else if (pn != 1) {
    return a;
  }
  if (field_type(fields[f]) == ft_adjustment) {
    recalc_grid_column(g, key);
    return a;
  }
  pre_sign_adjustment(fields, f, a);
  return a;
}

// The first page reacts to sales prices only and returns before the adjustment and pre-sign steps,
// which apply to the second and third pages.
int grid_field_left_mf(int a, int key) {
  int g = current_grid();
  if (g < 0) return a;
  FieldDef* fields = grid_pages[g].fields;
  int f = walk.current_field;
  if (f < 0) return a;
  int pn = grid_pages[g].page_number;
  if (pn == 0) {
    if (f == mf_price[1] || f == mf_price[2] || f == mf_price[3]) {
      recalc_grid_column(g, key);
    } else if (walk.grid_column < 2 && f == mf_price[0]) {
      double price = field_number_value(fields[f]);
      make_grid_page_resident(mf_second);
      store_field_number(grid_pages[mf_second].fields[grid_pages[mf_second].column_start[4]], price);
      make_grid_page_resident(mf_third);
      store_field_number(grid_pages[mf_third].fields[grid_pages[mf_third].column_start[4]], price);
      // The first page shows a copy of the third page's footer price, so it is repainted once the
      // new price has been stored there.
      if (grid_page_on_screen(mf_first)) draw_mf_subject_price();
      ensure_page_screens();
    }
    return a;
  }
  if (pn != 1 && pn != 2) return a;
  if (field_type(fields[f]) == ft_adjustment) {
    recalc_grid_column(g, key);
    return a;
  }
  pre_sign_adjustment(fields, f, a);
  return a;
}

// ---------------------------------------------------------------------------------------
// Automatic area adjustments

namespace {

struct AreaGrid {
  int grid;                // grid page holding the areas
  const int* area;         // area field per column
  // Single-family adjustments lie two fields behind the area, multi-family ones directly behind
  // it: in column 2 that is 45 + 2 = 47 and 26 + 1 = 27.
  int adjustment_offset;   // adjustment field = area field + this
  int factor_field, unit_field;   // options page
};
constexpr AreaGrid gla = {sf_first, sf_area, 2, 0, 1};
constexpr AreaGrid gba = {mf_second, mf_area, 1, 3, 4};

// Loading the options page may displace a grid page, so callers make the grid page resident again
// before touching its fields.
double option_number(int field) {
  make_fields_resident(options_fields());
  return field_number_value(options_fields()[field]);
}

// Recalculates one comparable's area adjustment and then its column. Coming from the editor it
// acts only when the field was changed, so a hand-entered adjustment survives merely passing
// through the area field; hook_key_recalculate skips that test.
int area_adjust_column(const AreaGrid& ag, int next, int key) {
  int c = walk.grid_column;
  if (c < 2 || c > 4) return next;
  make_grid_page_resident(ag.grid);
  make_fields_resident(options_fields());
  if (key != hook_key_recalculate && !current_field_changed()) return next;
  FieldDef* fields = grid_pages[ag.grid].fields;
  const FieldDef& comp = fields[ag.area[c - 1]];
  double factor = option_number(ag.factor_field);
  // A blank area or a factor of 0 leaves the existing adjustment as it is instead of writing 0
  // over it.
  if (is_blank(value_text(comp)) || factor == 0) return next;
  make_grid_page_resident(ag.grid);
  double subject = field_number_value(fields[ag.area[0]]);
  double adjustment =
      area_adjustment(subject, field_number_value(comp), factor, option_number(ag.unit_field));
  make_grid_page_resident(ag.grid);
  const FieldDef& adj = fields[ag.area[c - 1] + ag.adjustment_offset];
  clear_format_flags();
  number_sign_given = explicit_sign();
  format_into(adj, adjustment, adj.colour);
  if (grid_page_on_screen(ag.grid)) show_field(adj);
  // The new adjustment alters net and gross, so the totals are brought up to date at once.
  recalc_grid_column(ag.grid, hook_key_recalculate);
  ensure_page_screens();
  return next;
}

// The subject's area enters each comparable's difference, so columns 2 to 4 are redone in turn.
// The column is passed through walk.grid_column, which is put back afterwards because the editor
// is still in the subject's column.
int subject_area_changed(const AreaGrid& ag, int next, int key) {
  if (key != hook_key_recalculate && !current_field_changed()) return next;
  if (option_number(ag.factor_field) == 0) {
    ensure_page_screens();
    return next;
  }
  int saved = walk.grid_column;
  for (int c = 2; c <= 4; ++c) {
    walk.grid_column = c;
    area_adjust_column(ag, ag.grid, hook_key_recalculate);
  }
  walk.grid_column = saved;
  ensure_page_screens();
  return next;
}

const AreaGrid* area_grid_of_current_page(void) {
  int g = current_grid();
  if (g == gla.grid) return &gla;
  if (g == gba.grid) return &gba;
  return nullptr;
}

}  // namespace

int area_adjust_column_gla(int next, int key) { return area_adjust_column(gla, next, key); }
int area_adjust_column_gba(int next, int key) { return area_adjust_column(gba, next, key); }
int subject_area_changed_gla(int next, int key) { return subject_area_changed(gla, next, key); }
int subject_area_changed_gba(int next, int key) { return subject_area_changed(gba, next, key); }

// Shows the area difference while the cursor enters an adjustment: subject 2000 and comparable
// 1850 give 150. It expects next to be an adjustment field, as it finds the area by stepping back
// the grid's offset; the test against that offset also turns away the negative exit codes.
int area_adjustment_hint(int next, int key) {
  (void)key;
  const AreaGrid* ag = area_grid_of_current_page();
  if (!ag || next < ag->adjustment_offset) return next;
  FieldDef* fields = grid_pages[ag->grid].fields;
  const FieldDef& comp = fields[next - ag->adjustment_offset];
  double difference = field_number_value(fields[ag->area[0]]) - field_number_value(comp);
  clear_format_flags();
  number_sign_given = 1;
  char text[80];
  // One character more than the area's own width makes room for the sign requested above.
  format_number(difference, text, comp.width + 1, 0, 0);
  strncat(text, " Sq. Ft. Difference", sizeof text - strlen(text) - 1);
  if (grid_output_enabled) put_text(24, 43, text, 9);
  return next;
}

// Accepts a factor typed in place of an amount: "x25" with areas of 2000 and 1850 becomes 150 * 25
// = 3750, rounded to 3800 at unit 100. It updates only this field and does not recalculate the
// column totals.
int area_adjustment_left(int next, int key) {
  const AreaGrid* ag = area_grid_of_current_page();
  int f = walk.current_field;
  if (!ag || f < ag->adjustment_offset) return next;
  FieldDef* fields = grid_pages[ag->grid].fields;
  const FieldDef& adj = fields[f];
  const char* v = value_text(adj);
  if (v[0] == 'x' || v[0] == 'X' || v[0] == '*') {
    double factor = parse_number(v + 1, adj.width - 1);
    // number_valid describes the latest parse, so it is tested before the areas are parsed. A
    // factor of 0 or unreadable text leaves what was typed in the field.
    if (factor != 0 && number_valid) {
      double subject = field_number_value(fields[ag->area[0]]);
      double comp = field_number_value(fields[f - ag->adjustment_offset]);
      double adjustment = area_adjustment(subject, comp, factor, option_number(ag->unit_field));
      make_grid_page_resident(ag->grid);
      clear_format_flags();
      format_into(adj, adjustment, 0xA0);
      show_field(adj);
    }
  } else {
    double value = field_number_value(adj);
    // A text that does not read as a number (the format's zero word among them) stays.
    if (number_valid && key == key_enter) {
      // The format flags are not cleared on this path, so their state after the parse carries over
      // into the formatting.
      format_into(adj, value, adj.colour);
      show_field(adj);
    }
  }
  // Blanks out the difference that area_adjustment_hint wrote at the same position.
  if (grid_output_enabled) put_text(24, 43, "                            ", 11);
  ensure_page_screens();
  return next;
}

// ---------------------------------------------------------------------------------------
// Ratio fields

namespace {

// Stores and, on the grid's first page, shows a ratio of the current column.
void store_ratio(int grid, int field, double value) {
  // The ratio is stored even when its page is not on screen, as when a building area on the second
  // page changes a figure on the first.
  make_grid_page_resident(grid);
  const FieldDef& f = grid_pages[grid].fields[field];
  store_field_number(f, value);
  if (grid_page_on_screen(grid)) show_field(f);
  ensure_page_screens();
}

// Returns the number itself, not a reference to the field, so a result stays usable when the next
// call loads another page.
double number_at(int grid, int field) {
  make_grid_page_resident(grid);
  return field_number_value(grid_pages[grid].fields[field]);
}

// Units and rooms of the current column's four unit rows on the third page.
void unit_totals(int c, double* units, double* rooms) {
  const GridPage& third = grid_pages[mf_third];
  int start = third.column_start[c - 1];
  // A unit row takes five fields in the subject's column and six in a comparable's. The unit count
  // comes first and the rooms per unit directly behind it.
  int step = c == 1 ? 5 : 6;
  *units = *rooms = 0;
  for (int r = 0; r < 4; ++r) {
    // Rooms are weighted by the number of units: 4 units of 5 rooms and 2 units of 3 rooms make 6
    // units and 26 rooms.
    double u = number_at(mf_third, start + step * r);
    *units += u;
    *rooms += u * number_at(mf_third, start + step * r + 1);
  }
}

}  // namespace

// Like the other ratio hooks it does nothing unless the current field was changed, and stores 0
// when the divisor is 0. A price of 200000 over an area of 2000 gives 100.
int price_per_living_area(int next, int key) {
  (void)key;
  int c = walk.grid_column;
  if (!column_ok(c) || !current_field_changed()) return next;
  double ratio = ratio_or_zero(number_at(sf_first, sf_price[c - 1]), number_at(sf_first, sf_area[c - 1]));
  store_ratio(sf_first, sf_price_per_area[c - 1], ratio);
  return next;
}

// The price comes from the first page and the area from the second; the result goes to the first.
int price_per_building_area(int next, int key) {
  (void)key;
  int c = walk.grid_column;
  if (!column_ok(c) || !current_field_changed()) return next;
  double ratio = ratio_or_zero(number_at(mf_first, mf_price[c - 1]), number_at(mf_second, mf_area[c - 1]));
  store_ratio(mf_first, mf_price_per_area[c - 1], ratio);
  return next;
}

int rent_multiplier(int next, int key) {
  (void)key;
  int c = walk.grid_column;
  if (!column_ok(c) || !current_field_changed()) return next;
  double ratio = ratio_or_zero(number_at(mf_first, mf_price[c - 1]), number_at(mf_first, mf_rent[c - 1]));
  store_ratio(mf_first, mf_rent_multiplier[c - 1], ratio);
  return next;
}

// Divides by the units summed over the four rows of the third page: 600000 over 6 units gives
// 100000.
int price_per_unit(int next, int key) {
  (void)key;
  int c = walk.grid_column;
  if (!column_ok(c) || !current_field_changed()) return next;
  double units, rooms;
  unit_totals(c, &units, &rooms);
  store_ratio(mf_first, mf_per_unit[c - 1], ratio_or_zero(number_at(mf_first, mf_price[c - 1]), units));
  return next;
}

// Uses the weighted room total, so 600000 over 26 rooms gives about 23077.
int price_per_room(int next, int key) {
  (void)key;
  int c = walk.grid_column;
  if (!column_ok(c) || !current_field_changed()) return next;
  double units, rooms;
  unit_totals(c, &units, &rooms);
  store_ratio(mf_first, mf_per_room[c - 1], ratio_or_zero(number_at(mf_first, mf_price[c - 1]), rooms));
  return next;
}

// ---------------------------------------------------------------------------------------
// Options and page drawing

namespace {

// Handles three consecutive option fields: the factor, the rounding unit and a yes/no answer. A
// new nonzero factor or unit recalculates the three comparables; entering 0 leaves the existing
// adjustments in place.
int grid_options_changed(const AreaGrid& ag, int first_option, int next) {
  if (!current_field_changed()) return next;
  int f = walk.current_field;
  const FieldDef& opt = options_fields()[f];
  if (f == first_option || f == first_option + 1) {
    if (field_number_value(opt) != 0) {
      for (int c = 2; c <= 4; ++c) {
        walk.grid_column = c;
        area_adjust_column(ag, ag.grid, hook_key_recalculate);
      }
      // The column is set to 0 here, not restored to its earlier value.
      walk.grid_column = 0;
    }
  } else if (f == first_option + 2) {
    char* v = field_value(opt);
    // strchr also finds the terminating zero, so an empty answer is looked up as '?' and takes the
    // clearing branch, where it stays empty. Only the first character is tested.
    if (v && !strchr("NnYy", v[0] ? v[0] : '?')) {
      v[0] = 0;
      show_field(opt);
    }
  }
  ensure_page_screens();
  return next;
}

// Repaints the totals and warning colours after a page is drawn by running the three comparable
// columns with the recalculation key. Unchanged columns are answered from the memo, and the
// editor's column is restored at the end.
void grid_page_drawn(void) {
  int g = current_grid();
  if (g < 0) return;
  int saved = walk.grid_column;
  for (int c = 2; c <= 4; ++c) {
    walk.grid_column = c;
    recalc_grid_column(g, hook_key_recalculate);
  }
  walk.grid_column = saved;
}

}  // namespace

int grid_options_changed_sf(int next, int key) {
  (void)key;
  return grid_options_changed(gla, 0, next);
}
int grid_options_changed_mf(int next, int key) {
  (void)key;
  return grid_options_changed(gba, 3, next);
}

void grid_page_drawn_sf(int, char) { grid_page_drawn(); }
void grid_page_drawn_mf(int, char) { grid_page_drawn(); }
