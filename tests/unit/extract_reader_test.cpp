// Reading another report value by value: the header checks, positioning, versions with
// fields of their own missing, the end of the file; copying into a field; the path rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/session_block.h"
#include "engine/addenda.h"
#include "engine/form_tables.h"
#include "formedit/extract.h"

namespace {

// A report file's bytes: the header with tag and version, the 0x1A mark and the values.
std::vector<uint8_t> report_bytes(uint8_t version, const std::vector<std::string>& values,
                                  const char* tag = "FRR:", bool mark = true) {
  std::vector<uint8_t> b(sizeof(ReportHeader), 0);
  std::memcpy(b.data(), tag, 5);
  b[6] = version;
  if (mark) b.push_back(report_eof_mark);
  for (const std::string& v : values) {
    b.insert(b.end(), v.begin(), v.end());
    b.push_back(0);
  }
  return b;
}

std::vector<std::string> read_all(OtherReport* r) {
  std::vector<std::string> out;
  char buffer[16];
  while (read_report_value(r, buffer, sizeof buffer)) out.push_back(buffer);
  return out;
}

TEST(Extract, PositionedBeforeTheNthValue) {
  std::vector<uint8_t> b = report_bytes(report_version, {"a", "", "ccc", "d"});
  OtherReport r;
  ASSERT_EQ(open_report_bytes(&r, b.data(), b.size(), 2), 1);
  EXPECT_EQ(read_all(&r), (std::vector<std::string>{"ccc", "d"}));
  EXPECT_EQ(r.data, nullptr);   // the end closed it
  EXPECT_EQ(read_report_value(&r, nullptr, 0), 0);
}

TEST(Extract, RefusedFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int n;
  };
  std::vector<uint8_t> short_file = report_bytes(report_version, {});
  short_file.resize(100);
  const Case cases[] = {
      {"short", short_file, 0},
      {"foreign tag", report_bytes(report_version, {"a"}, "XYZ:"), 0},
      {"unknown version", report_bytes(2, {"a"}), 0},
      {"no mark", report_bytes(report_version, {"a"}, "FRR:", false), 0},
      {"ends before n", report_bytes(report_version, {"a", "b"}), 3},
  };
  for (const Case& c : cases) {
    OtherReport r;
    EXPECT_EQ(open_report_bytes(&r, c.bytes.data(), c.bytes.size(), c.n), 0) << c.what;
    EXPECT_EQ(r.data, nullptr) << c.what;
  }
}

TEST(Extract, OlderVersionGetsEmptyValuesWhereItHadNoField) {
  // Version 4 lacks the two fields at 92-93 (and more further on) in today's numbering.
  std::vector<std::string> values;
  for (int i = 0; i < 100; ++i) values.push_back("v" + std::to_string(i));
  std::vector<uint8_t> b = report_bytes(4, values);
  OtherReport r;
  ASSERT_EQ(open_report_bytes(&r, b.data(), b.size(), 90), 1);
  char v[16];
  std::vector<std::string> got;
  for (int i = 0; i < 6 && read_report_value(&r, v, sizeof v); ++i) got.push_back(v);
  EXPECT_EQ(got, (std::vector<std::string>{"v90", "v91", "", "", "v92", "v93"}));
  close_other_report(&r);
}

TEST(Extract, LongValuesAreCut) {
  std::vector<uint8_t> b = report_bytes(report_version, {std::string(40, 'x'), "y"});
  OtherReport r;
  ASSERT_EQ(open_report_bytes(&r, b.data(), b.size(), 0), 1);
  EXPECT_EQ(read_all(&r), (std::vector<std::string>{std::string(15, 'x'), "y"}));
}

TEST(Extract, CopyIntoAField) {
  const char* cases[][2] = {
      {"  12", "  12"},            // fits: as it is
      {"    123456", "123456"},    // longer: leading spaces go, then cut
      {"abcdefghij", "abcdef"},
  };
  for (auto& c : cases) {
    char field[7] = "zzzzzz";
    copy_extracted_value(field, c[0], 6);
    EXPECT_STREQ(field, c[1]) << c[0];
  }
}

