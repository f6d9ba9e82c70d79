// The one retry loop for a report that cannot be written, shared by the exit save, the
// automatic save, the print queue and the memory-exhaustion and hang-up paths.
#pragma once

#include "console/result.h"

// Repeats save_report (path, final) while it fails, showing "Error writing %s:
// A=Abort/R=Retry " and waiting for A, R or Enter after each failure; "A" gives up.
// A save the user gave up at its own prompt is not retried. Then, whatever the outcome,
// the same for save_addenda when given (on failure it names its file in the 80-byte
// buffer). op_done when both were written, op_abandoned when the user gave one up: it
// never ends in op_failed.
op_result save_report_with_retry(op_result (*save_report)(const char* path, int final),
                                 const char* path, int final,
                                 op_result (*save_addenda)(char* failed_path));
// The second half of save_report_with_retry alone, for a caller that must know how the
// report itself fared: save_addenda repeated while it fails, with the same prompt.
op_result save_addenda_with_retry(op_result (*save_addenda)(char* failed_path));

// Runs form_mark_services.emergency_save when the in-form mark is set,
// clearing the mark first, so that a failure inside the save cannot start it again.
// Used by alloc_or_die and by the hang-up handler.
void run_emergency_save(void);
