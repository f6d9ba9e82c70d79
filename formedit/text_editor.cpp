// The text editor: line table, word-wrapped display, cursor movement and the key loop.
//
// Every change lays the whole text out again (at most 998 characters, a few
// microseconds) into a table of cells, one per offset; painting writes the cells of the
// lines from the change on straight into video memory. Cursor movement reads the cells.
#include "formedit/text_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "formedit/walk.h"
#include "platform/dos_files.h"
#include "platform/video.h"

void (*text_keep_edit)(const char* text) = nullptr;

void keep_edited_text(void) {
  if (!text_keep_edit) return;
  char text[text_buffer_size + 1];
  snprintf(text, sizeof text, "%.*s", text_length(), text_editor.text);
  void (*keep)(const char*) = text_keep_edit;
  text_keep_edit = nullptr;
  keep(text);
}

TextEditor text_editor;

TextEditorHooks text_editor_hooks;
int (*text_addendum_key)(uint16_t key) = nullptr;
void (*text_addendum_shown)(const char* text) = nullptr;

namespace {

TextEditor& ed = text_editor;

constexpr uint16_t key_shift_f6 = key_shift_f1 + 0x500;
constexpr uint16_t key_alt_f6 = key_alt_f1 + 0x500;
constexpr uint16_t key_shift_f10 = key_shift_f1 + 0x900;
constexpr uint16_t key_ctrl_f6 = key_ctrl_f1 + 0x500;
constexpr uint16_t key_alt_6 = key_alt_1 + 0x500;

constexpr uint8_t colour_text = 7, colour_block = 5, colour_spill = 9;
constexpr uint8_t colour_blank = 6, colour_outside = 11, colour_status = 1;
constexpr char blank_cell = '_';

// Insert mode while no session block is known (the console's own default).
uint8_t fallback_insert_mode = 1;

// Where each offset of the text is shown, from the last layout. An offset past the area
// has the line count as its line and the cell after the area's last cell.
enum : uint8_t { cell_second = 1, cell_spill = 2 };
struct Cell {
  uint8_t row, col, line, flags;
};
Cell cells[text_buffer_size + 1];

// The layout of each line as the next paint will show it.
struct LineLayout {
  int first;      // offset of its first character (the text length when it has none)
  int overflow;   // cells used past segment A
  int hyphen;     // the word was cut between the segments
  int b_used;     // cells used in segment B
};
LineLayout fresh[layout_table_size];

int layout_stale = 1;
int changed_from = -1;   // lowest offset changed since the last paint (-1 none)
int changed_line = 0;    // its line before the change
int painted_last = -1;   // last line that showed characters at the last paint
int aligned_shown = 0;

int is_break(char c) { return c == ' ' || c == '-'; }

void mark_changed(int offset) {
  if (changed_from < 0 || offset < changed_from) {
    // Below every earlier change the cells of the last layout still hold.
    changed_from = offset;
    changed_line = cells[std::min(offset, text_buffer_size)].line;
  }
  layout_stale = 1;
  ed.redraw_done = 0;
}

Cell cell_past_area(void) {
  if (ed.line_count == 0) return Cell{0, 0, 0, 0};
  const LayoutLine& last = ed.lines[ed.line_count - 1];
  int row = last.b_width ? last.b_row : last.a_row;
  int col = last.b_width ? last.b_col + last.b_width : last.a_col + last.a_width;
  return Cell{static_cast<uint8_t>(row), static_cast<uint8_t>(std::min(col, screen_cols - 1)),
              static_cast<uint8_t>(ed.line_count), 0};
}

// The pen walks the cells of the area as characters are placed.
struct Pen {
  int line, in_b, row, col, count, b_first;
};

void start_line(Pen& pen, int line, int offset) {
  pen.line = line;
  pen.count = 0;
  if (line >= ed.line_count) return;
  const LayoutLine& l = ed.lines[line];
  fresh[line].first = offset;
  pen.in_b = l.a_width == 0;
  pen.row = pen.in_b ? l.b_row : l.a_row;
  pen.col = pen.in_b ? l.b_col : l.a_col;
  pen.b_first = offset;
}

// Moves the pen over segment ends until the character c (after p) has a cell; 0 when
// it lies past the last line. At the end of segment A a word that is cut there goes on
// past A up to the wrap column; a break character, or a word starting there, continues
// in segment B. `real` is clear for the cell after the text, which marks nothing.
int find_cell(Pen& pen, char c, char p, int offset, int real) {
  while (pen.line < ed.line_count) {
    const LayoutLine& l = ed.lines[pen.line];
    if (!pen.in_b) {
      if (pen.col < l.a_col + l.a_width) return 1;
      int clean = is_break(c) || is_break(p);
      if (!clean && pen.col < ed.wrap_col && pen.col < screen_cols) return 1;
      if (!clean && real && pen.col < screen_cols) fresh[pen.line].hyphen = 1;
      pen.in_b = 1;
      pen.row = l.b_row;
      pen.col = l.b_col;
      pen.b_first = offset;
    } else {
      if (pen.col < l.b_col + l.b_width) return 1;
      start_line(pen, pen.line + 1, offset);
    }
  }
  return 0;
}

void layout(void) {
  int n = static_cast<int>(strlen(ed.text));
  for (int li = 0; li < layout_table_size; ++li) fresh[li] = LineLayout{n, 0, 0, 0};
  Pen pen{};
  start_line(pen, 0, 0);
  int i = 0;
  while (i < n) {
    char c = ed.text[i];
    char p = i > 0 ? ed.text[i - 1] : ' ';
    if (pen.line < ed.line_count && pen.in_b && pen.line + 1 < ed.line_count &&
        !is_break(c) && !is_break(p)) {
      const LayoutLine& l = ed.lines[pen.line];
      if (pen.col >= l.b_col + l.b_width) {
        // A word reaching the end of the line moves to the next line when a space or
        // hyphen lies within its last 10 characters; otherwise it is split here. On
        // the last line it stays, so that the screen shows what the field keeps.
        int stop = std::max(i - 10, pen.b_first);
        int j = i - 1;
        while (j >= stop && !is_break(ed.text[j])) --j;
        if (j >= stop) {
          fresh[pen.line].b_used -= i - 1 - j;
          i = j + 1;
          start_line(pen, pen.line + 1, i);
          continue;
        }
      }
    }
    if (!find_cell(pen, c, p, i, 1)) break;
    const LayoutLine& l = ed.lines[pen.line];
    uint8_t flags = 0;
    if (pen.in_b) {
      flags |= cell_second;
      fresh[pen.line].b_used = pen.col - l.b_col + 1;
    } else if (pen.col >= l.a_col + l.a_width) {
      fresh[pen.line].overflow++;
    }
    // Past the printed length of the line (A and B together) when A ran over.
    if (pen.count >= l.a_width + l.b_width) flags |= cell_spill;
    cells[i] = Cell{static_cast<uint8_t>(pen.row), static_cast<uint8_t>(pen.col),
                    static_cast<uint8_t>(pen.line), flags};
    pen.col++;
    pen.count++;
    i++;
  }
  Cell past = cell_past_area();
  for (; i < n; ++i) cells[i] = past;
  Pen end = pen;
  if (find_cell(end, 'x', n > 0 ? ed.text[n - 1] : ' ', n, 0))
    cells[n] = Cell{static_cast<uint8_t>(end.row), static_cast<uint8_t>(end.col),
                    static_cast<uint8_t>(end.line),
                    static_cast<uint8_t>(end.in_b ? cell_second : 0)};
  else
    cells[n] = past;
  layout_stale = 0;
}

void ensure_layout(void) {
  if (layout_stale) layout();
}

void put_cell(int row, int col, char ch, int colour) {
  if (row >= 0 && row < screen_rows && col >= 0 && col < screen_cols)
    put_char_at(row, col, ch, colour);
}

void paint_line(int li, int n) {
  LayoutLine& l = ed.lines[li];
  const LineLayout& f = fresh[li];
  for (int k = 0; k < l.a_width; ++k) put_cell(l.a_row, l.a_col + k, blank_cell, colour_blank);
  for (int k = 0; k < l.b_width; ++k) put_cell(l.b_row, l.b_col + k, blank_cell, colour_blank);
  // Cells past segment A that a longer word or a hyphen used before are outside the area.
  int a_end = l.a_col + l.a_width;
  for (int k = f.overflow + f.hyphen; k < l.a_overflow + l.hyphen; ++k)
    put_cell(l.a_row, a_end + k, ' ', colour_outside);
  if (f.hyphen) put_cell(l.a_row, a_end + f.overflow, '-', colour_blank);
  for (int o = f.first; o < n && cells[o].line == li; ++o) {
    int colour = o >= ed.block_from && o < ed.block_to ? colour_block
                 : (cells[o].flags & cell_spill)       ? colour_spill
                                                       : colour_text;
    put_cell(cells[o].row, cells[o].col, ed.text[o], colour);
  }
  l.a_overflow = static_cast<uint16_t>(f.overflow);
  l.hyphen = static_cast<uint8_t>(f.hyphen);
  l.b_used = static_cast<uint16_t>(f.b_used);
}

void update_position(void) {
  ensure_layout();
  int n = text_length();
  if (ed.cursor > n) ed.cursor = n;
  if (ed.cursor < 0) ed.cursor = 0;
  const Cell& c = cells[ed.cursor];
  ed.row = c.row;
  ed.col = c.col;
  ed.line = c.line;
  ed.in_second = (c.flags & cell_second) != 0;
}

// ---------------------------------------------------------------------------------------
// Cursor movement

int move_down(void) {
  ensure_layout();
  int n = text_length();
  int i = ed.cursor;
  int row = cells[i].row, col = cells[i].col;
  int j = i + 1;
  while (j < n && cells[j].row == row) ++j;
  if (j >= n) return 0;   // no character on a later row
  int row2 = cells[j].row;
  while (j < n && cells[j].col < col && cells[j + 1].row == row2) ++j;
  ed.cursor = j;
  return 1;
}

void move_up(void) {
  ensure_layout();
  int i = ed.cursor;
  int row = cells[i].row, col = cells[i].col;
  int j = i - 1;
  while (j > 0 && cells[j].row == row) --j;
  if (cells[j].row == row) {   // already on the first row
    ed.cursor = 0;
    return;
  }
  int row2 = cells[j].row;
  while (j > 0 && cells[j].col > col && cells[j - 1].row == row2) --j;
  ed.cursor = j;
}

void word_left(void) {
  int j = ed.cursor;
  while (j > 0 && ed.text[j - 1] == ' ') --j;
  while (j > 0 && ed.text[j - 1] != ' ') --j;
  ed.cursor = j;
}

void word_right(void) {
  int n = text_length();
  int j = ed.cursor;
  while (j < n && ed.text[j] != ' ') ++j;
  while (j < n && ed.text[j] == ' ') ++j;
  ed.cursor = j;
}

// ---------------------------------------------------------------------------------------
// Keys

enum action { keep_editing = 0, hand_back = 1, hand_back_consumed = 2 };

int addendum(void) { return ed.mode == text_mode_addendum; }
int field_not_single(void) { return ed.mode == text_mode_field && !ed.single_use; }
// A field (or free-text answer) whose text fills its area's size.
int field_full(void) { return ed.mode == text_mode_field && text_length() >= ed.size_limit; }

void show_insert_mode(const char* insert, const char* overtype) {
  put_text(24, 1, text_insert_mode() ? insert : overtype, colour_status);
}

int on_left(uint16_t) {
  if (ed.cursor == 0) return hand_back;
  ed.cursor--;
  return keep_editing;
}

int on_right(uint16_t) {
  if (ed.cursor >= text_length() || ed.cursor >= text_char_limit) return hand_back;
  ed.cursor++;
  return keep_editing;
}

int on_up(uint16_t) {
  if (addendum() || ed.cursor == 0) return hand_back;
  move_up();
  return keep_editing;
}

int on_down(uint16_t) {
  if (addendum() || ed.cursor >= text_char_limit || !move_down()) return hand_back;
  return keep_editing;
}

int on_word_left(uint16_t) {
  if (addendum() && ed.cursor == 0) return hand_back;
  word_left();
  return keep_editing;
}

int on_word_right(uint16_t) {
  if (addendum() && ed.cursor >= text_length()) return hand_back;
  word_right();
  return keep_editing;
}

int on_home(uint16_t) {
  ed.cursor = 0;
  return keep_editing;
}

int on_end(uint16_t) {
  ed.cursor = text_length();
  return keep_editing;
}

int on_delete(uint16_t) {
  text_delete_char(ed.cursor);
  return addendum() ? hand_back : keep_editing;
}

int on_backspace(uint16_t) {
  if (ed.cursor > 0 && text_delete_before(ed.cursor)) ed.cursor--;
  return keep_editing;
}

int on_delete_word(uint16_t) {
  text_delete_word(ed.cursor);
  text_delete_spaces(ed.cursor);
  return addendum() ? hand_back : keep_editing;
}

int on_clear(uint16_t) {
  if (addendum()) return hand_back;   // the writer deletes the line
  if (ed.text[0]) {
    ed.text[0] = 0;
    mark_changed(0);
  }
  ed.cursor = 0;
  return keep_editing;
}

int on_insert_toggle(uint16_t) {
  text_set_insert_mode(!text_insert_mode());
  show_insert_mode(" INSERT ", "OVERTYPE");
  return keep_editing;
}

int on_date(uint16_t) {
  int year, month, day, weekday;
  dos_get_date(&year, &month, &day, &weekday);
  int y2 = (year % 100 + 100) % 100;
  const char yy[3] = {static_cast<char>('0' + y2 / 10), static_cast<char>('0' + y2 % 10), 0};
  char date[16];
  snprintf(date, sizeof date, "%2d/%2d/%2s", month, day, yy);
  // A date that would run past the field's size is refused whole, not cut.
  if (ed.mode == text_mode_field && ed.size_limit < text_char_limit &&
      text_length() + static_cast<int>(strlen(date)) > ed.size_limit) {
    beep();
    return keep_editing;
  }
  ed.cursor += text_insert_string(ed.cursor, date);
  return keep_editing;
}

int on_enter(uint16_t) {
  // A field cleared by typing a single space over it is stored empty.
  if (ed.mode == text_mode_field && strcmp(ed.text, " ") == 0 && ed.cursor == 1) {
    text_delete_char(0);
    ed.cursor = 0;
  }
  return hand_back;
}

int on_field_addendum(uint16_t) {
  if (!field_not_single()) {
    beep();
  } else {
    text_editor_hooks.field_addendum();
    mark_changed(0);   // the addendum window covered the area
  }
  return keep_editing;
}

int on_help(uint16_t) {
  if (ed.single_use) {
    beep();
    return keep_editing;
  }
  int page = addendum() ? 4 : walk.grid_column ? 2 : text_editor_hooks.help_topic();
  show_screen_pages("FORM.HLP", page);
  set_cursor_shape(6, 7);
  return keep_editing;
}

int run_document_keys(uint16_t key) {
  int result = text_editor_hooks.document_keys(key);
  mark_changed(0);   // placeholders, marks and recalled text
  if (result == document_recall) {
    push_key(key_f6);
    return hand_back_consumed;
  }
  return keep_editing;
}

int on_documents(uint16_t key) {
  if (addendum() && key != key_alt_f6) return hand_back;   // the writer's recall
  if (addendum() || ed.single_use) {
    beep();
    return keep_editing;
  }
  return run_document_keys(key);
}

int on_line_command(uint16_t) {
  if (addendum()) return hand_back;
  beep();
  return keep_editing;
}

int on_block_command(uint16_t) {
  if (addendum()) return hand_back;
  beep();
  beep();
  return keep_editing;
}

int on_not_single_use(uint16_t) {
  if (!ed.single_use) return hand_back;
  beep();
  return keep_editing;
}

int on_calculator(uint16_t) {
  if (field_not_single()) return hand_back;
  beep();
  return keep_editing;
}

int on_return(uint16_t) { return hand_back; }

int on_printable(uint16_t key) {
  if (addendum() && text_addendum_key && text_addendum_key(key)) return keep_editing;
  update_position();
  int past_area = ed.line >= ed.line_count;
  int overflow = field_not_single() && past_area && session && session->field_overflow;
  int grows = text_insert_mode() || ed.cursor >= text_length();
  // A field keeps no more than its size: what would not be stored is refused here, so
  // that nothing lies out of sight in the text to come back when characters are deleted.
  if (field_full() && grows && !overflow) {
    beep();
    return keep_editing;
  }
  char c = static_cast<char>(key);
  int done = text_insert_mode() ? text_insert_char(ed.cursor, c)
                                : text_overwrite_char(ed.cursor, c);
  if (!done) return keep_editing;
  ed.cursor++;
  if (addendum() && text_length() >= ed.size_limit) {
    ed.line_full = 1;   // the writer goes on with the next line
    return hand_back_consumed;
  }
  if (overflow) {
    text_editor_hooks.field_overflow();
    mark_changed(0);
    // No addendum took the overflow: the character is refused after all.
    if (text_length() > ed.size_limit) {
      ed.text[ed.size_limit] = 0;
      ed.cursor = std::min(ed.cursor, ed.size_limit);
      mark_changed(ed.size_limit);
      beep();
    }
  }
  return keep_editing;
}

struct KeyHandler {
  uint16_t key;
  int (*handler)(uint16_t key);
};

constexpr KeyHandler key_handlers[] = {
    {key_ctrl_s, on_left}, {key_f7, on_left}, {key_left, on_left},
    {key_ctrl_d, on_right}, {key_f8, on_right}, {key_right, on_right},
    {key_ctrl_e, on_up}, {key_f5, on_up}, {key_up, on_up},
    {key_ctrl_x, on_down}, {key_f9, on_down}, {key_down, on_down},
    {key_ctrl_a, on_word_left}, {key_ctrl_left, on_word_left},
    {key_ctrl_f, on_word_right}, {key_ctrl_right, on_word_right},
    {key_home, on_home}, {key_end, on_end},
    {key_ctrl_g, on_delete}, {key_del, on_delete},
    {key_backspace, on_backspace},
    {key_ctrl_t, on_delete_word},
    {key_ctrl_y, on_clear},
    {key_ctrl_v, on_insert_toggle}, {key_ins, on_insert_toggle},
    {key_alt_t, on_date},
    {key_enter, on_enter},
    {key_alt_a, on_field_addendum},
    {key_alt_h, on_help},
    {key_f6, on_documents}, {key_shift_f6, on_documents}, {key_alt_f6, on_documents},
    {key_ctrl_b, on_line_command}, {key_ctrl_n, on_line_command}, {key_alt_i, on_line_command},
    {key_ctrl_k, on_block_command}, {key_ctrl_home, on_block_command},
    {key_ctrl_end, on_block_command}, {key_ctrl_pgup, on_block_command},
    {key_ctrl_pgdn, on_block_command},
    {key_alt_c, on_not_single_use}, {key_alt_m, on_not_single_use},
    {key_alt_equals, on_calculator},
    {key_tab, on_return}, {key_shift_tab, on_return}, {key_esc, on_return},
    {key_ctrl_c, on_return}, {key_ctrl_r, on_return}, {key_pgup, on_return},
    {key_pgdn, on_return}, {key_f1, on_return}, {key_f2, on_return}, {key_f3, on_return},
    {key_f4, on_return}, {key_f10, on_return}, {key_shift_f1, on_return},
    {key_shift_f10, on_return}, {key_alt_e, on_return}, {key_alt_r, on_return},
    {key_alt_x, on_return}, {key_alt_z, on_return}, {key_alt_o, on_return},
};

int dispatch(uint16_t key) {
  if (field_not_single() && text_editor_hooks.document_active())
    return run_document_keys(key);
  if (key >= 32 && key <= 126) return on_printable(key);
  if ((key & 0xFF) == 0 &&
      ((key >= key_alt_1 && key <= key_alt_6) || (key >= key_ctrl_f1 && key <= key_ctrl_f6)))
    return hand_back;
  for (const KeyHandler& h : key_handlers)
    if (h.key == key) return h.handler(key);
  beep();
  return keep_editing;
}

void show_addendum_status(void) {
  const Box& w = ed.window;
  print_at(w.top, w.left + 5, colour_status, "Column: %2d", ed.cursor);
  if (ed.aligned != aligned_none || aligned_shown) {
    for (int k = 0; k < 7; ++k) put_char_at(w.bottom, w.right - 9 + k, '\xC4', 3);
    aligned_shown = 0;
  }
  if (ed.aligned != aligned_none) {
    put_text(w.bottom, w.right - 9, ed.aligned == aligned_decimal ? "Decimal" : "Right",
             colour_status);
    aligned_shown = 1;
  }
  if (text_addendum_shown) text_addendum_shown(ed.text);
}

}  // namespace

