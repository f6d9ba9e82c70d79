// formprint from the launcher's side: the stops of start-up and their messages, the
// report it is given (from formedit, old, missing, defaults, a list), the restart state
// line on the command line, and the way back through the return command.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

constexpr size_t next_command = 0, return_command = 126, program_id = 253;
constexpr size_t block = 254, misc = block + 1536;
const std::string formedit_return = "P:\\FORMEDIT.EXE TEST.FRR";
// The PAK of item A: one block, so that its head can be read.
const std::string tiny_pak = "V 071387\nT Page one\nN 1 1 0 0 0\n*\n";

struct Formprint : ::testing::Test {
  TempDir home;
  std::string area = home.file("area.bin");
  std::string dat = home.file("c/KAVIR/DAT/"), def = home.file("c/KAVIR/DEF/");
  std::string pak = home.file("c/KAVIR/PAK/");

  void SetUp() override {
    fresh_area();
    write_file(dat + ".keep", "");
    write_file(def + ".keep", "");
    write_file(pak + "2000-A.PAK", tiny_pak);
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/pak/vork.pcd", pak + "vork.pcd");
    // A report as formedit leaves it.
    RunResult r = run(FORMEDIT_BIN, {"TEST.FRR"}, env(), "{F3}Y");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(file_exists(dat + "TEST.FRR"));
    fresh_area();
  }

  void fresh_area() {
    RunResult r = run(KAVIR_BIN, {"area", area}, {{"KAVIR_HOME", home.path}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    poke_text(area, next_command, "P:\\FORMPRINT.EXE TEST.FRR");
    poke_text(area, return_command, formedit_return);
  }

  EnvChanges env() const {
    return {{"KAVIR_AREA", area}, {"KAVIR_DRIVE_C", home.file("c")}, {"KAVIR_HOME", home.path}};
  }

  RunResult formprint(const std::vector<std::string>& args, const std::string& keys,
                      EnvChanges extra = {}) {
    EnvChanges e = env();
    for (auto& [k, v] : extra) e[k] = v;
    return run(FORMPRINT_BIN, args, e, keys);
  }

  std::string next() const { return text_at(read_bytes(area), next_command); }
  std::string ret() const { return text_at(read_bytes(area), return_command); }

  // Everything a normal end leaves: code 0, the leaving messages, the way back to
  // formedit, the launcher's program id, no work files.
  // An error box ends without a message.
  void expect_normal_end(const RunResult& r, bool menu_shown, bool message = true) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("key script exhausted"), std::string::npos) << r.err;
    const Snapshot& s = r.last();
    EXPECT_EQ(s.text(23, 0, 27), message ? "Loading Previous Program..." : std::string(27, ' '))
        << s.screen();
    if (menu_shown) {
      EXPECT_EQ(s.text(12, 33, 16), "Exiting print...") << s.screen();
    }
    EXPECT_EQ(next(), formedit_return);
    EXPECT_EQ(read_bytes(area)[program_id], 0xAB);
    // Reports, lists and what the sample text printer printed beside them stay.
    for (auto& f : std::filesystem::directory_iterator(dat)) {
      std::string name = f.path().filename().string();
      std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
      EXPECT_TRUE(name[0] == '.' || ext == ".FRR" || ext == ".TXT" || name.back() == 'Q') << name;
    }
  }

  // The first snapshot that shows text, or nullptr.
  static const Snapshot* shown(const RunResult& r, const std::string& text) {
    for (const Snapshot& s : r.snapshots)
      if (s.contains(text)) return &s;
    return nullptr;
  }
};

