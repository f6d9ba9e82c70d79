// The page hooks: the leave-field, enter-field and page-drawn tables of every page with
// behaviour of its own, and the handlers that are not grid arithmetic: moving across the
// columns and pages of the market grids, the grid shortcut entries and commands, the
// invoice totals, the question pages, the sales history and the original appraisal's
// comparables.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "engine/screens.h"
#include "formedit/carry_forward.h"
#include "formedit/field_hooks.h"
#include "formedit/grid_calc.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"

namespace {

// Looked up afresh on each call, so the result follows any change a hook makes to
// walk.current_page; grid_navigation and move_to_column_page do change it.
FieldDef* page_field_array(void) { return walk.pages[walk.current_page].fields; }
const PageText* page_texts(void) { return walk.pages[walk.current_page].texts; }

// A field without a value buffer reads as empty text, so callers can compare and index the result
// without a null test.
const char* value_of(const FieldDef& f) {
  const char* v = field_value(f);
  return v ? v : "";
}

// Cuts the text to the field's width and ends it with a zero, so the buffer must hold width + 1
// bytes. The text must not lie in the same buffer, because snprintf does not allow overlap. A
// field without a buffer is passed over.
void set_value(const FieldDef& f, const char* text) {
  char* v = field_value(f);
  if (v) snprintf(v, static_cast<size_t>(f.width) + 1, "%s", text);
}

// An exact comparison with walk.entry_copy: a difference in blanks or letter case counts as a
// change too. The invoice hooks use it to leave their results alone when an amount was only passed
// through.
int changed(const FieldDef& f) { return strcmp(value_of(f), walk.entry_copy) != 0; }

int is_tab(int key) { return key == key_tab || key == key_shift_tab; }

// The item number is not checked against the page's text table, so callers must stay inside it. An
// item with null or empty text draws nothing.
void print_item(int item, int colour) {
  const PageText& t = page_texts()[item];
  if (t.text && t.text[0]) put_text(t.row, t.col, t.text, colour);
}
void print_item_own(int item) { print_item(item, page_texts()[item].colour); }

// ---------------------------------------------------------------------------------------
// Grid columns and navigation

int current_grid(void) { return grid_index_of(page_field_array()); }

// Column 1-4 holding field, 0 for the footer (or beyond).
int column_of(const GridPage& gp, int field) {
  if (field < 0) return 0;
  // Column c runs from column_start[c - 1] up to, but not including, column_start[c]. The first
  // upper bound above field decides; a field at or past column_start[4] belongs to no column and
  // gives 0.
  for (int c = 1; c <= 4; ++c)
    if (field < gp.column_start[c]) return c;
  return 0;
}

// First page-table entry (Menu B) that shows grid page g, and the last.
int first_entry_of_grid_page(int g) {
  // A grid page's field array can stand in several entries, one for each column's section, so
  // entries are matched by the array pointer. The entry with section_key 0 ends the table.
  for (int p = 0; walk.pages[p].section_key; ++p)
    if (walk.pages[p].fields == grid_pages[g].fields) return p;
  return -1;
}
int last_entry_of_grid_page(int g) {
  int last = -1;
  for (int p = 0; walk.pages[p].section_key; ++p)
    if (walk.pages[p].fields == grid_pages[g].fields) last = p;
  return last;
}

int grid_of_entry(int p) {
  // The end marker counts as no grid, so asking for current_page + 1 from the last page, or
  // current_page - 1 from the first, is allowed. Anything beyond the marker is not checked.
  if (p < 0 || walk.pages[p].section_key == 0) return -1;
  return grid_index_of(walk.pages[p].fields);
}

int same_grid(int a, int b) {
  // Pages belong to one grid when both kind and set agree. A negative index, meaning no grid page,
  // matches nothing, not even another negative one.
  return a >= 0 && b >= 0 && grid_pages[a].kind == grid_pages[b].kind &&
         grid_pages[a].set == grid_pages[b].set;
}

// The cursor's column range, section and page-table entry for column c of grid page g.
void apply_column(int g, int c) {
  // c must be 1 to 4, as both c - 1 and c index the column tables. editable_count becomes the
  // first field after the column, an exclusive end that grid_navigation tests with >=.
  const GridPage& gp = grid_pages[g];
  walk.column_first_field = gp.column_start[c - 1];
  walk.editable_count = gp.column_start[c];
  walk.current_section = gp.column_sections[c - 1];
  walk.page_number = gp.page_number;
}
// Reads current_section and page_number, so apply_column has to run first. The cast keeps the
// section character from going in as a negative number.
void move_to_column_page(void) {
  walk.current_page = first_page_of(static_cast<uint8_t>(walk.current_section)) + walk.page_number;
}

int grid_column_enter(int next, int key) {
  int g = current_grid();
  if (g < 0) return next;
  const GridPage& gp = grid_pages[g];
  int from = column_of(gp, walk.current_field);
  // The old heading is restored before the new one is lit. When the cursor stays in its column
  // both calls draw the same item, and this order leaves it lit; the reverse would put it out.
  if (from) print_item_own(gp.heading_items[from - 1]);
  int to = column_of(gp, next);
  if (to) print_item(gp.heading_items[to - 1], 5);
  walk.grid_column = to;
  // With hook_key_end_of_page the column is noted but the range, section and page number stay as
  // they were. Column 0 is kept out because apply_column would index before the start of its
  // tables.
  if (walk.grid_column && key != hook_key_end_of_page) apply_column(g, walk.grid_column);
  return next;
}

int grid_navigation(int next, int key) {
  // The table is matched against the walk's section and page as they are when each entry
  // is reached; once this hook has moved them to the previous page's column, a later
  // entry for that column must not take the cursor one column further.
  if (next == -2) return next;
  // Any move that has not already been marked -2 drops the remembered start and resume fields,
  // even if the cursor then stays on the page.
  walk.start_field = 0;
  walk.resume_field = 0;
  int g = current_grid();
  // Off the grid this hook matters on the page that follows one (sections E and J in the table),
  // and just when the cursor leaves upward, which shows as a negative next. From here on g < 0
  // therefore means coming back from after the grid.
  if (g < 0 && next >= 0) return next;
  int from_after = g < 0;
  int on_grid = g >= 0;

  if (key == key_pgdn) {
    int n = grid_of_entry(walk.current_page + 1);
    // A later page of the same grid needs no help. If the next entry is a grid page but not a
    // later one of this grid, the walk is moved to the last entry showing this page. With entries
    // A0 A1 B0 B1 ... D1, PgDn on A1 sees page 0 again and moves to D1, so the next step forward
    // passes the other columns.
    if (!on_grid || n < 0 || (same_grid(n, g) && n > g)) return next;
    walk.current_page = last_entry_of_grid_page(g);
    return next;
  }
  if (key == key_pgup) {
    if (from_after) {
      int before = grid_of_entry(walk.current_page - 1);
      // The 1 added allows for the step back that PgUp still stands for: if the grid ends in D1,
      // the first entry of that page is A1, current_page becomes the entry after it, and one step
      // back reaches A1.
      if (before >= 0) walk.current_page = first_entry_of_grid_page(before) + 1;
      return next;
    }
    int prev = grid_of_entry(walk.current_page - 1);
    if (prev < 0 || (same_grid(prev, g) && prev < g)) return next;
    // The mirror of the PgDn case: from B0 the entry before is A1, not an earlier page of the
    // grid, so the walk goes to A0 and a step back from there leaves the grid instead of visiting
    // another column.
    walk.current_page = first_entry_of_grid_page(g);
    return next;
  }
  if (on_grid && is_tab(key)) {
    // Tab moves along the row into other columns, so the target field decides the column, and the
    // section and page entry follow it. A target in the footer sets grid_column to 0 and leaves
    // section and page as they are.
    walk.grid_column = column_of(grid_pages[g], next);
    if (walk.grid_column) {
      apply_column(g, walk.grid_column);
      move_to_column_page();
    }
    return next;
  }
  // Fields of all the columns lie in one array, so moving down from a column's last field would
  // run on into the next column. A target at or past the exclusive end gives -1 instead.
  if (on_grid && (key == key_enter || key == key_f9 || key == key_down || key == key_ctrl_x) &&
      next >= walk.editable_count)
    return -1;
  if ((on_grid || from_after) && next < walk.column_first_field &&
      (key == key_f5 || key == key_up || key == hook_key_end_of_page || key == key_ctrl_e)) {
    int prev = grid_of_entry(walk.current_page - 1);
    if (prev < 0) return -2;
    // Going up from the grid's first page leads to the column before; from a later page it leads
    // to the same column one page up. In column 3 that is column 2 from page 0 and column 3 from
    // page 1. Coming from the page after the grid it is column 4. Column 1 on page 0 has nothing
    // before it, so c is 0 and the walk is left unchanged.
    int c = from_after ? 4 : walk.grid_column - (walk.page_number == 0 ? 1 : 0);
    if (c < 1) return -2;
    const GridPage& gp = grid_pages[prev];
    // The range is taken from the page before, not the present one, since the column boundaries
    // differ from page to page. Returning -2 makes a later grid_navigation entry that matches the
    // new section do nothing.
    walk.column_first_field = gp.column_start[c - 1];
    walk.editable_count = gp.column_start[c] - 1;
    walk.current_section = gp.column_sections[c - 1];
    walk.page_number = gp.page_number;
    if (from_after) walk.grid_column = c;
    return -2;
  }
  if (on_grid && walk.grid_column) {
    // For the remaining moves the range, section and page entry are set again from the column, so
    // they agree with the cursor whatever ran before.
    apply_column(g, walk.grid_column);
    move_to_column_page();
  }
  return next;
}

// The price per living area after each sales price is computed: moving on from the price
// goes past it. (The editor has already passed over fields that take no cursor, so the
// target is the field after the ratio, not one further.)
int skip_price_per_living_area(int next, int key) {
  int f = walk.current_field;
  // The test holds for next == f + 1 alone: leaving field 20 for 21 goes to 22 instead, while a
  // jump further on, a move back or Tab keeps its target.
  if (next > f && !is_tab(key) && next < f + 2) return f + 2;
  return next;
}

int skip_computed_multi_family(int next, int key) {
  int f = walk.current_field;
  if (next <= f || is_tab(key)) return next;
  // The two halves are one rule. By mf1_map the subject's fields 2, 4 and 8 are rows 5, 7 and 11
  // of a comparable, so 2-3 to 4 and 4-7 to 8 in the subject become rows 5-6 to 7 and 7-10 to 11
  // counted from the column's first field.
  int c = walk.grid_column;
  if (c <= 1) {
    if (f == 2 || f == 3) return 4;
    if (f >= 4 && f <= 7) return 8;
    return next;
  }
  // Index 2 is the first multi-family page, the one the leave table pairs this hook with. On
  // another page these offsets would name other rows.
  int s = grid_pages[2].column_start[c - 1];
  if (f < s + 5) return next;
  if (f < s + 7) return s + 7;
  if (f < s + 11) return s + 11;
  return next;
}

}  // namespace

