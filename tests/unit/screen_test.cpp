// The text screen: output, frames, dividers, windows with shadows, the save stack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "platform/video.h"

namespace {

// Backing storage for `session`. SetUp zeroes it before each test and TearDown clears the pointer,
// so colour table changes made by one test don't reach the next.
LauncherArea area;

// A cell takes two bytes, character first and attribute second, with 80 cells to a row: (2, 78)
// has its character at byte 476 and its attribute at 477.
uint8_t ch_at(int r, int c) { return video_memory[(r * 80 + c) * 2]; }
uint8_t attr_at(int r, int c) { return video_memory[(r * 80 + c) * 2 + 1]; }

// Collects by count, so cells holding 0 stay in the string. A comparison that includes untouched
// cells needs an expected string with an explicit length.
std::string row_text(int r, int c, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(ch_at(r, c + i));
  return s;
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    exit_services.cleanup = [] {};   // a test has no work files to remove
    memset(&area, 0, sizeof area);
    // Entry i holds 0x10 + i, so an attribute seen on screen tells which index was used: 0x15
    // means index 5.
    for (int i = 0; i < 16; ++i) area.session.ColourTable[i] = static_cast<uint8_t>(0x10 + i);
    // Index 3 is the frame colour. It breaks the pattern so that both halves of the attribute
    // matter in the shadow tests.
    area.session.ColourTable[3] = 0x1F;
    session = &area.session;
    memset(video_memory, 0, sizeof video_memory);
  }
  void TearDown() override { session = nullptr; }
};

TEST_F(Screen, PutTextWritesCharactersWithTheColourOfTheIndex) {
  put_text(2, 78, "abc", 0x25);   // only the low 4 bits of the colour count
  EXPECT_EQ(ch_at(2, 78), 'a');
  EXPECT_EQ(ch_at(2, 79), 'b');
  EXPECT_EQ(ch_at(3, 0), 'c');    // no clipping: on to the next row
  EXPECT_EQ(attr_at(3, 0), 0x15);
}

TEST_F(Screen, EmptyOrNullTextLeavesTheScreenAlone) {
  uint8_t before[sizeof video_memory];
  memcpy(before, video_memory, sizeof before);
  put_text(0, 0, "", 1);
  put_text(0, 0, nullptr, 1);
  put_text_n(0, 0, "abc", 1, 0);
  EXPECT_EQ(memcmp(before, video_memory, sizeof before), 0);
}

TEST_F(Screen, LineBreaksSkipTheirCell) {
  put_text(5, 0, "xx", 2);
  put_text(5, 0, "a\nb", 1);
  EXPECT_EQ(row_text(5, 0, 3), std::string("axb"));
  EXPECT_EQ(attr_at(5, 1), 0x12);   // the skipped cell keeps its content
}

TEST_F(Screen, PutTextNAndCentering) {
  put_text_n(1, 0, "abcdef", 1, 3);
  EXPECT_EQ(row_text(1, 0, 4), std::string("abc\0", 4));
  put_centered(2, "abc", 1);        // (80 - 3) / 2 = 38
  EXPECT_EQ(ch_at(2, 38), 'a');
  print_at(3, 1, 1, "%03d|%s", 7, "x");
  EXPECT_EQ(row_text(3, 1, 5), "007|x");
}

TEST_F(Screen, CharacterOutputAtTheLogicalCursor) {
  move_to(4, 10);
  put_char('x', 1);
  put_char('y', 1);
  int r, c;
  where(&r, &c);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(c, 12);
  fill_chars(3, '*', 2);
  where(&r, &c);
  EXPECT_EQ(c, 12);                 // fill does not move the cursor
  EXPECT_EQ(row_text(4, 10, 5), "xy***");
  move_to(5, 0);
  draw_underline(3);
  draw_underline(0);
  put_plus();                       // the underline left the cursor where it was
  put_minus();
  // The underline filled columns 0 to 2, then plus and minus replaced the first two. The 0 in
  // column 3 shows that the underline stopped after three cells.
  EXPECT_EQ(row_text(5, 0, 4), std::string("+-_\0", 4));
  EXPECT_EQ(attr_at(5, 1), 0x16);
}

TEST_F(Screen, FrameCharacters) {
  // Box order is top, left, bottom, right, all inclusive: the corners are (1, 2) and (4, 6).
  draw_box(Box{1, 2, 4, 6});
  EXPECT_EQ(ch_at(1, 2), 218);
  EXPECT_EQ(ch_at(1, 3), 196);
  EXPECT_EQ(ch_at(1, 6), 191);
  EXPECT_EQ(ch_at(2, 2), 179);
  EXPECT_EQ(ch_at(3, 6), 179);
  EXPECT_EQ(ch_at(2, 3), 0);        // the inside is untouched
  EXPECT_EQ(ch_at(4, 2), 192);
  EXPECT_EQ(ch_at(4, 5), 196);
  EXPECT_EQ(ch_at(4, 6), 217);
  EXPECT_EQ(attr_at(4, 6), 0x1F);
}

TEST_F(Screen, EmptyBoxAndOneRowBox) {
  uint8_t before[sizeof video_memory];
  memcpy(before, video_memory, sizeof before);
  draw_box(Box{0, 0, 0, 0});
  EXPECT_EQ(memcmp(before, video_memory, sizeof before), 0);
  draw_box(Box{3, 0, 3, 3});        // the bottom line is drawn over the top line
  EXPECT_EQ(ch_at(3, 0), 192);
  EXPECT_EQ(ch_at(3, 1), 196);
  EXPECT_EQ(ch_at(3, 3), 217);
}

