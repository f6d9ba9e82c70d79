// The addendum writer's work on the line pool: paragraph fill, Enter and join, the
// remaining-lines count, block text and block files, and moving a field's text in and out.
#include "formedit/addendum_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/addenda.h"
#include "engine/form_tables.h"

namespace {

alignas(8) uint8_t pool_memory[addendum_group_size];

struct Pool : ::testing::Test {
  int sec = 1;   // "AA-1-6", group 1
  void SetUp() override {
    point_pool_at(pool_memory);
    reset_line_pool();
    line_search_index = 0;
    for (int a = 0; addendum_sections[a].identity; a++) {
      AddendumSection& s = addendum_sections[a];
      s.first_line = -1;
      s.writer[0] = 0;
      s.resident = s.group == 1;
    }
    for (int a = 0; addendum_sections[a].identity; a++)
      if (addendum_sections[a].group == 1) {
        int k = alloc_line(a);
        ASSERT_GE(k, 0);
        addendum_sections[a].first_line = int16_t(k);
      }
  }
  // The section as text: lines joined by '|', a paragraph end shown as '$'.
  std::string dump(int section) {
    std::string s;
    for (int k = addendum_sections[section].first_line; k >= 0; k = pool_line(k).next) {
      if (!s.empty()) s += '|';
      s += pool_line(k).text;
      if (pool_line(k).flags & line_paragraph_end) s += '$';
    }
    return s;
  }
  int first() { return addendum_sections[sec].first_line; }
  void put(int k, const std::string& t, uint8_t flags = 0) {
    snprintf(pool_line(k).text, sizeof pool_line(k).text, "%s", t.c_str());
    pool_line(k).flags = flags;
  }
  std::vector<int> lines(int section) {
    std::vector<int> v;
    for (int k = addendum_sections[section].first_line; k >= 0; k = pool_line(k).next) v.push_back(k);
    return v;
  }
  // Words "w00 w01 ..." of four characters each.
  static std::string words(int n) {
    std::string s;
    for (int i = 0; i < n; i++) {
      char w[16];
      snprintf(w, sizeof w, "w%02d ", i);
      s += w;
    }
    return s;
  }
};

TEST_F(Pool, LineBreakRules) {
  struct Case { std::string text; int limit, window, head, skip; };
  const Case cases[] = {
      {"short", 10, 10, 5, 0},
      {"abcd efghijkl", 10, 10, 5, 0},          // after the last space
      {"abcd-efghijkl", 10, 10, 5, 0},          // after a hyphen
      {"abcdefghij klm", 10, 10, 10, 1},        // the space at the limit is dropped
      {"abcdefghijklmn", 10, 10, 10, 0},        // one long word is cut
      {"ab cdefghijklmnop", 12, 5, 12, 0},      // the space is outside the window
  };
  for (const Case& c : cases) {
    int skip = -1;
    EXPECT_EQ(line_break(c.text.c_str(), int(c.text.size()), c.limit, c.window, &skip), c.head)
        << c.text;
    EXPECT_EQ(skip, c.skip) << c.text;
  }
}

TEST_F(Pool, ReflowPullsWordsUpAfterADeletionAndKeepsRulers) {
  // A paragraph of three lines filled to the width, then a ruler, then another line.
  std::string text = words(40);
  ASSERT_EQ(insert_text_at(sec, {first(), 0}, text.c_str(), text.size(), nullptr), 1);
  std::vector<int> v = lines(sec);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(strlen(pool_line(v[0]).text), 76u);   // 19 words, each with its space
  int ruler = insert_line_after(sec, v.back());
  std::string dots(ruler_chars, ruler_dot);
  dots[4] = 'L';
  put(ruler, dots, line_ruler);
  int after = insert_line_after(sec, ruler);
  put(after, "tail", line_paragraph_end);
  pool_line(v.back()).flags |= line_paragraph_end;

  // A word deleted from the first line: the next line's first word moves up.
  memmove(pool_line(v[0]).text, pool_line(v[0]).text + 4, strlen(pool_line(v[0]).text + 4) + 1);
  LinePos cur{v[1], 0};
  reflow_paragraph(sec, v[0], &cur);
  EXPECT_EQ(std::string(pool_line(v[0]).text), words(20).substr(4));
  EXPECT_EQ(std::string(pool_line(v[1]).text).substr(0, 4), "w20 ");
  // The cursor stays on the character it was at ("w19" moved up to the first line).
  EXPECT_EQ(cur.line, v[0]);
  EXPECT_EQ(cur.col, 72);
  EXPECT_EQ(std::string(pool_line(ruler).text), dots);
  EXPECT_EQ(pool_line(ruler).flags, line_ruler);
  EXPECT_EQ(std::string(pool_line(after).text), "tail");
  // A reflow that starts on the ruler changes nothing.
  reflow_paragraph(sec, ruler, nullptr);
  EXPECT_EQ(std::string(pool_line(ruler).text), dots);
}

TEST_F(Pool, EnterSplitsAndDelAtTheEndJoins) {
  put(first(), "hello world", line_attr_m);
  int n = split_line(sec, first(), 6);
  ASSERT_GE(n, 0);
  EXPECT_EQ(dump(sec), "hello $|world");
  EXPECT_EQ(pool_line(n).flags & line_attr_m, line_attr_m);
  LinePos cur{first(), 6};
  EXPECT_EQ(join_next_line(sec, first(), &cur), 1);
  EXPECT_EQ(dump(sec), "hello world");
  EXPECT_EQ(cur.col, 6);
  EXPECT_EQ(section_line_count(sec), 1);
}

TEST_F(Pool, RemainingLinesCountsReservedLinesOfEmptySections) {
  // Ten sections of group 1 each hold one empty line: 370 free, 10 kept in reserve.
  int start = remaining_lines(sec);
  EXPECT_EQ(start, line_pool_size - 10 - 10);
  ASSERT_GE(insert_line_after(sec, first()), 0);
  EXPECT_EQ(remaining_lines(sec), start);   // one line fewer, and AA is no longer empty
  put(addendum_sections[2].first_line, "text");   // another section of the group
  EXPECT_EQ(remaining_lines(sec), start + 1);
  ASSERT_GE(insert_line_after(sec, first()), 0);
  EXPECT_EQ(remaining_lines(sec), start);
  // Sections of the other group are not counted.
  EXPECT_EQ(remaining_lines(sec), remaining_lines(9));
}

TEST_F(Pool, AnExhaustedPoolInsertsNothing) {
  while (insert_line_after(0, addendum_sections[0].first_line) >= 0) {}
  put(first(), "keep");
  std::string text = words(30);
  EXPECT_EQ(insert_text_at(sec, {first(), 2}, text.c_str(), text.size(), nullptr), 0);
  EXPECT_EQ(dump(sec), "keep");
  EXPECT_EQ(split_line(sec, first(), 1), -1);
  EXPECT_EQ(dump(sec), "keep");
}

// With one free line left, the cut insertion takes the words that fit on two lines
// (ending between words) and keeps the text after the cursor on the second.
TEST_F(Pool, ACutInsertionKeepsTheTailAndCutsBetweenWords) {
  int spare = -1;
  for (int k; (k = insert_line_after(0, addendum_sections[0].first_line)) >= 0;) spare = k;
  ASSERT_GE(spare, 0);
  remove_line(0, spare);   // one line left
  put(first(), "ab tail");
  std::string text = words(40);   // 160 characters: three lines
  LinePos end{};
  size_t taken = insert_text_cut(sec, {first(), 3}, text.c_str(), text.size(), &end);
  ASSERT_GT(taken, 0u);
  ASSERT_LT(taken, text.size());
  EXPECT_EQ(text[taken - 1], ' ');
  std::vector<int> v = lines(sec);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(dump(sec), "ab " + text.substr(0, 72) + "|" + text.substr(72, taken - 72) + "tail");
  EXPECT_EQ(end.line, v[1]);
  EXPECT_EQ(end.col, int(taken - 72));
  // Nothing free, and not even the first word fits on the line: nothing changes.
  std::string before = dump(sec);
  EXPECT_EQ(insert_text_cut(sec, {first(), 0}, text.c_str(), text.size(), &end), 0u);
  EXPECT_EQ(dump(sec), before);
}

TEST_F(Pool, BlockFileRoundTripKeepsParagraphs) {
  std::string text = "First paragraph " + words(25) + "\rSecond\rThird one";
  ASSERT_EQ(insert_text_at(sec, {first(), 0}, text.c_str(), text.size(), nullptr), 1);
  AddendumBlock b{{first(), 0}, {last_line_of(sec), int(strlen(pool_line(last_line_of(sec)).text))}, 2};
  uint8_t file[4096];
  size_t n = block_file_bytes(b, file, sizeof file);
  ASSERT_GT(n, 6u);
  EXPECT_EQ(file[0] | file[1] << 8, 511);
  EXPECT_EQ(file[2] | file[3] << 8, 1);
  EXPECT_EQ(file[n - 2], 0x1A);
  EXPECT_EQ(file[n - 1], 0);
  std::string body(reinterpret_cast<char*>(file + 4), n - 6);
  EXPECT_EQ(body, "First paragraph " + words(25) + "\r\nSecond\r\nThird one");

  // Read back into another section of the group: the same paragraphs.
  const char* t = nullptr;
  size_t len = 0;
  ASSERT_EQ(parse_block_file(file, n, &t, &len), 1);
  int other = 3;
  LinePos end{};
  ASSERT_EQ(insert_text_at(other, {addendum_sections[other].first_line, 0}, t, len, &end), 1);
  EXPECT_EQ(dump(other), dump(sec));
  EXPECT_EQ(end.line, last_line_of(other));
  EXPECT_EQ(end.col, 9);

  file[0] = 0;
  EXPECT_EQ(parse_block_file(file, n, &t, &len), 0);
}

TEST_F(Pool, InsertSplitsTheLineAtTheCursor) {
  put(first(), "abc xyz", line_paragraph_end);
  LinePos end{};
  ASSERT_EQ(insert_text_at(sec, {first(), 4}, "one\rtwo ", 8, &end), 1);
  EXPECT_EQ(dump(sec), "abc one$|two xyz$");
  EXPECT_EQ(end.col, 4);
  EXPECT_EQ(end.line, pool_line(first()).next);
}

TEST_F(Pool, BlockDeleteJoinsTheEnds) {
  std::string text = "aaa bbb\rccc ddd\reee fff";
  ASSERT_EQ(insert_text_at(sec, {first(), 0}, text.c_str(), text.size(), nullptr), 1);
  std::vector<int> v = lines(sec);
  ASSERT_EQ(v.size(), 3u);
  LinePos cur{v[2], 5};
  delete_block(sec, AddendumBlock{{v[0], 4}, {v[2], 4}, 2}, &cur);
  EXPECT_EQ(dump(sec), "aaa fff");
  EXPECT_EQ(cur.line, v[0]);
  EXPECT_EQ(cur.col, 5);
  EXPECT_EQ(section_line_count(sec), 1);
}

TEST_F(Pool, FieldTextMovesInAndComesBack) {
  std::string field = "Lot 12 of Block 4 in the Hillcrest subdivision, as recorded in Book 55 "
                      "of Maps at page 7, county of Orange.";
  import_field_text(sec, field.c_str());
  std::vector<int> v = lines(sec);
  ASSERT_EQ(v.size(), 2u);
  // The break falls on a space among the last ten characters of the full line.
  EXPECT_LE(strlen(pool_line(v[0]).text), 77u);
  EXPECT_EQ(pool_line(v[0]).text[strlen(pool_line(v[0]).text) - 1], ' ');
  char back[1000];
  int cost = addendum_as_field_text(sec, back, sizeof back);
  // The first line keeps the space it was broken at: the join adds none, and the
  // characters of the lines plus their number are the cost.
  EXPECT_EQ(std::string(back), field);
  EXPECT_EQ(cost, int(field.size()) + 2);
  char empty[8];
  EXPECT_EQ(addendum_as_field_text(5, empty, sizeof empty), 0);
}

}  // namespace
