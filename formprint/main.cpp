// formprint: start-up, the command line and its restart state, the report list mode, the
// screen swap file, and the one way out back to the launcher.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/expanded_setup.h"
#include "engine/form_files.h"
#include "engine/launcher_area.h"
#include "engine/program_info.h"
#include "engine/report_file.h"
#include "engine/screens.h"
#include "formprint/formprint.h"
#include "formprint/menus.h"
#include "formprint/p_init.h"
#include "formprint/page_image.h"
#include "formprint/printer.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

char return_command[128];
int list_mode = 0;
char list_name[128];

namespace {

int return_saved = 0;          // the launcher's ReturnCommand is known
int leave_return_on_exit = 1;  // off when formprint ends for a program run
char print_data_path[80];
int list_handle = -1;          // the report list being printed
void end_list(void);

// Deletes a work file; one that is already gone is what was wanted.
void delete_file(const char* path) {
  if (path[0]) static_cast<void>(file_delete(path));
}

void delete_screen_swap(void) {
  delete_file(screen_swap_path);
  screen_swap_path[0] = 0;
}

// What every way out does: the launcher gets its program id and, normally, the
// command it gave formprint to return to; the work files go.
void clean_up(void) {
  remove_critical_box();
  // A run that stops takes its marks off the list; one that ends to run a program keeps
  // them, so that its restart goes on with the next report.
  if (leave_return_on_exit) end_list();
  set_program_id(FORMEDIT_ID);
  if (return_saved && leave_return_on_exit) leave_next_command(return_command);
  delete_screen_swap();
  if (leave_return_on_exit) delete_file(print_data_path);
  free_work_buffers();
  release_expanded_memory();
}

void hang_up(void) { exit_with_message(0, ""); }

// Creates path with total zero bytes: 1 done, 0 a write failed (deleted), -1 not created.
int create_zero_file(const char* path, uint32_t total) {
  int h = -1;
  if (file_create(path, &h) != op_done) return -1;
  static const uint8_t zeros[4096] = {};
  bool written = true;
  for (uint32_t left = total; left > 0 && written;) {
    unsigned n = left < sizeof zeros ? unsigned(left) : unsigned(sizeof zeros);
    written = file_write(h, zeros, n) == op_done;
    left -= n;
  }
  static_cast<void>(file_close(h));   // the zeros were written or the file goes
  if (!written) delete_file(path);
  return written ? 1 : 0;
}

// The screen swap file (formedit's, without the addendum swap file): in TEMP when it can
// be written there, else beside the report after the disk-space check.
void prepare_swap(int announce_save) {
  int need_swap = 0;
  uint32_t total = 0, offset = 0;
  for (int s = 0; load_table[s].fields; s++) {
    if (load_table[s].expanded_handle == -1) need_swap = 1;
    load_table[s].swap_offset = offset;
    offset += screen_swap_size(s);
  }
  total = offset;
  screen_swap_path[0] = 0;
  if (!need_swap) return;
  char base[13];
  report_base_name(base);
  int in_temp = 0;
  if (const char* t = plat_getenv("TEMP")) {
    while (*t == ' ') t++;
    if (*t) {
      size_t n = strlen(t);
      snprintf(screen_swap_path, sizeof screen_swap_path, "%s%s%s.S$$", t,
               t[n - 1] == '\\' ? "" : "\\", base);
      if (create_zero_file(screen_swap_path, total) == 1) in_temp = 1;
      else screen_swap_path[0] = 0;
    }
  }
  char report_path[80];
  build_report_path(report_path);
  int letter = report_path[0] & ~0x20;
  dos_disk_free space{};
  if (letter >= 'A' && letter <= 'Z') {
    dos_get_disk_free(letter - 64, &space);
    uint32_t cluster = uint32_t(space.sectors_per_cluster) * space.bytes_per_sector;
    if (space.sectors_per_cluster != 0xFFFF && cluster) {
      long clusters = long((total + cluster - 1) / cluster), need = 0;
      if (announce_save) {
        need = clusters + (in_temp ? 0 : clusters);
        long h = dos_open(report_path, dos_open_read);
        if (h >= 0) {
          long size = dos_seek(int(h), 0, 2);
          dos_close(int(h));
          if (size > 0) need -= long((uint32_t(size) + cluster - 1) / cluster);
        }
      } else if (!in_temp) {
        need = clusters;
      }
      if (need > long(space.available_clusters)) {
        delete_screen_swap();
        exit_with_message(255, "Insufficient Disk Space for Data and Temporary Files.");
      }
    }
  }
  if (in_temp) return;
  const char* dot = strrchr(report_path, '.');
  const char* slash = strrchr(report_path, '\\');
  int cut = dot && (!slash || dot > slash) ? int(dot - report_path) : int(strlen(report_path));
  snprintf(screen_swap_path, sizeof screen_swap_path, "%.*s.S$$", cut, report_path);
  if (create_zero_file(screen_swap_path, total) != 1) {
    delete_screen_swap();
    exit_with_message(255, "Unable to Create Report Swap File.");
  }
}

// The report for printing; op_failed when it cannot be used. An old file is named on
// row 23.
op_result open_print_report(const char* path) {
  memset(person_numbers, 0, sizeof person_numbers);
  if (read_report(path) != op_done) {
    if (memcmp(loaded_header.tag, report_tag, sizeof loaded_header.tag) == 0 &&
        loaded_header.version != report_version) {
      char text[200];
      snprintf(text, sizeof text, "First Run Maint to Convert Old %.3s File (%.60s).",
               session->ReportExt, report_file_name);
      put_text(23, 0, text, 9);
      get_key();
      clear_area(11, 23, 0, 23, 79);
    }
    return op_failed;
  }
  report_open = 1;
  if (check_byte_of(report_check_sum) == loaded_header.check)
    memcpy(person_numbers, loaded_header.person, sizeof person_numbers);
  return op_done;
}

// The print data file beside the report; the export of the report's fields fills it.
op_result write_print_data(void) {
  char base[13], ext[4], name[20];
  report_base_name(base);
  report_ext_with(ext, 'S');
  snprintf(name, sizeof name, "%s.%s", base, ext);
  build_entry_path(print_data_path, is_defaults_report(report_file_name) ? DEFPATH : DATPATH, name);
  const op_result written = write_export(export_print_data, print_data_path);
  if (written != op_done) print_data_path[0] = 0;
  return written;
}

void show_setting_up(void) {
  clear_screen(11);
  put_text(22, 56, "Version:  ", 9);
  put_text(22, 66, release_version, 9);
  put_text(10, 27, " SETTING UP PRINT DATA... ", 9);
  put_text(12, 22, "Loading Report - Please Wait...(   )", 9);
  set_cursor(10, 52);
}

void push_two_f3(void) {
  push_key(key_f3);
  push_key(key_f3);
}

// Argument handling before the main menu, then the menu.
void run_print(int argc, char** argv) {
  clear_screen(11);
  install_critical_box();
  stateline[0] = 0;
  pr.resume = false;
  if (argc > 2) {
    char letter = argv[2][0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
    auto take = [](const char* line) { snprintf(stateline, sizeof stateline, "%s", line); };
    switch (letter) {
      case 'C':
        pr.resume = true;
        take(argv[2]);
        push_two_f3();
        replay_key_macro(stateline);
        get_stateline_data();
        break;
      case 'F': {
        int stored = loaded_header.stateline[0] != 0;
        if (stored || strlen(argv[2]) > 1) {
          if (stored) {
            char kept[stateline_max + 1];
            snprintf(kept, sizeof kept, "%.*s", stateline_max,
                     reinterpret_cast<const char*>(loaded_header.stateline));
            take(kept);
          } else {
            take(argv[2]);
          }
          st.queue_f = 'F';
          pr.resume = true;
          push_two_f3();
          replay_key_macro(stateline);
          get_stateline_data();
        }
        break;
      }
      case 'J':
        pr.resume = true;
        take(argv[2]);
        if (list_mode) push_two_f3();
        replay_key_macro(stateline);
        get_stateline_data();
        if (argc > 3) {
          snprintf(return_command, sizeof return_command, "%s%s%s", argv[3],
                   argc == 5 ? " " : "", argc == 5 ? argv[4] : "");
          leave_return_command(return_command);
        }
        break;
      case 'K':
        take(argv[2]);
        replay_key_macro(stateline);
        break;
      default:
        warning("Bad argv[2] <%s>", argv[2]);
    }
  }
  // A resumed run prints on the printer the state line names.
  if (pr.resume) load_current_printer();
  if (stateline[0] >= 'a' && stateline[0] <= 'z') stateline[0] = char(stateline[0] - 32);
  if (debug_requested()) {
    pr.debug = true;
    lift_locks();
  }
  if (pr.trace) {
    clear_screen(11);
    // Each argument on its own rows, as the console's line output wraps it.
    int row = 0;
    for (int i = 0; i < argc && row < 24; i++) {
      char text[200];
      int n = snprintf(text, sizeof text, "argv[%d] <%.150s>", i, argv[i]);
      put_text(row, 0, text, 7);
      row += (n + 79) / 80;
    }
    wait_return();
  }
  const char* leaving = main_print_menu();
  clear_screen(11);
  put_text(12, 33, leaving, 8);
}

// One report: open, set up, print data, menus; a report that cannot be opened or given
// its print data is skipped, and the program ends the same way either way.
void print_report(int argc, char** argv) {
  char path[80];
  build_report_path(path);
  if (open_print_report(path) != op_done) return;
  p_init(path);
  if (write_print_data() != op_done) return;
  run_print(argc, argv);
}

// Reads one list line (at most 99 bytes, its newline kept); 0 at the end of the file.
int read_list_line(int handle, char* line) {
  int n = 0;
  char c;
  unsigned got = 0;
  while (n < 99 && file_read(handle, &c, 1, &got) == op_done && got == 1) {
    line[n++] = c;
    if (c == '\n') break;
  }
  line[n] = 0;
  return n > 0;
}

op_result set_first_byte(int handle, long at, uint8_t byte) {
  if (file_seek(handle, at, 0, nullptr) != op_done) return op_failed;
  return file_write(handle, &byte, 1);
}

// Pass 2: every mark off again, and the list closed.
void end_list(void) {
  if (list_handle < 0) return;
  int handle = list_handle;
  list_handle = -1;
  char line[100];
  bool ok = file_seek(handle, 0, 0, nullptr) == op_done;
  while (ok) {
    long at = 0;
    ok = file_seek(handle, 0, 1, &at) == op_done;
    if (!ok || !read_list_line(handle, line)) break;
    uint8_t first = static_cast<uint8_t>(line[0]);
    if (!(first & 0x80)) continue;
    ok = set_first_byte(handle, at, uint8_t(first & 0x7F)) == op_done &&
         file_seek(handle, at + long(strlen(line)), 0, nullptr) == op_done;
  }
  static_cast<void>(file_close(handle));   // each mark was written on its own
}

// A line naming no report: nothing but blanks before its end.
int blank_line(const char* line) { return line[strspn(line, " \t")] == 0; }

// argv[1] names a list of reports: each unmarked line is printed and marked (bit 7 of
// its first byte); at the end every mark is taken off again.
void print_list(int argc, char** argv, const char* list_path) {
  int handle = -1;
  if (file_open(list_path, &handle) != op_done) return;
  list_handle = handle;
  snprintf(list_name, sizeof list_name, "%s", report_file_name);
  list_mode = 1;
  delete_screen_swap();
  // Without a state line every report gets the default one.
  static char default_line[stateline_max + 1];
  char* args[6] = {};
  int use_default = argc == 2;
  for (int i = 0; i < argc && i < 5; i++) args[i] = argv[i];
  if (use_default) args[2] = default_line;
  int count = use_default ? 3 : (argc < 5 ? argc : 5);
  char line[100];
  for (;;) {
    long at = 0;
    if (file_seek(handle, 0, 1, &at) != op_done || !read_list_line(handle, line)) break;
    uint8_t first = static_cast<uint8_t>(line[0]);
    if (first & 0x80) continue;
    line[strcspn(line, "\r\n")] = 0;
    if (blank_line(line)) continue;
    snprintf(report_file_name, sizeof report_file_name, "%s", line);
    put_text(12, 22, "Loading Report - Please Wait...(   )", 9);
    prepare_swap(0);
    reset_print_state(&st, &pr);
    char path[80];
    build_report_path(path);
    if (open_print_report(path) == op_done) {
      p_init(path);
      if (use_default)
        snprintf(default_line, sizeof default_line, "%s",
                 pak_items[2].has_pak ? default_stateline_c : default_stateline_a);
      if (write_print_data() == op_done) run_print(count, args);
    }
    unload_all_screens();
    delete_screen_swap();
    delete_file(print_data_path);
    print_data_path[0] = 0;
    if (set_first_byte(handle, at, uint8_t(first | 0x80)) != op_done) break;
    if (file_seek(handle, at, 0, nullptr) != op_done || !read_list_line(handle, line)) break;
  }
  end_list();
}

// The position formedit saved, written back unchanged when formprint saves the report:
// formprint edits nothing, so the loaded header is where the position stays.
void keep_read_position(ReportPosition* now) {
  *now = ReportPosition{loaded_header.menu, loaded_header.section, loaded_header.page};
}
void restore_read_position(const ReportPosition& saved) {
  loaded_header.menu = saved.menu;
  loaded_header.section = saved.section;
  loaded_header.page = saved.page;
}

}  // namespace

void exit_for_program(const char* command) {
  prtclose();
  build_stateline('J');
  leave_next_command(command);
  char held[128] = "";
  read_return_command(held);
  char restart[260];
  restart_command(restart, sizeof restart, list_mode ? list_name : report_file_name, stateline, held);
  leave_return_command(restart);
  // The launcher gets these two commands, not the return command; the print data file
  // stays for the program that runs.
  leave_return_on_exit = 0;
  memset(pak_blocks, 0, sizeof pak_blocks);
  exit_with_message(0, "");
}

static const char help_text[] =
    "usage: formprint REPORT [STATELINE [RETURN COMMAND]]\n"
    "Prints a saved report of form 2000 through the print scripts (PAK files) and the\n"
    "printer table vork.pcd of the PAK directory. formedit's Alt-P leaves it to the\n"
    "launcher kavir, which hands it the launcher area (KAVIR_AREA); started otherwise\n"
    "it stops with \"MUST RUN WITH KAVIR\".\n"
    "  REPORT     the report's name in the report directory, or a report list file\n"
    "             (a name ending in Q): every report it names is printed\n"
    "  STATELINE  the print state it left when it ran another program, to resume\n"
    "Exit codes: 0 normal end, 1 an error shown to the user, 3 key script used up,\n"
    "8 memory exhausted, 255 no disk space for the swap file.\n";

int main(int argc, char** argv) {
  if (answer_program_info(argc, argv, "formprint", help_text)) return 0;
  plat_init();
  reset_print_state(&st, &pr);
  // Every service of the interpreter, the tokens, the page images and the engine, wired
  // here alone and checked at once.
  wire_print_services(exit_for_program);
  exit_services.cleanup = clean_up;
  // formprint saves the report only for the print queue: it keeps formedit's position.
  report_position_services = {restore_read_position, keep_read_position};
  form_file_services.ensure_screens = ensure_screens;
  check_print_services();
  const ServiceGroup groups[] = {
      service_group("exit_services", exit_services, exit_service_slots),
      service_group("report_position_services", report_position_services,
                    report_position_service_slots),
      service_group("form_file_services", form_file_services, form_file_service_slots),
  };
  stop_if_unwired(groups);

  // The console, the launcher's area, the return command and the print-screen key.
  choose_video_segment();
  plat_set_hangup_handler(hang_up);
  find_session_block(FORMEDIT_ID);
  read_return_command(return_command);
  return_saved = 1;
  install_print_screen_hook();
  if (argc < 2) exit_with_message(0, "Loading Previous Program...");

  // The report name, the working storage, expanded memory, the screen swap file.
  snprintf(report_file_name, sizeof report_file_name, "%s", argv[1]);
  // A name that cannot be a report file as given is refused before any file is made: a
  // device name reaches the device (the swap file and the report would be printed), a
  // longer one would be cut, and a blank is a name the launcher would split.
  {
    const char* name = argv[1];
    char prefix[80];
    build_entry_path(prefix, is_defaults_report(name) ? DEFPATH : DATPATH, "");
    const char* why = nullptr;
    if (strpbrk(name, " \t")) why = "Holds a Blank";
    else if (!*name || strlen(prefix) + strlen(name) >= 80) why = "Does Not Fit in a Path";
    else if (is_dos_device_name(name)) why = "Is a Device Name";
    if (why) {
      char text[100];
      snprintf(text, sizeof text, "Report Name %.40s%s %s.", name, strlen(name) > 40 ? "..." : "", why);
      exit_with_message(1, text);
    }
  }
  init_work_buffers();
  setup_expanded_memory(0);
  prepare_swap(0);

  // The setting-up screen.
  show_setting_up();

  // The form definition, then a list of reports or one report.
  load_form_file();
  char path[80];
  build_report_path(path);
  size_t n = strlen(path);
  if (n > 0 && (path[n - 1] == 'Q' || path[n - 1] == 'q')) print_list(argc, argv, path);
  else print_report(argc, argv);

  // Back to the program that started the print run.
  exit_with_message(0, "Loading Previous Program...");
}
