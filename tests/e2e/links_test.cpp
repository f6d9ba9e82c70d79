// Links in the drives: a file the programs create or replace is never written through a
// link planted at its name, a link that leads out of every mapped drive is refused for
// reading too, and a report that is itself a link is refused rather than detached.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formedit_support.h"

namespace fs = std::filesystem;

namespace {

struct Links : FormeditTest {
  TempDir outside;
  std::string victim = outside.file("victim.txt");
  const std::string precious = "precious bytes outside the drives\n";

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, keep_backup, 1);
    ASSERT_EQ(formedit("{F3}Y").exit_code, 0);   // an existing report
    write_file(victim, precious);
  }
  // No expanded memory: the swap files lie beside the report.
  EnvChanges no_ems() const { return {{"KAVIR_EMS_PAGES", "0"}}; }
};

// Every name a save or the start-up writes at, planted with a link out of the drives.
TEST_F(Links, NoFileIsWrittenThroughALinkAtItsName) {
  for (const char* name : {"TEST.S$$", "TEST.A$$", "TEST.$RR", "TEST.$RK", "TEST.FRK"}) {
    SCOPED_TRACE(name);
    std::string planted = dat + "/" + name;
    fs::remove(planted);
    fs::create_symlink(victim, planted);
    RunResult r = formedit("ALPHA{Enter}{F2}{F3}Y", {"TEST.FRR"}, no_ems());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(victim), precious) << "written through the link";
    EXPECT_EQ(run(FORMTOOL_BIN, {"check", report}).exit_code, 0);
    RunResult dump = run(FORMTOOL_BIN, {"dump", report});
    EXPECT_NE(dump.out.find("AA-1-1\tALPHA"), std::string::npos) << dump.out.substr(0, 100);
    fs::remove(planted);
  }
}

// A link out of the drives is access denied, for reading too: a report name that is one
// is refused, though the file it leads to is a sound report.
TEST_F(Links, ALinkOutOfTheDrivesIsAccessDenied) {
  write_file(victim, read_file(report));   // a sound report, outside
  fs::create_symlink(victim, dat + "/OUT.FRR");
  RunResult r = formedit("{dump}{Enter}", {"OUT.FRR"});
  EXPECT_EQ(r.exit_code, 255) << r.err;
  ASSERT_FALSE(r.snapshots.empty());
  EXPECT_TRUE(r.snapshots[0].contains("Access Denied")) << r.snapshots[0].screen();
  EXPECT_EQ(read_file(victim), read_file(report)) << "the file outside was changed";
}

// A report that is a link to a report inside the drives is refused with a message and the
// user goes back to the file selector; the link and its target stay as they were.
TEST_F(Links, AReportThatIsALinkIsRefusedNotDetached) {
  std::string target = dat + "/REAL.FRR";
  fs::rename(report, target);
  fs::create_symlink("REAL.FRR", report);
  const std::string before = read_file(target);
  RunResult r = formedit("{dump}{Enter}ALPHA{Enter}{F3}Y");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  ASSERT_FALSE(r.snapshots.empty());
  EXPECT_EQ(trim(r.snapshots[0].row(23)), "Report Name TEST.FRR Is a Link to Another File.")
      << r.snapshots[0].screen();
  EXPECT_EQ(next(), area_bytes()[startup_on_exit] ? "starlo.exe" : "fylo.exe");
  EXPECT_TRUE(fs::is_symlink(report)) << "the link was detached";
  EXPECT_EQ(read_file(target), before);
}

}  // namespace
