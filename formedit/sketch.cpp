// The sketch menu and the hand-over to the sketch programs.
#include "formedit/sketch.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/files.h"
#include "console/keys.h"
#include "console/save_retry.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "engine/form_tables.h"
#include "engine/launcher_area.h"
#include "engine/report_file.h"
#include "engine/screens.h"
#include "formedit/formedit.h"
#include "formedit/walk.h"
#include "platform/dos_files.h"

namespace {

// The environment variable that can name the VERTA II directory ("DIR:...;").
constexpr char verta_setting[] = "VERTA3";
// The word FIGRA takes as its last argument: it was started by the form program.
constexpr char figra_marker[] = " -KAVIR";

// A path entry's or program entry's drive and directory ("%Fs%Fs").
void entry_dir(char* out, size_t size, const PathEntry& e) {
  snprintf(out, size, "%.*s%.*s", static_cast<int>(strnlen(e.drive, 3)), e.drive,
           static_cast<int>(strnlen(e.dir, 64)), e.dir);
}

// "%Fs%Fs%Fs %s <word>": this program's own command line and the report, then the word
// that tells it a sketch program ran. Its buffer holds the longest such line whole, so
// that commands_fit refuses a line too long for the launcher instead of a cut one.
constexpr size_t own_command_size = 240;
void own_command(char* own, size_t size, const char* word) {
  const ProgramEntry& self = session->this_program;
  char dir[70];
  entry_dir(dir, sizeof dir, self.path);
  snprintf(own, size, "%s%.*s %s %s", dir, static_cast<int>(strnlen(self.name, 34)),
           self.name, report_file_name, word);
}

// The final save of the report and its addenda (the retry prompt on failure). The
// sketch program follows either way, as the exit's chaining does after a save given up.
void final_save(void) {
  char path[80];
  build_report_path(path);
  static_cast<void>(save_report_with_retry(save_report, path, 1, save_addenda_named));
}

// The report name with its last character replaced by P: the sketch picture.
void picture_name(char* out, size_t size) {
  snprintf(out, size, "%s", report_file_name);
  size_t n = strlen(out);
  if (n) out[n - 1] = 'P';
}

void blank_status(void) { put_text(24, 0, "                      ", 11); }

void missing_program_box(int left, int right, int bottom, const char* message,
                         const char* tried) {
  const Box saved{10, static_cast<uint8_t>(left), static_cast<uint8_t>(bottom + 1),
                  static_cast<uint8_t>(right + 1)};
  save_window(saved);
  open_box(left, 10, right, bottom, nullptr, 9);
  put_text(12, left + 2, message, 9);
  if (tried) put_text(13, left + 2, tried, 9);
  beep();
  get_key();
  restore_window(saved);
}

// Both command lines must fit the launcher's area: a cut one would start the wrong
// program or file, so the hand-over is refused with an error box instead.
int commands_fit(const char* next, const char* own, int left, int right, int bottom) {
  if (command_fits(next) && command_fits(own)) return 1;
  missing_program_box(left, right, bottom, "Error...Command Line Too Long", nullptr);
  return 0;
}

const char* value_of(int screen, int field) {
  const char* v = field_value(form_screens[screen].fields[field]);
  return v ? v : "";
}

// The nine lines of the VERTA II exchange file: the subject's identification.
void write_exchange_file(const char* path) {
  struct Line {
    uint8_t screen;
    int8_t field;   // -1: the empty line
  };
  // The invoice has no borrower field: the subject's borrower stands in line 2.
  static const Line lines[9] = {
      {scr_subject, 0}, {scr_subject, 9}, {scr_subject, 1}, {scr_subject, 2}, {0, -1},
      {scr_subject, 3}, {scr_subject, 4}, {scr_letter, 1},  {scr_subject, 5},
  };
  int h = -1;
  if (file_create(path, &h) != op_done) return;
  // The sketch program starts with what it finds, as when the file cannot be created.
  for (const Line& l : lines) {
    const char* v = l.field < 0 ? "" : value_of(l.screen, l.field);
    static_cast<void>(file_write(h, v, static_cast<unsigned>(strlen(v))));
    static_cast<void>(file_write(h, "\r\n", 2));
  }
  static_cast<void>(file_close(h));
}

// "C:\DATA": the current drive and directory.
void current_directory(char* out, size_t size) {
  char dir[68] = "";
  if (dos_get_cwd(0, dir, sizeof dir) < 0) dir[0] = 0;
  snprintf(out, size, "%c:\\%s", 'A' + dos_get_drive(), dir);
}

}  // namespace

