// Screens: residency, the swap file and expanded memory, the field-value stream and the
// scratch area.
#include "engine/screens.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/files.h"
#include "console/keys.h"
#include "console/numbers.h"
#include "console/save_retry.h"
#include "console/screen.h"
#include "engine/addenda.h"
#include "engine/expanded_setup.h"
#include "engine/report_file.h"
#include "platform/platform.h"

size_t near_heap_limit = 0;
char* work_buffer = nullptr;
uint8_t* scratch_area = nullptr;
char screen_swap_path[80] = "";
int page_screen = -1;
int current_screen = 0;

namespace {

size_t heap_used = 0;
uint8_t* scratch_top = nullptr;

// Each near block carries its size in front, so that a buffer is given back to the
// budget by what it took, whatever its field's width has become since.
struct alignas(std::max_align_t) NearHeader {
  size_t size;
};

int screen_count(void) {
  int n = 0;
  while (load_table[n].fields) n++;
  return n;
}

int in_list(const uint8_t* needed, int screen) {
  if (!needed) return 0;
  for (const uint8_t* p = needed; *p; p++)
    if (*p - 1 == screen) return 1;
  return 0;
}

// Where a screen's expanded data ends: the next screen's start within the group, else
// the group end offset of the window.
uint8_t* expanded_end(int screen) {
  const LoadTableEntry& e = load_table[screen];
  const LoadTableEntry& next = load_table[screen + 1];
  if (next.fields && next.expanded_group == e.expanded_group && next.expanded_handle != -1)
    return next.expanded_address;
  return expanded_frame + group_end_offset;
}

// Copies one value from expanded memory into out (work_buffer_size bytes): up to its
// NUL, the end of the screen's data or the end of out. Returns the position after it.
uint8_t* copy_from_expanded(uint8_t* from, uint8_t* end, char* out) {
  size_t n = 0;
  while (from < end && *from) {
    if (n < size_t(work_buffer_size - 1)) out[n++] = char(*from);
    from++;
  }
  out[n] = 0;
  if (from < end) from++;   // the NUL
  return from;
}

// Stores a value and its NUL at to, never past end; returns the position after it.
uint8_t* copy_to_expanded(uint8_t* to, uint8_t* end, const char* value) {
  size_t n = strlen(value) + 1;
  if (to >= end) return to;
  if (n > size_t(end - to)) n = size_t(end - to);
  memcpy(to, value, n);
  return to + n;
}

int open_swap(void) {
  if (!screen_swap_path[0]) return -1;
  int h = -1;
  return file_open(screen_swap_path, &h) == op_done ? h : -1;
}

// What was read is in memory and what was written is checked by its write: a close that
// fails changes neither.
void close_file(int handle) { static_cast<void>(file_close(handle)); }

int seek_to(int handle, uint32_t offset) {
  return file_seek(handle, long(offset), 0, nullptr) == op_done;
}

// A screen's slot of the swap file is moved in one piece: one seek and one read or
// write. Its image holds, per field, the 16-bit length (value and NUL) and the bytes.
struct SlotImage {
  uint8_t* data;
  uint32_t size;   // bytes of the slot
  uint32_t pos;    // next record
};

// Opens the swap file for the screen's slot; -1 when it cannot be opened.
int open_slot(int s, SlotImage* image) {
  int h = open_swap();
  if (h < 0) return -1;
  image->size = screen_swap_size(s);
  image->pos = 0;
  image->data = static_cast<uint8_t*>(alloc_or_die(image->size));
  memset(image->data, 0, image->size);
  if (!seek_to(h, load_table[s].swap_offset)) {
    close_file(h);
    free(image->data);
    return -1;
  }
  return h;
}

// 1 when the whole slot was read.
int read_slot(int h, SlotImage* image) {
  unsigned got = 0;
  return file_read(h, image->data, unsigned(image->size), &got) == op_done && got == image->size;
}

// The next record's value into out (work_buffer_size bytes); empty past the records.
void slot_value(SlotImage* image, char* out) {
  out[0] = 0;
  if (image->size - image->pos < 2) {
    image->pos = image->size;
    return;
  }
  uint32_t n = uint32_t(image->data[image->pos] | image->data[image->pos + 1] << 8);
  image->pos += 2;
  if (n > image->size - image->pos) n = image->size - image->pos;
  uint32_t take = n < uint32_t(work_buffer_size - 1) ? n : uint32_t(work_buffer_size - 1);
  memcpy(out, image->data + image->pos, take);
  out[take] = 0;
  image->pos += n;
}

// Appends a record; the value is cut to the field's width, so the slot never overflows.
void slot_put(SlotImage* image, const char* value, const FieldDef& f) {
  char cut[work_buffer_size];
  cut_value(cut, value, f);
  uint32_t n = uint32_t(strlen(cut) + 1);
  image->data[image->pos] = uint8_t(n & 0xFF);
  image->data[image->pos + 1] = uint8_t(n >> 8);
  memcpy(image->data + image->pos + 2, cut, n);
  image->pos += 2 + n;
}

// Writes the records and closes; 1 when all were written.
int write_slot(int h, SlotImage* image) {
  int written = file_write(h, image->data, unsigned(image->pos)) == op_done;
  close_file(h);
  free(image->data);
  return written;
}

void close_slot(int h, SlotImage* image) {
  close_file(h);
  free(image->data);
}

// The initial value of a field in a new report (into out, width + 1 bytes at least).
void initial_value(const FieldDef& f, char* out) {
  out[0] = 0;
  if (field_type(f) == ft_computed) format_number(0.0, out, f.width, f.colour, f.type);
}

[[noreturn]] void unable_to_unload(const uint8_t* needed, int protected_screen, int loaded) {
  char line[160];
  int n = 0;
  if (needed)
    while (needed[n]) n++;
  // To the standard output, for whoever watches: nothing to do when it is gone.
  int len = snprintf(line, sizeof line, "\nload_table[]=%d, needed_list[]=%d, needed_list=",
                     protected_screen, loaded);
  static_cast<void>(file_write(1, line, unsigned(len)));
  for (int k = 0; k < n; k++) {
    len = snprintf(line, sizeof line, "%d,", needed[k] - 1);
    static_cast<void>(file_write(1, line, unsigned(len)));
  }
  // The DOS heap figures, as far as this heap has them: its end, free bytes, no stack.
  len = snprintf(line, sizeof line, "\nHeap: sbrk(0)=%u _memavl()=%u stackavail()=%u",
                 unsigned(heap_used), unsigned(near_heap_limit ? near_heap_limit - heap_used : 0),
                 0u);
  static_cast<void>(file_write(1, line, unsigned(len)));
  // While a page is edited the work so far is in the screens: keep it in the report.
  run_emergency_save();
  exit_with_message(1, "Unable to Unload Screen");
}

// make_room's step 1: evict the next resident screen (round robin) that is neither the
// protected one nor needed. 1 evicted, 0 nothing could be.
int evict_one(const uint8_t* needed, int protected_screen) {
  int count = screen_count();
  if (count == 0) return 0;
  int start = current_screen % count;
  for (int s = (start + 1) % count; s != start; s = (s + 1) % count) {
    if (!load_table[s].resident || s == protected_screen || in_list(needed, s)) continue;
    current_screen = (s + 1) % count;
    return unload_screen(s) == op_done;
  }
  return 0;
}

// make_room's step 2: everything out, then the protected screen and its own list in.
// Returns the number of those loaded, or -1 when all of them were.
int reload_protected(int protected_screen) {
  unload_all_screens();
  if (load_screen(protected_screen) != op_done) return 0;
  int loaded = 1;
  for (const uint8_t* p = load_table[protected_screen].needed_list; p && *p; p++, loaded++)
    if (load_screen(*p - 1) != op_done) return loaded;
  return -1;
}

int refill(ReportStream* s) {
  if (s->handle < 0) return 0;
  size_t want = s->size < size_t(scratch_size) ? s->size : size_t(scratch_size);
  if (want == 0) return 0;
  unsigned got = 0;
  if (file_read(s->handle, s->buffer, unsigned(want), &got) != op_done || got == 0) return 0;
  s->size -= size_t(got);
  s->fill = size_t(got);
  s->pos = 0;
  return 1;
}

// The check sum over count bytes: the same as check_sum_add byte by byte (it is taken
// modulo 256), eight bytes at a time: a byte's remainder is its low three bits, less 8
// when it is negative and those bits are not all 0.
uint8_t check_sum_add_bytes(uint8_t start, const uint8_t* d, size_t count) {
  unsigned sum = start;
  size_t k = 0;
  constexpr uint64_t ones = 0x0101010101010101ULL;
  for (; k + 8 <= count; k += 8) {
    uint64_t w;
    memcpy(&w, d + k, 8);
    uint64_t low = w & (7 * ones);
    uint64_t negative = (w >> 7) & ones;
    uint64_t nonzero = ((low + 0x7F * ones) >> 7) & ones;
    sum += unsigned((low * ones) >> 56) - 8 * unsigned(((negative & nonzero) * ones) >> 56);
  }
  for (; k < count; k++) sum += uint8_t(int8_t(d[k]) % 8);
  return uint8_t(sum);
}

// Reads one value of the stream into out (work_buffer_size bytes): its bytes up to the
// NUL, those beyond the buffer dropped. 0 when the stream ends first. The bytes at hand
// are taken a run at a time up to the NUL: a report holds some thirty thousand.
int read_value(ReportStream* in, char* out) {
  size_t n = 0;
  for (;;) {
    const uint8_t* at;
    size_t avail;
    if (in->handle < 0) {
      at = in->data + in->pos;
      avail = in->pos < in->size ? in->size - in->pos : 0;
    } else {
      at = in->buffer + in->pos;
      avail = in->pos < in->fill ? in->fill - in->pos : 0;
    }
    if (avail == 0) {
      if (in->handle < 0 || !refill(in)) {
        in->failed = 1;
        out[n] = 0;
        return 0;
      }
      continue;
    }
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(at, 0, avail));
    size_t length = nul ? size_t(nul - at) : avail;
    size_t room = size_t(work_buffer_size - 1) - n;
    size_t kept = length < room ? length : room;
    memcpy(out + n, at, kept);
    n += kept;
    size_t taken = nul ? length + 1 : length;
    if (in->summing) in->sum = check_sum_add_bytes(in->sum, at, taken);
    in->pos += taken;
    if (nul) {
      out[n] = 0;
      return 1;
    }
  }
}

