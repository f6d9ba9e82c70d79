// Reading another report value by value: the header checks, positioning, versions with
// fields of their own missing, the end of the file; copying into a field; the path rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/session_block.h"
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

}  // namespace
