// The printer table file, the printer definitions, the printer per paper type and the
// output layer (a DOS device as a handle, or a file appended to as a stream).
#include "formprint/printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <string>

#include "console/files.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/report_file.h"
#include "formprint/p_init.h"
#include "formprint/tokens.h"
#include "formprint/typeset.h"
#include "platform/dos_files.h"

PrinterTable printer_table;
PrinterDef printer_def;
char printer_table_path[80];
char output_f = 0;
char output_opened[pak_text_size];

namespace {

int fail(PakReader* r, int message) {
  r->message = message;
  return 0;
}

// The next line, where the end of the file is "Premature end of file".
int next_line(PakReader* r, PakLine* line) {
  if (!pak_read_line(r, line)) return 0;
  if (line->type == pak_eof_type) return fail(r, pm_premature_eof);
  return 1;
}

// A section's closing '*': an end of file or another line is "Expected end of data block".
int end_of_block(PakReader* r, PakLine* line) {
  if (!pak_read_line(r, line)) return 0;
  if (line->type != '*') return fail(r, pm_expected_end_block);
  return 1;
}

void copy_text(char* out, const char* text) { snprintf(out, pcd_name_size, "%s", text); }

void copy_device(char* out, const char* text) {
  copy_text(out, text);
  size_t n = strlen(out);
  if (n && out[n - 1] == ':') out[n - 1] = 0;
}

// One settings line: its letter, and whether an 'L' word locks it.
int setting_letter(PakReader* r, const PakLine& line, char* letter, int* locked) {
  const char* s = skip_blanks(line.text);
  if (!*s) return fail(r, pm_premature_eol);
  *locked = 0;
  if (char_upper(*s) == 'L') {
    *locked = 1;
    s = skip_blanks(s + strcspn(s, " "));
    if (!*s) return fail(r, pm_premature_eol);
  }
  *letter = *s;
  return 1;
}

char locked_as(char flag, int locked) {
  return locked && flag >= 'A' && flag <= 'Z' ? char(flag - 'A' + 'a') : flag;
}

int read_settings(PakReader* r, PrinterDefaults* d) {
  PakLine line;
  for (int i = 0; i < 5; i++) {
    if (!next_line(r, &line)) return 0;
    if (line.type != 'T') return fail(r, pm_wrong_line_type);
    char c;
    int locked;
    if (!setting_letter(r, line, &c, &locked)) return 0;
    char flag = 0;
    switch (i) {
      case 0:
        c = char(char_upper(c));
        if (c != 'D' && c != 'F') return fail(r, pm_syntax_bad);
        d->stage_f = locked_as(c, locked);
        continue;
      case 1:
        if (c < '1' || c > '9') return fail(r, pm_number_range);
        d->default_copies = c;
        d->copies_f = locked ? 'L' : 'N';
        continue;
      case 2:
        if (c == 'N') flag = 'F';
        else if (c == 'Q') flag = 'N';
        else return fail(r, pm_syntax_bad);
        d->queue_f = locked_as(flag, locked);
        continue;
      case 3:
        if (c != 'A' && c != 'I' && c != 'N') return fail(r, pm_syntax_bad);
        d->order_f = locked_as(c, locked);
        continue;
      default:
        if (c == 'N') flag = 'F';
        else if (c == 'S') flag = 'N';
        else return fail(r, pm_syntax_bad);
        d->spawn_f = locked_as(flag, locked);
        continue;
    }
  }
  return 1;
}

// A list of T lines closed by '*'.
int read_names(PakReader* r, char (*names)[pcd_name_size], int most, int* count) {
  PakLine line;
  for (*count = 0;;) {
    if (!pak_read_line(r, &line)) return 0;
    if (line.type == pak_eof_type) return fail(r, pm_expected_end_block);
    if (line.type == '*') return 1;
    if (line.type != 'T') return fail(r, pm_wrong_line_type);
    if (*count == most) return fail(r, pm_expected_end_block);
    copy_text(names[(*count)++], line.text);
  }
}

// The printer table's command lines may carry modifiers of any output kind or feed.
void reader_for_table(PakReader* r, const std::string& text) {
  pak_reader_init(r, text.data(), text.size());
  r->kinds = r->feeds = 8;
}

}  // namespace

