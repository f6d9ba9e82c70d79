// The terminal renderer: what must be sent so that the terminal shows a frame of text
// memory, given what it shows now. Pure (no I/O) so that it can be tested byte for byte.
// One frame is written as cursor moves (CUP), colour changes (SGR) and UTF-8 text, only
// for the cells that changed; the terminal runs with autowrap off.
#pragma once
#include <cstdint>
#include <string>

#include "platform/video.h"

struct render_cursor {
  int row, col;
  int shown;
  int block;   // 1 block, 0 underline
};

struct render_state {
  uint8_t cells[screen_rows * screen_cols * 2];   // what the terminal shows
  int valid;              // 0: unknown, the next frame clears and paints everything
  int fg, bg, underline;  // the terminal's current colours (-1 unknown)
  int row, col;           // the terminal's cursor (-1 unknown)
  int cursor_shown;       // -1 unknown
  int cursor_block;       // -1 unknown
  int mono;               // monochrome adapter attributes (video mode 7)
  int linux_console;      // cursor shape the Linux console's way (CSI ? n c)
};

// Forgets what the terminal shows (start, resize, back from a child program).
void render_reset(render_state* st);

// Appends to out the bytes that make the terminal show frame (screen_rows x screen_cols
// cells of character and attribute) and the cursor, and records them in st.
void render_frame(render_state* st, const uint8_t* frame, const render_cursor& cursor,
                  std::string* out);

struct cell_style { int fg, bg, underline; };   // colours 0-15 in DOS order
cell_style attribute_style(uint8_t attr, int mono);
// ANSI colour number (0-15) of a DOS colour: DOS has blue in bit 0, ANSI red.
int ansi_colour(int dos_colour);