// ---------------------------------------------------------------------------------------

int text_length(void) { return static_cast<int>(strlen(ed.text)); }

int text_insert_mode(void) { return session ? session->insert_mode != 0 : fallback_insert_mode; }

void text_set_insert_mode(int on) {
  if (session)
    session->insert_mode = on ? 1 : 0;
  else
    fallback_insert_mode = on ? 1 : 0;
}

void screen_convert(const TextArea* area) {
  memset(ed.lines, 0, sizeof ed.lines);
  ed.size_limit = area->size;
  LayoutLine& first = ed.lines[0];
  int next_row;
  if (area->first_width < area->first_len) {
    first.a_row = area->first_row;
    first.a_col = area->first_col;
    first.a_width = area->first_width;
    first.b_row = static_cast<uint8_t>(area->first_row + 1);
    first.b_col = area->next_col;
    first.b_width = static_cast<uint16_t>(area->first_len - area->first_width);
    next_row = area->first_row + 2;
  } else {
    first.a_row = area->first_row;
    first.a_col = area->first_col;
    first.b_row = area->first_row;
    first.b_col = area->first_col;
    first.b_width = area->first_len;
    next_row = area->first_row + 1;
  }
  int wrap = area->next_col + area->next_width;
  ed.wrap_col = wrap ? wrap + 5 : 77;
  int remaining = area->size - first.a_width - first.b_width;
  int n = 1;
  for (; remaining > 0; ++n) {
    // The last entry of the table is the end entry.
    if (n >= layout_table_size - 1) exit_with_message(2, "SCREEN_CONVERT: Text field too large");
    LayoutLine& l = ed.lines[n];
    l.a_row = static_cast<uint8_t>(next_row);
    l.a_col = area->next_col;
    l.a_width = static_cast<uint16_t>(std::min<int>(area->next_width, remaining));
    remaining -= l.a_width;
    l.b_row = static_cast<uint8_t>(next_row + 1);
    l.b_col = area->next_col;
    l.b_width = static_cast<uint16_t>(std::min<int>(area->next_width, remaining));
    remaining -= l.b_width;
    next_row += 2;
  }
  ed.line_count = n;
  ed.line = 0;
  ed.in_second = 0;
  painted_last = -1;
  layout_stale = 1;
}

