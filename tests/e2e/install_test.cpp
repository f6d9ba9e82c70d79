// The suite as a newcomer meets it: installed with cmake --install under a prefix, and
// every program asked what it is before there is any launcher area.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/form_files.h"
#include "run_support.h"

namespace {

namespace fs = std::filesystem;

// An installed tree moved elsewhere still finds its data and its programs (nothing of
// the build folder or the first prefix is compiled in). A fresh KAVIR_HOME is set up
// from the installed data, and the installed formedit runs from the file selector.
TEST(Install, InstalledTreeSetsUpAFreshHomeAndRunsItsOwnPrograms) {
  TempDir scratch;
  std::string first = scratch.file("first"), moved = scratch.file("moved");
  RunResult inst = run(CMAKE_COMMAND_BIN, {"--install", BUILD_DIR, "--prefix", first});
  ASSERT_EQ(inst.exit_code, 0) << inst.out << inst.err;
  fs::rename(first, moved);
  for (const char* f : {"bin/kavir", "bin/formedit", "bin/formprint", "bin/privdo",
                        "bin/formtool", "share/man/man1/kavir.1", "share/man/man1/formtool.1",
                        "share/kavir/mas/FORM.HLP", "share/kavir/mas/2000.FRM",
                        "share/kavir/pak/vork.pcd"})
    EXPECT_TRUE(file_exists(moved + "/" + f)) << f;
  // A file only the installed data folder has: the new home must get it from there.
  write_file(moved + "/share/kavir/mas/SITE.TXT", "installed data\n");

  std::string home = scratch.file("home");   // does not exist yet
  RunResult r = run(moved + "/bin/kavir", {}, {{"KAVIR_HOME", home}},
                    "{dump}{F2}TEST{Enter}{F3}Y{dump}{Esc}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.snapshots.size(), 2u) << r.err;
  const Snapshot& empty = r.snapshots.front();
  EXPECT_TRUE(empty.contains("Reports in C:\\KAVIR\\DAT\\")) << empty.screen();
  EXPECT_EQ(read_file(home + "/c/KAVIR/MAS/SITE.TXT"), "installed data\n");
  EXPECT_TRUE(file_exists(home + "/c/KAVIR/PAK/vork.pcd"));
  // formedit (from the moved bin/, drive P:) made the report and went back to the selector.
  EXPECT_TRUE(file_exists(home + "/c/KAVIR/DAT/TEST.FRR"));
  const Snapshot& back = r.snapshots[r.snapshots.size() - 2];
  EXPECT_TRUE(back.contains("Reports in C:\\KAVIR\\DAT\\")) << back.screen();
  EXPECT_GE(back.find("TEST.FRR").first, 0) << back.screen();
}

// --help and --version answer on standard output with exit code 0, without the
// launcher area (the test's KAVIR_* variables are not passed on) and without a screen.
TEST(Install, EveryProgramAnswersHelpAndVersionWithoutTheLauncher) {
  struct Program { const char* name; std::string path; };
  const Program programs[] = {
    {"kavir", KAVIR_BIN}, {"formedit", FORMEDIT_BIN}, {"formprint", FORMPRINT_BIN},
    {"privdo", PRIVDO_BIN}, {"formtool", FORMTOOL_BIN},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    RunResult v = run(p.path, {"--version"});
    EXPECT_EQ(v.exit_code, 0) << v.err;
    EXPECT_EQ(v.out, std::string(p.name) + " " + release_version_default + "\n");
    RunResult h = run(p.path, {"--help"});
    EXPECT_EQ(h.exit_code, 0) << h.err;
    EXPECT_EQ(h.out.rfind(std::string("usage: ") + p.name + " ", 0), 0u) << h.out;
    EXPECT_EQ(h.err, "");
    EXPECT_TRUE(h.snapshots.empty());
  }
}

}  // namespace
