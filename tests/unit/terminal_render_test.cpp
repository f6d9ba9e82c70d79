/*
 * Checks the screen renderer in two ways: small changes against the exact bytes expected, and
 * larger ones by letting a small terminal carry out the bytes and comparing its grid with the
 * frame, cell by cell. The fixture's render state remembers what was last sent, so the output of
 * one call depends on the calls before it. A terminal must therefore be given all output since the
 * state was reset, in order, or the two no longer agree.
 */
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include "platform/video.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// DOS colour -> ANSI colour number, written out by hand.
constexpr int dos_to_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// A small terminal with autowrap off: CUP, SGR, ED 2, DECTCEM, DECSCUSR and UTF-8.
struct mini_terminal {
  // -1 stands for the terminal's default colour. No attribute maps to it, so a cell painted before
  // any colour was set fails in expect_shows.
  struct cell { uint32_t cp = ' '; int fg = -1, bg = -1, ul = 0; };
  cell grid[25][80];
  int row = 0, col = 0, fg = -1, bg = -1, ul = 0, shown = 1, shape = 0;

  // Carries out escape sequences and stores other characters, decoding UTF-8. For E2 95 90 the
  // first byte gives 2 and each further byte adds six bits: 0x95, then 0x2550. A failed assertion
  // leaves this function only, not the test.
  void run(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      uint8_t b = uint8_t(bytes[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && (uint8_t(bytes[j]) < 0x40 || bytes[j] == ' ')) params += bytes[j++];
        ASSERT_LT(j, bytes.size());
        control(params, bytes[j]);
        i = j + 1;
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte in output";
      int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      uint32_t cp = len == 1 ? b : b & (0x7F >> len);
      for (int k = 1; k < len; k++) cp = (cp << 6) | (uint8_t(bytes[i + size_t(k)]) & 0x3F);
      i += size_t(len);
      grid[row][col] = {cp, fg, bg, ul};
      // In the last column the cursor stays put, so another character would overwrite that cell
      // instead of starting the next row.
      if (col < 79) col++;
    }
  }

  // Collects the numbers of a sequence, skipping other characters, so ?25 gives 25. A sequence not
  // handled below fails the test.
  void control(const std::string& params, char final) {
    std::vector<int> p;
    int v = 0, have = 0;
    for (char c : params) {
      if (c >= '0' && c <= '9') v = v * 10 + (c - '0'), have = 1;
      else if (c == ';') p.push_back(v), v = 0, have = 0;
    }
    if (have) p.push_back(v);
    if (final == 'H') {
      row = p[0] - 1, col = p[1] - 1;
    } else if (final == 'm') {
      for (int x : p) {
        if (x == 0) fg = bg = -1, ul = 0;
        else if (x >= 30 && x <= 37) fg = x - 30;
        else if (x >= 90 && x <= 97) fg = x - 90 + 8;
        else if (x >= 40 && x <= 47) bg = x - 40;
        else if (x >= 100 && x <= 107) bg = x - 100 + 8;
        else if (x == 4) ul = 1;
        else if (x == 24) ul = 0;
        else ADD_FAILURE() << "SGR " << x;
      }
    } else if (final == 'J') {
      // Erasing fills the grid with the colours set at that moment, not with the defaults, and
      // does not move the cursor.
      for (auto& r : grid)
        for (auto& c : r) c = cell{' ', fg, bg, 0};
    } else if (final == 'l' || final == 'h') {
      ASSERT_EQ(params, "?25");
      shown = final == 'h';
    } else if (final == 'q') {
      shape = p[0];
    } else {
      ADD_FAILURE() << "unexpected control " << final;
    }
  }
};

struct frame { uint8_t cells[4000]; };

frame blank_frame(uint8_t attr) {
  frame f;
  for (int i = 0; i < 2000; i++) f.cells[2 * i] = ' ', f.cells[2 * i + 1] = attr;
  return f;
}

// The upper four bits are all background, so bit 7 means a bright one and not blinking. The
// assertions end this function alone; a caller that must stop wraps the call in
// ASSERT_NO_FATAL_FAILURE.
void expect_shows(const mini_terminal& t, const frame& f) {
  for (int i = 0; i < 2000; i++) {
    const auto& c = t.grid[i / 80][i % 80];
    uint8_t ch = f.cells[2 * i], attr = f.cells[2 * i + 1];
    ASSERT_EQ(c.cp, cp437_to_unicode(ch)) << "cell " << i;
    ASSERT_EQ(c.fg, dos_to_ansi[attr & 15]) << "cell " << i;
    ASSERT_EQ(c.bg, dos_to_ansi[attr >> 4]) << "cell " << i;
  }
}

