// The field-enter and field-leave hook tables and their lookup.
#include "formedit/field_hooks.h"

#include "engine/report_file.h"
#include "formedit/walk.h"

namespace {

const FieldHookEntry empty_table[] = {field_hooks_end};

const FieldHookEntry* leave_table = empty_table;
const FieldHookEntry* enter_table = empty_table;

int entry_matches(const FieldHookEntry& e, char letter, int field) {
  return e.menu_letter == letter && e.section_key == walk.current_section &&
         e.page_number == walk.page_number && field >= e.first_field && field <= e.last_field;
}

// `field` is the index the ranges are matched against: the current field for the leave
// table (read again for each entry, since a hook may move it), `next` for the enter table.
int run_table(const FieldHookEntry* table, int next, int key, int match_current) {
  int result = next;
  for (const FieldHookEntry* e = table; e->menu_letter != 0; ++e) {
    int field = match_current ? walk.current_field : next;
    if (e->handler == nullptr || !entry_matches(*e, menu_letter(walk.current_menu), field))
      continue;
    reset_buf();
    int r = e->handler(result, key);
    result = r < -2 || r > walk.editable_count ? next : r;
  }
  return result;
}

}  // namespace

void register_field_hooks(const FieldHookEntry* leave, const FieldHookEntry* enter) {
  leave_table = leave ? leave : empty_table;
  enter_table = enter ? enter : empty_table;
}

const FieldHookEntry* leave_hook_table(void) { return leave_table; }
const FieldHookEntry* enter_hook_table(void) { return enter_table; }

int run_leave_hooks(int next, int key) { return run_table(leave_table, next, key, 1); }
int run_enter_hooks(int next, int key) { return run_table(enter_table, next, key, 0); }
