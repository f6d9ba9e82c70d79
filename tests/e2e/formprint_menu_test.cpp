// formprint's menus as the user meets them: the main menu's print run, infinite copies
// and the stop key, the single page menu's screens, the configuration menu, build-a-PAK,
// the print queue, and a run that exits for a program and resumes afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

constexpr size_t next_command = 0, return_command = 126;
const std::string formedit_return = "P:\\FORMEDIT.EXE TEST.FRR";
// The stop key check takes typed keys during a run and throws them away: the keys meant
// for the menu after a run wait until the menu asks for one.
const std::string idle = "{idle}";

// Printer 1 writes to a file and marks its initialisation, reset and stop commands;
// printer 2 is the PRN device. Paper type 1 (the second paper name) is printer 1's.
std::string printer_table(const std::string& settings) {
  std::string t = "V 120188\nN 1 0 1 1\nN 2 0 2 2\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n*\n";
  t += settings + "*\n";
  t += "T File printer\nT C:\\KAVIR\\DAT\\OUT.TXT\nC \"<init>\"\nC \"<reset>\"\nC \"\"\nC \"\"\n"
       "C 12\nC 13 10\nC \"<stop>\"\nC \"\"\nC \"N\"\nC \"\"\nC \"\"\nN 88 0 1 0\n*\n";
  t += "T Device printer\nT PRN\n";
  for (int i = 0; i < 11; i++) t += "C \"\"\n";
  t += "N 88 0 1 0\n*\n*\n";
  t += "T Plain\nT File media\nT Printer\n*\n*\nT Manual\n*\nT Paper one\nT Paper two\n*\n";
  return t;
}
const std::string plain_settings = "T F\nT 1\nT N\nT N\nT N\n";

// A PAK of blocks; each block prints its text ("C" line) on paper type 1.
std::string pak_of(const std::vector<std::string>& blocks) {
  std::string t = "V 071387\n";
  for (const std::string& b : blocks) t += b + "\n";
  return t;
}
std::string block(const std::string& title, const std::string& text, int ord = 1, char type = 'T') {
  return std::string(1, type) + " " + title + "\nN " + std::to_string(ord) + " 1 0 0 1\nC \"" + text +
         "\"\n*";
}

struct FormprintMenu : ::testing::Test {
  TempDir home;
  std::string area = home.file("area.bin");
  std::string dat = home.file("c/KAVIR/DAT/"), pak = home.file("c/KAVIR/PAK/");
  std::string out = dat + "OUT.TXT";

  void SetUp() override {
    fresh_area();
    write_file(dat + ".keep", "");
    write_file(pak + "2000-A.PAK", pak_of({block("Page one", "hello")}));
    write_file(pak + "vork.pcd", printer_table(plain_settings));
    RunResult r = run(FORMEDIT_BIN, {"TEST.FRR"}, env(), "{F3}Y");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    fresh_area();
  }

