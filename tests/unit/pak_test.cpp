// PAK scripts: the line reader and its tokens, the loader's limits and messages with
// their line numbers, the block orders, and the interpreter over recorded printer output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/session_block.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/pak.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

namespace {

struct Parsed {
  int ok;
  int type;
  std::string text;
  int message;
};

Parsed read_one(const std::string& text, int kinds = 3, int feeds = 3) {
  PakReader r;
  pak_reader_init(&r, text.data(), text.size());
  r.kinds = kinds;
  r.feeds = feeds;
  PakLine line;
  int ok = pak_read_line(&r, &line);
  return {ok, line.type, std::string(line.text, size_t(line.length)), r.message};
}

TEST(PakLine, TokensBecomeBytes) {
  struct Case {
    const char* line;
    int type;
    std::string text;
  } cases[] = {
      {"C 27 '@' \"A\"\"B\" 0X0C 0CH", 'C', "\x1b@A\"B\x0c\x0c"},
      {"C 1E 10", 'C', "\x01\x0a"},                 // decimal from the leading digits
      {"C 1BH 0x1b 255", 'C', "\x1b\x1b\xff"},
      {"X 0 \"Done\"", 'X', "\xff" "Done"},           // exit code 0 stored as 255
      {"I \"Y\" \"C:\\A.TXT\" \"LAB\"", 'I', "Y\x7f" "C:\\A.TXT\x7fLAB"},
      {"J \"N\" \"&ORDER&\" \"==\" \"a\" \"ALT\"", 'J', "N\x7f&ORDER&\x7f==\x7f" "a\x7f" "ALT"},
      {"D LPT1:", 'D', "LPT1"},
      {"D\tPRN\r", 'D', "PRN"},
      {": START here", ':', "START"},
      {"G   START", 'G', "START"},
      {"S  copy a b   ", 'S', "copy a b"},
      {"T Page one\t", 'T', "Page one"},
      {"*", '*', ""},
      {"REM PROG.EXE", 'R', "PROG.EXE"},            // R with empty modifiers
      {"C 65 0 66", 'C', "A"},                      // a zero byte ends the stored text
      {"C ''' 10", 'C', "'\n"},                    // the quote character itself
  };
  for (const Case& c : cases) {
    Parsed p = read_one(c.line);
    EXPECT_EQ(p.ok, 1) << c.line << " " << errmsg_text(p.message);
    EXPECT_EQ(p.type, c.type) << c.line;
    EXPECT_EQ(p.text, c.text) << c.line;
  }
}

TEST(PakLine, MalformedLinesNameTheirFault) {
  struct Case {
    const char* line;
    int message;
  } cases[] = {
      {"C 12G", pm_syntax_bad},
      {"C abc", pm_syntax_bad},
      {"C '", pm_premature_eol},
      {"C ''", pm_premature_eol},                  // the character is missing
      {"C 27 '' 10", pm_premature_eol},
      {"C 'ab'", pm_syntax_bad},
      {"C \"open", pm_premature_eol},
      {"I \"a\" 12", pm_token_conflict},
      {"J 'a'", pm_token_conflict},
      {"N 1 2 3 4 5 6 7 8 9 10 11", pm_too_many_numbers},
      {"MEMO to self", pm_modifier_type},
      {"T7 title", pm_modifier_type},
      {":TOP", pm_modifier_type},                  // a label needs its blank
      {"C7 27", pm_modifier_range},                 // bit 7 with three kinds
      {"C07 27", pm_modifier_range},                // bit 7 in the feed group
  };
  for (const Case& c : cases) {
    Parsed p = read_one(c.line);
    EXPECT_EQ(p.ok, 0) << c.line;
    EXPECT_EQ(p.message, c.message) << c.line << ": " << errmsg_text(p.message);
  }
}

TEST(PakLine, CommentsAndModifiers) {
  std::string text = "; a comment\n# another\n\n   \nx\nC12.2 27\n";
  PakReader r;
  pak_reader_init(&r, text.data(), text.size());
  r.kinds = r.feeds = 3;
  PakLine line;
  ASSERT_EQ(pak_read_line(&r, &line), 1);
  EXPECT_EQ(line.type, 'C');
  EXPECT_EQ(r.line_no, 6);
  EXPECT_EQ(line.mask1, 0b110);
  EXPECT_EQ(line.mask2, 0b100);
  EXPECT_EQ(std::string(line.text), "\x1b");
  ASSERT_EQ(pak_read_line(&r, &line), 1);
  EXPECT_EQ(line.type, pak_eof_type);

  // A line of 120 characters is still good.
  std::string long_line = "S " + std::string(118, 'a');
  EXPECT_EQ(read_one(long_line).ok, 1);
  EXPECT_EQ(read_one(long_line + "a").message, pm_line_too_long);
  // More than fifteen names allow no modifier bit.
  EXPECT_EQ(read_one("C1 27", 16, 16).message, pm_modifier_range);
  EXPECT_EQ(read_one("C1 27", 15, 15).ok, 1);
}

TEST(PakLine, NumberLineStopsAtOtherTokens) {
  PakReader r;
  std::string text = "N 1 2 0AH 4 5 \"x\" 7\n";
  pak_reader_init(&r, text.data(), text.size());
  PakLine line;
  ASSERT_EQ(pak_read_line(&r, &line), 1);
  ASSERT_EQ(line.number_count, 5);
  EXPECT_EQ(line.numbers[2], 10);
  EXPECT_EQ(line.numbers[4], 5);
}

// --- The loader ---------------------------------------------------------------------

std::string block(const std::string& title, const std::string& numbers, int commands) {
  std::string s = "T " + title + "\nN " + numbers + "\n";
  for (int i = 0; i < commands; i++) s += "C 27\n";
  return s + "*\n";
}

struct Load {
  int ok, message, line_no, blocks;
};

Load load(const std::string& text) {
  static PakBlock blocks[pak_blocks_max + 1];
  PakReader r;
  pak_reader_init(&r, text.data(), text.size());
  r.kinds = r.feeds = 3;
  int ok = pak_parse(&r, blocks);
  return {ok, r.message, r.line_no, ok ? pak_block_count(blocks) : -1};
}

TEST(PakLoader, LimitsOfBlocksAndCommands) {
  std::string many = "V 120188\n";
  for (int i = 0; i < pak_blocks_max; i++) many += block("B" + std::to_string(i), "0 1 0 0 0", 1);
  Load l = load(many);
  EXPECT_EQ(l.ok, 1) << errmsg_text(l.message);
  EXPECT_EQ(l.blocks, 105);
  l = load(many + block("extra", "0 1 0 0 0", 1));
  EXPECT_EQ(l.message, pm_too_many_blocks);
  EXPECT_EQ(l.line_no, 105 * 4 + 2);

  EXPECT_EQ(load("V 120188\n" + block("a", "1 1 1 1 1", 34)).ok, 1);
  l = load("V 120188\n" + block("a", "1 1 1 1 1", 35));
  EXPECT_EQ(l.message, pm_too_many_commands);
  EXPECT_EQ(l.line_no, 3 + 35 + 1);   // raised at the line after the 35th command
}

TEST(PakLoader, MessagesAndLineNumbers) {
  struct Case {
    std::string text;
    int message, line_no;
  } cases[] = {
      {"", pm_wrong_line_type, 0},
      {"T x\n", pm_need_version, 1},
      {"V 1.0\n", pm_wrong_version, 1},
      {"V 120188\n", pm_premature_eof, 1},
      {"V 120188\nC 27\n", pm_wrong_line_type, 2},
      {"V 120188\nT a\n", pm_premature_eof, 2},
      {"V 120188\nT a\nC 1\n", pm_wrong_line_type, 3},
      {"V 120188\nT a\nN 1 2 3 4\n", pm_wrong_number_count, 3},
      {"V 120188\nT a\nN 1 0 3 4 5\n", pm_copies_range, 3},
      {"V 120188\nT a\nN 1 1 3 4 5\nC 27\n", pm_premature_eof, 4},
      {"V 120188\nT a\nN 1 1 3 4 5\nA 1 2 3 4 5 6\n*\n", pm_a_line_args, 4},
      {"V 120188\nT a\nN 1 1 3 4 5\nT b\n*\n", pm_wrong_line_type, 4},
      {"V 120188\nT a\nN 1 1 3 4 5\n*\nC 27\n", pm_wrong_line_type, 5},
  };
  for (const Case& c : cases) {
    Load l = load(c.text);
    EXPECT_EQ(l.ok, 0) << c.text;
    EXPECT_EQ(l.message, c.message) << c.text << ": " << errmsg_text(l.message);
    EXPECT_EQ(l.line_no, c.line_no) << c.text;
  }
  EXPECT_STREQ(errmsg_text(pm_count), "errmsg()");
  EXPECT_STREQ(pak_errmsg_text(prm_label_missing), "Label missing");
}

TEST(PakLoader, BlocksHoldTheirCommands) {
  std::string text =
      "; installation script\nV ??????\nH Hidden page\nN 2 3 4 5 6\n"
      "A 1 2 3 'x' 5 'y' 'A' 2\nC1 27 '@'\n: TOP\nL TOP\n*\n\nT Second\nN 1 1 0 0 7\n*\n";
  PakBlock blocks[pak_blocks_max + 1];
  PakReader r;
  pak_reader_init(&r, text.data(), text.size());
  r.kinds = r.feeds = 2;
  ASSERT_EQ(pak_parse(&r, blocks), 1) << errmsg_text(r.message) << " line " << r.line_no;
  ASSERT_EQ(pak_block_count(blocks), 2);
  const PakBlock& b = blocks[0];
  EXPECT_STREQ(b.title, "Hidden page");
  EXPECT_TRUE(b.hidden);
  EXPECT_EQ(b.ord, 2);
  EXPECT_EQ(b.rep, 3);
  EXPECT_EQ(b.pagetype, 4);
  EXPECT_EQ(b.draft_ptype, 5);
  EXPECT_EQ(b.final_ptype, 6);
  EXPECT_STREQ(b.commands[0], "A\x01\x02\x03x\x05yA\x02");
  EXPECT_STREQ(b.commands[1], "C\x1b@");
  EXPECT_EQ(b.mask1[1], 2);
  EXPECT_STREQ(b.commands[2], ":TOP");
  EXPECT_STREQ(b.commands[3], "LTOP");
  EXPECT_STREQ(b.commands[4], "");
  EXPECT_FALSE(blocks[1].hidden);
  EXPECT_EQ(blocks[1].final_ptype, 7);
}

#ifdef STOCK_PAK_DIR
// Each stock PAK loads, prints the pages of its menu item each followed by a form feed,
// and jumps only to labels it holds (a missing one would stop a print half way).
TEST(PakLoader, TheStockPaksLoadAndHoldTheirPages) {
  struct Case {
    const char* file;
    std::vector<int> pages;
  } cases[] = {
      {"2000-A.PAK", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"2000-C.PAK", {3, 4}},
      {"2000-E.PAK", {5, 6}},
      {"2000-F.PAK", {11, 12, 13, 14, 15}},
      {"2000-G.PAK", {8, 9, 10}},
      {"2000-Q.PAK", {}},
  };
  static PakBlock blocks[pak_blocks_max + 1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(STOCK_PAK_DIR) + "/" + c.file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(text.empty());
    PakReader r;
    pak_reader_init(&r, text.data(), text.size());
    r.kinds = 4;   // the sample printer table's output kinds and feeds
    r.feeds = 3;
    ASSERT_EQ(pak_parse(&r, blocks), 1) << errmsg_text(r.message) << " L" << r.line_no;
    std::vector<int> pages;
    std::vector<std::string> labels, targets;
    for (int b = 0; b < pak_block_count(blocks); b++) {
      EXPECT_GE(blocks[b].rep, 1);
      for (int k = 0; blocks[b].commands[k][0]; k++) {
        const char* cmd = blocks[b].commands[k];
        if (cmd[0] == 'P') {
          pages.push_back(uint8_t(cmd[1]));
          EXPECT_STREQ(blocks[b].commands[k + 1], "C\x0c") << "page " << int(uint8_t(cmd[1]));
        }
        if (cmd[0] == ':') labels.push_back(cmd + 1);
        if (cmd[0] == 'G' || cmd[0] == 'L') targets.push_back(cmd + 1);
        if (cmd[0] == 'J' || cmd[0] == 'I') {
          const char* last = strrchr(cmd, pak_separator);
          ASSERT_NE(last, nullptr) << cmd;
          targets.push_back(last + 1);
        }
      }
    }
    EXPECT_EQ(pages, c.pages);
    for (const std::string& t : targets)
      EXPECT_NE(std::find(labels.begin(), labels.end(), t), labels.end()) << t;
  }
}
#endif

// --- Orders ---------------------------------------------------------------------------

std::string order_of(const std::vector<int>& ords, char order) {
  static PakBlock blocks[pak_blocks_max + 1];
  memset(blocks, 0, sizeof blocks);
  for (size_t i = 0; i < ords.size(); i++) {
    snprintf(blocks[i].title, sizeof blocks[i].title, "%c", char('a' + i));
    blocks[i].ord = uint16_t(ords[i]);
  }
  if (!pak_order(blocks, order)) return "refused";
  std::string out;
  for (int i = 0; blocks[i].title[0]; i++) out += blocks[i].title;
  return out;
}

TEST(PakOrder, NormalInverseAlternate) {
  EXPECT_EQ(order_of({1, 2, 3}, 'N'), "abc");
  EXPECT_EQ(order_of({1, 2, 3, 4}, 'i'), "dcba");
  EXPECT_EQ(order_of({1, 2, 3, 4, 5}, 'I'), "edcba");
  EXPECT_EQ(order_of({3, 1, 2}, 'A'), "bca");
  // A block with ord 0 is dropped with every block behind it.
  EXPECT_EQ(order_of({2, 0, 1, 3}, 'A'), "cad");
  EXPECT_EQ(order_of({2, 1, 0, 4}, 'A'), "ba");
  EXPECT_EQ(order_of({1}, 'Q'), "refused");
}

}  // namespace

