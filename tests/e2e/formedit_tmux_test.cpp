// formedit on a real terminal: the keys a terminal sends reach the program as the keys
// they are, the page shows with its frames and colours, and what is typed is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formedit_support.h"
#include "tmux_support.h"

namespace {

struct FormeditTerminal : FormeditTest {
  std::string mas = home.file("c/KAVIR/MAS");
  TmuxSession tmux;

  void SetUp() override {
    if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    write_file(mas + "/.keep", "");
    std::string command = "sh -c " + shell_quote("cd " + shell_quote(mas) + " && exec " +
                                                 shell_quote(FORMEDIT_BIN) + " TEST.FRR");
    // The pane's environment is a clean one: only the area and drive C: are added.
    ASSERT_TRUE(tmux_start(tmux, command, {{"KAVIR_AREA", area}, {"KAVIR_DRIVE_C", drive_c}}));
    ASSERT_TRUE(tmux_wait_for(tmux, "AA-1-1")) << tmux_capture(tmux);
  }

  bool shows(const std::string& text) { return tmux_wait_for(tmux, text, 3000); }
};

TEST_F(FormeditTerminal, KeysFramesAndColours) {
  std::string page = tmux_capture(tmux);
  EXPECT_NE(page.find("┌───"), std::string::npos) << page;   // code page 437 frame
  EXPECT_NE(page.find("*** Subject ***"), std::string::npos);
  // The colour table: colour 3 (frames) is bright white on blue, colour 1 (the
  // insert indicator) the same, the page title yellow.
  std::string colours = tmux_capture(tmux, true);
  EXPECT_NE(colours.find("\x1b[97m\x1b[44m┌"), std::string::npos) << colours.substr(0, 400);
  EXPECT_NE(colours.find("\x1b[93mResidential Appraisal Field Review Report"), std::string::npos);

  // Ctrl-F1 is its own key: on a page outside the grids it does nothing, where F1 would
  // have opened the section menu.
  tmux_send_keys(tmux, {"C-F1"});
  tmux_send_text(tmux, "A-1");
  ASSERT_TRUE(shows("File No.: A-1_")) << tmux_capture(tmux);
  EXPECT_EQ(tmux_capture(tmux).find("Please Make a Selection"), std::string::npos);

  tmux_send_keys(tmux, {"F1"});
  ASSERT_TRUE(shows("Please Make a Selection")) << tmux_capture(tmux);
  EXPECT_NE(tmux_capture(tmux).find("Menu A"), std::string::npos);
  tmux_send_keys(tmux, {"F4"});   // back to where the page was left
  ASSERT_TRUE(shows("AA-1-1")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"S-F1"});
  ASSERT_TRUE(shows("Please Make a Selection")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"NPage"});   // past Menu A: the menu chooser
  ASSERT_TRUE(shows("B. Miscellaneous")) << tmux_capture(tmux);
  tmux_send_text(tmux, "b");
  ASSERT_TRUE(shows("Menu B")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"M-p"});
  ASSERT_EQ(tmux_wait_exit(tmux), 0) << tmux_capture(tmux);
  EXPECT_EQ(next(), "P:\\FORMPRINT.EXE TEST.FRR");
}

TEST_F(FormeditTerminal, FieldsTypedOnTheTerminalAreSaved) {
  tmux_send_text(tmux, "A-1234");
  tmux_send_keys(tmux, {"Enter"});
  tmux_send_text(tmux, "12 Main Street");
  tmux_send_keys(tmux, {"Enter"});
  tmux_send_text(tmux, "Springfield");
  tmux_send_keys(tmux, {"Tab"});   // to the next field of the row
  ASSERT_TRUE(shows("City: Springfield_")) << tmux_capture(tmux);
  std::string page = tmux_capture(tmux);
  EXPECT_NE(page.find("File No.: A-1234_"), std::string::npos) << page;
  EXPECT_NE(page.find("Property Address: 12 Main Street_"), std::string::npos);
  EXPECT_NE(page.find("State: __"), std::string::npos);
  tmux_send_keys(tmux, {"F3"});
  ASSERT_TRUE(shows("Are you sure <Y/N>? Y")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"Enter"});   // the default answer
  ASSERT_EQ(tmux_wait_exit(tmux), 0) << tmux_capture(tmux);
  EXPECT_EQ(next(), "starlo.exe");

  RunResult dump = run(FORMTOOL_BIN, {"dump", report});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find("AA-1-1\tA-1234\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("AA-1-2\t12 Main Street\n"), std::string::npos);
  EXPECT_NE(dump.out.find("AA-1-3\tSpringfield\n"), std::string::npos);
}

// A paste is typed in whole: its line breaks are the field's Enter, and a legal
// description longer than the old 64-key type-ahead keeps every character.
TEST_F(FormeditTerminal, PastedTextIsTypedInWhole) {
  std::string legal;
  for (int i = 0; legal.size() < 150; i++) legal += "Lot " + std::to_string(i) + " of Block 9, ";
  legal.resize(150);
  tmux_paste(tmux, "A-77\n12 Main Street\nSpringfield\nIL\n62701\n");
  ASSERT_TRUE(shows("AA-1-6")) << tmux_capture(tmux);
  tmux_paste(tmux, legal);
  tmux_send_keys(tmux, {"Enter"});
  ASSERT_TRUE(shows("AA-1-7")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"F3"});
  ASSERT_TRUE(shows("Are you sure <Y/N>? Y")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"Enter"});
  ASSERT_EQ(tmux_wait_exit(tmux), 0) << tmux_capture(tmux);

  RunResult dump = run(FORMTOOL_BIN, {"dump", report});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find("AA-1-1\tA-77\nAA-1-2\t12 Main Street\nAA-1-3\tSpringfield\n"
                          "AA-1-4\tIL\nAA-1-5\t62701\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("AA-1-6\t" + legal + "\n"), std::string::npos) << dump.out;
}

// Keys typed while the terminal is too small wait until the page can be seen again: the
// F3 typed then does not end the program behind the notice, and both act once it grows.
TEST_F(FormeditTerminal, KeysWaitWhileTheTerminalIsTooSmall) {
  tmux_resize(tmux, 60, 20);
  ASSERT_TRUE(shows("Terminal too small: 60 x 20.")) << tmux_capture(tmux);
  tmux_send_text(tmux, "HELD");
  tmux_send_keys(tmux, {"F3", "Enter"});
  EXPECT_EQ(tmux_wait_exit(tmux, 800), -1) << "ended behind the notice";
  EXPECT_NE(tmux_capture(tmux).find("Terminal too small"), std::string::npos);
  tmux_resize(tmux, 80, 25);
  ASSERT_EQ(tmux_wait_exit(tmux), 0) << tmux_capture(tmux);
  EXPECT_EQ(next(), "starlo.exe");
  RunResult dump = run(FORMTOOL_BIN, {"dump", report});
  EXPECT_NE(dump.out.find("AA-1-1\tHELD\n"), std::string::npos) << dump.out;
}

}  // namespace
