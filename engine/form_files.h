// The installation's files that adapt and describe the compiled-in form: the custom field
// file, which gives labels, widths and kinds to the twenty hidden fields of the custom
// page, and the version file, whose eighth line is the release version. Both are looked
// for in the current directory; a missing file is not an error. (The third, the help
// file "FORM.HLP", is read by show_screen_pages alone.)
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/services.h"

// Shown as "\nRelease version: %s" by the technical-data screen and by formprint.
extern char release_version[16];
constexpr const char release_version_default[] = "1.63.??";

// Reads ReportExt + "_MAP.FMI"; called by find_session_block in both programs.
void read_version_file(void);

// Makes the custom page's screen resident, then applies "2000.FRM" (else "CUSTOM.FRM")
// to the custom page's fields. Called once by formedit at start-up, before the report.
void load_form_file(void);

// The screen-residency code owns ensure_screens (a zero-terminated list of screen numbers
// + 1); the program wires it here at start-up, so that this file does not depend on it.
struct FormFileServices {
  void (*ensure_screens)(const uint8_t* needed);
};
extern FormFileServices form_file_services;
inline constexpr ServiceSlot form_file_service_slots[] = {
    SERVICE_SLOT(FormFileServices, ensure_screens)};
static_assert(slots_cover<FormFileServices>(form_file_service_slots));

// --- The file formats, as pure functions over a file's bytes ---------------------------

// Reads one line as the programs' line reader does: at most max bytes, the line feed that
// ends the line included; a longer line is split and its remainder is the next line.
// out holds max + 1 bytes and is always terminated (a NUL byte in the file ends the text
// early, as it ends any C string). Returns 0 (out empty) when pos is at the end.
int read_text_line(const uint8_t* data, size_t size, size_t* pos, int max, char* out);

// The version string of a version file: everything through the first 0x1A is skipped,
// the next byte must be '1', and then the eighth line, without trailing blanks, gives up
// to 15 characters. 1 and version (16 bytes) set when it does; 0 and version untouched
// otherwise (no 0x1A, another byte after it, fewer than eight lines, an empty line).
int version_from_file(const uint8_t* data, size_t size, char* version);

// One custom field as the file leaves it. Filled from the compiled field first; labelled
// is set when the file gave a label (then label holds its first 25 characters).
struct CustomFieldSpec {
  uint8_t type;
  uint16_t width;
  uint8_t colour;
  uint8_t labelled;
  char label[26];
};

constexpr int custom_line_max = 78;   // bytes a custom field file line is read with

// Applies the lines of a custom field file to fields[0 .. count-1] (line n to field n;
// lines after the last field are not read). Returns the number of lines read.
int apply_custom_field_file(const uint8_t* data, size_t size, CustomFieldSpec* fields,
                            int count);
