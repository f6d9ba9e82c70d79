/*
 * Draws by writing character and attribute byte pairs straight into video_memory, while cursor
 * shape, scrolling and area clearing go through BIOS calls. Logical colours pass through
 * colour_attr, and single-cell writes through store_cell, which drops offsets outside the memory.
 * The logical cursor serves put_char and fill_chars; positioned text leaves it alone. Windows nest
 * as a stack: save_window comes before drawing, then restore_window with the same box, in reverse
 * order. show_screen_pages borrows one level of that stack for its pages.
 */
#include "console/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/session_block.h"
#include "platform/dos_files.h"
#include "platform/video.h"

uint16_t video_segment = 0xB800;

namespace {

// Until the launcher's colour table is known (the stops before it is found) every colour
// is light grey on black, with the message colour bright so it is read.
constexpr uint8_t fallback_colours[16] = {
  0x0F, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
  0x07, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
};

// move_to changes only this pair, set_cursor moves the BIOS cursor as well, and read_cursor
// overwrites the pair with the BIOS position.
int cursor_row, cursor_col;   // the logical cursor

constexpr int save_slots = 4;
constexpr int slot_bytes = screen_rows * screen_cols * 2;
uint8_t save_area[save_slots * slot_bytes];
// Index of the top slot in use; -1 means nothing is saved.
int save_depth = -1;
int saved_row[save_slots], saved_col[save_slots];

uint8_t* cell(int row, int col) {
  long offset = (static_cast<long>(row) * bios_screen_columns() + col) * 2;
  if (offset < 0 || offset >= static_cast<long>(sizeof video_memory)) return nullptr;
  return video_memory + offset;
}

void store_cell(int row, int col, uint8_t ch, uint8_t attr) {
  if (uint8_t* p = cell(row, col)) {
    p[0] = ch;
    p[1] = attr;
  }
}

}  // namespace

void choose_video_segment(void) {
  video_segment = bios_video_mode() == 7 ? 0xB000 : 0xB800;
}

// The table is chosen on each call, so drawing changes from the fallback to the launcher's colours
// as soon as session is set.
uint8_t colour_attr(int colour) {
  const uint8_t* table = session ? session->ColourTable : fallback_colours;
  return table[colour & 0x0F];
}

void put_text(int row, int col, const char* text, int colour) {
  if (!text) return;
  uint8_t attr = colour_attr(colour);
  long offset = (static_cast<long>(row) * bios_screen_columns() + col) * 2;
  for (const char* s = text; *s; ++s, offset += 2) {
    if (*s == '\r' || *s == '\n') {   // goes to the standard output; the cell keeps its content
      console_write_char(*s);
      continue;
    }
    // Skips instead of stopping, since text that starts before the first cell can still run into
    // the screen.
    if (offset < 0 || offset >= static_cast<long>(sizeof video_memory)) continue;
    video_memory[offset] = static_cast<uint8_t>(*s);
    video_memory[offset + 1] = attr;
  }
}

// Reads at most n characters, so the text needs no terminator within them; anything beyond 255 is
// cut to fit the buffer.
void put_text_n(int row, int col, const char* text, int colour, int n) {
  if (!text || n <= 0) return;
  char buf[256];
  int len = static_cast<int>(strnlen(text, static_cast<size_t>(n)));
  if (len >= static_cast<int>(sizeof buf)) len = sizeof buf - 1;
  memcpy(buf, text, static_cast<size_t>(len));
  buf[len] = 0;
  put_text(row, col, buf, colour);
}

void put_char_at(int row, int col, char ch, int colour) {
  char s[2] = {ch, 0};
  put_text(row, col, s, colour);
}

void put_centered(int row, const char* text, int colour) {
  if (!text) return;
  put_text(row, (80 - static_cast<int>(strlen(text))) / 2, text, colour);
}

void print_at(int row, int col, int colour, const char* format, ...) {
  char buf[200];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  put_text(row, col, buf, colour);
}

