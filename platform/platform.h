// The host layer: what DOS, the BIOS and the resident launcher gave the programs.
// Nothing above this folder includes host headers for files, the terminal, memory
// mapping or processes; everything goes through the declarations of this folder.
#pragma once
#include <cstdint>

// Sets up the console (the terminal, or the headless console when KAVIR_KEYS names a
// key script), the drive table, the devices and the signal handling. Call once, first.
void plat_init(void);

// Ends the process: restores the terminal, appends the closing snapshot of the headless
// console, and exits with the code. Every way out of a program ends here.
[[noreturn]] void plat_exit(int code);

// 1 when the headless console is in use (keys from a script, nothing drawn).
int plat_headless(void);

// Called at a safe point (the next wait for a key, or at once when the program is
// waiting) after the terminal hung up or the process was asked to terminate. The
// handler is expected to save what must not be lost and end through plat_exit; if
// none is set the program ends cleanly with exit code 1.
void plat_set_hangup_handler(void (*handler)(void));

// The launcher's memory: the 4096-byte file named by KAVIR_AREA, mapped shared so that
// what the program writes stays for the launcher. Null when the variable is unset or
// the file is missing or shorter than 4096 bytes.
uint8_t* plat_launcher_area(void);
constexpr int launcher_area_size = 4096;

// Environment lookup, so that the layers above never call the host directly.
const char* plat_getenv(const char* name);
