// The text editor: the line table of text areas, the word-wrapped display with its
// colours, cursor movement across segments and lines, the key table in field,
// single-use and addendum modes, insert and overtype, the date key and the 998-character
// limit. Keys come from the pending-key stack; the screen is read from video memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "formedit/text_editor.h"
#include "inert_services.h"
#include "formedit/walk.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

fs::path work_dir;

// Headless console with an empty key script: an editor that waited for a key the test
// did not push would end the test program instead of hanging.
class HeadlessConsole : public ::testing::Environment {
 public:
  void SetUp() override {
    work_dir = fs::temp_directory_path() / ("text_editor_test." + std::to_string(std::random_device()()));
    fs::create_directories(work_dir);
    std::ofstream(work_dir / "keys.txt") << "";
    // The help file: five pages whose first cell shows the page number.
    std::ofstream help(work_dir / "FORM.HLP", std::ios::binary);
    for (int page = 0; page < 5; ++page) {
      std::string picture(4008, '\0');
      picture[8] = static_cast<char>('0' + page);
      help << picture;
    }
    help.close();
    fs::current_path(work_dir);   // drive C: and its current directory
    setenv("KAVIR_DRIVE_C", work_dir.c_str(), 1);
    setenv("KAVIR_KEYS", (work_dir / "keys.txt").c_str(), 1);
    setenv("KAVIR_DATE", "1992-03-07", 1);
    unsetenv("KAVIR_SCREEN");
    plat_init();
  }
  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work_dir);
  }
};
::testing::Environment* const headless = ::testing::AddGlobalTestEnvironment(new HeadlessConsole);

LauncherArea area;

uint8_t ch_at(int r, int c) { return video_memory[(r * 80 + c) * 2]; }
uint8_t colour_at(int r, int c) { return video_memory[(r * 80 + c) * 2 + 1]; }
std::string screen(int r, int c, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(ch_at(r, c + i));
  return s;
}
std::string colours(int r, int c, int n) {   // colour indices as hex digits
  std::string s;
  for (int i = 0; i < n; ++i) s += "0123456789ABCDEF"[colour_at(r, c + i) & 15];
  return s;
}

constexpr uint16_t ctrl(char c) { return static_cast<uint16_t>(c & 0x1F); }
constexpr uint16_t key_shift_f6 = 0x5900, key_alt_f6 = 0x6D00, key_shift_f10 = 0x5D00;
constexpr uint16_t key_alt_7 = 0x7E00, key_ctrl_f7 = 0x6400, key_shift_f2 = 0x5500;

// This form's explanation areas: 564 characters, the first line of 84 shown as 36 + 48
// after the question, then lines of 96 shown as 48 + 48.
constexpr TextArea explanation{564, 10, 28, 84, 36, 12, 16, 96, 48};
constexpr TextArea single_line(int row, int col, int width) {
  return TextArea{static_cast<uint16_t>(width), static_cast<uint8_t>(row), static_cast<uint8_t>(col),
                  static_cast<uint16_t>(width), static_cast<uint16_t>(width), 0, 0, 0, 0};
}

// Entry 0 of the explanation area filled exactly: 35 x and a space in segment A, 47 y
// and a space in segment B. Offset 84 starts the first following line at (12,16).
const std::string first_line = std::string(35, 'x') + " " + std::string(47, 'y') + " ";

struct Result {
  uint16_t key;   // the key left pending (0 when none)
  int beeps;
};

// Edits with the keys pushed, then takes the pending key off the stack. The sentinel Esc
// ends the edit when none of the keys does.
Result edit(std::vector<uint16_t> keys, int start = 0, int single_use = 0) {
  keys.push_back(key_esc);
  keys.push_back(0);
  clear_keys();
  push_keys(keys.data());
  beep_count = 0;
  edit_text(start, single_use);
  Result r{peek_key(), beep_count};
  clear_keys();
  return r;
}

void load(const TextArea& a, const std::string& text) {
  screen_convert(&a);
  init_text(text.c_str());
}

class TextEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&area, 0, sizeof area);
    for (int i = 0; i < 16; ++i) area.session.ColourTable[i] = static_cast<uint8_t>(i);
    area.session.insert_mode = 1;
    session = &area.session;
    memset(video_memory, 0, sizeof video_memory);
    clear_keys();
    text_editor.mode = text_mode_field;
    text_editor.block_from = text_editor.block_to = 0;
    text_editor.aligned = aligned_none;
    walk.grid_column = 0;
    wire_inert_services();
  }
  void TearDown() override {
    session = nullptr;
    text_addendum_key = nullptr;
  }
};

