// The report file, the report's paths, the work files and the safe save.
#include "engine/report_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/expanded_setup.h"
#include "engine/form_files.h"
#include "engine/launcher_area.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

char report_file_name[128];
ReportHeader loaded_header;
uint16_t person_numbers[5];
uint8_t report_check_sum;
char print_stateline[75];
int report_open = 0;

const ConversionRow report_conversion_table[] = {
    {3, 90, 1}, {3, 177, 129}, {4, 92, 2}, {4, 98, 508}, {4, 152, 4}, {4, 307, 45}, {0, 0, 0},
};
const ConversionRow addendum_conversion_table[] = {{1, 0, 1}, {1, 16, 3}, {0, 0, 0}};

ReportPositionServices report_position_services = {};

namespace {

// Whether each swap file went into TEMP (else it lies beside the report).
char screen_swap_in_temp = 0, addendum_swap_in_temp = 0;

// A report open for editing, and each swap file, carries a record lock on one byte far
// beyond any data, held by this process for as long as it works on the file: reading
// and writing the file itself never touches the byte, and a second process that finds
// it locked knows the file is another's.
constexpr long work_lock_offset = 0x7FFFFFF0L;
int report_lock_handle = -1;
char report_lock_path[80] = "";   // the path lock_report opened the handle by

// The handle that holds the lock of the report at path, or -1: start-up sizes and reads
// the report through it instead of opening the file twice more. The lock handle reads
// the same file, and no other handle can deny its reading once it is open.
int locked_report_handle(const char* path) {
  return report_lock_handle >= 0 && strcmp(report_lock_path, path) == 0 ? report_lock_handle : -1;
}

// An existing file that could not be read as a report: where it goes, whole, when the
// first save takes its place ("" when there is none). It is moved, never copied, and
// stands in for the backup of that save: a copy of it would be no report either.
char unreadable_kept_path[80] = "";
int screen_swap_handle = -1, addendum_swap_handle = -1;

// Opens path and locks the byte: the handle, or -1 when another process holds it, or
// the negated DOS error of the open. A drive that cannot lock gives the handle too.
long open_locked(const char* path) {
  long h = dos_open(path, dos_open_read);
  if (h < 0) return h == -1 ? -dos_err_invalid_function : h;
  long r = dos_lock(int(h), work_lock_offset, 1);
  if (r == -dos_err_lock_violation) {
    dos_close(int(h));
    return -1;
  }
  return h;
}

constexpr char blank_22[] = "                      ";
constexpr char blank_76[] =
    "                                                                            ";

long file_size(const char* path) {
  if (int locked = locked_report_handle(path); locked >= 0) return dos_seek(locked, 0, 2);
  long h = dos_open(path, dos_open_read);
  if (h < 0) return -1;
  long size = dos_seek(int(h), 0, 2);
  dos_close(int(h));
  return size;
}

// Closes a handle whose file was flushed or is given up. A failure changes nothing: the
// flushed file is whole on the disk.
void close_handle(int handle) { static_cast<void>(file_close(handle)); }

// Deletes a temporary or given-up file; one left behind is written over next time.
void delete_file(const char* path) { static_cast<void>(file_delete(path)); }

// Creates a swap file at path for this process alone and fills it with total zero
// bytes, keeping the locked handle in *handle. 1 done, 0 a write failed (the file is
// deleted), -1 it could not be created, -2 another process works with it. A file left
// there by a run that ended without its clean-up is replaced; so is a link, which is
// removed, never written through.
int create_zero_file(const char* path, uint32_t total, int* handle) {
  long old = open_locked(path);
  if (old == -1) return -2;
  if (old >= 0) dos_close(int(old));
  if (old != -dos_err_file_not_found) delete_file(path);   // a link goes, not its target
  long h = dos_create_new(path, 0);
  if (h == -dos_err_file_exists) return -2;   // another process made it in between
  if (h < 0) return -1;
  if (dos_lock(int(h), work_lock_offset, 1) == -dos_err_lock_violation) {
    dos_close(int(h));
    return -2;
  }
  bool ok = true;
  static const uint8_t zeros[4096] = {};
  uint32_t left = total;
  while (left > 0 && ok) {
    unsigned n = left < sizeof zeros ? unsigned(left) : unsigned(sizeof zeros);
    ok = file_write(int(h), zeros, n) == op_done;
    left -= n;
  }
  if (!ok) {
    close_handle(int(h));
    delete_file(path);
    return 0;
  }
  *handle = int(h);
  return 1;
}

// TEMP without leading spaces and trailing blanks, with a trailing backslash; "" when
// it is not set.
void temp_directory(char* out, size_t size) {
  out[0] = 0;
  const char* t = plat_getenv("TEMP");
  if (!t) return;
  while (*t == ' ') t++;
  snprintf(out, size, "%s", t);
  size_t n = strlen(out);
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t' || out[n - 1] == '\n' ||
                   out[n - 1] == '\r'))
    out[--n] = 0;
  if (n > 0 && out[n - 1] != '\\' && n + 1 < size) {
    out[n] = '\\';
    out[n + 1] = 0;
  }
}

