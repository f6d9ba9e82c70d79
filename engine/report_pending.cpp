// Until the report, screen and addendum files are built, a report holds no values: it is
// always new, and there is nothing to write. These entry points keep start-up and the
// save on exit in their final order meanwhile.
#include "engine/report_file.h"

void init_work_files(int) {}
void free_work_files(void) {}
void delete_swap_files(void) {}
int open_report(const char*) { return 0; }
int save_report(const char*, int) { return 0; }
void load_addenda(void) {}
void save_addenda(void) {}
int defaults_addenda_exist(void) { return 0; }
void reset_buf(void) {}