TEST_F(Screen, Dividers) {
  // The third value picks the direction, 1 across and 0 down. The length counts differently:
  // across, 4 ends at column 10 + 4, five cells; down, 4 ends at row 5 + 3, four cells.
  draw_divider(Divider{2, 10, 1, 4});
  EXPECT_EQ(ch_at(2, 10), 195);
  EXPECT_EQ(row_text(2, 11, 3), "\xC4\xC4\xC4");
  EXPECT_EQ(ch_at(2, 14), 180);
  draw_divider(Divider{5, 20, 0, 4});
  EXPECT_EQ(ch_at(5, 20), 194);
  EXPECT_EQ(ch_at(6, 20), 179);
  EXPECT_EQ(ch_at(7, 20), 179);
  EXPECT_EQ(ch_at(8, 20), 193);
  EXPECT_EQ(ch_at(9, 20), 0);
}

TEST_F(Screen, WindowShadowAttribute) {
  // The shadow swaps the halves of the frame attribute and drops the top bit of the old
  // foreground: 0x4E gives background 0xE & 7 = 6 and foreground 4, so 0x64.
  struct { uint8_t frame, shadow; } cases[] = {{0x1F, 0x71}, {0x9F, 0x79}, {0x07, 0x70}, {0x4E, 0x64}};
  for (auto& k : cases) {
    area.session.ColourTable[3] = k.frame;
    // Without this, cells left by the previous case could satisfy or spoil the checks below.
    memset(video_memory, 0, sizeof video_memory);
    // The order here is left, top, right, bottom, unlike Box.
    open_box(10, 5, 30, 9, "Title", 2);
    EXPECT_EQ(attr_at(10, 11), k.shadow) << std::hex << int(k.frame);
    EXPECT_EQ(attr_at(10, 31), k.shadow);
    EXPECT_EQ(attr_at(6, 31), k.shadow);
    EXPECT_EQ(ch_at(10, 31), ' ');
    EXPECT_EQ(attr_at(10, 10), 0);  // the shadow starts one column in
    EXPECT_EQ(attr_at(5, 31), 0);   // and one row down
  }
}

TEST_F(Screen, WindowBodyFrameAndTitle) {
  open_box(10, 5, 30, 9, "Title", 2);
  EXPECT_EQ(ch_at(5, 10), 218);
  EXPECT_EQ(attr_at(7, 20), 0x12);  // the inside in the window colour
  EXPECT_EQ(ch_at(7, 20), ' ');
  // title at column left + (right - length - left + 1) / 2 = 10 + 8
  EXPECT_EQ(row_text(6, 18, 5), "Title");
  EXPECT_EQ(attr_at(6, 18), 0x10);
}

TEST_F(Screen, NoShadowAtTheScreenEdge) {
  open_box(10, 5, 79, 9, "", 2);
  EXPECT_EQ(attr_at(10, 11), 0);
  // Touching one edge drops the whole shadow: this window ends at row 24, yet column 31 stays
  // clear too.
  open_box(0, 20, 30, 24, "", 2);
  EXPECT_EQ(attr_at(21, 31), 0);
}

TEST_F(Screen, SaveAndRestoreWindow) {
  put_text(3, 3, "under", 5);
  set_cursor(7, 8);
  Box b{2, 2, 4, 10};
  save_window(b);
  // The depth is the index of the latest saved window, so -1 means none.
  EXPECT_EQ(window_depth(), 0);
  open_box(2, 2, 10, 4, "x", 1);
  set_cursor(0, 0);
  restore_window(b);
  EXPECT_EQ(window_depth(), -1);
  EXPECT_EQ(row_text(3, 3, 5), "under");
  EXPECT_EQ(attr_at(3, 3), 0x15);
  EXPECT_EQ(attr_at(5, 11), 0x71);  // the shadow outside the box stays: only the box is saved
  int r, c;
  bios_get_cursor(&r, &c);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(c, 8);
}

TEST_F(Screen, FourNestedWindowsRestoreInOrder) {
  // The first box covers the whole screen, so restoring it last must bring back the zeroed cells
  // whatever the smaller boxes left.
  Box boxes[4] = {{0, 0, 24, 79}, {1, 1, 3, 3}, {2, 2, 2, 2}, {5, 0, 5, 79}};
  for (int i = 0; i < 4; ++i) {
    save_window(boxes[i]);
    clear_area(i + 1, 0, 0, 24, 79);
  }
  EXPECT_EQ(window_depth(), 3);
  for (int i = 3; i >= 0; --i) restore_window(boxes[i]);
  EXPECT_EQ(window_depth(), -1);
  for (int i = 0; i < 80 * 25; ++i) ASSERT_EQ(video_memory[i * 2 + 1], 0) << i;
}

TEST_F(Screen, FifthNestedWindowStopsTheProgram) {
  Box b{0, 0, 1, 1};
  // The statement runs in a child process, so its saved windows and queued key don't reach later
  // tests. The key is pushed before the fifth save, which waits for it before exiting.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 4; ++i) save_window(b);
        push_key(key_enter);   // "Hit RETURN when ready"
        save_window(b);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