  void fresh_area() {
    RunResult r = run(KAVIR_BIN, {"area", area}, {{"KAVIR_HOME", home.path}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    poke_text(area, next_command, "P:\\FORMPRINT.EXE TEST.FRR");
    poke_text(area, return_command, formedit_return);
  }

  EnvChanges env() const {
    return {{"KAVIR_AREA", area},
            {"KAVIR_DRIVE_C", home.file("c")},
            {"KAVIR_HOME", home.path},
            {"KAVIR_DEV_PRN", home.file("prn.txt")},
            {"KAVIR_DATE", "2024-05-14"}};
  }

  RunResult formprint(const std::vector<std::string>& args, const std::string& keys) {
    return run(FORMPRINT_BIN, args, env(), keys);
  }

  std::string next() const { return text_at(read_bytes(area), next_command); }
  std::string ret() const { return text_at(read_bytes(area), return_command); }

  void expect_left(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("key script exhausted"), std::string::npos) << r.err;
    EXPECT_EQ(r.last().text(12, 33, 16), "Exiting print...") << r.last().screen();
    EXPECT_EQ(next(), formedit_return);
  }

  static const Snapshot* shown(const RunResult& r, const std::string& text) {
    for (const Snapshot& s : r.snapshots)
      if (s.contains(text)) return &s;
    return nullptr;
  }
};

// RETURN stands for the default copies number: item A once, from its printer's
// initialisation to its reset; F3 goes back through the return command.
TEST_F(FormprintMenu, ReturnPrintsTheSelectedItemOnce) {
  RunResult r = formprint({"TEST.FRR"}, "{dump}{Enter}" + idle + "{dump}{F3}Y");
  expect_left(r);
  EXPECT_EQ(read_file(out), "<init>hello<reset>");
  const Snapshot* menu = shown(r, "MAIN PRINT-MENU");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->find("Print:"), std::make_pair(4, 3));
  EXPECT_EQ(menu->text(4, 10, 10), "A Page one");
  EXPECT_EQ(menu->text(5, 10, 36), "B Single page menu for above item A.");
  EXPECT_EQ(menu->find("Enter: _        A-B Select PAK"), std::make_pair(15, 3));
  EXPECT_EQ(menu->find("When file media ready, press RETURN to process selected PAK."), std::make_pair(14, 10));
  EXPECT_EQ(menu->find("CURRENT PRINTER CONFIGURATION"), std::make_pair(17, 3));
  EXPECT_EQ(menu->text(18, 5, 35), "1 File printer / Manual / Paper two");
  EXPECT_EQ(menu->find("Order NORM"), std::make_pair(3, 39));
  // Afterwards the menu says where the output went.
  const Snapshot* after = shown(r, "Printed to C:\\KAVIR\\DAT\\OUT.TXT");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->find("Printed to").first, 14);
}

// ALT-0 prints until 'P' and its confirmation stop it: the printer's stop command runs,
// and the next run is not stopped by the old stop.
TEST_F(FormprintMenu, InfiniteCopiesStopWithPAndTheNextRunPrints) {
  RunResult r = formprint({"TEST.FRR"}, "{Alt-0}~~~~P{dump}Y{dump}" + idle + "1" + idle + "{F3}Y");
  expect_left(r);
  std::string text = read_file(out);
  const std::string second = "<init>hello<reset>";
  ASSERT_GT(text.size(), second.size());
  EXPECT_EQ(text.substr(text.size() - second.size()), second);
  std::string first = text.substr(0, text.size() - second.size());
  EXPECT_EQ(first.substr(0, 11), "<init>hello");
  EXPECT_EQ(first.substr(first.size() - 13), "<stop><reset>");
  const Snapshot* ask = shown(r, "STOP PRINTING KEY HIT");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->find("STOP PRINTING KEY HIT"), std::make_pair(24, 35));
  EXPECT_EQ(ask->find("Do you want to stop. Y/N <Y> _"), std::make_pair(24, 0));
  EXPECT_EQ(ask->find("PRINTING COPY "), std::make_pair(15, 3));
  EXPECT_EQ(ask->find("Inf copies"), std::make_pair(3, 12));
  EXPECT_NE(shown(r, "Stopped; printed so far to C:\\KAVIR\\DAT\\OUT.TXT"), nullptr);
}

// Printed on a device, the note says where that device writes on this machine.
TEST_F(FormprintMenu, TheNoteNamesWhereADeviceWrites) {
  RunResult r = formprint({"TEST.FRR"}, "SP2{Esc}1" + idle + "{dump}{F3}Y");
  expect_left(r);
  EXPECT_EQ(read_file(home.file("prn.txt")), "hello");
  EXPECT_NE(shown(r, "Printed to PRN (" + home.file("prn.txt") + ")"), nullptr) << r.last().screen();
}

