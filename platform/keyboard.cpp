// The BIOS keyboard over the terminal (decoded key sequences in a type-ahead queue) or
// over the key script of the headless console.
#include "platform/keyboard.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "console_host.h"
#include "platform/dos_files.h"
#include "platform/key_decoder.h"
#include "platform/key_script.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

print_screen_hook current_hook = plat_print_screen;
int print_screen_fired = 0;   // the hook ran; the wait in progress returns 0

long long now_ms(void) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void fire_print_screen(void) {
  print_screen_fired = 1;
  if (current_hook) current_hook();
}

// ---- Terminal -------------------------------------------------------------------

// The type-ahead queue. Unlike the BIOS buffer it grows: nothing typed or pasted is lost.
std::deque<uint16_t> queue;
key_decoder decoder;
long long last_input_ms = 0;
long long last_flush_ms = 0;

// Keys wait in the queue while the screen cannot be shown: nothing is edited that the
// user cannot see.
int key_shown(void) { return !queue.empty() && !terminal_too_small(); }

void on_decoded(void*, uint32_t key) {
  if (key == decoded_print_screen) {
    fire_print_screen();
  } else {
    queue.push_back(uint16_t(key));
  }
}

// Reads what the terminal has sent, waiting at most wait_ms (-1: until something
// happens), and completes a pending Esc once the input has paused long enough.
void pump(int wait_ms) {
  int fd = terminal_input_fd();
  int pause = key_decoder_wait_ms(&decoder);
  if (pause >= 0) {
    long long left = last_input_ms + pause - now_ms();
    if (left <= 0) {
      key_decoder_timeout(&decoder);
      return;
    }
    if (wait_ms < 0 || left < wait_ms) wait_ms = int(left);
  }
  struct pollfd fds[2] = {{fd, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
  int ready = poll(fds, 2, wait_ms);
  if (ready <= 0) return;
  if (fds[1].revents) drain_signal_wake();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    uint8_t bytes[256];
    ssize_t n = read(fd, bytes, sizeof bytes);
    if (n > 0) {
      last_input_ms = now_ms();
      key_decoder_feed(&decoder, bytes, int(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      note_hangup();   // the terminal is gone
    }
  }
}

// Things that may have happened while the program was busy.
void attend(void) {
  if (hangup_pending()) serve_hangup();
  if (take_resize()) terminal_resized();
}

int terminal_wait(int timeout_ms) {
  video_flush();
  last_flush_ms = now_ms();
  long long deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : -1;
  for (;;) {
    attend();
    if (key_shown()) return 1;
    if (print_screen_fired) {
      print_screen_fired = 0;
      return 0;
    }
    int left = -1;
    if (deadline >= 0) {
      long long l = deadline - now_ms();
      left = l > 0 ? int(l) : 0;
    }
    pump(left);
    if (left == 0 && !key_shown() && !print_screen_fired && !hangup_pending()) return 0;
  }
}

// ---- Headless console -----------------------------------------------------------

int script_fd = -1;
const char* script_path = "";
int have_key = 0;         // a key of the script has been typed, not yet taken
uint16_t typed_key = 0;
int typed_length = 0;     // its bytes in the script
int just_read = 0;        // the last call took a key
int holding = 0;          // {idle} holds the script back until a wait without a limit

int script_byte(void*) {
  uint8_t c;
  for (;;) {
    ssize_t n = read(script_fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

[[noreturn]] void script_ends(const char* text) {
  fprintf(stderr, "%s\n", text);
  plat_exit(3);
}

enum { typed_none, typed_a_key, typed_print_screen };

// Lets the script type its next key: snapshots on the way are taken now. After {idle}
// the script types nothing until the program waits for a key without a time limit
// (waiting is 1): a program that polls for keys while it works (a print run's stop
// key, a timed pause) sees none, and the keys are there for its next prompt.
int type_next(int waiting) {
  if (have_key) return typed_a_key;
  if (holding) {
    if (!waiting) return typed_none;
    holding = 0;
  }
  for (;;) {
    key_script_item item = key_script_next(script_byte, nullptr);
    switch (item.kind) {
      case script_key:
        have_key = 1, typed_key = item.key, typed_length = item.length;
        return typed_a_key;
      case script_dump:
        video_snapshot();
        break;
      case script_prtsc:
        fire_print_screen();
        print_screen_fired = 0;
        return typed_print_screen;
      case script_idle:
        // A program already waiting without a limit takes the next key at once.
        if (waiting) break;
        holding = 1;
        return typed_none;
      case script_end:
        return typed_none;
      default: {
        char text[128];
        snprintf(text, sizeof text, "key script %s: %s", script_path, item.text);
        script_ends(text);
      }
    }
  }
}

int script_wait(int timeout_ms) {
  attend();
  just_read = 0;
  switch (type_next(timeout_ms < 0)) {
    case typed_a_key: return 1;
    case typed_print_screen: return 0;
  }
  // Held back by {idle} (only a timed wait gets here then) or used up. Waiting for
  // ever on a used-up script would hang a test: the program ends here.
  if (timeout_ms < 0) script_ends("key script exhausted");
  std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  return 0;
}

}  // namespace

void keyboard_init_terminal(void) {
  key_decoder_init(&decoder, terminal_flavour(), esc_delay_from_env(getenv("ESCDELAY")),
                   on_decoded, nullptr);
  if (terminal_flavour() == key_flavour_linux) decoder.shift_state = terminal_shift_state;
}

// A program started by another one under the same script (KAVIR_KEYS_FD, inherited)
// goes on reading where its parent is: the descriptor shares the file position.
void keyboard_init_script(const char* path) {
  script_path = path;
  struct stat want, have;
  const char* inherited = getenv("KAVIR_KEYS_FD");
  if (inherited && *inherited && stat(path, &want) == 0) {
    char* end = nullptr;
    long fd = strtol(inherited, &end, 10);
    if (!*end && fd >= 0 && fd < 1024 && fstat(int(fd), &have) == 0 &&
        have.st_dev == want.st_dev && have.st_ino == want.st_ino)
      script_fd = int(fd);
  }
  if (script_fd < 0) {
    script_fd = open(path, O_RDONLY);   // inherited by the programs this one starts
    if (script_fd < 0) {
      fprintf(stderr, "key script %s: %s\n", path, strerror(errno));
      exit(3);
    }
    char number[16];
    snprintf(number, sizeof number, "%d", script_fd);
    setenv("KAVIR_KEYS_FD", number, 1);
  }
}

void keyboard_restart_script(void) {
  if (script_fd >= 0) lseek(script_fd, 0, SEEK_SET);
  have_key = just_read = typed_length = holding = 0;
}

void keyboard_give_back(void) {
  if (!have_key) return;
  lseek(script_fd, -typed_length, SEEK_CUR);
  have_key = 0;
}

// In the headless console a key is typed when the program waits for one, or when it
// asks whether one is waiting without having just taken one: a loop that takes keys
// while they are waiting (to throw type-ahead away) takes only the one already typed.
int bios_key_ready(void) {
  if (plat_headless()) {
    if (hangup_pending() || have_key) return 1;
    if (just_read) {
      just_read = 0;
      return 0;
    }
    return type_next(0) == typed_a_key;
  }
  if (terminal_input_fd() < 0) return 0;
  if (hangup_pending() || key_shown()) return 1;
  // A program that polls while it works still shows its progress.
  if (now_ms() - last_flush_ms >= 50) {
    video_flush();
    last_flush_ms = now_ms();
  }
  pump(0);
  return key_shown() || hangup_pending();
}

int bios_wait_key(int timeout_ms) {
  if (plat_headless()) return script_wait(timeout_ms);
  if (terminal_input_fd() < 0) return 0;
  return terminal_wait(timeout_ms);
}

uint16_t bios_read_key(void) {
  if (plat_headless()) {
    while (!have_key) script_wait(-1);
    attend();
    have_key = 0;
    just_read = 1;
    return typed_key;
  }
  while (!key_shown() || hangup_pending()) {
    if (terminal_input_fd() < 0) plat_exit(1);   // no keyboard at all
    terminal_wait(-1);
  }
  uint16_t key = queue.front();
  queue.pop_front();
  return key;
}

print_screen_hook plat_set_print_screen_hook(print_screen_hook hook) {
  print_screen_hook previous = current_hook;
  current_hook = hook;
  return previous;
}

// The BIOS print-screen: the screen as text lines to the printer.
void plat_print_screen(void) {
  long handle = dos_open("PRN", dos_open_write);
  if (handle < 0) return;
  std::string text = video_text(1);
  dos_write(int(handle), text.data(), unsigned(text.size()));
  dos_close(int(handle));
}
