// Token replacement: the two stages, the '&' escapes, the path, name and number tokens,
// the form-content tokens over given field texts, and the failures that leave the
// command unreplaced with a warning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "console/keys.h"
#include "console/session_block.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/tokens.h"
#include "platform/platform.h"

namespace {

SessionBlock block;
std::map<std::pair<int, int>, std::string> fields;
int pages_written;

const char* field_text(int screen, int field) {
  auto it = fields.find({screen, field});
  return it == fields.end() ? "" : it->second.c_str();
}
op_result write_page(int) { return ++pages_written, op_done; }
int addenda_pages_with_text = 0;   // the first so many addenda pages hold text
int addenda_page(int k) { return k <= addenda_pages_with_text; }
const char* default_device(void) { return "LPT2"; }
const char* config_string(int n) { return n == 8 ? "CHP LaserJet" : n == 9 ? "CY" : ""; }

void set_path(int slot, const char* drive, const char* dir) {
  snprintf(block.paths[slot].drive, sizeof block.paths[slot].drive, "%s", drive);
  snprintf(block.paths[slot].dir, sizeof block.paths[slot].dir, "%s", dir);
}

struct Tokens : ::testing::Test {
  void SetUp() override {
    memset(&block, 0, sizeof block);
    memcpy(block.ReportExt, "FRR", 4);
    set_path(MASPATH, "C:", "\\KAVIR\\");
    set_path(DATPATH, "C:", "\\DATA\\");
    set_path(DEFPATH, "D:", "\\DEFS\\");
    set_path(PAKPATH, "0:", "0:");
    session = &block;
    snprintf(report_file_name, sizeof report_file_name, "%s", "SMITH.FRR");
    memset(person_numbers, 0, sizeof person_numbers);
    reset_print_state(&st, &pr);
    st.order_f = 'a';
    setup.device_name[0] = 0;
    fields.clear();
    pages_written = 0;
    addenda_pages_with_text = 0;
    token_services = TokenServices{field_text, write_page, default_device, config_string, addenda_page};
    clear_keys();
  }
  void TearDown() override { clear_keys(); }