int pcd_parse(PakReader* r, PrinterTable* t) {
  memset(t, 0, sizeof *t);
  PakLine line;
  if (!pak_check_version(r, &line)) return 0;
  for (int p = 1; p <= pcd_printers; p++) {
    if (!next_line(r, &line)) return 0;
    if (line.type != 'N') return fail(r, pm_wrong_line_type);
    if (line.number_count != 4) return fail(r, pm_wrong_number_count);
    PrinterSlot* s = &t->slots[p];
    s->location = line.numbers[0];
    s->feed = line.numbers[1];
    s->paper_type = line.numbers[2];
    s->output_kind = line.numbers[3];
  }
  if (!end_of_block(r, &line)) return 0;
  while (t->count < pcd_printers && t->slots[t->count + 1].location) t->count++;
  if (!read_settings(r, &t->defaults)) return 0;
  if (!end_of_block(r, &line)) return 0;

  // The definitions: only their names and devices are kept here (loadpt reads the rest).
  char names[pcd_definitions_max][pcd_name_size], devices[pcd_definitions_max][pcd_name_size];
  for (;;) {
    if (!next_line(r, &line)) return 0;
    if (line.type == '*') break;
    if (line.type != 'T') return fail(r, pm_wrong_line_type);
    if (t->definitions == pcd_definitions_max) return fail(r, pm_too_many_printers);
    copy_text(names[t->definitions], line.text);
    if (!next_line(r, &line)) return 0;
    if (line.type != 'T') return fail(r, pm_wrong_line_type);
    copy_device(devices[t->definitions], line.text);
    t->definitions++;
    do {
      if (!next_line(r, &line)) return 0;
    } while (line.type != '*');
  }
  for (int p = 1; p <= pcd_printers; p++) {
    PrinterSlot* s = &t->slots[p];
    if (s->location >= 1 && s->location <= t->definitions) {
      copy_text(s->name, names[s->location - 1]);
      copy_text(s->device, devices[s->location - 1]);
    }
  }
  return read_names(r, t->kinds, pcd_names_max, &t->kind_count) &&
         read_names(r, t->second, pcd_names_max, &t->second_count) &&
         read_names(r, t->feeds, pcd_names_max, &t->feed_count) &&
         read_names(r, t->papers, pcd_papers_max, &t->paper_count);
}

int pcd_parse_definition(PakReader* r, int location, PrinterDef* d) {
  memset(d, 0, sizeof *d);
  PakLine line;
  if (!pak_check_version(r, &line)) return 0;
  // The two header sections close with the first two '*' lines, each definition with one.
  for (int stars = 0; stars < location + 1;) {
    if (!next_line(r, &line)) return 0;
    if (line.type == '*') stars++;
  }
  if (!next_line(r, &line)) return 0;
  if (line.type != 'T') return fail(r, pm_wrong_line_type);
  copy_text(d->name, line.text);
  if (!next_line(r, &line)) return 0;
  if (line.type != 'T') return fail(r, pm_wrong_line_type);
  copy_device(d->device, line.text);
  for (int c = 0; c < pcd_commands; c++) {
    if (!next_line(r, &line)) return 0;
    if (!strchr("BCSWZ", line.type)) return fail(r, pm_wrong_line_type);
    d->commands[c][0] = char(line.type);
    memcpy(d->commands[c] + 1, line.text, pak_text_size - 1);
    d->commands[c][pak_text_size - 1] = 0;
  }
  if (!next_line(r, &line)) return 0;
  if (line.type != 'N') return fail(r, pm_wrong_line_type);
  if (line.number_count != 4) return fail(r, pm_wrong_number_count);
  d->mark = line.numbers[0];
  d->left_margin = line.numbers[1];
  d->pclass = line.numbers[2];
  d->fourth = line.numbers[3];
  return end_of_block(r, &line);
}

int pcd_printer_for_type(const PrinterTable& t, int ptype) {
  for (int p = 1; p <= t.count; p++)
    if (t.slots[p].paper_type == ptype) return p;
  return 0;
}

void apply_printer_defaults(const PrinterDefaults& d, PrintState* s, PrintRun* r) {
  s->stage_f = d.stage_f;
  s->copies_f = d.copies_f;
  s->queue_f = d.queue_f;
  s->order_f = d.order_f;
  s->spawn_f = d.spawn_f;
  r->default_copies = r->copies_key = d.default_copies;
  r->copies = d.default_copies - '0';
}

// --- Through the error box -----------------------------------------------------------------

void load_printer_table(const char* path) {
  if (path && path[0]) snprintf(printer_table_path, sizeof printer_table_path, "%s", path);
  else build_entry_path(printer_table_path, PAKPATH, printer_table_name);
  memset(&printer_table, 0, sizeof printer_table);
  std::string text;
  if (read_whole_file(printer_table_path, &text) != op_done)
    error("loadpaper() Paper file [%s] not found", printer_table_path);
  PakReader r;
  reader_for_table(&r, text);
  if (!pcd_parse(&r, &printer_table)) errmsg(r, printer_table_path);
  pak_output_kind_names = printer_table.kind_count;
  pak_feed_names = printer_table.feed_count;
  apply_printer_defaults(printer_table.defaults, &st, &pr);
  // The current printer's definition, so that its device and commands are there before
  // a paper type changes the printer.
  if (pr.cur_printer < 1 || pr.cur_printer > printer_table.count) pr.cur_printer = 1;
  memset(&printer_def, 0, sizeof printer_def);
  if (printer_table.count) loadpt(printer_table.slots[pr.cur_printer].location);
}

