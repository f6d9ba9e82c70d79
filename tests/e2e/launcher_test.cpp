// kavir from the outside: the launcher area it writes, its configuration errors, the
// installation it creates, and the chain of programs under a key script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

const std::string kavir = KAVIR_BIN;

// Launcher area offsets (from the start of the file).
constexpr size_t next_command = 0, return_command = 126, marker = 252, program_id = 253;
constexpr size_t block = 254;

struct Launcher : ::testing::Test {
  TempDir home;
  EnvChanges env() const { return {{"KAVIR_HOME", home.path}}; }
  RunResult kavir_run(const std::vector<std::string>& args, EnvChanges extra = {},
                      const std::optional<std::string>& keys = std::nullopt) {
    EnvChanges e = env();
    for (auto& [k, v] : extra) e[k] = v;
    return run(kavir, args, e, keys);
  }
};

TEST_F(Launcher, AreaCommandWritesAPrivateAreaFromTheDefaults) {
  std::string area = home.file("area.bin");
  RunResult r = kavir_run({"area", area});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(file_mode(area), 0600u);
  std::vector<uint8_t> a = read_bytes(area);
  ASSERT_EQ(a.size(), 4096u);
  EXPECT_EQ(a[next_command], 0);
  EXPECT_EQ(a[return_command], 0);
  EXPECT_EQ(a[marker], 0xAA);
  EXPECT_EQ(a[program_id], 0xAB);
  EXPECT_EQ(text_at(a, block + 1), "C:");
  EXPECT_EQ(text_at(a, block + 68), "0:");
  EXPECT_EQ(text_at(a, block + 71), "\\KAVIR\\DAT\\");
  EXPECT_EQ(text_at(a, block + 819), "FRR");
  EXPECT_EQ(text_at(a, block + 991), "FORMEDIT.EXE");
  EXPECT_EQ(text_at(a, block + 1536), ":VORK:022792");
  // Writing an area installs nothing.
  EXPECT_FALSE(file_exists(home.file("kavir.cfg")));
}

