// Text memory and the video BIOS: scrolling, cursor, the screen as text and snapshot,
// and DOS console output through the teletype.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "internal.h"
#include "platform/video.h"

namespace {

// Checks the video code by writing character and attribute bytes straight into video_memory,
// calling a routine, and reading the cells or its output back. The screen and the cursor are
// shared by the whole process, so a test that depends on them sets them itself first. The snapshot
// tests also pass a file name through the environment, which the fixture sets and clears around
// each test.
uint8_t ch_at(int row, int col) { return video_memory[(row * 80 + col) * 2]; }
uint8_t attr_at(int row, int col) { return video_memory[(row * 80 + col) * 2 + 1]; }

// Every row r holds the letter 'A' + r in attribute r.
void fill_rows(void) {
  // The attribute equals the letter minus 'A', so a moved cell still tells which row both of its
  // bytes came from.
  for (int r = 0; r < 25; r++)
    for (int c = 0; c < 80; c++) {
      video_memory[(r * 80 + c) * 2] = uint8_t('A' + r);
      video_memory[(r * 80 + c) * 2 + 1] = uint8_t(r);
    }
}

// The letters of rows top..bottom in column col ('.' for a blank).
std::string column(int col, int top, int bottom) {
  std::string s;
  for (int r = top; r <= bottom; r++) s += ch_at(r, col) == ' ' ? '.' : char(ch_at(r, col));
  return s;
}

TEST(bios_scroll, up_down_and_blank_within_the_rectangle) {
  struct scroll_case { int lines; const char* inside; };
  // Rows 1 to 5 start as BCDEF. A positive count moves text up (2 brings D to row 1), a negative
  // one down; 0, or a count of at least the height of five, blanks the rectangle.
  const scroll_case cases[] = {
      {1, "CDEF."}, {2, "DEF.."}, {-1, ".BCDE"}, {-3, "...BC"},
      {0, "....."}, {5, "....."}, {6, "....."}, {-5, "....."}, {-200, "....."},
  };
  for (const scroll_case& k : cases) {
    fill_rows();
    bios_scroll(10, 1, 20, 5, k.lines, 0x4E);   // left, top, right, bottom
    // Columns 10 and 20 are the edges themselves, which belong to the rectangle.
    EXPECT_EQ(column(10, 1, 5), k.inside) << k.lines;
    EXPECT_EQ(column(20, 1, 5), k.inside) << k.lines;
    EXPECT_EQ(column(9, 0, 6), "ABCDEFG") << "left of the rectangle";
    EXPECT_EQ(column(21, 0, 6), "ABCDEFG") << "right of it";
    EXPECT_EQ(column(10, 0, 0) + column(10, 6, 6), "AG") << "above and below";
    for (int r = 1; r <= 5; r++)
      if (ch_at(r, 15) == ' ') EXPECT_EQ(attr_at(r, 15), 0x4E);
      else EXPECT_EQ(attr_at(r, 15), ch_at(r, 15) - 'A') << "attributes move with the text";
  }
}

TEST(bios_scroll, whole_screen_and_corners_outside) {
  fill_rows();
  bios_scroll(0, 0, 79, 24, 1, 0x07);
  EXPECT_EQ(column(0, 0, 24), "BCDEFGHIJKLMNOPQRSTUVWXY.");
  EXPECT_EQ(column(79, 23, 24), "Y.");
  fill_rows();
  // Rows 20 to 24 hold U to Y and become VWXY and a blank, while T in row 19 stays.
  bios_scroll(70, 20, 200, 99, 1, 0x07);   // brought inside the screen
  EXPECT_EQ(column(79, 19, 24), "TVWXY.");
  fill_rows();
  // Column 25 lies between the swapped edges, so exchanging them instead of doing nothing would
  // show here.
  bios_scroll(30, 10, 20, 12, 1, 0x07);    // left beyond right: nothing
  EXPECT_EQ(column(25, 9, 13), "JKLMN");
}

TEST(bios_cursor, position_shape_mode_and_columns) {
  bios_set_cursor(12, 40);
  int r, c;
  bios_get_cursor(&r, &c);
  EXPECT_EQ(r, 12);
  EXPECT_EQ(c, 40);
  bios_set_cursor_shape(15, 0);
  int s, e;
  bios_get_cursor_shape(&s, &e);
  EXPECT_EQ(s, 15);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(bios_screen_columns(), 80);
  EXPECT_EQ(bios_video_mode(), 3);   // KAVIR_VIDEO_MODE unset
}

// Gives each test its own snapshot file. The random part of the name keeps parallel runs apart,
// and a leftover file is removed because snapshots are appended.
struct snapshot_fixture : ::testing::Test {
  std::filesystem::path file;
  void SetUp() override {
    file = std::filesystem::temp_directory_path() /
           ("video_test." + std::to_string(std::random_device{}()) + ".snap");
    std::filesystem::remove(file);
    setenv("KAVIR_SCREEN", file.c_str(), 1);
  }
  void TearDown() override {
    // Without this, later tests in the same process would still see the path.
    unsetenv("KAVIR_SCREEN");
    std::filesystem::remove(file);
  }
  std::string contents() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(snapshot_fixture, characters_attributes_cursor_and_form_feed) {
  for (int i = 0; i < 2000; i++) video_memory[2 * i] = ' ', video_memory[2 * i + 1] = 0x07;
  const uint8_t top[] = {0xC9, 0xCD, 'A', 0x00, 0x01};
  for (int i = 0; i < 5; i++) video_memory[2 * i] = top[i];
  video_memory[1] = 0x1F;
  // The last cell of the screen, number 1999, so its attribute must end the last attribute row.
  video_memory[2 * (24 * 80 + 79) + 1] = 0xAB;
  bios_set_cursor(3, 7);
  bios_set_cursor_shape(6, 7);
  video_snapshot();
  bios_set_cursor_shape(0x20, 7);   // bit 5: no cursor
  video_snapshot();
  std::string text = contents();
  std::string blank_row(80, ' ');
  std::string attrs_07;
  for (int i = 0; i < 80; i++) attrs_07 += "07";
  // Five characters and 75 spaces make 80 columns; byte 0x00 comes out as a space.
  std::string want = "╔═A ☺" + std::string(75, ' ') + "\n";
  for (int r = 1; r < 25; r++) want += blank_row + "\n";
  want += "1F" + attrs_07.substr(2) + "\n";
  for (int r = 1; r < 24; r++) want += attrs_07 + "\n";
  // 158 digits cover the first 79 cells at two hex digits each.
  want += attrs_07.substr(0, 158) + "AB\n";
  std::string first = want + "cursor 3 7 1\n\f\n";
  std::string second = want + "cursor 3 7 0\n\f\n";
  EXPECT_EQ(text, first + second);
}

TEST(video_text, lines_of_80_with_crlf_for_the_printer) {
  for (int i = 0; i < 2000; i++) video_memory[2 * i] = 'x', video_memory[2 * i + 1] = 0x07;
  video_memory[2 * 79] = 0xB3;
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  video_write_text(out, 1);
  // The stream must be closed before buf and size are read; the buffer then belongs to the caller,
  // who frees it.
  fclose(out);
  std::string text(buf, size);
  free(buf);
  std::string row = std::string(80, 'x') + "\r\n";
  // 79 letters, three UTF-8 bytes for the box character and CR LF make 84 bytes.
  EXPECT_EQ(text.substr(0, 84), std::string(79, 'x') + "│\r\n");
  EXPECT_EQ(text.size(), 84 + 24 * row.size());
  EXPECT_EQ(text.substr(text.size() - row.size()), row);
}

TEST(console_output, teletype_writes_at_the_cursor_wraps_and_scrolls) {
  for (int i = 0; i < 2000; i++) video_memory[2 * i] = '.', video_memory[2 * i + 1] = 0x17;
  bios_set_cursor(24, 77);
  terminal_write("abc\rZ\n", 6);
  int r, c;
  bios_get_cursor(&r, &c);
  EXPECT_EQ(r, 24);   // the line feed at the bottom scrolled the screen
  // The carriage return went to column 0 and "Z" moved on to 1; the line feed keeps the column.
  EXPECT_EQ(c, 1);
  // "c" in the last column sent the cursor to a new line, which scrolled the screen;
  // the line feed after "Z" scrolled it once more.
  EXPECT_EQ(ch_at(22, 77), 'a');
  EXPECT_EQ(ch_at(22, 79), 'c');
  EXPECT_EQ(ch_at(23, 0), 'Z');
  EXPECT_EQ(ch_at(24, 0), ' ');
  // The row scrolled in takes the colour already on the screen, not a default 0x07.
  EXPECT_EQ(attr_at(24, 0), 0x17);
}

}  // namespace
