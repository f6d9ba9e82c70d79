// formprint's menus: the main print menu, the single page menu, the configuration menu,
// the print runs with their copies loops, the stop key, build-a-PAK, the debug keys and
// the information screen; and the check that every service slot is wired.
#pragma once
#include <string>

#include "formprint/pak.h"
#include "formprint/page_image.h"
#include "formprint/tokens.h"

// The single page menus: index 0 belongs to item A, 1 to item C.
constexpr int spage_letters = 26;   // entries per menu screen
struct SpageEntry {
  char shown;      // the letter shown, 0 for a hidden block
  int shownpg;     // the menu screen it is on
  bool selected;
  bool block;      // print this block
};
struct Spage {
  int page, maxpage;
  char menuend;
  int ablock, num_shown, last_block;
  SpageEntry e[pak_blocks_max];
};
extern Spage spage[2];

// The menu on the screen: 1 main, 2 single page, 3 configuration.
extern int current_menu;

// The main print menu loop: the leaving message.
const char* main_print_menu(void);
// Returns key_esc to go back, key_f3 to leave formprint.
int dopmenu2(void);
int config_menu(int from_main);
// Runs path: block -2 all loaded blocks, n > 0 block n. key_esc when printing was stopped
// or queuing is on, else 0.
int doprint(int row, int col, const char* path, int block);
// The interpreter's stop key: 1 when printing is to stop.
int stop_key_check(void);
void miscinfo(int row);
void redoscreen(int menu);
void refresh_status(void);
// The first block from the screen's ablock on with that letter (fatal when none).
int find_bi(char letter);

// The list of the single page menu from the loaded blocks; selections are kept.
void build_spage(Spage* s, const PakBlock* blocks);
// Goes to menu screen page (1..maxpage): ablock and menuend.
void spage_screen(Spage* s, int page);
// Selections into and out of the state line's 26 characters ('@' + a bit per screen).
void spage_to_bitmap(const Spage& s, char* bitmap);
void spage_from_bitmap(Spage* s, const char* bitmap);

// The text of a custom PAK: the blocks kept (selected or hidden) in file order.
std::string build_pak_text(const PakBlock* blocks, const bool* keep, char order, const char* title,
                           int month, int day, int year);

// The menus' entries in pak_services: the stop key, the status refresh, the queue's
// report save, and the run that exits for a program (main's exit_for_program).
void install_menu_services(void (*run_and_come_back)(const char* command));
// The first service slot of the three tables still empty, null when all are wired:
// named as "pak_services.stop_key".
const char* first_unwired_service(const PakServices& p, const TokenServices& t,
                                  const PageImageServices& g, char* name, size_t size);
// The check both print programs run once they have wired their services: a slot still
// empty stops the program with "Service <table.slot> not wired." (exit code 1).
void check_print_services(void);
// The services of the interpreter, the tokens and the page images over the loaded report,
// as both print programs wire them (run_and_come_back as install_menu_services takes it).
void wire_print_services(void (*run_and_come_back)(const char* command));
