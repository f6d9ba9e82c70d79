// The field-enter and field-leave hook tables and their lookup.
#include "formedit/field_hooks.h"

#include "engine/report_file.h"
#include "formedit/walk.h"

const FieldHookEntry no_field_hooks[] = {field_hooks_end};
FieldHookTables field_hooks = {no_field_hooks, no_field_hooks};

namespace {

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

int run_leave_hooks(int next, int key) { return run_table(field_hooks.leave, next, key, 1); }
int run_enter_hooks(int next, int key) { return run_table(field_hooks.enter, next, key, 0); }
