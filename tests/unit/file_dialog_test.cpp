// The file-name dialog on the headless console: names completed against the pattern,
// the typing rules and their counters, names and wildcards typed, a missing directory,
// the list with its filter, order, paging and extensions, and the screen given back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/file_dialog.h"
#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

fs::path work_dir;

// The keys of the one dialog that is watched on the screen; every other dialog gets its
// keys on the pending-key stack, which is read first.
constexpr const char* script =
    "{dump}{PgDn}{dump}{PgDn}{dump}{PgDn}{dump}{PgUp}{dump}{PgUp}{dump}"
    "C:\\{Enter}{dump}"
    "\\MANY\\{Enter}"
    "{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}"
    "{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}"
    "{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{dump}"
    "{Esc}";

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

class HeadlessConsole : public ::testing::Environment {
 public:
  void SetUp() override {
    work_dir = fs::temp_directory_path() / ("file_dialog_test." + std::to_string(std::random_device()()));
    fs::path c = work_dir / "c";
    fs::create_directories(c / "DOCS");
    fs::create_directories(c / "MANY");
    fs::create_directories(c / "SUB");
    // The documents directory: 25 names that list, three that do not.
    touch(c / "DOCS" / "A1.FRD");
    for (int i = 1; i <= 24; ++i) {
      char name[16];
      snprintf(name, sizeof name, "N%02d.FRD", i);
      touch(c / "DOCS" / name);
    }
    touch(c / "DOCS" / "A-B.FRD");
    touch(c / "DOCS" / "A_B.FRD");
    touch(c / "DOCS" / "SCRAP.FRD");
    touch(c / "DOCS" / "SUB.FRD");   // a file named like the directory C:\SUB
    // The root: two of the document family with different extensions, one other.
    touch(c / "R1.FRD");
    touch(c / "R2.XYD");
    touch(c / "R3.TXT");
    // 301 names: the last is not listed.
    for (int i = 1; i <= 301; ++i) {
      char name[16];
      snprintf(name, sizeof name, "F%03d.FRD", i);
      touch(c / "MANY" / name);
    }
    std::ofstream(work_dir / "keys.txt") << script;
    fs::current_path(c);   // drive C: and its current directory, the root
    setenv("KAVIR_DRIVE_C", c.c_str(), 1);
    setenv("KAVIR_KEYS", (work_dir / "keys.txt").c_str(), 1);
    setenv("KAVIR_SCREEN", (work_dir / "screen.txt").c_str(), 1);
    plat_init();
  }
  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work_dir);
  }
};
::testing::Environment* const headless = ::testing::AddGlobalTestEnvironment(new HeadlessConsole);

LauncherArea area;

void set_session(void) {
  memset(&area, 0, sizeof area);
  memcpy(area.session.paths[DOCPATH].drive, "C:", 3);
  snprintf(area.session.paths[DOCPATH].dir, sizeof area.session.paths[DOCPATH].dir, "\\DOCS\\");
  memcpy(area.session.ReportExt, "FRR", 4);
  for (int i = 0; i < 16; ++i) area.session.ColourTable[i] = static_cast<uint8_t>(i);
  session = &area.session;
}

struct FileDialog : ::testing::Test {
  void SetUp() override { set_session(); }
  void TearDown() override { session = nullptr; }

  // The dialog under keys pushed for it; they must end it.
  std::string pick(const std::vector<uint16_t>& keys, int names_only, int* beeps = nullptr) {
    std::vector<uint16_t> list = keys;
    list.push_back(0);
    push_keys(list.data());
    int before = beep_count;
    char result[path_size];
    int n = pick_file(result, "Read Block Name:", names_only);
    EXPECT_EQ(n, static_cast<int>(strlen(result)));
    if (beeps) *beeps = beep_count - before;
    return result;
  }
};

std::vector<uint16_t> keys(const char* text) {
  std::vector<uint16_t> k;
  for (const char* p = text; *p; ++p) k.push_back(static_cast<uint8_t>(*p));
  return k;
}
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::vector<uint16_t> enter{key_enter}, esc{key_esc}, backspace{key_backspace};

TEST_F(FileDialog, NamesResolveAgainstThePattern) {
  struct Case {
    const char* base;
    const char* name;
    const char* result;
  } cases[] = {
      {"C:\\DOCS\\*.FRD", "ABC", "C:\\DOCS\\ABC.FRD"},
      {"C:\\DOCS\\*.FRD", "ABC.TXT", "C:\\DOCS\\ABC.FRD"},     // the pattern's extension
      {"C:\\DOCS\\*.FRD", "ABC.XYD", "C:\\DOCS\\ABC.XYD"},     // already of the family
      {"C:\\DOCS\\*.FRD", "D:\\", "D:\\*.FRD"},
      {"C:\\DOCS\\*.FRD", "SUB\\X", "SUB\\X.FRD"},
      {"C:\\DOCS\\*.FRD", "", ""},
      {"", "C:\\", "C:\\*.??D"},
      {"", "*.TXT", "C:\\DOCS\\*.??D"},                        // DOCPATH, the family
      {"", "ABC", "C:\\DOCS\\ABC.??D"},
      {"PLAIN", "X", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.name);
    char result[path_size];
    resolve_file_name(result, c.base, c.name);
    EXPECT_STREQ(result, c.result);
  }
  // A long base is cut at 79 characters, the extension kept only as far as it fits.
  std::string base = "C:\\" + std::string(70, 'A') + "\\*.FRD";
  char result[path_size];
  resolve_file_name(result, base.c_str(), "ABCDEFGH");
  EXPECT_EQ(strlen(result), 79u);
  EXPECT_EQ(std::string(result).substr(0, 74), base.substr(0, 74));
}

