#include "platform/terminal_render.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

int ansi_colour(int c) { return (c & 0xA) | ((c & 1) << 2) | ((c & 4) >> 2); }

cell_style attribute_style(uint8_t attr, int mono) {
  if (!mono) return {attr & 0x0F, attr >> 4, 0};
  // The monochrome adapter: 0 invisible, 0x70 reverse, foreground 1 underlined, bit 3
  // bright; bit 7 is a bright background like on colour.
  int bright_bg = attr & 0x80 ? 8 : 0;
  if ((attr & 0x77) == 0) return {0, bright_bg, 0};
  if ((attr & 0x77) == 0x70) return {attr & 8, 7 | bright_bg, 0};
  return {7 | (attr & 8), bright_bg, (attr & 7) == 1};
}

void render_reset(render_state* st) {
  int mono = st->mono, linux_console = st->linux_console;
  memset(st, 0, sizeof *st);
  st->fg = st->bg = st->underline = -1;
  st->row = st->col = -1;
  st->cursor_shown = st->cursor_block = -1;
  st->mono = mono, st->linux_console = linux_console;
}

namespace {

void move_to(render_state* st, int row, int col, std::string* out) {
  if (st->row == row && st->col == col) return;
  char buf[32];
  snprintf(buf, sizeof buf, "\033[%d;%dH", row + 1, col + 1);
  *out += buf;
  st->row = row, st->col = col;
}

void set_style(render_state* st, const cell_style& s, std::string* out) {
  char buf[32];
  int n = 0;
  if (s.fg != st->fg) {
    int a = ansi_colour(s.fg);
    n += snprintf(buf + n, sizeof buf - size_t(n), ";%d", a < 8 ? 30 + a : 90 + a - 8);
  }
  if (s.bg != st->bg) {
    int a = ansi_colour(s.bg);
    n += snprintf(buf + n, sizeof buf - size_t(n), ";%d", a < 8 ? 40 + a : 100 + a - 8);
  }
  if (s.underline != st->underline) n += snprintf(buf + n, sizeof buf - size_t(n), ";%s", s.underline ? "4" : "24");
  if (n == 0) return;
  *out += "\033[";
  out->append(buf + 1, size_t(n - 1));
  *out += 'm';
  st->fg = s.fg, st->bg = s.bg, st->underline = s.underline;
}

}  // namespace

namespace {

void put_cell(render_state* st, int i, uint8_t ch, uint8_t attr, std::string* out) {
  set_style(st, attribute_style(attr, st->mono), out);
  char utf8[4];
  out->append(utf8, size_t(utf8_encode(cp437_to_unicode(ch), utf8)));
  st->cells[2 * i] = ch, st->cells[2 * i + 1] = attr;
  // With autowrap off the cursor stays in the last column: position it again.
  int col = i % screen_cols;
  if (col + 1 < screen_cols) st->col = col + 1;
  else st->row = st->col = -1;
}

// The cells of frame that differ from what st shows (all of them when full). Within a
// row, the unchanged cells between two changed ones are sent again where that is
// shorter than moving the cursor over them.
void paint_cells(render_state* st, const uint8_t* frame, bool full, std::string* out) {
  for (int row = 0; row < screen_rows; row++) {
    for (int col = 0; col < screen_cols; col++) {
      int i = row * screen_cols + col;
      uint8_t ch = frame[2 * i], attr = frame[2 * i + 1];
      if (!full && st->cells[2 * i] == ch && st->cells[2 * i + 1] == attr) continue;
      if (st->row == row && st->col >= 0 && st->col < col) {
        // Behind the last cell sent on this row: the gap again, or a cursor move.
        render_state gap = *st;
        std::string by_gap;
        for (int c = st->col; c < col; c++) {
          int g = row * screen_cols + c;
          put_cell(&gap, g, st->cells[2 * g], st->cells[2 * g + 1], &by_gap);
        }
        set_style(&gap, attribute_style(attr, st->mono), &by_gap);
        render_state moved = *st;
        std::string by_move;
        move_to(&moved, row, col, &by_move);
        set_style(&moved, attribute_style(attr, st->mono), &by_move);
        if (by_gap.size() < by_move.size()) {
          *out += by_gap;
          st->fg = gap.fg, st->bg = gap.bg, st->underline = gap.underline;
          st->col = col;
        }
      }
      move_to(st, row, col, out);
      put_cell(st, i, ch, attr, out);
    }
  }
}

}  // namespace

void render_frame(render_state* st, const uint8_t* frame, const render_cursor& cursor,
                  std::string* out) {
  bool full = !st->valid;
  bool on_screen = cursor.row >= 0 && cursor.row < screen_rows && cursor.col >= 0 &&
                   cursor.col < screen_cols;
  bool show = cursor.shown && on_screen;
  if (full || memcmp(st->cells, frame, sizeof st->cells) != 0) {
    // A cursor that stays where it is, as it is, stays shown while the cells change;
    // one that moves is hidden while the screen paints, so that it does not fly about.
    bool stays = st->cursor_shown == 1 && show && st->cursor_block == cursor.block &&
                 st->row == cursor.row && st->col == cursor.col && !full;
    std::string cells;
    render_state after = *st;
    if (full) {
      cells = "\033[0m\033[2J";
      after.fg = after.bg = -1;   // the terminal's default colours, none of the 16
      after.underline = 0;
    }
    paint_cells(&after, frame, full, &cells);
    if (!full && cells.size() > 2 * screen_rows * screen_cols) {
      // Never more than painting the whole screen afresh.
      render_state fresh = *st;
      std::string all = "\033[0m\033[2J";
      fresh.fg = fresh.bg = -1;
      fresh.underline = 0;
      paint_cells(&fresh, frame, true, &all);
      if (all.size() < cells.size()) cells.swap(all), after = fresh;
    }
    if (!stays && st->cursor_shown != 0) {
      *out += "\033[?25l";
      after.cursor_shown = 0;
    }
    *out += cells;
    *st = after;
    st->valid = 1;
  }
  // A cursor put off the screen is hidden, as on the adapter.
  if (!show) {
    if (st->cursor_shown != 0) *out += "\033[?25l";
    st->cursor_shown = 0;
    return;
  }
  move_to(st, cursor.row, cursor.col, out);
  if (st->cursor_block != cursor.block) {
    if (st->linux_console) *out += cursor.block ? "\033[?6c" : "\033[?2c";
    else *out += cursor.block ? "\033[2 q" : "\033[4 q";
    st->cursor_block = cursor.block;
  }
  if (st->cursor_shown != 1) *out += "\033[?25h";
  st->cursor_shown = 1;
}