void loadpt(int location) {
  memset(&printer_def, 0, sizeof printer_def);
  std::string text;
  if (read_whole_file(printer_table_path, &text) != op_done)
    error("loadpaper() Paper file [%s] not found", printer_table_path);
  PakReader r;
  reader_for_table(&r, text);
  PakLine line;
  if (!pak_check_version(&r, &line)) errmsg(r, printer_table_path);
  if (location < 1 || location > pcd_definitions_max)
    error("loadpt() Bad config table value? location=%d", location);
  reader_for_table(&r, text);
  if (!pcd_parse_definition(&r, location, &printer_def)) errmsg(r, printer_table_path);
}

namespace {

int queuing(void) { return char_upper(st.queue_f) == 'N'; }

// Initialisation and reset are the printer's own business only when printing directly.
void run_printer_command(int which) {
  if (queuing()) return;
  const char* c = printer_def.commands[which];
  if (c[0]) docommand(c);
}

int handle = -1;

int is_device_name(const char* name) {
  static const char* const devices[] = {"CON", "PRN", "LPT1", "LPT2", "LPT3", "AUX", "COM1", "COM2"};
  for (const char* d : devices) {
    size_t i = 0;
    while (d[i] && char_upper(name[i]) == d[i]) i++;
    if (!d[i] && !name[i]) return 1;
  }
  return 0;
}

}  // namespace

const char* output_error_reason(long result) {
  int err;
  switch (result < 0 ? int(-result) : 0) {
    case dos_err_file_not_found: case dos_err_path_not_found: err = ENOENT; break;
    case dos_err_too_many_files: err = EMFILE; break;
    case dos_err_access_denied: case dos_err_sharing_violation: case dos_err_lock_violation:
      err = EACCES;
      break;
    case dos_err_invalid_handle: err = EBADF; break;
    case dos_err_invalid_drive: err = ENODEV; break;
    case 0: case dos_err_disk_full: err = ENOSPC; break;
    default: err = EIO; break;
  }
  return strerror(err);
}

namespace {

const char* reason_of(long result) { return output_error_reason(result); }

long last_failure = 0;   // the DOS result of the last failed output call

int is_command(const char* name) { return name[0] == '|'; }

// Opens the output: the handle, or the negated DOS error. A PDF is one document, so the
// PDF printer's file is written anew; every other file is appended to.
long open_output(const char* name) {
  if (is_command(name)) return dos_open_command(name + 1);
  if (printer_pdf_paper() && !is_device_name(name)) return dos_create(name, 0);
  long h = dos_open(name, dos_open_write);
  if (h == -dos_err_file_not_found) h = dos_create(name, 0);
  if (h >= 0 && dos_seek(int(h), 0, 2) < 0) {
    dos_close(int(h));
    h = -dos_err_access_denied;
  }
  return h;
}

char output_name[pak_text_size];

// A write through the handle: a count short of the bytes asked for is lost output. A
// device that fails asks through the critical-error box first; on Retry it is opened
// again and the bytes go once more.
int write_all(const void* bytes, unsigned count) {
  if (!setup.output_open && !typeset_active()) {
    last_failure = -dos_err_invalid_handle;
    return 0;
  }
  if (!count) return 1;   // a write of 0 bytes would cut a file where it stands
  for (;;) {
    long n = dos_write(handle, bytes, count);
    if (n == long(count)) return 1;
    last_failure = n < 0 ? n : 0;
    if (output_f != 'H' || is_command(output_name) ||
        !ask_retry(n < 0 ? int(-n) : dos_err_write_fault, output_name))
      return 0;
    dos_close(handle);
    long h = open_output(output_name);
    if (h < 0) {
      setup.output_open = 0;
      last_failure = h;
      return 0;
    }
    handle = int(h);
  }
}

// The PDF's bytes as cairo hands them over, through the output.
int write_pdf(void*, const unsigned char* bytes, unsigned count) { return write_all(bytes, count); }

// The command's last words as one line, for the boxes and the menu.
const char* command_reason(void) {
  static char line[200];
  snprintf(line, sizeof line, "%s", dos_command_output());
  for (char* p = line; *p; p++)
    if (*p == '\n' || *p == '\r' || *p == '\t') *p = ' ';
  size_t n = strlen(line);
  while (n && line[n - 1] == ' ') line[--n] = 0;
  return line[0] ? line : "the command failed";
}

// A command output's job goes at the close. When the command fails (lp without its
// queue, a print server that is not running), the critical-error box says why; Retry
// sends the same job again, Fail ends in the error box.
void run_command_job(void) {
  for (;;) {
    if (dos_run_command(handle) == 0) return;
    if (!ask_retry_reason(dos_err_write_fault, output_name, command_reason())) break;
  }
  dos_close(handle);
  handle = -1;
  error_with_reason(command_reason(), "prtclose() close error");
}

}  // namespace

