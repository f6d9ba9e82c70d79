// The one retry loop for a report that cannot be written, shared by the exit save, the
// automatic save, the print queue and the memory-exhaustion and hang-up paths.
#pragma once

// Repeats save_report (path, final) while it fails (it returns 0 when the report was
// written, 1 when not), showing "Error writing %s:  A=Abort/R=Retry " and waiting for
// A, R or Enter after each failure; "A" gives up. Then, whatever the answer, the same
// for save_addenda (when given: 1 written, 0 not, and then it names its file in the
// 80-byte buffer). Returns 1 when both were written, 0 when the user gave one up.
int save_report_with_retry(int (*save_report)(const char* path, int final), const char* path,
                           int final, int (*save_addenda)(char* failed_path));

// Runs form_mark_services.emergency_save when the in-form mark is set,
// clearing the mark first, so that a failure inside the save cannot start it again.
// Used by alloc_or_die and by the hang-up handler.
void run_emergency_save(void);