void grid_page_key(int key) {
  // PgDn and PgUp test the page being moved to as well as letting grid_navigation test the present
  // one, so a PgUp from the page after a grid is handled. The result is dropped: what counts here
  // is the change made to the walk. The next value of -1 lets the call get past the off-grid test.
  int p = key == key_pgdn ? walk.current_page + 1 : key == key_pgup ? walk.current_page - 1
                                                                   : walk.current_page;
  if (grid_of_entry(p) >= 0) grid_navigation(-1, key);
}

namespace {

// ---------------------------------------------------------------------------------------
// Grid shortcut entries

// Subject field for each row offset of a comparable column, -1 none.
constexpr int8_t sf1_map[] = {0, 1, -1, 2, 3, 4, -1, -1, -1, -1, 5, -1, 6, -1, 7, -1,
                              8, -1, 9, -1, 10, -1, 11, -1, 12, 13, 14, -1, 15, -1, -1};
// Even rows map to half their number and odd rows have no subject field: row 6 takes subject field
// 3, row 7 takes none.
constexpr int8_t sf2_map[] = {0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5,  -1,
                              6, -1, 7, -1, 8, -1, 9, -1, 10, -1, 11, -1};
// Rows 2 to 4 have no subject field, which moves the later ones by three: row 5 is subject field 2
// and row 11 is field 8.
constexpr int8_t mf1_map[] = {0, 1, -1, -1, -1, 2, 3, 4, 5, 6, 7, 8};
// The first four rows have no subject field. From row 4 on, even rows map to (row - 4) / 2, so row
// 10 takes field 3.
constexpr int8_t mf2_map[] = {-1, -1, -1, -1, 0, -1, 1, -1, 2, -1,
                              3,  -1, 4,  -1, 5, -1, 6, -1, 7, -1};
// The first 24 rows are four groups of six against the subject's groups of five; the sixth row of
// each has no source. From row 24 on, even rows map to 20 + (row - 24) / 2, so row 30 takes field
// 23.
constexpr int8_t mf3_map[] = {0,  1,  2,  3,  4,  -1, 5,  6,  7,  8,  9,  -1, 10,
                              11, 12, 13, 14, -1, 15, 16, 17, 18, 19, -1, 20, -1,
                              21, -1, 22, -1, 23, -1, 24, -1, 25, -1, 26, -1};
struct RowMap {
  const int8_t* map;
  int size;
};
// Indexed by the grid page index, so the order must match grid_pages: two single-family pages,
// then three multi-family pages. sizeof gives the number of rows because each entry is one byte.
constexpr RowMap row_maps[5] = {{sf1_map, sizeof sf1_map}, {sf2_map, sizeof sf2_map},
                                {mf1_map, sizeof mf1_map}, {mf2_map, sizeof mf2_map},
                                {mf3_map, sizeof mf3_map}};
// A row added or dropped by mistake would shift every later mapping and copy values into the wrong
// rows; here it stops the build instead.
static_assert(sizeof sf1_map == 31 && sizeof sf2_map == 24 && sizeof mf1_map == 12 &&
              sizeof mf2_map == 20 && sizeof mf3_map == 38);

// First field of comparable k's rows (column k + 1): on the single-family first page
// comparable 1 begins with a hidden field of the subject's living-area row.
int first_row_field(int g, int column) {
  // Without the extra 1, row r of comparable 1 would be one field off row r of comparables 2 and
  // 3, and both copying and swapping would mix up neighbouring rows.
  int s = grid_pages[g].column_start[column - 1];
  return g == 0 && column == 2 ? s + 1 : s;
}

int mapped_subject_field(int g, int r) {
  // r is negative for the hidden field in front of comparable 1, and can exceed the map for a
  // footer field; both count as having no subject field.
  if (r < 0 || r >= row_maps[g].size) return -1;
  return row_maps[g].map[r];
}

const char* skip_spaces(const char* s) { return s + strspn(s, " "); }

// Without a session block the text is kept as it was entered.
int upper_case_on(void) { return session && session->upper_case; }

void to_upper(char* s) {
  // toupper accepts only unsigned char values and EOF; the cast keeps characters above 127 from
  // arriving as negative numbers.
  for (; *s; ++s) *s = static_cast<char>(toupper(static_cast<unsigned char>(*s)));
}

// A copied value as it goes into field f: upper case when configured, numbers reformatted.
void put_copied_value(const FieldDef& f, const char* text, int reformat) {
  // Works on a copy of at most 127 characters, so the source field stays as it is while the text
  // is converted.
  char v[128];
  snprintf(v, sizeof v, "%s", text);
  if (upper_case_on()) to_upper(v);
  int t = field_type(f);
  // An empty value stays empty (the parser reads it as a valid zero).
  if (reformat && (t == ft_number || t == ft_adjustment) && v[strspn(v, " ")] != 0) {
    double value = parse_number(v, f.width);
    // number_valid is a global result of the parse just made, so it must be read before anything
    // else parses.
    if (number_valid) {
      char out[80];
      format_number(value, out, f.width, f.colour, f.type);
      snprintf(v, sizeof v, "%s", out);
    } else {
      // Text that is no number is stored as it stands. The flags the parse may have set are
      // cleared so they do not carry over to a later number.
      number_junk = number_k_given = number_sign_given = 0;
    }
  }
  set_value(f, v);
}

void run_current_page_drawn_hooks(void) {
  // Copying may have gone through other pages of the grid with make_grid_page_resident, so the
  // screens are put in order before the page-drawn hooks run.
  ensure_page_screens();
  run_page_drawn_hooks(walk.page_number, walk.current_section);
}

// "==" and "==n": the whole column from the subject (by the row maps) or comparable n.
void copy_column(int g0, int column, int source_comparable) {
  // Runs over all pages of the grid, not just the one shown; g0 must be its first page or the
  // earlier ones are missed. The entry with null fields ends the list.
  for (int p = g0; grid_pages[p].fields && same_grid(p, g0); ++p) {
    make_grid_page_resident(p);
    const GridPage& gp = grid_pages[p];
    FieldDef* fields = gp.fields;
    int first = first_row_field(p, column);
    for (int f = gp.column_start[column - 1]; f < gp.column_start[column]; ++f) {
      // Hidden fields keep their values. This also keeps out the field before comparable 1's rows,
      // whose row number would be -1.
      if (field_type(fields[f]) == ft_hidden) continue;
      int r = f - first;
      if (source_comparable == 0) {
        int s = mapped_subject_field(p, r);
        // A row without a subject field is emptied, so "==" also wipes what stood in those rows of
        // the comparable.
        put_copied_value(fields[f], s < 0 ? "" : skip_spaces(value_of(fields[s])), 1);
      } else {
        // Comparable n stands in column n + 1 and the row offset is the same in both. Copying a
        // comparable onto itself gives src == f and is skipped, as is a source outside the
        // columns. The values come from like fields, so they are not reformatted.
        int src = first_row_field(p, source_comparable + 1) + r;
        if (src == f || src < 0 || src >= gp.column_start[4]) continue;
        put_copied_value(fields[f], value_of(fields[src]), 0);
      }
      if (grid_page_on_screen(p)) show_field(fields[f]);
    }
  }
}

}  // namespace