// The next value for the stream's field counter: empty where the file's version has
// no field, else read. 0 when the stream ended first.
int next_value(ReportStream* in, char* out) {
  int ok = 1;
  ConversionNode* node = in->insert;
  if (node && in->field_counter >= node->index) {
    out[0] = 0;
    if (--node->count == 0) in->insert = node->next;
  } else {
    ok = read_value(in, out);
  }
  in->field_counter++;
  return ok;
}

int put_value(ReportStream* out, const char* value) {
  return stream_write(out, value, strlen(value) + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The near heap and the work memory

size_t near_heap_used(void) { return heap_used; }

void* near_alloc(size_t size) {
  if (near_heap_limit && (size > near_heap_limit || heap_used > near_heap_limit - size))
    return nullptr;
  NearHeader* h = static_cast<NearHeader*>(malloc(sizeof(NearHeader) + size));
  if (!h) return nullptr;
  h->size = size;
  heap_used += size;
  return h + 1;
}

void near_free(void* block) {
  if (!block) return;
  NearHeader* h = static_cast<NearHeader*>(block) - 1;
  heap_used -= h->size;
  free(h);
}

void init_work_buffers(void) {
  if (!work_buffer) work_buffer = static_cast<char*>(alloc_or_die(work_buffer_size));
  if (!scratch_area) scratch_area = static_cast<uint8_t*>(alloc_or_die(scratch_size));
  work_buffer[0] = 0;
  scratch_top = scratch_area;
  const char* limit = plat_getenv("KAVIR_NEAR_HEAP");
  if (limit && *limit) near_heap_limit = size_t(strtoul(limit, nullptr, 10));
}

void free_work_buffers(void) {
  free(work_buffer);
  free(scratch_area);
  work_buffer = nullptr;
  scratch_area = nullptr;
  scratch_top = nullptr;
}

// ---------------------------------------------------------------------------------------
// Field buffers

// One block for all of a screen's buffers, each field's at its offset in field order: a
// block per field scattered the values over twice the pages (a header for each), and
// every new page touched costs a fault. The near heap is charged the same bytes.
int alloc_field_buffers(FieldDef* fields) {
  size_t total = 0;
  for (int k = 0; !is_field_end(fields[k]); k++) total += size_t(fields[k].width) + 1;
  if (total == 0) return 1;
  char* block = static_cast<char*>(near_alloc(total));
  if (!block) return 0;
  char* b = block;
  for (int k = 0; !is_field_end(fields[k]); k++) {
    b[0] = 0;
    bind_field_value(fields[k], b);
    b += size_t(fields[k].width) + 1;
  }
  return 1;
}

void free_field_buffers(FieldDef* fields) {
  // The block starts where the first field's buffer does; a field that could not be
  // bound has none, so the start is found from the first that has one.
  size_t offset = 0;
  char* block = nullptr;
  for (int k = 0; !is_field_end(fields[k]); k++) {
    char* b = field_value(fields[k]);
    if (b && !block) block = b - offset;
    offset += size_t(fields[k].width) + 1;
    bind_field_value(fields[k], nullptr);
  }
  near_free(block);
}

void cut_value(char* buffer, const char* text, const FieldDef& f) {
  size_t width = f.width;
  size_t len = strlen(text);
  int t = field_type(f);
  if (len > width && (t == ft_number || t == ft_computed || t == ft_adjustment)) {
    const char* digits = text;
    while (*digits == ' ') digits++;
    if (strlen(digits) > width) {
      memset(buffer, '*', width);
      buffer[width] = 0;
      return;
    }
    text = digits;
    len = strlen(text);
  }
  if (len > width) len = width;
  memcpy(buffer, text, len);
  buffer[len] = 0;
}

// ---------------------------------------------------------------------------------------
// Residency

op_result load_screen(int s) {
  LoadTableEntry& e = load_table[s];
  if (e.resident) return op_done;
  FieldDef* fields = e.fields;
  if (!alloc_field_buffers(fields)) return op_failed;
  if (e.expanded_handle != -1) {
    map_screen_pages(s);
    uint8_t* at = e.expanded_address;
    uint8_t* end = expanded_end(s);
    for (int k = 0; !is_field_end(fields[k]); k++) {
      at = copy_from_expanded(at, end, work_buffer);
      cut_value(field_value(fields[k]), work_buffer, fields[k]);
    }
  } else {
    SlotImage image;
    int h = open_slot(s, &image);
    // A slot that cannot be read would load wrong values, which the next save would
    // keep: that stops like a swap file that cannot be opened.
    if (h < 0 || !read_slot(h, &image)) exit_with_message(1, "Unable to read screen!");
    for (int k = 0; !is_field_end(fields[k]); k++) {
      slot_value(&image, work_buffer);
      cut_value(field_value(fields[k]), work_buffer, fields[k]);
    }
    close_slot(h, &image);
  }
  e.resident = 1;
  return op_done;
}

op_result unload_screen(int s) {
  LoadTableEntry& e = load_table[s];
  if (!e.resident) return op_done;
  FieldDef* fields = e.fields;
  if (e.expanded_handle != -1) {
    map_screen_pages(s);
    uint8_t* at = e.expanded_address;
    uint8_t* end = expanded_end(s);
    for (int k = 0; !is_field_end(fields[k]); k++) at = copy_to_expanded(at, end, field_value(fields[k]));
  } else {
    SlotImage image;
    int h = open_slot(s, &image);
    if (h < 0) return op_failed;
    for (int k = 0; !is_field_end(fields[k]); k++) slot_put(&image, field_value(fields[k]), fields[k]);
    // A slot that cannot be written keeps the screen resident: its values are only in
    // the buffers.
    if (!write_slot(h, &image)) return op_failed;
  }
  free_field_buffers(fields);
  e.resident = 0;
  return op_done;
}

void unload_all_screens(void) {
  for (int s = 0; load_table[s].fields; s++)
    if (load_table[s].resident) static_cast<void>(unload_screen(s));   // stays resident
}

int make_room(const uint8_t* needed, int protected_screen) {
  if (evict_one(needed, protected_screen)) return 1;
  int loaded = reload_protected(protected_screen);
  if (loaded < 0) return 1;
  unable_to_unload(needed, protected_screen, loaded);
}

void load_screen_making_room(int screen, const uint8_t* needed, int protected_screen) {
  while (load_screen(screen) != op_done) {
    // Making room unloads one screen, or at last everything but the protected screen
    // and its own list; a load that fails after that cannot succeed.
    if (evict_one(needed, protected_screen)) continue;
    int loaded = reload_protected(protected_screen);
    if (loaded >= 0 || load_screen(screen) != op_done)
      unable_to_unload(needed, protected_screen, loaded < 0 ? 0 : loaded);
    return;
  }
}

void ensure_screens(const uint8_t* needed) {
  static const Box box = {12, 0, 12, 79};
  int shown = 0;
  for (int k = 0; needed && needed[k]; k++) {
    int s = needed[k] - 1;
    if (load_table[s].resident) continue;
    if (!shown) {
      save_window(box);
      put_text(12, 22, "Loading Screen - Please Wait...(   )", 9);
      shown = 1;
    }
    print_at(12, 54, 9, "%3d", k + 1);
    load_screen_making_room(s, needed, 0);
  }
  if (shown) restore_window(box);
}

void* alloc_for_page(size_t size) {
  int p = page_screen >= 0 ? page_screen : 0;
  const uint8_t* needed = load_table[p].needed_list;
  for (;;) {
    void* block = near_alloc(size);
    if (block) return block;
    if (evict_one(needed, p)) continue;
    int loaded = reload_protected(p);
    block = loaded < 0 ? near_alloc(size) : nullptr;
    if (block) return block;
    unable_to_unload(needed, p, loaded < 0 ? 0 : loaded);
  }
}

// ---------------------------------------------------------------------------------------
// Initial values

void init_screen_values(FieldDef* fields, int s) {
  LoadTableEntry& e = load_table[s];
  if (e.resident || alloc_field_buffers(fields)) {
    e.resident = 1;
    for (int k = 0; !is_field_end(fields[k]); k++) initial_value(fields[k], field_value(fields[k]));
    return;
  }
  if (e.expanded_handle != -1) {
    map_screen_pages(s);
    uint8_t* at = e.expanded_address;
    uint8_t* end = expanded_end(s);
    for (int k = 0; !is_field_end(fields[k]); k++) {
      initial_value(fields[k], work_buffer);
      at = copy_to_expanded(at, end, work_buffer);
    }
    return;
  }
  SlotImage image;
  int h = open_slot(s, &image);
  if (h < 0) exit_with_message(1, "Unable to Write Screen File\n");
  for (int k = 0; !is_field_end(fields[k]); k++) {
    initial_value(fields[k], work_buffer);
    slot_put(&image, work_buffer, fields[k]);
  }
  if (!write_slot(h, &image)) exit_with_message(1, "Unable to Write Screen File\n");
}

void init_all_screens(void) {
  for (int s = 0; load_table[s].fields; s++) {
    print_at(12, 54, 9, "%3d", s);
    init_screen_values(load_table[s].fields, s);
  }
}

// ---------------------------------------------------------------------------------------
// The stream

void stream_over_file(ReportStream* s, int handle) {
  *s = ReportStream{};
  s->handle = handle;
  s->buffer = scratch_area;
  s->size = SIZE_MAX;   // for a file: the bytes it may still read
}

void stream_limit(ReportStream* s, size_t limit) {
  if (s->handle >= 0) s->size = limit;
}

void stream_into_image(ReportStream* s, size_t expected) {
  *s = ReportStream{};
  s->handle = stream_into_memory;
  s->buffer = scratch_area;
  s->image = static_cast<uint8_t*>(malloc(expected ? expected : 1));
  if (!s->image) s->failed = 1;
  s->image_capacity = s->image ? expected : 0;
}

void stream_over_memory(ReportStream* s, const uint8_t* data, size_t size) {
  *s = ReportStream{};
  s->handle = -1;
  s->data = data;
  s->size = size;
}

int stream_get(ReportStream* s, uint8_t* byte) {
  if (s->handle < 0) {
    if (s->pos >= s->size) {
      s->failed = 1;
      return 0;
    }
    *byte = s->data[s->pos++];
  } else {
    if (s->pos >= s->fill && !refill(s)) {
      s->failed = 1;
      return 0;
    }
    *byte = s->buffer[s->pos++];
  }
  if (s->summing) s->sum = check_sum_add(s->sum, *byte);
  return 1;
}

int stream_read(ReportStream* s, void* out, size_t count) {
  uint8_t* o = static_cast<uint8_t*>(out);
  for (size_t k = 0; k < count; k++)
    if (!stream_get(s, &o[k])) return 0;
  return 1;
}

int stream_flush(ReportStream* s) {
  if (s->fill == 0 || s->failed) return !s->failed;
  if (s->handle == stream_into_memory) {
    if (s->image_size + s->fill > s->image_capacity) {
      size_t capacity = 2 * (s->image_size + s->fill);
      uint8_t* grown = static_cast<uint8_t*>(realloc(s->image, capacity));
      if (!grown) {
        s->failed = 1;
        return 0;
      }
      s->image = grown;
      s->image_capacity = capacity;
    }
    memcpy(s->image + s->image_size, s->buffer, s->fill);
    s->image_size += s->fill;
    s->fill = 0;
    return 1;
  }
  if (file_write(s->handle, s->buffer, unsigned(s->fill)) != op_done) s->failed = 1;
  s->fill = 0;
  return !s->failed;
}

int stream_put(ReportStream* s, uint8_t byte) {
  if (s->failed) return 0;
  if (s->fill >= size_t(scratch_size) && !stream_flush(s)) return 0;
  s->buffer[s->fill++] = byte;
  if (s->summing) s->sum = check_sum_add(s->sum, byte);
  return 1;
}

int stream_write(ReportStream* s, const void* data, size_t count) {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  while (count > 0) {
    if (s->failed) return 0;
    if (s->fill >= size_t(scratch_size) && !stream_flush(s)) return 0;
    size_t n = size_t(scratch_size) - s->fill;
    if (n > count) n = count;
    memcpy(s->buffer + s->fill, d, n);
    if (s->summing) s->sum = check_sum_add_bytes(s->sum, d, n);
    s->fill += n;
    d += n;
    count -= n;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Screens through the stream

int read_screen_values(ReportStream* in, FieldDef* fields, int s) {
  LoadTableEntry& e = load_table[s];
  int complete = 1;
  if (e.resident || alloc_field_buffers(fields)) {
    e.resident = 1;
    for (int k = 0; !is_field_end(fields[k]); k++) {
      if (!next_value(in, work_buffer)) complete = 0;
      cut_value(field_value(fields[k]), work_buffer, fields[k]);
    }
    return complete;
  }
  // No room for its buffers: the values go where the screen is kept. They are cut as a
  // load would cut them, so that none outgrows its place.
  char value[work_buffer_size];
  if (e.expanded_handle != -1) {
    map_screen_pages(s);
    uint8_t* at = e.expanded_address;
    uint8_t* end = expanded_end(s);
    for (int k = 0; !is_field_end(fields[k]); k++) {
      if (!next_value(in, work_buffer)) complete = 0;
      cut_value(value, work_buffer, fields[k]);
      at = copy_to_expanded(at, end, value);
    }
    return complete;
  }
  SlotImage image;
  int h = open_slot(s, &image);
  if (h < 0) exit_with_message(1, "Cannot Write Screen File\n");
  for (int k = 0; !is_field_end(fields[k]); k++) {
    if (!next_value(in, work_buffer)) complete = 0;
    slot_put(&image, work_buffer, fields[k]);
  }
  // A value that could not be kept must not turn the report into a new one.
  if (!write_slot(h, &image)) exit_with_message(1, "Cannot Write Screen File\n");
  return complete;
}

int write_screen_values(ReportStream* out, FieldDef* fields, int s, int release) {
  LoadTableEntry& e = load_table[s];
  if (e.resident) {
    for (int k = 0; !is_field_end(fields[k]); k++)
      if (!put_value(out, field_value(fields[k]))) return 0;
    if (release) {
      free_field_buffers(fields);
      e.resident = 0;
    }
    return 1;
  }
  if (e.expanded_handle != -1) {
    map_screen_pages(s);
    uint8_t* at = e.expanded_address;
    uint8_t* end = expanded_end(s);
    for (int k = 0; !is_field_end(fields[k]); k++) {
      at = copy_from_expanded(at, end, work_buffer);
      if (!put_value(out, work_buffer)) return 0;
    }
    return 1;
  }
  SlotImage image;
  int h = open_slot(s, &image);
  if (h < 0) return 0;
  int ok = read_slot(h, &image);
  for (int k = 0; ok && !is_field_end(fields[k]); k++) {
    slot_value(&image, work_buffer);
    ok = put_value(out, work_buffer);
  }
  close_slot(h, &image);
  return ok;
}

uint32_t report_size(void) {
  uint32_t size = report_values_offset;
  for (int s = 0; load_table[s].fields; s++) {
    const FieldDef* f = load_table[s].fields;
    for (int k = 0; !is_field_end(f[k]); k++)
      size += load_table[s].resident ? uint32_t(strlen(field_value(f[k])) + 1)
                                     : uint32_t(f[k].width) + 1;
  }
  return size;
}

uint32_t report_max_size(void) {
  uint32_t size = report_values_offset;
  for (int s = 0; load_table[s].fields; s++) {
    const FieldDef* f = load_table[s].fields;
    for (int k = 0; !is_field_end(f[k]); k++) size += uint32_t(f[k].width) + 1;
  }
  return size;
}

// ---------------------------------------------------------------------------------------
// The scratch area

size_t scratch_free(void) {
  return scratch_area ? size_t(scratch_area + scratch_size - scratch_top) : 0;
}

char* get_buf(size_t size) {
  if (!scratch_area) init_work_buffers();
  if (size == 0) size = 1;   // the piece's first byte is always set
  if (size > scratch_free()) {
    unsigned left = unsigned(scratch_free());
    // Only a report that was opened is saved: before that the file holds the only copy.
    // The program stops either way, and the message below is all it can still show, so
    // a failed save leaves the old files as they were and is not asked about.
    if (report_open) {
      char path[80];
      build_report_path(path);
      static_cast<void>(save_report(path, 1));
      static_cast<void>(save_addenda());
    }
    char text[96];
    snprintf(text, sizeof text, "\a\r\nBuffer allocation error.\r\nget_buf()=%u, size=%d\n", left,
             int(size));
    exit_with_message(8, text);
  }
  char* piece = reinterpret_cast<char*>(scratch_top);
  scratch_top += size;
  piece[0] = 0;
  return piece;
}

void release_buf(void* piece) {
  uint8_t* p = static_cast<uint8_t*>(piece);
  if (!scratch_area || p < scratch_area || p >= scratch_top) return;
  scratch_top = p;
}

void reset_buf(void) { scratch_top = scratch_area; }