struct render_fixture : ::testing::Test {
  render_state st;
  void SetUp() override {
    memset(&st, 0, sizeof st);
    render_reset(&st);
  }
  std::string render(const frame& f, render_cursor cursor = {0, 0, 0, 0}) {
    std::string out;
    render_frame(&st, f.cells, cursor, &out);
    return out;
  }
};

TEST_F(render_fixture, random_frames_are_shown_exactly) {
  std::mt19937 random(7);
  mini_terminal t;
  frame f = blank_frame(0x07);
  for (int round = 0; round < 200; round++) {
    // Rounds 0, 50, 100 and 150 replace every cell, the others at most 39 at random places. The
    // fixed seed makes a failing round repeatable.
    int changes = round % 50 == 0 ? 2000 : int(random() % 40);
    for (int k = 0; k < changes; k++) {
      int i = round % 50 == 0 ? k : int(random() % 2000);
      f.cells[2 * i] = uint8_t(random());
      f.cells[2 * i + 1] = uint8_t(random());
    }
    render_cursor cursor{int(random() % 25), int(random() % 80), int(random() % 2), int(random() % 2)};
    t.run(render(f, cursor));
    expect_shows(t, f);
    EXPECT_EQ(t.shown, cursor.shown);
    if (cursor.shown) {
      EXPECT_EQ(t.row, cursor.row);
      EXPECT_EQ(t.col, cursor.col);
      EXPECT_EQ(t.shape, cursor.block ? 2 : 4);
    }
  }
}

TEST_F(render_fixture, only_changed_cells_are_sent) {
  frame f = blank_frame(0x1F);
  render(f);
  EXPECT_EQ(render(f), "");   // nothing changed, nothing sent
  f.cells[2 * (4 * 80 + 9)] = 'X';
  f.cells[2 * (4 * 80 + 10)] = 'Y';
  // Cell 4 * 80 + 9 is row 5, column 10 on the terminal, which counts from 1. Y needs no cursor
  // move, and no colour is sent because the attribute has not changed.
  EXPECT_EQ(render(f), "\033[5;10HXY");
  f.cells[2 * (24 * 80 + 0)] = 'Z';
  f.cells[2 * (24 * 80 + 0) + 1] = 0x4E;   // yellow on red
  EXPECT_EQ(render(f), "\033[25;1H\033[93;41mZ");
}

// Between two changed runs of a row the unchanged cells are sent again when that is
// shorter than a cursor move; and no change of screen, however scattered, costs more
// than painting the screen afresh, while the terminal still ends up showing the frame.
TEST_F(render_fixture, gaps_are_resent_when_shorter_and_no_change_costs_more_than_a_repaint) {
  frame f = blank_frame(0x1F);
  render(f);
  f.cells[2 * (4 * 80 + 9)] = 'X';
  f.cells[2 * (4 * 80 + 12)] = 'Y';
  f.cells[2 * (4 * 80 + 40)] = 'Z';
  // The two blanks before Y are shorter than the seven bytes of a move; the 27 cells before Z are
  // longer, so there a move is sent.
  EXPECT_EQ(render(f), "\033[5;10HX  Y\033[5;41HZ");

  std::mt19937 rng(7);
  mini_terminal t;
  SetUp();
  frame shown = blank_frame(0x07);
  t.run(render(shown));
  for (int round = 0; round < 60; round++) {
    frame next = shown;
    // Every other cell or so changed, in colours that differ from their neighbours'.
    for (int i = 0; i < 2000; i++)
      if (rng() % 3 != 0) {
        next.cells[2 * i] = uint8_t('a' + rng() % 26);
        next.cells[2 * i + 1] = uint8_t(rng() % 256 & 0x7F);
      }
    std::string diff = render(next);
    // The full repaint is measured on a copy, since resetting st itself would lose what t is
    // showing.
    render_state fresh = st;
    render_reset(&fresh);
    std::string full;
    render_frame(&fresh, next.cells, {0, 0, 0, 0}, &full);
    EXPECT_LE(diff.size(), full.size()) << "round " << round;
    t.run(diff);
    ASSERT_NO_FATAL_FAILURE(expect_shows(t, next));
    shown = next;
  }
}

TEST_F(render_fixture, colours_swap_red_and_blue_and_bit_7_is_bright_background) {
  struct colour_case { uint8_t attr; const char* sgr; };
  // Take 0x9F: foreground 15 stays 15 and gives 97, while background 9, bright blue, is 12 in ANSI
  // order and gives 104.
  const colour_case cases[] = {
      {0x07, "\033[37;40m"}, {0x01, "\033[34;40m"}, {0x04, "\033[31;40m"},
      {0x1F, "\033[97;44m"}, {0x4E, "\033[93;41m"}, {0x30, "\033[30;46m"},
      {0x9F, "\033[97;104m"}, {0xC0, "\033[30;101m"}, {0x6B, "\033[96;43m"},
  };
  for (const colour_case& k : cases) {
    SetUp();
    frame f = blank_frame(k.attr);
    std::string out = render(f);
    EXPECT_NE(out.find(std::string(k.sgr) + " "), std::string::npos) << int(k.attr);
  }
}