TEST_F(Formprint, WithoutTheLauncherItStops) {
  struct Case {
    const char* what;
    std::function<void(Formprint&)> spoil;
    EnvChanges env;
    const char* message;
  } cases[] = {
      {"no area", [](Formprint&) {}, {{"KAVIR_AREA", std::nullopt}}, "MUST RUN WITH KAVIR"},
      {"bad marker", [](Formprint& f) { poke_byte(f.area, 252, 0); }, {}, "MUST RUN WITH KAVIR"},
      {"wrong program", [](Formprint& f) { poke_byte(f.area, program_id, 0xAC); }, {}, "Improper Logon"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_area();
    c.spoil(*this);
    RunResult r = formprint({"TEST.FRR"}, "x{Enter}", c.env);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const Snapshot& s = r.last();
    EXPECT_EQ(s.text(23, 0, int(std::string(c.message).size())), c.message);
    EXPECT_EQ(s.text(24, 0, 21), "Hit RETURN when ready");
  }
}

TEST_F(Formprint, WithoutAReportItGoesBack) {
  RunResult r = formprint({}, "");
  expect_normal_end(r, false);
}

TEST_F(Formprint, MainMenuAndF3LeaveTheReturnCommand) {
  RunResult r = formprint({"TEST.FRR"}, "{dump}{F3}{dump}N{F3}{Enter}");
  expect_normal_end(r, true);
  const Snapshot* menu = shown(r, "*** MAIN PRINT-MENU [2000 Form] ***");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->find("*** MAIN PRINT-MENU [2000 Form] ***").first, 0);
  const Snapshot* ask = shown(r, "Do you want to stop. Y/N <Y> _");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->find("Do you want to stop. Y/N <Y> _"), std::make_pair(24, 0));
}

TEST_F(Formprint, ErrorBoxesEndTheProgram) {
  struct Case {
    const char* what;
    std::function<void(Formprint&)> spoil;
    const char* text;
  } cases[] = {
      {"no PAK", [](Formprint& f) { std::filesystem::remove(f.pak + "2000-A.PAK"); },
       "ERROR: No find ?0.PAK or ?-A.PAK."},
      {"misc marker", [](Formprint& f) { poke_byte(f.area, misc + 1, 'X'); },
       "ERROR: p_init() Incorrect kavir.com."},
      {"misc end", [](Formprint& f) { poke_byte(f.area, misc + 13 + 3 + 256, 'X'); },
       "ERROR: p_init() Incorrect kavir.com. No find :END:."},
      {"bad state line", [](Formprint&) {}, "ERROR: ck_stateline() oversized."},
      {"no printer table", [](Formprint& f) { std::filesystem::remove(f.pak + "vork.pcd"); },
       "ERROR: loadpaper() Paper file [C:\\KAVIR\\PAK\\vork.pcd] not found."},
      {"bad printer table", [](Formprint& f) { write_file(f.pak + "vork.pcd", "V 120188\nN 1\n"); },
       "ERROR: Wrong number of number tokens. {L2 [C:\\KAVIR\\PAK\\vork.pcd]}."},
      // Every PAK's head is read at start-up, not only when its item is printed.
      {"wrong PAK version", [](Formprint& f) { write_file(f.pak + "2000-E.PAK", "V 010190\nT x\n"); },
       "ERROR: Wrong file version. {L1 [C:\\KAVIR\\PAK\\2000-E.PAK]}."},
      {"bad PAK head", [](Formprint& f) { write_file(f.pak + "2000-C.PAK", "V 120188\nT x\nC 12\n"); },
       "ERROR: Wrong line type. {L3 [C:\\KAVIR\\PAK\\2000-C.PAK]}."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_area();
    write_file(pak + "2000-A.PAK", tiny_pak);
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/data/pak/vork.pcd", pak + "vork.pcd",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(pak + "2000-C.PAK");
    std::filesystem::remove(pak + "2000-E.PAK");
    c.spoil(*this);
    std::vector<std::string> args = {"TEST.FRR"};
    if (std::string(c.what) == "bad state line") args.push_back("C~" + std::string(80, 'x'));
    // Only RETURN (or Ctrl-V) closes the box: the other keys beep.
    RunResult r = formprint(args, "{dump}xy{Enter}");
    expect_normal_end(r, false, false);
    const Snapshot* box = shown(r, c.text);
    ASSERT_NE(box, nullptr) << r.last().screen();
    EXPECT_EQ(box->find(c.text), std::make_pair(11, 6));
    EXPECT_EQ(box->find(" Error Message ").first, 10);
    EXPECT_EQ(box->find(" Press RETURN to continue ").first, 12);
    EXPECT_EQ(shown(r, "MAIN PRINT-MENU"), nullptr);
    if (std::string(c.what) == "wrong PAK version") {
      EXPECT_EQ(box->row(0).substr(0, 22), "Print version: 120188 ");
      EXPECT_EQ(box->row(3).substr(0, 10), "    ??????");
    }
  }
}

TEST_F(Formprint, AWarningLetsTheProgramGoOn) {
  RunResult r = formprint({"TEST.FRR", "X~1"}, "{dump}{Enter}{dump}{F3}Y");
  expect_normal_end(r, true);
  const Snapshot* box = shown(r, "WARNING: Bad argv[2] <X~1>.");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->contains(" Warning Message "));
  EXPECT_NE(shown(r, "MAIN PRINT-MENU"), nullptr);
}