void put_char(char ch, int colour) {
  store_cell(cursor_row, cursor_col, static_cast<uint8_t>(ch), colour_attr(colour));
  ++cursor_col;
}

// Leaves the cursor where it was, unlike put_char, and uses only the low byte of count: 256 writes
// nothing.
void fill_chars(int count, char ch, int colour) {
  uint8_t attr = colour_attr(colour);
  for (int i = 0; i < (count & 0xFF); ++i)
    store_cell(cursor_row, cursor_col + i, static_cast<uint8_t>(ch), attr);
}

void draw_underline(int count) {
  if (count > 0) fill_chars(count, '_', 6);
}

void put_minus(void) { put_char('-', 6); }
void put_plus(void) { put_char('+', 6); }

void set_cursor(int row, int col) {
  bios_set_cursor(row, col);
  cursor_row = row;
  cursor_col = col;
}

void move_to(int row, int col) {
  cursor_row = row;
  cursor_col = col;
}

void where(int* row, int* col) {
  *row = cursor_row;
  *col = cursor_col;
}

void read_cursor(int* row, int* col) {
  bios_get_cursor(&cursor_row, &cursor_col);
  *row = cursor_row;
  *col = cursor_col;
}

void set_cursor_shape(int start, int end) { bios_set_cursor_shape(start, end); }

void clear_area(int colour, int top, int left, int bottom, int right) {
  uint8_t attr = colour_attr(colour);
  bios_set_border(attr >> 4);
  // Zero lines asks the BIOS to blank the whole rectangle with this attribute.
  bios_scroll(left, top, right, bottom, 0, attr);
}

void clear_screen(int colour) {
  clear_area(colour, 0, 0, 24, 79);
  set_cursor(0, 0);
}

void scroll_area(int left, int top, int right, int bottom, int lines, uint8_t attr) {
  bios_scroll(left, top, right, bottom, lines, attr);
}

void draw_box(const Box& b) {
  // The coordinates are unsigned bytes, so the sum is zero only when all four are: such a box
  // means no frame.
  if (b.top + b.left + b.bottom + b.right == 0) return;
  uint8_t attr = colour_attr(3);
  store_cell(b.top, b.left, 218, attr);
  for (int c = b.left + 1; c < b.right; ++c) store_cell(b.top, c, 196, attr);
  store_cell(b.top, b.right, 191, attr);
  store_cell(b.bottom, b.left, 192, attr);
  for (int c = b.left + 1; c < b.right; ++c) store_cell(b.bottom, c, 196, attr);
  store_cell(b.bottom, b.right, 217, attr);
  for (int r = b.top + 1; r < b.bottom; ++r) {
    store_cell(r, b.left, 179, attr);
    store_cell(r, b.right, 179, attr);
  }
}

// The two kinds measure length differently: with length 10, a horizontal divider from column 5
// ends at column 15, a vertical one from row 5 at row 14.
void draw_divider(const Divider& d) {
  uint8_t attr = colour_attr(3);
  if (d.kind == 1) {
    store_cell(d.row, d.col, 195, attr);
    for (int c = d.col + 1; c <= d.col + d.length - 1; ++c) store_cell(d.row, c, 196, attr);
    store_cell(d.row, d.col + d.length, 180, attr);
  } else {
    store_cell(d.row, d.col, 194, attr);
    for (int r = d.row + 1; r <= d.row + d.length - 2; ++r) store_cell(r, d.col, 179, attr);
    store_cell(d.row + d.length - 1, d.col, 193, attr);
  }
}

