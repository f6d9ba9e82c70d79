// The addendum line pool, its swapping between groups, and the addendum file.
#include "engine/addenda.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "engine/expanded_setup.h"
#include "engine/report_file.h"
#include "engine/screens.h"
#include "platform/dos_files.h"

AddendumLine* pool_lines[line_pool_size];
int free_line_count = 0;
int line_search_index = 0;
int pool_unwritten_from = line_pool_size;
uint8_t* pool_block = nullptr;
char addendum_swap_path[80] = "";
int addenda_lines_dropped = 0;

namespace {
// The report's own addendum file did not fit in the pool and could not be set aside
// whole: it is left as it was rather than saved over.
int addenda_left_as_they_were = 0;
}  // namespace

namespace {

constexpr char blank_22[] = "                      ";
constexpr int max_text = 79;

struct LineRecord {
  int16_t previous, next;
  char text[max_text + 1];
  uint8_t flags, extra;
};

int resident_group(void) {
  for (int a = 0; addendum_sections[a].identity; a++)
    if (addendum_sections[a].resident) return addendum_sections[a].group;
  return 0;
}

int is_first_line(int k, int group) {
  for (int a = 0; addendum_sections[a].identity; a++)
    if (addendum_sections[a].group == group && addendum_sections[a].first_line == k) return 1;
  return 0;
}

}  // namespace

int line_is_free(int k, int group) {
  if (k >= pool_unwritten_from) return 1;
  const AddendumLine& l = pool_line(k);
  return l.previous == -1 && l.next == -1 && !is_first_line(k, group);
}