void grid_entry_shortcuts(int field, TextArea* area) {
  int g = current_grid();
  if (g < 0) return;
  FieldDef* fields = grid_pages[g].fields;
  const FieldDef& f = fields[field];
  char text[128];
  // Leading blanks are dropped before the shortcut is recognised, but trailing ones count: "= " is
  // not "=".
  snprintf(text, sizeof text, "%s", skip_spaces(value_of(f)));
  int len = static_cast<int>(strlen(text));
  int column = column_of(grid_pages[g], field);
  int comparable = column >= 2;
  // In the footer column is 0 and column 1 stands in for it, so that the table is not indexed
  // below its start. r is then not used, since all the uses below require a comparable.
  int r = field - first_row_field(g, column ? column : 1);
  char single[128];
  int have_single = 0;

  // Tested before the one-letter abbreviations, so in a comparable "=" means the subject's value.
  // In the subject column it falls through and could be an abbreviation key.
  if (comparable && strcmp(text, "=") == 0) {
    int s = mapped_subject_field(g, r);
    snprintf(single, sizeof single, "%s", s < 0 ? "" : skip_spaces(value_of(fields[s])));
    have_single = 1;
  } else if (len == 1 && field_type(f) == ft_text) {
    char key = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
    for (int i = 0; session && i < 12; ++i) {
      const char* slot = session->abbreviations[i];
      // A slot holds its key in the first character and the replacement text after it, of which up
      // to 14 characters are taken. The first matching slot wins, and empty slots are passed over.
      if (slot[0] != 0 && slot[0] == key) {
        snprintf(single, sizeof single, "%.*s", 14, slot + 1);
        have_single = 1;
        break;
      }
    }
  } else if (comparable && len == 2 && text[0] == '=' && text[1] >= '1' && text[1] <= '3') {
    // "=2" gives column 3, where comparable 2 stands, and the same row there. The digit test above
    // keeps the column within 2 to 4.
    int src = first_row_field(g, text[1] - '0' + 1) + r;
    snprintf(single, sizeof single, "%s", value_of(fields[src]));
    have_single = 1;
  } else if (comparable && strcmp(text, "==") == 0) {
    copy_column(first_grid_page(g), column, 0);
    run_current_page_drawn_hooks();
  } else if (comparable && len == 3 && text[0] == '=' && text[1] == '=' && text[2] >= '1' &&
             text[2] <= '3') {
    copy_column(first_grid_page(g), column, text[2] - '0');
    run_current_page_drawn_hooks();
  } else if (comparable && len == 3) {
    run_current_page_drawn_hooks();
  }

  if (have_single) {
    // The value goes into the field first and the editor is then loaded from it; otherwise the
    // editor would still hold the typed shortcut.
    put_copied_value(f, single, 1);
    screen_convert(area);
    text_editor.text[0] = 0;
    init_text(field_value(f));
  }
  ensure_page_screens();
}

