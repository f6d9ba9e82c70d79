#include "console/save_retry.h"

#include <cstdint>

#include "console/keys.h"
#include "console/screen.h"

namespace {

// The prompt after a failed write: 1 to retry, 0 when the user gives the file up.
int ask_retry(const char* path) {
  // The backspace puts the cursor back onto the prompt's last blank.
  print_at(23, 4, 9, "Error writing %.150s:  A=Abort/R=Retry \b", path);
  const uint16_t answer = prompt_key("AR\r", 1);
  put_text(23, 2, "                                                                            ", 11);
  return answer != 'A';
}

}  // namespace

int save_report_with_retry(int (*save_report)(const char* path, int final), const char* path,
                           int final, int (*save_addenda)(char* failed_path)) {
  int written = 1;
  while (save_report(path, final) != 0)
    if (!ask_retry(path)) {
      written = 0;
      break;
    }
  if (save_addenda == nullptr) return written;
  char addenda_path[80] = "";
  while (!save_addenda(addenda_path))
    if (!ask_retry(addenda_path)) return 0;
  return written;
}
