#include "console/save_retry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/screen.h"

namespace {

// The prompt after a failed write: true to retry, false when the user gives the file up.
bool ask_retry(const char* path) {
  // The prompt ends in a backspace, which a DOS screen does not show but obeys: the
  // cursor waits on the prompt's last blank.
  char prompt[200];
  snprintf(prompt, sizeof prompt, "Error writing %.150s:  A=Abort/R=Retry ", path);
  put_text(23, 4, prompt, 9);
  set_cursor(23, 4 + static_cast<int>(strlen(prompt)) - 1);
  const uint16_t answer = prompt_key("AR\r", 1);
  put_text(23, 2, "                                                                            ", 11);
  return answer != 'A';
}

}  // namespace

op_result save_report_with_retry(op_result (*save_report)(const char* path, int final),
                                 const char* path, int final,
                                 op_result (*save_addenda)(char* failed_path)) {
  op_result report = save_report(path, final);
  while (report == op_failed)
    report = ask_retry(path) ? save_report(path, final) : op_abandoned;
  if (save_addenda == nullptr) return report;
  const op_result addenda = save_addenda_with_retry(save_addenda);
  return report == op_done && addenda == op_done ? op_done : op_abandoned;
}

op_result save_addenda_with_retry(op_result (*save_addenda)(char* failed_path)) {
  char addenda_path[80] = "";
  op_result addenda = save_addenda(addenda_path);
  while (addenda == op_failed)
    addenda = ask_retry(addenda_path) ? save_addenda(addenda_path) : op_abandoned;
  return addenda;
}
