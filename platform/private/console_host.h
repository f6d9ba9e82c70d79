// Between the console pieces of the host layer (video, keyboard, terminal, signals).
#pragma once
#include <cstdint>
#include <string>

#include "platform/terminal_render.h"

// video.cpp
render_cursor video_render_cursor(void);     // the BIOS cursor as the terminal shows it
std::string video_text(int crlf);             // the screen as text (video_write_text)
// DOS teletype output at the BIOS cursor: BEL, BS, CR, LF, wrap and scroll.
void video_teletype(uint8_t c);

// terminal.cpp
int terminal_open(void);            // 0 when there is no terminal
void terminal_close(void);          // our modes off, the user's back; may run again
void terminal_restore_from_signal(void);   // the same, async-signal-safe
void terminal_flush(void);
void terminal_resized(void);        // a SIGWINCH was seen: measure, repaint or notify
void terminal_beep(void);
int terminal_input_fd(void);        // -1 when none
int terminal_too_small(void);       // the "Terminal too small" notice stands for the screen
int terminal_is_stdout(void);       // standard output is the terminal we draw on
int terminal_flavour(void);         // key_flavour of TERM
int terminal_shift_state(void);     // the Linux console's modifier bits, else 0

// keyboard.cpp
void keyboard_init_terminal(void);
void keyboard_init_script(const char* path);
// Headless: gives the key that was looked at but not taken back to the shared script,
// so that the next process reading it (a child, or the next program) types it.
void keyboard_give_back(void);
// Headless: the script from its start again with no key typed, for tests that each
// read their own part of one script in any order.
void keyboard_restart_script(void);

// platform.cpp
int signal_wake_fd(void);           // readable after a signal that needs attention
void drain_signal_wake(void);
int hangup_pending(void);
void note_hangup(void);             // the terminal is gone (read gave end of file)
int take_resize(void);              // 1 once after each SIGWINCH
// Runs the hang-up handler (or ends with 1); returns only while the handler runs and
// waits for keys again.
void serve_hangup(void);
