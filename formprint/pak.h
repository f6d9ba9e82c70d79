// PAK print scripts: the line reader and token parser shared with the printer table
// file, the version check, the loader (loadpak), the block order (set_pakorder) and the
// interpreter (propak, docommand, pbcopy).
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/result.h"
#include "console/services.h"

constexpr int pak_line_max = 120;        // longer is "Line to long"
constexpr int pak_text_size = 128;       // a stored command: type character, text, NUL
constexpr int pak_blocks_max = 105;
constexpr int pak_commands_max = 34;
constexpr int pak_command_slots = 36;
constexpr int pak_numbers_max = 10;
constexpr char pak_separator = 127;      // between the strings of an I or J line
constexpr int pak_eof_type = 26;

// The loader's messages, by number; errmsg_text gives "errmsg()" for any other.
enum pak_message {
  pm_premature_eof, pm_wrong_line_type, pm_line_too_long, pm_syntax_bad, pm_token_conflict,
  pm_premature_eol, pm_expected_end_block, pm_copies_range, pm_too_many_blocks,
  pm_too_many_commands, pm_a_line_args, pm_number_range, pm_too_many_numbers,
  pm_wrong_number_count, pm_need_version, pm_wrong_version, pm_no_item_a_pak,
  pm_too_many_printers, pm_modifier_type, pm_modifier_range, pm_count,
};
const char* errmsg_text(int message);
enum pak_run_message { prm_bad_i, prm_wrong_type, prm_label_missing, prm_bad_j, prm_count };
const char* pak_errmsg_text(int message);

// A script's text and the reading position in it, with what a failure leaves.
struct PakReader {
  const char* data;
  size_t size, pos;
  int line_no;           // lines read so far
  int kinds, feeds;      // output kind and feed names of the printer table (modifier limits)
  int message;           // pak_message of the failure, -1 while none
};
void pak_reader_init(PakReader* r, const char* data, size_t size);

// One parsed line. text is the stored text after the type character: the argument as it
// stands, a label word, or the token bytes; for N lines numbers[] holds the values.
struct PakLine {
  int type;              // the type character, pak_eof_type at the end of the file
  char text[pak_text_size];
  int length;            // bytes in text (token strings stop at a zero byte)
  int has_modifiers;
  uint8_t mask1, mask2;
  int number_count;
  uint16_t numbers[pak_numbers_max];
};
// The next line of a known type (comments and blank lines are passed over): 1, or 0 with
// r->message set.
int pak_read_line(PakReader* r, PakLine* line);
// The first meaningful line must be an accepted V line: 1, or 0 with the message.
int pak_check_version(PakReader* r, PakLine* line);
extern const char* const pak_versions[];   // accepted, null-terminated list
extern const char pak_print_version[];

struct PakBlock {
  char title[pak_text_size];
  bool hidden;
  uint16_t ord, rep, pagetype, draft_ptype, final_ptype;
  char commands[pak_command_slots][pak_text_size];   // type character first; "" ends
  uint8_t mask1[pak_command_slots], mask2[pak_command_slots];
};
// The loaded script: a block whose title is empty ends the list.
extern PakBlock pak_blocks[pak_blocks_max + 1];
extern char pak_file_name[80];
int pak_block_count(const PakBlock* blocks);

// Parses a whole script into blocks (the table of pak_blocks_max + 1 entries), before
// any reordering: 1, or 0 with r->message and r->line_no saying what and where.
int pak_parse(PakReader* r, PakBlock* blocks);
// Reorders blocks by the order letter ('N', 'A', 'I', any case): 0 for another letter.
int pak_order(PakBlock* blocks, char order);
// Head of a script for the menus: the first block's title and its final_ptype; 1, or
// 0 with the message.
int pak_parse_head(PakReader* r, char* title, size_t title_size, int* final_ptype);

// Names of output kinds and feeds in the printer table: the modifier limits of the loader.
extern int pak_output_kind_names, pak_feed_names;

// The same through the error box ("%s. {L%d [%s]}"), which ends the program.
// errmsg shows a reader's failure in file (with the accepted versions for a wrong one).
[[noreturn]] void errmsg(const PakReader& r, const char* file);
void loadpak(const char* path);
void set_pakorder(void);
// Head reader: 0 when the file is missing; else 1 with the title and the printer whose
// paper type is the first block's final_ptype (0 when none matches).
int read_pak_head(const char* path, char* title, size_t title_size, int* printer);

