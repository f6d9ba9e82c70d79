// Document and scrap files: stored field values that the user recalls into a page, one
// file per field identity, and pieces of text kept in one scrap file shared by all
// fields; both have the same format. Also the shared-file lock that keeps two
// workstations from editing one such file at the same time.
//
// File format (little-endian): version word 511, count word (0-512), then count
// documents, each 1 to 10 zero-terminated strings followed by the byte 0x1A.
// Documents are addressed by position; users see numbers from 1.
//
// A write never leaves a damaged or short file: the new file is written beside the old
// one, flushed to the disk and only then put in its place in one step.
#pragma once
#include <cstdint>

#include "console/result.h"

#pragma pack(push, 1)
struct DocumentHeader {
  uint16_t version;   // document_version
  uint16_t count;     // documents stored
};
#pragma pack(pop)
static_assert(sizeof(DocumentHeader) == 4);

constexpr uint16_t document_version = 511;
constexpr int max_documents = 512;
constexpr int max_document_strings = 10;
constexpr uint8_t document_end_mark = 0x1A;
// A string longer than any field value keeps its first characters only, so that a
// damaged file cannot make the reader take all memory.
constexpr int max_document_string = 999;

// DOCPATH + the field identity ("AQ-1-1"), a dot and the report extension with its last
// letter replaced by 'D' (80 bytes).
void build_document_path(char* out, const char* field_identity);
// DOCPATH + "SCRAP." and the same extension (80 bytes).
void build_scrap_path(char* out);

// Document number (1-based) of the file: a null-terminated array of up to 10 strings,
// each and the array allocated from the page heap (free_doc), or null when the file is
// missing or short, its version is wrong ("Error...Bad Document Version Number.") or
// there is no such document.
char** read_doc(const char* path, int number);
// The documents of a file one after another through one open file, so that a search or
// a list page reads each document once rather than the file from its start for each.
// open_doc_scan positions at document first (1-based): op_failed as read_doc's null;
// next_doc gives the strings of the next document (free_doc), null past the last; one
// scan is open at a time.
struct DocScan {
  int handle;
  int count;   // documents in the file
  int next;    // number of the document next_doc gives
};
op_result open_doc_scan(DocScan* scan, const char* path, int first);
char** next_doc(DocScan* scan);
void close_doc_scan(DocScan* scan);
void free_doc(char** strings);

// Writes the strings (null-terminated array, at most 10 are taken) as document number
// (1-based) of the file: 0 or a number beyond the count appends; *position (when
// given) is the 0-based position written. op_failed when nothing was written (bad
// version, 512 documents, a read or write error, any open error but "file not found",
// a new file that cannot be created). A new file is created hidden on a shared drive:
// locked by this workstation.
op_result write_doc(const char* path, char* const* strings, int number, int* position);

// Lock status lines for the list screens. The document file of the field (or the scrap
// file) is usable when its shared-file lock is taken, or already held by this program
// and the file still exists ("Documents available   "), or when it does not exist
// ("No documents available": usable for saving, which creates it locked); otherwise
// "Documents in use      " and false. The text goes to (24,50) in colour 6, the cursor
// stays where it was.
bool document_status(const char* field_identity);
bool scrap_status(void);
// Before a save into a document file (scraps: the scrap file) whose status was usable:
// op_done when this program holds its lock, or the file was missing and is now created
// empty and locked; op_failed when this program never had the file usable, or, with
// "Documents in use      " (or "Scraps in use         ") at (24,50), when another
// workstation has created it since and holds it.
op_result lock_for_save(const char* path, int scraps);
// Lets go of a held lock (the page field editor when the cursor moves to another
// field, the list screens when they close); nothing when none is held.
void release_document_lock(void);
void release_scrap_lock(void);

// Whether this program holds the lock (1), or found no file at the status check (2),
// and on which file ("" none).
extern int documents_held, scraps_held;
extern char held_document_path[80], held_scrap_path[80];