// ---------------------------------------------------------------------------------------
// Grid commands

void grid_swap_key(int key) {
  int g = current_grid();
  // The codes of Alt-1, Alt-2 and so on lie 0x100 apart, so Alt-2 gives t = 2. There are three
  // comparables, so keys from Alt-4 on do nothing, and neither does any key while the cursor is in
  // the subject column or the footer.
  int t = (key - key_alt_1) / 0x100 + 1;
  if (g < 0 || walk.grid_column < 2 || walk.grid_column > 4 || t < 1 || t > 3) return;
  int s = walk.grid_column - 1;
  if (s == t) return;
  int g0 = first_grid_page(g);
  for (int p = g0; grid_pages[p].fields && same_grid(p, g0); ++p) {
    make_grid_page_resident(p);
    const GridPage& gp = grid_pages[p];
    // The row count of the last column serves for both. Each side starts at its first row field,
    // so the hidden field ahead of comparable 1 stays where it is.
    int count = gp.column_start[4] - gp.column_start[3];
    int a0 = first_row_field(p, s + 1), b0 = first_row_field(p, t + 1);
    for (int i = 0; i < count; ++i) {
      const FieldDef& a = gp.fields[a0 + i];
      const FieldDef& b = gp.fields[b0 + i];
      char keep[128];
      // value_of returns the field's own buffer, which the next line overwrites, so a's text has
      // to be saved first.
      snprintf(keep, sizeof keep, "%s", value_of(a));
      set_value(a, value_of(b));
      set_value(b, keep);
      if (grid_page_on_screen(p)) {
        if (field_type(a) != ft_hidden) show_field(a);
        if (field_type(b) != ft_hidden) show_field(b);
      }
    }
  }
  // The column to recalculate is passed through walk.grid_column. The cursor's own column comes
  // second, so that the walk ends with the column it began with.
  walk.grid_column = t + 1;
  recalc_grid_column(g, hook_key_recalculate);
  walk.grid_column = s + 1;
  recalc_grid_column(g, hook_key_recalculate);
  ensure_page_screens();
}