  // The result, "<none>" when nothing was replaced; warned tells whether a box was shown
  // (it takes the RETURN pushed for it).
  std::string run(const char* source, bool* warned = nullptr, int size = 127) {
    char out[128];
    memset(out, 'x', sizeof out);
    push_key(key_enter);
    char* r = replace(source, out, size);
    bool box = peek_key() == 0;
    clear_keys();
    if (warned) *warned = box;
    EXPECT_TRUE(r == nullptr || r == out);
    if (!r) {
      EXPECT_EQ(out[0], 0) << source;
    }
    return r ? std::string(out) : "<none>";
  }
};

// For a command the interpreter reads, each stage 1 value is one quoted word; the text
// around the tokens and the stage 2 values stay as written.
TEST_F(Tokens, QuotedValuesForTheCommandInterpreter) {
  person_numbers[person_client] = 12;
  struct Case {
    const char* name;
    const char* source;
    const char* result;
  } cases[] = {
      {"SMITH.FRR", "copy &DATPATH&&FILE&.TXT PRN", "copy \"C:\\DATA\\\"\"SMITH\".TXT PRN"},
      {"A;B|C.FRR", "lp &FILE& x&CLIENT&", "lp \"A;B|C\" x\"12\""},
      {"Q\"R.FRR", "lp &FILE&", "lp \"QR\""},                  // its own quote left out
      {"A&B.FRR", "lp &FILE&", "lp \"A&B\""},                   // its own '&' kept as it is
      {"SMITH.FRR", "lp &PHOTOBG1& &&&& x", "lp 102 & x"},
      {"SMITH.FRR", "lp plain", "<none>"},
  };
  for (const Case& c : cases) {
    snprintf(report_file_name, sizeof report_file_name, "%s", c.name);
    char out[128];
    push_key(key_enter);   // for a warning box, which would fail the case
    char* r = replace_quoted(c.source, out, 127);
    EXPECT_EQ(peek_key(), key_enter) << c.source;
    clear_keys();
    EXPECT_EQ(r ? std::string(out) : "<none>", c.result) << c.source;
  }
  // Plain replacement is not quoted.
  EXPECT_EQ(run("lp &FILE&"), "lp SMITH");
}

TEST_F(Tokens, StageOneValues) {
  person_numbers[person_client] = 1234;
  person_numbers[person_appraiser] = 7;
  pr.prtline = 42;
  struct Case {
    const char* source;
    std::string result;
  } cases[] = {
      {"copy a b", "<none>"},
      {"", "<none>"},
      {"&DATPATH&&FILE&.PAK", "C:\\DATA\\SMITH.PAK"},
      {"x&CLIENT&y", "x1234y"},
      {"x&RVWR1&y", "xy"},                              // number 0 vanishes
      {"&APPR&,&RAPPR&", "7,"},
      {"&MASPATH&", "C:\\KAVIR\\"},
      {"&PAKPATH&", "C:\\KAVIR\\"},                     // "0:" is the master slot's
      {"&ORDER&", "A"},
      {"&OUTDEV&", "LPT2"},                             // the printer's default device
      {"&LTYPE&/&INA&", "HP LaserJet/Y"},
      {"&PRTLINE&", "42"},
      {"a&&&&b", "a&b"},                                // four make one after both stages
      {"PRINT &PHOTOBG1&", "PRINT 102"},                // passed on to stage 2
  };
  for (const Case& c : cases) {
    bool warned = true;
    EXPECT_EQ(run(c.source, &warned), c.result) << c.source;
    EXPECT_FALSE(warned) << c.source;
  }
  snprintf(setup.device_name, sizeof setup.device_name, "%s", "OUT.TXT");
  EXPECT_EQ(run("&OUTDEV&"), "OUT.TXT");
}

TEST_F(Tokens, DefaultsReportTakesTheDefaultsDirectory) {
  snprintf(report_file_name, sizeof report_file_name, "%s", "DEFAULTS.FRR");
  EXPECT_EQ(run("&DATPATH&&FILE&.PAK"), "D:\\DEFS\\DEFAULTS.PAK");
  // Not followed by the name: the data directory.
  EXPECT_EQ(run("&DATPATH&X"), "C:\\DATA\\X");
}

// The picture and addenda directories of the defaults report: the defaults directory only
// when the defaults' own file of that kind is there.
TEST_F(Tokens, DefaultsPicturesAndAddenda) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("tokens_test." + std::to_string(std::random_device()()));
  fs::create_directories(root / "c" / "DEFS");
  std::ofstream(root / "keys.txt");
  setenv("KAVIR_DRIVE_C", (root / "c").c_str(), 1);
  setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
  unsetenv("KAVIR_SCREEN");
  plat_init();
  set_path(DEFPATH, "C:", "\\DEFS\\");
  set_path(PIMPATH, "C:", "\\PICS\\");
  set_path(ADDPATH, "C:", "\\ADD\\");
  snprintf(report_file_name, sizeof report_file_name, "%s", "DEFAULTS.FRR");
  std::ofstream(root / "c" / "DEFS" / "DEFAULTS.FRA");
  EXPECT_EQ(run("&PIMPATH&&FILE&"), "C:\\PICS\\DEFAULTS");
  EXPECT_EQ(run("&ADDPATH&&FILE&"), "C:\\DEFS\\DEFAULTS");
  EXPECT_EQ(run("&ADDPATH&x"), "C:\\ADD\\x");
  snprintf(report_file_name, sizeof report_file_name, "%s", "SMITH.FRR");
  EXPECT_EQ(run("&ADDPATH&&FILE&"), "C:\\ADD\\SMITH");
  fs::remove_all(root);
}

