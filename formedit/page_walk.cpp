// The page walk: page after page from a section, the page editor on each, forward and
// backward through pages, sections and menus; the automatic save; drawing a page; the
// screens a page needs; the grid pages' dividers and start fields; ZAP of a page; the
// pick list and the technical-data screen.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/files.h"
#include "console/numbers.h"
#include "console/save_retry.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/addenda.h"
#include "engine/form_files.h"
#include "engine/form_tables.h"
#include "engine/report_file.h"
#include "engine/screens.h"
#include "formedit/formedit.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"
#include "platform/dos_files.h"
#include "platform/video.h"

namespace {

// Menu A, with no position yet; main selects it again at start-up.
WalkState initial_walk_state(void) {
  WalkState w{};
  const MenuDef& a = form_menus[0];
  w.section_keys = a.section_keys;
  w.trailing_keys = a.trailing_keys;
  w.linked_keys = a.linked_keys;
  w.pages = a.pages;
  w.letter = a.letter;
  w.current_section = a.pages[0].section_key;
  w.menu_at_entry = -1;
  w.start_field = -1;
  w.resume_field = -1;
  w.save_on_exit = 1;
  w.current_field = -1;
  return w;
}

// The menu index past the last one: the walk ran off the end of Menu B.
const PageDef no_pages[1] = {{0, nullptr, nullptr, nullptr, nullptr}};

constexpr int colour_page = 11;   // the page background
constexpr int colour_blank = 6;   // empty cells of a field
constexpr int colour_value = 7;   // a value typed into a box

int is_all_zero(const Box& b) { return b.top == 0 && b.left == 0 && b.bottom == 0 && b.right == 0; }

void draw_frame(const Box* frame) {
  if (frame && !is_all_zero(*frame)) draw_box(*frame);
}

// Loads the current menu's tables into the walk state; past the last menu the tables are
// empty, which ends the walk.
void load_menu(int menu) {
  walk.current_menu = menu;
  if (menu >= 0 && menu < menu_count()) {
    const MenuDef& m = form_menus[menu];
    walk.section_keys = m.section_keys;
    walk.trailing_keys = m.trailing_keys;
    walk.linked_keys = m.linked_keys;
    walk.pages = m.pages;
    walk.letter = m.letter;
  } else {
    walk.section_keys = walk.trailing_keys = walk.linked_keys = "";
    walk.pages = no_pages;
    walk.letter = '?';
  }
}

// Switching menus resets the start page, the start and resume fields and the resume flag.
void reset_start_position(void) {
  walk.resume_page = 0;
  walk.position_restored = 0;
  walk.start_field = -1;
  walk.resume_field = -1;
}

int page_count(void) {
  int n = 0;
  while (walk.pages[n].section_key != 0) ++n;
  return n;
}

// The walk goes on to another menu at one of its ends.
void walk_to_menu(int menu, int at_end) {
  load_menu(menu);
  walk.current_page = at_end && menu < menu_count() ? last_walk_page() : 0;
  walk.menu_at_entry = menu;
  reset_start_position();
}

int page_inside_table(void) {
  return walk.current_page >= 0 && walk.current_page < page_count();
}

int stops_walk(int result) {
  return result == key_alt_e || result == key_alt_c || result == key_alt_m || result == key_f1 ||
         result == key_f3 || result == key_f4 || result == key_shift_f1;
}

// Pages before the current one that belong to the same section.
int preceding_pages_of_section(void) {
  int n = 0;
  for (int p = walk.current_page - 1;
       p >= 0 && walk.pages[p].section_key == walk.pages[walk.current_page].section_key; --p)
    ++n;
  return n;
}

// Every page display counts down; at zero the report is saved and the count starts over.
void count_page_display(void) {
  if (walk.auto_save_countdown > 0) {
    --walk.auto_save_countdown;
  } else if (session && session->AutoSaveInterval != 0) {
    walk.auto_save_countdown = session->AutoSaveInterval - 1;
    save_report_now();
  }
}

void fill_cells(int row, int col, int count, char ch, int colour) {
  if (count <= 0) return;
  char cells[256];
  if (count > 255) count = 255;
  memset(cells, ch, static_cast<size_t>(count));
  cells[count] = 0;
  put_text(row, col, cells, colour);
}

void put_mark(int row, int col, char mark) {
  if (col >= 0) put_char_at(row, col, mark, colour_blank);
}

// The blank cells of a text area, with the '+' and '-' marks that show on ordinary pages
// where a line goes on on the next screen row.
void draw_blank_area(const TextArea& a, int grid_page) {
  int first = a.first_len < a.first_width ? a.first_len : a.first_width;
  fill_cells(a.first_row, a.first_col, first, '_', colour_blank);
  if (a.first_width < a.first_len) {
    if (!grid_page) put_mark(a.first_row + 1, a.next_col - 1, '+');
    fill_cells(a.first_row + 1, a.next_col, a.first_len - a.first_width, '_', colour_blank);
  }
  if (a.next_width == 0) return;
  int remaining = static_cast<int>(a.size) - static_cast<int>(a.first_len);
  for (int row = a.next_row; remaining > 0; ++row) {
    int second = (row - a.next_row) % 2;
    int n = remaining < a.next_width ? remaining : a.next_width;
    if (!grid_page) put_mark(row, a.next_col - 1, second ? '+' : '-');
    fill_cells(row, a.next_col, n, '_', colour_blank);
    remaining -= n;
  }
}

// The report name without its extension, right-aligned on row 0.
void draw_report_name(void) {
  char name[sizeof report_file_name];
  snprintf(name, sizeof name, "%s", report_file_name);
  cut_at_dot(name);
  int len = static_cast<int>(strlen(name));
  if (len > 80) len = 80;
  put_text(0, 80 - len, name + strlen(name) - len, 5);
}

// Plain console output, as DOS writes it at the cursor: "\n" starts the next line, the
// screen scrolls at the bottom.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  int row, col;
  read_cursor(&row, &col);
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      ++row;
      col = 0;
    } else {
      put_char_at(row, col, *p, 11);
      if (++col == 80) ++row, col = 0;
    }
    if (row == 25) {
      scroll_area(0, 0, 79, 24, 1, colour_attr(11));
      row = 24;
    }
  }
  set_cursor(row, col);
}

