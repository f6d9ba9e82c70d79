// The text screen: positioned output in logical colours, the cursor, frames, dividers,
// framed windows with a shadow, the window save stack and the screen picture viewer.
// Positions are row, column; colours are colour indices 0-15 (low 4 bits used),
// mapped to attributes by the session block's colour table.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct Box { uint8_t top, left, bottom, right; };
struct Divider { uint8_t row, col, kind, length; };   // kind 1 horizontal, else vertical
#pragma pack(pop)

// Video segment chosen at start-up: 0xB000 on a monochrome adapter, else 0xB800.
extern uint16_t video_segment;
void choose_video_segment(void);

uint8_t colour_attr(int colour);   // ColourTable[colour & 15]

void put_text(int row, int col, const char* text, int colour);
void put_text_n(int row, int col, const char* text, int colour, int n);
void put_char_at(int row, int col, char ch, int colour);
void put_centered(int row, const char* text, int colour);
void print_at(int row, int col, int colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void put_char(char ch, int colour);
void fill_chars(int count, char ch, int colour);
void draw_underline(int count);
void put_minus(void);
void put_plus(void);

void set_cursor(int row, int col);
void move_to(int row, int col);
void where(int* row, int* col);
void read_cursor(int* row, int* col);
void set_cursor_shape(int start, int end);

void clear_area(int colour, int top, int left, int bottom, int right);
void clear_screen(int colour);
void scroll_area(int left, int top, int right, int bottom, int lines, uint8_t attr);

void draw_box(const Box& box);
void draw_divider(const Divider& divider);
void open_box(int left, int top, int right, int bottom, const char* title, int colour);

void save_window(const Box& box);
void restore_window(const Box& box);
int window_depth(void);   // -1 when no window is saved

void show_screen_pages(const char* file_name, int first_page);
