// The text editor of formedit: one text of at most 998 characters laid out with word
// wrap over a field's text area, edited key by key until a key arrives that the caller
// must handle (it is left pending on the key stack). Used for every text-like field, for
// the free-text answers of check groups (single-use), for showing field values on a page,
// and by the addendum writer one line at a time (addendum mode).
#pragma once
#include <cstdint>

#include "console/screen.h"
#include "console/services.h"
#include "engine/form_tables.h"

constexpr int text_buffer_size = 1000;   // zero-terminated
constexpr int text_char_limit = 998;     // characters the editor lets a text hold
constexpr int layout_table_size = 12;    // entries of the line table, the end entry included

// One logical line of a text area: two screen pieces. Segment A is the piece that starts
// the line (width 0 when the line has only segment B); a word may run past it up to the
// wrap column. The overflow, B usage and hyphen members describe what is on the screen.
struct LayoutLine {
  uint8_t a_row;
  uint8_t a_col;
  uint16_t a_width;
  uint16_t a_overflow;   // cells of a word shown past segment A
  uint8_t b_row;
  uint8_t b_col;
  uint16_t b_width;
  uint16_t b_used;       // cells of segment B holding characters
  uint8_t hyphen;        // a word was cut between the segments: '-' shown after A
};

enum text_mode : uint8_t {
  text_mode_field = 0,      // a page field (single-use is a flag of edit_text)
  text_mode_addendum = 1,   // one line of the addendum writer
};

// Aligned typing of the addendum writer (a "D" or "R" tab stop).
enum text_aligned : uint8_t { aligned_none = 0, aligned_decimal = 1, aligned_right = 2 };

struct TextEditor {
  char text[text_buffer_size];
  int cursor;            // offset of the cursor in the text
  int size_limit;        // the text area's size
  int row, col;          // where the character at the cursor is shown
  int line;              // logical line of the cursor; the line count when past the area
  int in_second;         // the cursor is in segment B of its line
  LayoutLine lines[layout_table_size];   // ended by an entry with both widths 0
  int line_count;
  int wrap_col;          // a word running past segment A is broken at this column
  int redraw_done;       // cleared by every change until the text is painted again
  int mode;              // text_mode_field or text_mode_addendum; set by the caller
  int single_use;        // set by edit_text for the call
  // Addendum writer interface.
  int line_full;         // typing filled the line (addendum mode); the key was consumed
  Box window;            // the addendum window ("Column: %2d", aligned typing status)
  int aligned;           // text_aligned: shown on the window's bottom row while set
  int block_from;        // characters in [block_from, block_to) show in colour 5
  int block_to;          // (no block when block_to <= block_from)
};
extern TextEditor text_editor;

// Where the text being edited belongs (the field, or the addendum line), set by the
// caller of edit_text for the call: a hang-up puts the text there before the report is
// saved, so that nothing typed is lost.
extern void (*text_keep_edit)(const char* text);
void keep_edited_text(void);   // hands the current text to text_keep_edit, when set

// Builds the line table, the size limit and the wrap column from a text area. An area
// that needs more than 11 logical lines stops the program (exit code 2).
void screen_convert(const TextArea* area);
// Loads a value (null = empty) and draws the whole area. A value of 1000 characters or
// more stops the program (exit code 2). The cursor becomes 0 unless a document recall
// is in progress.
void init_text(const char* value);
// Edits the text from the start offset (0 when the text is shorter). Returns the text;
// the key that ended the edit is pending on the key stack (not after line_full).
char* edit_text(int start_offset, int single_use);
// Paints the text area: from the first change (or the cursor's line) when from_cursor is
// set, else all of it; quick stops after the last line that holds or held text.
void redraw_text(int from_cursor, int quick);

// Buffer helpers. Each marks the text for redrawing; they return 1 when the text changed.
int text_insert_char(int offset, char c);      // beep at 998 or above; a full text loses its last
int text_overwrite_char(int offset, char c);   // inserts at the end of the text
int text_delete_char(int offset);              // the character at offset
int text_delete_before(int offset);            // the character before offset
int text_delete_word(int offset);              // from offset up to the next space
int text_delete_spaces(int offset);            // the spaces at offset
// Inserts a string (beep at 998 or above; the text is cut at 998 characters); returns the
// number of its characters that stayed in the text.
int text_insert_string(int offset, const char* s);

int text_length(void);
// Screen cell of an offset (0 ... length); 0 when the offset lies past the text area
// (the cell is then the one after the area's last cell).
int text_cell_of(int offset, int* row, int* col);
// Moves the cursor to an offset (clamped to the text) with its screen position.
void text_set_cursor(int offset);

// Insert mode: 1 insert, 0 overtype; kept in the session block so it outlives the run.
int text_insert_mode(void);
void text_set_insert_mode(int on);

// ---------------------------------------------------------------------------------------
// Results of the document key sequences (F6, Shift-F6, Alt-F6 in a field).
enum document_key_result {
  document_keep_editing = 0, document_recall = 1, document_save = 2,
  document_continue = 3, document_cancel = 4,
};

// What the documents, the addendum writer and the help topics give the editor, wired once
// at start-up.
struct TextEditorHooks {
  // Called for F6, Shift-F6 and Alt-F6 in a field (not single-use), and for every key
  // while document_active says a sequence runs. document_recall ends the edit with F6
  // pending; every other result keeps editing (the key is consumed).
  int (*document_keys)(uint16_t key);
  int (*document_active)(void);
  // 1 while recalled documents are being loaded into fields: init_text keeps the cursor.
  int (*document_recalling)(void);
  // Alt-A in a field (not single-use): opens the field's addendum when the field is
  // linked.
  void (*field_addendum)(void);
  // A character typed past the area's last line while the session's auto-addendum
  // switch is on (field mode, not single-use), after it went into the text: opens the
  // field's addendum with the overflow when the field is linked and its addendum is
  // empty.
  void (*field_overflow)(void);
  // Alt-H in a field off the grid pages: the page of the current help topic.
  int (*help_topic)(void);
};
extern TextEditorHooks text_editor_hooks;
inline constexpr ServiceSlot text_editor_hook_slots[] = {
    SERVICE_SLOT(TextEditorHooks, document_keys),  SERVICE_SLOT(TextEditorHooks, document_active),
    SERVICE_SLOT(TextEditorHooks, document_recalling), SERVICE_SLOT(TextEditorHooks, field_addendum),
    SERVICE_SLOT(TextEditorHooks, field_overflow), SERVICE_SLOT(TextEditorHooks, help_topic),
};
static_assert(slots_cover<TextEditorHooks>(text_editor_hook_slots));

// What the addendum writer sets around each edit_text call of one line (null between
// calls). Addendum mode: offered every printable key first (ruler lines, aligned typing);
// returns 1 when it handled the key.
extern int (*text_addendum_key)(uint16_t key);
// Addendum mode: called before each key with the text as typed so far, so that the
// window's counts follow the typing (null: nothing more is shown).
extern void (*text_addendum_shown)(const char* text);