// out (80 bytes) = directory + name; "" when it would not fit.
void join_path(char* out, const char* directory, const char* name) {
  size_t d = strlen(directory), n = strlen(name);
  out[0] = 0;
  if (d + n >= 80) return;
  memcpy(out, directory, d);
  memcpy(out + d, name, n + 1);
}

void swap_name(char* out, const char* extension) {
  char base[13];
  report_base_name(base);
  snprintf(out, 13, "%.8s%s", base, extension);
}

// The report's directory with a name appended.
void report_dir_path(char* out, const char* name) {
  build_entry_path(out, is_defaults_report(report_file_name) ? DEFPATH : DATPATH, name);
}

int screens_need_swap(void) {
  for (int s = 0; load_table[s].fields; s++)
    if (load_table[s].expanded_handle == -1) return 1;
  return 0;
}

int addenda_need_swap(void) { return addendum_sections[0].expanded_handle == -1; }

uint32_t screen_swap_total(void) {
  uint32_t total = 0;
  for (int s = 0; load_table[s].fields; s++) total += screen_swap_size(s);
  return total;
}

uint32_t addendum_swap_total(void) { return uint32_t(highest_addendum_group()) * addendum_group_size; }

long clusters(uint32_t bytes, uint32_t cluster) { return long((bytes + cluster - 1) / cluster); }

// Step 6 of the set-up: the swap files and the report must fit on the report's drive.
void check_disk_space(int check, const char* report_path) {
  int letter = char_upper(static_cast<unsigned char>(report_path[0]));
  if (letter < 'A' || letter > 'Z') return;
  dos_disk_free space{};
  dos_get_disk_free(letter - 64, &space);
  if (space.sectors_per_cluster == 0xFFFF) return;
  uint32_t cluster = uint32_t(space.sectors_per_cluster) * space.bytes_per_sector;
  if (cluster == 0) return;
  long need = 0;
  if (check) need += clusters(screen_swap_total(), cluster) + clusters(addendum_swap_total(), cluster);
  if (screens_need_swap() && !screen_swap_in_temp) need += clusters(screen_swap_total(), cluster);
  if (addenda_need_swap() && !addendum_swap_in_temp) need += clusters(addendum_swap_total(), cluster);
  if (check) {
    char other[80];
    snprintf(other, sizeof other, "%s", report_path);
    size_t n = strlen(other);
    if (n > 0) other[n - 1] = 'A';
    for (const char* p : {report_path, static_cast<const char*>(other)}) {
      long size = file_size(p);
      if (size > 0) need -= clusters(uint32_t(size), cluster);
    }
  }
  if (need > long(space.available_clusters)) {
    delete_swap_files();
    exit_with_message(255, "Insufficient Disk Space for Data and Temporary Files.");
  }
}