// --- The interpreter --------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

std::string printed;   // what reached the printer output, with markers for pages
int kind_now;

int rec_str(const char* s) { return printed += s, 1; }
op_result rec_page(int page, int margin) { return printed += "[P" + std::to_string(page) + "+" + std::to_string(margin) + "]", op_done; }
int rec_config(int ptype) { return printed += "<" + std::to_string(ptype) + ">", 1; }
int rec_kind(void) { return kind_now; }
int rec_open(const char* d) { return printed += std::string("{open ") + d + "}", 1; }
int rec_chr(int c) { return printed += char(c), 1; }
int rec_write(const void* p, unsigned n) { return printed.append(static_cast<const char*>(p), n), 1; }

fs::path root;

// Drive C: and the headless console, once for the whole process: the drive table is
// read once, so every suite must see the same folder whatever order they run in.
class Drive : public ::testing::Environment {
 public:
  void SetUp() override {
    root = fs::temp_directory_path() / ("pak_test." + std::to_string(std::random_device()()));
    fs::remove_all(root);
    fs::create_directories(root / "c");
    setenv("KAVIR_DRIVE_C", (root / "c").c_str(), 1);
    std::ofstream(root / "keys.txt");
    setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    plat_init();
  }
  void TearDown() override { fs::remove_all(root); }
};
::testing::Environment* const drive = ::testing::AddGlobalTestEnvironment(new Drive);