// Check-box types: the value is one character (or a check group's free-text answer).
int is_box_type(int type) {
  return type == ft_hot_box || type == ft_check || type == ft_check_text ||
         type == ft_continuation || type == ft_choice || type == ft_key_char;
}

// The two codes among the defined types that no form gives a field: one on a page means
// the form file is damaged.
int is_unassigned_type(int type) { return type == 11 || type == 14; }

int is_text_like(int type) {
  return type == ft_text || type == ft_number || type == ft_adjustment || type == ft_code ||
         type == ft_right_text;
}

// Draws field i; returns the index of the last record it drew (a check group with a
// free-text answer covers its continuation boxes).
int draw_field(FieldDef* fields, int i, TextArea* areas, int grid_page) {
  FieldDef& f = fields[i];
  if (!grid_page) put_text(f.label_row, f.label_col, field_label(f), 4);
  int type = field_type(f);
  const char* value = field_value(f);
  if (is_text_like(type)) {
    TextArea& area = areas[f.area];
    if (f.area == 0) {
      area = TextArea{f.width, f.data_row, f.data_col, f.width, f.width, 0, 0, 0, 0};
    }
    draw_blank_area(area, grid_page);
    if (value) {
      screen_convert(&area);
      init_text(value);
    }
  } else if (type == ft_computed || type == ft_computed_text) {
    fill_cells(f.data_row, f.data_col, f.width, '_', field_colour(f));
    if (value) put_text(f.data_row, f.data_col, value, field_colour(f));
  } else if (is_unassigned_type(type)) {
    console_printf("Error - draw_page/ftype bad.");
  } else if (is_box_type(type)) {
    int k = 0;
    if (type == ft_check || type == ft_check_text) {
      k = 1;
      while (field_type(fields[i + k]) == ft_continuation && !is_field_end(fields[i + k])) ++k;
    }
    if (value && value[0]) {
      put_text(f.data_row, f.data_col, value, colour_value);
      int len = static_cast<int>(strlen(value));
      if (len > 1 && k > 0) {
        // A free-text answer runs over the group's line: blank the rest of it.
        const FieldDef& last = fields[i + k - 1];
        fill_cells(f.data_row, f.data_col + len, last.data_col - (f.data_col + len) + 1, '_',
                   colour_blank);
        return i + k - 1;
      }
    } else {
      put_text(f.data_row, f.data_col, "_", colour_blank);
    }
  }
  return i;
}

