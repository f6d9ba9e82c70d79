// Saving from formedit's side: a new report is created, saved at exit and reopened; a
// formedit killed at any file-changing call of its run, or whose calls fail, or that
// saves onto a full filesystem, leaves the old or the new report and addendum file,
// each complete, and never a damaged one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/form_tables.h"
#include "formedit_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A version-5 report with every field filled to its width, and its check byte.
Bytes big_report(void) {
  Bytes values;
  for (int s = 0; s < form_screen_count; s++) {
    const FieldDef* f = form_screens[s].fields;
    for (int k = 0; !is_field_end(f[k]); k++) {
      int type = field_type(f[k]);
      char fill = type == ft_number || type == ft_computed || type == ft_adjustment ? '7' : 'a' + k % 26;
      values.insert(values.end(), f[k].width, uint8_t(fill));
      values.push_back(0);
    }
  }
  Bytes file(128, 0);
  memcpy(file.data(), "FRR:", 5);
  file[6] = 5;
  file[14] = 42;   // the appraiser
  uint8_t sum = 0;
  for (uint8_t b : values) sum = uint8_t(sum + int8_t(b) % 8);
  file[127] = uint8_t(sum % 255);
  file.push_back(0x1A);
  file.insert(file.end(), values.begin(), values.end());
  return file;
}

// An addendum file whose 20 sections hold lines_each lines of 79 characters.
Bytes big_addenda(int lines_each) {
  Bytes file = {2};
  for (int s = 0; s < 20; s++)
    for (int n = 0; n < lines_each; n++) {
      file.push_back(79 + 7);
      int16_t prev = int16_t(n == 0 ? -1 : n - 1), next = int16_t(n + 1 == lines_each ? -1 : n + 1);
      for (int16_t v : {prev, next}) {
        file.push_back(uint8_t(v & 0xFF));
        file.push_back(uint8_t((v >> 8) & 0xFF));
      }
      std::string text(79, char('A' + s));
      file.insert(file.end(), text.begin(), text.end());
      for (uint8_t b : {0, 1, 0}) file.push_back(b);
    }
  return file;
}

// An addendum file whose first section holds count lines and the others none.
Bytes long_first_section(int count) {
  Bytes file = {2};
  for (int n = 0; n < count; n++) {
    std::string text = "line " + std::to_string(n + 1);
    file.push_back(uint8_t(text.size() + 7));
    int16_t prev = int16_t(n == 0 ? -1 : n - 1), next = int16_t(n + 1 == count ? -1 : n + 1);
    for (int16_t v : {prev, next}) {
      file.push_back(uint8_t(v & 0xFF));
      file.push_back(uint8_t((v >> 8) & 0xFF));
    }
    file.insert(file.end(), text.begin(), text.end());
    for (uint8_t b : {0, 1, 0}) file.push_back(b);
  }
  for (int s = 1; s < 20; s++)
    for (uint8_t b : {7, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}) file.push_back(b);
  return file;
}

void write_bytes(const std::string& path, const Bytes& b) {
  write_file(path, std::string(b.begin(), b.end()));
}

struct ReportSave : FormeditTest {
  std::string backup = dat + "/TEST.FRK", addenda = add + "/TEST.FRA";

  RunResult formedit(const std::string& keys, const EnvChanges& extra = {}) {
    return FormeditTest::formedit(keys, {"TEST.FRR"}, extra);
  }

  int check(const std::string& path) { return run(FORMTOOL_BIN, {"check", path}).exit_code; }

  // The report and addendum file as before a save, and nothing else in the folders.
  void lay_out(const Bytes& old_report, const Bytes& old_addenda) {
    for (const std::string& d : {dat, add})
      for (const auto& e : fs::directory_iterator(d)) fs::remove(e.path());
    write_bytes(report, old_report);
    write_bytes(addenda, old_addenda);
  }
};

