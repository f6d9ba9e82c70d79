// Screens: the three places where a screen's field values can be (its resident field
// buffers, its area of expanded memory, its slot of the screen swap file), moving values
// between them, the initial values of a new report, the field-value stream of the report
// file with its check sum, and the scratch area get_buf.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/result.h"
#include "engine/form_tables.h"

// --- The near heap ----------------------------------------------------------------------
// Field buffers and page allocations come from a near heap with a byte budget, so that
// screens are evicted as on the DOS programs' 64 KB heap. near_heap_limit 0 is no limit;
// init_work_buffers takes it from KAVIR_NEAR_HEAP (bytes), a knob for tests and trials.
extern size_t near_heap_limit;
size_t near_heap_used(void);
void* near_alloc(size_t size);   // null when the budget (or the host) has no room
void near_free(void* block);

// --- Work memory ------------------------------------------------------------------------
constexpr int work_buffer_size = 1000;   // every value of this form and its NUL fit
constexpr int scratch_size = 4096;
extern char* work_buffer;
extern uint8_t* scratch_area;            // get_buf's, also the report files' I/O buffer
// The work buffer and the scratch area (alloc_or_die), once; also the near-heap budget.
void init_work_buffers(void);
void free_work_buffers(void);

// Path of the screen swap file ("" while there is none).
extern char screen_swap_path[80];
// Screen of the page being edited, -1 none: alloc_for_page never evicts it.
extern int page_screen;
// Round-robin position of make_room's search.
extern int current_screen;

// --- Residency ----------------------------------------------------------------------------
op_result load_screen(int screen);     // op_failed when its buffers cannot all be allocated
// op_failed when the swap file cannot be opened or written: the screen stays resident.
op_result unload_screen(int screen);
// Every screen that can be unloaded; one that cannot keeps its values in its buffers.
void unload_all_screens(void);
// needed: screen numbers + 1, zero-terminated. 1 when a screen was evicted (or, with
// nothing to evict, everything unloaded and the protected screen reloaded).
int make_room(const uint8_t* needed, int protected_screen);
void ensure_screens(const uint8_t* needed);
// Makes the screen resident, evicting others as make_room does; when nothing is left to
// evict and it still does not fit after everything but the protected screen (and its
// own list) was unloaded, the program stops with "Unable to Unload Screen".
void load_screen_making_room(int screen, const uint8_t* needed, int protected_screen);
void* alloc_for_page(size_t size);  // free with near_free
int alloc_field_buffers(FieldDef* fields);
void free_field_buffers(FieldDef* fields);
void init_screen_values(FieldDef* fields, int screen);
void init_all_screens(void);

// Copies text into a field's buffer (width + 1 bytes) as values are loaded: cut at the
// width; a number (types 5, 6, 9) that is too long loses its leading spaces, and if it
// still does not fit becomes width "*".
void cut_value(char* buffer, const char* text, const FieldDef& field);

// --- The field-value stream of the report file --------------------------------------------
// Fields that an older file version lacks: {index in the current numbering, count}.
struct ConversionNode {
  uint16_t index;
  uint16_t count;
  ConversionNode* next;
};

// A report file being read or written through the scratch area (or, for reading, bytes
// in memory). sum is the check sum of the value bytes that went through it.
struct ReportStream {
  int handle;               // -1 for a stream over memory
  const uint8_t* data;      // memory to read from
  size_t size;
  size_t pos;               // next byte of data / buffer
  size_t fill;              // bytes in the buffer
  uint8_t* buffer;
  uint8_t sum;
  int summing;              // 1 while the value part goes through
  int failed;               // end of the stream reached, or a write failed
  ConversionNode* insert;   // reading: fields to supply empty
  int field_counter;        // reading: fields read or supplied so far
  uint8_t* image;           // writing into memory: the bytes so far (malloc'd)
  size_t image_size, image_capacity;
};
constexpr int stream_into_memory = -2;   // the handle of a stream that writes to memory
void stream_over_file(ReportStream* s, int handle);
// A stream over a file reads at most limit bytes from here on (the size a file of its
// kind can have): what lies beyond is never read.
void stream_limit(ReportStream* s, size_t limit);
// A stream that writes into memory, room for expected bytes made at once: everything
// put goes into s->image once flushed; the caller frees it.
void stream_into_image(ReportStream* s, size_t expected);
void stream_over_memory(ReportStream* s, const uint8_t* data, size_t size);
int stream_get(ReportStream* s, uint8_t* byte);   // 0 at the end
int stream_read(ReportStream* s, void* out, size_t count);   // 1 when all were there
int stream_put(ReportStream* s, uint8_t byte);
int stream_write(ReportStream* s, const void* data, size_t count);
int stream_flush(ReportStream* s);

// The check sum: each value byte as a signed 8-bit number, % 8 with the sign of the
// dividend, summed modulo 256; the check byte is that sum mod 255.
inline uint8_t check_sum_add(uint8_t sum, uint8_t byte) {
  return uint8_t(sum + int8_t(byte) % 8);
}
inline uint8_t check_byte_of(uint8_t sum) { return uint8_t(sum % 255); }

int read_screen_values(ReportStream* in, FieldDef* fields, int screen);
int write_screen_values(ReportStream* out, FieldDef* fields, int screen, int release);
uint32_t report_size(void);
// The largest report file: every value at its field's full width.
uint32_t report_max_size(void);

// --- The scratch area --------------------------------------------------------------------
char* get_buf(size_t size);
void release_buf(void* piece);
void reset_buf(void);
size_t scratch_free(void);
