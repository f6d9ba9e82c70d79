// The console on a real terminal (tmux) and headless: key sequences become key codes, the
// screen shows with its colours and characters, print screen, resizing, and the
// terminal given back on every way out. The program under test is this test binary
// itself, started with KAVIR_ECHO_LOG set: it shows a screen and logs every key.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "run_support.h"
#include "tmux_support.h"

namespace {

// ---- The key echo program ---------------------------------------------------------

void put(int row, int col, const char* text, uint8_t attr) {
  for (; *text; text++, col++) {
    video_memory[(row * 80 + col) * 2] = uint8_t(*text);
    video_memory[(row * 80 + col) * 2 + 1] = attr;
  }
}

void log_line(const char* text) {
  FILE* log = fopen(getenv("KAVIR_ECHO_LOG"), "a");
  if (!log) return;
  fprintf(log, "%s\n", text);
  fclose(log);
}

void on_hangup(void) {
  log_line("hangup");
  plat_exit(7);
}

[[noreturn]] void echo_program(void) {
  plat_init();
  plat_set_hangup_handler(on_hangup);
  bios_scroll(0, 0, 79, 24, 0, 0x07);
  put(0, 0, "KEY ECHO", 0x1F);
  put(1, 0, "\xC9\xCD\xBB \xB3\x01\xFF", 0x4E);
  put(2, 0, "bright", 0xC0);
  put(24, 72, "CORNER!>", 0x70);   // the bottom-right cell must not scroll the screen
  bios_set_cursor(5, 5);
  bios_set_cursor_shape(0, 7);
  for (int count = 1;; count++) {
    uint16_t key = bios_read_key();
    char line[40];
    const char* name = getenv("KAVIR_ECHO_NAME");
    snprintf(line, sizeof line, "%s%s%04X", name ? name : "", name ? " " : "", key);
    log_line(line);
    snprintf(line, sizeof line, "keys %d", count);
    put(3, 0, line, 0x07);
    if (key == 'q') plat_exit(0);
    if (key == '!') abort();
    if (key == 'c') {   // a child program under the same key script
      std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
      setenv("KAVIR_ECHO_NAME", "child", 1);
      int status = system(shell_quote(self).c_str());
      setenv("KAVIR_ECHO_NAME", "parent", 1);
      snprintf(line, sizeof line, "child ended %d", (status >> 8) & 0xFF);   // its exit code
      log_line(line);
    }
  }
}

// Runs once everything is initialised, before any test.
struct echo_environment : ::testing::Environment {
  void SetUp() override {
    if (getenv("KAVIR_ECHO_LOG")) echo_program();
  }
};
::testing::Environment* const echo = ::testing::AddGlobalTestEnvironment(new echo_environment);

// ---- The tests ------------------------------------------------------------------

struct Terminal : ::testing::Test {
  TempDir dir;
  TmuxSession tmux;
  std::string log = dir.file("keys.log"), prn = dir.file("prn.txt"), modes = dir.file("stty.txt");
  int keys_seen = 0;