TEST_F(ReportSave, ANewReportIsCreatedSavedAndReopened) {
  RunResult r = formedit("{F3}Y");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(check(report), 0);
  RunResult dump = run(FORMTOOL_BIN, {"dump", report});
  ASSERT_EQ(dump.exit_code, 0);
  EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), form_field_count);
  EXPECT_NE(dump.out.find("AA-1-1\t\n"), std::string::npos);
  EXPECT_FALSE(file_exists(addenda));   // no text in any section
  EXPECT_FALSE(file_exists(backup));    // nothing to keep the first time
  Bytes first = read_bytes(report);

  // Reopened: an existing report starts where it was left (the subject page); saved
  // again, the previous report becomes the backup.
  r = formedit("{dump}{F3}Y");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.snapshots.at(0).contains("*** Subject ***")) << r.snapshots.at(0).screen();
  EXPECT_EQ(read_bytes(backup), first);
  EXPECT_EQ(check(report), 0);
  RunResult json = run(FORMTOOL_BIN, {"dump", report, "--json"});
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_NE(json.out.find("\"AQ-1-1\": \"\""), std::string::npos) << json.out.substr(0, 200);
}

// The backup lies beside its report, named from the report's own name: a dot in the
// data folder's name does not make one backup in the folder above for every report.
TEST_F(ReportSave, TheBackupLiesBesideItsReportWhateverTheFolderIsCalled) {
  const std::string folder = drive_c + "/KAVIR/DAT.X";
  fs::create_directories(folder);
  poke_text(area, session_block + 68 + 3, "\\KAVIR\\DAT.X\\");
  for (const char* name : {"ONE.FRR", "TWO.FRR"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(FormeditTest::formedit("{F3}Y", {name, "create"}).exit_code, 0);
    Bytes first = read_bytes(folder + "/" + name);
    ASSERT_FALSE(first.empty());
    RunResult again = FormeditTest::formedit("{F3}Y", {name});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    std::string base = std::string(name).substr(0, 3);
    EXPECT_EQ(read_bytes(folder + "/" + base + ".FRK"), first);
  }
  EXPECT_FALSE(file_exists(drive_c + "/KAVIR/DAT.FRK"));
}

// Every file-changing call of a whole run (start-up, report save, backup, addenda) is a
// point where the process is killed, or where the call fails; at each, the report,
// backup and addendum file are each the old or the new one, complete.
TEST_F(ReportSave, KilledOrFailingAtAnyPointLeavesAWholeReport) {
  const Bytes old_report = big_report(), old_addenda = big_addenda(12);
  for (const char* ems : {"64", "0"}) {
    SCOPED_TRACE(std::string("KAVIR_EMS_PAGES=") + ems);
    lay_out(old_report, old_addenda);
    ASSERT_EQ(formedit("{F3}", {{"KAVIR_EMS_PAGES", ems}}).exit_code, 0);
    const Bytes new_report = read_bytes(report), new_addenda = read_bytes(addenda);
    ASSERT_EQ(read_bytes(backup), old_report);
    ASSERT_FALSE(new_addenda.empty());

    // Killed at call n until a run gets past its last call; then each of those calls
    // fails in turn.
    int calls = 0;
    for (const char* knob : {"KAVIR_KILL_AT", "KAVIR_FAIL_AT"}) {
      bool killing = std::string(knob) == "KAVIR_KILL_AT";
      for (int n = 1; killing || n <= calls; n++) {
        SCOPED_TRACE(std::string(knob) + "=" + std::to_string(n));
        lay_out(old_report, old_addenda);
        // A failing save is given up at its prompt; a stop at start-up waits for Enter.
        RunResult r = formedit("{F3}AAA{Enter}{Enter}", {{"KAVIR_EMS_PAGES", ems}, {knob, std::to_string(n)}});
        Bytes now = read_bytes(report), add_now = read_bytes(addenda), kept = read_bytes(backup);
        EXPECT_TRUE(now == old_report || now == new_report);
        EXPECT_EQ(check(report), 0);
        EXPECT_TRUE(kept.empty() || kept == old_report);
        EXPECT_TRUE(add_now == old_addenda || add_now == new_addenda);
        if (HasFailure()) return;
        if (killing && r.exit_code == 0) {
          calls = n - 1;
          break;
        }
        ASSERT_LT(n, 500) << "the run never ends";
      }
    }
    EXPECT_GE(calls, 12);
  }
}

// A full filesystem (a 128 KB tmpfs as drive C:, in a user and mount
// namespace of its own): the report save stops at "Disk Full!", the addendum save at
// its first short write (4 KB are left free: the start-up check counts in 512-byte
// clusters and wants a few); both old files stay as they were. The addendum files lie
// beside the reports here (ADDPATH = DATPATH), the installation in which the start-up
// check counts the old addendum file's room as the report's own.
TEST_F(ReportSave, AFullFilesystemKeepsTheOldFiles) {
  if (run("/usr/bin/unshare", {"-rm", "/bin/true"}).exit_code != 0) GTEST_SKIP() << "no user namespaces";
  const Bytes old_report = big_report(), old_addenda = big_addenda(37);
  std::string keep = home.file("keep");
  fs::create_directories(keep);
  write_bytes(keep + "/TEST.FRR", old_report);
  write_bytes(keep + "/TEST.FRA", old_addenda);
  write_file(home.file("keys"), "{F3}R{dump}A{dump}A");
  poke_text(area, add_path + 3, "\\KAVIR\\DAT\\");   // ADDPATH's directory
  std::string drive = home.file("c");
  std::string script =
      "set -e; mount -t tmpfs -o size=128k none '" + drive + "'; cd '" + drive + "';"
      "mkdir -p KAVIR/DAT KAVIR/DEF KAVIR/ADD; cd KAVIR; cp '" + keep + "/TEST.FRR' DAT/; cp '" + keep + "/TEST.FRA' DAT/;"
      "dd if=/dev/zero of=../filler bs=4k 2>/dev/null || true; truncate -s -4096 ../filler; set +e;"
      "'" + std::string(FORMEDIT_BIN) + "' TEST.FRR; echo formedit=$?;"
      "'" + std::string(FORMTOOL_BIN) + "' check DAT/TEST.FRR >/dev/null; echo check=$?;"
      "cmp -s DAT/TEST.FRR '" + keep + "/TEST.FRR'; echo report=$?;"
      "cmp -s DAT/TEST.FRA '" + keep + "/TEST.FRA'; echo addenda=$?;"
      "ls DAT | tr '\\n' ' '";
  EnvChanges e = env();
  e["KAVIR_KEYS"] = home.file("keys");
  e["KAVIR_SCREEN"] = home.file("screen");
  RunResult r = run("/usr/bin/unshare", {"-rm", "/bin/sh", "-c", script}, e);
  EXPECT_NE(r.out.find("formedit=0"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("check=0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("report=0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("addenda=0"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("$R"), std::string::npos) << r.out;   // no temporary file left
  std::vector<Snapshot> shots = parse_snapshots(read_file(home.file("screen")));
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(shots[0].text(24, 0, 28), "Disk Full!: A=Abort/R=Retry ") << shots[0].screen();
  // The addendum file that does not fit is not given up silently.
  ASSERT_GE(shots.size(), 2u);
  const std::string prompt = "Error writing C:\\KAVIR\\DAT\\TEST.FRA:  A=Abort/R=Retry ";
  EXPECT_EQ(shots[1].text(23, 4, int(prompt.size())), prompt) << shots[1].screen();
}

// A disk with room for the new report but not for the backup as well: the report is
// saved, and the status line says that the backup was not kept.
TEST_F(ReportSave, ABackupThatDoesNotFitIsSaidInTheStatusLine) {
  if (run("/usr/bin/unshare", {"-rm", "/bin/true"}).exit_code != 0) GTEST_SKIP() << "no user namespaces";
  const Bytes old_report = big_report(), old_addenda = big_addenda(37);
  std::string keep = home.file("keep");
  fs::create_directories(keep);
  write_bytes(keep + "/TEST.FRR", old_report);
  write_bytes(keep + "/TEST.FRA", old_addenda);
  write_file(home.file("keys"), "{F3}{dump}{Enter}A");
  poke_byte(area, keep_backup, 1);
  poke_text(area, add_path + 3, "\\KAVIR\\DAT\\");
  std::string drive = home.file("c");
  std::string room = std::to_string(old_report.size() + 8192);
  std::string script =
      "set -e; mount -t tmpfs -o size=256k none '" + drive + "'; cd '" + drive + "';"
      "mkdir -p KAVIR/DAT KAVIR/DEF KAVIR/ADD; cd KAVIR; cp '" + keep + "/TEST.FRR' DAT/; cp '" + keep + "/TEST.FRA' DAT/;"
      "dd if=/dev/zero of=../filler bs=4k 2>/dev/null || true; truncate -s -" + room + " ../filler; set +e;"
      "'" + std::string(FORMEDIT_BIN) + "' TEST.FRR; echo formedit=$?;"
      "'" + std::string(FORMTOOL_BIN) + "' check DAT/TEST.FRR >/dev/null; echo check=$?;"
      "ls DAT | tr '\\n' ' '";
  EnvChanges e = env();
  e["KAVIR_KEYS"] = home.file("keys");
  e["KAVIR_SCREEN"] = home.file("screen");
  RunResult r = run("/usr/bin/unshare", {"-rm", "/bin/sh", "-c", script}, e);
  EXPECT_NE(r.out.find("formedit=0"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("check=0"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("TEST.FRK"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("$"), std::string::npos) << r.out;   // no temporary file left
  std::vector<Snapshot> shots = parse_snapshots(read_file(home.file("screen")));
  ASSERT_FALSE(shots.empty());
  const std::string said = "Report Saved Without Its Backup: TEST.FRK Could Not Be Written.";
  EXPECT_EQ(shots[0].text(24, 0, int(said.size())), said) << shots[0].screen();
}

// An addendum file that cannot be written (its temporary name is taken by a folder)
// stops the save at "Error writing", at F2 in the addendum writer and at the exit,
// which does not chain away meanwhile; once the way is free, Retry writes it.
TEST_F(ReportSave, AFailingAddendumSaveIsRetriedUntilWritten) {
  for (bool at_f2 : {false, true}) {
    SCOPED_TRACE(at_f2 ? "F2" : "exit");
    fs::remove(addenda);
    fs::create_directories(add + "/TEST.$RA");
    const std::string before = next();
    LiveRun live(FORMEDIT_BIN, {"TEST.FRR"}, env());
    live.type(std::string("{F1}{Alt-A}a{Enter}Lot 7") + (at_f2 ? "{F2}{dump}" : "{Esc}{Esc}{F3}Y{dump}"));
    std::vector<Snapshot> shots = live.wait_snapshots(1);
    ASSERT_EQ(shots.size(), 1u);
    const std::string prompt = "Error writing C:\\KAVIR\\ADD\\TEST.FRA:  A=Abort/R=Retry ";
    EXPECT_EQ(shots[0].text(23, 4, int(prompt.size())), prompt) << shots[0].screen();
    EXPECT_FALSE(file_exists(addenda));
    EXPECT_EQ(next(), before) << "chained away before the addenda were written";
    fs::remove(add + "/TEST.$RA");
    live.type(std::string("R") + (at_f2 ? "{Esc}{Esc}{F3}Y" : ""));
    RunResult r = live.finish();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(read_file(addenda).find("Lot 7"), std::string::npos);
  }
}

}  // namespace

namespace {

// An addendum file with more lines than the pool holds: the user is told at once, the
// whole file is set aside before anything is saved over it, and the section shows no
// fewer than zero remaining lines: of the 380 lines of the group, the nine other
// sections hold one each and keep one in reserve, so 362 are loaded.
TEST_F(ReportSave, AnAddendumFileLargerThanThePoolIsKeptWhole) {
  const Bytes big = long_first_section(5000);
  write_bytes(addenda, big);
  RunResult r = formedit("{dump}{Enter}{F1}{Alt-A}1{Enter}{Ctrl-End}{dump}{Esc}{Esc}{F3}Y");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<Snapshot>& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(trim(s[0].row(24)), "4638 Lines of TEST.FRA Did Not Fit; the Whole File Is Kept as TEST.~RA")
      << s[0].screen();
  EXPECT_TRUE(s[1].contains("Remaining Lines:   0")) << s[1].screen();
  EXPECT_TRUE(s[1].contains("line 362")) << s[1].screen();
  EXPECT_EQ(read_bytes(add + "/TEST.~RA"), big);
  std::string saved = read_file(addenda);
  EXPECT_NE(saved.find("line 362"), std::string::npos);
  EXPECT_EQ(saved.find("line 363"), std::string::npos);
}

// formtool reads the file it is given whatever its name: a defaults report, whose
// path formedit builds from the defaults directory, a lower-case or long host name, a
// name without an extension.
TEST_F(ReportSave, FormtoolReadsAReportUnderAnyName) {
  const Bytes saved = big_report();
  const std::string dir = home.file("copies");
  for (const char* name : {"DEFAULTS.FRR", "Defaults2.frr", "defaults", "a long report name.frr"}) {
    SCOPED_TRACE(name);
    std::string path = dir + "/" + name;
    write_bytes(path, saved);
    EXPECT_EQ(check(path), 0);
    RunResult dump = run(FORMTOOL_BIN, {"dump", path});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), form_field_count);
    EXPECT_NE(dump.out.find("AA-1-1\t" + std::string(15, 'a') + "\n"), std::string::npos)
        << dump.out.substr(0, 200);
  }
}

}  // namespace