int saves;

// Every test starts from a fresh print state, the recording services, no session block
// and no pending keys, whatever the test before it left.
struct Interpreter : ::testing::Test {
  void SetUp() override {
    exit_services.cleanup = [] {};   // a test has no work files to remove
    session = nullptr;
    saves = 0;
    clear_keys();
    reset_print_state(&st, &pr);
    st.order_f = 'N';
    st.queue_f = 'F';
    st.stage_f = 'F';
    st.spawn_f = 'N';
    pr.copies = 1;
    pak_services_reset();
    pak_services.prtstr = rec_str;
    pak_services.print_page = rec_page;
    pak_services.config_ok = rec_config;
    pak_services.output_kind = rec_kind;
    pak_services.prtopen = rec_open;
    pak_services.prtchr = rec_chr;
    pak_services.prt_fwrite = rec_write;
    // Every other slot answers as a plain printer that is never stopped.
    pak_services.printer_for_type = [](int) { return 0; };
    pak_services.position_form = [](int, int, int, int, int, int, int) { return 1; };
    pak_services.prtclose = [] { return 1; };
    pak_services.output_is_device = [] { return 0; };
    pak_services.set_raw_mode = [](int) { return 1; };
    pak_services.stop_key = [] { return 0; };
    pak_services.printer_class = [] { return 1; };
    pak_services.feed_number = [] { return 0; };
    pak_services.left_margin = [] { return 0; };
    pak_services.printer_command = [](int) -> const char* { return ""; };
    pak_services.refresh_status = [] {};
    pak_services.save_report = [] { return op_done; };
    pak_services.exit_for_program = [](const char* c) { printed += std::string("(run ") + c + ")"; };
    pak_services.exec_program = dos_exec;       // the shell line test runs the real ones
    pak_services.exec_shell = dos_exec_shell;
    pak_output_kind_names = pak_feed_names = 2;
    printed.clear();
    kind_now = 0;
    setup.device_name[0] = 0;
  }
  void write(const char* name, const std::string& text) { std::ofstream(root / "c" / name) << text; }
  std::string run(const std::string& script, int which = -1) {
    write("T.PAK", script);
    run_pak("C:\\T.PAK", which, 0, 0, 0);
    return printed;
  }
};