// First field of each grid column (subject, comparables 1-3) on the shared grid pages.
struct GridStart {
  uint8_t first_page;    // Menu B page index of the first section's page
  uint8_t step;          // pages per section
  uint8_t start[4];
};
constexpr GridStart grid_starts[] = {
    {mb_sf_grid, 2, {0, 16, 48, 79}},
    {mb_sf_grid + 1, 2, {0, 12, 36, 60}},
    {mb_mf_grid, 3, {0, 9, 21, 33}},
    {mb_mf_grid + 1, 3, {0, 8, 28, 48}},
    {mb_mf_grid + 2, 3, {0, 27, 65, 103}},
};

}  // namespace

WalkState walk = initial_walk_state();
WalkCommands walk_commands = {};
const PageHookEntry* page_drawn_hooks = nullptr;   // none until the wiring hands over the table

// ---------------------------------------------------------------------------------------
// Menus

int menu_count(void) { return static_cast<int>(strlen(form_menu_letters)); }

const char* menu_section_keys(int menu) {
  return menu >= 0 && menu < menu_count() ? form_menus[menu].section_keys : "";
}
const char* menu_trailing_keys(int menu) {
  return menu >= 0 && menu < menu_count() ? form_menus[menu].trailing_keys : "";
}
char menu_letter(int menu) {
  return menu >= 0 && menu < menu_count() ? form_menus[menu].letter : '?';
}

void select_menu(int menu) {
  load_menu(menu);
  walk.current_page = 0;
  walk.current_section = walk.pages[0].section_key;
  walk.page_number = 0;
  reset_start_position();
}

int key_in_set(uint16_t key, const char* set) {
  if (!set || key == 0 || key > 0xFF) return 0;
  for (int i = 0; set[i]; ++i)
    if (static_cast<uint8_t>(set[i]) == key) return i + 1;
  return 0;
}

int is_section_key(uint16_t key) { return key_in_set(key, walk.section_keys) != 0; }
int is_trailing_key(uint16_t key) { return key_in_set(key, walk.trailing_keys) != 0; }
int is_linked_key(uint16_t key) { return key_in_set(key, walk.linked_keys) != 0; }

uint16_t first_section_key(void) {
  return walk.pages ? static_cast<uint8_t>(walk.pages[0].section_key) : 0;
}

int first_page_of(uint16_t section_key) {
  int p = 0;
  while (walk.pages[p].section_key != 0 &&
         static_cast<uint8_t>(walk.pages[p].section_key) != section_key)
    ++p;
  return p;
}

int last_walk_page(void) {
  int last = page_count() - 1;
  while (last > 0 && is_trailing_key(static_cast<uint8_t>(walk.pages[last].section_key))) --last;
  return last;
}

// ---------------------------------------------------------------------------------------
// The walk

