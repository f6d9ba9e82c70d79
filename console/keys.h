// Keys, the pending-key stack, one-key prompts, the bell, status messages, memory
// helpers and the orderly stop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/services.h"

enum key_code : uint16_t {
  key_backspace = 8, key_tab = 9, key_enter = 13, key_esc = 27,
  // Ctrl-A..Ctrl-Z arrive as 1-26 (Ctrl-H, Ctrl-I and Ctrl-M are Backspace, Tab and Enter).
  key_ctrl_a = 1, key_ctrl_b, key_ctrl_c, key_ctrl_d, key_ctrl_e, key_ctrl_f, key_ctrl_g,
  key_ctrl_h, key_ctrl_i, key_ctrl_j, key_ctrl_k, key_ctrl_l, key_ctrl_m, key_ctrl_n,
  key_ctrl_o, key_ctrl_p, key_ctrl_q, key_ctrl_r, key_ctrl_s, key_ctrl_t, key_ctrl_u,
  key_ctrl_v, key_ctrl_w, key_ctrl_x, key_ctrl_y, key_ctrl_z,
  key_shift_tab = 0x0F00,
  key_alt_q = 0x1000, key_alt_w = 0x1100, key_alt_e = 0x1200, key_alt_r = 0x1300,
  key_alt_t = 0x1400, key_alt_y = 0x1500, key_alt_u = 0x1600, key_alt_i = 0x1700,
  key_alt_o = 0x1800, key_alt_p = 0x1900, key_alt_a = 0x1E00, key_alt_s = 0x1F00,
  key_alt_d = 0x2000, key_alt_f = 0x2100, key_alt_g = 0x2200, key_alt_h = 0x2300,
  key_alt_j = 0x2400, key_alt_k = 0x2500, key_alt_l = 0x2600, key_alt_z = 0x2C00,
  key_alt_x = 0x2D00, key_alt_c = 0x2E00, key_alt_v = 0x2F00, key_alt_b = 0x3000,
  key_alt_n = 0x3100, key_alt_m = 0x3200,
  key_f1 = 0x3B00, key_f2 = 0x3C00, key_f3 = 0x3D00, key_f4 = 0x3E00, key_f5 = 0x3F00,
  key_f6 = 0x4000, key_f7 = 0x4100, key_f8 = 0x4200, key_f9 = 0x4300, key_f10 = 0x4400,
  key_home = 0x4700, key_up = 0x4800, key_pgup = 0x4900, key_left = 0x4B00,
  key_right = 0x4D00, key_end = 0x4F00, key_down = 0x5000, key_pgdn = 0x5100,
  key_ins = 0x5200, key_del = 0x5300,
  key_shift_f1 = 0x5400,   // Shift-F1..Shift-F10: 0x5400-0x5D00
  key_ctrl_f1 = 0x5E00,    // Ctrl-F1..Ctrl-F10: 0x5E00-0x6700
  key_alt_f1 = 0x6800,     // Alt-F1..Alt-F10: 0x6800-0x7100
  key_ctrl_left = 0x7300, key_ctrl_right = 0x7400, key_ctrl_end = 0x7500,
  key_ctrl_pgdn = 0x7600, key_ctrl_home = 0x7700,
  key_alt_1 = 0x7800,      // Alt-1..Alt-9, Alt-0: 0x7800-0x8100
  key_alt_minus = 0x8200, key_alt_equals = 0x8300, key_ctrl_pgup = 0x8400,
};

// Set by the print-screen hook; served by get_key while it waits for a key.
extern volatile int print_screen_pending;
void install_print_screen_hook(void);
void remove_print_screen_hook(void);

int key_ready(void);
uint16_t get_key(void);
int push_key(uint16_t key);            // 1 (and nothing pushed) when the stack is full
uint16_t peek_key(void);
void clear_keys(void);
void push_keys(const uint16_t* keys);  // zero-terminated, returned in array order
void push_key_string(const char* text);
void beep(void);
extern int beep_count;   // bells rung so far (read by tests)
uint16_t prompt_key(const char* allowed, int fold);
void wait_key_or_seconds(double seconds);

void show_status(const char* text);

// The orderly stop: shows the text at row 23 (and, for a non-zero code, "Hit RETURN when
// ready" at row 24, waiting for Enter), runs the program's clean-up, resets the cursor
// shape and ends the process with the code. Never returns.
[[noreturn]] void exit_with_message(int code, const char* text);
// What every program that stops through exit_with_message gives it, wired at start-up.
struct ExitServices {
  void (*cleanup)(void);   // the program's swap files, work buffers, memory
};
extern ExitServices exit_services;
inline constexpr ServiceSlot exit_service_slots[] = {SERVICE_SLOT(ExitServices, cleanup)};
static_assert(slots_cover<ExitServices>(exit_service_slots));

// Set while a report is being edited (formedit alone sets it): an allocation failure
// then saves it first.
extern int in_form_mark;
// What the program that sets in_form_mark gives alloc_or_die and the hang-up path.
struct FormMarkServices {
  void (*emergency_save)(void);   // the report save, run once while in_form_mark is set
};
extern FormMarkServices form_mark_services;
inline constexpr ServiceSlot form_mark_service_slots[] = {
    SERVICE_SLOT(FormMarkServices, emergency_save)};
static_assert(slots_cover<FormMarkServices>(form_mark_service_slots));

void* alloc_or_die(size_t size);
int free_and_clear(void** pointer);
void copy_far_to_near(char* destination, const char* source);
void copy_near_to_far(char* destination, const char* source);
