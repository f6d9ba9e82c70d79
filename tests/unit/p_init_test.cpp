// The per-report set-up of formprint: the PAK head of every menu item (title, printer,
// the single page menu texts, a client's own PAK for item C) and the print offset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "console/session_block.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/pak.h"
#include "formprint/printer.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

fs::path root;
SessionBlock block;

struct PInit : ::testing::Test {
  static void SetUpTestSuite() {
    root = fs::temp_directory_path() / ("p_init_test." + std::to_string(std::random_device()()));
    fs::remove_all(root);
    fs::create_directories(root / "c" / "PAK");
    setenv("KAVIR_DRIVE_C", (root / "c").c_str(), 1);
    std::ofstream(root / "keys.txt");
    setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    plat_init();
  }
  static void TearDownTestSuite() { fs::remove_all(root); }
  void SetUp() override {
    memset(&block, 0, sizeof block);
    memcpy(block.ReportExt, "FRR", 4);
    memcpy(block.paths[PAKPATH].drive, "C:", 3);
    memcpy(block.paths[PAKPATH].dir, "\\PAK\\", 6);
    // The launcher's misc data: marker, size 256, the data, end marker.
    const char marker[] = ":VORK:022792";
    memcpy(block.misc_data, marker, sizeof marker);
    block.misc_data[sizeof marker] = 0;
    block.misc_data[sizeof marker + 1] = 1;
    memcpy(block.misc_data + sizeof marker + 2 + 256, ":END:", 6);
    session = &block;
    snprintf(report_file_name, sizeof report_file_name, "%s", "TEST.FRR");
    memset(person_numbers, 0, sizeof person_numbers);
    reset_print_state(&st, &pr);
    pak_services_reset();
    install_printer_services();
    for (auto& f : fs::directory_iterator(root / "c" / "PAK")) fs::remove(f.path());
    for (const char* f : {"2000-A.PAK", "2000-C.PAK", "2000-E.PAK", "2000-F.PAK", "2000-G.PAK",
                          "2000-Q.PAK", "vork.pcd"})
      fs::copy_file(fs::path(STOCK_PAK_DIR) / f, root / "c" / "PAK" / f);
  }
  void write(const char* name, const std::string& text) { std::ofstream(root / "c" / "PAK" / name) << text; }
};

TEST_F(PInit, EveryItemTakesItsPaksHead) {
  p_init("C:\\TEST.FRR");
  EXPECT_STREQ(setup.main_title, "*** MAIN PRINT-MENU [2000 Form] ***");
  struct Want {
    const char* title;
    int has_pak, enabled;
  } want[pak_item_count] = {
      {"The whole review report", 1, 1},
      {"Single page menu for above item A.", 0, 1},
      {"Supplemental market grids", 1, 1},
      {"Single page menu for above item C.", 0, 1},
      {"Invoice and letter of transmittal", 1, 1},
      {"Comments and addenda", 1, 1},
      {"Extra photo pages", 1, 1},
      {"", 0, 0},
      {"", 0, 0},
  };
  for (int i = 0; i < pak_item_count; i++) {
    SCOPED_TRACE(char('A' + i));
    EXPECT_STREQ(pak_items[i].title, want[i].title);
    EXPECT_EQ(pak_items[i].has_pak, want[i].has_pak);
    EXPECT_EQ(pak_items[i].enabled, want[i].enabled);
    // The stock blocks want paper 0, which printer 1 of the sample table takes.
    if (want[i].has_pak) {
      EXPECT_EQ(pak_items[i].printer, 1);
    }
  }
  EXPECT_STREQ(pak_items[0].path, "C:\\PAK\\2000-A.PAK");

  // A first block wanting a paper no printer has is marked as matching none.
  write("2000-E.PAK", "V 120188\nT Odd paper\nN 1 1 0 0 7\n*\n");
  p_init("C:\\TEST.FRR");
  EXPECT_STREQ(pak_items[4].title, "Odd paper");
  EXPECT_EQ(pak_items[4].printer, 0);
}

TEST_F(PInit, ItemCFallsBackToTheClientsPakThenToX) {
  fs::remove(root / "c" / "PAK" / "2000-C.PAK");
  write("20001234.PAK", "V 120188\nT Client 1234 grids\nN 1 1 0 0 0\n*\n");
  write("2000-X.PAK", "V 120188\nT Any client\nN 1 1 0 0 0\n*\n");
  person_numbers[person_client] = 1234;
  p_init("C:\\TEST.FRR");
  EXPECT_STREQ(pak_items[2].path, "C:\\PAK\\20001234.PAK");
  EXPECT_STREQ(pak_items[2].title, "Client 1234 grids");
  person_numbers[person_client] = 99;   // no PAK of client 99
  p_init("C:\\TEST.FRR");
  EXPECT_STREQ(pak_items[2].path, "C:\\PAK\\2000-X.PAK");
  fs::remove(root / "c" / "PAK" / "2000-X.PAK");
  p_init("C:\\TEST.FRR");
  EXPECT_FALSE(pak_items[2].enabled);
  EXPECT_FALSE(pak_items[3].enabled);   // nor is its single page menu
}

// The offset byte gives blank lines before a page and nothing else: one blank line asked
// for must not push every line 16 columns to the right.
TEST_F(PInit, PrintOffsetIsBlankLinesOnly) {
  for (int lines : {0, 1, 15}) {
    block.print_offset = uint8_t(lines << 4);
    p_init("C:\\TEST.FRR");
    EXPECT_EQ(setup.page_blank_lines, lines);
    EXPECT_EQ(setup.left_offset, 0);
  }
}

}  // namespace
