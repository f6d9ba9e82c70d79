// The top-level loop, the save on exit and the chaining to the next program.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/keys.h"
#include "console/save_retry.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/files.h"
#include "engine/launcher_area.h"
#include "platform/dos_files.h"
#include "engine/report_file.h"
#include "formedit/formedit.h"
#include "formedit/walk.h"

int create_report;

namespace {

int is_exit_key(uint16_t key) {
  return key == key_f3 || key == key_alt_c || key == key_alt_e || key == key_alt_m ||
         key == key_alt_p || key == key_esc;
}

int is_menu_leaving_key(uint16_t key) {
  return key == key_alt_p || key == key_f3 || key == key_f4 || key == key_alt_c ||
         key == key_alt_e || key == key_alt_m;
}

// With KeepBackup the report being replaced becomes the backup: save_report_with_backup
// copies it there before the new report takes its place, so that a complete report
// stands under the report's name at every moment. A save the user gave up at its prompt
// goes on to the chaining all the same: the answer was to leave without it.
void save_report_on_exit(void) {
  char path[80];
  build_report_path(path);
  // The chaining follows and ends the program whatever the save's outcome.
  static_cast<void>(
      save_report_with_retry(save_report_with_backup, path, save_final_ending, save_addenda_named));
}

// "%Fs%Fs%Fs %s": a program entry's drive, directory and name, then the report.
void program_command(char* out, size_t size, const ProgramEntry& e, const char* program) {
  snprintf(out, size, "%.*s%.*s%s %s", static_cast<int>(strnlen(e.path.drive, 3)),
           e.path.drive, static_cast<int>(strnlen(e.path.dir, 64)), e.path.dir, program,
           report_file_name);
}

[[noreturn]] void chain(uint16_t key) {
  char next[200], own[200];
  const ProgramEntry& self = session->this_program;
  char self_name[35];
  snprintf(self_name, sizeof self_name, "%.*s", 34, self.name);
  program_command(own, sizeof own, self, self_name);
  const char* message = "Loading File Selector...";
  switch (key) {
    case key_alt_c:
    case key_alt_e: {
      const char* comps = "GRADO.EXE";
      program_command(next, sizeof next, self, comps);
      if (key == key_alt_e) strncat(next, " -A", sizeof next - strlen(next) - 1);
      message = key == key_alt_c ? "Loading Comps Import Program..." : "Loading Comps Export Program...";
      break;
    }
    case key_alt_p: {
      char print_name[35];
      snprintf(print_name, sizeof print_name, "%.*s", 34, session->print_program.name);
      program_command(next, sizeof next, session->print_program, print_name);
      message = "Loading Print Program...";
      break;
    }
    case key_alt_m:
      program_command(next, sizeof next, self, "LISTO.EXE");
      message = "Loading MLS Program...";
      break;
    default:
      snprintf(next, sizeof next, "%s", session->StartupOnExit ? "starlo.exe" : "fylo.exe");
      break;
  }
  int returns = key == key_alt_c || key == key_alt_e || key == key_alt_p || key == key_alt_m;
  if (!command_fits(next) || (returns && !command_fits(own))) {
    // Cut, the command would start the wrong program or file. The report is saved; the
    // launcher goes on with the file selector.
    leave_next_command(session->StartupOnExit ? "starlo.exe" : "fylo.exe");
    exit_with_message(1, "Command Line Too Long - Program Not Started");
  }
  leave_next_command(next);
  if (returns) leave_return_command(own);
  exit_with_message(0, message);
}

}  // namespace

void run_top_level(uint16_t first_key) {
  uint16_t next = first_key, cmd = 0;
  for (;;) {
    if (is_exit_key(next) || is_exit_key(cmd)) break;
    in_form_mark = 1;
    int walked = !walk.menu_first;
    cmd = walked ? run_form_walk(next, 0) : static_cast<uint16_t>(key_shift_f1);
    walk.resume_page = 0;
    if (cmd == key_f1 || cmd == key_shift_f1) {
      // The position to come back to with F4: the page the walk was on, in the menu of
      // that page (the walk may have paged into the other menu; a menu letter at the
      // end-of-page prompt changes the menu without a walk).
      int kept_menu = walked ? walk.menu_at_entry : walk.current_menu;
      char kept_section = 0;
      int kept_index = 0, kept_page = 0, kept_field = 0;
      if (walk.current_menu < menu_count()) {
        kept_section = walk.current_section;
        kept_index = walk.current_page;
        kept_page = walk.page_number;
        kept_field = walk.current_field > 0 ? walk.current_field : 0;
      } else {
        next = 0;
        cmd = key_shift_f1;
      }
      int side_trip = 0;   // a walk started from the menu in the kept menu
      for (;;) {
        cmd = run_section_menu(cmd);
        if (walk.menu_first && is_section_key(cmd)) {
          walk.menu_first = 0;
          next = cmd;
          kept_section = static_cast<char>(cmd);
          kept_index = first_page_of(cmd);
          kept_page = kept_field = 0;
        }
        if (!is_section_key(cmd) && !is_trailing_key(cmd) && !is_menu_leaving_key(cmd)) continue;
        if (walk.current_menu != kept_menu && !is_trailing_key(cmd)) break;
        if (is_section_key(cmd) || is_trailing_key(cmd)) {
          walk.resume_field = -1;
          walk.resume_page = 0;
          cmd = run_form_walk(cmd, 1);
          side_trip = walk.current_menu == kept_menu;
        }
        if (is_menu_leaving_key(cmd)) break;
      }
      if (walk.current_menu != kept_menu) {
        walk.position_restored = 0;
        walk.resume_section = 0;
        walk.resume_page = 0;
        walk.resume_field = -1;
        next = cmd;
        continue;
      }
      // F4 goes back to the kept position. Any other way out keeps the page last used,
      // which the saved report names: after a walk from the menu that is its page.
      if (!side_trip || cmd == key_f4) {
        walk.current_section = kept_section;
        walk.current_page = kept_index;
        walk.page_number = kept_page;
        walk.start_field = kept_field;
      }
      if (cmd == key_f4) {
        next = static_cast<uint8_t>(kept_section);
        walk.resume_page = kept_page;
      }
    }
    if (cmd == key_f4) walk.position_restored = 1;
    if (cmd == key_f3) break;
  }
  in_form_mark = 0;
  if (walk.save_on_exit) save_report_on_exit();
  chain(is_exit_key(cmd) ? cmd : next);
}