int grid_jump_key(int key) {
  // Ctrl-F1 to Ctrl-F3 give n = 0 to 2. From sections A-D they lead to B, C or D, from F-I to G, H
  // or I: Ctrl-F2 in section F gives 'H'. Any other key, menu or section returns 0 and queues
  // nothing.
  int n = (key - key_ctrl_f1) / 0x100;
  if (walk.current_menu != 1 || n < 0 || n > 2) return 0;
  char s = walk.current_section;
  char target;
  if (s >= 'A' && s <= 'D')
    target = static_cast<char>('B' + n);
  else if (s >= 'F' && s <= 'I')
    target = static_cast<char>('G' + n);
  else
    return 0;
  // The section letter is both queued as a key and returned, so the jump is carried out by
  // whatever reads that letter next.
  push_key(static_cast<uint8_t>(target));
  return static_cast<uint8_t>(target);
}

void grid_zap_column(void) {
  int g = current_grid();
  int c = walk.grid_column;
  // Unlike swapping, clearing also works on the subject, column 1. The footer, column 0, is
  // refused.
  if (g < 0 || c < 1 || c > 4) return;
  int g0 = first_grid_page(g);
  for (int p = g0; grid_pages[p].fields && same_grid(p, g0); ++p) {
    make_grid_page_resident(p);
    const GridPage& gp = grid_pages[p];
    // Starts at the column's true beginning, not its first row field, so the hidden field ahead of
    // comparable 1 is cleared as well.
    for (int f = gp.column_start[c - 1]; f < gp.column_start[c]; ++f) {
      const FieldDef& fd = gp.fields[f];
      // Computed fields are given a stored zero instead of empty text.
      if (field_type(fd) == ft_computed)
        store_field_number(fd, 0);
      else
        set_value(fd, "");
    }
  }
  // Subject fields get no recalculation here; a comparable's results are worked out again from the
  // emptied rows.
  if (c >= 2) recalc_grid_column(g, hook_key_recalculate);
  ensure_page_screens();
  walk.start_field = walk.current_field;
}

