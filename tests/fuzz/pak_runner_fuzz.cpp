// libFuzzer target: the PAK interpreter over a parsed script. The services record what
// they are asked and touch nothing of the host: output, program runs and the exits for a
// program only counted, drive C: a scratch folder emptied for every input, the devices
// writing into it, the standard input empty. formprint's own ends (an X line, an error
// box) come back here through the exit clean-up, so that they are checked instead of
// ending the process. The stop key stops the run after a step budget, so a G loop ends.
//
// Checks: the run ends; after the stop key said stop, the run returns at once; every
// service is called from a command of the kind that asks for it, inside the loaded
// blocks; the stored commands keep their unreplaced text; printer strings are terminated
// within a command's size; an X line ends with its message on row 23, and "Hit RETURN
// when ready" below it exactly when its code is not zero; any other end is the error box
// of a jump, an I or a J line; the window stack is empty afterwards.
//
// Input: byte 0 order, stage, spawn, trace and title switches; byte 1 which block runs
// (0 all); byte 2 printer class, output kind, feed and copies; byte 3 the program
// results and the answers to the alignment prompt; byte 4 the step budget; then the
// script.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/pak.h"
#include "formprint/tokens.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

struct run_ended {};   // thrown by the exit clean-up and the exit for a program

fs::path scratch;
SessionBlock block;
PakBlock loaded[pak_blocks_max + 1];
int count;
int options[5];
int steps, budget, stop_said, calls_after_stop;
int answer;   // next answer to the alignment prompt

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "pak_runner_fuzz: %s (block %d command %d)\n", what, pak_block, pak_command);
  abort();
}

// The command the interpreter is at; services are only called from inside a block.
const char* current(void) {
  if (pak_block < 0 || pak_block >= count || pak_command < 0 || pak_command >= pak_command_slots)
    fail("position outside the loaded blocks");
  const char* c = pak_blocks[pak_block].commands[pak_command];
  if (!c[0]) fail("position past the block's commands");
  return c;
}

void expect_type(const char* types) {
  if (!strchr(types, current()[0])) fail("service called from the wrong command");
}

int config_ok(int) { return 1; }
int printer_for_type(int) { return 0; }
op_result print_page(int, int) { return expect_type("P"), op_done; }
int position_form(int, int, int, int, int, int, int) { return expect_type("A"), 1; }
int prtopen(const char* device) {
  if (!memchr(device, 0, sizeof setup.device_name)) fail("device name not terminated");
  return 1;
}
int prtclose(void) { return 1; }
int prtstr(const char* bytes) {
  if (strnlen(bytes, pak_text_size) > pak_text_size - 2) fail("printer string too long");
  return 1;
}
int prtchr(int) { return expect_type("B"), 1; }
int prt_fwrite(const void*, unsigned n) {
  expect_type("B");
  if (n > 4096) fail("block larger than the copy buffer");
  return 1;
}
int output_is_device(void) { return options[2] >> 7 & 1; }
int set_raw_mode(int) { return options[3] >> 6 & 1; }
int printer_class(void) { return options[2] & 1 ? 2 : 1; }
int output_kind(void) { return options[2] >> 1 & 3; }
int feed_number(void) { return options[2] >> 3 & 1; }
int left_margin(void) { return 3; }
const char* printer_command(int which) {
  static const char* const commands[] = {"C\x1b@", "", "C\x0c", "C\r\n"};
  return which >= 0 && which < 4 ? commands[which] : "";
}
void refresh_status(void) {}
op_result save_report(void) { fail("the queue was not asked for"); }

// Every wait for a key the run comes to finds RETURN, after the alignment prompt's
// answer; the keys are refilled at each step.
int stop_key(void) {
  if (stop_said) {
    if (++calls_after_stop > 3) fail("the run went on after the stop key");
    return 1;
  }
  clear_keys();
  for (int i = 0; i < 24; i++) push_key(key_enter);
  static const uint16_t answers[] = {key_enter, ' ', key_esc, 'x'};
  push_key(answers[answer++ & 3]);
  if (++steps > budget) stop_said = 1;
  return stop_said;
}

void record_program_exit(const char*) {
  const char* c = current();
  if (!strchr("OR", c[0]) && !(strchr("WZ", c[0]) && char_upper(st.spawn_f) != 'N'))
    fail("exit for a program from the wrong command");
  throw run_ended{};
}

// Only a page print announces a form page.
void form_page(int, int) { expect_type("P"); }

long results[] = {0, 1, -2, -8, -5, 0x102};
long exec_program(const char*, const char*) {
  if (!strchr("WZ", current()[0]) || char_upper(st.spawn_f) != 'N') fail("program run from the wrong command");
  return results[options[3] % 6];
}
long exec_shell(const char*) {
  expect_type("S");
  return results[options[3] / 6 % 6];
}

const char* field_text(int, int) { return ""; }
op_result write_page(int) { return op_failed; }
const char* default_device(void) { return "LPT1"; }
const char* config_string(int) { return ""; }
int addenda_page(int) { return 0; }

