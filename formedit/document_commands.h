// Documents and scraps from a field: the F6, Shift-F6 and Alt-F6 key sequences of the
// text editor, loading recalled documents into the page's fields, and the list screens
// "VIEW DOCUMENTS (%s), %d Available" and "VIEW SCRAPS, %d Available" with their
// commands (choose, delete, find, renumber, alphabetize, print).
#pragma once
#include <cstdint>

#include "console/result.h"
#include "engine/form_tables.h"

// The text editor's document hooks (text_editor_hooks.document_keys and the next two). Returns a
// document_key_result: keep editing, recall (the editor hands F6 to the page editor),
// save, continue the sequence, cancel.
int document_keys(uint16_t key);
int document_sequence_active(void);
int document_recalling(void);

// The page editor's F6 command: the documents of the number list (or the chosen
// number) go into the field at index and the fields after it. Returns the field index.
int store_documents(FieldDef* fields, TextArea* areas, int index);
// Before the comparables and listing commands leave the page: a key sequence still open
// ends (its placeholders removed), and no number list or chosen document is left over.
void clear_document_recall(void);
// Leaving a field: the locks of its document file and of the scrap file go.
void release_document_locks(const char* identity);

// The list screen over a document file (scraps: the scrap file). Returns the chosen
// number (1-based), 0 after Esc or with no document, no_document_chosen when closed
// without a choice.
int view_documents(const char* path, int scraps);
constexpr int no_document_chosen = -2;

// Rewrites the file without its emptied documents (every string empty): the others
// numbered from 1 without gaps; op_failed when the file was left as it was.
op_result renumber_documents(const char* path);
// Rewrites the file with its documents ordered by their first string (its first
// compare_width characters, case-insensitively; equal ones keep their order).
// op_failed when the file was left as it was, with *dos_error the DOS error code that
// the list's error line shows.
op_result alphabetize_documents(const char* path, int compare_width, int* dos_error);

// Number of consecutive fields stored in one document for a field identity (1 for all
// but the grouped ones).
int document_group_size(const char* identity);
// Documents in the file (0 when missing, short or of another version).
int document_count(const char* path);
// The numbers of a typed list ("1,3"): up to max of them, each 1 ... limit; returns
// how many. Empty items are skipped; a number out of range ends the list.
int parse_document_numbers(const char* list, int limit, int* numbers, int max);
// Whether a document string holds the find text, upper-cased both.
int document_string_matches(const char* string, const char* find);
// The first document after `after` (0-based) of the file's count whose strings hold the
// find text, or -1; the file is read once, from that document on. Shows
// "Searching...(%3d)" at (24,50) as it goes.
int find_document(const char* path, const char* find, int after, int count);

// The number last recalled into the fields "AA-1-3", "AA-1-11" and "AQ-1-1" (0 none).
extern int last_recalled_document[3];
