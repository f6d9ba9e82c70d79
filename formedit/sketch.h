// The sketch menu (Alt-D in the section menu) and the hand-over of the report to the
// two sketch programs, FIGRA and VERTA II, through the launcher.
#pragma once

// The pick list "FIGRA MENU": Figra or VERTA II; Esc goes back to the section menu.
void sketch_menu(void);
// Each ends the program when its sketch program exists (the launcher starts it and
// brings the user back with "FIGRA" or "VERTA" as argument 2); otherwise it shows an
// error box and returns.
void run_figra(void);
void run_verta(void);

// The VERTA II program directory: "\VERTA\", or what follows "DIR:" (up to a semicolon)
// in the upper-cased VERTA3 setting, with a backslash appended when missing. out holds
// 80 bytes; setting may be null.
void verta_directory(char* out, const char* setting);