// ---------------------------------------------------------------------------------------
// Line table

struct Seg {
  int a_row, a_col, a_width, b_row, b_col, b_width;
};
struct ConvertCase {
  const char* name;
  TextArea area;
  int lines;
  int wrap_col;
  std::vector<Seg> checked;   // the first entries
  Seg last;                   // the last entry
};

TEST_F(TextEditorTest, ScreenConvertBuildsTheLineTable) {
  const ConvertCase cases[] = {
      {"explanation", explanation, 6, 69,
       {{10, 28, 36, 11, 16, 48}, {12, 16, 48, 13, 16, 48}}, {20, 16, 48, 21, 16, 48}},
      {"single line", single_line(5, 20, 10), 1, 77, {{5, 20, 0, 5, 20, 10}}, {5, 20, 0, 5, 20, 10}},
      {"first line not split", TextArea{249, 7, 21, 57, 57, 8, 16, 96, 48}, 3, 69,
       {{7, 21, 0, 7, 21, 57}, {8, 16, 48, 9, 16, 48}}, {10, 16, 48, 11, 16, 48}},
      {"short last line", TextArea{144, 10, 28, 84, 36, 12, 16, 96, 48}, 2, 69,
       {{10, 28, 36, 11, 16, 48}}, {12, 16, 48, 13, 16, 12}},
      {"ten following lines", TextArea{1044, 2, 28, 84, 36, 4, 16, 96, 48}, 11, 69,
       {{2, 28, 36, 3, 16, 48}}, {22, 16, 48, 23, 16, 48}},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen_convert(&c.area);
    EXPECT_EQ(text_editor.size_limit, c.area.size);
    EXPECT_EQ(text_editor.line_count, c.lines);
    EXPECT_EQ(text_editor.wrap_col, c.wrap_col);
    EXPECT_EQ(text_editor.line, 0);
    auto same = [](const LayoutLine& l, const Seg& s) {
      return l.a_row == s.a_row && l.a_col == s.a_col && l.a_width == s.a_width &&
             l.b_row == s.b_row && l.b_col == s.b_col && l.b_width == s.b_width;
    };
    for (size_t i = 0; i < c.checked.size(); ++i) EXPECT_TRUE(same(text_editor.lines[i], c.checked[i])) << i;
    EXPECT_TRUE(same(text_editor.lines[c.lines - 1], c.last));
    EXPECT_EQ(text_editor.lines[c.lines].a_width + text_editor.lines[c.lines].b_width, 0);
  }
}

void show_message_row(void) { fprintf(stderr, "[%s]\n", screen(23, 0, 40).c_str()); }

TEST_F(TextEditorTest, TooLargeAreaAndTooLongValueStopTheProgram) {
  const TextArea eleven_lines{1045, 2, 28, 84, 36, 4, 16, 96, 48};
  EXPECT_EXIT(
      {
        exit_services.cleanup = show_message_row;
        push_key(key_enter);   // "Hit RETURN when ready"
        screen_convert(&eleven_lines);
      },
      ::testing::ExitedWithCode(2), "\\[SCREEN_CONVERT: Text field too large");
  const std::string too_long(999, 'a');
  EXPECT_EXIT(
      {
        exit_services.cleanup = show_message_row;
        push_key(key_enter);
        screen_convert(&explanation);
        init_text(too_long.c_str());
      },
      ::testing::ExitedWithCode(2), "\\[INIT_TEXT: String too long");
  load(TextArea{998, 2, 0, 80, 80, 3, 0, 80, 80}, std::string(998, 'a'));   // the largest value
  EXPECT_EQ(text_length(), 998);
}

// ---------------------------------------------------------------------------------------
// Display

TEST_F(TextEditorTest, SingleLineShowsBlankCellsAfterTheText) {
  load(single_line(5, 20, 10), "");
  EXPECT_EQ(screen(5, 20, 11), std::string("__________") + '\0');
  EXPECT_EQ(colours(5, 20, 10), "6666666666");
  EXPECT_EQ(edit({'a', 'b', 'c'}).key, key_esc);
  EXPECT_EQ(std::string(text_editor.text), "abc");
  EXPECT_EQ(screen(5, 20, 10), "abc_______");
  EXPECT_EQ(colours(5, 20, 10), "7776666666");
  EXPECT_EQ(screen(24, 1, 9), " INSERT  ");
  EXPECT_EQ(colours(24, 1, 9), "111111111");
}

