// The terminal console: raw mode on the controlling terminal, the alternate screen, and
// the renderer's output. Everything set here is undone on every way out (terminal_close,
// and terminal_restore_from_signal for crashes).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console_host.h"
#include "internal.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"

namespace {

int tty = -1;
volatile int modes_set = 0;   // raw mode and our screen modes are in force
int gone = 0;                 // writes fail: the terminal hung up
int flavour = key_flavour_xterm;
int too_small = 0;
struct termios saved_modes;
render_state shown;
std::string out;

// Alternate screen, autowrap off, cursor hidden, xterm's "meta sends escape" (its
// setting saved first, so that the user's own comes back) and bracketed paste.
constexpr char enter_modes[] = "\033[?1049h\033[?7l\033[?25l\033[?1036s\033[?1036h\033[?2004h";
// Colours, cursor and its shape, autowrap and meta back as they were; main screen.
constexpr char leave_modes[] = "\033[?2004l\033[0m\033[?25h\033[0 q\033[?7h\033[?1036r\033[?1049l";
// The Linux console knows neither "meta sends escape" nor DECSCUSR.
constexpr char enter_modes_linux[] = "\033[?1049h\033[?7l\033[?25l";
constexpr char leave_modes_linux[] = "\033[0m\033[?25h\033[?0c\033[?7h\033[?1049l";

void write_raw(const char* data, size_t size) {
  while (size > 0 && !gone) {
    ssize_t n = write(tty, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {tty, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) {
      gone = 1;
      return;
    }
    data += n, size -= size_t(n);
  }
}

void set_modes(void) {
  struct termios raw = saved_modes;
  // No signals from keys (Ctrl-C, Ctrl-Z, Ctrl-\), no flow control (Ctrl-S, Ctrl-Q),
  // Enter as CR, no echo, bytes as they come.
  raw.c_iflag &= tcflag_t(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
  raw.c_lflag &= tcflag_t(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // At once, without waiting for output to drain: the output modes stay as they were,
  // so what was written before is sent the same either way.
  tcsetattr(tty, TCSANOW, &raw);
  modes_set = 1;
  if (flavour == key_flavour_linux) write_raw(enter_modes_linux, sizeof enter_modes_linux - 1);
  else write_raw(enter_modes, sizeof enter_modes - 1);
  render_reset(&shown);
  too_small = 0;
}

void restore_modes(void) {
  if (!modes_set) return;
  modes_set = 0;
  if (flavour == key_flavour_linux) write_raw(leave_modes_linux, sizeof leave_modes_linux - 1);
  else write_raw(leave_modes, sizeof leave_modes - 1);
  // The bytes written are the terminal's already (a program run next or the shell writes
  // after them); only the input modes change, so nothing needs to drain first.
  tcsetattr(tty, TCSANOW, &saved_modes);
}

// Measures the terminal: below 80 x 25 the screen cannot be shown, and a notice asks
// for more room until a resize brings it.
void measure(void) {
  struct winsize ws;
  int small = 0, rows = 0, cols = 0;
  if (ioctl(tty, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row, cols = ws.ws_col;
    small = rows < screen_rows || cols < screen_cols;
  }
  render_reset(&shown);
  too_small = small;
  if (!small) return;
  char notice[200];
  int n = snprintf(notice, sizeof notice,
                   "\033[?25l\033[0m\033[2J\033[1;1HTerminal too small: %d x %d."
                   "\033[2;1HPlease make it at least %d x %d.",
                   cols, rows, screen_cols, screen_rows);
  write_raw(notice, size_t(n));
}

}  // namespace

int terminal_open(void) {
  if (tty >= 0) return 1;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  if (tcgetattr(fd, &saved_modes) != 0) {
    close(fd);
    return 0;
  }
  tty = fd;
  flavour = key_flavour_from_term(getenv("TERM"));
  shown.mono = bios_video_mode() == 7;
  shown.linux_console = flavour == key_flavour_linux;
  set_modes();
  measure();
  return 1;
}

void terminal_close(void) {
  if (tty < 0) return;
  restore_modes();
}

// Only write and tcsetattr: both are safe in a signal handler.
void terminal_restore_from_signal(void) {
  if (tty < 0 || !modes_set) return;
  modes_set = 0;
  if (flavour == key_flavour_linux) {
    if (write(tty, leave_modes_linux, sizeof leave_modes_linux - 1) < 0) {}
  } else if (write(tty, leave_modes, sizeof leave_modes - 1) < 0) {}
  tcsetattr(tty, TCSANOW, &saved_modes);
}

void terminal_flush(void) {
  if (tty < 0 || !modes_set || too_small || gone) return;
  out.clear();
  render_frame(&shown, video_memory, video_render_cursor(), &out);
  write_raw(out.data(), out.size());
}

void terminal_resized(void) {
  if (tty < 0 || !modes_set) return;
  measure();
  terminal_flush();
}

void terminal_beep(void) {
  if (tty >= 0 && modes_set) write_raw("\a", 1);
}

int terminal_input_fd(void) { return tty; }

int terminal_too_small(void) { return tty >= 0 && modes_set && too_small; }

// Standard output is our terminal when it is the controlling terminal of our session.
int terminal_is_stdout(void) {
  if (tty < 0 || !isatty(1)) return 0;
  pid_t sid = tcgetsid(1);
  return sid >= 0 && sid == getsid(0);
}

int terminal_flavour(void) { return flavour; }

int terminal_shift_state(void) {
  if (tty < 0) return 0;
  char arg = 6;   // TIOCLINUX subcode 6: the kernel's shift state
  return ioctl(tty, TIOCLINUX, &arg) == 0 ? uint8_t(arg) : 0;
}

// The terminal goes to a child program with the user's own modes and main screen, and
// comes back repainted. In the headless console the child reads the shared key script.
void terminal_suspend(void) {
  if (plat_headless()) {
    keyboard_give_back();
    return;
  }
  restore_modes();
}

void terminal_resume(void) {
  if (plat_headless() || tty < 0 || modes_set) return;
  set_modes();
  measure();
  terminal_flush();
}

// The CON device: DOS console output, shown through the BIOS teletype.
void terminal_write(const char* bytes, int count) {
  for (int i = 0; i < count; i++) video_teletype(uint8_t(bytes[i]));
}