TEST_F(FileDialog, TypedNamesEscAndNothingTyped) {
  char before[sizeof video_memory];
  clear_screen(7);
  put_text(5, 30, "underneath", 7);
  memcpy(before, video_memory, sizeof before);

  EXPECT_EQ(pick(keys("abc") + enter, 1), "C:\\DOCS\\ABC.FRD");   // upper-cased
  EXPECT_EQ(memcmp(before, video_memory, sizeof before), 0);
  EXPECT_EQ(window_depth(), -1);
  EXPECT_EQ(pick(keys("ABC") + esc, 0), "");
  EXPECT_EQ(pick(enter, 0), "");
  // A file of the directory's name in the pattern's directory is taken as the file.
  EXPECT_EQ(pick(keys("SUB") + enter, 0), "C:\\DOCS\\SUB.FRD");
  EXPECT_EQ(pick(keys("A-B.X") + enter, 0), "C:\\DOCS\\A-B.FRD");
  EXPECT_EQ(memcmp(before, video_memory, sizeof before), 0);
}

TEST_F(FileDialog, TypingRulesRefuseWithABeep) {
  struct Case {
    const char* typed;
    int names_only;
    int beeps;
    const char* result;
  } cases[] = {
      {".:\\-*A", 1, 5, "C:\\DOCS\\A.FRD"},            // names only: letters and digits
      {"ABCDEFGHI", 0, 1, "C:\\DOCS\\ABCDEFGH.FRD"},   // eight in a name
      {"A.BCXY", 0, 1, "C:\\DOCS\\A.FRD"},             // three in an extension: not 'D'
      {"A.BCD", 0, 0, "C:\\DOCS\\A.BCD"},              // one of the family: kept
      {"AB:", 0, 1, "C:\\DOCS\\AB.FRD"},               // ':' only after a drive letter
      {"A_B", 0, 1, "C:\\DOCS\\AB.FRD"},
      {"\\\\X", 0, 1, "\\X.FRD"},                       // no backslash after a backslash
      {"A...", 0, 1, "C:\\DOCS\\A..FRD"},               // two dots at most
      {"ABCDEFGH\\ABCDEFGH\\ABC", 0, 1, "ABCDEFGH\\ABCDEFGH\\AB.FRD"},   // 20 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    int beeps = 0;
    EXPECT_EQ(pick(keys(c.typed) + enter, c.names_only, &beeps), c.result);
    EXPECT_EQ(beeps, c.beeps);
  }
  // Function keys other than PgUp and PgDn are refused.
  int beeps = 0;
  EXPECT_EQ(pick(std::vector<uint16_t>{key_f1, key_up} + keys("Q") + enter, 0, &beeps),
            "C:\\DOCS\\Q.FRD");
  EXPECT_EQ(beeps, 2);
}

TEST_F(FileDialog, BackspaceRecountsTheName) {
  int beeps = 0;
  // Back over the extension: the name has one character and takes seven more.
  EXPECT_EQ(pick(keys("A.BC") + backspace + backspace + backspace + keys("BCDEFGHI") + enter,
                 0, &beeps),
            "C:\\DOCS\\ABCDEFGH.FRD");
  EXPECT_EQ(beeps, 1);
  // Back over a backslash: another may follow.
  EXPECT_EQ(pick(keys("X\\") + backspace + keys("\\Y") + enter, 0, &beeps), "X\\Y.FRD");
  EXPECT_EQ(beeps, 0);
  // Backspace with nothing typed changes nothing.
  EXPECT_EQ(pick(backspace + keys("Z") + enter, 1, &beeps), "C:\\DOCS\\Z.FRD");
}

TEST_F(FileDialog, ScrapIsNeverAccepted) {
  int beeps = 0;
  EXPECT_EQ(pick(keys("SCRAP") + enter + keys("NOTE") + enter, 1, &beeps), "C:\\DOCS\\NOTE.FRD");
  EXPECT_EQ(beeps, 1);
}

// A block name that is a DOS device would write the block to the printer: refused like
// SCRAP, with the reason on the status row.
TEST_F(FileDialog, DeviceNamesAreNeverAccepted) {
  for (const char* device : {"PRN", "LPT1", "AUX", "CON", "NUL", "COM1"}) {
    SCOPED_TRACE(device);
    int beeps = 0;
    EXPECT_EQ(pick(keys(device) + enter + keys("NOTE") + enter, 1, &beeps), "C:\\DOCS\\NOTE.FRD");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(pick(keys(device) + keys(".FRD") + enter + esc, 0, &beeps), "");
    EXPECT_EQ(beeps, 1);
  }
}

