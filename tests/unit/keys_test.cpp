// The pending-key stack, get_key with the deferred print-screen request, prompt_key,
// show_status, the report save retry loop and alloc_or_die, on the headless console.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/save_retry.h"
#include "console/screen.h"
#include "console_host.h"
#include "platform/platform.h"
#include "platform/video.h"

// alloc_or_die must see a failed malloc, also under AddressSanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

namespace fs = std::filesystem;

fs::path work_dir;

// The key script holds the keys that get_key reads from the keyboard: one part for
// each test that reads it, each starting with its own marker key, so that a test run
// alone skips to its part. Every other test reads from the pending-key stack only.
class HeadlessConsole : public ::testing::Environment {
 public:
  void SetUp() override {
    work_dir = fs::temp_directory_path() / ("keys_test." + std::to_string(std::random_device()()));
    fs::create_directories(work_dir);
    std::ofstream(work_dir / "keys.txt") << "{F9}{prtsc}x{F1}" "{F10}x{dump}r{Enter}" "{F8}yz";
    setenv("KAVIR_KEYS", (work_dir / "keys.txt").c_str(), 1);
    setenv("KAVIR_DEV_PRN", (work_dir / "prn.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    plat_init();
  }
  void TearDown() override { fs::remove_all(work_dir); }
};
::testing::Environment* const headless = ::testing::AddGlobalTestEnvironment(new HeadlessConsole);

void skip_script_to(uint16_t marker) {
  clear_keys();
  while (get_key() != marker) {
  }
}

// Tests that read the key script: each starts from the script's beginning with an empty
// key stack and no printer output (skipping over {prtsc} prints), whatever ran before
// it, and skips to its own part.
struct ScriptReader : ::testing::Test {
  void SetUp() override {
    keyboard_restart_script();
    clear_keys();
    fs::remove(work_dir / "prn.txt");
  }
};
using GetKey = ScriptReader;
using SaveReportWithRetry = ScriptReader;
using WaitKeyOrSeconds = ScriptReader;

std::string screen_text(int row, int col, int length) {
  std::string text;
  for (int c = col; c < col + length; ++c) text += static_cast<char>(video_memory[(row * 80 + c) * 2]);
  return text;
}

TEST(KeyStack, PushKeysComeBackInArrayOrder) {
  clear_keys();
  const uint16_t keys[] = {'A', 'B', 0};
  push_keys(keys);
  EXPECT_EQ(peek_key(), 'A');
  EXPECT_EQ(get_key(), 'A');
  EXPECT_EQ(get_key(), 'B');
  EXPECT_EQ(peek_key(), 0);
}

TEST(KeyStack, HoldsFiftyOneKeys) {
  clear_keys();
  for (uint16_t i = 0; i < 51; ++i) ASSERT_EQ(push_key(0x100 + i), 0) << i;
  EXPECT_EQ(push_key(0x3B00), 1);   // the 52nd is refused and lost
  EXPECT_EQ(peek_key(), 0x100 + 50);
  for (int i = 50; i >= 0; --i) ASSERT_EQ(get_key(), 0x100 + i);
  EXPECT_EQ(peek_key(), 0);
}

TEST(KeyStack, PushKeysStopsAtTheFirstRefusal) {
  clear_keys();
  for (int i = 0; i < 50; ++i) push_key('.');
  const uint16_t keys[] = {'1', '2', '3', 0};
  push_keys(keys);   // "3" takes the last entry, "2" is refused, "1" is not tried
  EXPECT_EQ(get_key(), '3');
  EXPECT_EQ(get_key(), '.');
  clear_keys();
  EXPECT_EQ(peek_key(), 0);
}

TEST(KeyStack, PushKeyStringKeepsEightBitCharacters) {
  clear_keys();
  push_key_string("Hi\xBB");
  EXPECT_EQ(get_key(), 'H');
  EXPECT_EQ(get_key(), 'i');
  EXPECT_EQ(get_key(), 0xBB);
  EXPECT_EQ(peek_key(), 0);
}

TEST(PromptKey, FoldingExtendedKeysAndRefusals) {
  struct Case {
    std::vector<uint16_t> keys;   // in reading order
    const char* allowed;
    int fold;
    uint16_t answer;
  };
  const Case cases[] = {
      {{'y'}, "YN", 1, 'Y'},
      {{'y', 'N'}, "YN", 0, 'N'},            // without folding "y" is refused
      {{'n'}, "yn", 0, 'n'},
      {{0x3B00}, "\xBB", 0, 0xBB},           // F1: scan code 0x3B with the top bit
      {{0x3B00, 'Y'}, "YN", 1, 'Y'},
      {{'r'}, "AR\r", 1, 'R'},
      {{'\r'}, "AR\r", 1, '\r'},
      {{'A', 0xE9}, "\x80", 0, 0x80},        // characters above 128 all become 0x80
      {{0, 'Y'}, "Y", 0, 'Y'},               // a key code 0 is never allowed
      {{'q', 'x', 0x4800, 'A'}, "AR\r", 1, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    clear_keys();
    for (size_t i = c.keys.size(); i > 0; --i) push_key(c.keys[i - 1]);
    EXPECT_EQ(prompt_key(c.allowed, c.fold), c.answer);
    EXPECT_EQ(peek_key(), 0) << "every refused key is read";
  }
}

TEST_F(GetKey, ServesPrintScreenWhileWaitingAndReturnsKeyboardKeys) {
  skip_script_to(key_f9);
  install_print_screen_hook();
  put_text(0, 0, "PRINTED SCREEN", 9);
  const fs::path printer = work_dir / "prn.txt";
  EXPECT_FALSE(fs::exists(printer) && fs::file_size(printer) > 0);
  EXPECT_EQ(get_key(), 'x');   // the script's {prtsc} came first
  EXPECT_EQ(print_screen_pending, 0);
  ASSERT_TRUE(fs::exists(printer));
  std::ifstream in(printer);
  std::string first_line;
  std::getline(in, first_line);
  EXPECT_EQ(first_line.rfind("PRINTED SCREEN", 0), 0u) << first_line;
  EXPECT_EQ(get_key(), key_f1);
  remove_print_screen_hook();
}

TEST(ShowStatus, RestoresRowTwentyFour) {
  clear_keys();
  put_text(24, 0, "what was there before", 4);
  const std::string before = screen_text(24, 0, 80);
  push_key('z');
  show_status("Status message");
  EXPECT_EQ(screen_text(24, 0, 80), before);
  EXPECT_EQ(peek_key(), 0) << "the key that ends the message is read";
  EXPECT_EQ(window_depth(), -1);
}

// A report save that fails a number of times, or that the user gives up at its own
// prompt (as at "Disk Full!").
int failures_left = 0;
bool save_given_up = false;
int save_calls = 0;
int addenda_calls = 0;

op_result failing_save(const char* path, int final) {
  EXPECT_STREQ(path, "C:\\DATA\\SMITH.FRR");
  EXPECT_EQ(final, 1);
  ++save_calls;
  if (save_given_up) return op_abandoned;
  if (failures_left == 0) return op_done;
  --failures_left;
  return op_failed;
}
int addenda_failures_left = 0;
op_result count_addenda(char* failed_path) {
  ++addenda_calls;
  if (addenda_failures_left == 0) return op_done;
  --addenda_failures_left;
  snprintf(failed_path, 80, "C:\\ADD\\SMITH.FRA");
  return op_failed;
}

// Row 23 of the last screen snapshot in the file, and the snapshot's cursor line.
std::string snapshot_row_23(const fs::path& file, std::string* cursor = nullptr) {
  std::ifstream in(file);
  std::string line, row;
  int index = 0;
  while (std::getline(in, line)) {
    if (line == "\f") index = -1;
    else if (index == 23) row = line;
    else if (cursor && line.rfind("cursor ", 0) == 0) *cursor = line;
    ++index;
  }
  return row;
}

TEST_F(SaveReportWithRetry, RetriesUntilWrittenThenSavesAddenda) {
  skip_script_to(key_f10);
  failures_left = 2;
  save_calls = addenda_calls = 0;
  // From the script: a refused "x", a snapshot while the prompt waits, Retry, Enter.
  const fs::path snapshots = work_dir / "screen.txt";
  setenv("KAVIR_SCREEN", snapshots.c_str(), 1);
  EXPECT_EQ(save_report_with_retry(failing_save, "C:\\DATA\\SMITH.FRR", 1, count_addenda), op_done);
  unsetenv("KAVIR_SCREEN");
  EXPECT_EQ(save_calls, 3);
  EXPECT_EQ(addenda_calls, 1);
  std::string cursor;
  const std::string row = snapshot_row_23(snapshots, &cursor);
  const std::string prompt = "    Error writing C:\\DATA\\SMITH.FRR:  A=Abort/R=Retry ";
  EXPECT_EQ(row.find(prompt), 0u) << row;
  // The prompt's closing backspace moves the cursor back onto its last blank; it is no
  // character on the screen.
  EXPECT_EQ(row.find_first_not_of(' ', prompt.size()), std::string::npos) << row;
  EXPECT_EQ(cursor, "cursor 23 " + std::to_string(prompt.size() - 1) + " 1") << cursor;
  EXPECT_EQ(screen_text(23, 2, 76), std::string(76, ' ')) << "blanked after the answer";
  EXPECT_EQ(video_memory[(23 * 80 + 2) * 2 + 1], colour_attr(11));
}

TEST_F(SaveReportWithRetry, AbortStillSavesAddenda) {
  clear_keys();
  failures_left = 100;
  save_calls = addenda_calls = 0;
  push_key('a');
  EXPECT_EQ(save_report_with_retry(failing_save, "C:\\DATA\\SMITH.FRR", 1, count_addenda), op_abandoned);
  EXPECT_EQ(save_calls, 1);
  EXPECT_EQ(addenda_calls, 1);
}

// A save the user gave up at its own prompt is neither asked about again nor taken for
// a written one; the addendum file is still written.
TEST_F(SaveReportWithRetry, ASaveGivenUpAtItsOwnPromptIsNotRetried) {
  clear_keys();
  push_key('r');   // would retry, were the prompt shown
  save_given_up = true;
  save_calls = addenda_calls = 0;
  EXPECT_EQ(save_report_with_retry(failing_save, "C:\\DATA\\SMITH.FRR", 1, count_addenda), op_abandoned);
  save_given_up = false;
  EXPECT_EQ(save_calls, 1);
  EXPECT_EQ(addenda_calls, 1);
  EXPECT_EQ(peek_key(), 'r') << "no retry prompt read a key";
  clear_keys();
}

// The addendum file has a prompt of its own, whatever became of the report: retried
// until written, or given up with "A", which the result tells.
TEST_F(SaveReportWithRetry, AFailingAddendumFileIsRetriedOrGivenUp) {
  struct Case {
    int report_failures, addenda_failures;
    const char* keys;
    op_result result;
    int save_calls, addenda_calls;
  };
  const Case cases[] = {
      {0, 1, "r", op_done, 1, 2},          // retried once, then written
      {0, 2, "rA", op_abandoned, 1, 2},    // given up at the second prompt
      {100, 1, "aa", op_abandoned, 1, 1},  // the report given up, the addenda too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    clear_keys();
    failures_left = c.report_failures;
    addenda_failures_left = c.addenda_failures;
    save_calls = addenda_calls = 0;
    for (const char* k = c.keys + strlen(c.keys); k-- != c.keys;) push_key(uint16_t(*k));
    EXPECT_EQ(save_report_with_retry(failing_save, "C:\\DATA\\SMITH.FRR", 1, count_addenda), c.result);
    EXPECT_EQ(save_calls, c.save_calls);
    EXPECT_EQ(addenda_calls, c.addenda_calls);
  }
  addenda_failures_left = 0;
}

TEST_F(WaitKeyOrSeconds, AWaitingKeyEndsTheWaitAndIsDropped) {
  skip_script_to(key_f8);
  using clock = std::chrono::steady_clock;
  clock::time_point start = clock::now();
  wait_key_or_seconds(5);   // the script's "y" is waiting
  EXPECT_LT(std::chrono::duration<double>(clock::now() - start).count(), 2.0);
  EXPECT_EQ(get_key(), 'z') << "the waiting key was dropped";
  start = clock::now();
  wait_key_or_seconds(0.3);   // the script is used up: nothing comes
  const double waited = std::chrono::duration<double>(clock::now() - start).count();
  EXPECT_GE(waited, 0.3);
  EXPECT_LT(waited, 2.0);
}

// Shows row 23 (where exit_with_message puts its text) on standard error at the exit.
void dump_message_row(void) { std::fprintf(stderr, "[%s]\n", screen_text(23, 0, 80).c_str()); }
constexpr size_t too_much = ~static_cast<size_t>(0) / 2;

int emergency_saves = 0;
void emergency_save_report(void) { std::fprintf(stderr, "emergency save %d\n", ++emergency_saves); }
void emergency_save_that_fails(void) {
  ++emergency_saves;
  alloc_or_die(too_much);
}
void count_saves_at_exit(void) { std::fprintf(stderr, "saves=%d\n", emergency_saves); }

TEST(AllocOrDie, HandsOutMemory) {
  void* block = alloc_or_die(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(free_and_clear(&block), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(free_and_clear(&block), 0);   // a null pointer is left alone
}

TEST(AllocOrDieDeathTest, OutsideTheFormStopsAtOnce) {
  EXPECT_EXIT(
      {
        form_mark_services.emergency_save = emergency_save_report;
        exit_services.cleanup = dump_message_row;
        in_form_mark = 0;
        clear_keys();
        push_key(key_enter);   // "Hit RETURN when ready"
        alloc_or_die(too_much);
      },
      ::testing::ExitedWithCode(8), "\\[.*Memory allocation error\\..*malloc\\(\\)=0, size=");
}

TEST(AllocOrDieDeathTest, InTheFormSavesFirst) {
  EXPECT_EXIT(
      {
        form_mark_services.emergency_save = emergency_save_report;
        exit_services.cleanup = [] {};
        in_form_mark = 1;
        clear_keys();
        push_key(key_enter);
        alloc_or_die(too_much);
      },
      ::testing::ExitedWithCode(8), "emergency save 1");
}

TEST(AllocOrDieDeathTest, AFailureInsideTheSaveDoesNotSaveAgain) {
  EXPECT_EXIT(
      {
        form_mark_services.emergency_save = emergency_save_that_fails;
        exit_services.cleanup = count_saves_at_exit;
        in_form_mark = 1;
        clear_keys();
        push_key(key_enter);
        alloc_or_die(too_much);
      },
      ::testing::ExitedWithCode(8), "saves=1");
}

// Shows rows 23 and 24 on standard error at the exit.
void dump_message_rows(void) {
  std::fprintf(stderr, "[%s][%s]\n", screen_text(23, 0, 80).c_str(), screen_text(24, 0, 80).c_str());
}

// The stop's message and "Hit RETURN when ready" leave nothing of the longer texts that
// were on their rows.
TEST(ExitWithMessageDeathTest, TheMessageRowsAreClearedFirst) {
  EXPECT_EXIT(
      {
        exit_services.cleanup = dump_message_rows;
        put_text(23, 0, std::string(80, 'x').c_str(), 9);
        put_text(24, 0, "  <Alt> P - PRINT         <Alt> D - DRAW            <Alt> A - ADDENDUM", 9);
        clear_keys();
        push_key(key_enter);
        exit_with_message(1, "Unable to Write AW Swap File.");
      },
      ::testing::ExitedWithCode(1),
      "\\[Unable to Write AW Swap File\\. {51}\\]\\[Hit RETURN when ready {59}\\]");
}

TEST(FarNearCopies, CopyTheTerminator) {
  char far_area[8] = "xxxxxxx";
  copy_near_to_far(far_area, "abc");
  EXPECT_EQ(std::string(far_area, 8), std::string("abc\0xxx\0", 8));
  char near_buffer[8];
  copy_far_to_near(near_buffer, far_area);
  EXPECT_STREQ(near_buffer, "abc");
}

}  // namespace
