#include <cstdlib>

#include "console/keys.h"
#include "console/screen.h"
#include "platform/platform.h"

ExitServices exit_services = {};

void exit_with_message(int code, const char* text) {
  // Each row is blanked first: a shorter text must not end in what was there before.
  if (text && *text) {
    clear_area(11, 23, 0, 23, 79);
    put_text(23, 0, text, 9);
    if (code != 0) {
      clear_area(11, 24, 0, 24, 79);
      put_text(24, 0, "Hit RETURN when ready", 9);
      while (get_key() != key_enter) {
      }
    }
  }
  // A clean-up that itself stops (a failing save) must not come back here for ever; one
  // that leaves by an exception (the fuzz targets end a run so) may run again next time.
  static int cleaning_up = 0;
  if (!cleaning_up) {
    struct Done {
      ~Done() { cleaning_up = 0; }
    } done;
    cleaning_up = 1;
    exit_services.cleanup();
  }
  remove_print_screen_hook();
  set_cursor_shape(6, 7);
  plat_exit(code);
}
