// formedit's service groups, in the order its start-up checks them: the program and the
// test of the check read this one list, so a group added here is checked in both.
#include "console/keys.h"
#include "engine/form_files.h"
#include "engine/report_file.h"
#include "formedit/formedit.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"

const ServiceGroup formedit_service_groups[] = {
    service_group("exit_services", exit_services, exit_service_slots),
    service_group("form_mark_services", form_mark_services, form_mark_service_slots),
    service_group("report_position_services", report_position_services,
                  report_position_service_slots),
    service_group("form_file_services", form_file_services, form_file_service_slots),
    service_group("text_editor_hooks", text_editor_hooks, text_editor_hook_slots),
    service_group("page_editor_commands", page_editor_commands, page_editor_command_slots),
    service_group("walk_commands", walk_commands, walk_command_slots),
};
const size_t formedit_service_group_count =
    sizeof formedit_service_groups / sizeof formedit_service_groups[0];