TEST_F(TextEditorTest, TextOfTheFirstLineFillsBothSegments) {
  load(explanation, first_line + "z");
  EXPECT_EQ(screen(10, 28, 36), std::string(35, 'x') + " ");
  EXPECT_EQ(screen(11, 16, 48), std::string(47, 'y') + " ");
  EXPECT_EQ(screen(12, 16, 3), "z__");
  EXPECT_EQ(screen(13, 16, 2), "__");
}

struct WrapCase {
  const char* name;
  std::string line;    // text of the first following line (after first_line)
  std::string row12;   // row 12 from column 60 to 70
  std::string colours12;   // '0': a cell the text left alone
  std::string row13;   // row 13 from column 16, 12 cells
  int hyphen;
};

TEST_F(TextEditorTest, WordWrapBetweenTheSegments) {
  const WrapCase cases[] = {
      // A word across the end of segment A runs on past it.
      {"overflow", std::string(46, 'z') + " abcd tail", "zz abcd    ", "77777770000", " tail_______", 0},
      // A word longer than the room up to the wrap column is cut with a '-' mark.
      {"cut", std::string(46, 'z') + " abcdefghijkl", "zz abcdef- ", "77777777760", "ghijkl______", 1},
      // A word starting at the end of segment A goes to segment B whole.
      {"word at the end", std::string(47, 'z') + " next", "zzz ", "7777", "next________", 0},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    memset(video_memory, 0, sizeof video_memory);
    load(explanation, first_line + c.line);
    std::string row = screen(12, 60, static_cast<int>(c.row12.size()));
    for (char& ch : row) if (ch == '\0') ch = ' ';
    EXPECT_EQ(row, c.row12);
    EXPECT_EQ(colours(12, 60, static_cast<int>(c.colours12.size())), c.colours12);
    EXPECT_EQ(screen(13, 16, 12), c.row13);
    EXPECT_EQ(text_editor.lines[1].hyphen, c.hyphen);
  }
}

TEST_F(TextEditorTest, WordAtTheEndOfALineMovesOrSplits) {
  // Segment B of the first following line: columns 16-63 of row 13.
  const std::string a_part = std::string(47, 'z') + " ";
  // A space 8 characters back: "abcdefg" moves to the next line, its cells blanked.
  load(explanation, first_line + a_part + std::string(40, 'w') + " abcdefghij");
  EXPECT_EQ(screen(13, 56, 8), " _______");
  EXPECT_EQ(colours(13, 57, 7), "6666666");
  EXPECT_EQ(screen(14, 16, 11), "abcdefghij_");
  // The space 11 characters back: the word is split at the end of the line.
  load(explanation, first_line + a_part + std::string(36, 'w') + " abcdefghijklmn");
  EXPECT_EQ(screen(13, 52, 12), " abcdefghijk");
  EXPECT_EQ(screen(14, 16, 4), "lmn_");
  EXPECT_EQ(text_editor.lines[1].hyphen, 0);
}

TEST_F(TextEditorTest, TypingAtTheEndOfALineCarriesTheWordAndTheCursor) {
  const std::string text = first_line + std::string(47, 'z') + " " + std::string(40, 'w') + " abcdefg";
  load(explanation, text);
  EXPECT_EQ(screen(13, 57, 7), "abcdefg");
  edit({'h'}, static_cast<int>(text.size()));
  EXPECT_EQ(screen(13, 56, 8), " _______");
  EXPECT_EQ(screen(14, 16, 9), "abcdefgh_");
  EXPECT_EQ(text_editor.row, 14);
  EXPECT_EQ(text_editor.col, 24);
  EXPECT_EQ(text_editor.line, 2);
  EXPECT_EQ(text_editor.in_second, 0);
}

TEST_F(TextEditorTest, ColoursOfSpillBlockAndCellsLeftOutsideTheArea) {
  // Segment A ran 3 cells over, so the last 3 cells of segment B lie past the printed line.
  const std::string line = std::string(46, 'z') + " abcd " + std::string(47, 'q');
  load(explanation, first_line + line);
  EXPECT_EQ(colours(13, 58, 6), "777999");
  // A block shows in colour 5.
  text_editor.block_from = 84;
  text_editor.block_to = 86;
  redraw_text(0, 0);
  EXPECT_EQ(colours(12, 15, 4), "0557");
  text_editor.block_to = 0;
  // The cut word deleted: the cells it used past segment A become blanks in colour 11.
  load(explanation, first_line + std::string(46, 'z') + " abcdefghijkl x");
  EXPECT_EQ(screen(12, 63, 7), "abcdef-");
  edit({ctrl('T')}, 84 + 47);
  EXPECT_EQ(std::string(text_editor.text + 84 + 46), " x");
  EXPECT_EQ(screen(12, 62, 8), " x      ");
  EXPECT_EQ(colours(12, 64, 6), "BBBBBB");
  EXPECT_EQ(text_editor.lines[1].hyphen, 0);
  EXPECT_EQ(text_editor.lines[1].a_overflow, 0);
}