void init_text(const char* value) {
  if (value && strlen(value) + 1 >= static_cast<size_t>(text_buffer_size))
    exit_with_message(2, "INIT_TEXT: String too long");
  if (value)
    memcpy(ed.text, value, strlen(value) + 1);
  else
    ed.text[0] = 0;
  if (!text_editor_hooks.document_recalling()) ed.cursor = 0;
  const LayoutLine& first = ed.lines[0];
  ed.line = 0;
  ed.in_second = first.a_width == 0;
  ed.row = ed.in_second ? first.b_row : first.a_row;
  ed.col = ed.in_second ? first.b_col : first.a_col;
  layout_stale = 1;
  changed_from = -1;
  redraw_text(0, 0);
}

void redraw_text(int from_cursor, int quick) {
  ensure_layout();
  int n = text_length();
  int start = 0;
  if (from_cursor) {
    int line = changed_from >= 0
                   ? std::min<int>(changed_line, cells[std::min(changed_from, n)].line)
                   : cells[std::clamp(ed.cursor, 0, n)].line;
    // A change can move the last word of the line before onto the next line or back.
    start = std::max(line - 1, 0);
  }
  int last_text = n > 0 ? std::min<int>(cells[n - 1].line, ed.line_count - 1) : -1;
  int end = quick ? std::max(painted_last, last_text) : ed.line_count - 1;
  for (int li = start; li <= end && li < ed.line_count; ++li) paint_line(li, n);
  painted_last = last_text;
  changed_from = -1;
  ed.redraw_done = 1;
  update_position();
}