TEST_F(Interpreter, CopiesOrdersAndModifiers) {
  const std::string two =
      "V 120188\nT one\nN 2 2 0 0 5\nC \"a\"\nC1 \"k\"\n*\nT two\nN 1 1 0 0 6\nP 3 2\n*\n";
  EXPECT_EQ(run(two), "<5>aa<6>[P3+2]");
  printed.clear();
  kind_now = 1;   // the output kind the modifier names
  EXPECT_EQ(run(two), "<5>akak<6>[P3+2]");
  printed.clear();
  st.order_f = 'A';
  kind_now = 0;
  EXPECT_EQ(run(two), "<6>[P3+2]<5>aa");
  printed.clear();
  st.order_f = 'I';
  st.stage_f = 'D';
  EXPECT_EQ(run(two), "<0>[P3+2]<0>aa");
  printed.clear();
  st.order_f = 'N';
  run_pak("C:\\T.PAK", 2, 0, 0, 0);   // one block of those loaded, still inverted
  EXPECT_EQ(printed, "<0>aa");
}

TEST_F(Interpreter, LoopsJumpsAndTests) {
  pr.copies = 3;
  EXPECT_EQ(run("V 120188\nT a\nN 0 1 0 0 0\nC \"<\"\n: TOP\nC \"x\"\nL TOP\nC \">\"\n*\n"), "<0><xxx>");
  printed.clear();
  // A jump to a later block goes on there without that block's copies.
  EXPECT_EQ(run("V 120188\nT a\nN 0 1 0 0 1\nG NEXT\nC \"no\"\n*\n"
                "T b\nN 0 3 0 0 2\nC \"b\"\n: NEXT\nC \"n\"\n*\nT c\nN 0 1 0 0 3\nC \"c\"\n*\n"),
            "<1><2>n<3>c");
  printed.clear();
  st.order_f = 'A';
  const std::string j = "V 120188\nT a\nN 1 1 0 0 0\nJ \"N\" \"&ORDER&\" \"==\" \"a\" \"ALT\"\nC \"normal\"\n"
                        "G END\n: ALT\nC \"alt\"\n: END\n*\n";
  EXPECT_EQ(run(j), "<0>alt");
  printed.clear();
  st.order_f = 'I';
  EXPECT_EQ(run(j), "<0>normal");
  printed.clear();
  st.order_f = 'N';
  write("THERE.TXT", "x");
  EXPECT_EQ(run("V 120188\nT a\nN 0 1 0 0 0\nI \"Y\" \"C:\\THERE.TXT\" \"YES\"\nC \"no\"\n: YES\n"
                "I \"N\" \"C:\\GONE.TXT\" \"NO\"\nC \"x\"\n: NO\nC \"end\"\n*\n"),
            "<0>end");
}

