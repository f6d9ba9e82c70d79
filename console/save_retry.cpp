#include "console/save_retry.h"

#include <cstdint>

#include "console/keys.h"
#include "console/screen.h"

int save_report_with_retry(int (*save_report)(const char* path, int final), const char* path,
                           int final, void (*save_addenda)(void)) {
  int written = 1;
  while (save_report(path, final) != 0) {
    // The backspace puts the cursor back onto the prompt's last blank.
    print_at(23, 4, 9, "Error writing %.150s:  A=Abort/R=Retry \b", path);
    const uint16_t answer = prompt_key("AR\r", 1);
    put_text(23, 2, "                                                                            ", 11);
    if (answer == 'A') {
      written = 0;
      break;
    }
  }
  if (save_addenda != nullptr) save_addenda();
  return written;
}
