// Text video memory and the video BIOS services the programs use.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

// 80 x 25 cells of (character, attribute), cell order, as on the adapter.
extern uint8_t video_memory[screen_rows * screen_cols * 2];

// The BIOS data area: video mode byte (KAVIR_VIDEO_MODE, default 3; 7 is monochrome)
// and the screen-columns word.
uint8_t bios_video_mode(void);
uint16_t bios_screen_columns(void);

void bios_set_cursor(int row, int col);
void bios_get_cursor(int* row, int* col);
// Scan lines: start > end (15, 0) hides the cursor; 0, 7 is a block; 6, 7 an underline.
void bios_set_cursor_shape(int start, int end);
void bios_get_cursor_shape(int* start, int* end);
// Scroll the rectangle up by lines (>= 0) or down by -lines; 0 blanks it. New lines get attr.
void bios_scroll(int left, int top, int right, int bottom, int lines, uint8_t attr);
// Overscan (border) colour: kept, shown where the terminal can.
void bios_set_border(uint8_t colour);

// Sends what changed on the screen to the terminal. Done by itself at every wait for a
// key; long operations call it to show progress.
void video_flush(void);

// DOS console output of one character (the bell, CR and LF of the programs' messages).
void console_write_char(char c);

// The screen as text: 25 lines of 80 characters in UTF-8 (code page 437 shown as
// Unicode, code 0 as a blank), each line ended by "\n" (as the printer gets it, with
// "\r\n" when crlf is set).
void video_write_text(FILE* out, int crlf);

// Appends a snapshot of the screen to the file named by KAVIR_SCREEN (nothing when unset):
// 25 lines of characters, 25 lines of 160 hex digits of attributes,
// "cursor ROW COL SHOWN", and a line holding a form feed.
void video_snapshot(void);

// Unicode code point of a code page 437 character.
uint32_t cp437_to_unicode(uint8_t c);