  void SetUp() override {
    if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  }
  // The program, then the terminal modes it left behind.
  void start(const EnvChanges& extra = {}) {
    EnvChanges env{{"KAVIR_ECHO_LOG", log}, {"KAVIR_DEV_PRN", prn}};
    for (const auto& [k, v] : extra) env[k] = v;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ASSERT_TRUE(tmux_start(tmux, "sh -c " + shell_quote(shell_quote(self) + "; s=$?; stty -a > " +
                                                        shell_quote(modes) + "; exit $s"),
                           env));
    ASSERT_TRUE(tmux_wait_for(tmux, "KEY ECHO")) << tmux_capture(tmux);
  }
  // Sends keys and waits until the program has taken them.
  void send(const std::vector<std::string>& keys, int count = -1) {
    tmux_send_keys(tmux, keys);
    wait_keys(count < 0 ? int(keys.size()) : count);
  }
  void wait_keys(int count) {
    keys_seen += count;
    ASSERT_TRUE(tmux_wait_for(tmux, "keys " + std::to_string(keys_seen) + "\n"))
        << tmux_capture(tmux) << "\n" << read_file(log);
  }
  std::vector<std::string> logged() {
    std::vector<std::string> lines;
    std::string text = read_file(log);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  void expect_modes_restored() {
    std::string m = read_file(modes);
    std::set<std::string> words;
    for (size_t at = 0; at < m.size();) {
      size_t end = m.find_first_of(" ;\n", at);
      if (end == std::string::npos) end = m.size();
      words.insert(m.substr(at, end - at));
      at = end + 1;
    }
    for (const char* flag : {"icanon", "echo", "isig", "ixon", "icrnl"})
      EXPECT_EQ(words.count(flag), 1u) << flag << " in " << m;
  }
};

TEST_F(Terminal, KeysArriveAsTheirKeyCodes) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct key { const char* tmux_name; const char* code; };
  const key keys[] = {
      {"F1", "3B00"}, {"S-F1", "5400"}, {"M-p", "1900"}, {"NPage", "5100"}, {"C-F1", "5E00"},
      {"M-F10", "7100"}, {"S-F10", "5D00"}, {"F5", "3F00"}, {"C-F5", "6200"}, {"F10", "4400"},
      {"BTab", "0F00"}, {"C-Left", "7300"}, {"C-Right", "7400"}, {"C-Home", "7700"},
      {"C-End", "7500"}, {"C-PPage", "8400"}, {"C-NPage", "7600"}, {"M-1", "7800"},
      {"M-6", "7D00"}, {"M--", "8200"}, {"M-=", "8300"}, {"M-C", "2E00"}, {"Up", "4800"},
      {"Down", "5000"}, {"Left", "4B00"}, {"Right", "4D00"}, {"Home", "4700"},
      {"End", "4F00"}, {"PPage", "4900"}, {"IC", "5200"}, {"DC", "5300"}, {"Enter", "000D"},
      {"Tab", "0009"}, {"BSpace", "0008"}, {"C-a", "0001"}, {"C-c", "0003"}, {"C-s", "0013"},
      {"C-z", "001A"}, {"x", "0078"},
  };
  std::vector<std::string> names, want;
  for (const key& k : keys) names.push_back(k.tmux_name), want.push_back(k.code);
  send(names);
  tmux_send_keys(tmux, {"Escape"});   // alone: told from a sequence by the pause
  wait_keys(1);
  want.push_back("001B");
  tmux_send_text(tmux, "\xC3\xA9\xE2\x94\x80");   // é and ─ typed as UTF-8
  wait_keys(2);
  want.push_back("0082");
  want.push_back("00C4");
  tmux_send_bytes(tmux, "\x1b[[A\x1b[25~");   // the Linux console's F1 and Shift-F3
  wait_keys(2);
  want.push_back("3B00");
  want.push_back("5600");
  EXPECT_EQ(logged(), want);
  tmux_send_keys(tmux, {"q"});
  EXPECT_EQ(tmux_wait_exit(tmux), 0);
  expect_modes_restored();
  EXPECT_EQ(tmux_capture(tmux).find("KEY ECHO"), std::string::npos) << "the main screen is back";
}

TEST_F(Terminal, ScreenShowsCharactersAndColours) {
  ASSERT_NO_FATAL_FAILURE(start());
  std::string text = tmux_capture(tmux);
  EXPECT_NE(text.find("╔═╗ │☺"), std::string::npos) << text;
  EXPECT_EQ(text.substr(0, 8), "KEY ECHO");   // nothing scrolled away
  EXPECT_NE(text.find("CORNER!>"), std::string::npos) << text;
  std::string colours = tmux_capture(tmux, true);
  // White on blue, yellow on red, black on bright red (DOS blue and red swapped).
  EXPECT_NE(colours.find("\033[97m\033[44mKEY ECHO"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\033[93m\033[41m╔"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\033[30m\033[101mbright"), std::string::npos) << colours;
}

TEST_F(Terminal, PrintScreenKeyWritesTheScreenToThePrinter) {
  ASSERT_NO_FATAL_FAILURE(start());
  send({"F12", "x"}, 1);
  std::string printed = read_file(prn);
  EXPECT_EQ(printed.substr(0, 10), "KEY ECHO  ");
  EXPECT_NE(printed.find("╔═╗"), std::string::npos);
  // 25 lines of 80 and CR LF; five characters of three bytes in UTF-8, one of two.
  EXPECT_EQ(printed.size(), 25u * 82 + 5 * 2 + 1);
  EXPECT_EQ(logged(), std::vector<std::string>{"0078"});   // F12 itself is no key
  send({"C-Space", "p", "y"}, 1);                            // the fallback's print screen
  EXPECT_EQ(read_file(prn).size(), 2 * printed.size());
  send({"C-Space", "1", "C-Space", "s", "0"}, 2);            // the fallback's F1, Shift-F10
  EXPECT_EQ(logged(), (std::vector<std::string>{"0078", "0079", "3B00", "5D00"}));
}

TEST_F(Terminal, SmallTerminalGetsANoticeUntilItGrows) {
  ASSERT_NO_FATAL_FAILURE(start());
  tmux_resize(tmux, 60, 20);
  EXPECT_TRUE(tmux_wait_for(tmux, "Terminal too small: 60 x 20.")) << tmux_capture(tmux);
  tmux_resize(tmux, 100, 30);
  EXPECT_TRUE(tmux_wait_for(tmux, "KEY ECHO")) << tmux_capture(tmux);
  EXPECT_EQ(tmux_capture(tmux).find("too small"), std::string::npos);
}

TEST_F(Terminal, CrashGivesTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(start());
  tmux_send_keys(tmux, {"!"});
  EXPECT_EQ(tmux_wait_exit(tmux), 134);   // the shell's status for SIGABRT
  expect_modes_restored();
  EXPECT_EQ(tmux_capture(tmux).find("KEY ECHO"), std::string::npos) << "the main screen is back";
}

TEST_F(Terminal, HangUpRunsTheHandler) {
  ASSERT_NO_FATAL_FAILURE(start());
  tmux_kill(tmux);
  for (int i = 0; i < 100 && read_file(log).empty(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read_file(log), "hangup\n");
}

// ---- The headless console ---------------------------------------------------------

struct Headless : ::testing::Test {
  TempDir dir;
  std::string log = dir.file("keys.log");
  RunResult run_echo(const std::string& script) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return run(self, {}, {{"KAVIR_ECHO_LOG", log}, {"KAVIR_ECHO_NAME", "parent"}}, script);
  }
};

// A program started by another one goes on where its parent is in the script, and the
// parent goes on after the keys the child took.
TEST_F(Headless, ChildProgramsShareTheKeyScript) {
  RunResult r = run_echo("a{dump}c\nbq{F1}q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(log), "parent 0061\nparent 0063\nchild 0062\nchild 0071\n"
                            "child ended 0\nparent 3B00\nparent 0071\n");
  ASSERT_EQ(r.snapshots.size(), 3u);   // {dump}, the child's end, the parent's end
  EXPECT_EQ(r.snapshots[0].text(3, 0, 6), "keys 1");
  EXPECT_EQ(r.snapshots[1].text(3, 0, 6), "keys 2");
  EXPECT_EQ(r.snapshots[2].text(3, 0, 6), "keys 4");
  EXPECT_EQ(r.snapshots[2].attr(0, 0), 0x1F);
  EXPECT_TRUE(r.snapshots[2].cursor_shown);
  EXPECT_EQ(r.snapshots[2].cursor_row, 5);
}

TEST_F(Headless, UsedUpScriptEndsWithCode3AndASnapshot) {
  RunResult r = run_echo("ab");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("key script exhausted"), std::string::npos) << r.err;
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(r.snapshots[0].text(3, 0, 6), "keys 2");
  EXPECT_EQ(read_file(log), "parent 0061\nparent 0062\n");
}

TEST_F(Headless, BadScriptNamesTheFault) {
  RunResult r = run_echo("a{Bogus}");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("unknown key {bogus}"), std::string::npos) << r.err;
}

}  // namespace