TEST_F(Formprint, ReportsThatCannotBeUsedAreSkipped) {
  // A report of an older version that cannot be converted, built byte by byte.
  std::string old(128, '\0');
  old.replace(0, 4, "FRR:");
  old[6] = 2;
  write_file(dat + "OLD.FRR", old + "\x1a");
  RunResult r = formprint({"OLD.FRR"}, "{dump}x");
  expect_normal_end(r, false);
  const Snapshot* note = shown(r, "First Run Maint to Convert Old FRR File (OLD.FRR).");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->find("First Run Maint").first, 23);
  EXPECT_EQ(note->find(" SETTING UP PRINT DATA... "), std::make_pair(10, 27));
  EXPECT_EQ(note->text(22, 56, 17), "Version:  1.63.??");
  EXPECT_EQ(shown(r, "MAIN PRINT-MENU"), nullptr);
  std::filesystem::remove(dat + "OLD.FRR");

  RunResult missing = formprint({"NONE.FRR"}, "");
  expect_normal_end(missing, false);
  EXPECT_EQ(shown(missing, "MAIN PRINT-MENU"), nullptr);
}

// A name that cannot be a report file as given is refused before any file is made: a
// device name would send the swap file and the report to the printer.
TEST_F(Formprint, NamesThatAreNoReportFileAreRefused) {
  struct Case { std::string name, said; };
  const std::string long_name(300, 'L');
  const Case cases[] = {
      {"PRN.FRR", "Report Name PRN.FRR Is a Device Name."},
      {"lpt1", "Report Name lpt1 Is a Device Name."},
      {"A B.FRR", "Report Name A B.FRR Holds a Blank."},
      {long_name + ".FRR", "Report Name " + long_name.substr(0, 40) + "... Does Not Fit in a Path."},
  };
  std::string spool = home.file("prn.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    RunResult r = formprint({c.name}, "{dump}{Enter}", {{"KAVIR_DEV_PRN", spool}, {"TMPDIR", home.path}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    ASSERT_FALSE(r.snapshots.empty());
    EXPECT_EQ(r.snapshots[0].text(23, 0, int(c.said.size())), c.said) << r.snapshots[0].screen();
    EXPECT_FALSE(file_exists(spool)) << "the printer was written to";
    EXPECT_FALSE(file_exists(home.file("c/KAVIR/DAT/A.S$$")));
  }
}

TEST_F(Formprint, TheDefaultsReportLivesInTheDefaultsDirectory) {
  std::filesystem::copy_file(dat + "TEST.FRR", def + "DEFAULTS.FRR");
  RunResult r = formprint({"Defaults.FRR"}, "{dump}{F3}Y");
  expect_normal_end(r, true);
  EXPECT_NE(shown(r, "MAIN PRINT-MENU"), nullptr);
  std::filesystem::copy_file(dat + "TEST.FRR", dat + "DEFAULTS.FRR");
  std::filesystem::remove(def + "DEFAULTS.FRR");
  RunResult in_dat = formprint({"DEFAULTS.FRR"}, "");
  expect_normal_end(in_dat, false);
  EXPECT_EQ(shown(in_dat, "MAIN PRINT-MENU"), nullptr);
}

