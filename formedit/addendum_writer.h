// The addendum writer: free text per addendum section, kept in the report's line pool and
// edited one line at a time in the lower half of the screen; block commands behind
// Ctrl-K, block files, and the links between addendum-capable fields and their sections.
#pragma once
#include <cstddef>
#include <cstdint>

// Line flags the writer keeps besides the paragraph end.
constexpr uint8_t line_attr_m = 0x02;   // Alt-M
constexpr uint8_t line_ruler = 0x10;    // tab stops; never reflowed, not counted as text
constexpr uint8_t line_attr_c = 0x20;   // Alt-C

constexpr int addendum_line_chars = 77;   // text of a line
constexpr int ruler_chars = 78;
constexpr char ruler_dot = '\xF9';
inline constexpr char see_attached[] = "See Attached Addendum.";

// A position in a section: pool line and column.
struct LinePos {
  int line;
  int col;
};
// The marked block: state 0 none/hidden, 1 start marked, 2 marked and shown.
struct AddendumBlock {
  LinePos start, end;
  int state;
};

// --- Lines of a section (the section's group must be resident) ------------------------
int section_line_count(int section);
int last_line_of(int section);
// Free pool lines minus one kept for every empty section of the same group.
int remaining_lines(int section);
// A new line after line after (-1: before the first); -1 when the pool is exhausted.
int insert_line_after(int section, int after);
// Takes the line out of the section and frees it; a section's only line is emptied.
void remove_line(int section, int line);

// Where a text longer than limit is broken: the length of its head; *skip is set to 1
// when the character after the head is a space that no line keeps. A space or hyphen
// among the last window characters of the line ends the head after it; else the word is
// cut at limit.
int line_break(const char* text, int length, int limit, int window, int* skip);
// Fills the paragraph that goes on from line again (ruler lines excepted); the cursor,
// when it lies in the paragraph, follows its character. Lines that are not needed are
// freed; without a free line the text that does not fit is cut.
void reflow_paragraph(int section, int line, LinePos* cursor);
// Enter: the rest of the line from col goes to a new line with the paragraph flags, the
// line becomes a paragraph end. Returns the new line, -1 when none is free.
int split_line(int section, int line, int col);
// Del at the end of a line: the next line joined to it and the paragraph filled again.
int join_next_line(int section, int line, LinePos* cursor);
// Inserts text at the cursor ('\r' ends a paragraph, '\n' is skipped), splitting the
// cursor's line; *end receives where the inserted text ends. Returns 1 when it all went
// in; 0 (nothing changed) when the pool ran out.
int insert_text_at(int section, LinePos at, const char* text, size_t length, LinePos* end);
// The same, but when the pool runs out the longest beginning of the text that fits goes
// in. Returns the characters of text inserted (0: nothing changed).
size_t insert_text_cut(int section, LinePos at, const char* text, size_t length, LinePos* end);
// The block's characters as a block file holds them after its header: "\r\n" after a
// paragraph end, a single space after another line unless it ends in one. Returns the
// length (at most size - 1; the text is NUL-terminated).
size_t block_text(const AddendumBlock& b, char* out, size_t size);
// Deletes the block's characters; the cursor follows when it lies after the block.
void delete_block(int section, const AddendumBlock& b, LinePos* cursor);
// The field text the addendum would give back: the non-ruler lines joined by single
// spaces. Returns its characters plus its lines (what must be under the field's size).
int addendum_as_field_text(int section, char* out, size_t size);
// A field's text moved into an empty section, lines filled with the import break rule.
void import_field_text(int section, const char* text);

// --- Block files ---------------------------------------------------------------------
// The file's bytes: 511 and 1 as 16-bit words, the text, 0x1A and 0x00.
size_t block_file_bytes(const AddendumBlock& b, uint8_t* out, size_t size);
// 1 when the bytes start with 511; *text and *length receive the text after the header
// (up to the 0x1A).
int parse_block_file(const uint8_t* data, size_t size, const char** text, size_t* length);

// --- The writer ------------------------------------------------------------------------
int open_field_addendum(int section, int from_field, int start_line);
void edit_addendum(int section, int first_shown, int cursor_line, int cursor_col);
void addendum_sections_list(void);
// The section linked to a field identity ("AA-1-6"), -1 when none.
int section_of_identity(const char* identity);
// The text editor's Alt-A in a field: the field's addendum, when the field is linked.
void open_current_field_addendum(void);
// The text editor's overflow past a field's area (auto-addendum on): the field's
// addendum takes it when the field is linked and its addendum is empty.
void take_field_overflow(void);
// The page editor's status row: 1 when the field identity is linked to an addendum.
int addendum_linked(const char* identity);