void verta_directory(char* out, const char* setting) {
  snprintf(out, 80, "%s", "\\VERTA\\");
  if (!setting) return;
  char upper[256];
  snprintf(upper, sizeof upper, "%s", setting);
  for (char* p = upper; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  const char* found = strstr(upper, "DIR:");
  if (!found) return;
  found += 4;
  size_t n = strcspn(found, ";");
  if (n > 77) n = 77;
  snprintf(out, 80, "%.*s", static_cast<int>(n), found);
  if (n == 0 || out[n - 1] != '\\') strcat(out, "\\");
}

void run_figra(void) {
  final_save();
  blank_status();

  char picture[128], picture_path[80];
  picture_name(picture, sizeof picture);
  build_entry_path(picture_path, is_defaults_report(report_file_name) ? DEFPATH : PIMPATH,
                   picture);

  char dir[70], program[80];
  entry_dir(dir, sizeof dir, session->sketch_program.path);
  snprintf(program, sizeof program, "%sFIGRA.EXE", dir);
  if (!file_exists(program)) {
    missing_program_box(22, 58, 14, "Error...Cannot find Figra program", nullptr);
    return;
  }

  // The template picture: DEFAULTS with the picture extension, from DEFPATH when it is
  // there, else from PIMPATH.
  char ext[4], template_name[13], template_path[80], template_dir[80];
  report_ext_with(ext, 'P');
  snprintf(template_name, sizeof template_name, "DEFAULTS.%s", ext);
  build_entry_path(template_path, DEFPATH, template_name);
  build_entry_path(template_dir, file_exists(template_path) ? DEFPATH : PIMPATH, "");

  char next[400];
  snprintf(next, sizeof next, "%s %s %s%s.%s%s", program, picture_path, template_dir,
           "DEFAULTS", ext, figra_marker);
  char own[own_command_size];
  own_command(own, sizeof own, "FIGRA");
  if (!commands_fit(next, own, 22, 58, 14)) return;
  leave_next_command(next);
  leave_return_command(own);
  exit_with_message(0, "Loading Figra Program...");
}

void run_verta(void) {
  static const uint8_t needed[] = {scr_subject + 1, scr_invoice + 1, scr_letter + 1, 0};
  ensure_screens(needed);

  char dir[80], program[96];
  verta_directory(dir, getenv(verta_setting));
  snprintf(program, sizeof program, "%sVERTA.EXE", dir);
  if (!file_exists(program)) {
    missing_program_box(20, 59, 15, "Error...Cannot find VERTA II program", program);
    ensure_page_screens();
    return;
  }

  char base[13], exchange[96];
  report_base_name(base);
  snprintf(exchange, sizeof exchange, "%s%s.VRT", dir, base);

  char cwd[80], next[260], own[own_command_size];
  current_directory(cwd, sizeof cwd);
  snprintf(next, sizeof next, "%s %s._%.2s -x %s NUL %s", program, base, session->ReportExt,
           cwd, base);
  own_command(own, sizeof own, "VERTA");
  if (!commands_fit(next, own, 20, 59, 15)) {
    ensure_page_screens();
    return;
  }
  write_exchange_file(exchange);
  leave_next_command(next);
  leave_return_command(own);
  // Saved before the sketch program's directory becomes current, so that a report path
  // relative to the current directory still names the report.
  final_save();
  blank_status();

  // The sketch program runs in its own directory.
  if (dir[0] && dir[1] == ':') set_drive(toupper(static_cast<unsigned char>(dir[0])) - 'A');
  char program_dir[80];
  snprintf(program_dir, sizeof program_dir, "%s", dir);
  size_t n = strlen(program_dir);
  if (n > 1 && program_dir[n - 1] == '\\' && program_dir[n - 2] != ':') program_dir[n - 1] = 0;
  dos_chdir(program_dir);
  exit_with_message(0, "Loading VERTA II Program...");
}

void sketch_menu(void) {
  static const char* const items[] = {"11. Figra", "22. VERTA II", nullptr};
  int chosen = pick_from_list(31, 9, 48, 15, "FIGRA MENU", items, 0);
  if (chosen == 0) run_figra();
  else if (chosen == 1) run_verta();
}