void open_box(int left, int top, int right, int bottom, const char* title, int colour) {
  clear_area(colour, top, left, bottom, right);
  draw_box(Box{static_cast<uint8_t>(top), static_cast<uint8_t>(left),
               static_cast<uint8_t>(bottom), static_cast<uint8_t>(right)});
  // The shadow needs a free row below and a free column to the right, so a box reaching row 24 or
  // column 79 gets none.
  if (bottom < 24 && right < 79) {
    // The halves of the frame attribute exchanged, with the sign of the byte carried into
    // the shift and the blink bit cleared: what the original arithmetic gives.
    int a = static_cast<int8_t>(colour_attr(3));
    // For attribute 0x1F this gives 0x01 | 0x1F0 = 0x1F1, masked to 0x71.
    uint8_t shadow = static_cast<uint8_t>(((a >> 4) | (a << 4)) & 0x7F);
    for (int c = left + 1; c <= right; ++c) store_cell(bottom + 1, c, ' ', shadow);
    for (int r = top + 1; r <= bottom + 1; ++r) store_cell(r, right + 1, ' ', shadow);
  }
  // Centres the title inside the frame: with left 10, right 29 and six letters it starts at 10 +
  // 14 / 2 = 17, leaving seven columns on either side.
  if (title)
    put_text(top + 1, left + (right - static_cast<int>(strlen(title)) - left + 1) / 2, title, 0);
}

void save_window(const Box& b) {
  if (++save_depth >= save_slots) exit_with_message(1, "Window Buffer Exceeded");
  // Takes the BIOS position, so a position set only by move_to is not the one that comes back.
  read_cursor(&saved_row[save_depth], &saved_col[save_depth]);
  uint8_t* out = save_area + save_depth * slot_bytes;
  int width = (b.right - b.left + 1) * 2;
  for (int r = b.top; r <= b.bottom && width > 0; ++r, out += width)
    if (uint8_t* p = cell(r, b.left)) memcpy(out, p, static_cast<size_t>(width));
}

// Rows were packed at the saved box's width, so a box of another size would read them out of step.
void restore_window(const Box& b) {
  if (save_depth < 0) return;
  set_cursor(saved_row[save_depth], saved_col[save_depth]);
  const uint8_t* in = save_area + save_depth * slot_bytes;
  --save_depth;
  int width = (b.right - b.left + 1) * 2;
  for (int r = b.top; r <= b.bottom && width > 0; ++r, in += width)
    if (uint8_t* p = cell(r, b.left)) memcpy(p, in, static_cast<size_t>(width));
}

int window_depth(void) { return save_depth; }

void show_screen_pages(const char* file_name, int first_page) {
  constexpr int page_bytes = 4008;
  const Box whole{0, 0, 24, 79};
  save_window(whole);
  set_cursor_shape(15, 0);
  long handle = dos_open(file_name, dos_open_read);
  if (handle < 0) {
    beep();
  } else {
    long length = dos_seek(static_cast<int>(handle), 0, 2);
    // Only whole pages count: 10000 bytes give two. An empty file gives none, yet page 0 is still
    // tried, and the failed read ends in a beep.
    long pages = length > 0 ? length / page_bytes : 0;
    long page = first_page >= 0 && first_page < pages ? first_page : 0;
    static uint8_t buf[page_bytes];
    for (;;) {
      if (dos_seek(static_cast<int>(handle), page * page_bytes, 0) < 0 ||
          dos_read(static_cast<int>(handle), buf, page_bytes) != page_bytes) {
        beep();
        break;
      }
      // Byte 8 is the first character and byte 9 its attribute. The low four bits are taken as a
      // logical colour, so a page follows the current colour table.
      for (int i = 9; i < page_bytes; i += 2) buf[i] = colour_attr(buf[i] & 0x0F);
      memcpy(video_memory, buf + 8, sizeof video_memory);
      uint16_t key = get_key();
      if (key == key_up || key == key_pgup) {
        if (page > 0) --page;
      } else if (key == key_down || key == key_pgdn) {
        if (page < pages - 1) ++page;
      } else {
        break;
      }
    }
    dos_close(static_cast<int>(handle));
  }
  restore_window(whole);
  set_cursor_shape(0, 7);
}
