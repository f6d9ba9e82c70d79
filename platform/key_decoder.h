// Turns the bytes a terminal sends into the programs' 16-bit key codes (see keyboard.h).
// No I/O and no clock: the caller feeds bytes as they arrive and calls
// key_decoder_timeout when the input has paused for key_decoder_wait_ms, which is how a
// lone Esc is told from the start of an escape sequence.
//
// Understood: xterm, tmux and VTE (CSI and SS3 with xterm modifier parameters), rxvt
// (ESC [ n ^ / $ / @, ESC O a-d, ESC [ a-d), the Linux console (ESC [ [ A-E, ESC [ 23~
// .. 34~ for Shift-F1..F10, with the kernel's shift state for Ctrl and Shift), ESC Tab as
// Shift-Tab, ESC + letter, digit, "-" or "=" as the Alt keys, UTF-8 for characters that
// code page 437 has. Sequences with no key of the programs are dropped whole.
//
// F12 is the print-screen key. Fallback for terminals that keep F1, F10 or Shift-F10
// for themselves: Ctrl-Space (the NUL byte) followed by a digit 1..9, 0 types F1..F10;
// "s", "c" and "a" between them add Shift, Ctrl and Alt (Ctrl-Space s 0 = Shift-F10);
// Ctrl-Space Alt-digit is Alt-Fn; Ctrl-Space p is print screen. Any other key after
// Ctrl-Space cancels it and is dropped. No key of the programs begins with NUL.
//
// Bracketed paste: what is pasted comes as typed characters; a line break (CR, LF or
// CR LF) is Enter, a tab a space, other control bytes are dropped.
#pragma once
#include <cstdint>

enum key_flavour { key_flavour_xterm, key_flavour_rxvt, key_flavour_linux };

// Not a key code: the print-screen request.
constexpr uint32_t decoded_print_screen = 0x10000;

// Bits of the Linux kernel's shift state (TIOCLINUX subcode 6).
constexpr int linux_state_shift = 0x01, linux_state_ctrl = 0x04, linux_state_alt = 0x08;

constexpr int esc_delay_default_ms = 50;
// Once a sequence has clearly begun (ESC [, a UTF-8 lead byte) its rest may take longer.
constexpr int sequence_delay_min_ms = 250;

struct key_decoder {
  int flavour;
  int esc_delay_ms;
  int (*shift_state)(void);   // the Linux console's modifier bits; null elsewhere
  void (*emit)(void* context, uint32_t key);
  void* context;
  uint8_t pending[32];        // an unfinished sequence
  int pending_length;
  int discarding;             // an over-long sequence: drop bytes up to its final byte
  int prefix;                 // the fallback prefix: 0 off, else 1 | modifier bits
  int pasting;                // inside a bracketed paste (ESC [ 200 ~ .. ESC [ 201 ~)
  int paste_cr;               // the paste's last byte was CR: an LF after it is no line
};

void key_decoder_init(key_decoder* d, int flavour, int esc_delay_ms,
                      void (*emit)(void* context, uint32_t key), void* context);
void key_decoder_feed(key_decoder* d, const uint8_t* bytes, int count);
// Milliseconds of silence after which key_decoder_timeout must be called; -1 when
// nothing is pending.
int key_decoder_wait_ms(const key_decoder* d);
// The input paused: what is pending is complete (a lone ESC is Esc, ESC O is Alt-O).
void key_decoder_timeout(key_decoder* d);

// Which terminal family a TERM value stands for.
int key_flavour_from_term(const char* term);
// The Esc delay in milliseconds from the ESCDELAY value (null: the default).
int esc_delay_from_env(const char* value);
