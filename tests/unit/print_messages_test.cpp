// formprint's message boxes, critical-error box and line input: the texts, the layout,
// the keys that close them, and the screen given back.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "formprint/formprint.h"
#include "platform/video.h"

namespace {

// Drives the message boxes, the critical-error box and the line editor with queued keys, then
// reads the result back from video memory, two bytes a cell with the character first and 80 cells
// a row. Keys must be queued before the call that reads them. The fixture paints a pattern over
// the screen first, so a box that is not fully taken away shows as a difference. Wrong keys are
// counted by the change in beep_count, which is not reset here.
uint8_t ch_at(int r, int c) { return video_memory[(r * 80 + c) * 2]; }
std::string row_text(int r, int c, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(ch_at(r, c + i));
  return s;
}

int compose(int kind, char* out, const char* reason, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = compose_message(kind, out, format, args, reason);
  va_end(args);
  return n;
}

// Keys in the order they are to be read.
void type(std::initializer_list<uint16_t> keys) {
  // push_key puts a key in front of those already waiting, so the list goes in backwards and its
  // first key is read first.
  for (auto k = keys.end(); k != keys.begin();) push_key(*--k);
}

struct Messages : ::testing::Test {
  uint8_t before[sizeof video_memory];
  void SetUp() override {
    clear_keys();
    // Seven is odd, so the pattern repeats only after 256 bytes; a row is 160, so content put back
    // one row off would not match.
    for (size_t i = 0; i < sizeof video_memory; i++) video_memory[i] = uint8_t(i * 7);
    memcpy(before, video_memory, sizeof before);
  }
  bool screen_restored() const { return memcmp(before, video_memory, sizeof before) == 0; }
};

TEST_F(Messages, TheTextIsPrefixedCutAndEndsWithAFullStop) {
  char out[301];
  EXPECT_EQ(compose(box_warning, out, nullptr, "Bad argv[2] <%s>", "X"), 25);
  EXPECT_STREQ(out, "WARNING: Bad argv[2] <X>.");
  compose(box_info, out, nullptr, "%s", "hello");
  EXPECT_STREQ(out, "INFORMATIONAL: hello.");
  // A format of 250 characters is cut at 200, and still ends with '.'.
  std::string long_format(250, 'w');
  int n = compose(box_warning, out, nullptr, long_format.c_str());
  // The cut applies to the format, not to what it expands to: the 292 characters passed through %s
  // below survive whole.
  EXPECT_EQ(n, 9 + 200 + 1);
  EXPECT_EQ(std::string(out), "WARNING: " + std::string(200, 'w') + ".");
  // Past 300 characters after formatting: an overflow.
  EXPECT_EQ(compose(box_error, out, nullptr, "%s", std::string(292, 'e').c_str()), 300);
  // 7 for the prefix, 293 and the full stop make 301, one too many; with 292 it was exactly 300.
  EXPECT_EQ(compose(box_error, out, nullptr, "%s", std::string(293, 'e').c_str()), -1);
  // A system reason: tabs, CR and LF become blanks, trailing blanks go.
  compose(box_error, out, "No such\tfile\r\n  ", "build_a_pak() file open error");
  EXPECT_STREQ(out, "ERROR: build_a_pak() file open error. No such file");
}

TEST_F(Messages, TheBoxGrowsWithItsLines) {
  // The text area is columns 6 to 73, 68 characters a line. One more spills into row 12 and moves
  // the bottom edge down. A blank is the preferred place to break and is dropped there, so the 20
  // d's start at the left edge.
  struct Case {
    std::string text;
    int bottom;
    std::string row11, row12;
  } cases[] = {
      {std::string(68, 'a'), 12, std::string(68, 'a'), ""},
      {std::string(69, 'b'), 13, std::string(68, 'b'), "b"},
      {std::string(60, 'c') + " " + std::string(20, 'd'), 13, std::string(60, 'c'), std::string(20, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bottom);
    Box box = draw_message_box(box_warning, c.text.c_str());
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 74);
    EXPECT_EQ(box.bottom, c.bottom);
    EXPECT_EQ(row_text(11, 6, int(c.row11.size())), c.row11);
    if (!c.row12.empty()) {
      EXPECT_EQ(row_text(12, 6, int(c.row12.size())), c.row12);
    }
    // Titles are centred in the 70 columns of the box: 17 characters start at 5 + 26 = 31, the 26
    // at the bottom at 5 + 22 = 27.
    EXPECT_EQ(row_text(10, 5 + (70 - 17) / 2, 17), " Warning Message ");
    EXPECT_EQ(row_text(c.bottom, 5 + (70 - 26) / 2, 26), " Press RETURN to continue ");
    EXPECT_EQ(ch_at(10, 5), 218);
    EXPECT_EQ(ch_at(c.bottom, 74), 217);
    restore_window(box);
    EXPECT_TRUE(screen_restored());
  }
}

TEST_F(Messages, KeysThatCloseEachBox) {
  // A warning: other keys beep, extended keys are ignored, Ctrl-V closes it.
  int beeps = beep_count;
  type({'x', key_f1, 22});
  warning("%s", "careful");
  EXPECT_EQ(beep_count - beeps, 1);
  EXPECT_TRUE(screen_restored());
  EXPECT_EQ(peek_key(), 0);
  // Informational: only RETURN.
  beeps = beep_count;
  // Ctrl-V (22), which closes a warning, is a wrong key here and makes the one beep.
  type({22, key_enter});
  info("%s", "note");
  EXPECT_EQ(beep_count - beeps, 1);
  EXPECT_TRUE(screen_restored());
}

TEST_F(Messages, CriticalErrorBox) {
  CriticalError e{2, "PRN", 0x8000, 28, 9, 4, 5};
  Box box = draw_critical_box(e);
  EXPECT_EQ(ch_at(3, 18), 218);
  EXPECT_EQ(ch_at(3, 58), 191);
  EXPECT_EQ(ch_at(21, 18), 192);
  EXPECT_EQ(ch_at(21, 58), 217);
  EXPECT_EQ(ch_at(4, 18), 179);
  EXPECT_EQ(ch_at(4, 58), 179);
  EXPECT_EQ(row_text(4, 19, 39), " The following error has occurred:     ");
  EXPECT_EQ(row_text(20, 19, 39), "        (R)etry (F)ail (Q)uit?         ");
  EXPECT_EQ(row_text(7, 19, 29), " Device name............. PRN");
  EXPECT_EQ(row_text(8, 19, 27), " DOS critical error...... 2");
  EXPECT_EQ(row_text(10, 19, 28), " Extended error.......... 28");
  restore_window(box);
  EXPECT_TRUE(screen_restored());

  // Either case of a letter answers. Escape is no way out: it beeps as 'x' does, hence 2 before
  // the 'f'.
  struct Case {
    std::initializer_list<uint16_t> keys;
    int answer, beeps;
  } cases[] = {
      {{'r'}, crit_retry, 0},
      {{'R'}, crit_retry, 0},
      {{key_esc, 'x', 'f'}, crit_fail, 2},
      {{'F'}, crit_fail, 0},
  };
  for (const Case& c : cases) {
    int beeps = beep_count;
    type(c.keys);
    EXPECT_EQ(critical_error_box(e), c.answer);
    EXPECT_EQ(beep_count - beeps, c.beeps);
    EXPECT_TRUE(screen_restored());
  }
  // Without the box installed a failed call is simply failed.
  remove_critical_box();
  EXPECT_EQ(ask_retry(2, "A:"), 0);
  install_critical_box();
  type({'r'});
  EXPECT_EQ(ask_retry(2, "A:"), 1);
  // The hook outlives the test; left installed, it would make later device failures in this
  // process wait for a key.
  remove_critical_box();
}

TEST_F(Messages, LineInput) {
  char buf[41];
  struct Case {
    const char* what;
    int length, upper, cls, underscore;
    std::initializer_list<uint16_t> keys;
    const char* result;
    int beeps;
    const char* shown;   // at row 5 from col 20
  } cases[] = {
      {"class 1 refuses * and \\", 10, 0, 1, 0, {'a', '*', 'b', '\\', key_enter}, "ab", 2, "ab"},
      {"class 3 takes them", 10, 0, 3, 0, {'a', '*', '\\', key_enter}, "a*\\", 0, "a*\\"},
      {"upper case", 10, 1, 2, 0, {'a', 'b', key_enter}, "AB", 0, "AB"},
      {"length reached", 2, 0, 2, 0, {'a', 'b', 'c', key_enter}, "ab", 1, "ab"},
      {"backspace puts the underscore back", 5, 0, 2, 1,
       {key_backspace, 'a', 'b', key_backspace, key_enter}, "a", 0, "a_"},
      {"class 4 shows nothing and refuses backspace", 5, 0, 4, 0,
       {'s', 'e', key_backspace, key_enter}, "se", 1, "__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // line_input is given no position and works at the cursor. The underscores are redrawn because
    // the case before left its text there, and the expected "a_" and "__" rely on them.
    put_text(5, 20, "_____", 7);
    set_cursor(5, 20);
    int beeps = beep_count;
    type(c.keys);
    int n = line_input(buf, c.length, c.upper, c.cls, c.underscore, nullptr);
    EXPECT_STREQ(buf, c.result);
    EXPECT_EQ(n, int(strlen(c.result)));
    EXPECT_EQ(beep_count - beeps, c.beeps);
    EXPECT_EQ(row_text(5, 20, int(strlen(c.shown))), c.shown);
  }
  type({'a', key_esc});
  line_input(buf, 5, 0, 2, 0, nullptr);
  // Escape throws away the 'a' already typed and leaves the single character 0x1b in the buffer.
  EXPECT_STREQ(buf, "\x1b");
}

}  // namespace
