// Process-wide state of formedit: the report being edited and the flags of its run.
#pragma once

#include <cstddef>

#include "console/services.h"
#include "engine/report_file.h"   // report_file_name and the report's paths

// The save-on-exit flag, the position-restored flag and the automatic-save countdown
// are part of the walk state (walk.h).
extern int create_report;           // argument 2 was "create"

// The top-level command loop around the page walk and the section menus, then the save
// on exit and the chaining to the next program. Never returns.
[[noreturn]] void run_top_level(unsigned short first_key);

// The service groups formedit wires at start-up, in the order the check names them.
extern const ServiceGroup formedit_service_groups[];
extern const size_t formedit_service_group_count;