int printer_pdf_paper(void) {
  switch (printer_def.fourth) {
    case po_pdf_letter: return pdf_letter;
    case po_pdf_a4: return pdf_a4;
    default: return 0;
  }
}

void printer_form_page(int page, int margin) {
  if (typeset_active()) typeset_form_page(page, margin);
}

const char* printer_command_note(void) { return dos_command_output()[0] ? command_reason() : ""; }

int config_ok(int ptype) {
  if (pr.config_check == 'F') return 1;
  int stage = char_upper(st.stage_f);
  if (stage != 'D' && stage != 'F') error("config_ok()");
  int cur = pr.cur_printer;
  int keep = cur >= 1 && cur <= pcd_printers && printer_table.slots[cur].paper_type == ptype;
  int p = keep ? 0 : pcd_printer_for_type(printer_table, ptype);
  if (p) {
    int was_open = setup.output_open;
    if (was_open) {
      run_printer_command(pd_reset);
      prtclose();
    }
    pr.cur_printer = p;
    loadpt(printer_table.slots[p].location);
    if (was_open) {
      prtopen(setup.device_name);
      run_printer_command(pd_init);
    }
  }
  pak_services.refresh_status();
  return 1;
}

int prtopen(const char* device) {
  if (queuing()) return 1;
  char name[pak_text_size];
  snprintf(name, sizeof name, "%s", device ? device : "");
  if (pr.resume && pr.dev_block != 0xFF) {
    // The D command in force when the run stopped names the device again. Its place
    // comes from the state line, so it is used only inside the loaded blocks.
    int b = pr.dev_block, c = pr.dev_command;
    if (b >= 0 && b < pak_block_count(pak_blocks) && c >= 0 && c < pak_command_slots &&
        pak_blocks[b].commands[c][0] == 'D') {
      const char* text = pak_blocks[b].commands[c] + 1;
      char out[127];
      const char* replaced = replace(text, out, sizeof out);
      snprintf(setup.device_name, sizeof setup.device_name, "%s", replaced ? replaced : text);
      snprintf(name, sizeof name, "%s", setup.device_name);
    }
    pak_services.refresh_status();
  }
  if (!name[0]) snprintf(name, sizeof name, "%s", printer_default_device());
  // A second open would leak the first handle.
  if (setup.output_open) prtclose();
  // A command is a device: the bytes go to it, not to a file of that name.
  int device_name = is_device_name(name) || is_command(name);
  output_f = device_name ? 'H' : 'S';
  snprintf(output_name, sizeof output_name, "%s", name);
  long h;
  // A device that cannot be opened (a printer that is off) may be retried.
  while ((h = open_output(name)) < 0 && device_name && !is_command(name) && ask_retry(int(-h), name)) {}
  if (h < 0)
    error_with_reason(reason_of(h), device_name ? "prtopen() open error" : "prtopen() fopen error");
  handle = int(h);
  setup.output_open = 1;
  snprintf(output_opened, sizeof output_opened, "%s", name);
  if (printer_pdf_paper() && !typeset_begin(printer_pdf_paper(), write_pdf, nullptr))
    error("prtopen() PDF document error");
  return 1;
}

int prtclose(void) {
  if (queuing() || !setup.output_open) return 1;
  if (output_f != 'H' && output_f != 'S') error("prtclose() bad output_f");
  // The PDF printer's last sheet and the end of its document go out before the close.
  if (typeset_active() && !typeset_end())
    error_with_reason(reason_of(last_failure),
                      output_f == 'H' ? "prtclose() PDF write error" : "prtclose() PDF fwrite error");
  if (is_command(output_name)) run_command_job();
  setup.output_open = 0;
  long result = dos_close(handle);
  handle = -1;
  // What a close loses cannot be sent again: no Retry here, the reason in the box.
  if (result < 0)
    error_with_reason(reason_of(result), output_f == 'H' ? "prtclose() close error" : "prtclose() fclose error");
  return 1;
}