// The header that save_report writes.
void build_header(ReportHeader* h) {
  memset(h, 0, sizeof *h);
  memcpy(h->tag, report_tag, sizeof h->tag);
  h->version = report_version;
  memcpy(h->person, person_numbers, sizeof h->person);
  ReportPosition now = {0, 0, 0};
  report_position_services.current(&now);
  h->menu = now.menu;
  h->section = now.section;
  h->page = now.page;
  if (strnlen(print_stateline, sizeof print_stateline) < sizeof h->stateline)
    memcpy(h->stateline, print_stateline, strlen(print_stateline) + 1);
  memcpy(h->carried_text, loaded_header.carried_text, sizeof h->carried_text);
  h->carried_value = loaded_header.carried_value;
}

// The whole report file as save_report writes it, built in memory: the header, the mark,
// every value and the check byte in its place. 1 when built (*image malloc'd).
int build_report_image(uint8_t** image, size_t* size) {
  ReportHeader header;
  build_header(&header);
  ReportStream out;
  stream_into_image(&out, report_size());
  int built = stream_write(&out, &header, sizeof header) && stream_put(&out, report_eof_mark);
  out.summing = 1;
  for (int s = 0; built && load_table[s].fields; s++) {
    print_at(24, 11, 5, "%3d", s);
    built = write_screen_values(&out, load_table[s].fields, s, 0);
  }
  built = built && stream_flush(&out);
  if (!built) {
    free(out.image);
    return 0;
  }
  out.image[offsetof(ReportHeader, check)] = check_byte_of(out.sum);
  *image = out.image;
  *size = out.image_size;
  return 1;
}

// Writes image into a new file at temp in one piece and flushes it to the disk; the
// handle, still open (read-write, so that it can carry the report's lock), or -1 when
// the file could not be made whole (it is deleted).
long write_report_file(const char* temp, const uint8_t* image, size_t size) {
  int h = -1;
  if (file_create(temp, &h) != op_done) return -1;
  int written = file_write(h, image, unsigned(size)) == op_done && dos_commit(h) == 0;
  if (written) return h;
  close_handle(h);
  delete_file(temp);
  return -1;
}

// The bytes of the report under its name as this process last wrote them or found them
// equal to a report it built, so that a save that would write the very same bytes
// writes nothing. Trusted only while the file is in the state it was in then (same
// inode, size and time); otherwise the file is read again to compare.
uint8_t* disk_image = nullptr;   // null when not kept (the file differed, or is missing)
size_t disk_image_size = 0;      // the file's size, while disk_file_whole
int disk_file_whole = 0;         // the file under the name was there and read whole
int disk_image_known = 0;
char disk_image_path[80];     // the path the image is of
dos_file_stamp disk_image_stamp;   // the file's state when the image was taken
int report_lock_wanted = 0;   // lock_report asked for it: a new report is locked at its first save

void forget_disk_image(void) {
  free(disk_image);
  disk_image = nullptr;
  disk_image_size = 0;
  disk_file_whole = 0;
  disk_image_known = 0;
}

// What the file at path holds against the report just built (image, size bytes), read a
// piece at a time through the report files' I/O buffer, so that no second image of the
// file is made: when its bytes are the image's, the image becomes the file's (the caller
// no longer owns it); disk_file_whole tells whether there is such a file, read whole.
// now is the file's state, taken just before.
void learn_disk_image(const char* path, const dos_file_stamp& now, uint8_t* image, size_t image_size) {
  forget_disk_image();
  disk_image_known = 1;
  snprintf(disk_image_path, sizeof disk_image_path, "%s", path);
  disk_image_stamp = now;
  long h = dos_open(path, dos_open_read);
  if (h < 0) return;
  long size = dos_seek(int(h), 0, 2);
  if (size > 0 && size <= 0x7FFFFFFL && dos_seek(int(h), 0, 0) == 0) {
    int same = size_t(size) == image_size;
    long got = 0;
    while (got < size) {
      unsigned want = unsigned(size - got < scratch_size ? size - got : scratch_size);
      long n = dos_read(int(h), scratch_area, want);
      if (n <= 0) break;
      if (same && memcmp(scratch_area, image + got, size_t(n)) != 0) same = 0;
      got += n;
    }
    if (got == size) {
      disk_file_whole = 1;
      disk_image_size = size_t(size);
      if (same) disk_image = image;
    }
  }
  dos_close(int(h));
}

}  // namespace

