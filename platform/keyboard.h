// The BIOS keyboard. Key codes are the programs' own 16-bit codes: the character for a
// key that produces one (1-255), else the BIOS scan code times 256 (F1 = 0x3B00).
#pragma once
#include <cstdint>

// The terminal console's print-screen key is F12 (or Ctrl-Space then P); see
// key_decoder.h for the Ctrl-Space fallback of terminals that keep F1 or F10.

// 1 when a key is waiting (does not remove it); also 1 after a hang-up, so that the
// program comes to read a key, where the hang-up is served. In the headless console
// the script types its next key when the program waits for one, or when it asks
// whether one is waiting without having just taken one: a loop that takes keys while
// they are waiting (to throw type-ahead away) takes only the key already typed.
int bios_key_ready(void);

// Waits until a key is waiting (1), the timeout in milliseconds runs out (0; a negative
// timeout waits for ever), or the print-screen key was pressed (0, after the hook ran).
// Flushes the screen first. In the headless console a used-up key script ends the
// program in a wait without timeout: snapshot, "key script exhausted" on stderr, exit
// code 3; a wait with a timeout then just lets the time pass.
int bios_wait_key(int timeout_ms);

// Removes and returns the next key, waiting for it if needed.
uint16_t bios_read_key(void);

// The print-screen interrupt: the hook runs when the user presses the print-screen key
// ({prtsc} in a key script). Returns the previous hook.
typedef void (*print_screen_hook)(void);
print_screen_hook plat_set_print_screen_hook(print_screen_hook hook);
// What the BIOS print-screen handler did: writes the screen as text to the PRN device.
void plat_print_screen(void);
