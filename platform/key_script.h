// The key script of the headless console (KAVIR_KEYS). Every character other than "{"
// and line breaks is typed as itself (UTF-8 characters as their code page 437 code);
// line breaks are ignored; "{Name}" types a named key (case-insensitive: Enter, Esc,
// Tab, Shift-Tab, Backspace, Space, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins,
// Del, F1..F10, Shift-, Ctrl- and Alt-F1..F10, Alt-A..Alt-Z, Alt-0..Alt-9, Alt--,
// Alt-=, Ctrl-A..Ctrl-Z, Ctrl-Left, Ctrl-Right, Ctrl-Home, Ctrl-End, Ctrl-PgUp,
// Ctrl-PgDn); "{0xHHHH}" a raw key code; "{{" is "{"; "{dump}" asks for a screen
// snapshot and "{prtsc}" for print screen; "{idle}" holds the keys after it back until
// the program next waits for a key without a time limit (until then no key is waiting).
#pragma once
#include <cstdint>

enum key_script_kind { script_key, script_dump, script_prtsc, script_idle, script_end, script_error };

struct key_script_item {
  int kind;
  uint16_t key;      // script_key
  int length;        // bytes of the item itself (line breaks before it not counted)
  char text[48];     // script_error: what is wrong
};

// Reads the next item, taking bytes one at a time from next_byte (-1 at the end), so
// that nothing beyond the item is consumed.
key_script_item key_script_next(int (*next_byte)(void* context), void* context);

// The key code of a key name, or -1.
int key_script_name(const char* name);
