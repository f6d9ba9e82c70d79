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

// A command line is the string, its NUL and one more NUL; nothing is checked, the caller
// keeps it to 124 characters. Longer texts are cut there rather than run past the field.
void write_command(char* field, const char* text) {
  size_t n = strlen(text);
  if (n > 124) n = 124;
  memcpy(field, text, n);
  field[n] = 0;
  field[n + 1] = 0;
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

void leave_next_command(const char* text) {
  if (LauncherArea* area = raw_area()) write_command(area->NextCommand, text);
}

void leave_return_command(const char* text) {
  if (LauncherArea* area = raw_area()) write_command(area->ReturnCommand, text);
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