TEST_F(Tokens, FailuresWarnAndLeaveNothing) {
  struct Case {
    const char* source;
    int size;
  } cases[] = {
      {"run &NOSUCH& now", 127},       // unknown to both stages
      {"run &DATPATH", 127},            // no closing '&'
      {"12345678&DATPATH&", 16},        // result longer than size - 2
      {"&&", 127},                      // one '&' left for stage 2: no name there
  };
  for (const Case& c : cases) {
    bool warned = false;
    EXPECT_EQ(run(c.source, &warned, c.size), "<none>") << c.source;
    EXPECT_TRUE(warned) << c.source;
  }
  // Exactly size - 2 characters still fit.
  EXPECT_EQ(run("&DATPATH&", nullptr, 11), "C:\\DATA\\");
  EXPECT_EQ(run("&DATPATH&1", nullptr, 11), "C:\\DATA\\1");
  EXPECT_EQ(run("&DATPATH&12", nullptr, 11), "<none>");
}

TEST_F(Tokens, PhotoAndComparablesPages) {
  auto eval = [this](const char* token) { return run(token); };
  EXPECT_EQ(eval("&PHOTO1&"), "FALSE");
  EXPECT_EQ(eval("&PHOTOFG1&"), "");
  EXPECT_EQ(eval("&ORG_COMPS&"), "FALSE");
  EXPECT_EQ(pages_written, 0);

  fields[{38, 20}] = "caption";            // data, but no foreground code
  EXPECT_EQ(eval("&PHOTO1&"), "FALSE");
  fields[{38, 6}] = "X";                    // second series
  fields[{38, 2}] = "X";
  EXPECT_EQ(eval("&PHOTOFG1&"), "105");
  EXPECT_EQ(eval("&PHOTO1&"), "TRUE");
  EXPECT_EQ(pages_written, 1);
  fields[{38, 5}] = "X";                    // first series wins over the second
  EXPECT_EQ(eval("&PHOTOFG1&"), "102");
  EXPECT_EQ(eval("&PHOTOBG1&"), "101");
  fields[{38, 4}] = "X";
  EXPECT_EQ(eval("&PHOTOFG1& &PHOTOBG1&"), "100 100");
  EXPECT_EQ(eval("&PHOTOBG2&"), "102");    // another page

  fields[{37, 16}] = "   ";                 // blanks are no data
  EXPECT_EQ(eval("&ORG_COMPS456&"), "FALSE");
  fields[{37, 20}] = "  12 Elm";
  EXPECT_EQ(eval("&ORG_COMPS456&/&ORG_COMPS&"), "TRUE/FALSE");

  pages_written = 0;
  fields[{21, 79}] = "3 Oak";
  EXPECT_EQ(eval("&PP3&,&PP4&"), "TRUE,FALSE");
  EXPECT_EQ(pages_written, 1);
}

// The addenda page tokens say which of the five pages hold text, for J lines that skip
// the empty ones.
TEST_F(Tokens, AddendaPages) {
  EXPECT_EQ(run("&ADDPAGE1&"), "FALSE");
  addenda_pages_with_text = 2;
  EXPECT_EQ(run("&ADDPAGE1& &ADDPAGE2& &ADDPAGE3& &ADDPAGE5&"), "TRUE TRUE FALSE FALSE");
  EXPECT_EQ(run("&ADDPAGE6&"), "<none>") << "no sixth page: an unknown token";
}

// DATA<n>& tells whether screen n holds anything but blanks, in any of its fields.
TEST_F(Tokens, ScreenData) {
  EXPECT_EQ(run("&DATA35&"), "FALSE");
  fields[{35, 3}] = "   ";
  EXPECT_EQ(run("&DATA35&"), "FALSE") << "blanks are no data";
  // A number field nobody filled holds its default text.
  memcpy(block.zero_texts[field_format_code(form_screens[33].fields[20])], "None", 5);
  fields[{34, 20}] = "      none ";
  EXPECT_EQ(run("&DATA34&"), "FALSE") << "the default text is no data";
  fields[{34, 20}] = "  12.50";
  EXPECT_EQ(run("&DATA34&"), "TRUE");
  fields[{35, 17}] = "Dear Sir";
  fields[{38, 0}] = "x";
  EXPECT_EQ(run("&DATA35& &DATA38& &DATA1&"), "TRUE TRUE FALSE");
  for (const char* bad : {"&DATA0&", "&DATA43&", "&DATA&", "&DATA123&"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run(bad), "<none>") << "no such screen: an unknown token";
  }
}

}  // namespace