namespace {

// ---------------------------------------------------------------------------------------
// Invoice

enum { inv_total = 16, inv_rate = 17, inv_tax = 18, inv_paid = 19, inv_due = 20 };

double invoice_number(int field) { return field_number_value(page_field_array()[field]); }

void invoice_store(int field, double value) {
  const FieldDef& f = page_field_array()[field];
  // Shown at once, because the result lies in another field than the one being left and would
  // otherwise keep its old text on the screen.
  store_field_number(f, value);
  show_field(f);
}

void invoice_tax_and_due(void) {
  // Tax must be stored before the amount due, which reads it back from its field. With a total of
  // 200, a rate of 5 and 50 paid, the tax is 10 and the amount due 160.
  invoice_store(inv_tax, invoice_number(inv_rate) / 100 * invoice_number(inv_total));
  invoice_store(inv_due, invoice_number(inv_total) + invoice_number(inv_tax) - invoice_number(inv_paid));
}

int invoice_total(int next, int key) {
  (void)key;
  // An unchanged amount leaves total, tax and due alone, so figures typed over them survive a pass
  // through the lines.
  if (!changed(page_field_array()[walk.current_field])) return next;
  double total = 0;
  // The five amounts are the odd fields 7 to 15, each following its line's other field at 6 to 14.
  for (int f = 7; f <= 15; f += 2) total += invoice_number(f);
  invoice_store(inv_total, total);
  invoice_tax_and_due();
  return next;
}

int invoice_empty_line(int next, int key) {
  FieldDef* fields = page_field_array();
  int f = walk.current_field;
  // Needs both fields of the line empty: leaving field 8 forward with 8 and 9 empty goes straight
  // to the total at 16. Going back or using Tab keeps the normal target.
  if (value_of(fields[f])[0] == 0 && value_of(fields[f + 1])[0] == 0 && next > f && !is_tab(key))
    return inv_total;
  return next;
}

int invoice_tax(int next, int key) {
  (void)key;
  // Hooked to the total and the rate, fields 16 and 17. It stores just the tax; the amount due
  // follows from invoice_amount_due, which stands later in the table.
  if (changed(page_field_array()[walk.current_field]))
    invoice_store(inv_tax, invoice_number(inv_rate) / 100 * invoice_number(inv_total));
  return next;
}

int invoice_amount_due(int next, int key) {
  (void)key;
  // A tax typed over in field 18 is kept, since invoice_tax is not hooked there, and the amount
  // due is worked out from it.
  if (changed(page_field_array()[walk.current_field]))
    invoice_store(inv_due, invoice_number(inv_total) + invoice_number(inv_tax) - invoice_number(inv_paid));
  return next;
}

// ---------------------------------------------------------------------------------------
// Question pages

struct QuestionPage {
  // Section and page together are the key of an entry. The menu is not stored, because the
  // question hooks are listed for Menu A alone.
  char section;
  uint8_t page;
  uint8_t group_last;           // last field of the answer group
  uint8_t first_item, last_item;   // question lines
  int8_t deciding;              // box whose emptiness skips the explanation, -1 none
  uint8_t extra_first, extra_last;   // lines shown while the cursor is on field 2 (0 none)
};
// The entry for G reads: fields 0 and 1 are the answers, items 2 to 4 the question, an empty field
// 1 skips the explanation, and items 7 and 8 light up on field 2. P has one answer field and no
// skip.
constexpr QuestionPage question_pages[] = {
    {'C', 0, 1, 2, 5, 1, 0, 0}, {'D', 0, 1, 2, 4, 1, 0, 0}, {'E', 0, 1, 2, 4, 1, 0, 0},
    {'F', 0, 1, 2, 3, 1, 0, 0}, {'G', 0, 1, 2, 4, 1, 7, 8}, {'H', 0, 1, 2, 4, 1, 0, 0},
    {'H', 1, 1, 2, 3, 1, 0, 0}, {'I', 0, 1, 2, 4, 1, 0, 0}, {'J', 0, 1, 2, 4, 1, 0, 0},
    {'K', 0, 2, 2, 4, 1, 0, 0}, {'L', 0, 2, 2, 3, 1, 0, 0}, {'M', 0, 1, 2, 3, 1, 6, 8},
    {'O', 0, 1, 2, 3, 0, 0, 0}, {'P', 0, 0, 2, 7, -1, 0, 0},
};

const QuestionPage* current_question_page(void) {
  for (const QuestionPage& q : question_pages)
    if (q.section == walk.current_section && q.page == walk.page_number) return &q;
  return nullptr;
}

void print_items(int first, int last, int colour) {
  for (int i = first; i <= last; ++i) print_item(i, colour);
}

int question_enter(int next, int key) {
  (void)key;
  const QuestionPage* q = current_question_page();
  if (!q) return next;
  // Judged by the field being entered, while question_leave goes by the one being left. Moving
  // inside the group turns the lines off and then on again, so they end up lit.
  if (next >= 0 && next <= q->group_last) print_items(q->first_item, q->last_item, 5);
  if (q->extra_first && next == 2) print_items(q->extra_first, q->extra_last, 5);
  return next;
}

int question_leave(int next, int key) {
  const QuestionPage* q = current_question_page();
  int f = walk.current_field;
  if (!q) return next;
  // The lines lit while the cursor was on field 2 go back to their colour as it leaves.
  if (q->extra_first && f == 2) print_items(q->extra_first, q->extra_last, 4);
  if (f < 0 || f > q->group_last) return next;
  print_items(q->first_item, q->last_item, 4);
  // The lines are put back before this test, so they go out even when the explanation is skipped.
  // On page C, going forward from field 1 to 2 with box 1 empty leads to field 3.
  if (q->deciding >= 0 && value_of(page_field_array()[q->deciding])[0] == 0 && next > f &&
      !is_tab(key))
    return next + 1;
  return next;
}

// ---------------------------------------------------------------------------------------
// Sales history and the original appraisal's comparables

void sales_history_heading(int field, int colour) {
  // Thirty fields in rows of six. The first four columns have headings of two items, the last two
  // of one: field 15 is in column 3 and uses items 11 and 12, field 16 is in column 4 and uses
  // item 13.
  if (field < 0 || field >= 30) return;
  int column = field % 6;
  if (column < 4) {
    print_item(5 + 2 * column, colour);
    print_item(6 + 2 * column, colour);
  } else {
    print_item(13 + column - 4, colour);
  }
}

int sales_history_enter(int next, int key) {
  (void)key;
  sales_history_heading(next, 5);
  return next;
}
int sales_history_leave(int next, int key) {
  (void)key;
  sales_history_heading(walk.current_field, 4);
  return next;
}

int sales_history_empty_row(int next, int key) {
  int f = walk.current_field;
  // Checked at the first field of a row when moving forward. A row of six empty fields gives -1 in
  // place of the next field; a single filled one keeps the normal target.
  if (f < 0 || f % 6 != 0 || next <= f || is_tab(key)) return next;
  FieldDef* fields = page_field_array();
  for (int i = 0; i < 6; ++i)
    if (value_of(fields[f + i])[0] != 0) return next;
  return -1;
}

int original_heading_enter(int next, int key) {
  (void)key;
  // Four fields share a heading, so field 9 lights the third one. Fields from 24 on have none.
  if (next >= 0 && next < 24) print_item(original_comparable_heading_item + next / 4, 5);
  return next;
}
int original_heading_leave(int next, int key) {
  (void)key;
  int f = walk.current_field;
  if (f >= 0 && f < 24) print_item_own(original_comparable_heading_item + f / 4);
  return next;
}

// ---------------------------------------------------------------------------------------
// The tables

// Menu B and Menu A entries.
constexpr FieldHookEntry e(char section, int page, int first, int last, field_hook h) {
  // The casts are needed because braces refuse to narrow an int. Numbers must fit in 0 to 255, as
  // a larger one would wrap without warning.
  return {'B', section, uint8_t(page), uint8_t(first), uint8_t(last), h};
}
constexpr FieldHookEntry a(char section, int page, int first, int last, field_hook h) {
  return {'A', section, uint8_t(page), uint8_t(first), uint8_t(last), h};
}

// The columns of a grid share one field array but have a section each, and entries are matched by
// section, so a hook for the whole page has to be listed under all four letters.
#define FOUR_SF(page, first, last, h) \
  e('A', page, first, last, h), e('B', page, first, last, h), \
  e('C', page, first, last, h), e('D', page, first, last, h)
#define FOUR_MF(page, first, last, h) \
  e('F', page, first, last, h), e('G', page, first, last, h), \
  e('H', page, first, last, h), e('I', page, first, last, h)
// Used in both tables, so each question page gets the enter and the leave hook over the same
// fields. K and L reach to field 3 because their answer group ends at 2; P has just field 0.
#define QUESTIONS(h)                                                                    \
  a('C', 0, 0, 2, h), a('D', 0, 0, 2, h), a('E', 0, 0, 2, h), a('F', 0, 0, 2, h),       \
  a('G', 0, 0, 2, h), a('H', 0, 0, 2, h), a('I', 0, 0, 2, h), a('J', 0, 0, 2, h),       \
  a('M', 0, 0, 2, h), a('O', 0, 0, 2, h), a('H', 1, 0, 2, h), a('K', 0, 0, 3, h),       \
  a('L', 0, 0, 3, h), a('P', 0, 0, 0, h)

// Order matters where several entries cover one field, as each hook gets the target the one before
// returned. Adjustments come before the grid recalculation, skips before grid_navigation so that
// it judges the final target, and the invoice total and tax before the amount due. First and last
// field are both included.
const FieldHookEntry leave_hooks[] = {
    a('A', 0, 10, 10, reviewer_carry_forward),
    a('B', 0, 0, 28, sales_history_leave),
    a('B', 0, 0, 28, sales_history_empty_row),
    QUESTIONS(question_leave),
    e('K', 0, 7, 7, invoice_total), e('K', 0, 9, 9, invoice_total),
    e('K', 0, 11, 11, invoice_total), e('K', 0, 13, 13, invoice_total),
    e('K', 0, 15, 15, invoice_total),
    e('K', 0, 6, 6, invoice_empty_line), e('K', 0, 8, 8, invoice_empty_line),
    e('K', 0, 10, 10, invoice_empty_line), e('K', 0, 12, 12, invoice_empty_line),
    e('K', 0, 14, 14, invoice_empty_line),
    e('A', 0, 15, 15, subject_area_changed_gla),
    e('B', 0, 45, 45, area_adjust_column_gla), e('C', 0, 76, 76, area_adjust_column_gla),
    e('D', 0, 107, 107, area_adjust_column_gla),
    e('B', 0, 47, 47, area_adjustment_left), e('C', 0, 78, 78, area_adjustment_left),
    e('D', 0, 109, 109, area_adjustment_left),
    FOUR_SF(0, 0, 111, grid_field_left_sf), FOUR_SF(1, 0, 85, grid_field_left_sf),
    e('A', 0, 2, 2, price_per_living_area), e('A', 0, 15, 15, price_per_living_area),
    e('B', 0, 20, 20, price_per_living_area), e('B', 0, 45, 45, price_per_living_area),
    e('C', 0, 51, 51, price_per_living_area), e('C', 0, 76, 76, price_per_living_area),
    e('D', 0, 82, 82, price_per_living_area), e('D', 0, 107, 107, price_per_living_area),
    e('A', 0, 2, 2, skip_price_per_living_area), e('B', 0, 20, 20, skip_price_per_living_area),
    e('C', 0, 51, 51, skip_price_per_living_area), e('D', 0, 82, 82, skip_price_per_living_area),
    FOUR_SF(0, 0, 111, grid_navigation), FOUR_SF(1, 0, 85, grid_navigation),
    e('E', 0, 0, 0, grid_navigation),
    e('F', 1, 7, 7, subject_area_changed_gba),
    e('G', 1, 26, 26, area_adjust_column_gba), e('H', 1, 46, 46, area_adjust_column_gba),
    e('I', 1, 66, 66, area_adjust_column_gba),
    e('G', 1, 27, 27, area_adjustment_left), e('H', 1, 47, 47, area_adjustment_left),
    e('I', 1, 67, 67, area_adjustment_left),
    FOUR_MF(0, 0, 44, grid_field_left_mf), FOUR_MF(1, 0, 67, grid_field_left_mf),
    FOUR_MF(2, 0, 140, grid_field_left_mf),
    e('F', 0, 2, 2, price_per_building_area), e('G', 0, 14, 14, price_per_building_area),
    e('H', 0, 26, 26, price_per_building_area), e('I', 0, 38, 38, price_per_building_area),
    e('F', 1, 7, 7, price_per_building_area), e('G', 1, 26, 26, price_per_building_area),
    e('H', 1, 46, 46, price_per_building_area), e('I', 1, 66, 66, price_per_building_area),
    e('F', 0, 2, 2, rent_multiplier), e('F', 0, 4, 4, rent_multiplier),
    e('G', 0, 14, 14, rent_multiplier), e('G', 0, 16, 16, rent_multiplier),
    e('H', 0, 26, 26, rent_multiplier), e('H', 0, 28, 28, rent_multiplier),
    e('I', 0, 38, 38, rent_multiplier), e('I', 0, 40, 40, rent_multiplier),
    e('F', 0, 2, 2, price_per_unit), e('G', 0, 14, 14, price_per_unit),
    e('H', 0, 26, 26, price_per_unit), e('I', 0, 38, 38, price_per_unit),
    e('F', 2, 0, 0, price_per_unit), e('F', 2, 5, 5, price_per_unit),
    e('F', 2, 10, 10, price_per_unit), e('F', 2, 15, 15, price_per_unit),
    e('G', 2, 27, 27, price_per_unit), e('G', 2, 33, 33, price_per_unit),
    e('G', 2, 39, 39, price_per_unit), e('G', 2, 45, 45, price_per_unit),
    e('H', 2, 65, 65, price_per_unit), e('H', 2, 71, 71, price_per_unit),
    e('H', 2, 77, 77, price_per_unit), e('H', 2, 83, 83, price_per_unit),
    e('I', 2, 103, 103, price_per_unit), e('I', 2, 109, 109, price_per_unit),
    e('I', 2, 115, 115, price_per_unit), e('I', 2, 121, 121, price_per_unit),
    e('F', 0, 2, 2, price_per_room), e('G', 0, 14, 14, price_per_room),
    e('H', 0, 26, 26, price_per_room), e('I', 0, 38, 38, price_per_room),
    e('F', 2, 0, 1, price_per_room), e('F', 2, 5, 6, price_per_room),
    e('F', 2, 10, 11, price_per_room), e('F', 2, 15, 16, price_per_room),
    e('G', 2, 27, 28, price_per_room), e('G', 2, 33, 34, price_per_room),
    e('G', 2, 39, 40, price_per_room), e('G', 2, 45, 46, price_per_room),
    e('H', 2, 65, 66, price_per_room), e('H', 2, 71, 72, price_per_room),
    e('H', 2, 77, 78, price_per_room), e('H', 2, 83, 84, price_per_room),
    e('I', 2, 103, 104, price_per_room), e('I', 2, 109, 110, price_per_room),
    e('I', 2, 115, 116, price_per_room), e('I', 2, 121, 122, price_per_room),
    FOUR_MF(0, 0, 44, skip_computed_multi_family),
    FOUR_MF(0, 0, 44, grid_navigation), FOUR_MF(1, 0, 67, grid_navigation),
    FOUR_MF(2, 0, 140, grid_navigation),
    e('J', 0, 0, 0, grid_navigation),
    e('K', 0, 16, 17, invoice_tax),
    e('K', 0, 15, 19, invoice_amount_due),
    e('M', 1, 0, 23, original_heading_leave),
    e('P', 0, 0, 2, grid_options_changed_sf),
    e('P', 0, 3, 5, grid_options_changed_mf),
    field_hooks_end,
};

// These hooks act on the field being entered. Entries that share a field, such as the help line,
// the adjustment hint and the column heading on field 47, all apply to it. field_hooks_end must
// stay last.
const FieldHookEntry enter_hooks[] = {
    a('B', 0, 0, 28, sales_history_enter),
    QUESTIONS(question_enter),
    e('A', 0, 15, 15, area_help_line_gla), e('B', 0, 45, 47, area_help_line_gla),
    e('C', 0, 76, 78, area_help_line_gla), e('D', 0, 107, 109, area_help_line_gla),
    e('B', 0, 47, 47, area_adjustment_hint), e('C', 0, 78, 78, area_adjustment_hint),
    e('D', 0, 109, 109, area_adjustment_hint),
    FOUR_SF(0, 0, 111, grid_column_enter), FOUR_SF(1, 0, 85, grid_column_enter),
    FOUR_MF(0, 0, 44, grid_column_enter), FOUR_MF(1, 0, 67, grid_column_enter),
    FOUR_MF(2, 0, 140, grid_column_enter),
    e('F', 1, 7, 7, area_help_line_gba), e('G', 1, 26, 28, area_help_line_gba),
    e('H', 1, 46, 48, area_help_line_gba), e('I', 1, 66, 68, area_help_line_gba),
    e('G', 1, 27, 27, area_adjustment_hint), e('H', 1, 47, 47, area_adjustment_hint),
    e('I', 1, 67, 67, area_adjustment_hint),
    e('M', 1, 0, 23, original_heading_enter),
    field_hooks_end,
};

constexpr PageHookEntry d(char section, int page, page_drawn_hook h) {
  return {'B', section, uint8_t(page), h};
}
// Each grid page is listed once per column section: two pages for each single-family section and
// three for each multi-family one. The entry with a null hook ends the table.
const PageHookEntry page_drawn[] = {
    d('A', 0, grid_page_drawn_sf), d('B', 0, grid_page_drawn_sf), d('C', 0, grid_page_drawn_sf),
    d('D', 0, grid_page_drawn_sf), d('A', 1, grid_page_drawn_sf), d('B', 1, grid_page_drawn_sf),
    d('C', 1, grid_page_drawn_sf), d('D', 1, grid_page_drawn_sf),
    d('F', 0, grid_page_drawn_mf), d('G', 0, grid_page_drawn_mf), d('H', 0, grid_page_drawn_mf),
    d('I', 0, grid_page_drawn_mf), d('F', 1, grid_page_drawn_mf), d('G', 1, grid_page_drawn_mf),
    d('H', 1, grid_page_drawn_mf), d('I', 1, grid_page_drawn_mf), d('F', 2, grid_page_drawn_mf),
    d('G', 2, grid_page_drawn_mf), d('H', 2, grid_page_drawn_mf), d('I', 2, grid_page_drawn_mf),
    {0, 0, 0, nullptr},
};

}  // namespace

// The tables are local to this source and are reached through these pointers. No count goes with
// them, so readers depend on the end entries. Being const, the pointers need an earlier extern
// declaration to be visible elsewhere.
const FieldHookEntry* const page_leave_hooks = leave_hooks;
const FieldHookEntry* const page_enter_hooks = enter_hooks;
const PageHookEntry* const page_drawn_table = page_drawn;
