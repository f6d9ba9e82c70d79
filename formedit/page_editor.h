// The page field editor: runs the cursor through the fields of a drawn page, edits each
// field by its type and dispatches the keys that act inside a page, until a key ends
// the page.
#pragma once
#include <cstdint>

#include "console/services.h"
#include "engine/form_tables.h"

// Returns the key that ended the page, or page_left_backward when the user moved up out
// of the first field (the walk then shows the previous page). Menu mode (the walk was
// started from the section menu) shows "MENU" on the status row and lets F4 leave the page.
int edit_page(FieldDef* fields, TextArea* areas, int menu_mode);
constexpr int page_left_backward = -1;

// The page being edited, for the field hooks and the addendum writer.
extern FieldDef* page_fields;
extern TextArea* page_areas;

// Accepted keys of check groups and single-choice fields, selected by the area/set byte:
// the k-th character stands for the k-th box.
constexpr int check_key_set_count = 14;
extern const char check_key_sets[check_key_set_count][16];
// The shifted digit keys 1 to 0: they mark boxes 1-10 without clearing the others.
inline constexpr char shifted_digits[] = "!@#$%^&*()";

// The key set of a field ("" when its set byte names none).
const char* field_key_set(const FieldDef& f);

// Boxes of the check group that starts at index: 1 plus the continuation records that
// follow it directly (types 2, 3, 8); 0 for every other type.
int group_size(const FieldDef* fields, int index);

// Index of the first field at or after index that can take the cursor, or of the end
// marker.
int skip_to_editable(const FieldDef* fields, int index);

// Tab and Shift-Tab: the next (previous) field on the data row of field index that can
// take the cursor, wrapping round the page; index itself when it is the only one.
int next_on_row(const FieldDef* fields, int index, int backward);

// The type label of the status row: " TEXT  ", "NUMBER ", "ADJUST ", " CODE  ",
// " RTEXT " or "CHECK ".
const char* field_type_label(int type);

// The field identity "%c%c-%d-%d" of field index of the current page (16 bytes).
void format_field_identity(char* out, int index);

// A number or adjustment field's edited text, as it is kept when the field is left with
// Enter, Tab or Shift-Tab: rewritten by the number formatter when the text reads as a
// number or is the format code's literal word. Returns 1 when text was rewritten (it then
// holds width characters); 0 leaves it as typed.
int reformat_number_text(const FieldDef& f, char* text);

// A right-aligned text field's edited text as it is kept when left with Enter, Tab or
// Shift-Tab: trailing blanks stripped and the rest shifted to end at column width.
// Returns 1 when text was rewritten, 0 when it is blank (left as typed).
int right_align_text(char* text, int width);

// The box editor for hot boxes, single characters and check groups: applies key to the
// field at index of the current page, whose group has n boxes, and returns the index
// where the cursor goes (the same field, or the field after it or after the group).
int box_edit(int index, int key, int n);

// Commands of other parts that the editor calls, wired once at start-up.
struct PageEditorCommands {
  void (*grid_entry_shortcuts)(int field, TextArea* area);   // before Enter on a grid
  void (*grid_swap_key)(int key);                            // Alt-1 ... Alt-6 on a grid
  int (*grid_jump_key)(int key);                             // Ctrl-F1 ... Ctrl-F6: key or 0
  void (*options)(void);                                     // Alt-O
  void (*extract_comparable)(void);                          // Alt-X on a grid page
  void (*extract_section)(void);                             // Alt-X elsewhere
  int (*store_documents)(FieldDef* fields, TextArea* areas, int field);   // F6
  int (*calculator)(int* start_offset);                      // Alt-=: 1 when a total went in
  int (*addendum_linked)(const char* identity);              // "ADDEND " on the status row
  // Leaving a field: release a lock still held on the field's document file or the scrap
  // file.
  void (*release_document_locks)(const char* identity);
};
extern PageEditorCommands page_editor_commands;
inline constexpr ServiceSlot page_editor_command_slots[] = {
    SERVICE_SLOT(PageEditorCommands, grid_entry_shortcuts),
    SERVICE_SLOT(PageEditorCommands, grid_swap_key),
    SERVICE_SLOT(PageEditorCommands, grid_jump_key),
    SERVICE_SLOT(PageEditorCommands, options),
    SERVICE_SLOT(PageEditorCommands, extract_comparable),
    SERVICE_SLOT(PageEditorCommands, extract_section),
    SERVICE_SLOT(PageEditorCommands, store_documents),
    SERVICE_SLOT(PageEditorCommands, calculator),
    SERVICE_SLOT(PageEditorCommands, addendum_linked),
    SERVICE_SLOT(PageEditorCommands, release_document_locks),
};
static_assert(slots_cover<PageEditorCommands>(page_editor_command_slots));

// The text editor's help topic: the page of the help file that Alt-H opens in a field off
// the grid pages.
int current_help_topic(void);
