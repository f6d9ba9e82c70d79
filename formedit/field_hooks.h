// Field hooks: page-specific behaviour attached to fields, run by the page field editor
// when the cursor is about to enter a field and when it leaves one. The editor knows
// nothing about individual pages; the page calculations' tables are handed over here.
#pragma once
#include <cstdint>

// A hook receives the index of the field the cursor is about to go to and the key that
// ended the edit (-1 when it comes from the end-of-page prompt, -3 for a recalculation
// that does not come from the editor) and returns the index the cursor goes to instead:
// -1 finishes the page forward, -2 leaves it backward.
using field_hook = int (*)(int next, int key);

constexpr int hook_key_end_of_page = -1;
constexpr int hook_key_recalculate = -3;
// What a hook returns besides a field index.
constexpr int hook_finish_page = -1;
constexpr int hook_back_page = -2;

// One entry of a hook table: the fields first ... last (inclusive) of one page, named by
// menu letter, section key and 0-based page number within the section. A table ends
// with an entry whose menu letter is 0 (its handler, if any, is never called).
struct FieldHookEntry {
  char menu_letter;
  char section_key;
  uint8_t page_number;
  uint8_t first_field;
  uint8_t last_field;
  field_hook handler;
};

// The terminating entry of a table.
inline constexpr FieldHookEntry field_hooks_end = {0, 0, 0, 0, 0, nullptr};

// The tables in force: leave hooks match the field being left, enter hooks the field
// about to be entered. Both are empty until the wiring at start-up hands over the page
// calculations' tables, which are constant and outlive the program.
struct FieldHookTables {
  const FieldHookEntry* leave;
  const FieldHookEntry* enter;
};
extern FieldHookTables field_hooks;
extern const FieldHookEntry no_field_hooks[];   // an empty table

// Runs, in table order, every leave entry of the current page (menu letter, section key,
// page number of the walk) whose range holds the current field, passing each the result
// so far. A result outside -2 ... editable count is replaced by `next`. The scratch
// buffer allocator is reset before each handler.
int run_leave_hooks(int next, int key);
// The same over the enter table, matching the range against `next`.
int run_enter_hooks(int next, int key);
