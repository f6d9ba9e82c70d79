// The page field editor's own logic: groups, cursor steps and Tab on a row, the type
// labels, the reformatting of numbers and right-aligned text, the box editor for hot
// boxes, single characters, check groups and single-choice groups, and the field hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "formedit/field_hooks.h"
#include "formedit/page_editor.h"
#include "formedit/walk.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "inert_services.h"

namespace {

LauncherArea area;

char ch_at(int r, int c) { return static_cast<char>(video_memory[(r * 80 + c) * 2]); }
int colour_at(int r, int c) { return video_memory[(r * 80 + c) * 2 + 1] & 0x0F; }

// A field record at (row, col) of a type, width and key set; report field numbers from
// 500 on, whose value slots the test binds to its own buffers.
FieldDef field(uint8_t type, int row, int col, int width = 1, uint8_t set = 0) {
  static uint32_t number = 500;
  return FieldDef{uint8_t(row), 0, number++, type, uint8_t(row), uint8_t(col),
                  uint16_t(width), 6, set, 0};
}
FieldDef end_marker() { return FieldDef{0, 0, 0xFFFFFFFF, field_end_type, 0, 0, 0, 0, 0, 0}; }

// A page of fields with value buffers, made current for the box editor.
struct Page {
  std::vector<FieldDef> fields;
  std::vector<std::vector<char>> buffers;
  TextArea areas[2] = {};

  explicit Page(std::vector<FieldDef> list) : fields(std::move(list)) {
    fields.push_back(end_marker());
    buffers.resize(fields.size());
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
      buffers[i].assign(fields[i].width + 1u, 0);
      bind_field_value(fields[i], buffers[i].data());
    }
    page_fields = fields.data();
    page_areas = areas;
  }
  ~Page() {
    for (size_t i = 0; i + 1 < fields.size(); ++i) bind_field_value(fields[i], nullptr);
  }
  std::string value(int i) const { return field_value(fields[i]); }
  void set(int i, const char* v) { strcpy(field_value(fields[i]), v); }
  // The characters shown in the boxes from first to first + n - 1.
  std::string boxes(int first, int n) const {
    std::string s;
    for (int i = first; i < first + n; ++i) s += ch_at(fields[i].data_row, fields[i].data_col);
    return s;
  }
  int colour(int i) const { return colour_at(fields[i].data_row, fields[i].data_col); }
};

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&area, 0, sizeof area);
    for (int i = 0; i < 16; ++i) area.session.ColourTable[i] = static_cast<uint8_t>(i);
    session = &area.session;
    memset(video_memory, 0, sizeof video_memory);
    clear_keys();
    walk.grid_column = 0;
    wire_inert_services();
  }
  void TearDown() override {
    clear_keys();
    session = nullptr;
  }
};

TEST_F(Editor, GroupsCursorStepsAndTabStayOnTheirRow) {
  // Row 5: text, a choice group of two boxes, a number. Row 6: a computed field, a
  // text, a hidden field.
  Page p({field(ft_text, 5, 2, 10), field(ft_choice, 5, 20, 1, 1), field(ft_continuation, 5, 30),
          field(ft_number, 5, 40, 8), field(ft_computed, 6, 2, 8), field(ft_text, 6, 20, 10),
          field(ft_hidden, 6, 40, 5)});
  const FieldDef* f = p.fields.data();
  EXPECT_EQ(group_size(f, 1), 2);
  EXPECT_EQ(group_size(f, 0), 0);
  EXPECT_EQ(group_size(f, 3), 0);

  EXPECT_EQ(skip_to_editable(f, 2), 3);   // over the continuation box
  EXPECT_EQ(skip_to_editable(f, 4), 5);   // over the computed field
  EXPECT_EQ(skip_to_editable(f, 6), 7);   // the end marker
  EXPECT_EQ(skip_to_editable(f, 7), 7);

  struct Case {
    int from, backward, to;
  };
  const Case cases[] = {
      {0, 0, 1}, {1, 0, 3},   // the continuation box takes no cursor
      {3, 0, 0},              // the last field of the row wraps to the first
      {0, 1, 3},              // and backward from the first to the last
      {3, 1, 1},
      {5, 0, 5}, {5, 1, 5},   // alone on its row (computed and hidden fields do not count)
  };
  for (const Case& c : cases) EXPECT_EQ(next_on_row(f, c.from, c.backward), c.to) << c.from;
}