char* edit_text(int start_offset, int single_use) {
  ed.single_use = single_use;
  ed.line_full = 0;
  show_insert_mode(" INSERT  ", "OVERTYPE ");
  set_cursor_shape(15, 0);
  ed.cursor = start_offset >= 0 && start_offset <= text_length() ? start_offset : 0;
  update_position();
  set_cursor_shape(6, 7);
  for (;;) {
    if (!ed.redraw_done) redraw_text(1, 1);
    update_position();
    if (addendum()) show_addendum_status();
    set_cursor(ed.row, ed.col);
    uint16_t key = get_key();
    int result = dispatch(key);
    if (result == keep_editing) continue;
    if (!ed.redraw_done) redraw_text(1, 0);
    update_position();
    set_cursor(ed.row, ed.col);
    if (result == hand_back) push_key(key);
    return ed.text;
  }
}

int text_cell_of(int offset, int* row, int* col) {
  ensure_layout();
  offset = std::clamp(offset, 0, text_length());
  *row = cells[offset].row;
  *col = cells[offset].col;
  return cells[offset].line < ed.line_count;
}

void text_set_cursor(int offset) {
  ed.cursor = offset;
  update_position();
}

// ---------------------------------------------------------------------------------------
// Buffer helpers

int text_insert_char(int offset, char c) {
  int n = text_length();
  offset = std::clamp(offset, 0, n);
  if (offset >= text_char_limit) {
    beep();
    return 0;
  }
  if (n >= text_char_limit) ed.text[n = text_char_limit - 1] = 0;   // the last one goes
  memmove(ed.text + offset + 1, ed.text + offset, static_cast<size_t>(n - offset + 1));
  ed.text[offset] = c;
  mark_changed(offset);
  return 1;
}

