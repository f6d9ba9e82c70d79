// The screen picture viewer over a file of 4008-byte pages, on the headless console:
// which page shows, paging at both ends, colours through the colour table, and the
// screen given back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

fs::path work_dir;
LauncherArea area;

// The viewer is run three times; the keys of each run follow each other in one script.
constexpr const char* script =
    "{dump}{PgUp}{dump}{PgDn}{dump}{Down}{Down}{dump}{Up}{dump}x"   // opened at page 6
    "{dump}x";                                                      // opened at page 1

class HeadlessConsole : public ::testing::Environment {
 public:
  void SetUp() override {
    work_dir = fs::temp_directory_path() / ("viewer_test." + std::to_string(std::random_device()()));
    fs::create_directories(work_dir / "c");
    std::ofstream(work_dir / "keys.txt") << script;
    setenv("KAVIR_KEYS", (work_dir / "keys.txt").c_str(), 1);
    setenv("KAVIR_SCREEN", (work_dir / "screen.txt").c_str(), 1);
    setenv("KAVIR_DRIVE_C", (work_dir / "c").c_str(), 1);
    plat_init();
  }
  void TearDown() override { fs::remove_all(work_dir); }
};
::testing::Environment* const headless = ::testing::AddGlobalTestEnvironment(new HeadlessConsole);

// Page p says "PAGE p" at the top left in colour index p + 1; cell (1, 0) has an
// attribute byte whose high bits must be ignored.
void write_pages(const fs::path& file, int pages, int extra_bytes) {
  std::string data;
  for (int p = 0; p < pages; ++p) {
    std::string page(4008, '\0');
    page.replace(0, 8, "HEADER!!");
    std::string text = "PAGE " + std::to_string(p);
    for (size_t i = 0; i < text.size(); ++i) {
      page[8 + i * 2] = text[i];
      page[8 + i * 2 + 1] = static_cast<char>(p + 1);
    }
    page[8 + 160] = '#';
    page[8 + 161] = static_cast<char>(0xF2);
    data += page;
  }
  data += std::string(static_cast<size_t>(extra_bytes), 'z');
  std::ofstream(file, std::ios::binary) << data;
}

struct Shot {
  std::string first_row;
  std::string attrs_row0, attrs_row1;
};

std::vector<Shot> snapshots() {
  std::ifstream in(work_dir / "screen.txt");
  std::vector<Shot> shots;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line == "\f") {
      if (lines.size() >= 27) shots.push_back({lines[0], lines[25], lines[26]});
      lines.clear();
    } else {
      lines.push_back(line);
    }
  }
  return shots;
}

TEST(ScreenViewer, PagesColoursAndTheScreenGivenBack) {
  memset(&area, 0, sizeof area);
  for (int i = 0; i < 16; ++i) area.session.ColourTable[i] = static_cast<uint8_t>(0x40 + i);
  session = &area.session;
  write_pages(work_dir / "c" / "HELP.HLP", 3, 100);   // a torn fourth page does not count

  clear_screen(7);
  put_text(10, 10, "underneath", 7);
  uint8_t before[sizeof video_memory];
  memcpy(before, video_memory, sizeof before);
  int beeps = beep_count;

  // Page 6 is past the end: the first page shows. PgUp at the first page and Down at the
  // last keep the page.
  show_screen_pages("C:\\HELP.HLP", 6);
  std::vector<Shot> s = snapshots();
  ASSERT_EQ(s.size(), 5u);
  const char* pages[] = {"PAGE 0", "PAGE 0", "PAGE 1", "PAGE 2", "PAGE 1"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(s[i].first_row.substr(0, 6), pages[i]) << i;
  EXPECT_EQ(s[0].attrs_row0.substr(0, 2), "41");   // colour index 1 through the table
  EXPECT_EQ(s[3].attrs_row0.substr(0, 2), "43");
  EXPECT_EQ(s[0].attrs_row1.substr(0, 2), "42");   // only the low 4 bits select
  EXPECT_EQ(memcmp(before, video_memory, sizeof before), 0);
  EXPECT_EQ(window_depth(), -1);
  EXPECT_EQ(beep_count, beeps);

  // A page inside the file is the first shown.
  show_screen_pages("C:\\HELP.HLP", 1);
  s = snapshots();
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[5].first_row.substr(0, 6), "PAGE 1");

  // A missing file rings the bell and returns at once, without a key.
  show_screen_pages("C:\\MISSING.HLP", 0);
  EXPECT_EQ(beep_count, beeps + 1);
  EXPECT_EQ(memcmp(before, video_memory, sizeof before), 0);
  EXPECT_EQ(window_depth(), -1);
  int start, end;
  bios_get_cursor_shape(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 7);
}

}  // namespace
