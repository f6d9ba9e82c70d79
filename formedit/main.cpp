// formedit: start-up, from the launcher's area to the top-level loop.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/keys.h"
#include "console/save_retry.h"
#include "console/screen.h"
#include "console/services.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/form_files.h"
#include "engine/launcher_area.h"
#include "engine/program_info.h"
#include "engine/report_file.h"
#include "formedit/addendum_writer.h"
#include "formedit/calculator.h"
#include "formedit/extract.h"
#include "formedit/document_commands.h"
#include "formedit/field_hooks.h"
#include "formedit/formedit.h"
#include "formedit/grid_calc.h"
#include "formedit/grid_options.h"
#include "formedit/page_editor.h"
#include "formedit/sketch.h"
#include "platform/dos_files.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"
#include "platform/platform.h"

namespace {

void clean_up(void) {
  delete_swap_files();
  free_work_files();
}

// The terminal went away: keep the work the way a memory failure does, then stop.
// Nobody is left to answer a retry prompt, so the save is tried once. What was being
// typed goes into its field or addendum line first.
void hang_up(void) {
  keep_edited_text();
  if (in_form_mark) {
    in_form_mark = 0;
    char path[80];
    build_report_path(path);
    // Nobody can be told of a failure: the old files stay as they were.
    static_cast<void>(save_report(path, 1));
    static_cast<void>(save_addenda());
  }
  exit_with_message(0, "");
}

// What alloc_or_die keeps when memory runs out while a report is being edited. The
// program stops after it whether the user saw it through or gave it up.
void emergency_save(void) {
  char path[80];
  build_report_path(path);
  static_cast<void>(save_report_with_retry(save_report, path, 1, save_addenda_named));
}

// The editing position a report was saved at: its menu, and its section and page when
// the section belongs to that menu (open_report calls this only for a sound report).
void restore_report_position(const ReportPosition& saved) {
  if (saved.menu >= menu_count()) return;
  select_menu(saved.menu);
  const char* keys = menu_section_keys(saved.menu);
  const char* trailing = menu_trailing_keys(saved.menu);
  if (saved.section == 0 || !strchr(keys, saved.section) ||
      (trailing && strchr(trailing, saved.section)))
    return;
  walk.resume_section = static_cast<char>(saved.section);
  walk.resume_page = saved.page;
  walk.start_field = 0;
  walk.position_restored = 1;
}

// What save_report keeps: the current menu, and the section and page while the menu is
// the one in which the last walk began.
void current_report_position(ReportPosition* now) {
  now->menu = static_cast<uint8_t>(walk.current_menu);
  int same = walk.current_menu == walk.menu_at_entry;
  now->section = same ? static_cast<uint8_t>(walk.current_section) : 0;
  now->page = same ? static_cast<uint8_t>(walk.page_number) : 0;
}

const char help_text[] =
    "usage: formedit REPORT [create | FIGRA | VERTA]\n"
    "Fills in one report of the Residential Appraisal Field Review Report (form 2000).\n"
    "The launcher kavir starts it from its file selector and hands it the launcher area\n"
    "(KAVIR_AREA); started otherwise it stops with \"MUST RUN WITH KAVIR\".\n"
    "  REPORT   the report's DOS file name in the report directory (TEST.FRR)\n"
    "  create   start the report anew from the defaults report\n"
    "  FIGRA, VERTA  a sketch program hands control back\n"
    "Exit codes: 0 normal end, 1 an error shown to the user, 2 a report that could not\n"
    "be read back, 3 key script used up, 8 memory exhausted, 255 access denied or no\n"
    "disk space for the work files.\n";

// Every service slot of formedit, filled here alone and checked at once: a slot left
// empty stops the program with its name before anything else happens.
void wire_services(void) {
  exit_services.cleanup = clean_up;
  form_mark_services.emergency_save = emergency_save;
  report_position_services = {restore_report_position, current_report_position};
  form_file_services.ensure_screens = ensure_screens;
  text_editor_hooks = TextEditorHooks{
      .document_keys = document_keys,
      .document_active = document_sequence_active,
      .document_recalling = document_recalling,
      .field_addendum = open_current_field_addendum,
      .field_overflow = take_field_overflow,
      .help_topic = current_help_topic,
  };
  page_editor_commands = PageEditorCommands{
      .grid_entry_shortcuts = grid_entry_shortcuts,
      .grid_swap_key = grid_swap_key,
      .grid_jump_key = grid_jump_key,
      .options = grid_options_dialog,
      .extract_comparable = extract_comparable,
      .extract_section = extract_section,
      .store_documents = store_documents,
      .calculator = calculator,
      .addendum_linked = addendum_linked,
      .release_document_locks = release_document_locks,
  };
  walk_commands = WalkCommands{
      .grid_zap_column = grid_zap_column,
      .grid_page_key = grid_page_key,
      .addendum_sections = addendum_sections_list,
      .sketch_menu = sketch_menu,
      .clear_document_recall = clear_document_recall,
  };
  field_hooks = FieldHookTables{page_leave_hooks, page_enter_hooks};
  page_drawn_hooks = page_drawn_table;
  stop_if_unwired(formedit_service_groups, formedit_service_group_count);
}

}  // namespace