int prtstr(const char* text) {
  if (typeset_active()) {
    typeset_bytes(text, unsigned(strlen(text)));
    return 1;
  }
  if (!write_all(text, unsigned(strlen(text))))
    error_with_reason(reason_of(last_failure),
                      output_f == 'H' ? "prtstr() write error" : "prtstr() fputs write error");
  return 1;
}

int prt_fwrite(const void* bytes, unsigned count) {
  if (typeset_active()) {
    typeset_bytes(static_cast<const char*>(bytes), count);
    return 1;
  }
  if (write_all(bytes, count)) return 1;
  // A device in cooked mode stops at a Ctrl-Z: in debug mode that is only a warning.
  if (setup.output_open && pr.debug && memchr(bytes, 26, count)) {
    warning("prt_fwrite() write error due to CTRL-Z in data");
    return 1;
  }
  error_with_reason(reason_of(last_failure),
                    output_f == 'H' ? "prt_fwrite() write error" : "prt_fwrite() fwrite write error");
}

int prtchr(int byte) {
  char c = char(byte);
  if (typeset_active()) {
    typeset_bytes(&c, 1);
    return 1;
  }
  if (!write_all(&c, 1))
    error_with_reason(reason_of(last_failure),
                      output_f == 'H' ? "prtchr() write error" : "prtchr() fputc write error");
  return 1;
}

int output_is_device(void) { return setup.output_open && output_f == 'H'; }

const char* printer_default_device(void) {
  static char device[pak_text_size];
  static int replacing = 0;   // an &OUTDEV& in the device itself asks for it again
  const char* raw = printer_def.device;
  const char* replaced = nullptr;
  char out[127];
  if (!replacing && strchr(raw, '&')) {
    replacing = 1;
    replaced = replace(raw, out, sizeof out);
    replacing = 0;
  }
  snprintf(device, sizeof device, "%s", replaced ? replaced : raw);
  return device;
}

void load_current_printer(void) {
  if (pr.cur_printer < 1 || pr.cur_printer > printer_table.count) pr.cur_printer = 1;
  if (printer_table.count) loadpt(printer_table.slots[pr.cur_printer].location);
}

char printer_page_order(void) {
  if (printer_def.pclass != 3) return 0;
  int c = char_upper(printer_def.commands[pd_align_mark][1]);
  return c == 'A' || c == 'I' || c == 'N' ? char(c) : 0;
}

namespace {

int printer_for_type(int ptype) { return pcd_printer_for_type(printer_table, ptype); }
// The host's devices take every byte as it comes: raw and cooked mode are the same.
int set_raw_mode(int) { return 1; }
int printer_class(void) { return printer_def.pclass; }
const PrinterSlot& current_slot(void) {
  int p = pr.cur_printer >= 1 && pr.cur_printer <= pcd_printers ? pr.cur_printer : 1;
  return printer_table.slots[p];
}
int output_kind(void) { return current_slot().output_kind; }
int feed_number(void) { return current_slot().feed; }
int left_margin(void) { return printer_def.left_margin; }

const char* printer_command(int which) {
  switch (which) {
    case pc_reset:
      return queuing() ? "" : printer_def.commands[pd_reset];
    case pc_init:
      // A resumed run has initialised the printer already, unless it resumes the queue.
      return queuing() || (pr.resume && stateline[0] != 'Q') ? "" : printer_def.commands[pd_init];
    case pc_top_of_form:
      return printer_def.commands[pd_top_of_form];
    case pc_new_line:
      return printer_def.commands[pd_new_line];
    default:
      return "";
  }
}

const char* default_device(void) { return printer_default_device(); }
const char* config_string(int n) { return n >= 1 && n <= pcd_commands ? printer_def.commands[n - 1] : ""; }

}  // namespace

void install_printer_services(void) {
  pak_services.config_ok = config_ok;
  pak_services.printer_for_type = printer_for_type;
  pak_services.form_page = printer_form_page;
  pak_services.prtopen = prtopen;
  pak_services.prtclose = prtclose;
  pak_services.prtstr = prtstr;
  pak_services.prtchr = prtchr;
  pak_services.prt_fwrite = prt_fwrite;
  pak_services.output_is_device = output_is_device;
  pak_services.set_raw_mode = set_raw_mode;
  pak_services.printer_class = printer_class;
  pak_services.output_kind = output_kind;
  pak_services.feed_number = feed_number;
  pak_services.left_margin = left_margin;
  pak_services.printer_command = printer_command;
  token_services.default_device = default_device;
  token_services.printer_config_string = config_string;
}