TEST_F(render_fixture, monochrome_attributes) {
  struct mono_case { uint8_t attr; cell_style style; };
  // In monochrome the low bits choose no colour: 0x01 and 0x09 are underlined, normal and bright,
  // 0x70 is reversed, and bit 7 in 0x87 gives background 8.
  const mono_case cases[] = {
      {0x07, {7, 0, 0}}, {0x0F, {15, 0, 0}}, {0x01, {7, 0, 1}}, {0x09, {15, 0, 1}},
      {0x70, {0, 7, 0}}, {0x00, {0, 0, 0}}, {0x87, {7, 8, 0}},
  };
  for (const mono_case& k : cases) {
    cell_style s = attribute_style(k.attr, 1);
    EXPECT_EQ(s.fg, k.style.fg) << int(k.attr);
    EXPECT_EQ(s.bg, k.style.bg) << int(k.attr);
    EXPECT_EQ(s.underline, k.style.underline) << int(k.attr);
  }
}

TEST_F(render_fixture, code_page_437_as_utf8) {
  frame f = blank_frame(0x07);
  render(f);
  // 0x00, 0x01 and 0x7F must be sent as a blank, a face and a house, because the raw bytes would
  // be control codes to a terminal.
  const uint8_t text[] = {0xC9, 0xCD, 0xBB, 0x01, 0x00, 0x7F, 0xFF, 0xB3};
  for (int i = 0; i < 8; i++) f.cells[2 * i] = text[i];
  EXPECT_EQ(render(f), "\033[1;1H╔═╗☺ ⌂\u00A0│");
}

// The last column: the cursor stays there with autowrap off, so the next cell needs
// its own cursor move, and the bottom-right cell must not scroll the screen.
TEST_F(render_fixture, last_column_and_bottom_right_cell) {
  frame f = blank_frame(0x07);
  render(f);
  f.cells[2 * (10 * 80 + 79)] = 'a';
  f.cells[2 * (11 * 80 + 0)] = 'b';
  f.cells[2 * (24 * 80 + 79)] = 'c';
  EXPECT_EQ(render(f), "\033[11;80Ha\033[12;1Hb\033[25;80Hc");
}

TEST_F(render_fixture, cursor_shape_and_visibility) {
  frame f = blank_frame(0x07);
  render(f);
  EXPECT_EQ(render(f, {3, 4, 1, 1}), "\033[4;5H\033[2 q\033[?25h");
  EXPECT_EQ(render(f, {3, 4, 1, 1}), "");
  EXPECT_EQ(render(f, {3, 4, 1, 0}), "\033[4 q");
  EXPECT_EQ(render(f, {3, 4, 0, 0}), "\033[?25l");
  EXPECT_EQ(render(f, {25, 0, 1, 0}), "");   // off the screen: hidden
  // Puts the visible cursor at the top left, the starting point of the checks that follow.
  render(f, {0, 0, 1, 1});
  f.cells[0] = 'x';
  std::string out = render(f, {0, 0, 1, 1});
  EXPECT_EQ(out, "x\033[1;1H");   // where it was, as it was: shown throughout
  out = render(f, {2, 0, 1, 1});
  EXPECT_EQ(out, "\033[3;1H");   // moved, nothing painted: no hiding
  f.cells[0] = 'y';
  out = render(f, {0, 0, 1, 1});
  EXPECT_EQ(out, "\033[?25l\033[1;1Hy\033[1;1H\033[?25h");   // moved while painting: hidden
  SetUp();
  st.linux_console = 1;
  render(f);
  // The Linux console gets its own sequence for the block cursor, ?6c, where the other checks
  // expect 2 q.
  EXPECT_EQ(render(f, {0, 0, 1, 1}), "\033[1;1H\033[?6c\033[?25h");
}

TEST_F(render_fixture, reset_repaints_everything) {
  frame f = blank_frame(0x07);
  render(f);
  render_reset(&st);
  std::string out = render(f);
  // The 14 characters are six to hide the cursor, four to reset the colours and four to erase. The
  // reset comes before the erase, which may fill the screen with the current colours.
  EXPECT_EQ(out.substr(0, 14), "\033[?25l\033[0m\033[2J");
  EXPECT_GE(out.size(), 2000u);
}

}  // namespace