// Thirty pages: two menu screens, 'A'..'Z' in two columns and 'A'..'D'; PgUp on the first
// goes round to the second, where 'B' is the 28th page.
TEST_F(FormprintMenu, ThirtyPagesMakeTwoMenuScreens) {
  std::vector<std::string> blocks;
  for (int i = 1; i <= 30; i++) blocks.push_back(block("Page " + std::to_string(i), "p" + std::to_string(i) + ";"));
  write_file(pak + "2000-A.PAK", pak_of(blocks));
  RunResult r = formprint({"TEST.FRR"}, "B{Enter}{dump}{PgUp}{dump}B{dump}1" + idle + "{Esc}{F3}Y");
  expect_left(r);
  EXPECT_EQ(read_file(out), "<init>p28;<reset>");
  ASSERT_GE(r.snapshots.size(), 3u);
  const Snapshot& one = r.snapshots[0];
  EXPECT_EQ(one.find("*** SINGLE PAGE PRINT-MENU [2000 Form] ***").first, 0);
  EXPECT_EQ(one.text(6, 2, 8), "A Page 1");
  EXPECT_EQ(one.text(18, 2, 9), "M Page 13");
  EXPECT_EQ(one.text(6, 42, 9), "N Page 14");
  EXPECT_EQ(one.text(18, 42, 9), "Z Page 26");
  EXPECT_EQ(one.find("Menu screen 1 of 2"), std::make_pair(19, 19));
  EXPECT_EQ(one.find("Selected:   0 out of  30"), std::make_pair(19, 44));
  EXPECT_EQ(one.text(22, 1, 24), "Enter: _  A-Z PgUp/Dn Se");
  const Snapshot& two = r.snapshots[1];
  EXPECT_EQ(two.find("Menu screen 2 of 2"), std::make_pair(19, 19));
  EXPECT_EQ(two.text(22, 13, 1), "D");
  EXPECT_EQ(two.text(6, 2, 9), "A Page 27");
  EXPECT_EQ(two.text(7, 42, 9), "D Page 30");
  const Snapshot& picked = r.snapshots[2];
  EXPECT_EQ(picked.find("Selected:   1 out of  30"), std::make_pair(19, 44));
}

// Choosing a printer turns configuration checking off; copies, stage and order change.
TEST_F(FormprintMenu, TheConfigurationMenu) {
  RunResult r = formprint({"TEST.FRR"}, "S{dump}P2{dump}C3SO{dump}{Esc}{dump}{F3}Y");
  expect_left(r);
  ASSERT_GE(r.snapshots.size(), 4u);
  const Snapshot& menu = r.snapshots[0];
  EXPECT_EQ(menu.find("*** CONFIGURATION PRINT-MENU [2000 Form] ***").first, 0);
  EXPECT_EQ(menu.find("MODIFY CONFIGUATION MENU:"), std::make_pair(11, 3));
  EXPECT_EQ(menu.find("P.........Change current selected printer."), std::make_pair(14, 3));
  EXPECT_EQ(menu.find("C.........Change default copies number."), std::make_pair(15, 3));
  EXPECT_EQ(menu.find("_ Your choice?"), std::make_pair(21, 3));
  EXPECT_FALSE(menu.contains("Config LOCKED"));
  EXPECT_EQ(r.snapshots[1].find("Config LOCKED"), std::make_pair(10, 24));
  const Snapshot& changed = r.snapshots[2];
  EXPECT_EQ(changed.find("Copies 3"), std::make_pair(10, 70));
  EXPECT_EQ(changed.find("Stage DRAFT"), std::make_pair(10, 57));
  EXPECT_EQ(changed.find("Order INV "), std::make_pair(10, 39));
  const Snapshot& main = r.snapshots[3];
  EXPECT_EQ(main.find("Config LOCKED"), std::make_pair(3, 24));
  EXPECT_EQ(main.find("Press RETURN to process selected PAK."), std::make_pair(14, 10));
  EXPECT_EQ(main.text(1, 5, 3), "PRN");
}