TEST_F(Interpreter, FileCommands) {
  write("DATA.TXT", "one\r\ntwo\x1atail");
  run("V 120188\nT a\nN 0 1 0 0 0\nB C:\\DATA.TXT /T\nC \"|\"\nB C:\\DATA.TXT\n"
      "E C:\\LOG.TXT first line\nE C:\\LOG.TXT second\nK C:\\THERE.TXT\nD LPT2:\n*\n");
  EXPECT_EQ(printed, std::string("<0>one\r\ntwo|one\r\ntwo\x1atail{open LPT2}"));
  std::ifstream log(root / "c" / "LOG.TXT");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "first line\r\nsecond\r\n");
  EXPECT_FALSE(fs::exists(root / "c" / "THERE.TXT"));
  EXPECT_STREQ(setup.device_name, "LPT2");
}

// An S line's token values reach the command interpreter quoted: a report named to look
// like more commands prints its name and runs nothing else.
TEST_F(Interpreter, AShellLineRunsNothingATokenValueAdds) {
  const char* names[] = {"A;touch X", "$(touch X)", "`touch X`", "A|touch X", "A&touch X",
                         "A>X", "A\"|touch X"};
  char kept[sizeof report_file_name];
  memcpy(kept, report_file_name, sizeof kept);
  unsetenv("COMSPEC");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    snprintf(report_file_name, sizeof report_file_name, "%s", name);
    fs::remove(root / "c" / "OUT.TXT");
    run("V 120188\nT a\nN 0 1 0 0 0\nS echo &FILE& > C:\\OUT.TXT\n*\n");
    std::ifstream in(root / "c" / "OUT.TXT");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string want = name;
    want.erase(std::remove(want.begin(), want.end(), '"'), want.end());
    EXPECT_EQ(text, want + "\n");
    EXPECT_FALSE(fs::exists(root / "c" / "X"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "X"));
  }
  memcpy(report_file_name, kept, sizeof kept);
}