uint16_t run_form_walk(uint16_t section_key, int menu_mode) {
  walk.menu_at_entry = walk.current_menu;
  walk.current_page = first_page_of(section_key) + walk.resume_page;
  if (walk.position_restored) {
    walk.page_number = walk.resume_page;
    walk.resume_page = 0;
    walk.position_restored = 0;
  } else {
    walk.page_number = 0;
  }

  int result = 0;
  for (;;) {
    if (!page_inside_table() || walk.current_menu >= menu_count()) break;
    uint16_t key = static_cast<uint8_t>(walk.pages[walk.current_page].section_key);
    if (!is_section_key(key) && !(walk.grid_column && is_trailing_key(key))) break;
    if (stops_walk(result)) break;

    int page_before = walk.current_page;
    const PageDef& page = walk.pages[walk.current_page];
    walk.current_section = page.section_key;

    count_page_display();

    clear_screen(colour_page);
    ensure_page_screens();
    draw_frame(page.frame);
    int kept_editable = -1;
    if (result == page_left_backward && walk.grid_column) kept_editable = walk.editable_count;
    walk.grid_column = 0;
    prepare_grid_page(walk.current_page);
    draw_page(page.texts, page.fields, page.areas);

    // Coming up from the next page: the editor starts behind the last editable field,
    // which puts up the end-of-page prompt at once. The count kept from a grid page only
    // means something on a grid page; any other page uses its own.
    if (result == page_left_backward)
      walk.start_field = walk.grid_column && kept_editable >= 0 ? kept_editable : walk.editable_count;

    // Browse mode: the page is shown and the end-of-page prompt follows at once.
    if (result == key_esc || result == key_pgup || result == key_pgdn) {
      put_text(0, 0, "        ", 4);
      print_at(0, 0, 4, "%c%c-%d-%c", walk.letter, walk.current_section, walk.page_number + 1,
               '1');
      push_key(key_f10);
    }
    result = edit_page(page.fields, page.areas, menu_mode);

    if (result == key_alt_z) {
      if (walk.grid_column) {
        walk_commands.grid_zap_column();
      } else {
        zap_page(walk.pages[walk.current_page].fields);
      }
      continue;
    }

    if (result == page_left_backward || result == key_pgup) {
      if (walk.current_page > 0) {
        --walk.current_page;
      } else if (walk.current_menu > 0) {
        walk_to_menu(walk.current_menu - 1, 1);
      }
      walk.page_number = preceding_pages_of_section();
      continue;
    }

    // F4 leaves the walk where it is, like the other keys that stop it.
    if (stops_walk(result)) continue;

    if (result >= 0 && result <= 0xFF &&
        (is_section_key(static_cast<uint16_t>(result)) || result == walk.current_section ||
         (is_linked_key(static_cast<uint16_t>(result)) &&
          is_linked_key(static_cast<uint8_t>(walk.current_section))))) {
      walk.current_page = first_page_of(static_cast<uint16_t>(result));
    } else if (walk.current_page >= last_walk_page()) {
      walk_to_menu(walk.current_menu + 1, 0);
    } else {
      ++walk.current_page;
    }

    if (walk.current_page > 0 && page_inside_table() &&
        walk.pages[walk.current_page].section_key == walk.pages[walk.current_page - 1].section_key) {
      if (walk.current_page != page_before) ++walk.page_number;
    } else {
      walk.page_number = 0;
    }
  }

  if (walk.current_menu < menu_count() && page_inside_table()) return static_cast<uint16_t>(result);
  // Off the end of the last menu: back to Menu A, and the menu chooser follows.
  select_menu(0);
  return result == key_f3 ? key_f3 : key_shift_f1;
}

// ---------------------------------------------------------------------------------------
// Pages

void save_report_now(void) {
  char path[path_size];
  build_report_path(path);
  static_cast<void>(save_report_with_retry(save_report, path, 0, save_addenda_named));
}

