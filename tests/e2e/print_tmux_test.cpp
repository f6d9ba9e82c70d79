// Printing on a real terminal at 80 x 25: kavir's file selector makes a report, formedit's
// Alt-P hands it to formprint, whose main print menu is drawn as the user sees it;
// RETURN prints, the menu says where the pages went, F3 goes back to formedit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run_support.h"
#include "tmux_support.h"

namespace {

struct PrintTerminal : ::testing::Test {
  TempDir home;
  TmuxSession tmux;

  void SetUp() override {
    if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    // The pane's environment is a clean one: only the installation's home is added.
    ASSERT_TRUE(tmux_start(tmux, shell_quote(KAVIR_BIN), {{"KAVIR_HOME", home.path}}));
    ASSERT_TRUE(tmux_wait_for(tmux, "Reports in C:\\KAVIR\\DAT\\")) << tmux_capture(tmux);
  }

  bool shows(const std::string& text) { return tmux_wait_for(tmux, text, 5000); }

  std::vector<std::string> lines() {
    std::istringstream in(tmux_capture(tmux));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // n characters of screen row r from column c; the frames are code page 437 box
  // characters of three bytes each in the captured UTF-8.
  static std::string cells(const std::string& line, int c, int n) {
    std::u32string u;
    for (size_t i = 0; i < line.size();) {
      unsigned char b = static_cast<unsigned char>(line[i]);
      int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
      for (int k = 1; k < len && i + k < line.size(); k++) cp = (cp << 6) | (line[i + k] & 0x3F);
      u += cp;
      i += len;
    }
    std::string out;
    for (int k = c; k < c + n; k++) {
      char32_t cp = k < int(u.size()) ? u[k] : U' ';
      out += cp < 0x80 ? char(cp) : '?';   // the texts checked are plain ASCII
    }
    return out;
  }
};

TEST_F(PrintTerminal, AltPReturnAndF3FromAFreshInstallation) {
  tmux_send_keys(tmux, {"F2"});
  tmux_send_text(tmux, "TEST");
  tmux_send_keys(tmux, {"Enter"});
  ASSERT_TRUE(shows("AA-1-1")) << tmux_capture(tmux);
  tmux_send_text(tmux, "R-77");
  tmux_send_keys(tmux, {"Enter"});
  ASSERT_TRUE(shows("AA-1-2")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"F1"});
  ASSERT_TRUE(shows("Please Make a Selection")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"M-p"});
  ASSERT_TRUE(shows("*** MAIN PRINT-MENU [2000 Form] ***")) << tmux_capture(tmux);
  ASSERT_TRUE(shows("ALT-H HELP")) << tmux_capture(tmux);

  std::vector<std::string> menu = lines();
  ASSERT_GE(menu.size(), 25u) << tmux_capture(tmux);
  EXPECT_EQ(cells(menu[0], 22, 35), "*** MAIN PRINT-MENU [2000 Form] ***");
  EXPECT_EQ(cells(menu[0], 72, 7), "1.63.??");
  EXPECT_EQ(cells(menu[1], 68, 8), "TEST.FRR");
  EXPECT_EQ(cells(menu[4], 3, 6), "Print:");
  // The stock items: the whole report with its single page menu, the grids with theirs,
  // the invoice and letter, the comments and addenda, the photo pages.
  const char* items[] = {"A The whole review report",          "B Single page menu for above item A.",
                         "C Supplemental market grids",        "D Single page menu for above item C.",
                         "E Invoice and letter of transmittal", "F Comments and addenda",
                         "G Extra photo pages"};
  for (int i = 0; i < 7; i++) EXPECT_EQ(cells(menu[4 + i], 10, int(std::string(items[i]).size())), items[i]);
  EXPECT_EQ(cells(menu[11], 10, 10), std::string(10, ' '));   // no item H
  EXPECT_EQ(cells(menu[14], 10, 60), "When file media ready, press RETURN to process selected PAK.");
  EXPECT_EQ(cells(menu[15], 3, 58), "Enter: _        A-G Select PAK   RETURN Execute   ESC Exit");
  EXPECT_EQ(cells(menu[17], 3, 55), "CURRENT PRINTER CONFIGURATION (PRINTER / FEED / PAPER):");
  EXPECT_EQ(cells(menu[18], 5, 40), "1 Text file / Sheet feeder / Plain paper");
  EXPECT_EQ(cells(menu[19], 5, 42), "2 PRN printer / Sheet feeder / Plain paper");

  tmux_send_keys(tmux, {"Enter"});
  ASSERT_TRUE(shows("Printed to C:\\KAVIR\\DAT\\TEST.TXT")) << tmux_capture(tmux);
  std::vector<std::string> after = lines();
  ASSERT_GE(after.size(), 25u);
  EXPECT_EQ(cells(after[14], 3, 34), "Printed to C:\\KAVIR\\DAT\\TEST.TXT (");
  std::string printed = read_file(home.file("c/KAVIR/DAT/TEST.TXT"));
  EXPECT_EQ(printed.substr(0, 88), std::string(81, ' ') + "R-77\n\n\n") << printed.substr(0, 200);

  tmux_send_keys(tmux, {"F3"});
  ASSERT_TRUE(shows("Do you want to stop. Y/N <Y> _")) << tmux_capture(tmux);
  tmux_send_text(tmux, "Y");
  ASSERT_TRUE(shows("Residential Appraisal Field Review Report")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"F3"});
  ASSERT_TRUE(shows("<Y/N>? Y")) << tmux_capture(tmux);
  tmux_send_text(tmux, "Y");
  ASSERT_TRUE(shows("Reports in C:\\KAVIR\\DAT\\")) << tmux_capture(tmux);
  EXPECT_TRUE(shows("TEST.FRR")) << tmux_capture(tmux);
  tmux_send_keys(tmux, {"Escape"});
  EXPECT_EQ(tmux_wait_exit(tmux), 0) << tmux_capture(tmux);
}

}  // namespace
