// Start and end of a program on the host: the console (terminal or headless), the
// drive table, and the signals that stand in for DOS's interrupt handlers.
#include "platform/platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "console_host.h"
#include "internal.h"
#include "platform/video.h"

namespace {

int initialised = 0;
int headless = 0;
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t hangup_flag = 0;
volatile sig_atomic_t resize_flag = 0;
void (*hangup_handler)(void) = nullptr;
int serving_hangup = 0;

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous_crash_action[sizeof crash_signals / sizeof crash_signals[0]];

void wake(void) {
  int saved = errno;
  if (wake_pipe[1] >= 0 && write(wake_pipe[1], "!", 1) < 0) {}
  errno = saved;
}

// Ctrl-C and Ctrl-Break do nothing. A handler rather than SIG_IGN, so that programs
// started from here get the default again.
void on_interrupt(int) {}

// A hang-up or a request to terminate is served at the next wait for a key, where
// the program can save its work; a second request to terminate is not waited for.
void on_hangup(int sig) {
  if (sig == SIGTERM && hangup_flag) {
    terminal_restore_from_signal();
    signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
    return;
  }
  hangup_flag = 1;
  wake();
}

void on_resize(int) {
  resize_flag = 1;
  wake();
}

// A crash gives the terminal back first, then takes its usual course (the earlier
// handler, such as a sanitizer's, or the default action).
void on_crash(int sig, siginfo_t* info, void*) {
  terminal_restore_from_signal();
  for (size_t i = 0; i < sizeof crash_signals / sizeof crash_signals[0]; i++)
    if (crash_signals[i] == sig) sigaction(sig, &previous_crash_action[i], nullptr);
  // A fault comes back by itself when the instruction runs again; a sent signal must
  // be raised again.
  if (sig == SIGABRT || info->si_code <= 0) raise(sig);
}

void handle(int sig, void (*handler)(int)) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void install_signals(void) {
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  if (!headless) {
    handle(SIGINT, on_interrupt);
    handle(SIGWINCH, on_resize);
  }
  handle(SIGHUP, on_hangup);
  handle(SIGTERM, on_hangup);
  handle(SIGPIPE, on_interrupt);   // a printer pipe that closes is a write error
  for (size_t i = 0; i < sizeof crash_signals / sizeof crash_signals[0]; i++) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    sigaction(crash_signals[i], &sa, &previous_crash_action[i]);
  }
}

void restore_at_exit(void) { terminal_close(); }

}  // namespace

void plat_init(void) {
  if (initialised) return;
  initialised = 1;
  const char* script = getenv("KAVIR_KEYS");
  headless = script && *script;
  install_signals();
  if (headless) {
    keyboard_init_script(script);
  } else {
    if (!terminal_open()) {
      fprintf(stderr, "No terminal to run on (set KAVIR_KEYS to a key script to run without one).\n");
      exit(1);
    }
    keyboard_init_terminal();
  }
  atexit(restore_at_exit);
  files_init();
}

void plat_exit(int code) {
  static int exiting = 0;
  if (exiting++) _exit(code);   // a way out that failed on the way: stop at once
  if (headless) {
    keyboard_give_back();
    video_snapshot();
  }
  terminal_close();
  files_shutdown();
  fflush(nullptr);
  exit(code);
}

int plat_headless(void) { return headless; }

void plat_set_hangup_handler(void (*handler)(void)) { hangup_handler = handler; }

int signal_wake_fd(void) { return wake_pipe[0]; }

void drain_signal_wake(void) {
  char buf[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], buf, sizeof buf) > 0) {}
}

int hangup_pending(void) { return hangup_flag; }

void note_hangup(void) { hangup_flag = 1; }

int take_resize(void) {
  if (!resize_flag) return 0;
  resize_flag = 0;
  return 1;
}

// The handler saves what must not be lost and ends through plat_exit. While it runs,
// waits for keys work as usual (a retry prompt can still be answered); a terminal that
// is gone by then cannot answer, and the program ends.
void serve_hangup(void) {
  if (serving_hangup) {
    if (hangup_flag) plat_exit(1);
    return;
  }
  serving_hangup = 1;
  hangup_flag = 0;
  if (hangup_handler) hangup_handler();
  plat_exit(1);
}