// The screen swap file beside the report cannot be made (its creation or its first
// write fails): exit code 255 and the message, waiting for RETURN.
TEST_F(Formprint, NoSwapFileNoPrint) {
  for (const char* at : {"1", "2"}) {
    SCOPED_TRACE(at);
    RunResult r = formprint({"TEST.FRR"}, "x{Enter}",
                            {{"KAVIR_FAIL_AT", at}, {"TEMP", std::nullopt}, {"KAVIR_EMS_PAGES", "0"}});
    EXPECT_EQ(r.exit_code, 255) << r.err;
    EXPECT_EQ(r.last().text(23, 0, 34), "Unable to Create Report Swap File.") << r.last().screen();
    EXPECT_EQ(r.last().text(24, 0, 21), "Hit RETURN when ready");
    EXPECT_FALSE(file_exists(dat + "TEST.S$$"));
    EXPECT_EQ(next(), formedit_return);
  }
  // A TEMP directory takes the swap file instead; nothing is left behind there either.
  write_file(home.file("c/TMP/.keep"), "");
  RunResult r = formprint({"TEST.FRR"}, "{F3}Y", {{"TEMP", "C:\\TMP"}, {"KAVIR_EMS_PAGES", "0"}});
  expect_normal_end(r, true);
  EXPECT_FALSE(file_exists(home.file("c/TMP/TEST.S$$")));
  // When TEMP fails, the swap file goes beside the report and the run goes on.
  RunResult fallback = formprint({"TEST.FRR"}, "{F3}Y",
                                 {{"TEMP", "C:\\TMP"}, {"KAVIR_EMS_PAGES", "0"}, {"KAVIR_FAIL_AT", "1"}});
  expect_normal_end(fallback, true);
}

// A restart: the key macro and two F3 keys drive the menu, so no key is typed.
TEST_F(Formprint, StateLinesResumeAndReturn) {
  const std::string line = "~A1~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";
  RunResult c = formprint({"TEST.FRR", "C" + line}, "");
  expect_normal_end(c, true);

  // 'J' names the program to go back to; it becomes the return and the next command.
  poke_text(area, return_command, "SOMEWHERE.EXE");
  // The run's stop key check takes typed keys and throws them away: the menu's keys wait
  // until it asks for them.
  RunResult j = formprint({"TEST.FRR", "j" + line, "P:\\FORMEDIT.EXE", "TEST.FRR"}, "{idle}{F3}Y");
  expect_normal_end(j, true);
  EXPECT_EQ(ret(), formedit_return);

  // A bare "F" without a stored state line: the menu just waits for the user.
  RunResult f = formprint({"TEST.FRR", "F"}, "{F3}{F3}");
  expect_normal_end(f, true);

  // 'K' replays the keys only (here a RETURN, which prints item A) and restores nothing.
  RunResult k = formprint({"TEST.FRR", "K~^"}, "{idle}{F3}{Enter}");
  expect_normal_end(k, true);
}

// A state line with the trace flag lists the arguments and waits for RETURN; the replayed
// keys are still there for the menu afterwards (only an item is chosen: a print run would
// show its trace).
TEST_F(Formprint, TraceListsTheArguments) {
  const std::string line = "C~A~0101NF1F01TN0000FFFF~1~130~F000100~FT~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";
  RunResult r = formprint({"TEST.FRR", line}, "{dump}x{Enter}");
  expect_normal_end(r, true);
  const Snapshot* list = shown(r, "argv[1] <TEST.FRR>");
  ASSERT_NE(list, nullptr) << r.last().screen();
  EXPECT_EQ(list->text(1, 0, 18), "argv[1] <TEST.FRR>");
  const std::string arg2 = "argv[2] <" + line + ">";
  EXPECT_EQ(list->text(2, 0, 80) + list->text(3, 0, int(arg2.size()) - 80), arg2);
  EXPECT_EQ(list->text(24, 65, 14), "* Hit RETURN *");
}

// Either debug switch turns the trace on when a state line is restored.
TEST_F(Formprint, DebugSwitchesTurnTheTraceOn) {
  const std::string line = "C~A~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";
  for (const char* name : {"DIAG_MODE", "FPDEBUG"}) {
    SCOPED_TRACE(name);
    RunResult r = formprint({"TEST.FRR", line}, "{dump}x{Enter}", {{name, "1"}});
    expect_normal_end(r, true);
    EXPECT_NE(shown(r, "argv[1] <TEST.FRR>"), nullptr);
  }
  RunResult quiet = formprint({"TEST.FRR", line}, "");
  expect_normal_end(quiet, true);
}

