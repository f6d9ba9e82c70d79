// An existing file that cannot be read as a report opens as a new report, but the user is
// told so at once, and the old file is kept whole under the name the message gives before
// the first save takes its place; reading stops at the size a report can have, and a huge
// file is never copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "formedit_support.h"

namespace fs = std::filesystem;

namespace {

struct UnreadableReport : FormeditTest {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, keep_backup, 1);   // the backup must not stand in for the kept file
  }
};

std::string good_header(void) {
  std::string h(128, '\0');
  h.replace(0, 5, std::string("FRR:\0", 5));
  h[6] = 5;
  return h;
}

TEST_F(UnreadableReport, IsNamedAtOpeningAndKeptWholeBeforeTheFirstSave) {
  struct Case { const char* what; std::string bytes; };
  const Case cases[] = {
      {"100 bytes", std::string(100, 'x')},
      {"another tag", std::string("XYZ:") + std::string(400, '\0')},
      {"values without their terminators", good_header() + "\x1a" + std::string(60000, 'x')},
  };
  const std::string said = "TEST.FRR Is Not a Readable Report of This Form; It Is Kept as TEST.~RR";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dat);
    fs::create_directories(dat);
    write_file(report, c.bytes);
    RunResult r = formedit("{dump}{Enter}ALPHA{Enter}{F3}Y");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_FALSE(r.snapshots.empty());
    EXPECT_EQ(trim(r.snapshots[0].row(24)), said) << r.snapshots[0].screen();
    EXPECT_EQ(read_file(dat + "/TEST.~RR"), c.bytes) << "the old file is not kept whole";
    EXPECT_FALSE(file_exists(dat + "/TEST.FRK")) << "the unreadable file was copied as the backup";
    RunResult check = run(FORMTOOL_BIN, {"check", report});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    RunResult dump = run(FORMTOOL_BIN, {"dump", report});
    EXPECT_NE(dump.out.find("AA-1-1\tALPHA\n"), std::string::npos) << dump.out.substr(0, 100);
  }
}

// A 4 GB sparse file: read no further than a report can reach, and moved aside, not
// copied, at the first save.
TEST_F(UnreadableReport, AHugeFileIsMovedAsideNotCopied) {
  write_file(report, "");
  const uintmax_t huge = uintmax_t(4) << 30;
  ASSERT_EQ(truncate(report.c_str(), off_t(huge)), 0);
  RunOptions quick;
  quick.timeout_seconds = 15;
  RunResult r = formedit("{dump}{Enter}ALPHA{Enter}{F3}Y", {"TEST.FRR"}, {}, quick);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_FALSE(r.snapshots.empty());
  EXPECT_EQ(trim(r.snapshots[0].row(24)),
            "TEST.FRR Is Not a Readable Report of This Form; It Is Kept as TEST.~RR");
  ASSERT_TRUE(file_exists(dat + "/TEST.~RR"));
  EXPECT_EQ(fs::file_size(dat + "/TEST.~RR"), huge);
  EXPECT_FALSE(file_exists(dat + "/TEST.FRK"));
  EXPECT_LT(fs::file_size(report), 100000u);
  EXPECT_EQ(run(FORMTOOL_BIN, {"check", report}).exit_code, 0);
}

}  // namespace