TEST_F(Interpreter, PaperAlignment) {
  pak_services.printer_class = [] { return 2; };
  pak_services.left_margin = [] { return 5; };
  pak_services.position_form = [](int l, int t, int st_, int m1, int r, int m2, int feeds) {
    printed += "(align " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(st_) +
               " " + char(m1) + " " + std::to_string(r) + " " + char(m2) + " " +
               std::to_string(feeds) + ")";
    return 1;
  };
  pak_services.printer_command = [](int which) {
    return which == pc_top_of_form ? "C\f" : which == pc_new_line ? "C\n" : "";
  };
  const std::string script = "V 120188\nT a\nN 0 1 0 0 0\nA 10 3 1 'x' 70 'y' 'N' 2\nC \"go\"\n*\n";
  // The first alignment asks once: a wrong key beeps, SPACE hands over to the pattern,
  // which asks on its own and is given the line feeds; the prompt is then done.
  const uint16_t keys[] = {'q', ' ', 0};
  push_keys(keys);
  EXPECT_EQ(run(script), "<0>(align 15 3 1 x 75 y 2)go");
  EXPECT_FALSE(pr.align_pending);
  EXPECT_EQ(peek_key(), 0);
  // RETURN at the prompt feeds: top of form and the line feeds.
  pr.align_pending = true;
  const uint16_t enter[] = {key_enter, 0};
  push_keys(enter);
  printed.clear();
  EXPECT_EQ(run(script), "<0>\f\n\ngo");
  // Afterwards it feeds without asking, unless the line says 'A'.
  printed.clear();
  EXPECT_EQ(run(script), "<0>\f\n\ngo");
  const uint16_t esc[] = {key_esc, 0};
  push_keys(esc);
  printed.clear();
  EXPECT_EQ(run("V 120188\nT a\nN 0 1 0 0 0\nA 10 3 1 'x' 70 'y' 'A'\nC \"go\"\n*\n"), "<0>");
  EXPECT_TRUE(pr.stop_flag);
}