TEST_F(TextEditorTest, TextPastTheAreaStaysInTheBuffer) {
  load(single_line(5, 20, 10), "abc defghijklm");
  EXPECT_EQ(screen(5, 20, 11), std::string("abc defghi") + '\0');   // no word moved off the field
  edit({}, 14);
  int row, col;
  EXPECT_EQ(text_cell_of(14, &row, &col), 0);
  EXPECT_EQ(text_editor.line, 1);   // past the area
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 30);
}

// ---------------------------------------------------------------------------------------
// Cursor movement

struct MoveCase {
  uint16_t key;
  int start;
  int offset;       // cursor afterwards
  int row, col;     // its screen position
  int returns;      // the key was handed back
};

TEST_F(TextEditorTest, CursorMovesAcrossSegmentsAndLines) {
  // Entry 0 full; line 1: 47 z, a space (segment A), then 20 w in segment B (row 13).
  const std::string text = first_line + std::string(47, 'z') + " " + std::string(20, 'w');
  const int end = static_cast<int>(text.size());   // 152
  const MoveCase cases[] = {
      {key_right, 35, 36, 11, 16, 0},     // from the last cell of A to the start of B
      {key_left, 36, 35, 10, 63, 0},      // and back to the last used cell of A
      {key_left, 84, 83, 11, 63, 0},      // to the last cell of the previous line
      {key_left, 0, 0, 10, 28, 1},
      {key_right, end, end, 13, 36, 1},
      {key_home, 100, 0, 10, 28, 0},
      {key_end, 0, end, 13, 36, 0},
      {key_down, 10, 58, 11, 38, 0},      // column 38 of each row
      {key_down, 58, 106, 12, 38, 0},
      {key_down, 106, end, 13, 36, 0},    // a short row: its end
      {key_down, 140, 140, 13, 24, 1},    // no row below
      {key_up, 106, 58, 11, 38, 0},
      {key_up, 58, 10, 10, 38, 0},
      {key_up, 10, 0, 10, 28, 0},         // the first row: to the start
      {key_up, 0, 0, 10, 28, 1},
      {key_ctrl_right, 0, 36, 11, 16, 0},
      {key_ctrl_right, 36, 84, 12, 16, 0},
      {key_ctrl_right, 140, end, 13, 36, 0},
      {key_ctrl_right, end, end, 13, 36, 0},   // field mode: stays
      {key_ctrl_left, 84, 36, 11, 16, 0},
      {key_ctrl_left, 40, 36, 11, 16, 0},
      {key_ctrl_left, 0, 0, 10, 28, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.key << std::dec << " from " << c.start);
    load(explanation, text);
    Result r = edit({c.key}, c.start);
    EXPECT_EQ(r.key, c.returns ? c.key : uint16_t{key_esc});
    EXPECT_EQ(r.beeps, 0);
    EXPECT_EQ(text_editor.cursor, c.offset);
    EXPECT_EQ(text_editor.row, c.row);
    EXPECT_EQ(text_editor.col, c.col);
    int row, col;
    bios_get_cursor(&row, &col);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(col, c.col);
  }
}

TEST_F(TextEditorTest, StartOffsetBeyondTheTextStartsAtZero) {
  load(single_line(5, 20, 10), "abc");
  edit({}, 3);
  EXPECT_EQ(text_editor.cursor, 3);   // the end: where Right left the field
  edit({}, 4);
  EXPECT_EQ(text_editor.cursor, 0);
}

// ---------------------------------------------------------------------------------------
// The key table

enum Outcome { R, E, B1, B2 };   // handed back, edits or moves, one beep, two beeps
struct KeyCase {
  uint16_t key;
  Outcome field, single_use, addendum;
};