TEST_F(Editor, TypeLabelsOfTheStatusRow) {
  const std::pair<int, const char*> labels[] = {
      {ft_text, " TEXT  "},   {ft_number, "NUMBER "},  {ft_adjustment, "ADJUST "},
      {ft_code, " CODE  "},   {ft_right_text, " RTEXT "}, {ft_hot_box, "CHECK  "},
      {ft_check, "CHECK  "},  {ft_check_text, "CHECK  "}, {ft_choice, "CHECK  "},
      {ft_key_char, "CHECK  "},
  };
  for (auto& [type, label] : labels) EXPECT_STREQ(field_type_label(type), label) << type;
}

TEST_F(Editor, NumbersAreRewrittenByTheFormatterOnlyWhenTheyReadAsNumbers) {
  memcpy(area.session.zero_texts[0], "NONE", 5);   // format code 0: a word
  memcpy(area.session.zero_texts[1], "0", 2);      // format code 1: zero as a number
  struct Case {
    const char* what;
    uint8_t type;     // type byte: format code in the high nibble
    uint8_t colour;   // decimals in the high nibble
    int width;
    int explicit_sign;
    const char* typed;
    int rewritten;
    const char* kept;
  };
  const Case cases[] = {
      {"a K is its full value", ft_number, 6, 8, 0, "12k", 1, "   12000"},
      {"plain amount", ft_number, 6, 8, 0, "1500", 1, "    1500"},
      {"decimals", ft_number, 0x26, 8, 0, "3.5", 1, "    3.50"},
      {"comma is not a number", ft_number, 6, 8, 0, "1,500", 0, "1,500"},
      {"letters", ft_number, 6, 8, 0, "12 ft", 0, "12 ft"},
      {"the format's word", ft_number, 6, 8, 0, " none ", 1, "    NONE"},
      {"zero shows the word", ft_number, 6, 8, 0, "0", 1, "    NONE"},
      {"empty stays empty", ft_number | 0x30, 6, 8, 0, "", 1, ""},
      {"zero text 0", ft_number | 0x10, 6, 6, 0, "0", 1, "     0"},
      {"adjustment shows its sign", ft_adjustment | 0x10, 6, 7, 1, "500", 1, "   +500"},
      {"negative adjustment", ft_adjustment | 0x10, 6, 7, 1, "-500", 1, "   -500"},
      {"sign only when set", ft_adjustment | 0x10, 6, 7, 0, "+500", 1, "    500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    area.session.explicit_sign = static_cast<uint8_t>(c.explicit_sign);
    FieldDef f = field(c.type, 3, 10, c.width);
    f.colour = c.colour;
    char text[1000];
    strcpy(text, c.typed);
    EXPECT_EQ(reformat_number_text(f, text), c.rewritten);
    EXPECT_STREQ(text, c.kept);
    // No parse flag survives into the next number formatted anywhere.
    EXPECT_EQ(number_k_given + number_sign_given + number_junk, 0);
  }
}

TEST_F(Editor, RightAlignedTextEndsAtTheFieldWidth) {
  struct Case {
    const char* typed;
    int width;
    int rewritten;
    const char* kept;
  };
  const Case cases[] = {
      {"abc", 10, 1, "       abc"},
      {"abc   ", 10, 1, "       abc"},
      {" a b ", 6, 1, "   a b"},
      {"abcdef", 6, 1, "abcdef"},
      {"   ", 6, 0, "   "},
      {"", 6, 0, ""},
  };
  for (const Case& c : cases) {
    char text[64];
    strcpy(text, c.typed);
    EXPECT_EQ(right_align_text(text, c.width), c.rewritten) << c.typed;
    EXPECT_STREQ(text, c.kept) << c.typed;
  }
}

// A Yes/No group (key set "12", single choice): '2' marks the second box and clears the
// first, '1' moves the mark, space clears both, a key of no box shows the box numbers.
TEST_F(Editor, YesNoGroupKeys) {
  Page p({field(ft_text, 4, 2, 10), field(ft_choice, 5, 20, 1, 1), field(ft_continuation, 5, 30)});
  struct Step {
    int key;
    int next;           // index the box editor returns
    const char* shown;  // the two boxes
    const char* yes;
    const char* no;
    int beeps;
  };
  const Step steps[] = {
      {'2', 3, "_X", "", "X", 0},
      {'1', 3, "X_", "X", "", 0},
      {' ', 1, "__", "", "", 0},
      {'1', 3, "X_", "X", "", 0},
      {'0', 1, "12", "", "", 0},
      {'2', 3, "_X", "", "X", 0},
      {'y', 1, "12", "", "", 1},   // no box: the key guide, and the mark is gone
      {'\'', 1, "12", "", "", 1},  // no apostrophe marks in a single-choice group
      {'!', 1, "12", "", "", 1},   // nor shifted digits
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    clear_keys();
    int beeps = beep_count;
    EXPECT_EQ(box_edit(1, s.key, 2), s.next);
    EXPECT_EQ(beep_count - beeps, s.beeps);
    EXPECT_EQ(p.boxes(1, 2), s.shown);
    EXPECT_EQ(p.value(1), s.yes);
    EXPECT_EQ(p.value(2), s.no);
  }
  box_edit(1, '2', 2);
  EXPECT_EQ(p.colour(2), 7);   // the mark
  EXPECT_EQ(p.colour(1), 6);   // the empty box
  EXPECT_EQ(box_edit(1, key_enter, 2), 1);   // Enter changes nothing
  EXPECT_EQ(p.value(2), "X");
}

// Multiple choice (type 2): shifted digits add marks, a set key replaces them, an
// apostrophe and a box digit put any character in a box.
TEST_F(Editor, CheckGroupMarks) {
  Page p({field(ft_check, 7, 10, 1, 2), field(ft_continuation, 7, 20), field(ft_continuation, 7, 30),
          field(ft_text, 8, 2, 10)});
  EXPECT_EQ(box_edit(0, '!', 3), 0);   // Shift-1: box 1, the cursor stays
  EXPECT_EQ(box_edit(0, '#', 3), 0);   // Shift-3: box 3 as well
  EXPECT_EQ(p.boxes(0, 3), "X_X");
  EXPECT_EQ(p.value(0) + p.value(1) + p.value(2), "XX");
  EXPECT_EQ(box_edit(0, '$', 3), 0);   // Shift-4: no fourth box, nothing changes
  EXPECT_EQ(p.boxes(0, 3), "X_X");

  EXPECT_EQ(box_edit(0, '2', 3), 3);   // a set key marks its box alone and moves on
  EXPECT_EQ(p.boxes(0, 3), "_X_");
  EXPECT_EQ(p.value(0) + "|" + p.value(1) + "|" + p.value(2), "|X|");

  push_keys(std::vector<uint16_t>{'3', 'v', 0}.data());
  EXPECT_EQ(box_edit(0, '\'', 3), 3);   // apostrophe, box 3, the mark "v"
  EXPECT_EQ(p.boxes(0, 3), "__v");
  EXPECT_EQ(p.value(2), "v");
  EXPECT_EQ(p.colour(2), 7);

  push_keys(std::vector<uint16_t>{'1', key_f1, 0}.data());
  EXPECT_EQ(box_edit(0, '\'', 3), 0);   // a mark that is no character: nothing changes
  EXPECT_EQ(p.boxes(0, 3), "__v");
  EXPECT_EQ(peek_key(), 0);

  push_keys(std::vector<uint16_t>{'4', 0}.data());
  EXPECT_EQ(box_edit(0, '\'', 3), 0);   // box 4 is outside the group: the key guide
  EXPECT_EQ(p.boxes(0, 3), "123");
  EXPECT_EQ(p.value(2), "");

  EXPECT_EQ(box_edit(0, '4', 3), 0);   // not in the set "123"
  EXPECT_EQ(p.boxes(0, 3), "123");
}

// A key set longer than the group addresses no box beyond it.
TEST_F(Editor, SetKeysBeyondTheGroupSelectNothing) {
  Page p({field(ft_choice, 7, 10, 1, 3), field(ft_continuation, 7, 20)});   // set "1234"
  EXPECT_EQ(box_edit(0, '3', 2), 0);
  EXPECT_EQ(p.boxes(0, 2), "12");
  EXPECT_EQ(p.value(0) + p.value(1), "");
}

TEST_F(Editor, HotBoxesAndSingleCharacters) {
  Page p({field(ft_hot_box, 3, 5), field(ft_key_char, 3, 9, 1, 9), field(ft_text, 4, 2, 5)});
  EXPECT_EQ(box_edit(0, 'k', 0), 1);
  EXPECT_EQ(p.value(0), "k");
  EXPECT_EQ(ch_at(3, 5), 'k');
  EXPECT_EQ(colour_at(3, 5), 7);
  int beeps = beep_count;
  EXPECT_EQ(box_edit(0, key_left, 0), 0);   // navigation: nothing
  EXPECT_EQ(beep_count, beeps);
  EXPECT_EQ(box_edit(0, key_alt_r, 0), 0);  // other keys: a beep, nothing else
  EXPECT_EQ(beep_count, beeps + 1);
  EXPECT_EQ(p.value(0), "k");
  EXPECT_EQ(box_edit(0, ' ', 0), 0);        // space empties a hot box
  EXPECT_EQ(p.value(0), "");
  EXPECT_EQ(ch_at(3, 5), '_');

  EXPECT_EQ(box_edit(1, 'N', 0), 2);        // set "12N"
  EXPECT_EQ(p.value(1), "N");
  EXPECT_EQ(box_edit(1, 'x', 0), 1);        // not in the set
  EXPECT_EQ(box_edit(1, 'n', 0), 1);
  EXPECT_EQ(p.value(1), "N");
}

// Type 3: a key that selects no box starts a free-text answer in the first box, edited
// in place with the text editor; the other boxes are emptied.
TEST_F(Editor, FreeTextAnswers) {
  Page p({field(ft_check_text, 9, 10, 30, 2), field(ft_continuation, 9, 14), field(ft_continuation, 9, 18),
          field(ft_text, 10, 2, 10)});
  p.set(1, "X");
  push_keys(std::vector<uint16_t>{'n', 'e', 'w', key_enter, 0}.data());
  EXPECT_EQ(box_edit(0, 'R', 3), 0);
  EXPECT_EQ(p.value(0), "Rnew");
  EXPECT_EQ(p.value(1), "");
  EXPECT_EQ(get_key(), key_enter);   // the key that ended the answer is pending
  EXPECT_EQ(std::string(1, ch_at(9, 10)) + ch_at(9, 13), "Rw");

  // A set key replaces the answer with a mark.
  EXPECT_EQ(box_edit(0, '2', 3), 3);
  EXPECT_EQ(p.value(0) + "|" + p.value(1), "|X");
  EXPECT_EQ(ch_at(9, 15), ' ');   // the answer's line is blanked between the boxes

  // An emptied answer shows the boxes again.
  push_keys(std::vector<uint16_t>{key_backspace, key_tab, 0}.data());
  EXPECT_EQ(box_edit(0, 'x', 3), 0);
  EXPECT_EQ(p.value(0), "");
  EXPECT_EQ(get_key(), key_tab);
  EXPECT_EQ(p.boxes(0, 3), "___");

  // A key the text editor hands straight back is dropped with a beep, so that entering
  // the field again does not start the same answer for ever.
  EXPECT_EQ(box_edit(0, 0x12, 3), 0);   // Ctrl-R
  EXPECT_EQ(peek_key(), 0);
  EXPECT_EQ(p.value(0), "");
}

// Leave hooks match the field being left, enter hooks the field about to be entered;
// each gets the result so far; results outside -2 ... editable count fall back to next.
std::vector<std::string> calls;
int hook_a(int next, int key) {
  calls.push_back("a" + std::to_string(next) + "/" + std::to_string(key));
  return next + 1;
}
int hook_b(int next, int) {
  calls.push_back("b" + std::to_string(next));
  return 99;
}
int hook_c(int next, int) {
  calls.push_back("c" + std::to_string(next));
  return -2;
}

TEST_F(Editor, HookTablesRunTheEntriesOfTheCurrentPageInOrder) {
  static const FieldHookEntry leave[] = {
      {'A', 'C', 0, 0, 1, hook_a},
      {'A', 'C', 0, 1, 1, hook_b},
      {'A', 'C', 1, 0, 9, hook_c},   // another page of the section
      {'A', 'D', 0, 0, 9, hook_c},   // another section
      {'B', 'C', 0, 0, 9, hook_c},   // another menu
      {'A', 'C', 0, 1, 2, hook_a},
      field_hooks_end,
  };
  static const FieldHookEntry enter[] = {
      {'A', 'C', 0, 3, 3, hook_c},
      field_hooks_end,
  };
  field_hooks = {leave, enter};
  select_menu(0);
  walk.current_section = 'C';
  walk.page_number = 0;
  walk.editable_count = 3;

  calls.clear();
  walk.current_field = 1;
  EXPECT_EQ(run_leave_hooks(2, key_enter), 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a2/13", "b3", "a2/13"}));

  calls.clear();
  walk.current_field = 0;
  EXPECT_EQ(run_leave_hooks(1, -1), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1/-1"}));

  calls.clear();
  EXPECT_EQ(run_enter_hooks(3, 0), -2);   // matched against next, not the current field
  EXPECT_EQ(run_enter_hooks(2, 0), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"c3"}));

  field_hooks = {no_field_hooks, no_field_hooks};
  EXPECT_EQ(run_leave_hooks(2, key_enter), 2);
}

}  // namespace
