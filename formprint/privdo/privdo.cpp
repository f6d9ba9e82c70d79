// privdo: the document printer, installed as "privdo.com" beside the print program.
// The addendum writer's block print (Ctrl-K P) and the document lists' Alt-P start it
// with a block file or a document file; it prints the file's text through the printer
// table and the output of the print program, the PDF printer included. The output is
// named after the printed file (&FILE& is its name without the extension).
//
// It is a second program of the print program's folder because it is the print
// program's output layer with another front: the same printer table, printer
// definitions, devices and error boxes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "engine/launcher_area.h"
#include "engine/program_info.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/menus.h"
#include "formprint/page_image.h"
#include "formprint/pak.h"
#include "formprint/printer.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

char return_command[128];
int list_mode = 0;
char list_name[128];

namespace {

constexpr int file_version = 511;
constexpr int line_width = 80;      // an addendum line and a little more
constexpr int lines_per_sheet = 80;  // as the addenda pages of the report

// A block or document file's text as printed lines; 0 when it is neither.
int file_lines(const std::string& data, std::vector<std::string>* out) {
  if (data.size() < 4) return 0;
  int version = uint8_t(data[0]) | uint8_t(data[1]) << 8;
  int second = uint8_t(data[2]) | uint8_t(data[3]) << 8;
  if (version != file_version) return 0;
  std::string body = data.substr(4);
  size_t eot = body.find('\x1A');
  // A block file (511, 1) holds plain text up to its 0x1A; a document file's strings end
  // with zero bytes.
  bool block = second == 1 && body.substr(0, eot).find('\0') == std::string::npos;
  std::vector<std::string> paragraphs;
  if (block) {
    std::string text = body.substr(0, eot), cur;
    for (char c : text) {
      if (c == '\r') {
        paragraphs.push_back(cur);
        cur.clear();
      } else if (c != '\n') {
        cur += c;
      }
    }
    if (!cur.empty()) paragraphs.push_back(cur);
  } else {
    size_t at = 0;
    for (int d = 1; d <= second && at < body.size(); d++) {
      paragraphs.push_back("Document " + std::to_string(d) + ":");
      while (at < body.size() && body[at] != '\x1A') {
        size_t z = body.find('\0', at);
        if (z == std::string::npos) z = body.size();
        paragraphs.push_back("    " + body.substr(at, z - at));
        at = z + 1;
      }
      at++;   // the 0x1A
      paragraphs.push_back("");
    }
  }
  // Words wrapped into lines of the width; a word longer than a line is cut.
  for (const std::string& p : paragraphs) {
    std::string rest = p;
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    do {
      if (rest.size() <= size_t(line_width)) {
        out->push_back(rest);
        break;
      }
      size_t cut = rest.rfind(' ', line_width);
      if (cut == std::string::npos || cut == 0) cut = line_width;
      out->push_back(rest.substr(0, cut));
      rest = rest.substr(cut);
      while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    } while (!rest.empty());
  }
  return 1;
}

void no_program(const char*) { error("privdo() programs are not run"); }

// The critical-error box goes with the program, as formprint's does.
void clean_up(void) { remove_critical_box(); }

// The printer list and the choice: the printer's number, or 0 for ESC.
int choose_printer(const char* file) {
  clear_screen(11);
  put_text(0, 27, "*** DOCUMENT PRINTER ***", 4);
  print_at(3, 3, 1, "File: %.70s", file);
  put_text(5, 3, "PRINTERS:", 4);
  for (int p = 1; p <= printer_table.count; p++)
    print_at(6 + p, 5, p == pr.cur_printer ? 5 : 1, "%d %.70s", p, printer_table.slots[p].name);
  print_at(14, 3, 6, "Printer 1-%d, RETURN for %d, ESC to leave: _", printer_table.count, pr.cur_printer);
  for (;;) {
    uint16_t key = get_key();
    if (key == key_esc) return 0;
    if (key == key_enter) return pr.cur_printer;
    if (key >= '1' && key < '1' + printer_table.count) return key - '0';
    beep();
  }
}

void new_line(void) {
  const char* nl = printer_def.commands[pd_new_line];
  if (nl[0]) docommand(nl);
  else prtstr("\r\n");
}

void print_lines(const std::vector<std::string>& lines) {
  prtopen("");
  if (printer_def.commands[pd_init][0]) docommand(printer_def.commands[pd_init]);
  for (size_t i = 0; i < lines.size(); i++) {
    if (i && i % lines_per_sheet == 0) prtchr('\f');
    for (int m = 0; m < printer_def.left_margin; m++) prtchr(' ');
    if (!lines[i].empty()) prt_fwrite(lines[i].data(), unsigned(lines[i].size()));
    new_line();
  }
  prtchr('\f');
  if (printer_def.commands[pd_reset][0]) docommand(printer_def.commands[pd_reset]);
  prtclose();
}

}  // namespace

static const char help_text[] =
    "usage: privdo FILE\n"
    "The document printer (privdo.com beside formprint): prints a block file or a\n"
    "document file (a bare name is looked for in the documents directory) on a printer\n"
    "of the printer table vork.pcd. The addendum writer's Ctrl-K P and the document\n"
    "lists' Alt-P start it; it needs the launcher area (KAVIR_AREA) of kavir.\n"
    "Exit codes: 0 printed, 1 an error shown to the user, 3 key script used up.\n";

int main(int argc, char** argv) {
  if (answer_program_info(argc, argv, "privdo", help_text)) return 0;
  plat_init();
  reset_print_state(&st, &pr);
  wire_print_services(no_program);
  exit_services.cleanup = clean_up;
  check_print_services();
  const ServiceGroup groups[] = {service_group("exit_services", exit_services, exit_service_slots)};
  stop_if_unwired(groups);
  choose_video_segment();
  find_session_block(FORMEDIT_ID);
  install_critical_box();
  if (argc < 2) exit_with_message(1, "privdo: no file to print.");

  // A bare name is a document file of the documents folder (the lists give no folder).
  char path[128];
  snprintf(path, sizeof path, "%s", argv[1]);
  std::string data;
  op_result read = read_whole_file(path, &data);
  if (read != op_done && !strpbrk(argv[1], "\\:")) {
    build_entry_path(path, DOCPATH, argv[1]);
    read = read_whole_file(path, &data);
  }
  std::vector<std::string> lines;
  if (read != op_done || data.empty()) exit_with_message(1, "privdo: the file cannot be read.");
  if (!file_lines(data, &lines)) exit_with_message(1, "privdo: not a block or document file.");

  // &FILE& of the printer's device: the printed file's name.
  const char* base = path;
  for (const char* s = path; *s; s++)
    if (*s == '\\' || *s == ':' || *s == '/') base = s + 1;
  snprintf(report_file_name, sizeof report_file_name, "%s", base);

  load_printer_table("");
  if (!printer_table.count) exit_with_message(1, "privdo: the printer table has no printer.");
  int p = choose_printer(path);
  if (!p) exit_with_message(0, "");
  pr.cur_printer = p;
  loadpt(printer_table.slots[p].location);
  print_lines(lines);

  char note[200];
  if (output_opened[0] == '|' && printer_command_note()[0])
    snprintf(note, sizeof note, "Printed to %.40s (%.100s)", output_opened + 1, printer_command_note());
  else
    snprintf(note, sizeof note, "Printed to %.120s", output_opened);
  put_text_n(16, 3, note, 5, 76);
  put_text(18, 3, "Press any key to continue", 6);
  get_key();
  exit_with_message(0, "");
}