TEST_F(TextEditorTest, EveryKeyInFieldSingleUseAndAddendumMode) {
  const KeyCase cases[] = {
      {'x', E, E, E}, {' ', E, E, E}, {'~', E, E, E},
      {ctrl('S'), E, E, E}, {key_f7, E, E, E}, {key_left, E, E, E},
      {ctrl('D'), E, E, E}, {key_f8, E, E, E}, {key_right, E, E, E},
      {ctrl('E'), E, E, R}, {key_f5, E, E, R}, {key_up, E, E, R},
      {ctrl('X'), R, R, R}, {key_f9, R, R, R}, {key_down, R, R, R},   // one line only
      {ctrl('A'), E, E, E}, {key_ctrl_left, E, E, E},
      {ctrl('F'), E, E, E}, {key_ctrl_right, E, E, E},
      {key_home, E, E, E}, {key_end, E, E, E},
      {ctrl('G'), E, E, R}, {key_del, E, E, R}, {key_backspace, E, E, E},
      {ctrl('T'), E, E, R}, {ctrl('Y'), E, E, R},
      {ctrl('V'), E, E, E}, {key_ins, E, E, E}, {key_alt_t, E, E, E},
      {key_enter, R, R, R},
      {key_alt_a, E, B1, B1},
      {key_f6, B1, B1, R}, {key_shift_f6, B1, B1, R}, {key_alt_f6, B1, B1, B1},
      {ctrl('B'), B1, B1, R}, {ctrl('N'), B1, B1, R},
      {ctrl('K'), B2, B2, R}, {key_ctrl_home, B2, B2, R}, {key_ctrl_end, B2, B2, R},
      {key_ctrl_pgup, B2, B2, R}, {key_ctrl_pgdn, B2, B2, R},
      {key_alt_c, R, B1, R}, {key_alt_m, R, B1, R},
      {key_alt_equals, R, B1, B1},
      {key_tab, R, R, R}, {key_shift_tab, R, R, R}, {ctrl('C'), R, R, R}, {ctrl('R'), R, R, R},
      {key_pgup, R, R, R}, {key_pgdn, R, R, R}, {key_f1, R, R, R}, {key_f2, R, R, R},
      {key_f3, R, R, R}, {key_f4, R, R, R}, {key_f10, R, R, R}, {key_shift_f1, R, R, R},
      {key_shift_f10, R, R, R}, {key_alt_e, R, R, R}, {key_alt_r, R, R, R},
      {key_alt_x, R, R, R}, {key_alt_z, R, R, R}, {key_alt_o, R, R, R},
      {key_alt_1, R, R, R}, {0x7D00, R, R, R}, {key_ctrl_f1, R, R, R}, {0x6300, R, R, R},
      {key_alt_7, B1, B1, B1}, {key_ctrl_f7, B1, B1, B1}, {key_shift_f2, B1, B1, B1},
      {key_alt_p, B1, B1, B1}, {key_alt_q, B1, B1, B1}, {ctrl('W'), B1, B1, B1},
      {127, B1, B1, B1}, {0xE9, B1, B1, B1},
  };
  const TextArea addendum_line = single_line(14, 1, 78);
  for (const KeyCase& c : cases) {
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(::testing::Message() << "key " << std::hex << c.key << " mode " << mode);
      text_editor.mode = mode == 2 ? text_mode_addendum : text_mode_field;
      text_editor.window = Box{12, 0, 24, 79};
      load(mode == 2 ? addendum_line : single_line(5, 20, 20), "abc def");
      area.session.insert_mode = 1;
      Result r = edit({c.key}, 3, mode == 1);
      Outcome want = mode == 0 ? c.field : mode == 1 ? c.single_use : c.addendum;
      EXPECT_EQ(r.key, want == R ? c.key : uint16_t{key_esc});
      EXPECT_EQ(r.beeps, want == B1 ? 1 : want == B2 ? 2 : 0);
      if (want == B1 || want == B2) {
        EXPECT_EQ(std::string(text_editor.text), "abc def");
        EXPECT_EQ(text_editor.cursor, 3);
      }
    }
  }
  text_editor.mode = text_mode_field;
}

struct EditCase {
  const char* name;
  std::string text;
  int start;
  std::vector<uint16_t> keys;
  std::string result;
  int cursor;
};

