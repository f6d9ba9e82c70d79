// The addendum line pool and the addendum file: 380 lines of 86 bytes holding the text of
// one addendum group (ten sections) at a time, the other group kept in expanded memory
// or in its slot of the addendum swap file; the addendum file of a report (version 2)
// with its conversion of older versions; the defaults report's addenda as the base.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/result.h"
#include "engine/form_tables.h"

#pragma pack(push, 1)
struct AddendumLine {
  int16_t previous;   // -1 none
  int16_t next;       // -1 none
  char text[80];      // NUL-terminated
  uint8_t flags;
  uint8_t extra;
};
#pragma pack(pop)
static_assert(sizeof(AddendumLine) == 86);

constexpr int line_pool_size = 380;
constexpr uint32_t addendum_group_size = 32768;   // one group's pool image
constexpr uint8_t addendum_file_version = 2;

// Line flags.
enum : uint8_t {
  line_paragraph_end = 0x01,
  line_from_defaults = 0x02,     // came from the defaults report's addenda
  line_first_of_kind_2 = 0x04,
  line_defaults_after = 0x08,    // defaults text after the first paragraph
  line_not_text = 0x10,
};

// The pool: pointers to the 380 lines (into the far-heap block, or into the window when
// the addenda are in expanded memory), the free count and the round-robin index.
extern AddendumLine* pool_lines[line_pool_size];
extern int free_line_count;
extern int line_search_index;
// Lines from this one on are free and have never been written since the pool was
// emptied: a group in expanded memory is emptied without writing its 380 lines (every new
// page touched costs a fault), each line being made free as it is first handed out. A
// pool emptied by reset_line_pool is written whole, so this is line_pool_size.
extern int pool_unwritten_from;
inline AddendumLine& pool_line(int k) { return *pool_lines[k]; }

// The far-heap block of the pool when the addenda are not in expanded memory.
void point_pool_at(uint8_t* block);
void free_pool_block(void);
extern uint8_t* pool_block;
// Where the addendum swap file is ("" when the addenda are in expanded memory).
extern char addendum_swap_path[80];

int highest_addendum_group(void);
void reset_line_pool(void);
// reset_line_pool without writing the lines: only for a group's own expanded-memory pages,
// whose unwritten mark map_addendum_pages keeps with the group.
void empty_line_pool(void);
int alloc_line(int section);             // -1 when no line is free
// Line k is free in the group's pool (in the pool now): unlinked and no section's first.
int line_is_free(int k, int group);
void free_line(int line);
void make_addenda_resident(int section);
int first_text_line(int section, int skip_defaults);
// Writes the resident group's block into its swap slot (nothing for expanded memory).
op_result write_resident_group(void);

// Lines of the report's own addendum file that the last load_addenda found no room for
// in the pool.
extern int addenda_lines_dropped;

// from_defaults 1 reads the defaults report's addenda; section -1 all sections; path
// null for the file the report's name and the session block give.
void load_addenda(int from_defaults, int section, const char* path);
// The report's addendum file, written under a temporary name, flushed and then put in
// place of the old one, so that a failure leaves the old file as it was. op_done when it
// was written (or, holding no text, deleted; or left as it was because its lines did not
// all fit, which load_addenda told the user), op_failed when not.
op_result save_addenda(void);
// save_addenda for the retry prompt: on failure path (80 bytes) names the file.
op_result save_addenda_named(char* path);
// The defaults report's addendum file exists in DEFPATH or in ADDPATH.
int defaults_addenda_exist(void);
// The path of the report's addendum file (80 bytes): ADDPATH, or DEFPATH for the
// defaults report (for reading, ADDPATH when it is not in DEFPATH).
void build_addenda_path(char* out, int for_reading);

// --- The addendum file format, over a file's bytes -----------------------------------
// Reads one file into the sections as load_addenda does; op_done when it could be read.
op_result read_addenda_bytes(const uint8_t* data, size_t size, int from_defaults, int section,
                             int with_path);