// 'F' takes the state line the report keeps in its header before the one given.
TEST_F(Formprint, AStoredStateLineIsResumed) {
  const std::string stored = "F~A~0101NF1F01TN0000FFFF~1~130~F000100~FT~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";
  poke_text(dat + "TEST.FRR", 33, stored);
  RunResult r = formprint({"TEST.FRR", "F"}, "{dump}x{Enter}");
  expect_normal_end(r, true);
  // The stored line has the trace flag: the arguments are listed.
  EXPECT_NE(shown(r, "argv[2] <F>"), nullptr);
}

TEST_F(Formprint, AListPrintsEveryUnmarkedReportAndClearsTheMarks) {
  std::filesystem::copy_file(dat + "TEST.FRR", dat + "SECOND.FRR");
  const std::string list = std::string("TEST.FRR\n") + char(0x80 | 'S') + "ECOND.FRR\nSECOND.FRR\n";
  write_file(dat + "RUN.LSQ", list);
  const std::string after = "TEST.FRR\nSECOND.FRR\nSECOND.FRR\n";
  // Without a state line each report gets the default one, which leaves by itself.
  RunResult r = formprint({"RUN.LSQ"}, "");
  expect_normal_end(r, true);
  EXPECT_EQ(read_file(dat + "RUN.LSQ"), after);
  // With a bare "F" each report's menu waits: exactly two reports are printed.
  write_file(dat + "RUN.LSQ", list);
  RunResult f = formprint({"RUN.LSQ", "F"}, "{F3}Y{F3}Y");
  expect_normal_end(f, true);
  EXPECT_EQ(read_file(dat + "RUN.LSQ"), after);
  std::filesystem::remove(dat + "SECOND.FRR");
}

// Empty lines of a list are passed over in every memory mode: no swap file is made for
// them and they are never marked.
TEST_F(Formprint, EmptyLinesOfAListAreSkipped) {
  std::filesystem::copy_file(dat + "TEST.FRR", dat + "SECOND.FRR");
  const std::string list = "TEST.FRR\n\n  \r\nSECOND.FRR\n";
  for (const char* ems : {"64", "0"}) {
    SCOPED_TRACE(std::string("KAVIR_EMS_PAGES=") + ems);
    write_file(dat + "RUN.LSQ", list);
    RunResult r = formprint({"RUN.LSQ", "F"}, "{F3}Y{F3}Y",
                            {{"KAVIR_EMS_PAGES", ems}, {"TEMP", std::nullopt}});
    expect_normal_end(r, true);
    EXPECT_EQ(read_file(dat + "RUN.LSQ"), list);
  }
  std::filesystem::remove(dat + "SECOND.FRR");
}

// A list run that stops (here: the swap file of the second report cannot be made, as its
// directory is missing) takes off every mark it set, so that the next run of the list
// skips no report that was never printed.
TEST_F(Formprint, AListRunThatStopsTakesItsMarksOff) {
  const std::string list = "TEST.FRR\nNOWHERE\\SECOND.FRR\n";
  write_file(dat + "RUN.LSQ", list);
  RunResult r = formprint({"RUN.LSQ", "F"}, "{dump}{F3}Y{dump}{Enter}",
                          {{"KAVIR_EMS_PAGES", "0"}, {"TEMP", std::nullopt}});
  EXPECT_EQ(r.exit_code, 255) << r.err;
  ASSERT_GE(r.snapshots.size(), 2u);
  EXPECT_TRUE(r.snapshots[0].contains("*** MAIN PRINT-MENU [2000 Form] ***")) << r.snapshots[0].screen();
  EXPECT_EQ(r.snapshots[1].text(23, 0, 34), "Unable to Create Report Swap File.")
      << r.snapshots[1].screen();
  EXPECT_EQ(read_file(dat + "RUN.LSQ"), list);
}

}  // namespace