// Build-a-PAK under inverse order writes the selected and hidden pages in the order of the
// original file, titled with the date; the new item C loads it and prints it.
TEST_F(FormprintMenu, BuildAPakWritesThePagesInFileOrder) {
  write_file(pak + "2000-A.PAK", pak_of({block("one", "1", 1), block("setup", "h", 2, 'H'), block("two", "2", 3),
                                         block("three", "3", 4)}));
  // Order inverse: three (A), two (B), one (C) on the menu; A and C are chosen.
  RunResult r = formprint({"TEST.FRR"}, "SO{Esc}B{Enter}AC{Alt-B}{dump}YMine{Enter}{Esc}{dump}C1" + idle + "{F3}Y");
  expect_left(r);
  EXPECT_EQ(read_file(pak + "2000-C.PAK"),
            "V 071387\n\n  THIS CUSTOM PAK MADE BY BUILD-PAK FROM PRINT.\n\n"
            "T [CUSTOM 5-14-24] Mine\n\nN 1 1 0 0 1\nC 49 \n*\n\n"
            "H setup\nN 2 1 0 0 1\nC 104 \n*\n\n"
            "T three\nN 4 1 0 0 1\nC 51 \n*\n\n");
  // Printed in inverse order again.
  EXPECT_EQ(read_file(out), "<init>3h1<reset>");
  const Snapshot* ask = shown(r, "BUILD CUSTOM PAK: ");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->find("BUILD CUSTOM PAK: "), std::make_pair(21, 3));
  EXPECT_EQ(ask->find("C:\\KAVIR\\PAK\\2000-C.PAK"), std::make_pair(21, 21));
  const Snapshot* main = shown(r, "C [CUSTOM 5-14-24] Mine");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->text(7, 10, 36), "D Single page menu for above item C.");
}

// With queuing on, a run saves the report, runs the queue PAK once and prints nothing.
TEST_F(FormprintMenu, QueuingRunsTheQueuePakOnce) {
  write_file(pak + "2000-Q.PAK", pak_of({"T queue\nN 1 1 0 0 1\nE C:\\KAVIR\\DAT\\Q.TXT queued\n*"}));
  write_file(pak + "2000-A.PAK", pak_of({block("Page one", "hello"), block("Page two", "again")}));
  // formedit left the report on the invoice (Menu B, section K): the queue's save keeps it.
  poke_byte(dat + "TEST.FRR", 18, 1);
  poke_byte(dat + "TEST.FRR", 19, 'K');
  poke_byte(dat + "TEST.FRR", 20, 1);
  RunResult r = formprint({"TEST.FRR"}, "SQ{Esc}{dump}3" + idle + "{F3}Y");
  expect_left(r);
  EXPECT_EQ(read_file(dat + "Q.TXT"), "queued\r\n");
  EXPECT_FALSE(file_exists(out));
  EXPECT_EQ(r.snapshots[0].find("Q ON"), std::make_pair(3, 51));
  std::vector<uint8_t> saved = read_bytes(dat + "TEST.FRR");
  ASSERT_GT(saved.size(), 128u);
  EXPECT_EQ(text_at(saved, 33).substr(0, 2), "Q~") << "saved with the queue's state line";
  EXPECT_EQ(saved[18], 1);
  EXPECT_EQ(saved[19], 'K');
  EXPECT_EQ(saved[20], 1);
}

// A PAK that runs a program by leaving formprint: the program becomes the next command,
// formprint with a 'J' state line the return command.
TEST_F(FormprintMenu, AProgramRunLeavesTheRestartCommand) {
  for (char type : {'O', 'R', 'W', 'Z'}) {
    SCOPED_TRACE(type);
    fresh_area();
    std::filesystem::remove(out);
    write_file(pak + "2000-A.PAK",
               pak_of({"T one\nN 1 1 0 0 1\nC \"before\"\n" + std::string(1, type) + " PROG.EXE arg\nC \"after\"\n*"}));
    RunResult r = formprint({"TEST.FRR"}, "{Enter}");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(next(), "PROG.EXE arg");
    EXPECT_EQ(ret().substr(0, 28), "formprint.exe TEST.FRR J~A1~");
    EXPECT_EQ(ret().substr(ret().size() - formedit_return.size() - 1), " " + formedit_return);
    EXPECT_EQ(read_file(out), "<init>before");
  }
}

