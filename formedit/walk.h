// The page walk and the section menus as the top-level loop sees them.
#pragma once
#include <cstdint>

struct WalkState {
  int current_menu;          // 0 Menu A, 1 Menu B
  char current_section;      // section key of the current page
  int current_page;          // index into the current page table
  int page_number;           // position of the page among its section's pages
  int start_page;            // page number at which the next walk starts
  int resume_at_start_page;
  int start_field;           // field index at which the page editor starts (-1 none)
  int resume_field;
  char resume_section;       // section of the restored editing position (0 none)
  int resume_page;
  int menu_at_entry;         // menu when the section menu was last entered (-1 changed)
  int menu_first;            // open the section menu before any page
};
extern WalkState walk;

int menu_count(void);
const char* menu_section_keys(int menu);
const char* menu_trailing_keys(int menu);
char menu_letter(int menu);
void select_menu(int menu);

int is_section_key(uint16_t key);    // of the current menu
int is_trailing_key(uint16_t key);
uint16_t first_section_key(void);    // of the current menu's page table

uint16_t run_form_walk(uint16_t section_key, int menu_mode);
uint16_t run_section_menu(uint16_t entry_key);
