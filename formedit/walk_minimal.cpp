// The smallest page walk and section menu that reach every key of the top-level loop:
// one page per section showing where the walk is and the code of the last key, and a
// menu of section letters. The form's own pages take their place with the form tables.
#include <cctype>
#include <cstring>

#include "console/keys.h"
#include "console/screen.h"
#include "formedit/walk.h"

// Holds the walk state shared with the top-level loop and supplies a page walk and a section menu
// that communicate through it and through the keys they return. Both draw their screen once, then
// wait on get_key and handle keys until one has to go back to the caller. A section letter
// returned by the menu can be passed straight to the walk, which turns it into a page index. Both
// menus use the same section letters, so changing menu changes only the index and the title
// letter.
WalkState walk = {.current_menu = 0, .section_keys = nullptr, .trailing_keys = nullptr,
                  .linked_keys = nullptr, .pages = nullptr, .letter = 'A', .menu_at_entry = -1,
                  .current_page = 0, .current_section = 'A', .page_number = 0,
                  .resume_page = 0, .position_restored = 0, .resume_section = 0,
                  .start_field = -1, .resume_field = -1, .editable_count = 0,
                  .grid_column = 0, .menu_first = 0, .save_on_exit = 1,
                  .auto_save_countdown = 0, .current_field = -1, .column_first_field = 0,
                  .editor_start_offset = 0, .in_page = 0, .entry_copy = {}, .box_copies = {}};

namespace {

// A page's index is its letter's position here, not its distance from 'A': there is no 'N', so 'O'
// is page 13 and 'Q' page 15.
constexpr const char* section_keys = "ABCDEFGHIJKLMOPQ";
constexpr const char* menu_letters = "AB";

// F4 is left out because it ends a walk only in menu mode; both loops test it themselves.
int ends_walk(uint16_t key) {
  return key == key_f1 || key == key_shift_f1 || key == key_f3 || key == key_esc ||
         key == key_alt_c || key == key_alt_e || key == key_alt_m || key == key_alt_p;
}

void show_key(uint16_t key) {
  print_at(22, 2, 4, "Last key: %04X", key);
}

void draw_walk_page(int menu_mode) {
  clear_screen(1);
  draw_box(Box{0, 0, 21, 79});
  print_at(1, 2, 0, "Menu %c  Section %c  Page %d", menu_letter(walk.current_menu),
           walk.current_section, walk.page_number + 1);
  if (menu_mode) put_text(24, 70, "MENU", 11);
}

}  // namespace

int menu_count(void) { return static_cast<int>(strlen(menu_letters)); }
const char* menu_section_keys(int) { return section_keys; }
const char* menu_trailing_keys(int) { return ""; }
char menu_letter(int menu) { return menu >= 0 && menu < menu_count() ? menu_letters[menu] : '?'; }

void select_menu(int menu) {
  walk.current_menu = menu;
  walk.current_page = 0;
  walk.current_section = section_keys[0];
}

int is_section_key(uint16_t key) {
  // The lower bound matters: strchr finds the terminator for 0, so key 0 would pass as a section.
  // The upper bound keeps extended key codes out.
  return key > 0 && key < 256 && strchr(section_keys, static_cast<int>(key)) != nullptr;
}
int is_trailing_key(uint16_t key) {
  return key > 0 && key < 256 && strchr(menu_trailing_keys(walk.current_menu), key) != nullptr;
}
uint16_t first_section_key(void) { return static_cast<uint8_t>(section_keys[0]); }

uint16_t run_form_walk(uint16_t section_key, int menu_mode) {
  // Any other key keeps the current section and page, so the walk reopens where it stood.
  if (is_section_key(section_key)) {
    walk.current_section = static_cast<char>(section_key);
    walk.current_page = static_cast<int>(strchr(section_keys, section_key) - section_keys);
  }
  walk.page_number = 0;
  draw_walk_page(menu_mode);
  set_cursor_shape(0, 7);
  set_cursor(3, 2);
  for (;;) {
    uint16_t key = get_key();
    show_key(key);
    if (ends_walk(key)) return key;
    if (key == key_f4 && menu_mode) return key;
    int last = static_cast<int>(strlen(section_keys)) - 1;
    if (key == key_pgdn || key == key_pgup) {
      int step = key == key_pgdn ? 1 : -1;
      int page = walk.current_page + step;
      // PgDn on page 15 of menu 0 gives 16, so menu 1 opens at page 0; PgUp from there returns to
      // page 15. Past the outer menus nothing changes.
      if (page < 0 || page > last) {   // past either end of a menu: the other menu
        int menu = walk.current_menu + step;
        if (menu < 0 || menu >= menu_count()) continue;
        walk.current_menu = menu;
        page = step > 0 ? 0 : last;
      }
      walk.current_page = page;
      walk.current_section = section_keys[page];
      draw_walk_page(menu_mode);
      // Drawing the page cleared the screen, and the key line with it.
      show_key(key);
    }
  }
}

uint16_t run_section_menu(uint16_t) {
  clear_screen(1);
  draw_box(Box{0, 0, 21, 79});
  print_at(1, 2, 0, "Menu %c - choose a section", menu_letter(walk.current_menu));
  for (int i = 0; section_keys[i]; ++i)
    print_at(3 + i % 16, 4, 4, "%c  Section %c", section_keys[i], section_keys[i]);
  put_text(20, 4, "Shift-F10  Other menu", 4);
  for (;;) {
    uint16_t key = get_key();
    show_key(key);
    // Section letters match in upper case only; the range test also keeps isalpha within its valid
    // arguments.
    if (key < 256 && isalpha(key)) key = static_cast<uint16_t>(toupper(key));
    if (is_section_key(key) || ends_walk(key) || key == key_f4) return key;
    if (key == 0x5D00) {   // Shift-F10: the menu chooser
      put_text(23, 4, "Menu (A/B)? ", 9);
      uint16_t m = prompt_key("AB", 1);
      walk.current_menu = m == 'B' ? 1 : 0;
      walk.menu_at_entry = -1;
      // The top-level loop answers this key by calling the menu again, which redraws it under the
      // new letter.
      return key_shift_f1;
    }
  }
}