TEST_F(TextEditorTest, EditingKeys) {
  const EditCase cases[] = {
      {"insert", "abc", 1, {'X', 'Y'}, "aXYbc", 3},
      {"backspace", "abc", 2, {key_backspace}, "ac", 1},
      {"backspace at the start", "abc", 0, {key_backspace}, "abc", 0},
      {"del", "abc", 1, {key_del}, "ac", 1},
      {"ctrl-g at the end", "abc", 3, {ctrl('G')}, "abc", 3},
      {"ctrl-t in a word", "abc defg  hij", 5, {ctrl('T')}, "abc dhij", 5},
      {"ctrl-t on a space", "abc   def", 3, {ctrl('T')}, "abcdef", 3},
      {"ctrl-y", "abc def", 4, {ctrl('Y')}, "", 0},
      {"alt-t", "ab", 1, {key_alt_t}, "a 3/ 7/92b", 9},
      {"enter on a single space", " ", 1, {key_enter}, "", 0},
      {"enter before a single space", " ", 0, {key_enter}, " ", 0},
      {"enter on two spaces", "  ", 2, {key_enter}, "  ", 2},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    load(single_line(5, 20, 20), c.text);
    edit(c.keys, c.start);
    EXPECT_EQ(std::string(text_editor.text), c.result);
    EXPECT_EQ(text_editor.cursor, c.cursor);
    EXPECT_EQ(screen(5, 20, static_cast<int>(c.result.size())), c.result);
  }
}

TEST_F(TextEditorTest, EnterInAddendumModeKeepsASingleSpace) {
  text_editor.mode = text_mode_addendum;
  text_editor.window = Box{12, 0, 24, 79};
  load(single_line(14, 1, 78), " ");
  EXPECT_EQ(edit({key_enter}, 1).key, key_enter);
  EXPECT_EQ(std::string(text_editor.text), " ");
  text_editor.mode = text_mode_field;
}

// ---------------------------------------------------------------------------------------
// Insert and overtype, the date, the limit

TEST_F(TextEditorTest, InsertAndOvertypeLiveInTheSessionBlock) {
  load(single_line(5, 20, 20), "abcd");
  edit({'X', key_ins, 'Y'}, 1);
  EXPECT_EQ(std::string(text_editor.text), "aXYcd");   // Y typed over b
  EXPECT_EQ(area.session.insert_mode, 0);
  EXPECT_EQ(screen(24, 1, 9), "OVERTYPE ");
  // The next field, and the next run, start in overtype.
  load(single_line(6, 20, 20), "abc");
  memset(video_memory, 0, sizeof video_memory);
  edit({'Z', 'Z', 'Z', 'Z'}, 1);
  EXPECT_EQ(std::string(text_editor.text), "aZZZZ");   // overtyping at the end appends
  EXPECT_EQ(screen(24, 1, 9), "OVERTYPE ");
  edit({ctrl('V')}, 0);
  EXPECT_EQ(area.session.insert_mode, 1);
  EXPECT_EQ(screen(24, 1, 9), " INSERT  ");
  EXPECT_EQ(colours(24, 1, 8), "11111111");
}

TEST_F(TextEditorTest, TheTextHoldsAtMost998Characters) {
  // An area larger than the text may be, so that the text's own limit is the one met.
  constexpr TextArea roomy{1000, 0, 0, 80, 80, 1, 0, 96, 48};
  const std::string full(998, 'a');
  load(roomy, full);
  // Inserting into a full text drops its last character.
  edit({'X'}, 500);
  EXPECT_EQ(text_length(), 998);
  EXPECT_EQ(text_editor.text[500], 'X');
  EXPECT_EQ(text_editor.cursor, 501);
  // At 998 typing beeps and changes nothing.
  load(roomy, full);
  Result r = edit({'X', key_alt_t}, 998);
  EXPECT_EQ(r.beeps, 2);
  EXPECT_EQ(std::string(text_editor.text), full);
  // Overtyping the last character is allowed; Right stops at 998.
  area.session.insert_mode = 0;
  r = edit({'Z', key_right}, 997);
  EXPECT_EQ(r.key, key_right);
  EXPECT_EQ(text_editor.text[997], 'Z');
  EXPECT_EQ(text_editor.cursor, 998);
  // The date is cut so that the text stays within 998 characters.
  load(roomy, std::string(995, 'a') + "b");
  area.session.insert_mode = 1;
  edit({key_alt_t}, 995);
  EXPECT_EQ(text_length(), 998);
  EXPECT_EQ(std::string(text_editor.text + 995), " 3/");
  EXPECT_EQ(text_editor.cursor, 998);
}

