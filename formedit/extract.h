// Extraction from another report of the same form: a comparable column (or all of a
// grid's columns) and a whole section, read value by value from the other report's file
// without touching the report in work's screens except the fields copied into.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/report_file.h"

// The other report, held in memory while it is read; position counts its values in the
// current numbering (values an older version lacks come back empty).
struct OtherReport {
  uint8_t* data;
  size_t size;
  size_t pos;
  ConversionNode* insert;   // the head of the list is kept in list to free it
  ConversionNode* list;
  int counter;
};

// Opens the report at path and positions it before its n-th value; 0 (and nothing held)
// when it is missing, short, foreign, of an unknown version or ends before value n.
int open_report_at(OtherReport* r, const char* path, int n);
// The same over bytes in memory (copied).
int open_report_bytes(OtherReport* r, const uint8_t* data, size_t size, int n);
// The next value into buffer (size bytes, longer values are cut); 0 at the end, which
// closes the report.
int read_report_value(OtherReport* r, char* buffer, size_t size);
void close_other_report(OtherReport* r);

// A value into a field buffer of width: a longer value loses its leading spaces and is
// cut at the width.
void copy_extracted_value(char* field, const char* value, int width);
// "name.EXT" under the report path rules: a name with '\' as it is, "X:name" in the
// data directory of drive X, any other name in the data drive and directory. The typed
// extension is replaced by the session's report extension.
void build_extract_path(char* out, const char* typed);

// How the other report's lines join an addendum section.
enum extract_mode { extract_insert = 'I', extract_append = 'A', extract_replace = 'R' };
// Links the chain starting at loaded (lines of the section's group) into section: insert
// at (line, column) splitting the line when text follows the cursor, after the last
// line, or in place of every line. 1 when done, 0 when a split found no free line.
int splice_addendum_lines(int section, int line, int column, int mode, int loaded);
// From the addendum writer: the same section of another report's addenda; 1 when lines
// were taken over (the writer then redraws the text).
int extract_addendum(int section, int line, int column);

// Alt-X on a grid page, and elsewhere.
void extract_comparable(void);
void extract_section(void);
