#include "engine/launcher_area.h"

#include <cstring>

#include "console/keys.h"
#include "console/session_block.h"
#include "engine/form_files.h"
#include "platform/platform.h"

namespace {

// The area as the launcher left it, valid or not; what the command writers need.
LauncherArea* raw_area(void) {
  return reinterpret_cast<LauncherArea*>(plat_launcher_area());
}

// A command line is the string, its NUL and one more NUL. One that does not fit is not
// written at all: cut, it would run another program or file.
int write_command(char* field, const char* text) {
  if (!command_fits(text)) return 0;
  size_t n = strlen(text);
  memcpy(field, text, n);
  field[n] = 0;
  field[n + 1] = 0;
  return 1;
}

}  // namespace

void find_session_block(uint8_t expected_id) {
  LauncherArea* area = raw_area();
  if (!area || area->marker != launcher_marker) exit_with_message(1, "MUST RUN WITH KAVIR");
  if (area->program_id != expected_id) exit_with_message(1, "Improper Logon");
  launcher_area = area;
  session = &area->session;
  read_version_file();
}

int command_fits(const char* text) { return strlen(text) <= command_line_limit; }

int leave_next_command(const char* text) {
  if (!command_fits(text)) return 0;
  if (LauncherArea* area = raw_area()) write_command(area->NextCommand, text);
  return 1;
}

int leave_return_command(const char* text) {
  if (!command_fits(text)) return 0;
  if (LauncherArea* area = raw_area()) write_command(area->ReturnCommand, text);
  return 1;
}

void read_return_command(char* out) {
  if (LauncherArea* area = raw_area()) {
    size_t n = strnlen(area->ReturnCommand, sizeof area->ReturnCommand - 1);
    memcpy(out, area->ReturnCommand, n);
    out[n] = 0;
  }
}

void set_program_id(uint8_t id) {
  LauncherArea* area = raw_area();
  if (area && area->marker == launcher_marker) area->program_id = id;
}