// Started again with the return command, formprint carries on after the program run with
// the copy it was printing: two copies through two restarts print each part twice.
TEST_F(FormprintMenu, ARestartResumesWithTheCopyCounter) {
  write_file(pak + "2000-A.PAK", pak_of({"T one\nN 1 1 0 0 1\nC \"before;\"\nR PROG.EXE\nC \"after;\"\n*"}));
  auto restart_args = [this] {
    std::istringstream words(ret());
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    args.erase(args.begin());   // formprint.exe
    return args;
  };
  RunResult first = formprint({"TEST.FRR"}, "2");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_EQ(next(), "PROG.EXE");
  RunResult second = formprint(restart_args(), "");
  ASSERT_EQ(second.exit_code, 0) << second.err;
  ASSERT_EQ(next(), "PROG.EXE");
  EXPECT_NE(ret().find("J~A2~"), std::string::npos) << ret();
  RunResult third = formprint(restart_args(), idle + "{F3}Y");
  expect_left(third);
  EXPECT_EQ(read_file(out), "<init>before;after;before;after;<reset>");
}

// A single page print that exits for a program resumes on the page it left, in its
// copy: the chosen pages two and three print once each, page one not at all.
TEST_F(FormprintMenu, ASinglePageRestartResumesOnItsPage) {
  write_file(pak + "2000-A.PAK", pak_of({block("one", "1;"), "T two\nN 2 1 0 0 1\nC \"2a;\"\nR PROG.EXE\nC \"2b;\"\n*",
                                         block("three", "3;", 3)}));
  RunResult first = formprint({"TEST.FRR"}, "B{Enter}BC1");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_EQ(next(), "PROG.EXE");
  // Item B, RETURN into its menu, copies key 1; page index 1 (the second page) in the state.
  EXPECT_EQ(ret().substr(0, 29), "formprint.exe TEST.FRR J~B^1~") << ret();
  std::istringstream words(ret());
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  args.erase(args.begin());   // formprint.exe
  RunResult second = formprint(args, "{idle}{dump}{Esc}{F3}Y");
  expect_left(second);
  EXPECT_EQ(read_file(out), "<init>2a;2b;3;<reset>");
  ASSERT_FALSE(second.snapshots.empty());
  EXPECT_TRUE(second.snapshots[0].contains("*** SINGLE PAGE PRINT-MENU [2000 Form] ***"))
      << second.snapshots[0].screen();
}

// ALT-T tells the versions and keys; the debug sequence (key code 254 and three letters)
// turns debug mode on, which adds its keys to the screen and lets ALT-7 switch the trace.
TEST_F(FormprintMenu, TheInformationScreenAndDebugMode) {
  RunResult r = formprint({"TEST.FRR"}, "{Alt-T}{dump}{Enter}{0x00FE}kvd{Alt-7}{dump}{Alt-T}{dump}{Enter}{F3}Y");
  expect_left(r);
  ASSERT_GE(r.snapshots.size(), 3u);
  const Snapshot& plain = r.snapshots[0];
  EXPECT_EQ(plain.find("Release version: 1.63.??"), std::make_pair(0, 0));
  EXPECT_EQ(plain.find("Compile version: 022792"), std::make_pair(2, 0));
  EXPECT_TRUE(plain.contains("   ALT-0 Infinite copies."));
  EXPECT_FALSE(plain.contains("SPECIAL KEYS:"));
  EXPECT_EQ(plain.find("* Hit RETURN *"), std::make_pair(24, 65));
  const Snapshot& debug = r.snapshots[1];
  EXPECT_EQ(debug.text(3, 1, 1), "T");
  EXPECT_EQ(debug.find("PAK TRACE"), std::make_pair(0, 0));
  EXPECT_TRUE(r.snapshots[2].contains("SPECIAL KEYS:"));
}

}  // namespace
