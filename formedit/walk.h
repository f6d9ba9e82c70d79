// The page walk and the section menus, and the walk state that the top-level loop, the
// page field editor, the end-of-page prompt and the page hooks share.
#pragma once
#include <cstdint>

#include "console/services.h"
#include "engine/form_tables.h"

struct WalkState {
  // The current menu and copies of its members.
  int current_menu;            // index into form_menus: 0 Menu A, 1 Menu B
  const char* section_keys;
  const char* trailing_keys;
  const char* linked_keys;
  const PageDef* pages;
  char letter;                 // 'A' or 'B'
  int menu_at_entry;           // menu of the page last walked (-1 forces "changed")

  int current_page;            // index into the current page table
  char current_section;        // section key of the current page
  int page_number;             // 0-based position of the page among its section's pages
  int resume_page;             // start page: page number at which the next walk starts
  int position_restored;       // resume-at-start-page flag: the walk takes up resume_page
  char resume_section;         // section of the restored editing position (0 none)
  int start_field;             // field where the page editor starts (-1 none)
  int resume_field;            // second resume field index (-1 none)
  int editable_count;          // last field that can take the cursor, plus 1 (draw_page)
  int grid_column;             // 0 off a grid; 1 subject, 2-4 comparables 1-3
  int menu_first;              // open the section menu before any page

  int save_on_exit;            // 1: save the report before the program leaves
  int auto_save_countdown;     // page displays left until the next automatic save

  // The page field editor's part of the walk state.
  int current_field;           // field that has or last had the cursor; -1 between pages
  int column_first_field;      // first field of the current grid column, else 0
  int editor_start_offset;     // where the text editor resumes in the current field
  int in_page;                 // set while the page field editor runs
  char entry_copy[101];        // value of the field when it was entered (100 characters)
  char box_copies[9][2];       // the further boxes of a check group when it was entered
};
extern WalkState walk;

// The form's menus.
int menu_count(void);
const char* menu_section_keys(int menu);
const char* menu_trailing_keys(int menu);
char menu_letter(int menu);
// Makes the menu current: its tables, its first page, and no start or resume position.
void select_menu(int menu);

int is_section_key(uint16_t key);    // of the current menu
int is_trailing_key(uint16_t key);
int is_linked_key(uint16_t key);
uint16_t first_section_key(void);    // of the current menu's page table
// Index of the current menu's first page of the section, or the page count when none.
int first_page_of(uint16_t section_key);
// Index of the last page before the trailing-key pages of the current menu.
int last_walk_page(void);

// The walk over the pages from a section, until a key ends it (returned).
uint16_t run_form_walk(uint16_t section_key, int menu_mode);
// The section menu of the current menu; returns a command key or a section key.
uint16_t run_section_menu(uint16_t entry_key);
// The menu chooser: 0 when a menu was chosen (or kept with Enter), else the command key.
uint16_t choose_menu(void);
void draw_menu_screen(int which);   // 0 Menu A, 1 Menu B, 99 the chooser

// Page-level operations around the page field editor.
void draw_page(const PageText* texts, FieldDef* fields, TextArea* areas);
void ensure_page_screens(void);
int prepare_grid_page(int page);
void zap_page(FieldDef* fields);
// Clears the screen, draws the current page's frame, prepares and draws it.
void redraw_current_page(void);

// 1-based position of key in the zero-terminated set, 0 when absent.
int key_in_set(uint16_t key, const char* set);
// A framed scrolling list; items begin with their hot key and end with a null entry.
// Returns the index chosen or -1.
int pick_from_list(int left, int top, int right, int bottom, const char* title,
                   const char* const* items, int initial);
void show_about_box(void);
// Page-drawn hooks: page-specific work after a page has been drawn (the grid
// recalculations), keyed by menu letter, section key and 0-based page number. The table
// ends with an entry whose menu letter is 0; the wiring at start-up hands it over.
using page_drawn_hook = void (*)(int page_number, char section_key);
struct PageHookEntry {
  char menu_letter;
  char section_key;
  uint8_t page_number;
  page_drawn_hook handler;
};
extern const PageHookEntry* page_drawn_hooks;
void run_page_drawn_hooks(int page_number, char section_key);

// Commands of other parts that the walk, the menus and the end-of-page prompt call, wired
// once at start-up.
struct WalkCommands {
  void (*grid_zap_column)(void);         // Alt-Z on a grid page, after the confirmation
  void (*grid_page_key)(int key);        // PgUp, PgDn at the end-of-page prompt
  void (*addendum_sections)(void);       // Alt-A in the section menu: the sections list
  void (*sketch_menu)(void);             // Alt-D in the section menu
  void (*clear_document_recall)(void);   // before the comparables and listing commands
};
extern WalkCommands walk_commands;
inline constexpr ServiceSlot walk_command_slots[] = {
    SERVICE_SLOT(WalkCommands, grid_zap_column),   SERVICE_SLOT(WalkCommands, grid_page_key),
    SERVICE_SLOT(WalkCommands, addendum_sections), SERVICE_SLOT(WalkCommands, sketch_menu),
    SERVICE_SLOT(WalkCommands, clear_document_recall),
};
static_assert(slots_cover<WalkCommands>(walk_command_slots));

// The report saved to its file (not a final save) and the addendum file written, retried
// with the "Error writing" prompt until it succeeds or the user gives up. Editing goes
// on either way (F2, the automatic save), so it answers nothing.
void save_report_now(void);
