// The printer table file "vork.pcd" (selectable printers, default print settings, printer
// definitions, names of output kinds, feeds and papers), the choice of printer for a
// paper type, and the output layer through which every printed byte goes.
#pragma once
#include "formprint/formprint.h"
#include "formprint/pak.h"

constexpr char printer_table_name[] = "vork.pcd";
constexpr int pcd_printers = 5;          // selectable printers 1..5
constexpr int pcd_definitions_max = 10;  // printer definitions in the file
constexpr int pcd_commands = 11;
constexpr int pcd_names_max = 14;        // output kinds, second list, feeds
constexpr int pcd_papers_max = 99;
constexpr int pcd_name_size = pak_text_size;

struct PrinterSlot {
  int location;      // printer definition 1..10, 0 not defined
  int feed, paper_type, output_kind;
  char name[pcd_name_size];
  char device[pcd_name_size];
};

// The default print settings as the file gives them (a locked one in lower case).
struct PrinterDefaults {
  char stage_f, copies_f, queue_f, order_f, spawn_f;
  char default_copies;
};

struct PrinterTable {
  PrinterSlot slots[pcd_printers + 1];   // index 1..5
  int count;                             // leading printers with a location
  int definitions;
  PrinterDefaults defaults;
  int kind_count, second_count, feed_count, paper_count;
  char kinds[pcd_names_max][pcd_name_size];
  char second[pcd_names_max][pcd_name_size];
  char feeds[pcd_names_max][pcd_name_size];
  char papers[pcd_papers_max][pcd_name_size];
};

struct PrinterDef {
  char name[pcd_name_size];
  char device[pcd_name_size];
  char commands[pcd_commands][pak_text_size];   // type character first, "" none
  int mark, left_margin, pclass;
  int fourth;   // what the printer makes of the bytes: printer_output below
};
// The fourth number of a definition's N line: 0 the bytes go to the device as they
// are; 1 and 2 the printer is the PDF printer, which sets the bytes on Letter or A4
// sheets with the form's page beneath (formprint/typeset.h) and sends the PDF to the
// device. Other numbers are taken as 0.
enum printer_output { po_bytes = 0, po_pdf_letter = 1, po_pdf_a4 = 2 };
enum printer_def_command {
  pd_init, pd_reset, pd_third, pd_fourth, pd_top_of_form, pd_new_line, pd_stop,
  pd_align_start, pd_align_mark, pd_align_end, pd_align_step,
};

// The parsers, without the error box: 1, or 0 with r->message and r->line_no.
int pcd_parse(PakReader* r, PrinterTable* table);
// Definition number location (1..10, checked by the caller).
int pcd_parse_definition(PakReader* r, int location, PrinterDef* def);
// First defined printer (1..count) with that paper type, 0 none.
int pcd_printer_for_type(const PrinterTable& table, int ptype);
// The table's settings into the print state.
void apply_printer_defaults(const PrinterDefaults& d, PrintState* s, PrintRun* r);

extern PrinterTable printer_table;
extern PrinterDef printer_def;          // the current printer's definition
extern char printer_table_path[80];
extern char output_f;                   // 'H' a device handle, 'S' a file stream
extern char output_opened[pak_text_size];   // the device or file last opened

// Through the error box. The table from PAKPATH (path "" for the installed one): also the
// modifier limits of the PAK loader.
void load_printer_table(const char* path);
void loadpt(int location);
// Selects the printer for a paper type at the start of a block or print.
int config_ok(int ptype);
int prtopen(const char* device);   // "" the printer's default device
int prtclose(void);
int prtstr(const char* text);
int prt_fwrite(const void* bytes, unsigned count);
int prtchr(int byte);
int output_is_device(void);
// The C library's text for a failed output call's DOS result (0, a short count, is a
// full disk), appended to the output error boxes.
const char* output_error_reason(long result);
// The current printer's default device with its tokens replaced as in a D command, so
// that a file printer can name a file beside the report (&DATPATH&&FILE&.TXT).
const char* printer_default_device(void);
// The definition of the current printer (pr.cur_printer, as a resumed state line left
// it; an undefined one is printer 1).
void load_current_printer(void);
// The sheet of the current printer when it is the PDF printer (pdf_letter, pdf_a4), else 0.
int printer_pdf_paper(void);
// A printed page of the form begins (margin cells in): the PDF printer puts the form's
// page beneath it; other printers print on pre-printed paper and do nothing.
void printer_form_page(int page, int margin);
// The print program's output of the last |command device (lp's "request id is ..." or
// its reason for failing), one line; "" none.
const char* printer_command_note(void);
// The print order a class 3 printer asks for through command 9, 0 none.
char printer_page_order(void);
// The printer table's entries in pak_services and token_services.
void install_printer_services(void);