op_result copy_whole_file(const char* from, const char* to) {
  char temp[80];
  build_temp_path(temp, to);
  long in = dos_open(from, dos_open_read);
  if (in < 0) return op_failed;
  int out = -1;
  if (file_create(temp, &out) != op_done) {
    dos_close(int(in));
    return op_failed;
  }
  uint8_t chunk[4096];
  int copied = 1;
  for (;;) {
    long got = dos_read(int(in), chunk, sizeof chunk);
    if (got < 0) copied = 0;
    if (got <= 0) break;
    if (file_write(out, chunk, unsigned(got)) != op_done) {
      copied = 0;
      break;
    }
  }
  dos_close(int(in));
  copied = copied && dos_commit(out) == 0;
  close_handle(out);
  if (copied && dos_replace(temp, to) == 0) return op_done;
  delete_file(temp);
  return op_failed;
}

void build_kept_path(char* out, const char* path) {
  snprintf(out, 80, "%s", path);
  char* name = out;
  for (char* p = out; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  char* dot = strchr(name, '.');
  if (dot && dot[1]) dot[1] = '~';
  else if (dot) strncat(out, "~", 79 - strlen(out));
  else strncat(out, ".~", 79 - strlen(out));
}

namespace {

// The previous report becomes the backup: its file takes the backup's name as a second
// name, in one step, so that the old backup stays whole until then and no byte is
// copied; where the filesystem has no such names it is copied under the backup's
// temporary name, flushed and put in place. op_done kept (or no report to keep).
op_result keep_backup(const char* report_path) {
  char backup[80];
  build_backup_path(backup, report_path);
  long r = dos_keep_as(report_path, backup);
  if (r == 0 || r == -dos_err_file_not_found) return op_done;
  if (r != -dos_err_invalid_function) return op_failed;
  return copy_whole_file(report_path, backup);
}

// Whether the disk has room for a backup of size bytes besides a new report of the same
// size: a backup is kept only where it would have fitted as a copy, so that it never
// takes the room the new report or the addendum file needs.
int room_for_backup(const char* report_path, uint32_t free_needed) {
  uint32_t free_bytes = free_disk_bytes(static_cast<unsigned char>(report_path[0]));
  return free_bytes == free_disk_unknown || free_bytes >= free_needed;
}

// A save that writes nothing still leaves a backup when there is none yet: the report
// as it is then is the one this session would have replaced.
op_result keep_missing_backup(const char* report_path, size_t size) {
  char backup[80];
  build_backup_path(backup, report_path);
  if (file_exists(backup)) return op_done;
  if (!room_for_backup(report_path, uint32_t(2 * size))) return op_failed;
  return copy_whole_file(report_path, backup);
}

void say_backup_skipped(const char* path) {
  char backup[80], text[80];
  build_backup_path(backup, path);
  const char* name = strrchr(backup, '\\');
  snprintf(text, sizeof text, "Report Saved Without Its Backup: %.12s Could Not Be Written.",
           name ? name + 1 : backup);
  show_status(text);
}

op_result save_report_file(const char* path, int final_save, int with_backup) {
  put_text(24, 0, blank_22, 11);
  put_text(24, 1, "Saving...(   )", 5);
  for (;;) {
    uint32_t free_bytes = free_disk_bytes(static_cast<unsigned char>(path[0]));
    if (free_bytes == free_disk_unknown || free_bytes >= report_size()) break;
    put_text(24, 0, "Disk Full!: A=Abort/R=Retry ", 9);
    set_cursor(24, 27);
    beep();
    uint16_t key = prompt_key("AR\r", 1);
    put_text(24, 0, blank_76, 11);
    if (key == 'A') return op_abandoned;
  }
  uint8_t* image = nullptr;
  size_t size = 0;
  if (!build_report_image(&image, &size)) return op_failed;
  dos_file_stamp now;
  dos_stamp(path, &now);
  if (!disk_image_known || strcmp(disk_image_path, path) != 0 ||
      memcmp(&now, &disk_image_stamp, sizeof now) != 0)
    learn_disk_image(path, now, image, size);
  if (disk_image == image ||
      (disk_image && disk_image_size == size && memcmp(disk_image, image, size) == 0)) {
    // The file under the report's name is this very report already.
    if (disk_image != image) free(image);
    if (with_backup && keep_missing_backup(path, size) != op_done) say_backup_skipped(path);
    if (final_save == save_final) unload_all_screens();
    return op_done;
  }
  char temp[80];
  build_temp_path(temp, path);
  long written = write_report_file(temp, image, size);
  if (written < 0) {
    free(image);
    return op_failed;
  }
  // A report open for editing stays locked: the new file is locked (through the handle
  // that wrote it) before it takes the old one's place, so that the file under the
  // report's name is locked at every moment.
  int new_lock = int(written);
  if (report_lock_handle >= 0 || report_lock_wanted) {
    if (dos_lock(new_lock, work_lock_offset, 1) == -dos_err_lock_violation) {
      close_handle(new_lock);
      delete_file(temp);
      free(image);
      return op_failed;
    }
  } else {
    close_handle(new_lock);
    new_lock = -1;
  }
  // Without a backup the save still goes on: the new report matters more, and the old
  // backup is still whole. The user is told once the report is in place.
  // The backup holds on to the old report's room (the new one is on the disk already).
  // An unreadable file gets no backup: it is kept whole under its own name instead.
  int keep_unreadable = unreadable_kept_path[0] != 0;
  int backup_skipped =
      with_backup && !keep_unreadable && disk_file_whole &&
      (!room_for_backup(path, uint32_t(disk_image_size)) || keep_backup(path) != op_done);
  // The unreadable file goes aside first; should the save stop after that, it is under
  // the name the user was given and the new report is whole under its temporary name.
  if (keep_unreadable && file_exists(path) && dos_replace(path, unreadable_kept_path) != 0) {
    if (new_lock >= 0) close_handle(new_lock);
    delete_file(temp);
    free(image);
    return op_failed;
  }
  if (dos_replace(temp, path) != 0) {
    if (new_lock >= 0) close_handle(new_lock);
    delete_file(temp);
    free(image);
    // The backup may now be the report's own file under a second name: what lies under
    // the report's name is unchanged, so it is read again before the next comparison.
    forget_disk_image();
    return op_failed;
  }
  unreadable_kept_path[0] = 0;
  if (new_lock >= 0) {
    if (report_lock_handle >= 0) dos_close(report_lock_handle);
    report_lock_handle = new_lock;
    snprintf(report_lock_path, sizeof report_lock_path, "%s", path);
  }
  forget_disk_image();
  disk_image = image;
  disk_image_size = size;
  disk_file_whole = 1;
  disk_image_known = 1;
  snprintf(disk_image_path, sizeof disk_image_path, "%s", path);
  dos_stamp(path, &disk_image_stamp);
  if (backup_skipped) say_backup_skipped(path);
  // The final save lets go of the field buffers; the values stay where unloading puts
  // them, so that nothing is lost if the program goes on after all.
  if (final_save == save_final) unload_all_screens();
  return op_done;
}

// The steps of read_report after the file is open.
op_result read_report_stream(ReportStream* in) {
  memset(&loaded_header, 0, sizeof loaded_header);
  report_check_sum = 0;
  ReportHeader h;
  if (!stream_read(in, &h, sizeof h)) return op_failed;   // too short: nothing of it is kept
  loaded_header = h;
  if (memcmp(h.tag, report_tag, sizeof h.tag) != 0) return op_failed;
  ConversionNode* list = conversion_list(h.version, report_version, report_conversion_table);
  if (h.version != report_version && !list) return op_failed;
  op_result result = op_failed;
  uint8_t mark = 0;
  if (stream_get(in, &mark) && mark == report_eof_mark) {
    in->insert = list;
    in->summing = 1;
    result = op_done;
    for (int s = 0; load_table[s].fields; s++) {
      print_at(12, 54, 9, "%3d", s);
      if (!read_screen_values(in, load_table[s].fields, s)) {
        unload_all_screens();
        result = op_failed;
        break;
      }
    }
    report_check_sum = in->sum;
  }
  free_conversion_list(list);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Names and paths

int is_defaults_report(const char* name) { return strncasecmp(name, "DEFAULTS", 8) == 0; }

void report_base_name(char* out) {
  size_t n = strcspn(report_file_name, ".");
  if (n > 12) n = 12;
  memcpy(out, report_file_name, n);
  out[n] = 0;
}

void report_ext_with(char* out, char letter) {
  size_t n = session ? strnlen(session->ReportExt, 3) : 0;
  if (n) memcpy(out, session->ReportExt, n);
  out[n] = 0;
  if (n > 0) out[n - 1] = letter;
}

void build_entry_path(char* out, int slot, const char* name) {
  char drive[4] = "", dir[65] = "";
  if (session) {
    const PathEntry& p = session->paths[slot];
    snprintf(drive, sizeof drive, "%.*s", int(strnlen(p.drive, sizeof p.drive)), p.drive);
    snprintf(dir, sizeof dir, "%.*s", int(strnlen(p.dir, sizeof p.dir)), p.dir);
  }
  build_path(out, drive, dir, name);
}

void build_report_path(char* out) { report_dir_path(out, report_file_name); }

void build_backup_path(char* out, const char* report_path) {
  char ext[4];
  report_ext_with(ext, 'K');
  // The dot of the file name, not of a folder on the way to it: the backup lies beside
  // its report.
  const char* name = report_path;
  for (const char* p = report_path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  const char* dot = strchr(name, '.');
  int base = dot ? int(dot - report_path) : int(strlen(report_path));
  snprintf(out, 80, "%.*s.%s", base, report_path, ext);
}

void build_temp_path(char* out, const char* path) {
  snprintf(out, 80, "%s", path);
  char* name = out;
  for (char* p = out; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  char* dot = strchr(name, '.');
  if (dot && dot[1]) {
    dot[1] = '$';
  } else if (dot) {
    strncat(out, "$", 79 - strlen(out));
  } else {
    strncat(out, ".$", 79 - strlen(out));
  }
}

// ---------------------------------------------------------------------------------------
// Conversion lists

ConversionNode* conversion_list(int old_version, int current_version, const ConversionRow* table) {
  int first = 0;
  while (table[first].version && table[first].version < old_version) first++;
  if (!table[first].version || table[first].version != old_version) return nullptr;
  ConversionNode* list = nullptr;
  for (int r = first; table[r].version && table[r].version < current_version; r++) {
    uint32_t index = table[r].index;
    for (int w = table[r].version; w < current_version; w++) {
      uint32_t before = index;
      for (int k = 0; table[k].version; k++)
        if (table[k].version == w && table[k].index < before) index += table[k].count;
    }
    ConversionNode* node = static_cast<ConversionNode*>(malloc(sizeof(ConversionNode)));
    if (!node) {
      free_conversion_list(list);
      return nullptr;
    }
    node->index = uint16_t(index);
    node->count = table[r].count;
    ConversionNode** at = &list;
    while (*at && (*at)->index < node->index) at = &(*at)->next;
    node->next = *at;
    *at = node;
  }
  return list;
}

void free_conversion_list(ConversionNode* list) {
  while (list) {
    ConversionNode* next = list->next;
    free(list);
    list = next;
  }
}

// ---------------------------------------------------------------------------------------
// Reading and opening

op_result read_report(const char* path) {
  if (!scratch_area) init_work_buffers();
  int locked = locked_report_handle(path);
  long h = locked >= 0 ? (dos_seek(locked, 0, 0) == 0 ? locked : -1) : dos_open(path, dos_open_read);
  if (h < 0) {
    memset(&loaded_header, 0, sizeof loaded_header);
    report_check_sum = 0;
    return op_failed;
  }
  ReportStream in;
  stream_over_file(&in, int(h));
  stream_limit(&in, report_max_size());
  op_result result = read_report_stream(&in);
  if (h != locked) dos_close(int(h));
  return result;
}

op_result read_report_bytes(const uint8_t* data, size_t size) {
  if (!scratch_area) init_work_buffers();
  ReportStream in;
  stream_over_memory(&in, data, size);
  return read_report_stream(&in);
}

bool open_report(const char* path) {
  memset(person_numbers, 0, sizeof person_numbers);
  unreadable_kept_path[0] = 0;
  const op_result read = read_report(path);
  report_open = 1;
  if (read == op_done) {
    if (check_byte_of(report_check_sum) != loaded_header.check) return true;
    memcpy(person_numbers, loaded_header.person, sizeof person_numbers);
    report_position_services.restore(
        ReportPosition{loaded_header.menu, loaded_header.section, loaded_header.page});
    return true;
  }
  if (loaded_header.version != report_version &&
      memcmp(loaded_header.tag, report_tag, sizeof loaded_header.tag) == 0) {
    char text[64];
    char ext[4];
    snprintf(ext, sizeof ext, "%.3s", session ? session->ReportExt : "");
    snprintf(text, sizeof text, "First Run Maint to Convert Old %s File.", ext);
    exit_with_message(1, text);
  }
  // A file is there that is no report of this form: it opens as a new report, and the
  // first save moves the file aside (the program tells the user where) so nothing is lost.
  if (file_size(path) > 0) build_kept_path(unreadable_kept_path, path);
  // A new report: nothing of another file's header is carried into it.
  memset(&loaded_header, 0, sizeof loaded_header);
  memcpy(loaded_header.tag, report_tag, sizeof loaded_header.tag);
  loaded_header.version = report_version;
  init_all_screens();
  return false;
}

// ---------------------------------------------------------------------------------------
// Saving

const char* unreadable_report_kept_path(void) { return unreadable_kept_path; }

op_result save_report(const char* path, int final_save) { return save_report_file(path, final_save, 0); }

op_result save_report_with_backup(const char* path, int final_save) {
  return save_report_file(path, final_save, session && session->KeepBackup);
}

// ---------------------------------------------------------------------------------------
// The lock of a report open for editing

int lock_report(const char* path) {
  report_lock_wanted = 1;
  if (report_lock_handle >= 0) return 1;
  long h = open_locked(path);
  if (h == -1) return 0;
  if (h == -dos_err_access_denied) return -1;
  if (h >= 0) {
    report_lock_handle = int(h);
    snprintf(report_lock_path, sizeof report_lock_path, "%s", path);
  }
  return 1;   // a new report is locked at its first save
}

void stop_report_in_use(void) {
  leave_next_command(session && session->StartupOnExit ? "starlo.exe" : "fylo.exe");
  char text[96];
  snprintf(text, sizeof text, "Report %.40s Is In Use at Another Workstation.", report_file_name);
  exit_with_message(1, text);
}

// ---------------------------------------------------------------------------------------
// Work files

void init_work_files(int check) {
  init_work_buffers();
  for (int a = 0; addendum_sections[a].identity; a++) {
    addendum_sections[a].first_line = -1;
    addendum_sections[a].resident = 0;
  }
  setup_expanded_memory(1);

  if (addenda_need_swap()) {
    free_pool_block();
    uint8_t* block = static_cast<uint8_t*>(malloc(addendum_group_size));
    if (!block) {
      char text[96];
      snprintf(text, sizeof text, "\a\r\nMemory allocation error.\r\n_fmalloc()=%u, size=%u\n", 0u,
               unsigned(addendum_group_size));
      exit_with_message(8, text);
    }
    pool_block = block;
    point_pool_at(block);
    reset_line_pool();
  }

  if (screens_need_swap()) {
    uint32_t offset = 0;
    for (int s = 0; load_table[s].fields; s++) {
      load_table[s].swap_offset = offset;
      offset += screen_swap_size(s);
    }
  }
  if (addenda_need_swap())
    for (int a = 0; addendum_sections[a].identity; a++)
      addendum_sections[a].swap_offset = uint32_t(addendum_sections[a].group - 1) * addendum_group_size;

  // The swap files in TEMP when it has room for them.
  screen_swap_path[0] = addendum_swap_path[0] = 0;
  screen_swap_in_temp = addendum_swap_in_temp = 0;
  char temp[80];
  temp_directory(temp, sizeof temp);
  char name[13];
  if (temp[0]) {
    if (screens_need_swap()) {
      swap_name(name, ".S$$");
      join_path(screen_swap_path, temp, name);
      if (create_zero_file(screen_swap_path, screen_swap_total(), &screen_swap_handle) == 1)
        screen_swap_in_temp = 1;
      else screen_swap_path[0] = 0;
    }
    if (addenda_need_swap()) {
      swap_name(name, ".A$$");
      join_path(addendum_swap_path, temp, name);
      if (create_zero_file(addendum_swap_path, addendum_swap_total(), &addendum_swap_handle) == 1)
        addendum_swap_in_temp = 1;
      else addendum_swap_path[0] = 0;
    }
  }

  char report_path[80];
  build_report_path(report_path);
  check_disk_space(check, report_path);

  // The others beside the report.
  if (screens_need_swap() && !screen_swap_in_temp) {
    swap_name(name, ".S$$");
    report_dir_path(screen_swap_path, name);
    int r = create_zero_file(screen_swap_path, screen_swap_total(), &screen_swap_handle);
    if (r == -2) {   // another session's: it is not ours to delete
      screen_swap_path[0] = 0;
      delete_swap_files();
      stop_report_in_use();
    }
    if (r == 0) {
      screen_swap_path[0] = 0;
      exit_with_message(255, "Unable to Create Report Swap File.");
    }
  }
  if (addenda_need_swap() && !addendum_swap_in_temp) {
    swap_name(name, ".A$$");
    report_dir_path(addendum_swap_path, name);
    int r = create_zero_file(addendum_swap_path, addendum_swap_total(), &addendum_swap_handle);
    if (r == -2) {
      addendum_swap_path[0] = 0;
      delete_swap_files();
      stop_report_in_use();
    }
    if (r == 0) {
      addendum_swap_path[0] = 0;
      delete_swap_files();
      exit_with_message(255, "Unable to Create AW Swap File.");
    }
  }

  // Every addendum group starts empty in its place.
  for (int g = 1; g <= highest_addendum_group(); g++) {
    int first = 0;
    while (addendum_sections[first].identity && addendum_sections[first].group != g) first++;
    if (!addendum_sections[first].identity) continue;
    // A group in expanded memory is emptied without writing its lines.
    if (addendum_sections[first].expanded_handle != -1 && map_addendum_pages(first)) empty_line_pool();
    else reset_line_pool();
    addendum_sections[first].resident = 1;
    // An empty group that cannot be written leaves a slot that would read as garbage.
    if (write_resident_group() != op_done) {
      delete_swap_files();
      exit_with_message(255, "Unable to Create AW Swap File.");
    }
    addendum_sections[first].resident = 0;
  }
}

void free_work_files(void) {
  free_work_buffers();
  release_expanded_memory();
  free_pool_block();
}

// Deleted before their handles are closed, so that no other process can take a swap
// file over between the two.
void delete_swap_files(void) {
  if (screen_swap_path[0]) delete_file(screen_swap_path);
  if (addendum_swap_path[0]) delete_file(addendum_swap_path);
  screen_swap_path[0] = addendum_swap_path[0] = 0;
  for (int* h : {&screen_swap_handle, &addendum_swap_handle})
    if (*h >= 0) {
      dos_close(*h);
      *h = -1;
    }
}
