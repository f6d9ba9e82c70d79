// The chain of programs. Like the resident DOS launcher, kavir runs one program at a
// time and, when it ends, the command line it left in NextCommand:
//   - NextCommand is cleared before each program starts, so what is there afterwards
//     is what that program asked for;
//   - a program that leaves none (an error stop, formedit without a report name, a
//     crash) comes back to the file selector, never to a program that may fail again;
//   - "starlo.exe" and "fylo.exe" are kavir's own file selector; leaving it ends the
//     chain;
//   - a program that is not installed gets a message, and the chain goes on with the
//     ReturnCommand, as if the program had run and returned at once.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "launcher/config.h"
#include "launcher/install.h"
#include "launcher/launcher.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

namespace {

LauncherArea chain_area;
std::string area_path;

void remove_area_file(void) {
  if (!area_path.empty()) remove_file(area_path);
  area_path.clear();
}

void on_hangup(void) {
  remove_area_file();
  plat_exit(1);
}

std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// The program file of a command line without drive and directory, upper case.
std::string program_base_name(const std::string& program) {
  size_t cut = program.find_last_of("\\:");
  std::string base = cut == std::string::npos ? program : program.substr(cut + 1);
  for (char& c : base) c = (char)std::toupper((unsigned char)c);
  return base;
}

void split_command(const std::string& command, std::string* program, std::string* tail) {
  size_t start = command.find_first_not_of(' ');
  if (start == std::string::npos) { program->clear(); tail->clear(); return; }
  size_t end = command.find(' ', start);
  *program = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t rest = end == std::string::npos ? std::string::npos : command.find_first_not_of(' ', end);
  *tail = rest == std::string::npos ? "" : command.substr(rest);
}

// What the programs of the suite chain to, so that a missing one is named plainly.
struct KnownProgram { const char* file; const char* what; };
const KnownProgram known_programs[] = {
  {"GRADO.EXE", "The comparables database"},
  {"LISTO.EXE", "The listing-service import program"},
  {"FIGRA.EXE", "The sketch program"},
  {"VERTA.EXE", "The sketch program"},
  {"PRIVDO.COM", "The document printer"},
  {"FORMEDIT.EXE", "The form program"},
  {"FORMPRINT.EXE", "The print program"},
};

std::string describe(const std::string& program) {
  std::string base = program_base_name(program);
  for (const KnownProgram& k : known_programs) {
    std::string file = k.file;
    if (base == file || base == file.substr(0, file.find('.'))) return std::string(k.what) + " " + base;
  }
  return "The program " + base;
}

void show_not_run(const std::string& program, long error) {
  std::string line1 = describe(program);
  switch (-error) {
    case dos_err_file_not_found:
    case dos_err_path_not_found: line1 += " is not installed."; break;
    case dos_err_invalid_drive: line1 += " is on a drive that is not mapped."; break;
    case dos_err_access_denied: line1 += " may not be run (access denied)."; break;
    default: line1 += " could not be started (DOS error " + std::to_string(-error) + ")."; break;
  }
  std::string line2 = "(" + program + ")";
  if (line1.size() > 64) line1.resize(64);
  if (line2.size() > 64) line2 = line2.substr(0, 63) + ")";
  clear_screen(11);
  set_cursor_shape(15, 0);
  open_box(5, 8, 74, 15, "Program Not Installed", 9);
  put_text(10, 8, line1.c_str(), 9);
  put_text(11, 8, line2.c_str(), 9);
  put_text(13, 27, "Press any key to continue", 9);
  get_key();
}

bool write_area(void) {
  std::string error;
  return write_area_file(area_path, chain_area, &error) != 0;
}

// The programs look for their installation files (help file, custom field file, version
// file) in the current directory, which is the master directory.
void enter_master_directory(void) {
  const PathEntry& m = chain_area.session.paths[MASPATH];
  std::string dir(m.dir, strnlen(m.dir, sizeof m.dir));
  if (m.drive[0] >= 'A' && m.drive[1] == ':') dos_set_drive((m.drive[0] & 0xDF) - 'A');
  if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  if (!dir.empty()) dos_chdir(dir.c_str());
}

// Runs one program of the chain; returns the command line to go on with.
std::string run_program(const std::string& command, const std::string& selector) {
  std::string program, tail;
  split_command(command, &program, &tail);
  std::memset(chain_area.NextCommand, 0, sizeof chain_area.NextCommand);
  chain_area.marker = launcher_marker;
  chain_area.program_id = FORMEDIT_ID;
  if (!write_area()) {
    show_not_run(program, -dos_err_access_denied);
    return selector;
  }
  enter_master_directory();
  long rc = dos_exec(program.c_str(), tail.c_str());
  LauncherArea after;
  if (read_area_file(area_path, &after)) chain_area = after;
  chain_area.NextCommand[sizeof chain_area.NextCommand - 1] = 0;
  chain_area.ReturnCommand[sizeof chain_area.ReturnCommand - 1] = 0;
  if (rc < 0) {
    show_not_run(program, rc);
    std::string back = chain_area.ReturnCommand;
    // A return to the program that just failed would only fail again.
    if (back.empty() || lower(back) == lower(command)) return selector;
    return back;
  }
  std::string next = chain_area.NextCommand;
  return next.empty() ? selector : next;
}

}  // namespace

bool is_file_selector(const std::string& command) {
  std::string program, tail;
  split_command(command, &program, &tail);
  std::string base = lower(program_base_name(program));
  return base == "starlo.exe" || base == "fylo.exe" || base == "starlo" || base == "fylo";
}

int run_chain(const LaunchOptions& opt, const LauncherArea& area,
              const std::string& first_command) {
  chain_area = area;
  std::string error;
  if (!create_area_file(opt.home, chain_area, &area_path, &error)) {
    std::fprintf(stderr, "kavir: %s\n", error.c_str());
    return 1;
  }
  std::atexit(remove_area_file);   // also when a key script runs out in the selector
  set_environment("KAVIR_AREA", area_path);

  plat_init();
  session = &chain_area.session;   // the selector's colours
  choose_video_segment();
  install_print_screen_hook();
  plat_set_hangup_handler(on_hangup);

  const std::string selector =
      chain_area.session.StartupOnExit ? "starlo.exe" : "fylo.exe";
  const bool stop_at_selector = !first_command.empty();
  std::string command = stop_at_selector ? first_command : selector;
  for (;;) {
    if (is_file_selector(command)) {
      if (stop_at_selector) break;
      std::string next;
      std::string name = lower(program_base_name(command.substr(0, command.find(' '))));
      if (!run_file_selector(name.c_str(), &next)) break;
      std::memset(chain_area.ReturnCommand, 0, sizeof chain_area.ReturnCommand);
      std::memcpy(chain_area.ReturnCommand, command.c_str(),
                  std::min(command.size(), sizeof chain_area.ReturnCommand - 2));
      command = next;
      continue;
    }
    command = run_program(command, selector);
  }
  clear_screen(11);
  set_cursor_shape(6, 7);
  remove_area_file();
  plat_exit(0);
}
