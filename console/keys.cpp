// The key reader with its pending-key stack, the one-key prompt, the bell, the status
// message and the deferred print-screen request.
#include "console/keys.h"

#include <chrono>
#include <cstring>

#include "console/screen.h"
#include "platform/keyboard.h"
#include "platform/video.h"

volatile int print_screen_pending = 0;

namespace {

constexpr int key_stack_size = 51;
uint16_t key_stack[key_stack_size];
int key_top = -1;

print_screen_hook previous_print_screen = nullptr;
bool print_screen_hooked = false;

constexpr char blank_76[] =
    "                                                                            ";
static_assert(sizeof blank_76 == 77);

// The hook only notes the request: printing waits until the program waits for a key.
void note_print_screen(void) { print_screen_pending = 1; }

void serve_print_screen(void) {
  if (!print_screen_pending) return;
  if (previous_print_screen != nullptr)
    previous_print_screen();
  else
    plat_print_screen();
  print_screen_pending = 0;
}

}  // namespace

void install_print_screen_hook(void) {
  if (print_screen_hooked) return;
  previous_print_screen = plat_set_print_screen_hook(note_print_screen);
  print_screen_hooked = true;
}

void remove_print_screen_hook(void) {
  if (!print_screen_hooked) return;
  plat_set_print_screen_hook(previous_print_screen);
  previous_print_screen = nullptr;
  print_screen_hooked = false;
}

int key_ready(void) { return bios_key_ready() ? 1 : 0; }

uint16_t get_key(void) {
  if (key_top >= 0) return key_stack[key_top--];
  for (;;) {
    serve_print_screen();
    if (bios_wait_key(-1) == 1) break;
  }
  const uint16_t key = bios_read_key();
  return (key & 0xFF) != 0 ? key & 0xFF : key;
}

int push_key(uint16_t key) {
  if (key_top >= key_stack_size - 1) return 1;
  key_stack[++key_top] = key;
  return 0;
}

uint16_t peek_key(void) { return key_top >= 0 ? key_stack[key_top] : 0; }

void clear_keys(void) { key_top = -1; }

void push_keys(const uint16_t* keys) {
  int count = 0;
  while (keys[count] != 0) ++count;
  while (count > 0)
    if (push_key(keys[--count])) return;
}

void push_key_string(const char* text) {
  for (size_t i = std::strlen(text); i > 0; --i)
    if (push_key(static_cast<unsigned char>(text[i - 1]))) return;
}

int beep_count = 0;

void beep(void) {
  ++beep_count;
  console_write_char(7);
}

uint16_t prompt_key(const char* allowed, int fold) {
  for (;;) {
    uint16_t key = get_key();
    if (key != 0) {
      if (fold && key >= 'a' && key <= 'z') key -= 32;
      // An extended key is matched by its scan code with the top bit set.
      if (key > 128) key = (key >> 8) | 0x80;
      for (const char* p = allowed; *p; ++p)
        if (static_cast<unsigned char>(*p) == key) return key;
    }
    beep();
  }
}

void wait_key_or_seconds(double seconds) {
  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  for (;;) {
    if (bios_key_ready()) break;
    const double left =
        seconds - std::chrono::duration<double>(clock::now() - start).count();
    if (left <= 0) break;
    // A print-screen request also ends the wait early; the time left is waited again.
    const int wait_ms = left > 60 ? 60000 : static_cast<int>(left * 1000) + 1;
    if (bios_wait_key(wait_ms) == 1) break;
  }
  while (bios_key_ready()) bios_read_key();
}

void show_status(const char* text) {
  const Box row{24, 0, 24, 79};
  save_window(row);
  put_text(24, 0, blank_76, 9);
  put_text(24, 0, text, 9);
  get_key();
  restore_window(row);
}