// The run: block 0 only loads, -1 loads and runs all, -2 runs all loaded blocks, n > 0
// runs block n of those loaded. With show_title the block's title goes on row, from col.
void run_pak(const char* path, int block, int show_title, int row, int col);
// One device or program command (type character first).
void docommand(const char* command);
void pbcopy(const char* argument);

// The interpreter's position, read by the token warnings and the state line.
extern int pak_block, pak_command;
// The menu's status row, where the paper alignment prompt goes (set by the print menus).
extern int pak_status_row;

// What the interpreter needs from the page images, the printer table and output and the
// print menus: null until the program's start-up wires every one (tests set those they
// use).
struct PakServices {
  int (*config_ok)(int ptype);                // select the printer for a paper type
  int (*printer_for_type)(int ptype);         // 1..count, 0 none
  op_result (*print_page)(int page, int margin);   // a form page with extra left margin
  // The alignment pattern: asks on its own until the paper is right, then line_feeds new
  // lines.
  int (*position_form)(int left, int tries, int step, int mark1, int right, int mark2,
                       int line_feeds);
  int (*prtopen)(const char* device);         // "" the printer's default device
  int (*prtclose)(void);
  int (*prtstr)(const char* bytes);
  int (*prtchr)(int byte);
  int (*prt_fwrite)(const void* bytes, unsigned count);
  int (*output_is_device)(void);
  int (*set_raw_mode)(int raw);               // 1 done
  int (*stop_key)(void);                      // 1 when printing is to stop
  int (*printer_class)(void);
  int (*output_kind)(void);
  int (*feed_number)(void);
  int (*left_margin)(void);
  const char* (*printer_command)(int which);  // pc_* below, stored command text or ""
  void (*refresh_status)(void);
  op_result (*save_report)(void);             // for the print queue
  // Ends formprint so that the launcher runs the command and restarts the print run
  // (exit_for_program, which lives with main).
  void (*exit_for_program)(const char* command);
  // Page print: the rows of printed page n follow, margin cells in (the PDF printer
  // draws the form's page beneath them).
  void (*form_page)(int page, int margin);
  // The programs a W or Z line runs as a child and the command lines of S lines, with
  // the results of dos_exec and dos_exec_shell (which formprint wires here).
  long (*exec_program)(const char* program, const char* tail);
  long (*exec_shell)(const char* command);
};
enum printer_command_kind { pc_reset, pc_init, pc_top_of_form, pc_new_line };
extern PakServices pak_services;
inline constexpr ServiceSlot pak_service_slots[] = {
    SERVICE_SLOT(PakServices, config_ok),        SERVICE_SLOT(PakServices, printer_for_type),
    SERVICE_SLOT(PakServices, print_page),       SERVICE_SLOT(PakServices, position_form),
    SERVICE_SLOT(PakServices, prtopen),          SERVICE_SLOT(PakServices, prtclose),
    SERVICE_SLOT(PakServices, prtstr),           SERVICE_SLOT(PakServices, prtchr),
    SERVICE_SLOT(PakServices, prt_fwrite),       SERVICE_SLOT(PakServices, output_is_device),
    SERVICE_SLOT(PakServices, set_raw_mode),     SERVICE_SLOT(PakServices, stop_key),
    SERVICE_SLOT(PakServices, printer_class),    SERVICE_SLOT(PakServices, output_kind),
    SERVICE_SLOT(PakServices, feed_number),      SERVICE_SLOT(PakServices, left_margin),
    SERVICE_SLOT(PakServices, printer_command),  SERVICE_SLOT(PakServices, refresh_status),
    SERVICE_SLOT(PakServices, save_report),      SERVICE_SLOT(PakServices, exit_for_program),
    SERVICE_SLOT(PakServices, form_page),        SERVICE_SLOT(PakServices, exec_program),
    SERVICE_SLOT(PakServices, exec_shell),
};
static_assert(slots_cover<PakServices>(pak_service_slots));
void pak_services_reset(void);   // every slot empty again