void ensure_page_screens(void) {
  if (!page_inside_table()) return;
  int s = screen_of_fields(walk.pages[walk.current_page].fields);
  if (s < 0) return;
  // Allocations made while the page is edited (document and scrap recalls) make room
  // by evicting other screens, never the one whose buffers the editor is working in.
  page_screen = s;
  const Box box{12, 22, 12, 57};
  int opened = 0;
  auto load = [&](int n) {
    if (load_table[n].resident) return;
    if (!opened) {
      save_window(box);
      put_text(12, 22, "Loading Screen - Please Wait...(   )", 9);
      opened = 1;
    }
    print_at(12, 54, 9, "%3d", n);
    load_screen_making_room(n, load_table[s].needed_list, s);
  };
  load(s);
  for (const uint8_t* n = load_table[s].needed_list; n && *n; ++n)
    if (*n - 1 < form_screen_count) load(*n - 1);
  if (opened) restore_window(box);
}

int prepare_grid_page(int page) {
  if (walk.current_menu == 0) {
    if (page == menu_a_signature_page) {
      if (const PageDecoration* d = page_decoration(0, page))
        for (int i = 0; i < d->divider_count; ++i) draw_divider(d->dividers[i]);
    }
    return 1;
  }
  if (walk.current_menu != 1) return 1;
  if (const PageDecoration* d = page_decoration(1, page)) {
    if (d->frame) draw_box(*d->frame);
    for (int i = 0; i < d->divider_count; ++i) draw_divider(d->dividers[i]);
  }
  for (const GridStart& g : grid_starts) {
    int offset = page - g.first_page;
    if (offset < 0 || offset % g.step != 0 || offset / g.step >= 4) continue;
    walk.grid_column = offset / g.step + 1;
    walk.start_field = g.start[walk.grid_column - 1];
    break;
  }
  return 1;
}

void draw_page(const PageText* texts, FieldDef* fields, TextArea* areas) {
  set_cursor_shape(15, 0);
  int count = count_fields(fields);
  int editable = count;
  while (editable > 0 && !field_takes_cursor(fields[editable - 1])) --editable;
  walk.editable_count = editable;

  draw_report_name();
  for (const PageText* t = texts; t && t->colour != page_text_end; ++t)
    if (t->text && t->text[0]) put_text(t->row, t->col, t->text, t->colour);

  int grid_page = walk.grid_column != 0;
  for (int i = 0; i < count; ++i) i = draw_field(fields, i, areas, grid_page);

  run_page_drawn_hooks(walk.page_number, walk.current_section);
  set_cursor_shape(0, 7);
}

void redraw_current_page(void) {
  const PageDef& page = walk.pages[walk.current_page];
  int start_field = walk.start_field;   // the editor goes on where it is
  clear_screen(colour_page);
  ensure_page_screens();   // a report read back may have left the page's screens out
  draw_frame(page.frame);
  walk.grid_column = 0;
  prepare_grid_page(walk.current_page);
  walk.start_field = start_field;
  draw_page(page.texts, page.fields, page.areas);
}

void zap_page(FieldDef* fields) {
  for (FieldDef* f = fields; !is_field_end(*f); ++f) {
    char* value = field_value(*f);
    if (!value) continue;
    if (field_type(*f) == ft_computed)
      format_number(0.0, value, f->width, f->colour, f->type);
    else
      value[0] = 0;
  }
}

void run_page_drawn_hooks(int page_number, char section_key) {
  for (const PageHookEntry* h = page_drawn_hooks; h && h->menu_letter; ++h)
    if (h->menu_letter == walk.letter && h->section_key == section_key &&
        h->page_number == page_number && h->handler)
      h->handler(page_number, section_key);
}

// ---------------------------------------------------------------------------------------
// The pick list