TEST_F(TextEditorTest, BufferHelpers) {
  load(single_line(5, 0, 40), "abc");
  EXPECT_EQ(text_insert_string(1, "XY"), 2);
  EXPECT_EQ(std::string(text_editor.text), "aXYbc");
  EXPECT_EQ(text_delete_before(0), 0);
  EXPECT_EQ(text_delete_before(1), 1);
  EXPECT_EQ(std::string(text_editor.text), "XYbc");
  EXPECT_EQ(text_delete_char(4), 0);
  EXPECT_EQ(text_overwrite_char(4, 'd'), 1);   // at the end it inserts
  EXPECT_EQ(std::string(text_editor.text), "XYbcd");
  EXPECT_EQ(text_editor.redraw_done, 0);
  redraw_text(1, 1);
  EXPECT_EQ(screen(5, 0, 6), "XYbcd_");
  EXPECT_EQ(text_editor.redraw_done, 1);
}

// ---------------------------------------------------------------------------------------
// Hooks of the documents, the addendum writer and the help topics

int hook_calls;
std::vector<uint16_t> hook_keys;

TEST_F(TextEditorTest, DocumentKeysGoToTheDocumentCommands) {
  static int active;
  active = 0;
  hook_keys.clear();
  text_editor_hooks.document_keys = [](uint16_t key) {
    hook_keys.push_back(key);
    if (key == key_f6 && !active) {
      active = 1;
      return int(document_continue);
    }
    active = 0;
    return int(key == key_enter ? document_recall : document_cancel);
  };
  text_editor_hooks.document_active = [] { return active; };
  load(single_line(5, 20, 20), "abc");
  Result r = edit({key_f6, key_enter}, 1);
  EXPECT_EQ(r.key, key_f6);   // recall: the page editor stores the documents
  EXPECT_EQ((hook_keys), (std::vector<uint16_t>{key_f6, key_enter}));
  // A cancelled sequence keeps editing; in single-use mode F6 beeps.
  r = edit({key_f6, 'q'}, 1);
  EXPECT_EQ(r.key, key_esc);
  EXPECT_EQ(std::string(text_editor.text), "abc");
  r = edit({key_f6}, 1, 1);
  EXPECT_EQ(r.beeps, 1);
}

TEST_F(TextEditorTest, TypingPastALinkedFieldOpensItsAddendum) {
  hook_calls = 0;
  text_editor_hooks.field_overflow = [] {
    EXPECT_EQ(std::string(text_editor.text), "abcdef");   // the character is in the text
    ++hook_calls;
  };
  load(single_line(5, 20, 5), "abcde");
  area.session.field_overflow = 1;
  edit({'f'}, 5);
  EXPECT_EQ(hook_calls, 1);
  load(single_line(5, 20, 5), "abcd");
  edit({'e'}, 4);   // the last cell of the area is still inside it
  EXPECT_EQ(hook_calls, 1);
  load(single_line(5, 20, 5), "abcde");
  edit({'f'}, 5, 1);   // single-use
  area.session.field_overflow = 0;
  load(single_line(5, 20, 5), "abcde");
  edit({'f'}, 5);
  EXPECT_EQ(hook_calls, 1);
}