int text_overwrite_char(int offset, char c) {
  int n = text_length();
  if (offset < 0 || offset >= n) return text_insert_char(offset, c);
  ed.text[offset] = c;
  mark_changed(offset);
  return 1;
}

namespace {
int delete_range(int offset, int count) {
  int n = text_length();
  if (offset < 0 || offset >= n || count <= 0) return 0;
  count = std::min(count, n - offset);
  memmove(ed.text + offset, ed.text + offset + count, static_cast<size_t>(n - offset - count + 1));
  mark_changed(offset);
  return 1;
}
}  // namespace

int text_delete_char(int offset) { return delete_range(offset, 1); }

int text_delete_before(int offset) { return offset > 0 ? delete_range(offset - 1, 1) : 0; }

int text_delete_word(int offset) {
  int n = text_length();
  int k = offset;
  while (k >= 0 && k < n && ed.text[k] != ' ') ++k;
  return delete_range(offset, k - offset);
}

int text_delete_spaces(int offset) {
  int n = text_length();
  int k = offset;
  while (k >= 0 && k < n && ed.text[k] == ' ') ++k;
  return delete_range(offset, k - offset);
}

int text_insert_string(int offset, const char* s) {
  int n = text_length();
  offset = std::clamp(offset, 0, n);
  if (offset >= text_char_limit) {
    beep();
    return 0;
  }
  int length = static_cast<int>(strlen(s));
  int keep = std::min(length, text_char_limit - offset);
  int tail = std::min(n - offset, text_char_limit - offset - keep);
  memmove(ed.text + offset + keep, ed.text + offset, static_cast<size_t>(tail));
  memcpy(ed.text + offset, s, static_cast<size_t>(keep));
  ed.text[offset + keep + tail] = 0;
  if (keep || tail != n - offset) mark_changed(offset);
  return keep;
}