int main(int argc, char** argv) {
  if (answer_program_info(argc, argv, "formedit", help_text)) return 0;
  plat_init();
  wire_services();
  // Print screen is served by get_key; Ctrl-C and Ctrl-Break are harmless (the platform
  // ignores them).
  install_print_screen_hook();
  plat_set_hangup_handler(hang_up);

  // Video memory of a colour or monochrome adapter.
  choose_video_segment();

  // The launcher's area, the program id and the user's rights.
  find_session_block(FORMEDIT_ID);
  if ((session->UserRights & 0x05) == 0) exit_with_message(255, "Access Denied");

  // The report name.
  const char* name = argc > 1 ? argv[1] : "";
  snprintf(report_file_name, sizeof report_file_name, "%s", name);
  create_report = argc > 2 && strcasecmp(argv[2], "create") == 0;

  // A name that cannot be a report file as given is refused, never changed: a device
  // name reaches the device, a longer one would be cut, and a blank splits the name
  // into two arguments on its way through the launcher.
  if (argc > 1) {
    const char* why = nullptr;
    char prefix[80];
    build_entry_path(prefix, is_defaults_report(name) ? DEFPATH : DATPATH, "");
    int keyword = argc > 2 && (strcasecmp(argv[2], "create") == 0 || strcasecmp(argv[2], "FIGRA") == 0 ||
                               strcasecmp(argv[2], "VERTA") == 0);
    if (argc > 3 || (argc > 2 && !keyword) || strpbrk(name, " \t")) why = "Holds a Blank";
    else if (!*name || strlen(prefix) + strlen(name) >= 80) why = "Does Not Fit in a Path";
    else if (is_dos_device_name(name)) why = "Is a Device Name";
    if (why) {
      leave_next_command(session->StartupOnExit ? "starlo.exe" : "fylo.exe");
      char text[100];
      snprintf(text, sizeof text, "Report Name %.40s%s %s.", name, strlen(name) > 40 ? "..." : "", why);
      exit_with_message(1, text);
    }
  }

  // The report is this session's alone while it is edited: a second session is sent
  // back to the file selector before it touches any file.
  if (argc > 1) {
    char report_path[80];
    build_report_path(report_path);
    int lock = lock_report(report_path);
    if (lock == 0) stop_report_in_use();
    if (lock < 0) exit_with_message(255, "Access Denied");
    // Every save puts a new file in the report's place, which would cut a link off from
    // the file it names: such a report is refused, never silently detached.
    if (dos_is_link(report_path)) {
      leave_next_command(session->StartupOnExit ? "starlo.exe" : "fylo.exe");
      char text[100];
      snprintf(text, sizeof text, "Report Name %.40s Is a Link to Another File.", name);
      exit_with_message(1, text);
    }
  }

  // Work buffers, expanded memory, addendum line pool, swap files, disk space.
  init_work_files(1);

  // Menu A, no saved position, the automatic-save countdown, save on exit.
  select_menu(0);
  walk.resume_section = 0;
  walk.resume_page = 0;
  walk.resume_field = -1;
  walk.auto_save_countdown = session->AutoSaveInterval;
  walk.save_on_exit = 1;
  walk.position_restored = 0;

  // Nothing to edit.
  if (argc < 2) exit_with_message(0, "Loading Previous Program...");

  // The form file, then the report.
  load_form_file();
  put_text(12, 22, "Loading Report - Please Wait...(   )", 9);
  char path[80];
  build_report_path(path);
  int existing = open_report(path);
  if (const char* kept = unreadable_report_kept_path(); *kept) {
    const char* name = strrchr(path, '\\');
    const char* kept_name = strrchr(kept, '\\');
    char text[100];
    snprintf(text, sizeof text, "%.12s Is Not a Readable Report of This Form; It Is Kept as %.12s",
             name ? name + 1 : path, kept_name ? kept_name + 1 : kept);
    show_status(text);
  }

  // Where to start.
  uint16_t first_key;
  if (existing && !create_report) {
    first_key = key_enter;
    if (!walk.position_restored) walk.menu_first = 1;
  } else {
    select_menu(0);
    first_key = first_section_key();
  }

  // Addenda: the defaults first, then the report's own; a created report keeps a copy.
  load_addenda(0, -1, nullptr);
  // Should that copy fail, the addenda are in memory still and every later save, with
  // its retry prompt, writes them.
  if (create_report && defaults_addenda_exist()) static_cast<void>(save_addenda());

  // A section key starts at that section's first page; anything else resumes.
  if (is_section_key(first_key)) {
    walk.resume_section = 0;
    walk.resume_page = 0;
  } else if (first_key != key_f3 && first_key != key_esc && !walk.menu_first) {
    first_key = static_cast<uint8_t>(walk.resume_section);
    walk.position_restored = 1;
  }

  // The scratch buffers empty, then the walk and the menus until the user leaves.
  reset_buf();
  run_top_level(first_key);
}