TEST(Extract, ReportPathRules) {
  LauncherArea area{};
  session = &area.session;
  std::memcpy(area.session.ReportExt, "FRR", 4);
  std::strcpy(area.session.paths[DATPATH].drive, "C:");
  std::strcpy(area.session.paths[DATPATH].dir, "\\KAVIR\\DAT\\");
  const char* cases[][2] = {
      {"OTHER", "C:\\KAVIR\\DAT\\OTHER.FRR"},
      {"other.xyz", "C:\\KAVIR\\DAT\\other.FRR"},
      {"D:OTHER", "D:\\KAVIR\\DAT\\OTHER.FRR"},
      {"E:\\OLD\\R1.TXT", "E:\\OLD\\R1.FRR"},
  };
  for (auto& c : cases) {
    char path[80];
    build_extract_path(path, c[0]);
    EXPECT_STREQ(path, c[1]) << c[0];
  }
  session = nullptr;
}

// --- Another report's addendum lines joined into a section -----------------------------

alignas(8) uint8_t pool_memory[addendum_group_size];

struct Splice : ::testing::Test {
  int sec = 1;   // group 1
  void SetUp() override {
    point_pool_at(pool_memory);
    reset_line_pool();
    line_search_index = 0;
    for (int a = 0; addendum_sections[a].identity; a++) {
      addendum_sections[a].first_line = -1;
      addendum_sections[a].resident = addendum_sections[a].group == 1;
    }
  }
  // A chain of lines of the section's group; returns its first line.
  int chain(const std::vector<std::string>& texts) {
    int first = -1, previous = -1;
    for (const std::string& t : texts) {
      int k = alloc_line(sec);
      snprintf(pool_line(k).text, 80, "%s", t.c_str());
      pool_line(k).previous = int16_t(previous);
      pool_line(k).next = -1;
      if (previous >= 0) pool_line(previous).next = int16_t(k);
      else first = k;
      previous = k;
    }
    return first;
  }
  // The section's lines joined by '|', checking the links both ways.
  std::string dump() {
    std::string s;
    int previous = -1;
    for (int k = addendum_sections[sec].first_line; k >= 0; k = pool_line(k).next) {
      EXPECT_EQ(pool_line(k).previous, previous) << s;
      if (!s.empty()) s += '|';
      s += pool_line(k).text;
      previous = k;
    }
    return s;
  }
};

TEST_F(Splice, InsertAppendReplace) {
  struct Case {
    int mode, line, column;
    const char* expected;
  };
  const Case cases[] = {
      {extract_insert, 1, 0, "one|X|Y|two words|three"},      // in front of the line
      {extract_insert, 0, 0, "X|Y|one|two words|three"},      // in front of the first
      {extract_insert, 1, 4, "one|two |X|Y|words|three"},     // the line split at the cursor
      {extract_insert, 1, 9, "one|two words|X|Y|three"},      // nothing follows the cursor
      {extract_append, 1, 4, "one|two words|three|X|Y"},
      {extract_replace, 1, 4, "X|Y"},
  };
  for (const Case& c : cases) {
    SetUp();
    int first = chain({"one", "two words", "three"});
    addendum_sections[sec].first_line = int16_t(first);
    int line = first;
    for (int i = 0; i < c.line; ++i) line = pool_line(line).next;
    int loaded = chain({"X", "Y"});
    int free_before = free_line_count;
    ASSERT_EQ(splice_addendum_lines(sec, line, c.column, c.mode, loaded), 1);
    EXPECT_EQ(dump(), c.expected) << char(c.mode) << c.column;
    if (c.mode == extract_replace) {
      EXPECT_EQ(free_line_count, free_before + 3);
    }
  }
}

}  // namespace
