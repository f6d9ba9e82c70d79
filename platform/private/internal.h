// Between the pieces of the host layer only (a private include directory of the
// platform library): nothing above this folder includes it; tests may.
#pragma once

// The drive table and current directories (from KAVIR_DRIVE_<L> and the working
// directory); called by plat_init.
void files_init(void);
// Close every DOS handle (plat_exit).
void files_shutdown(void);

// The terminal is handed to a child program and taken back (dos_exec): suspend restores
// the user's terminal modes, resume sets ours again and repaints everything.
void terminal_suspend(void);
void terminal_resume(void);
// Output to the CON device: written at the BIOS cursor the way DOS's teletype output
// is (bell, backspace, CR, LF, wrap and scroll), so the screen shows it.
void terminal_write(const char* bytes, int count);
