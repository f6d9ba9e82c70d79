// formprint: the print state, the restart state line, the message boxes and the
// start-up pieces the print menus and the PAK interpreter share.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "console/screen.h"

// --- The print state ---------------------------------------------------------------------
// One-character flags: an upper-case letter is a setting, its lower case the same setting
// locked against change by the configuration menu.
struct PrintState {
  char stage_f;    // 'F' final, 'D' draft
  char copies_f;   // 'N' free, 'L' locked
  char queue_f;    // 'F' print directly, 'N' print queuing on
  char order_f;    // 'N' normal, 'A' alternate, 'I' inverse
  char spawn_f;    // 'N' child processes, 'F' exit to the launcher
  int menu;        // 1 main print menu, 2 single page menu
};

// What travels beside st, in the state line and between the menus.
struct PrintRun {
  char cur_item = 'A';          // 'A'..'I'
  char copies_key = '1';        // '1'..'9'
  int copies = 1;
  char default_copies = '1';
  int cur_printer = 1;          // 1..5
  char config_check = 'N';      // 'N' on, 'F' off
  char infinite_f = 'F';        // 'N' infinite copies
  bool align_pending = true;
  int cur_block = 0, cur_command = 0;
  int dev_block = 0xFF, dev_command = 0xFF;
  int prtline = 1;
  int carried = 1;              // carried through the state line unchanged
  char menu1_copy = '1', menu2_copy = '1';
  int menu2_page = 48;
  char loop_flag = 'F';
  int loop_count = 0, block_copies_left = 1, resume_block = 0;
  bool debug = false, trace = false;
  bool resume = false, stop_flag = false;
  // The single page menu in use (0 item A's, 1 item C's), its menu screen, and per
  // letter the menu screens on which that letter's entry is selected ('@' + bits).
  int spage_index = 0;
  int spage_screen = 1;
  char selection[26];
};

extern PrintState st;
extern PrintRun pr;
void reset_print_state(PrintState* s, PrintRun* r);

// --- The state line ------------------------------------------------------------------------
constexpr int stateline_max = 74;
// Room for a longer command-line word, so that the check can name it oversized.
extern char stateline[128];
extern const char default_stateline_a[];   // item C has no PAK
extern const char default_stateline_c[];   // item C has a PAK

// The checks and conversions without the error box: 1 on success; 0 with the message
// that the error box would show in why (at least 120 bytes).
int check_stateline(const char* line, char* why, size_t why_size);
int format_stateline(char function, const PrintState& s, PrintRun* r, char* out, char* why,
                     size_t why_size);
int parse_stateline(const char* line, PrintState* s, PrintRun* r, char* why, size_t why_size);
int hex_of(int value, char* out);   // two upper-case digits; 0 outside 0..255

// The same through the error box (which ends the program on a fault).
void to_hex(int value, char* out);
void build_stateline(char function);
void ck_stateline(void);
void get_stateline_data(void);
// Section 1 onto the key stack, so that the menus read it first; '^' is RETURN.
void replay_key_macro(const char* line);
// The return command of a program run: "formprint.exe " + the report (or list) name +
// " " + the state line + " " + the return command the launcher holds. 1 when it fits
// the launcher's 124 characters (a longer one is cut there when written).
int restart_command(char* out, size_t size, const char* name, const char* line, const char* held);
// Ends formprint so that the launcher runs command and then starts formprint again with
// a 'J' state line: the print data file is kept, the swap file goes, exit code 0.
[[noreturn]] void exit_for_program(const char* command);
// DIAG_MODE, or the second debug switch, in the environment.
int debug_requested(void);
// Debug on with every lock lifted (DIAG_MODE).
void lift_locks(void);

// --- Message boxes --------------------------------------------------------------------------
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
// error() with the host's text for the last system error appended (errno_text).
[[noreturn]] void error_with_reason(const char* reason, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The pieces of a box, for the boxes above and their tests. compose_message writes the
// prefixed text (format cut at 200 characters, a full stop added, then the reason)
// into out (301 bytes): its length, or -1 when it would pass 300 characters.
// draw_message_box saves the screen under the box and draws it; restore_window(box)
// takes it away.
enum box_kind { box_warning, box_error, box_info };
int compose_message(int kind, char* out, const char* format, va_list args, const char* reason);
Box draw_message_box(int kind, const char* text);

// Lines of at most width columns that text wraps into (at most 99), and where each ends.
int wrap_lines(const char* text, int width, int* starts, int* lengths, int most);

// --- The critical-error box -------------------------------------------------------------------
struct CriticalError {
  int code;                    // DOS critical error (low byte)
  const char* device;          // drive or device name
  unsigned attribute;          // device header attribute word
  int extended, error_class, action, locus;
  const char* reason = nullptr;   // the host's words for it (lp's), under the first line
};
enum critical_answer { crit_retry = 1, crit_fail = 3 };
void install_critical_box(void);
void remove_critical_box(void);
int critical_box_installed(void);
// Shows the box and waits for R, F or Q; Q ends formprint. Returns crit_retry or crit_fail.
int critical_error_box(const CriticalError& e);
Box draw_critical_box(const CriticalError& e);   // saves the screen under it
// Where a device or drive call failed: with the box installed, asks the user (1 retry,
// 0 fail); without it, 0.
int ask_retry(int dos_error, const char* device);
// The same with the reason shown in the box.
int ask_retry_reason(int dos_error, const char* device, const char* reason);

// --- Input helpers ----------------------------------------------------------------------------
int line_input(char* buffer, int length, int upper, int char_class, int underscore,
               const char* allowed);
int accepts_char(int char_class, const char* allowed, int ch);
void wait_return(void);
int ask_stop(void);   // "Do you want to stop. Y/N <Y> _": 1 yes

// --- Start-up -----------------------------------------------------------------------------------
extern char return_command[128];   // the launcher's ReturnCommand at start
extern int list_mode;
extern char list_name[128];
// The misc data check of the launcher's area: 1 good; 0 with the message.
int check_misc_data(const uint8_t* misc, size_t size, char* why, size_t why_size);
extern const uint8_t* misc_data;    // first misc data byte, null before p_init
