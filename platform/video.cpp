// Text video memory and the video BIOS: cursor, cursor shape, scrolling, border, and
// the screen as text and as a snapshot for tests.
#include "platform/video.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "console_host.h"
#include "platform/cp437.h"
#include "platform/platform.h"

uint8_t video_memory[screen_rows * screen_cols * 2];

namespace {

struct bios_data {
  int row, col;
  int shape_start, shape_end;
  uint8_t border;
  int mode;   // -1 until read from KAVIR_VIDEO_MODE
};
// As after the adapter's mode set: cursor at the top left, underline shape.
bios_data bios = {0, 0, 6, 7, 0, -1};

void blank_cells(uint8_t* cell, int count, uint8_t attr) {
  for (int i = 0; i < count; i++) cell[2 * i] = ' ', cell[2 * i + 1] = attr;
}

// The screen is blank white-on-black before the program draws, as after a mode set.
struct video_start {
  video_start() { blank_cells(video_memory, screen_rows * screen_cols, 0x07); }
} video_started;

uint8_t* cell_at(int row, int col) { return video_memory + (row * screen_cols + col) * 2; }

int cursor_shown(void) {
  int start = bios.shape_start, end = bios.shape_end;
  if (start & 0x20) return 0;
  return (start & 0x1F) <= (end & 0x1F);
}

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n, size -= size_t(n);
  }
}

}  // namespace

uint8_t bios_video_mode(void) {
  if (bios.mode < 0) {
    const char* value = getenv("KAVIR_VIDEO_MODE");
    char* end = nullptr;
    long mode = value && *value ? strtol(value, &end, 0) : 3;
    bios.mode = (end && *end) || mode < 0 || mode > 255 ? 3 : int(mode);
  }
  return uint8_t(bios.mode);
}

uint16_t bios_screen_columns(void) { return screen_cols; }

void bios_set_cursor(int row, int col) { bios.row = row, bios.col = col; }

void bios_get_cursor(int* row, int* col) { *row = bios.row, *col = bios.col; }

void bios_set_cursor_shape(int start, int end) { bios.shape_start = start, bios.shape_end = end; }

void bios_get_cursor_shape(int* start, int* end) { *start = bios.shape_start, *end = bios.shape_end; }

// Video BIOS functions 6 (up) and 7 (down): the rectangle moves by lines rows, the rows
// that come free are blanked with attr; 0 lines, or as many as the rectangle has rows
// or more, blank it all. Corners outside the screen are brought inside it.
void bios_scroll(int left, int top, int right, int bottom, int lines, uint8_t attr) {
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right >= screen_cols) right = screen_cols - 1;
  if (bottom >= screen_rows) bottom = screen_rows - 1;
  if (left > right || top > bottom) return;
  int height = bottom - top + 1, width = right - left + 1;
  int n = lines < 0 ? -lines : lines;
  if (n == 0 || n >= height) n = height;
  size_t bytes = size_t(width) * 2;
  if (lines >= 0) {
    for (int row = top; row + n <= bottom; row++)
      memmove(cell_at(row, left), cell_at(row + n, left), bytes);
    for (int row = bottom - n + 1; row <= bottom; row++) blank_cells(cell_at(row, left), width, attr);
  } else {
    for (int row = bottom; row - n >= top; row--)
      memmove(cell_at(row, left), cell_at(row - n, left), bytes);
    for (int row = top; row < top + n; row++) blank_cells(cell_at(row, left), width, attr);
  }
}

// A terminal has no overscan area; the colour is kept for whoever asks.
void bios_set_border(uint8_t colour) { bios.border = colour; }

void video_flush(void) {
  if (!plat_headless()) terminal_flush();
}

render_cursor video_render_cursor(void) {
  int size = (bios.shape_end & 0x1F) - (bios.shape_start & 0x1F);
  return {bios.row, bios.col, cursor_shown(), size >= 4};
}

// The BIOS teletype: what DOS does with console output that is not redirected.
void video_teletype(uint8_t c) {
  int row = bios.row, col = bios.col;
  if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols) row = col = 0;
  switch (c) {
    case 7: terminal_beep(); return;
    case 8: if (col > 0) col--; break;
    case 13: col = 0; break;
    case 10: row++; break;
    default:
      cell_at(row, col)[0] = c;
      if (++col == screen_cols) col = 0, row++;
  }
  if (row == screen_rows) {   // the new line takes the attribute under the cursor
    row = screen_rows - 1;
    bios_scroll(0, 0, screen_cols - 1, screen_rows - 1, 1, cell_at(row, col)[1]);
  }
  bios.row = row, bios.col = col;
}

// The bell sounds on the terminal; carriage return and line feed go to standard output
// like DOS console output, and only move the cursor when that output is the screen.
void console_write_char(char c) {
  if (c == 7) {
    terminal_beep();
  } else if (c == 13 || c == 10) {
    if (!plat_headless() && terminal_is_stdout()) {
      video_teletype(uint8_t(c));
    } else {
      fputc(c, stdout);
      fflush(stdout);
    }
  }
}

std::string video_text(int crlf) {
  std::string text;
  text.reserve(screen_rows * (screen_cols * 3 + 2));
  char utf8[4];
  for (int row = 0; row < screen_rows; row++) {
    for (int col = 0; col < screen_cols; col++)
      text.append(utf8, size_t(utf8_encode(cp437_to_unicode(cell_at(row, col)[0]), utf8)));
    text += crlf ? "\r\n" : "\n";
  }
  return text;
}

void video_write_text(FILE* out, int crlf) {
  std::string text = video_text(crlf);
  fwrite(text.data(), 1, text.size(), out);
}

void video_snapshot(void) {
  const char* name = getenv("KAVIR_SCREEN");
  if (!name || !*name) return;
  std::string snap = video_text(0);
  static const char hex[] = "0123456789ABCDEF";
  for (int row = 0; row < screen_rows; row++) {
    for (int col = 0; col < screen_cols; col++) {
      uint8_t attr = cell_at(row, col)[1];
      snap += hex[attr >> 4];
      snap += hex[attr & 15];
    }
    snap += '\n';
  }
  render_cursor cursor = video_render_cursor();
  char line[64];
  snprintf(line, sizeof line, "cursor %d %d %d\n\f\n", bios.row, bios.col,
           cursor.shown && bios.row >= 0 && bios.row < screen_rows && bios.col >= 0 &&
               bios.col < screen_cols);
  snap += line;
  // One write in append mode: snapshots of programs run one after another stay whole.
  int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  write_all(fd, snap.data(), snap.size());
  close(fd);
}
