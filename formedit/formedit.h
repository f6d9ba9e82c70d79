// Process-wide state of formedit: the report being edited and the flags of its run.
#pragma once

extern char report_file_name[128];  // argument 1 as the launcher passed it
// The save-on-exit flag, the position-restored flag and the automatic-save countdown
// are part of the walk state (walk.h).
extern int create_report;           // argument 2 was "create"

// Report paths: DATPATH (DEFPATH for the defaults report) plus the report file name.
int is_defaults_report(const char* name);
void build_report_path(char* out);   // 80-byte buffer
void build_backup_path(char* out, const char* report_path);

// The top-level command loop around the page walk and the section menus, then the save
// on exit and the chaining to the next program. Never returns.
[[noreturn]] void run_top_level(unsigned short first_key);
