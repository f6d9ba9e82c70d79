// The page walk's own logic: key sets, the menu tables in the walk state, the grid
// columns' start fields, how a page is drawn (blank areas with their marks, boxes, free
// text answers, computed fields), ZAP, the end-of-page answers and the pick list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/session_block.h"
#include "formedit/end_of_page.h"
#include "formedit/walk.h"
#include "platform/video.h"
#include "inert_services.h"

namespace {

char cell(int row, int col) { return static_cast<char>(video_memory[(row * 80 + col) * 2]); }

std::string cells(int row, int col, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += cell(row, col + i);
  return s;
}

void push_all(const std::vector<uint16_t>& keys) {
  clear_keys();
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) push_key(*it);
}

struct PageWalk : ::testing::Test {
  SessionBlock block{};
  void SetUp() override {
    session = &block;
    for (int k = 0; k < 4; ++k) strcpy(block.zero_texts[k], "0");
    clear_keys();
    select_menu(0);
    walk.save_on_exit = 1;
    walk.column_first_field = 0;
    walk.grid_column = 0;
    wire_inert_services();
  }
  void TearDown() override {
    clear_keys();
    session = nullptr;
  }
};

TEST_F(PageWalk, KeyInSetIsOneBasedAndNeverMatchesTheEnd) {
  struct Case {
    uint16_t key;
    const char* set;
    int position;
  };
  const Case cases[] = {
      {'Y', "YNyn", 1}, {'n', "YNyn", 4}, {'x', "YNyn", 0}, {0, "YNyn", 0},
      {' ', " 0123456789A", 1}, {'A', " 0123456789A", 12}, {0x4100, "A", 0}, {'1', "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(key_in_set(c.key, c.set), c.position) << c.key;
}

TEST_F(PageWalk, MenusCopyTheirTablesIntoTheWalkState) {
  EXPECT_EQ(menu_count(), 2);
  select_menu(1);
  EXPECT_EQ(walk.letter, 'B');
  EXPECT_TRUE(is_section_key('K'));
  EXPECT_FALSE(is_section_key('N'));   // there is no section N
  EXPECT_FALSE(is_section_key('k'));
  EXPECT_EQ(first_page_of('K'), mb_invoice);
  EXPECT_EQ(first_page_of('F'), mb_mf_grid);
  EXPECT_EQ(first_page_of('Z'), menu_b_page_count);
  EXPECT_EQ(last_walk_page(), menu_b_page_count - 1);
  EXPECT_EQ(walk.start_field, -1);
  EXPECT_EQ(walk.resume_field, -1);
}

// Each section of a shared grid page gets its column and the column's first field.
TEST_F(PageWalk, GridPagesSetTheirColumnAndStartField) {
  select_menu(1);
  struct Case {
    int page, column, start;
  };
  const Case cases[] = {
      {0, 1, 0},   {2, 2, 16},  {4, 3, 48},  {6, 4, 79},  {1, 1, 0},   {3, 2, 12},
      {5, 3, 36},  {7, 4, 60},  {12, 1, 0},  {15, 2, 9},  {18, 3, 21}, {21, 4, 33},
      {13, 1, 0},  {16, 2, 8},  {19, 3, 28}, {22, 4, 48}, {14, 1, 0},  {17, 2, 27},
      {20, 3, 65}, {23, 4, 103},
  };
  for (const Case& c : cases) {
    walk.grid_column = 0;
    walk.start_field = -1;
    EXPECT_EQ(prepare_grid_page(c.page), 1);
    EXPECT_EQ(walk.grid_column, c.column) << c.page;
    EXPECT_EQ(walk.start_field, c.start) << c.page;
  }
  for (int page : {8, int(mb_invoice), int(mb_letter), int(mb_photos), int(mb_custom)}) {
    walk.grid_column = 0;
    walk.start_field = 7;
    prepare_grid_page(page);
    EXPECT_EQ(walk.grid_column, 0) << page;
    EXPECT_EQ(walk.start_field, 7) << page;
  }
  select_menu(0);
  walk.start_field = 7;
  prepare_grid_page(menu_a_signature_page);
  EXPECT_EQ(walk.grid_column, 0);
  EXPECT_EQ(walk.start_field, 7);
}

// A small page of its own: a text area whose first line goes on on the next row and two
// following lines, a single-line text, a computed field, a check group with a free-text
// answer, an empty box, and a hidden field at the end.
struct DrawnPage : PageWalk {
  FieldDef fields[8];
  TextArea areas[2];
  char values[8][64] = {};
  PageText texts[2] = {{3, 5, "A TEXT", 1}, {0, 0, "", page_text_end}};

  void SetUp() override {
    PageWalk::SetUp();
    areas[0] = TextArea{};
    // 10 characters shown as 4 on row 2 and 6 on row 3, then lines of 8 (two rows of 4).
    areas[1] = TextArea{26, 2, 30, 10, 4, 4, 20, 8, 4};
    // Field numbers 0-6 lend the fields their value slots; labels go on rows 15-21.
    const FieldDef defs[8] = {
        {15, 0, 0, ft_text, 2, 30, 26, 6, 1, 0},
        {16, 0, 1, ft_text, 10, 12, 10, 6, 0, 0},
        {17, 0, 2, ft_computed, 11, 12, 6, 7, 0, 0},
        {18, 0, 3, ft_check_text, 12, 20, 20, 6, 1, 0},
        {19, 0, 4, ft_continuation, 12, 26, 1, 6, 1, 0},
        {20, 0, 5, ft_continuation, 12, 32, 1, 6, 1, 0},
        {21, 0, 6, ft_hot_box, 13, 20, 1, 6, 0, 0},
        {0, 0, 0xFFFFFFFF, field_end_type, 0, 0, 0, 0, 0, 0},
    };
    memcpy(fields, defs, sizeof defs);
  }
};

TEST_F(DrawnPage, FieldsAreasAndMarks) {
  memset(video_memory, 0, sizeof video_memory);
  draw_page(texts, fields, areas);
  EXPECT_EQ(walk.editable_count, 7);
  EXPECT_EQ(cells(3, 5, 6), "A TEXT");
  EXPECT_EQ(cells(2, 30, 4), "____");
  EXPECT_EQ(cell(2, 34), 0);
  EXPECT_EQ(cell(3, 19), '+');
  EXPECT_EQ(cells(3, 20, 6), "______");
  EXPECT_EQ(cell(4, 19), '-');
  EXPECT_EQ(cells(4, 20, 4), "____");
  EXPECT_EQ(cell(4, 24), 0);
  EXPECT_EQ(cell(5, 19), '+');
  EXPECT_EQ(cell(6, 19), '-');
  EXPECT_EQ(cells(6, 20, 4), "____");   // 16 after the first line: 4 + 4 + 4 + 4
  EXPECT_EQ(cell(7, 19), '+');
  EXPECT_EQ(cell(8, 19), 0);
  EXPECT_EQ(cells(10, 12, 10), "__________");
  EXPECT_EQ(cells(11, 12, 6), "______");
  EXPECT_EQ(cell(12, 20), '_');
  EXPECT_EQ(cell(12, 26), '_');
  EXPECT_EQ(cell(13, 20), '_');
  EXPECT_NE(cell(15, 0), 0);   // the labels
}

TEST_F(DrawnPage, GridPagesHaveNeitherLabelsNorMarks) {
  memset(video_memory, 0, sizeof video_memory);
  walk.grid_column = 2;
  draw_page(texts, fields, areas);
  EXPECT_EQ(cell(3, 19), 0);
  EXPECT_EQ(cells(3, 20, 6), "______");
  EXPECT_EQ(cell(4, 19), 0);
  EXPECT_EQ(cell(15, 0), 0);
}

TEST_F(DrawnPage, ZapEmptiesEveryFieldAndZeroesComputedOnes) {
  std::vector<std::vector<char>> buffers;
  for (int i = 0; i < 7; ++i) {
    buffers.emplace_back(fields[i].width + 1u, 'x');
    buffers.back().back() = 0;
    bind_field_value(fields[i], buffers.back().data());
  }
  zap_page(fields);
  for (int i = 0; i < 7; ++i) {
    if (i == 2)
      EXPECT_EQ(std::string(field_value(fields[i])), "     0");
    else
      EXPECT_EQ(field_value(fields[i])[0], 0) << i;
  }
  for (int i = 0; i < 7; ++i) bind_field_value(fields[i], nullptr);
}

// A free-text answer of a check group runs over the group's line: the rest of the line
// up to the last box is blanked.
TEST_F(DrawnPage, FreeTextAnswerCoversItsGroup) {
  char answer[21] = "gas";
  char box[2] = "X";
  bind_field_value(fields[3], answer);
  bind_field_value(fields[6], box);
  memset(video_memory, 0, sizeof video_memory);
  draw_page(texts, fields, areas);
  EXPECT_EQ(cells(12, 20, 3), "gas");
  EXPECT_EQ(cells(12, 23, 10), "__________");
  EXPECT_EQ(cell(12, 33), 0);
  EXPECT_EQ(cell(13, 20), 'X');
  bind_field_value(fields[3], nullptr);
  bind_field_value(fields[6], nullptr);
}

// Every answer of the end-of-page prompt.
TEST_F(PageWalk, EndOfPageAnswers) {
  walk.editable_count = 20;
  walk.current_field = 7;
  walk.current_section = 'C';
  struct Case {
    int key;
    std::vector<uint16_t> answers;
    int result;
    int key_after;
  };
  const Case cases[] = {
      {0, {'y'}, -1, 0},
      {0, {key_enter}, -1, 0},
      {0, {'n'}, 0, 0},
      {0, {key_down}, 0, 0},
      {0, {key_up}, 19, 0},
      {0, {'5'}, 10, 0},
      {0, {'0'}, 0, 0},
      {0, {'9'}, 18, 0},
      {key_enter, {key_f10}, -1, key_esc},
      {key_enter, {0x5D00}, -1, key_esc},
      {0, {key_f3}, -1, key_f3},
      {0, {key_pgdn}, -1, key_pgdn},
      {0, {key_shift_f1}, -1, key_shift_f1},
      {0, {key_f1}, -1, key_f1},
      {0, {'x', 'e'}, -1, 'E'},          // x is no section key: asked again
      {0, {'c'}, -1, 'C'},               // the current section
      {0x5D00, {'c', 'b'}, -1, key_f1},  // menu letters only
  };
  for (const Case& c : cases) {
    select_menu(0);
    walk.current_section = 'C';
    walk.editable_count = 20;
    push_all(c.answers);
    int key = c.key;
    EXPECT_EQ(end_of_page(&key), c.result) << c.answers[0];
    EXPECT_EQ(key, c.key_after) << c.answers[0];
    EXPECT_EQ(peek_key(), 0);
    EXPECT_EQ(walk.column_first_field, 0);
  }
  EXPECT_EQ(walk.current_menu, 1);   // the last case chose Menu B
}

TEST_F(PageWalk, DigitsCountFromTheColumnsFirstField) {
  walk.editable_count = 48;
  walk.column_first_field = 16;
  push_all({'5'});
  int key = 0;
  EXPECT_EQ(end_of_page(&key), 32);
  EXPECT_EQ(walk.column_first_field, 0);
}

TEST_F(PageWalk, ExitWarningAnswers) {
  struct Case {
    uint16_t answer;
    int result;
    int save_on_exit;
  };
  const Case cases[] = {{'N', 7, 1}, {key_enter, 7, 1}, {'y', -1, 0}};
  for (const Case& c : cases) {
    walk.current_field = 7;
    walk.save_on_exit = 0;
    push_all({c.answer});
    int key = key_f3;
    EXPECT_EQ(end_of_page(&key), c.result);
    EXPECT_EQ(walk.save_on_exit, c.save_on_exit);
  }
}

TEST_F(PageWalk, MarketGridAndZapConfirmations) {
  struct Case {
    int key;
    uint16_t answer;
    int result;
  };
  const Case cases[] = {
      {key_alt_c, key_enter, -1}, {key_alt_e, 'n', 7}, {key_alt_m, 'Y', -1},
      {key_alt_z, key_enter, 7},  {key_alt_z, 'y', -1},
  };
  for (const Case& c : cases) {
    walk.current_field = 7;
    push_all({c.answer});
    int key = c.key;
    EXPECT_EQ(end_of_page(&key), c.result);
    EXPECT_EQ(key, c.key);
  }
  // ZAP ignores other keys until it has its answer.
  push_all({'x', key_f3, 'y'});
  EXPECT_EQ(confirm_zap(), 1);
}

TEST_F(PageWalk, ReadAnswerTakesTheDefaultAndRaisesLetters) {
  push_all({key_enter, 'y', key_f10, '5'});
  EXPECT_EQ(read_answer('Y'), 'Y');
  EXPECT_EQ(read_answer('Y'), 'Y');
  EXPECT_EQ(read_answer('N'), key_f10);
  EXPECT_EQ(read_answer('N'), '5');
}

TEST_F(PageWalk, PickListKeys) {
  const char* const items[] = {"AAlpha", "BBravo", "CCharlie", "DDelta", "EEcho", "FFoxtrot",
                               nullptr};
  struct Case {
    std::vector<uint16_t> keys;
    int initial;
    int result;
  };
  const Case cases[] = {
      {{key_enter}, 0, 0},
      {{key_down, key_down, key_enter}, 0, 2},
      {{key_up, key_enter}, 0, 0},
      {{key_end, key_enter}, 0, 5},
      {{key_end, key_home, key_enter}, 3, 0},
      {{'d', key_enter}, 0, 3},
      {{key_pgdn, key_enter}, 0, 3},            // three rows: the fourth item
      {{key_pgdn, key_pgup, key_enter}, 0, 0},
      {{key_esc}, 2, -1},
      {{key_f3}, 2, -1},
      {{key_down, key_enter}, 5, 5},            // no item after the last
  };
  for (const Case& c : cases) {
    push_all(c.keys);
    // Rows 2-8: three item rows (bottom - top - 3).
    EXPECT_EQ(pick_from_list(10, 2, 40, 8, "LIST", items, c.initial), c.result);
    EXPECT_EQ(peek_key(), 0);
  }
}

}  // namespace
