// The report, its addenda and the work files, as start-up and the save on exit use them.
#pragma once

void init_work_files(int check_disk_space);
void free_work_files(void);
void delete_swap_files(void);
// 1 when an existing report was read, 0 when a new one was set up.
int open_report(const char* path);
// 0 when the report was written (or the user abandoned it), 1 when writing failed.
int save_report(const char* path, int final_save);
void load_addenda(void);
void save_addenda(void);
// The defaults report's addendum file exists in DEFPATH or in ADDPATH.
int defaults_addenda_exist(void);
void reset_buf(void);
