// The printer table file: its sections, settings and limits, the faults with their line
// numbers, the printer definitions; the printer per paper type; and the bytes that reach
// a device or file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/session_block.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/pak.h"
#include "formprint/printer.h"
#include "engine/report_file.h"
#include "formprint/tokens.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Checks the parser of the printer table, the definition of a single printer, and the output layer
// that sends bytes to a device or file. The parser tests start from one good table of 53 lines,
// swap a line by number and compare the message and the line where the reader stopped, so a change
// to good_lines() moves the numbers in many cases. The output tests put the same table on a
// temporary drive C:, load it into the global print state and read the host files back after
// prtclose(). The fault tests run in child processes with keys queued for the error boxes, and
// judge by exit code.
std::vector<std::string> commands(const std::string& init, const std::string& reset,
                                  const std::string& mark) {
  return {"C \"" + init + "\"", "C \"" + reset + "\"", "C \"\"", "C \"\"", "C 12", "C 13 10",
          "C \"stop\"", "C \"align\"", "C \"" + mark + "\"", "C \"end\"", "C \"step\""};
}

// A table of two printers; lines are numbered from 1 as the reader counts them.
std::vector<std::string> good_lines() {
  std::vector<std::string> l = {"V 120188",   "N 1 0 2 1", "N 2 1 3 2", "N 0 0 0 0",
                                "N 0 0 0 0",  "N 0 0 0 0", "*",         "T L D",
                                "T 2",        "T N",       "T N",       "T S",
                                "*",          "T Laser",   "T LPT1:"};
  for (auto& c : commands("I1", "R1", "N")) l.push_back(c);   // lines 16-26
  l.insert(l.end(), {"N 88 3 2 0", "*", "T Dot matrix", "T C:\\OUT.PRN"});
  for (auto& c : commands("I2", "R2", "I")) l.push_back(c);   // lines 31-41
  l.insert(l.end(), {"N 42 0 3 0", "*", "*", "T Draft", "T Printer", "*", "*", "T Tractor",
                     "*", "T Plain", "T Letter", "*"});
  return l;
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

// The good table with line n (1-based) replaced by text, which may hold several lines
// or none.
std::string table_with(int n, const std::string& text) {
  // An empty text gives getline nothing to read, so line n is dropped and the next line takes its
  // number. A text of several lines pushes the rest down.
  auto l = good_lines();
  std::vector<std::string> out(l.begin(), l.begin() + (n - 1));
  std::istringstream in(text);
  for (std::string one; std::getline(in, one);) out.push_back(one);
  out.insert(out.end(), l.begin() + n, l.end());
  return join(out);
}

struct Result {
  int ok, message, line;
};

Result parse(const std::string& text, PrinterTable* t) {
  PakReader r;
  pak_reader_init(&r, text.data(), text.size());
  // These bound the modifier digits a C line may carry, so they are set before the parse.
  r.kinds = r.feeds = 8;
  int ok = pcd_parse(&r, t);
  return {ok, r.message, r.line_no};
}

// location counts the definitions from 1 in file order; it is the number a printer slot holds.
Result parse_definition(const std::string& text, int location, PrinterDef* d) {
  PakReader r;
  pak_reader_init(&r, text.data(), text.size());
  r.kinds = r.feeds = 8;
  int ok = pcd_parse_definition(&r, location, d);
  return {ok, r.message, r.line_no};
}

PrinterTable table;

TEST(PrinterTable, SectionsOfTheGoodTable) {
  Result res = parse(join(good_lines()), &table);
  ASSERT_TRUE(res.ok) << errmsg_text(res.message) << " L" << res.line;
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(table.definitions, 2);
  EXPECT_EQ(table.slots[1].location, 1);
  EXPECT_EQ(table.slots[2].feed, 1);
  EXPECT_EQ(table.slots[2].paper_type, 3);
  EXPECT_EQ(table.slots[2].output_kind, 2);
  EXPECT_STREQ(table.slots[1].name, "Laser");
  EXPECT_STREQ(table.slots[1].device, "LPT1");   // its ':' removed
  EXPECT_STREQ(table.slots[2].device, "C:\\OUT.PRN");
  EXPECT_STREQ(table.slots[3].name, "");
  EXPECT_EQ(table.kind_count, 2);
  EXPECT_EQ(table.second_count, 0);
  EXPECT_EQ(table.feed_count, 1);
  EXPECT_EQ(table.paper_count, 2);
  EXPECT_STREQ(table.kinds[1], "Printer");
  EXPECT_STREQ(table.papers[1], "Letter");
  // Slots count from 1, which leaves 0 free to mean that no printer takes the paper type.
  EXPECT_EQ(pcd_printer_for_type(table, 3), 2);
  EXPECT_EQ(pcd_printer_for_type(table, 2), 1);
  EXPECT_EQ(pcd_printer_for_type(table, 7), 0);
}

// Location 0 marks a slot as undefined, and the count ends at the first such slot whatever
// follows. Slots may share a definition: the last case counts five printers over two definitions.
TEST(PrinterTable, PrinterCountStopsAtTheFirstUndefined) {
  struct Case {
    const char* lines;   // lines 2-6
    int count;
  } cases[] = {
      {"N 1 0 2 1\nN 0 0 3 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0", 1},
      // A printer after an undefined one is not counted.
      {"N 1 0 2 1\nN 0 0 0 0\nN 2 0 3 0\nN 0 0 0 0\nN 0 0 0 0", 1},
      {"N 0 0 2 1\nN 1 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0", 0},
      {"N 1 0 2 1\nN 2 0 3 0\nN 1 0 4 0\nN 2 0 5 0\nN 1 0 6 0", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    auto l = good_lines();
    std::string text = l[0] + "\n" + c.lines + "\n";
    for (size_t i = 6; i < l.size(); i++) text += l[i] + "\n";
    ASSERT_TRUE(parse(text, &table).ok);
    EXPECT_EQ(table.count, c.count);
    // A paper type held only past the count finds no printer.
    EXPECT_EQ(pcd_printer_for_type(table, 3), c.count >= 2 ? 2 : 0);
  }
}

TEST(PrinterTable, SettingsAndTheirLocks) {
  struct Case {
    int line;
    const char* text;
    PrinterDefaults want;
  } cases[] = {
      {8, "T L D", {'d', 'N', 'F', 'N', 'N', '2'}},
      {8, "T D", {'D', 'N', 'F', 'N', 'N', '2'}},
      {8, "T f", {'F', 'N', 'F', 'N', 'N', '2'}},
      {9, "T LOCK 9", {'d', 'L', 'F', 'N', 'N', '9'}},
      {10, "T Q", {'d', 'N', 'N', 'N', 'N', '2'}},
      {10, "T L N", {'d', 'N', 'f', 'N', 'N', '2'}},
      {11, "T L I", {'d', 'N', 'F', 'i', 'N', '2'}},
      {11, "T A", {'d', 'N', 'F', 'A', 'N', '2'}},
      {12, "T N", {'d', 'N', 'F', 'N', 'F', '2'}},
      {12, "T L S", {'d', 'N', 'F', 'N', 'n', '2'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(parse(table_with(c.line, c.text), &table).ok);
    const PrinterDefaults& d = table.defaults;
    EXPECT_EQ(d.stage_f, c.want.stage_f);
    EXPECT_EQ(d.copies_f, c.want.copies_f);
    EXPECT_EQ(d.queue_f, c.want.queue_f);
    EXPECT_EQ(d.order_f, c.want.order_f);
    EXPECT_EQ(d.spawn_f, c.want.spawn_f);
    EXPECT_EQ(d.default_copies, c.want.default_copies);
  }
  PrintState s{};
  PrintRun r;
  // table still holds the last case, T L S with 2 copies. The digit becomes the number 2 in copies
  // and stays a character in copies_key.
  apply_printer_defaults(table.defaults, &s, &r);
  EXPECT_EQ(s.spawn_f, 'n');
  EXPECT_EQ(r.copies, 2);
  EXPECT_EQ(r.copies_key, '2');
}

// No closing '*' is added, so the table's lines behind the replaced one still belong to the same
// list.
std::string lines_of(const char* type, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += std::string(type) + " name" + std::to_string(i) + "\n";
  return s;
}

TEST(PrinterTable, FaultsNameTheLine) {
  std::string eleven;
  for (int i = 0; i < 11; i++) eleven += "T P\nT LPT1\n*\n";
  struct Case {
    const char* what;
    int line;
    std::string text;
    int message, at;
  } cases[] = {
      {"no version", 1, "", pm_need_version, 1},
      {"wrong version", 1, "V 999999", pm_wrong_version, 1},
      {"three numbers", 3, "N 2 1 3", pm_wrong_number_count, 3},
      {"T among the printers", 4, "T x", pm_wrong_line_type, 4},
      {"a sixth printer", 7, "N 0 0 0 0", pm_expected_end_block, 7},
      {"lock without a setting", 8, "T L", pm_premature_eol, 8},
      {"stage", 8, "T X", pm_syntax_bad, 8},
      {"copies 0", 9, "T 0", pm_number_range, 9},
      {"queuing", 10, "T q", pm_syntax_bad, 10},
      {"order", 11, "T L X", pm_syntax_bad, 11},
      {"spawning", 12, "T B", pm_syntax_bad, 12},
      {"N among the settings", 12, "N 1", pm_wrong_line_type, 12},
      {"a sixth setting", 13, "T D", pm_expected_end_block, 13},
      {"a device missing", 15, "N 1", pm_wrong_line_type, 15},
      {"eleven definitions", 14, eleven, pm_too_many_printers, 14 + 30},
      {"15 output kinds", 45, lines_of("T", 15), pm_expected_end_block, 59},
      {"15 feeds", 49, lines_of("T", 15), pm_expected_end_block, 63},
      {"N among the feeds", 49, "N 1", pm_wrong_line_type, 49},
      {"paper list not closed", 53, "", pm_expected_end_block, 52},
      {"100 papers", 51, lines_of("T", 100), pm_expected_end_block, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result res = parse(table_with(c.line, c.text), &table);
    EXPECT_FALSE(res.ok);
    EXPECT_STREQ(errmsg_text(res.message), errmsg_text(c.message));
    EXPECT_EQ(res.line, c.at);
  }
  // The end of the file inside a definition.
  auto l = good_lines();
  Result res = parse(join(std::vector<std::string>(l.begin(), l.begin() + 20)), &table);
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.message, pm_premature_eof);
  EXPECT_EQ(res.line, 20);
  // The limits themselves load.
  EXPECT_TRUE(parse(table_with(49, lines_of("T", 14)), &table).ok);
  EXPECT_EQ(table.feed_count, 14);
  // 98 names and the table's own Letter on the next line make 99, the most that loads. The case
  // above failed at the hundredth, 51 + 99 = 150.
  EXPECT_TRUE(parse(table_with(51, lines_of("T", 98)), &table).ok);
  EXPECT_EQ(table.paper_count, 99);
}

TEST(PrinterDefinition, CommandsAndNumbers) {
  PrinterDef d;
  Result res = parse_definition(join(good_lines()), 2, &d);
  ASSERT_TRUE(res.ok) << errmsg_text(res.message) << " L" << res.line;
  EXPECT_STREQ(d.name, "Dot matrix");
  EXPECT_STREQ(d.device, "C:\\OUT.PRN");
  // A command is kept as its type letter followed by its bytes, so an init of I2 reads CI2.
  EXPECT_STREQ(d.commands[pd_init], "CI2");
  EXPECT_STREQ(d.commands[pd_top_of_form], "C\x0c");
  EXPECT_STREQ(d.commands[pd_new_line], "C\r\n");
  EXPECT_STREQ(d.commands[pd_align_mark], "CI");
  // The N line behind the commands holds mark, left margin, class and a fourth number: N 42 0 3 0
  // here, N 88 3 2 0 in the first definition.
  EXPECT_EQ(d.mark, 42);
  EXPECT_EQ(d.pclass, 3);
  ASSERT_TRUE(parse_definition(join(good_lines()), 1, &d).ok);
  EXPECT_STREQ(d.device, "LPT1");
  EXPECT_EQ(d.left_margin, 3);
  EXPECT_EQ(d.pclass, 2);

  struct Case {
    const char* what;
    int line;
    const char* text;
    int location, message, at;
  } cases[] = {
      {"past the last definition", 1, "V 120188", 3, pm_wrong_line_type, 44},
      {"a command of another type", 17, "X 1", 1, pm_wrong_line_type, 17},
      {"an E command", 33, "E OUT.TXT hello", 2, pm_wrong_line_type, 33},
      {"three numbers", 27, "N 88 3 2", 1, pm_wrong_number_count, 27},
      {"not closed", 28, "T x", 1, pm_expected_end_block, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    res = parse_definition(table_with(c.line, c.text), c.location, &d);
    EXPECT_FALSE(res.ok);
    EXPECT_STREQ(errmsg_text(res.message), errmsg_text(c.message));
    EXPECT_EQ(res.line, c.at);
  }
  // The end of the file inside the second definition.
  auto l = good_lines();
  res = parse_definition(join(std::vector<std::string>(l.begin(), l.begin() + 40)), 2, &d);
  EXPECT_EQ(res.message, pm_premature_eof);
  EXPECT_EQ(res.line, 40);
}

#ifdef PRINTER_TABLE_FILE
TEST(PrinterTable, TheInstalledSampleLoads) {
  std::ifstream in(PRINTER_TABLE_FILE, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(text.empty());
  Result res = parse(text, &table);
  ASSERT_TRUE(res.ok) << errmsg_text(res.message) << " L" << res.line;
  // A text file beside the report, the PRN device, the PDF printer's file beside the
  // report, CUPS's default queue for text and for the PDF printer's PDF.
  EXPECT_EQ(table.count, 5);
  // Index 0 is a filler, as printers count from 1.
  const char* devices[] = {"", "&DATPATH&&FILE&.TXT", "PRN", "&DATPATH&&FILE&.PDF", "|lp", "|lp"};
  const int outputs[] = {0, po_bytes, po_bytes, po_pdf_letter, po_bytes, po_pdf_letter};
  for (int p = 1; p <= table.count; p++) {
    EXPECT_STREQ(table.slots[p].device, devices[p]);
    SCOPED_TRACE(p);
    EXPECT_TRUE(table.slots[p].name[0]);
    // These numbers index the name lists from 0, so they must stay below the length of the list.
    EXPECT_LT(table.slots[p].output_kind, table.kind_count);
    EXPECT_LT(table.slots[p].feed, table.feed_count);
    EXPECT_LT(table.slots[p].paper_type, table.paper_count);
    PrinterDef d;
    res = parse_definition(text, table.slots[p].location, &d);
    EXPECT_TRUE(res.ok) << errmsg_text(res.message) << " L" << res.line;
    EXPECT_EQ(d.fourth, outputs[p]);
  }
}
#endif

// --- Output ------------------------------------------------------------------------------

fs::path root;
std::string recorded;
// One bar for each refresh, so a test can count them by comparing a string.
void rec_refresh(void) { recorded += "|"; }

// Binary mode keeps bytes such as 0 and 0x1a and the line ends as they were written. A missing
// file reads as an empty string.
std::string host(const char* name) {
  std::ifstream in(root / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The drives and the console are set up once for both suites of the fixture.
struct RemoveRoot : ::testing::Environment {
  void TearDown() override {
    // root is still empty when no test of the fixture ran.
    if (!root.empty()) fs::remove_all(root);
  }
};
const ::testing::Environment* const remove_root = ::testing::AddGlobalTestEnvironment(new RemoveRoot);

struct PrinterOutput : ::testing::Test {
  static void SetUpTestSuite() {
    // This runs for PrinterOutput and again for PrinterOutputDeath. The second keeps the first
    // one's folder, because the drive is set up once, at plat_init().
    if (!root.empty()) return;
    root = fs::temp_directory_path() / ("printer_test." + std::to_string(std::random_device()()));
    fs::remove_all(root);
    fs::create_directories(root / "c");
    setenv("KAVIR_DRIVE_C", (root / "c").c_str(), 1);
    setenv("KAVIR_DEV_PRN", (root / "prn.txt").c_str(), 1);
    // The key file is empty: tests supply keys with push_key(), and a wait beyond them ends the
    // program instead of hanging.
    std::ofstream(root / "keys.txt");
    setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    plat_init();
  }
  void SetUp() override {
    exit_services.cleanup = [] {};   // a test has no work files to remove
    reset_print_state(&st, &pr);
    pak_services_reset();
    install_printer_services();
    // Set after install_printer_services(), so that the recording version is the one left in the
    // slot.
    pak_services.refresh_status = rec_refresh;
    recorded.clear();
    setup.device_name[0] = 0;
    setup.output_open = 0;
    std::ofstream(root / "c" / "vork.pcd") << join(good_lines());
    // The text already in the files lets a test tell appending from overwriting.
    std::ofstream(root / "prn.txt") << "old";
    std::ofstream(root / "c" / "OUT.PRN") << "old";
    // Comes last: it reads the file written above and fills the print state that the resets would
    // otherwise wipe.
    load_printer_table("C:\\vork.pcd");
  }
  // SetUp() zeroes output_open without closing anything, so an output that a test left open is
  // closed here.
  void TearDown() override { prtclose(); }
};

TEST_F(PrinterOutput, LoadSetsTheStateAndThePrinter) {
  EXPECT_EQ(st.stage_f, 'd');
  EXPECT_EQ(st.queue_f, 'F');
  EXPECT_EQ(pr.cur_printer, 1);
  EXPECT_EQ(pak_output_kind_names, 2);
  EXPECT_EQ(pak_feed_names, 1);
  EXPECT_STREQ(token_services.default_device(), "LPT1");
  // Commands are numbered from 1: the eighth is align, and 12 lies past the eleven a definition
  // has, which gives an empty string.
  EXPECT_STREQ(token_services.printer_config_string(8), "Calign");
  EXPECT_STREQ(token_services.printer_config_string(12), "");
  EXPECT_EQ(pak_services.printer_class(), 2);
  EXPECT_EQ(pak_services.left_margin(), 3);
  EXPECT_EQ(pak_services.printer_for_type(3), 2);
  EXPECT_EQ(printer_page_order(), 0);   // class 2: the page order stays
  loadpt(2);
  // Printer 2 is of class 3, which asks for page order 'I'.
  EXPECT_EQ(printer_page_order(), 'I');
}

TEST_F(PrinterOutput, BytesReachTheDevice) {
  prtopen("");   // the printer's LPT1, which is PRN
  EXPECT_EQ(output_f, 'H');
  EXPECT_TRUE(output_is_device());
  prtstr("ab");
  // A zero byte has to go out too; prtstr() could not send it, since it ends a string.
  prtchr(0);
  prt_fwrite("x\x1a\xff", 3);
  prtclose();
  EXPECT_FALSE(output_is_device());
  // The length is given because the zero byte would otherwise end the literal: 5 for oldab and 4
  // for the bytes after it.
  EXPECT_EQ(host("prn.txt"), std::string("oldab\0x\x1a\xff", 9));
  // A device named in any case is a device.
  prtopen("lpt1");
  EXPECT_EQ(output_f, 'H');
  prtstr("!");
  prtclose();
  EXPECT_EQ(host("prn.txt").substr(9), "!");
}

TEST_F(PrinterOutput, AFileIsAppendedTo) {
  prtopen("C:\\OUT.PRN");
  EXPECT_EQ(output_f, 'S');
  EXPECT_FALSE(output_is_device());
  prtstr("new");
  prtclose();
  prtopen("C:\\NEW.PRN");   // created when missing
  prtchr('z');
  prtclose();
  EXPECT_EQ(host("c/OUT.PRN"), "oldnew");
  EXPECT_EQ(host("c/NEW.PRN"), "z");
  EXPECT_EQ(host("prn.txt"), "old");
}

TEST_F(PrinterOutput, QueuingLeavesThePrinterAlone) {
  st.queue_f = 'n';   // locked queuing is queuing too
  prtopen("");
  // While queuing, prtopen() opens nothing and the init and reset commands come back empty, but
  // the new-line command is still given.
  EXPECT_FALSE(setup.output_open);
  EXPECT_STREQ(pak_services.printer_command(pc_init), "");
  EXPECT_STREQ(pak_services.printer_command(pc_reset), "");
  EXPECT_STREQ(pak_services.printer_command(pc_new_line), "C\r\n");
  st.queue_f = 'F';
  EXPECT_STREQ(pak_services.printer_command(pc_init), "CI1");
  EXPECT_STREQ(pak_services.printer_command(pc_reset), "CR1");
  // A resumed run initialised the printer before it stopped, unless it resumes the queue.
  pr.resume = true;
  // The first letter of the state line tells what is resumed. With J the init is dropped and the
  // reset kept; with Q the init comes back.
  strcpy(stateline, "J");
  EXPECT_STREQ(pak_services.printer_command(pc_init), "");
  EXPECT_STREQ(pak_services.printer_command(pc_reset), "CR1");
  strcpy(stateline, "Q");
  EXPECT_STREQ(pak_services.printer_command(pc_init), "CI1");
  pr.resume = false;
  // The state line is global, so it is emptied for the tests that follow.
  stateline[0] = 0;
}

TEST_F(PrinterOutput, PaperTypeChoosesThePrinter) {
  prtopen("");
  config_ok(3);   // printer 2 has paper type 3: reset on 1's device, init on 2's
  EXPECT_EQ(pr.cur_printer, 2);
  EXPECT_TRUE(setup.output_open);
  EXPECT_EQ(output_f, 'S');
  config_ok(9);   // no printer has it: the current one stays
  EXPECT_EQ(pr.cur_printer, 2);
  // Printer 2 already takes type 3, so nothing is sent again: OUT.PRN below holds a single I2.
  config_ok(3);
  pr.config_check = 'F';
  config_ok(2);   // checking off
  EXPECT_EQ(pr.cur_printer, 2);
  prtclose();
  // prtopen() itself sends no init, or I1 would stand before R1.
  EXPECT_EQ(host("prn.txt"), "oldR1");
  EXPECT_EQ(host("c/OUT.PRN"), "oldI2");
  EXPECT_EQ(recorded, "|||");
  pr.config_check = 'N';
  config_ok(2);   // closed output: printer 1 is taken without commands
  EXPECT_EQ(pr.cur_printer, 1);
  EXPECT_STREQ(printer_def.name, "Laser");
  EXPECT_EQ(host("prn.txt"), "oldR1");
}

TEST_F(PrinterOutput, ResumeRecoversTheDeviceOfTheDCommand) {
  memset(pak_blocks, 0, sizeof pak_blocks);
  strcpy(pak_blocks[0].title, "t");
  strcpy(pak_blocks[0].commands[0], "DC:\\OUT.PRN");
  pr.resume = true;
  // Block and command number together point at the D line that set the device. It is stored as the
  // letter D and then the name.
  pr.dev_block = 0;
  pr.dev_command = 0;
  prtopen("");
  prtstr("r");
  prtclose();
  EXPECT_STREQ(setup.device_name, "C:\\OUT.PRN");
  EXPECT_EQ(host("c/OUT.PRN"), "oldr");
  // A place outside the loaded blocks (a damaged state line) is left alone.
  setup.device_name[0] = 0;
  // Block 7 has no title after the memset, so it counts as not loaded and the output falls back to
  // the printer's own LPT1.
  pr.dev_block = 7;
  prtopen("");
  EXPECT_EQ(output_f, 'H');
  pr.resume = false;
}

TEST_F(PrinterOutput, LockedQueuingRunsTheQueueScript) {
  SessionBlock block;
  memset(&block, 0, sizeof block);
  // The lengths include the terminating zero: 4 for FRR, 3 for the drive, 2 for the single
  // backslash.
  memcpy(block.ReportExt, "FRR", 4);
  memcpy(block.paths[PAKPATH].drive, "C:", 3);
  memcpy(block.paths[PAKPATH].dir, "\\", 2);
  session = &block;
  pak_services.save_report = [] { return op_done; };
  pak_services.stop_key = [] { return 0; };
  // Both scripts append to Q.TXT, so its content shows which of them ran and that the other did
  // not.
  std::ofstream(root / "c" / "2000-Q.PAK") << "V 120188\nT q\nN 0 1 0 0 0\nE C:\\Q.TXT queued\n*\n";
  std::ofstream(root / "c" / "I.PAK") << "V 120188\nT i\nN 0 1 0 0 0\nE C:\\Q.TXT item\n*\n";
  fs::remove(root / "c" / "Q.TXT");
  st.queue_f = 'n';   // queuing, locked by the printer table
  run_pak("C:\\I.PAK", -1, 0, 0, 0);
  // session points at a local, so it must be cleared before the test returns.
  session = nullptr;
  EXPECT_EQ(host("c/Q.TXT"), "queued\r\n");
}

#ifdef PRINTER_TABLE_FILE
// The sample's printer 1 writes a text file beside the report, named after it; printer 2
// is the PRN device.
TEST_F(PrinterOutput, TheSamplePrintersAreATextFileBesideTheReportAndPrn) {
  SessionBlock block;
  memset(&block, 0, sizeof block);
  memcpy(block.ReportExt, "FRR", 4);
  memcpy(block.paths[DATPATH].drive, "C:", 3);
  memcpy(block.paths[DATPATH].dir, "\\DAT\\", 6);
  session = &block;
  snprintf(report_file_name, sizeof report_file_name, "%s", "TEST.FRR");
  fs::create_directories(root / "c" / "DAT");
  fs::remove(root / "c" / "DAT" / "TEST.TXT");
  fs::copy_file(PRINTER_TABLE_FILE, root / "c" / "vork.pcd", fs::copy_options::overwrite_existing);
  load_printer_table("C:\\vork.pcd");
  // &DATPATH& gives the drive and folder set above, and &FILE& the report name without its
  // extension, TEST.
  EXPECT_STREQ(token_services.default_device(), "C:\\DAT\\TEST.TXT");
  for (int page = 0; page < 2; page++) {
    // The output is opened anew for each page, so an open that truncated would leave only the
    // second one.
    prtopen("");
    EXPECT_EQ(output_f, 'S');
    prtstr("page");
    docommand(pak_services.printer_command(pc_new_line));
    docommand(pak_services.printer_command(pc_top_of_form));
    prtclose();
  }
  EXPECT_EQ(host("c/DAT/TEST.TXT"), "page\n\fpage\n\f");   // no escape codes
  config_ok(printer_table.slots[2].paper_type);   // both take the same paper: 1 stays
  EXPECT_EQ(pr.cur_printer, 1);
  pr.cur_printer = 2;
  // Setting cur_printer alone leaves the first printer's definition loaded; this call brings in
  // the second.
  load_current_printer();
  prtopen("");
  EXPECT_EQ(output_f, 'H');
  prtstr("x");
  prtclose();
  EXPECT_EQ(host("prn.txt"), "oldx");
  session = nullptr;
}
#endif

using PrinterOutputDeath = PrinterOutput;

TEST_F(PrinterOutputDeath, FaultsEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto ends = [](void (*f)(void)) {
    // RETURN closes the error box. If f came back the child would end with 7, so code 0 shows that
    // f ended the program itself.
    EXPECT_EXIT((push_key(key_enter), f(), std::exit(7)), ::testing::ExitedWithCode(0), "");
  };
  ends([] { prtopen("C:\\NODIR\\X.PRN"); });
  ends([] { loadpt(11); });
  ends([] { load_printer_table("C:\\NONE.PCD"); });
  ends([] { prtstr("closed"); });
  std::ofstream(root / "c" / "bad.pcd") << table_with(9, "T 0");
  ends([] { load_printer_table("C:\\bad.pcd"); });
}

// A device that fails offers the critical-error box first (Q quits with code 1, R asks
// again, F goes on to the error box, which ends with code 0); a file that cannot be
// written goes straight to the error box (Q is no key of it: the keys run out, code 3).
TEST_F(PrinterOutputDeath, AFailingDeviceAsksRetryFailQuitAndAFileDoesNot) {
  // The fast style forks at the statement, so the child has the box, the environment and the
  // case's keys as they stand here.
  GTEST_FLAG_SET(death_test_style, "fast");
  install_critical_box();
  // This is changed after plat_init(): the path is looked up when the device is opened, and the
  // missing folder makes that fail.
  setenv("KAVIR_DEV_PRN", (root / "nodir" / "prn.txt").c_str(), 1);
  auto keys = [](std::vector<uint16_t> k) {
    clear_keys();
    for (auto it = k.rbegin(); it != k.rend(); ++it) push_key(*it);
  };
  struct Case {
    const char* device;
    std::vector<uint16_t> keys;
    int code;
  } cases[] = {
      {"PRN", {'q'}, 1},
      {"PRN", {'R', 'r', 'Q'}, 1},
      {"PRN", {'F', key_enter}, 0},
      {"C:\\NODIR\\X.PRN", {'Q'}, 3},
      {"C:\\NODIR\\X.PRN", {key_enter}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // R tries the open again, which fails and brings the box back, so the second case uses three
    // keys before it ends with 1. Code 7 would mean that prtopen() came back.
    EXPECT_EXIT((keys(c.keys), prtopen(c.device), std::exit(7)), ::testing::ExitedWithCode(c.code), "");
  }
  // A "|command" printer that fails is a write fault at the close.
  setenv("KAVIR_DEV_PRN", "|cat >/dev/null; exit 4", 1);
  // The exit code of the command is known only when it has ended, so the open and the write
  // succeed. Code 0 also shows that RETURN met the error box, since the critical-error box does
  // not take that key.
  EXPECT_EXIT((keys({key_enter}), prtopen("PRN"), prtstr("page"), prtclose(), std::exit(7)),
              ::testing::ExitedWithCode(0), "");
  // SetUpTestSuite() sets this path once for the folder, not before each test, so it has to be put
  // back here.
  setenv("KAVIR_DEV_PRN", (root / "prn.txt").c_str(), 1);
  remove_critical_box();
  clear_keys();
}

TEST(PrinterOutputReason, TheCLibrarysTextForTheFailure) {
  // A failed output call is described by its negated DOS error number, which is turned into the
  // text of the matching errno.
  EXPECT_STREQ(output_error_reason(-dos_err_path_not_found), strerror(ENOENT));
  EXPECT_STREQ(output_error_reason(-dos_err_access_denied), strerror(EACCES));
  EXPECT_STREQ(output_error_reason(0), strerror(ENOSPC));   // a short count: the disk is full
  EXPECT_STREQ(output_error_reason(-dos_err_write_fault), strerror(EIO));
}

}  // namespace