int pick_from_list(int left, int top, int right, int bottom, const char* title,
                   const char* const* items, int initial) {
  const Box saved{static_cast<uint8_t>(top), static_cast<uint8_t>(left),
                  static_cast<uint8_t>(bottom + 1), static_cast<uint8_t>(right + 1)};
  save_window(saved);
  open_box(left, top, right, bottom, title, 11);
  int count = 0;
  while (items[count]) ++count;
  int rows = bottom - top - 3;
  if (rows < 1) rows = 1;
  int width = right - left - 3;
  if (initial < 0 || initial >= count) initial = 0;
  int current = initial;
  int first = count > rows ? initial : 0;
  int result = -1;
  for (;;) {
    for (int r = 0; r < rows; ++r) {
      int item = first + r;
      const char* text = item < count && items[item][0] ? items[item] + 1 : "";
      print_at(top + 3 + r, left + 2, item == current ? 5 : 4, "%-*.*s", width, width,
               item < count ? text : "");
    }
    set_cursor(top + 3 + current - first, left + 2);
    uint16_t key = get_key();
    if (key == key_ctrl_e || key == key_f5 || key == key_up) {
      if (current > 0) --current;
      if (current < first) first = current;
    } else if (key == key_ctrl_x || key == key_f9 || key == key_down) {
      if (current < count - 1) ++current;
      if (current >= first + rows) ++first;
    } else if (key == key_home) {
      current = first = 0;
    } else if (key == key_end) {
      current = count - 1;
      first = count > rows ? count - rows : 0;
    } else if (key == key_pgup) {
      if (first > 0) {
        first = first > rows ? first - rows : 0;
        current = current > rows ? current - rows : 0;
      }
    } else if (key == key_pgdn) {
      if (first + rows < count) current = first = first + rows;
    } else if (key >= '!' && key <= 'z') {
      int hot = char_upper(key);
      for (int i = 0; i < count; ++i) {
        if (char_upper(static_cast<uint8_t>(items[i][0])) != hot) continue;
        current = i;
        if (current < first) first = current;
        if (current >= first + rows) first = current - rows + 1;
        break;
      }
    } else if (key == key_enter) {
      result = current;
      break;
    } else if (key == key_esc || key == key_f3) {
      break;
    }
  }
  restore_window(saved);
  return result;
}

// ---------------------------------------------------------------------------------------
// The technical-data screen

namespace {
unsigned capped_unsigned(unsigned long long n) {
  return n > UINT_MAX ? UINT_MAX : static_cast<unsigned>(n);
}
}  // namespace

void show_about_box(void) {
  clear_screen(colour_page);
  set_cursor(0, 0);
  console_printf("Form: %s", "RESIDENTIAL APPRAISAL FIELD REVIEW REPORT");
  console_printf("\nCompile version: %s", "022792");
  console_printf("\nRelease version: %s", release_version);
  // The near heap is the budgeted heap of the field buffers: its free bytes and its top.
  // Without a budget it is bounded by the host's memory. The figures are 16-bit wide on
  // DOS; here they are capped at what the format can show.
  unsigned long long host_free = dos_largest_free_memory();
  size_t used = near_heap_used();
  unsigned long long heap_free =
      near_heap_limit ? (near_heap_limit > used ? near_heap_limit - used : 0) : host_free;
  console_printf("\n\nHeap: \n_memavl()=%u \nstackavail()=%u \nsbrk(0)=%u",
                 capped_unsigned(heap_free), capped_unsigned(dos_stack_available()),
                 capped_unsigned(used));
  // ds and cs have no meaning outside a segmented program: they stay 0.
  console_printf("\n\nFree system memory: %ld   \nds=%u \ncs=%u",
                 host_free > static_cast<unsigned long long>(LONG_MAX) ? LONG_MAX
                                                                       : static_cast<long>(host_free),
                 0u, 0u);
  console_printf("\n\nScreen Swap Location: %s",
                 load_table[0].expanded_handle != -1 ? "EMS" : screen_swap_path);
  console_printf("\n\nAW Swap Location: %s",
                 addendum_sections[0].expanded_handle != -1 ? "EMS" : addendum_swap_path);
  get_key();
  clear_screen(colour_page);
}