TEST_F(Interpreter, StopEndsTheRun) {
  pak_services.stop_key = [] { return printed.size() >= 4 ? 1 : 0; };
  // Checked before every command: the second copy never starts.
  EXPECT_EQ(run("V 120188\nT a\nN 0 9 0 0 0\nC \"ab\"\n*\n"), "<0>ab");
}

TEST_F(Interpreter, ResumeContinuesAfterTheProgramRun) {
  const std::string script = "V 120188\nT a\nN 0 2 0 0 0\nC \"1\"\nR PROG.EXE\nC \"3\"\n*\n"
                             "T b\nN 0 1 0 0 9\nC \"b\"\n*\n";
  write("T.PAK", script);
  loadpak("C:\\T.PAK");
  // Left by the R command of the first copy: one copy of block 0 still to go after it.
  st.menu = 1;
  pr.cur_block = 0;
  pr.cur_command = 1;
  pr.block_copies_left = 2;
  build_stateline('J');
  reset_print_state(&st, &pr);
  st.queue_f = 'F';
  pr.resume = true;
  pak_services.exit_for_program = [](const char* command) { printed += std::string("(run ") + command + ")"; };
  run_pak("C:\\T.PAK", -2, 0, 0, 0);
  EXPECT_FALSE(pr.resume);
  // The rest of the first copy, the second copy from its start, then block b.
  EXPECT_EQ(printed, "<0>31(run PROG.EXE)3<9>b");
}

SessionBlock session_for_queue;

TEST_F(Interpreter, QueueRunsTheQueueScriptInstead) {
  memset(&session_for_queue, 0, sizeof session_for_queue);
  memcpy(session_for_queue.ReportExt, "FRR", 4);
  memcpy(session_for_queue.paths[PAKPATH].drive, "C:", 3);
  memcpy(session_for_queue.paths[PAKPATH].dir, "\\", 2);
  session = &session_for_queue;
  pak_services.save_report = [] { return ++saves, op_done; };
  st.menu = 1;
  st.queue_f = 'N';
  const std::string item = "V 120188\nT a\nN 0 1 0 0 0\nC \"item\"\n*\n";
  push_key(key_enter);   // for the warning that there is no queue script
  EXPECT_EQ(run(item), "");
  EXPECT_EQ(peek_key(), 0);
  write("2000-Q.PAK", "V 120188\nT q\nN 0 1 0 0 4\nC \"queued\"\n*\n");
  EXPECT_EQ(run(item), "<4>queued");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(std::string(print_stateline).substr(0, 1), "Q");
  // The item's own script is loaded again for the menus.
  EXPECT_STREQ(pak_blocks[0].title, "a");
  session = nullptr;
}

using InterpreterDeath = Interpreter;

TEST_F(InterpreterDeath, ExitAndRunTimeErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write("X.PAK", "V 120188\nT a\nN 0 1 0 0 0\nX 0 \"Bye\"\n*\n");
  EXPECT_EXIT((push_key(key_enter), run_pak("C:\\X.PAK", -1, 0, 0, 0)), ::testing::ExitedWithCode(255), "");
  write("G.PAK", "V 120188\nT a\nN 0 1 0 0 0\nG NOWHERE\n*\n");
  EXPECT_EXIT((push_key(key_enter), run_pak("C:\\G.PAK", -1, 0, 0, 0), std::exit(7)),
              ::testing::ExitedWithCode(0), "");
  // A loader error ends the program the same way.
  write("BAD.PAK", "V 120188\nT a\nN 0 0 0 0 0\n*\n");
  EXPECT_EXIT((push_key(key_enter), loadpak("C:\\BAD.PAK"), std::exit(7)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