TEST_F(FileDialog, PatternsDirectoriesAndAMissingDirectory) {
  // A wildcard with another extension lists the DOCPATH directory's document family.
  EXPECT_EQ(pick(keys("*.TXT") + enter + keys("X") + enter, 0), "C:\\DOCS\\X.??D");
  // A directory typed without a backslash becomes the pattern.
  EXPECT_EQ(pick(keys("MANY") + enter + keys("X") + enter, 0), "MANY\\X.??D");
  // A drive alone stands for its current directory.
  EXPECT_EQ(pick(keys("C:") + enter + keys("X") + enter, 0), "C:.\\X.??D");
  // A directory that does not exist is an empty list; a name can still be typed.
  EXPECT_EQ(pick(keys("\\NOPE\\") + enter + keys("X") + enter, 0), "\\NOPE\\X.??D");
  EXPECT_EQ(window_depth(), -1);
}

// The one dialog run from the key script, watched through screen snapshots.
struct Shot {
  std::vector<std::string> rows;
};

std::vector<Shot> snapshots() {
  std::ifstream in(work_dir / "screen.txt");
  std::vector<Shot> shots;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line == "\f") {
      if (lines.size() >= 25) shots.push_back({std::vector<std::string>(lines.begin(), lines.begin() + 25)});
      lines.clear();
    } else {
      lines.push_back(line);
    }
  }
  return shots;
}

// n screen cells of a row from column col (the rows are UTF-8: frame characters take
// more than one byte), without the blanks at either end.
std::string cells(const Shot& s, int row, int col, int n) {
  const std::string& line = s.rows[static_cast<size_t>(row)];
  std::string out;
  int cell = 0;
  for (size_t i = 0; i < line.size(); ++cell) {
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
    if (cell >= col && cell < col + n) out += line.substr(i, len);
    i += len;
  }
  size_t a = out.find_first_not_of(' '), b = out.find_last_not_of(' ');
  return a == std::string::npos ? "" : out.substr(a, b - a + 1);
}
// Entry n of the list as shown: the name at column 33, the extension at 42.
std::string list_row(const Shot& s, int n) { return cells(s, 13 + n, 33, 13); }

TEST_F(FileDialog, TheListPagesAndShowsOtherExtensions) {
  clear_screen(7);
  char before[sizeof video_memory];
  memcpy(before, video_memory, sizeof before);
  char result[path_size];
  EXPECT_EQ(pick_file(result, "Read Block Name:", 0), 0);
  EXPECT_EQ(memcmp(before, video_memory, sizeof before), 0);
  std::vector<Shot> s = snapshots();
  ASSERT_EQ(s.size(), 8u);

  // The first picture: the pattern as title, the caption, the name line, the help.
  EXPECT_NE(s[0].rows[9].find("C:\\DOCS\\*.FRD"), std::string::npos) << s[0].rows[9];
  EXPECT_EQ(cells(s[0], 10, 31, 16), "Read Block Name:") << s[0].rows[10];
  EXPECT_NE(s[0].rows[11].find(std::string(20, '_')), std::string::npos);
  EXPECT_NE(s[0].rows[23].find("PGUP/PGDN"), std::string::npos);
  // Sorted, without SCRAP, A-B or A_B, and without extensions (the pattern's own).
  EXPECT_EQ(list_row(s[0], 0), "A1");
  EXPECT_EQ(list_row(s[0], 1), "N01");
  EXPECT_EQ(list_row(s[0], 9), "N09");

  // 26 names (A1, N01-N24 and SUB): PgDn shows 10-19, then 16-25 and stays; PgUp 6-15, 0-9.
  const char* firsts[] = {"A1", "N10", "N16", "N16", "N06", "A1"};
  const char* lasts[] = {"N09", "N19", "SUB", "SUB", "N15", "N09"};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list_row(s[i], 0), firsts[i]);
    EXPECT_EQ(list_row(s[i], 9), lasts[i]);
  }

  // "C:\": the root with every extension of the family, shown beside the names.
  EXPECT_NE(s[6].rows[9].find("C:\\*.??D"), std::string::npos) << s[6].rows[9];
  EXPECT_EQ(list_row(s[6], 0), "R1       FRD");
  EXPECT_EQ(list_row(s[6], 1), "R2       XYD");
  EXPECT_EQ(list_row(s[6], 2), "");
  EXPECT_NE(s[6].rows[11].find(std::string(20, '_')), std::string::npos);   // typed text cleared

  // 301 matching names: 300 are listed, the last page ends at F300.
  EXPECT_EQ(list_row(s[7], 0), "F291     FRD");
  EXPECT_EQ(list_row(s[7], 9), "F300     FRD");
}

}  // namespace