namespace {

void clear_line(AddendumLine& l) {
  l.previous = l.next = -1;
  l.text[0] = 0;
  l.flags = l.extra = 0;
}

void count_free_lines(int group) {
  // The group's first lines marked once, not looked up for every line of the pool.
  bool first[line_pool_size] = {};
  for (int a = 0; addendum_sections[a].identity; a++) {
    int k = addendum_sections[a].first_line;
    if (addendum_sections[a].group == group && k >= 0 && k < line_pool_size) first[k] = true;
  }
  free_line_count = line_pool_size - pool_unwritten_from;
  for (int k = 0; k < pool_unwritten_from; k++) {
    const AddendumLine& l = pool_line(k);
    free_line_count += l.previous == -1 && l.next == -1 && !first[k];
  }
}

// The group's block through its slot of the addendum swap file.
op_result move_block(int group, int writing) {
  if (!pool_block || !addendum_swap_path[0]) return op_failed;
  int h = -1;
  if (file_open(addendum_swap_path, &h) != op_done) return op_failed;
  op_result moved = file_seek(h, long(group - 1) * long(addendum_group_size), 0, nullptr);
  if (moved == op_done) {
    unsigned n = 0;
    moved = writing ? file_write(h, pool_block, addendum_group_size)
                    : file_read(h, pool_block, addendum_group_size, &n);
    if (!writing && n != addendum_group_size) moved = op_failed;
  }
  // The block is in memory or on the disk already: a close that fails changes neither.
  static_cast<void>(file_close(h));
  return moved;
}

void give_new_line(int section) {
  AddendumSection& sec = addendum_sections[section];
  int k = alloc_line(section);
  if (k < 0) return;
  sec.first_line = int16_t(k);
  if (sec.kind == 2) pool_line(k).flags |= line_first_of_kind_2;
}

// Frees every line of the section's chain (at most the pool, whatever the links say).
void free_chain(int section) {
  AddendumSection& sec = addendum_sections[section];
  int k = sec.first_line;
  sec.first_line = -1;
  for (int steps = 0; k >= 0 && k < line_pool_size && steps < line_pool_size; steps++) {
    int next = pool_line(k).next;
    free_line(k);
    k = next;
  }
}

int append_line(int section, int after) {
  int n = alloc_line(section);
  if (n < 0) return -1;
  pool_line(n).previous = int16_t(after);
  pool_line(n).next = -1;
  pool_line(after).next = int16_t(n);
  return n;
}

int16_t get16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

// One line record: the length byte L (at least 7), then L bytes. 0 at the end of the
// stream or at a length no record can have.
int read_record(ReportStream* in, LineRecord* r) {
  uint8_t length = 0;
  if (!stream_get(in, &length) || length < 7) return 0;
  uint8_t bytes[256];
  if (!stream_read(in, bytes, length)) return 0;
  r->previous = get16(bytes);
  r->next = get16(bytes + 2);
  size_t n = strnlen(reinterpret_cast<const char*>(bytes + 4), size_t(length - 6));
  if (n > size_t(length - 7)) n = size_t(length - 7);
  if (n > size_t(max_text)) n = max_text;
  memcpy(r->text, bytes + 4, n);
  r->text[n] = 0;
  r->flags = bytes[length - 2];
  r->extra = bytes[length - 1];
  return 1;
}

int write_record(ReportStream* out, const AddendumLine& l) {
  size_t n = strnlen(l.text, max_text);
  uint8_t head[5] = {uint8_t(n + 7), uint8_t(l.previous & 0xFF), uint8_t((l.previous >> 8) & 0xFF),
                     uint8_t(l.next & 0xFF), uint8_t((l.next >> 8) & 0xFF)};
  uint8_t tail[3] = {0, l.flags, l.extra};
  return stream_write(out, head, sizeof head) && stream_write(out, l.text, n) &&
         stream_write(out, tail, sizeof tail);
}

int write_empty_record(ReportStream* out) {
  static const uint8_t empty[8] = {7, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  return stream_write(out, empty, sizeof empty);
}

// The sections of the group of section, other than it, that hold one empty line.
int empty_sections_besides(int section) {
  int n = 0;
  for (int a = 0; addendum_sections[a].identity; a++) {
    const AddendumSection& sec = addendum_sections[a];
    if (a == section || sec.group != addendum_sections[section].group || sec.first_line < 0) continue;
    const AddendumLine& l = pool_line(sec.first_line);
    n += l.next == -1 && !l.text[0];
  }
  return n;
}

// Steps 3 and 4 of load_addenda over an open stream.
void read_addenda_stream(ReportStream* in, int from_defaults, int section, int with_path) {
  uint8_t version = 0;
  if (!stream_get(in, &version)) return;
  // An unknown version is read as the current one.
  ConversionNode* list = conversion_list(version, addendum_file_version, addendum_conversion_table);
  ConversionNode* node = list;
  for (int i = 0; addendum_sections[i].identity; i++) {
    AddendumSection& sec = addendum_sections[i];
    if (!with_path) print_at(12, 54, 9, "%3d", i);
    int mine = section == -1 || section == i;
    if (mine) make_addenda_resident(i);
    uint8_t marker = from_defaults && !with_path ? line_from_defaults | line_defaults_after : 0;
    if (node && node->index <= i) {   // the section is new in this version
      if (--node->count == 0) node = node->next;
      if (mine && sec.first_line == -1) give_new_line(i);
      continue;
    }
    int started = 0, storing = 1, previous = -1;
    int own_file = !from_defaults && !with_path;
    LineRecord r;
    while (read_record(in, &r)) {
      if (!r.text[0] && r.previous == -1 && r.next == -1) {   // stored empty
        if (mine && sec.kind == 2) {
          free_chain(i);
          give_new_line(i);
        }
        break;
      }
      // Records of other sections are passed over: their group is not in the pool. So
      // are the rest of a section for which no line is left.
      if (mine && !storing && own_file) addenda_lines_dropped++;
      if (mine && storing) {
        if (!started) {
          free_chain(i);
          started = 1;
        }
        // The other empty sections of the group keep the line they hold in reserve.
        int k = free_line_count > empty_sections_besides(i) ? alloc_line(i) : -1;
        if (k < 0) {
          storing = 0;
          if (own_file) addenda_lines_dropped++;
        } else {
          AddendumLine& l = pool_line(k);
          memcpy(l.text, r.text, sizeof r.text);
          l.flags = r.flags;
          l.extra = r.extra;
          if (sec.kind == 1 && marker) {
            l.flags |= marker;
            if (r.flags & line_paragraph_end) marker = line_defaults_after;
          }
          if (previous == -1) {
            sec.first_line = int16_t(k);
            sec.resident = 1;
          } else {
            pool_line(previous).next = int16_t(k);
            l.previous = int16_t(previous);
          }
          previous = k;
          if (r.next == -1 && from_defaults) l.flags |= line_paragraph_end;
        }
      }
      if (r.next == -1) break;
    }
    if (mine && sec.first_line == -1) give_new_line(i);
  }
  free_conversion_list(list);
}

// Step 6: every section has at least one line.
void give_every_section_a_line(void) {
  for (int i = 0; addendum_sections[i].identity; i++)
    if (addendum_sections[i].first_line == -1) {
      make_addenda_resident(i);
      if (addendum_sections[i].first_line == -1) give_new_line(i);
    }
}

void defaults_addenda_path(char* out, int* found) {
  char name[16], ext[4];
  report_ext_with(ext, 'A');
  snprintf(name, sizeof name, "DEFAULTS.%s", ext);
  build_entry_path(out, DEFPATH, name);
  long attr = dos_get_attr(out);
  if (attr >= 0 && !(attr & dos_attr_directory)) {
    *found = 1;
    return;
  }
  build_entry_path(out, ADDPATH, name);
  attr = dos_get_attr(out);
  *found = attr >= 0 && !(attr & dos_attr_directory);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The pool

void point_pool_at(uint8_t* block) {
  for (int k = 0; k < line_pool_size; k++)
    pool_lines[k] = reinterpret_cast<AddendumLine*>(block + size_t(k) * sizeof(AddendumLine));
}

void free_pool_block(void) {
  free(pool_block);
  pool_block = nullptr;
}

int highest_addendum_group(void) {
  int g = 0;
  for (int a = 0; addendum_sections[a].identity; a++)
    if (addendum_sections[a].group > g) g = addendum_sections[a].group;
  return g;
}

void reset_line_pool(void) {
  for (int k = 0; k < line_pool_size; k++) clear_line(pool_line(k));
  pool_unwritten_from = line_pool_size;
  free_line_count = line_pool_size;
  for (int a = 0; addendum_sections[a].identity; a++) addendum_sections[a].resident = 0;
}

void empty_line_pool(void) {
  pool_unwritten_from = 0;
  free_line_count = line_pool_size;
  for (int a = 0; addendum_sections[a].identity; a++) addendum_sections[a].resident = 0;
}

int alloc_line(int section) {
  int group = addendum_sections[section].group;
  for (int i = 1; i <= line_pool_size; i++) {
    int k = (line_search_index + i) % line_pool_size;
    if (line_is_free(k, group)) {
      // Lines never written up to this one are made free as they now are in memory.
      for (; pool_unwritten_from <= k; pool_unwritten_from++) clear_line(pool_line(pool_unwritten_from));
      line_search_index = k;
      free_line_count--;
      return k;
    }
  }
  return -1;
}

void free_line(int line) {
  clear_line(pool_line(line));
  free_line_count++;
}

op_result write_resident_group(void) {
  int group = resident_group();
  if (group == 0) return op_done;
  for (int a = 0; addendum_sections[a].identity; a++)
    if (addendum_sections[a].group == group && addendum_sections[a].expanded_handle != -1) return op_done;
  return move_block(group, 1);
}

void make_addenda_resident(int section) {
  AddendumSection& sec = addendum_sections[section];
  if (sec.resident) {
    if (sec.expanded_handle != -1) map_addendum_pages(section);
    return;
  }
  static const Box box = {12, 0, 12, 79};
  save_window(box);
  put_text(12, 22, "Loading Addenda - Please Wait...(   )", 9);
  print_at(12, 55, 9, "%3d", section);
  // A group that cannot be put away or fetched would come back wrong, and the next save
  // would keep it so: the program stops, leaving the files on the disk as they are.
  if (write_resident_group() != op_done) exit_with_message(1, "Unable to Write AW Swap File.");
  for (int a = 0; addendum_sections[a].identity; a++)
    addendum_sections[a].resident = addendum_sections[a].group == sec.group;
  if (sec.expanded_handle != -1) map_addendum_pages(section);
  else if (move_block(sec.group, 0) != op_done) exit_with_message(1, "Unable to Read AW Swap File.");
  count_free_lines(sec.group);
  for (int a = 0; addendum_sections[a].identity; a++)
    if (addendum_sections[a].group == sec.group && addendum_sections[a].first_line == -1) give_new_line(a);
  restore_window(box);
}

int first_text_line(int section, int skip_defaults) {
  make_addenda_resident(section);
  int k = addendum_sections[section].first_line;
  if (k < 0) return -1;
  for (int steps = 0; pool_line(k).flags & line_not_text; steps++) {
    if (steps >= line_pool_size) return -1;
    if (pool_line(k).next == -1) {
      if (append_line(section, k) < 0) return -1;
      pool_line(k).flags |= line_paragraph_end;
    }
    k = pool_line(k).next;
  }
  for (int steps = 0; pool_line(k).flags & line_defaults_after; steps++) {
    if (steps >= line_pool_size) return -1;
    if (pool_line(k).next == -1) {
      if (append_line(section, k) < 0) return -1;
      pool_line(k).flags |= line_paragraph_end;
    }
    if (skip_defaults && (pool_line(k).flags & line_paragraph_end)) {
      int n = pool_line(k).next;
      for (int s2 = 0; n != -1 && s2 < line_pool_size; s2++, n = pool_line(n).next)
        if (pool_line(n).text[0] && !(pool_line(n).flags & line_not_text)) return n;
      return -1;
    }
    k = pool_line(k).next;
  }
  return k;
}

// ---------------------------------------------------------------------------------------
// The addendum file

void build_addenda_path(char* out, int for_reading) {
  char base[13], ext[4], name[20];
  report_base_name(base);
  report_ext_with(ext, 'A');
  snprintf(name, sizeof name, "%s.%s", base, ext);
  if (!is_defaults_report(report_file_name)) {
    build_entry_path(out, ADDPATH, name);
    return;
  }
  build_entry_path(out, DEFPATH, name);
  long attr = dos_get_attr(out);
  if (for_reading && (attr < 0 || (attr & dos_attr_directory))) build_entry_path(out, ADDPATH, name);
}

int defaults_addenda_exist(void) {
  char path[80];
  int found = 0;
  defaults_addenda_path(path, &found);
  return found;
}

void load_addenda(int from_defaults, int section, const char* path) {
  if (!from_defaults && !path) load_addenda(1, -1, nullptr);
  if (!scratch_area) init_work_buffers();
  char file[80];
  if (path) {
    snprintf(file, sizeof file, "%s", path);
  } else if (from_defaults) {
    int found = 0;
    defaults_addenda_path(file, &found);
  } else {
    build_addenda_path(file, 1);
  }
  int own_file = !from_defaults && !path;
  if (own_file) {
    addenda_lines_dropped = 0;
    addenda_left_as_they_were = 0;
  }
  long h = dos_open(file, dos_open_read);
  if (h >= 0) {
    ReportStream in;
    stream_over_file(&in, int(h));
    read_addenda_stream(&in, from_defaults, section, path != nullptr);
    dos_close(int(h));
  }
  give_every_section_a_line();
  // Lines that did not fit are never saved over: the whole file is set aside first, or,
  // when it cannot be, left as it was; the user is told which.
  if (own_file && addenda_lines_dropped > 0) {
    char kept[80], text[100];
    build_kept_path(kept, file);
    const char* name = strrchr(file, '\\');
    const char* kept_name = strrchr(kept, '\\');
    name = name ? name + 1 : file;
    kept_name = kept_name ? kept_name + 1 : kept;
    if (copy_whole_file(file, kept) == op_done) {
      snprintf(text, sizeof text, "%d Lines of %.12s Did Not Fit; the Whole File Is Kept as %.12s",
               addenda_lines_dropped, name, kept_name);
    } else {
      addenda_left_as_they_were = 1;
      snprintf(text, sizeof text, "%d Lines of %.12s Did Not Fit; the File Is Left as It Was",
               addenda_lines_dropped, name);
    }
    show_status(text);
  }
}

op_result read_addenda_bytes(const uint8_t* data, size_t size, int from_defaults, int section,
                             int with_path) {
  ReportStream in;
  stream_over_memory(&in, data, size);
  read_addenda_stream(&in, from_defaults, section, with_path);
  give_every_section_a_line();
  return in.failed ? op_failed : op_done;
}

namespace {

// The first text line of a section that holds text of its own, or -1.
int section_text(int section) {
  make_addenda_resident(section);
  int t = first_text_line(section, 1);
  if (t == -1 || (!pool_line(t).text[0] && pool_line(t).next == -1)) return -1;
  return t;
}

}  // namespace

op_result save_addenda(void) {
  // Nothing is written over a file whose lines did not all fit, as the user was told.
  if (addenda_left_as_they_were) return op_done;
  put_text(24, 0, blank_22, 11);
  put_text(24, 1, "Saving...(   )", 5);
  int remembered = -1;
  for (int a = 0; addendum_sections[a].identity && remembered < 0; a++)
    if (addendum_sections[a].resident) remembered = a;

  char path[80], temp[80];
  build_addenda_path(path, 0);
  build_temp_path(temp, path);
  op_result saved = op_failed;
  int any_text = 0;
  for (int i = 0; addendum_sections[i].identity && !any_text; i++) any_text = section_text(i) != -1;
  if (!any_text) {
    // An addendum file without any text is not kept at all.
    long r = dos_delete(path);
    if (r == 0 || r == -dos_err_file_not_found || dos_get_attr(path) < 0) saved = op_done;
  } else {
    int h = -1;
    if (file_create(temp, &h) == op_done) {
      ReportStream out;
      stream_over_file(&out, h);
      int written = stream_put(&out, addendum_file_version);
      for (int i = 0; written && addendum_sections[i].identity; i++) {
        AddendumSection& sec = addendum_sections[i];
        print_at(24, 11, 5, "%3d", i);
        if (section_text(i) == -1) {
          written = write_empty_record(&out);
          continue;
        }
        AddendumLine& first = pool_line(sec.first_line);
        if (sec.kind == 2) first.flags |= line_first_of_kind_2;
        else first.flags &= uint8_t(~line_first_of_kind_2);
        int k = sec.first_line;
        for (int steps = 0; written && k != -1 && steps < line_pool_size; steps++) {
          written = write_record(&out, pool_line(k));
          k = pool_line(k).next;
        }
      }
      // The new file takes the old one's place only once it is whole and on the disk.
      // A close that fails after the flush loses nothing, and neither does a temporary
      // file that cannot be deleted: the next save writes over it.
      written = written && stream_flush(&out) && dos_commit(h) == 0;
      static_cast<void>(file_close(h));
      if (written && dos_replace(temp, path) == 0) saved = op_done;
      else static_cast<void>(file_delete(temp));
    }
  }
  if (remembered >= 0) make_addenda_resident(remembered);
  return saved;
}

op_result save_addenda_named(char* path) {
  const op_result saved = save_addenda();
  if (saved != op_done) build_addenda_path(path, 0);
  return saved;
}