TEST_F(Launcher, AreaCommandTakesTheGivenConfigurationAndTheVideoMode) {
  std::string cfg = home.file("test.cfg"), area = home.file("area.bin");
  write_file(cfg, "[options]\nuser_rights = 2\nreport_ext = abc\n"
                  "[colours]\nmono = 70 70 70 70 70 70 70 70 70 70 70 70 70 70 70 71\n");
  RunResult r = kavir_run({"--config", cfg, "area", area}, {{"KAVIR_VIDEO_MODE", "7"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> a = read_bytes(area);
  ASSERT_EQ(a.size(), 4096u);
  EXPECT_EQ(a[block + 1508], 2);
  EXPECT_EQ(text_at(a, block + 819), "ABC");
  EXPECT_EQ(a[block + 1227 + 15], 0x71);   // the monochrome table
}

TEST_F(Launcher, ConfigurationErrorNamesFileAndLineAndWritesNothing) {
  std::string cfg = home.file("bad.cfg"), area = home.file("area.bin");
  write_file(cfg, "# settings\n[options]\ncarry_forward = 3\n");
  RunResult r = kavir_run({"--config", cfg, "area", area});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(cfg + ":3: carry_forward: must be a number from 0 to 2"), std::string::npos)
      << r.err;
  EXPECT_FALSE(file_exists(area));

  RunResult missing = kavir_run({"--config", home.file("none.cfg"), "area", area});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("none.cfg: cannot be read"), std::string::npos) << missing.err;
}

TEST_F(Launcher, PrintedDefaultConfigurationGivesTheSameArea) {
  RunResult printed = kavir_run({"config"});
  ASSERT_EQ(printed.exit_code, 0);
  write_file(home.file("copy.cfg"), printed.out);
  ASSERT_EQ(kavir_run({"area", home.file("a1")}).exit_code, 0);
  ASSERT_EQ(kavir_run({"--config", home.file("copy.cfg"), "area", home.file("a2")}).exit_code, 0);
  EXPECT_EQ(read_bytes(home.file("a1")), read_bytes(home.file("a2")));
}

TEST_F(Launcher, InstallCreatesTheInstallationAndEnvShowsTheMapping) {
  RunResult r = kavir_run({"install"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(file_exists(home.file("kavir.cfg")));
  for (const char* dir : {"MAS", "DAT", "DEF", "DOC", "PIM", "ADD", "TEXT", "PAK", "COM",
                          "COPY", "ARC"})
    EXPECT_TRUE(file_exists(home.file(std::string("c/KAVIR/") + dir))) << dir;
  for (const char* file : {"FORM.HLP", "2000.FRM"})
    EXPECT_TRUE(file_exists(home.file(std::string("c/KAVIR/MAS/") + file))) << file;
  RunResult e = kavir_run({"env"}, {{"KAVIR_DEV_PRN", "|lp"}});
  ASSERT_EQ(e.exit_code, 0) << e.err;
  EXPECT_NE(e.out.find("export KAVIR_DRIVE_C='" + home.file("c") + "'"), std::string::npos) << e.out;
  EXPECT_NE(e.out.find("export KAVIR_DRIVE_P='"), std::string::npos) << e.out;
  EXPECT_EQ(e.out.find("KAVIR_DEV_PRN"), std::string::npos) << e.out;   // set by the caller
}

// The chain, driven by a key script, with a stand-in for formedit: a script on drive P:
// that logs its arguments and leaves the command lines a test gives it.
struct Chain : Launcher {
  std::string log = home.file("fake.log");
  void SetUp() override {
    write_file(home.file("kavir.cfg"),
               "[drives]\nC = c\nP = bin\n"
               "[programs]\nthis_program = P: \\ FAKE.EXE\n");
    write_file(home.file("c/KAVIR/DAT/SMITH.FRR"), "report");
    write_file(home.file("c/KAVIR/DAT/JONES.FRR"), "report");
    write_file(home.file("c/KAVIR/DAT/NOTES.TXT"), "not a report");
  }
  // The stand-in: on its run number N it leaves the N-th pair of command lines
  // (next, return); "-" leaves the line as it is.
  void fake_program(const std::vector<std::pair<std::string, std::string>>& leaves) {
    std::string script = "#!/bin/sh\necho \"$*\" >> \"$FAKE_LOG\"\npwd > \"$FAKE_LOG.cwd\"\n"
                         "n=$(wc -l < \"$FAKE_LOG\")\n"
                         "put() { printf '%s\\0\\0' \"$2\" | dd of=\"$KAVIR_AREA\" bs=1 seek=$1 "
                         "conv=notrunc 2>/dev/null; }\ncase $n in\n";
    for (size_t i = 0; i < leaves.size(); i++) {
      script += std::to_string(i + 1) + ")";
      if (leaves[i].first != "-") script += " put 0 '" + leaves[i].first + "';";
      if (leaves[i].second != "-") script += " put 126 '" + leaves[i].second + "';";
      script += " :;;\n";   // ":" closes the list of puts
    }
    script += "esac\n";
    write_file(home.file("bin/fake"), script, 0755);
  }
  RunResult chain(const std::string& keys) {
    return kavir_run({}, {{"FAKE_LOG", log}}, keys);
  }
};

TEST_F(Chain, FileSelectorListsTheReportsAndLeavesOnEsc) {
  fake_program({});
  RunResult r = chain("{dump}{Esc}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.snapshots.size(), 1u);
  const Snapshot& s = r.snapshots[0];
  EXPECT_TRUE(s.contains("Reports in C:\\KAVIR\\DAT\\")) << s.screen();
  auto jones = s.find("JONES.FRR"), smith = s.find("SMITH.FRR");
  ASSERT_GE(jones.first, 0) << s.screen();
  EXPECT_EQ(smith.first, jones.first + 1);   // sorted by name
  EXPECT_FALSE(s.contains("NOTES.TXT"));
  EXPECT_TRUE(s.contains("2 reports"));
  EXPECT_NE(s.attr(jones.first, jones.second), s.attr(smith.first, smith.second));  // selection bar
  EXPECT_FALSE(file_exists(log));   // nothing ran
  // The area file was private to the session and is gone.
  EXPECT_FALSE(file_exists(home.file("run/area-1.bin")));
}

TEST_F(Chain, OpeningAReportRunsFormeditAndAMissingSiblingReturnsThroughReturnCommand) {
  fake_program({{"P:\\GRADO.EXE SMITH.FRR", "P:\\FAKE.EXE SMITH.FRR"}, {"fylo.exe", "-"}});
  RunResult r = chain("{Down}{Enter}{dump}{Enter}{dump}{F3}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(log), "SMITH.FRR\nSMITH.FRR\n");
  // Programs run in the master directory, where their installation files lie.
  EXPECT_EQ(read_file(log + ".cwd"), home.file("c/KAVIR/MAS") + "\n");
  ASSERT_GE(r.snapshots.size(), 2u);
  const Snapshot& missing = r.snapshots[0];
  EXPECT_TRUE(missing.contains("The comparables database GRADO.EXE is not installed."))
      << missing.screen();
  EXPECT_TRUE(missing.contains("(P:\\GRADO.EXE)"));
  EXPECT_TRUE(r.snapshots[1].contains("Reports in C:\\KAVIR\\DAT\\")) << r.snapshots[1].screen();
  EXPECT_TRUE(r.snapshots[1].find("SMITH.FRR").first >= 0);
}

TEST_F(Chain, NewReportAsksForANameAndRunsFormeditWithCreate) {
  fake_program({{"fylo.exe", "-"}, {"fylo.exe", "-"}});
  RunResult r = chain("{F2}brown{dump}{Enter}{F2}smith{Enter}{dump}Y{Esc}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(log), "BROWN.FRR create\nSMITH.FRR\n");
  ASSERT_GE(r.snapshots.size(), 2u);
  EXPECT_TRUE(r.snapshots[0].contains("Name of the new report: BROWN___.FRR")) << r.snapshots[0].screen();
  EXPECT_TRUE(r.snapshots[1].contains("SMITH.FRR already exists. Open it <Y/N>? Y"))
      << r.snapshots[1].screen();
}

// A DOS device name is no report name: the selector says so and asks again, and no
// program runs with it (the report would be written to the device).
TEST_F(Chain, NewReportRefusesADeviceName) {
  fake_program({{"fylo.exe", "-"}});
  RunResult r = chain("{F2}prn{Enter}{dump}{F2}lpt1{Enter}{dump}{F2}nul{Enter}{F2}aux{Enter}"
                      "{F2}con{Enter}{F2}com1{Enter}{F2}good{Enter}{Esc}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(log), "GOOD.FRR create\n");
  ASSERT_GE(r.snapshots.size(), 2u);
  EXPECT_TRUE(r.snapshots[0].contains("PRN.FRR Is a Device Name: Choose Another Name."))
      << r.snapshots[0].screen();
  EXPECT_TRUE(r.snapshots[1].contains("LPT1.FRR Is a Device Name: Choose Another Name."));
}

TEST_F(Chain, DefaultsReportIsLookedForInTheDefaultsDirectory) {
  fake_program({{"fylo.exe", "-"}, {"fylo.exe", "-"}});
  ASSERT_EQ(chain("{F5}{Esc}").exit_code, 0);
  write_file(home.file("c/KAVIR/DEF/defaults.frr"), "report");
  ASSERT_EQ(chain("{F5}{Esc}").exit_code, 0);
  EXPECT_EQ(read_file(log), "DEFAULTS.FRR create\nDEFAULTS.FRR\n");
}

TEST_F(Chain, AProgramThatLeavesNoCommandComesBackToTheFileSelector) {
  // Run 1 leaves nothing (an error stop); run 2 chains to itself once, then stops.
  fake_program({{"-", "-"}, {"P:\\FAKE.EXE AGAIN", "-"}, {"-", "-"}});
  RunResult r = chain("{Enter}{Enter}{Esc}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(log), "JONES.FRR\nJONES.FRR\nAGAIN\n");
}

TEST_F(Chain, RunCommandStartsTheChainAndStopsAtTheFileSelector) {
  fake_program({{"P:\\FAKE.EXE SECOND", "-"}, {"starlo.exe", "-"}});
  RunResult r = kavir_run({"run", "P:\\FAKE.EXE", "FIRST"}, {{"FAKE_LOG", log}}, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(log), "FIRST\nSECOND\n");
}

TEST_F(Chain, KeyScriptRunningOutInTheSelectorEndsWithCode3) {
  fake_program({});
  RunResult r = chain("{Down}");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("key script exhausted"), std::string::npos);
  EXPECT_FALSE(file_exists(home.file("run/area-1.bin")));   // removed on this way out too
}

// The default installation with the real formedit (drive P: is the build folder): a new
// report, a hand-over to the listing-service program that is not installed, the way
// back through the ReturnCommand, and F3 back to the file selector; one key script
// drives all three programs.
TEST_F(Launcher, WholeChainWithFormeditUnderOneKeyScript) {
  RunResult r = kavir_run({}, {}, "{F2}TEST{Enter}{F1}{PgDn}b{Alt-M}Y{dump}{Enter}{F3}Y{dump}{Esc}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> expected = {
    "Loading MLS Program...",                                       // formedit leaves
    "The listing-service import program LISTO.EXE is not installed.",  // kavir
    "Loading File Selector...",                                     // formedit again, F3
    "Reports in C:\\KAVIR\\DAT\\",                                  // the selector
  };
  size_t at = 0;
  for (const std::string& text : expected) {
    while (at < r.snapshots.size() && !r.snapshots[at].contains(text)) at++;
    ASSERT_LT(at, r.snapshots.size()) << "no snapshot (in order) shows: " << text;
  }
  EXPECT_TRUE(file_exists(home.file("kavir.cfg")));   // the first run installed
}

// The comparables program is not installed: after its box formedit comes back on the grid
// page the user was on (and its field), not on another grid's first page.
TEST_F(Launcher, AMissingComparablesProgramReturnsToThePageLeft) {
  struct Case {
    const char* keys;   // from the new report's first page to a grid page
    const char* page;   // the page identity formedit shows
  } cases[] = {
      {"{F1}{PgDn}b", "BB-1-18"},
      {"{F1}{PgDn}d", "BD-1-80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::filesystem::remove_all(home.file("c/KAVIR/DAT"));
    RunResult r = kavir_run({}, {}, std::string("{F2}TEST{Enter}") + c.keys + "{Alt-C}Y{dump}{Enter}{dump}{F3}Y{Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Snapshot* missing = nullptr;
    for (const Snapshot& s : r.snapshots)
      if (s.contains("The comparables database GRADO.EXE is not installed.")) missing = &s;
    EXPECT_NE(missing, nullptr);
    const Snapshot* back = nullptr;
    for (const Snapshot& s : r.snapshots)
      if (s.text(0, 0, 8).substr(0, 2) == "BB" || s.text(0, 0, 8).substr(0, 2) == "BD" ||
          s.text(0, 0, 8).substr(0, 2) == "BF")
        back = &s;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(0, 0, int(strlen(c.page))), c.page) << back->screen();
  }
}

// The defaults report exists so that the reviewer and company need not be typed again:
// a new report from F2 starts from its values (and its addenda), the selector says so
// while it asks for the name, and the defaults report itself stays as it was. Without a
// defaults report the selector says the new report starts empty.
TEST_F(Launcher, NewReportStartsFromTheDefaultsReport) {
  RunResult r = kavir_run({}, {},
                          "{F2}EMPTY{dump}{Enter}{dump}{F3}Y"
                          "{F5}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                          "Jane Reviewer{Enter}{F3}Y"
                          "{F2}NEW{dump}{Enter}{dump}{F3}Y{Esc}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Each program also leaves a snapshot when it ends: the ones asked for are found in order.
  size_t at = 0;
  auto next_showing = [&](const std::string& text) -> const Snapshot* {
    while (at < r.snapshots.size() && !r.snapshots[at].contains(text)) at++;
    return at < r.snapshots.size() ? &r.snapshots[at++] : nullptr;
  };
  const Snapshot* asked_empty = next_showing("Name of the new report: EMPTY___.FRR");
  ASSERT_TRUE(asked_empty);
  EXPECT_TRUE(asked_empty->contains("No defaults report: the new report starts empty."))
      << asked_empty->screen();
  const Snapshot* empty = next_showing("AA-1-1");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text(0, 75, 5), "EMPTY");
  EXPECT_FALSE(empty->contains("Jane Reviewer")) << empty->screen();
  const Snapshot* asked = next_showing("Name of the new report: NEW_____.FRR");
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->contains("The new report starts from the defaults report DEFAULTS.FRR."))
      << asked->screen();
  const Snapshot* opened = next_showing("AA-1-1");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->text(0, 77, 3), "NEW") << opened->screen();
  auto field = opened->find("Review Appraiser: ");
  ASSERT_GE(field.first, 0) << opened->screen();
  EXPECT_EQ(opened->text(field.first, field.second + 18, 13), "Jane Reviewer") << opened->screen();
  EXPECT_TRUE(file_exists(home.file("c/KAVIR/DAT/NEW.FRR")));
  EXPECT_TRUE(file_exists(home.file("c/KAVIR/DEF/DEFAULTS.FRR")));
  EXPECT_FALSE(file_exists(home.file("c/KAVIR/DAT/DEFAULTS.FRR")));
}

#ifdef FORMPRINT_BIN
// A fresh installation prints: kavir install puts the stock PAK files and the sample
// printer table into the PAK directory (and says so), keeps a file the user changed,
// and formprint reaches its main menu on a report of that installation.
TEST_F(Launcher, InstallPutsTheStockPaksInPlaceAndFormprintReachesItsMenu) {
  const char* stock[] = {"2000-A.PAK", "2000-C.PAK", "2000-E.PAK", "2000-F.PAK",
                         "2000-G.PAK", "2000-Q.PAK", "vork.pcd"};
  RunResult r = kavir_run({"install"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string pak = home.file("c/KAVIR/PAK/");
  for (const char* f : stock) {
    EXPECT_TRUE(file_exists(pak + f)) << f;
    EXPECT_NE(r.out.find(std::string("installed C:\\KAVIR\\PAK\\") + f + "\n"), std::string::npos)
        << r.out;
  }

  // The user's own item A stays; a removed file comes back.
  write_file(pak + "2000-A.PAK", read_file(pak + "2000-A.PAK") + "; mine\n");
  std::string mine = read_file(pak + "2000-A.PAK");
  std::remove((pak + "2000-G.PAK").c_str());
  r = kavir_run({"install"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(pak + "2000-A.PAK"), mine);
  EXPECT_EQ(r.out, "installed C:\\KAVIR\\PAK\\2000-G.PAK\n");
  r = kavir_run({"install"});
  EXPECT_EQ(r.out, "nothing to install: every data file is in place\n");

  std::string area = home.file("area.bin");
  ASSERT_EQ(kavir_run({"area", area}).exit_code, 0);
  EnvChanges e = {{"KAVIR_AREA", area}, {"KAVIR_DRIVE_C", home.file("c")}, {"KAVIR_HOME", home.path}};
  RunResult made = run(FORMEDIT_BIN, {"TEST.FRR"}, e, "{F3}Y");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  RunResult p = run(FORMPRINT_BIN, {"TEST.FRR"}, e, "{dump}");
  ASSERT_FALSE(p.snapshots.empty()) << p.err;
  const Snapshot& menu = p.snapshots.front();
  EXPECT_EQ(menu.find("*** MAIN PRINT-MENU [2000 Form] ***").first, 0) << menu.screen();
  EXPECT_FALSE(menu.contains("ERROR")) << menu.screen();
}
#endif

}  // namespace