// A full field refuses what would not be stored, with a beep each: typed characters in
// insert mode anywhere, in overtype mode at the end, and a date that does not fit whole;
// overtyping inside it still replaces. A free-text answer (single-use) is held the same way.
TEST_F(TextEditorTest, AFullFieldRefusesMoreText) {
  struct Case {
    const char* name;
    int insert, start, single_use;
    std::vector<uint16_t> keys;
    const char* text;   // afterwards
    int cursor, beeps;
  };
  const Case cases[] = {
      {"insert at the end", 1, 5, 0, {'f', 'g'}, "abcde", 5, 2},
      {"insert inside", 1, 1, 0, {'x'}, "abcde", 1, 1},
      {"overtype at the end", 0, 5, 0, {'f'}, "abcde", 5, 1},
      {"overtype inside", 0, 3, 0, {'x', 'y', 'z'}, "abcxy", 5, 1},
      {"date", 1, 0, 0, {key_alt_t}, "abcde", 0, 1},
      {"free-text answer", 1, 5, 1, {'f'}, "abcde", 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area.session.insert_mode = static_cast<uint8_t>(c.insert);
    load(single_line(5, 20, 5), "abcde");
    Result r = edit(c.keys, c.start, c.single_use);
    EXPECT_EQ(std::string(text_editor.text), c.text);
    EXPECT_EQ(text_editor.cursor, c.cursor);
    EXPECT_EQ(r.beeps, c.beeps);
    EXPECT_EQ(screen(5, 20, 6), std::string(c.text) + '\0');
  }
  // A date that fits is inserted.
  area.session.insert_mode = 1;
  load(single_line(5, 20, 10), "ab");
  EXPECT_EQ(edit({key_alt_t}, 2).beeps, 0);
  EXPECT_EQ(std::string(text_editor.text), "ab 3/ 7/92");
  // Typed past a linked field with auto-addendum on, when no addendum takes the
  // overflow: the character is refused after all.
  hook_calls = 0;
  text_editor_hooks.field_overflow = [] { ++hook_calls; };
  area.session.field_overflow = 1;
  load(single_line(5, 20, 5), "abcde");
  Result r = edit({'f'}, 5);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(std::string(text_editor.text), "abcde");
  EXPECT_EQ(text_editor.cursor, 5);
  EXPECT_EQ(r.beeps, 1);
  area.session.field_overflow = 0;
}

TEST_F(TextEditorTest, AltAOpensTheFieldAddendum) {
  hook_calls = 0;
  text_editor_hooks.field_addendum = [] { ++hook_calls; };
  load(single_line(5, 20, 20), "abc");
  EXPECT_EQ(edit({key_alt_a}).beeps, 0);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(edit({key_alt_a}, 0, 1).beeps, 1);
  EXPECT_EQ(hook_calls, 1);
}

TEST_F(TextEditorTest, AltHShowsTheHelpPageOfTheField) {
  static int topic_calls;
  topic_calls = 0;
  text_editor_hooks.help_topic = [] {
    ++topic_calls;
    return 3;
  };
  load(single_line(5, 20, 20), "abc");
  // The viewer takes the next key; the editor gets the one after.
  Result r = edit({key_alt_h, 'q'});
  EXPECT_EQ(r.key, key_esc);
  EXPECT_EQ(topic_calls, 1);
  EXPECT_EQ(std::string(text_editor.text), "abc");
  EXPECT_EQ(screen(5, 20, 3), "abc");   // the screen came back
  walk.grid_column = 2;   // on a grid page the grid help, without asking for a topic
  edit({key_alt_h, 'q'});
  EXPECT_EQ(topic_calls, 1);
  walk.grid_column = 0;
  r = edit({key_alt_h, 'q'}, 0, 1);   // single-use: no help, 'q' is typed
  EXPECT_EQ(r.beeps, 1);
  EXPECT_EQ(std::string(text_editor.text), "qabc");
}

TEST_F(TextEditorTest, AddendumModeShowsTheColumnAndEndsFullLines) {
  text_editor.mode = text_mode_addendum;
  text_editor.window = Box{12, 0, 24, 79};
  load(TextArea{5, 14, 1, 78, 78, 0, 0, 0, 0}, "abcd");
  edit({key_left}, 3);
  EXPECT_EQ(screen(12, 5, 10), "Column:  2");
  EXPECT_EQ(colours(12, 5, 10), "1111111111");
  // Typing that fills the line ends the edit at once; the character is not handed back.
  Result r = edit({'e', 'f'}, 4);
  EXPECT_EQ(text_editor.line_full, 1);
  EXPECT_EQ(r.key, 'f');
  EXPECT_EQ(std::string(text_editor.text), "abcde");
  // Aligned typing is shown on the bottom row; when it ends the frame comes back.
  text_editor.aligned = aligned_decimal;
  edit({}, 0);
  EXPECT_EQ(screen(24, 70, 7), "Decimal");
  text_editor.aligned = aligned_none;
  edit({}, 0);
  EXPECT_EQ(screen(24, 70, 7), std::string(7, '\xC4'));
  EXPECT_EQ(colours(24, 70, 7), "3333333");
  // Ruler and aligned typing take printable keys first.
  text_addendum_key = [](uint16_t key) { return key == 'L' ? 1 : 0; };
  load(TextArea{78, 14, 1, 78, 78, 0, 0, 0, 0}, "ab");
  edit({'L', 'x'}, 2);
  EXPECT_EQ(std::string(text_editor.text), "abx");
  text_editor.mode = text_mode_field;
}

TEST_F(TextEditorTest, RecallKeepsTheCursorThroughInitText) {
  load(single_line(5, 20, 20), "abcdef");
  edit({}, 4);
  text_editor_hooks.document_recalling = [] { return 1; };
  init_text("abcdefgh");
  EXPECT_EQ(text_editor.cursor, 4);
  text_editor_hooks.document_recalling = [] { return 0; };
  init_text("abcdefgh");
  EXPECT_EQ(text_editor.cursor, 0);
}

}  // namespace