// formprint's ends: an X line, or the error box of a run-time error.
void on_exit(void) {
  const char* c = current();
  const uint8_t* row = video_memory + 23 * screen_cols * 2;
  if (c[0] == 'X') {
    const char* message = c[1] ? c + 2 : "";
    int code = int8_t(uint8_t(c[1]));
    for (int i = 0; message[i] && i < screen_cols; i++)
      if (message[i] != '\r' && message[i] != '\n' && row[2 * i] != uint8_t(message[i]))
        fail("X message not shown");
    const char* hit = "Hit RETURN when ready";
    int asked = 1;
    for (int i = 0; hit[i]; i++) asked &= row[screen_cols * 2 + 2 * i] == uint8_t(hit[i]);
    if (asked != (message[0] && code != 0)) fail("RETURN asked for wrongly");
  } else if (!strchr("GLIJ", c[0])) {
    fail("formprint ended from a command that cannot end it");
  }
  throw run_ended{};
}

void remove_scratch(void) {
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

void set_path(int slot, const char* dir) {
  snprintf(block.paths[slot].drive, sizeof block.paths[slot].drive, "C:");
  snprintf(block.paths[slot].dir, sizeof block.paths[slot].dir, "%s", dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = fs::temp_directory_path() / ("pak_runner_fuzz." + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "c");
  fs::create_directories(scratch / "dev");
  atexit(remove_scratch);
  setenv("KAVIR_DRIVE_C", (scratch / "c").c_str(), 1);
  for (char d = 'A'; d <= 'Z'; d++)
    if (d != 'C') unsetenv((std::string("KAVIR_DRIVE_") + d).c_str());
  // The printer and serial devices append to files in the scratch folder.
  setenv("TMPDIR", (scratch / "dev").c_str(), 1);
  for (const char* dev : {"PRN", "LPT1", "LPT2", "LPT3", "AUX", "COM1", "COM2"})
    unsetenv((std::string("KAVIR_DEV_") + dev).c_str());
  unsetenv("COMSPEC");
  unsetenv("KAVIR_SCREEN");
  setenv("KAVIR_KEYS", (scratch / "keys.txt").c_str(), 1);
  std::ofstream(scratch / "keys.txt");   // used up: a wait nobody fed ends the fuzzer
  if (!freopen("/dev/null", "r", stdin)) abort();   // B CON reads nothing
  plat_init();
  session = &block;
  set_path(MASPATH, "\\");
  set_path(DATPATH, "\\DATA\\");
  set_path(PAKPATH, "\\");
  pak_services = PakServices{config_ok, printer_for_type, print_page, position_form, prtopen,
                             prtclose, prtstr, prtchr, prt_fwrite, output_is_device, set_raw_mode,
                             stop_key, printer_class, output_kind, feed_number, left_margin,
                             printer_command, refresh_status, save_report, record_program_exit,
                             form_page, exec_program, exec_shell};
  token_services = TokenServices{field_text, write_page, default_device, config_string, addenda_page};
  char empty[80];
  const ServiceGroup groups[] = {service_group("pak_services", pak_services, pak_service_slots),
                                 service_group("token_services", token_services, token_service_slots)};
  if (first_empty_slot(groups, 2, empty, sizeof empty)) abort();
  pak_output_kind_names = pak_feed_names = 2;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  for (int i = 0; i < 5; i++) options[i] = data[i];
  PakReader r;
  pak_reader_init(&r, reinterpret_cast<const char*>(data + 5), size - 5);
  r.kinds = r.feeds = 2;
  memset(pak_blocks, 0, sizeof pak_blocks);
  if (!pak_parse(&r, pak_blocks)) return 0;
  if (!pak_order(pak_blocks, "NAIN"[options[0] & 3])) abort();
  count = pak_block_count(pak_blocks);
  memcpy(loaded, pak_blocks, sizeof loaded);
  snprintf(pak_file_name, sizeof pak_file_name, "C:\\T.PAK");

  // A fresh scratch drive with one file to copy.
  std::error_code ignored;
  for (const fs::path& dir : {scratch / "c", scratch / "dev"}) {
    fs::remove_all(dir, ignored);
    fs::create_directories(dir, ignored);
  }
  std::ofstream(scratch / "c" / "DATA.TXT", std::ios::binary) << "one\r\ntwo\x1atail";

  reset_print_state(&st, &pr);
  st.order_f = "NAIN"[options[0] & 3];
  st.stage_f = options[0] & 4 ? 'D' : 'F';
  st.spawn_f = options[0] & 8 ? 'F' : 'N';
  st.queue_f = 'F';
  pr.trace = options[0] & 16;
  pr.copies = (options[2] >> 4 & 3) + 1;
  setup.device_name[0] = 0;
  pak_block = pak_command = 0;
  steps = stop_said = calls_after_stop = 0;
  budget = 8 + options[4] % 120;
  answer = options[3] >> 2;
  clear_keys();
  memset(video_memory, 0, sizeof video_memory);   // no message of an earlier run
  exit_services.cleanup = on_exit;
  int which = options[1] & 7 ? options[1] & 7 : -2;

  try {
    run_pak("C:\\T.PAK", which, options[0] >> 5 & 1, 22, 2);
  } catch (const run_ended&) {
  }
  exit_services.cleanup = nullptr;
  if (steps > budget + 1) fail("more steps than the stop key allowed");
  if (memcmp(loaded, pak_blocks, sizeof loaded) != 0) fail("stored commands changed by the run");
  if (window_depth() != -1) fail("window stack not empty");
  return 0;
}
