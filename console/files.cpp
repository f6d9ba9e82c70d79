/*
 * Wraps the raw DOS calls, whose negative results stand for errors, into op_result answers, names
 * and flags, and builds paths from drive, directory and name parts. Most file helpers pass a
 * call's result through dos_value or dos_done, so callers learn that a call failed but not why.
 * The shared-drive functions stack up: a remote query and a locking probe together decide whether
 * locking a file works on its hidden attribute or merely checks that it exists. The two find
 * functions share one search area, so a new search replaces the one in progress.
 */
#include "console/files.h"

#include <cstring>

#include "console/session_block.h"
#include "console/strings.h"
#include "platform/dos_files.h"

volatile int critical_error_code = 0;

namespace {

// Success flag and DOS return from a host-layer result (negated DOS error on failure).
// A DOS call's answer (a value, or a negated error code) as the file helpers give it.
op_result dos_done(long result) { return result >= 0 ? op_done : op_failed; }
template <typename T>
op_result dos_value(long result, T* value) {
  if (result < 0) return op_failed;
  if (value) *value = static_cast<T>(result);
  return op_done;
}

int dos_major(void) { return dos_version() & 0xFF; }

// A string field of the session block, which the launcher may fill to the last byte.
template <size_t size>
void copy_field(char (&out)[size + 1], const char (&field)[size]) {
  // A full field has no terminator, hence the bounded length and the extra byte in out.
  const size_t length = strnlen(field, size);
  std::memcpy(out, field, length);
  out[length] = '\0';
}

// Appends to an 80-byte path buffer, cutting what would not fit.
void append_bounded(char* path, size_t* used, const char* text) {
  while (*text && *used < path_size - 1) path[(*used)++] = *text++;
  path[*used] = '\0';
}

dos_find_data find_area;   // the disk transfer area of find first / next

// Both find calls end here. The name is copied out because the next search step reuses find_area;
// 13 bytes hold an 8.3 name and its terminator.
int copy_found_name(long result, char* name) {
  if (result < 0) {
    name[0] = '\0';
    return 0;
  }
  std::memcpy(name, find_area.name, sizeof find_area.name);
  name[sizeof find_area.name - 1] = '\0';
  return 1;
}

op_result change_shared_lock(const char* path, bool lock) {
  if (dos_major() < 3) return op_done;
  // Without real locking the attribute stays untouched, and lock and unlock both come down to an
  // existence test.
  if (!is_shared_drive(static_cast<unsigned char>(path[0]))) return dos_get_attr(path) >= 0 ? op_done : op_failed;

  long handle = -1;
  // Other open errors, such as another station holding the file at this moment, are tried again at
  // once, up to ten times; a missing file ends the loop early.
  for (int attempt = 0; attempt < 10; ++attempt) {
    critical_error_code = 0;
    handle = dos_open(path, dos_open_read_write | dos_deny_all);
    if (handle == -dos_err_access_denied) return op_done;
    if (critical_error_code) {
      if (handle >= 0) dos_close(static_cast<int>(handle));
      return op_failed;
    }
    if (handle == -dos_err_file_not_found) return op_failed;
    if (handle >= 0) break;
  }
  if (handle < 0) return op_failed;

  critical_error_code = 0;
  const long attr = dos_get_attr(path);
  // A hidden file is already locked, so a second lock fails. Unlocking skips that test and also
  // succeeds on a file that is not hidden.
  if (attr < 0 || critical_error_code || (lock && (attr & dos_attr_hidden))) {
    dos_close(static_cast<int>(handle));
    return op_failed;
  }
  dos_close(static_cast<int>(handle));
  // Only the hidden bit (0x02) changes: 0x21 becomes 0x23 on locking and 0x21 again on unlocking.
  const uint8_t changed = static_cast<uint8_t>(lock ? attr | dos_attr_hidden : attr & ~dos_attr_hidden);
  if (dos_set_attr(path, changed) < 0 || critical_error_code) return op_failed;
  return op_done;
}

}  // namespace

int get_drive(void) { return dos_get_drive(); }

void set_drive(int drive) { dos_set_drive(drive); }

char* build_path(char* result, const char* drive, const char* directory, const char* name) {
  char master_drive[sizeof(PathEntry::drive) + 1] = "";
  char master_dir[sizeof(PathEntry::dir) + 1] = "";
  // Without a session both master parts stay empty, so "0:" falls back to the current drive and
  // directory.
  if (session != nullptr) {
    copy_field(master_drive, session->paths[MASPATH].drive);
    copy_field(master_dir, session->paths[MASPATH].dir);
  }

  char drive_part[3] = "";
  if (std::strcmp(drive, "0:") == 0) drive = master_drive;
  if (drive[0] == '\0') {
    drive_part[0] = static_cast<char>('A' + dos_get_drive());
    drive_part[1] = ':';
    drive = drive_part;
  }

  char current[path_size] = "";
  if (std::strcmp(directory, "0:") == 0) directory = master_dir;
  if (directory[0] == '\0') {
    // The current directory of the drive the result starts with.
    const int remembered = dos_get_drive();
    // dos_get_cwd(0) answers for the current drive, so the wanted one is made current for the call
    // and the old one restored after it. "c:" gives 'C' - 'A' = 2.
    dos_set_drive(char_upper(static_cast<unsigned char>(drive[0])) - 'A');
    // Two bytes short of a path, leaving room for both backslashes: 1 + 77 + 1 = 79 characters.
    char cwd[path_size - 2] = "";
    if (dos_get_cwd(0, cwd, sizeof cwd) < 0) cwd[0] = '\0';
    dos_set_drive(remembered);
    size_t used = 0;
    append_bounded(current, &used, "\\");
    append_bounded(current, &used, cwd);
    // DOS gives the directory without a leading backslash, and the root as an empty string:
    // "REPORTS" becomes "\REPORTS\", while the root stays a single "\".
    if (current[used - 1] != '\\') append_bounded(current, &used, "\\");
    directory = current;
  }

  // Built aside, so that the result buffer may also hold one of the parts.
  char built[path_size] = "";
  size_t used = 0;
  append_bounded(built, &used, drive);
  append_bounded(built, &used, directory);
  append_bounded(built, &used, name);
  std::memcpy(result, built, used + 1);
  return result;
}

uint32_t free_disk_bytes(int letter) {
  letter = char_upper(letter);
  if (letter < 'A' || letter > 'Z') return free_disk_unknown;
  dos_disk_free space{};
  // This call counts drives from 1, as 0 would mean the current one: 'C' (67) - 64 = 3.
  dos_get_disk_free(letter - 64, &space);
  if (space.sectors_per_cluster == 0xFFFF) return free_disk_unknown;
  // The cast makes the product unsigned from the start: 8 sectors * 10000 clusters * 512 bytes =
  // 40960000.
  return static_cast<uint32_t>(space.sectors_per_cluster) * space.available_clusters *
         space.bytes_per_sector;
}

// On a shared drive the new file is born hidden, that is, already locked; unlock_shared_file
// releases it.
op_result file_create_shared(const char* path, int* handle) {
  const uint8_t attr = is_shared_drive(static_cast<unsigned char>(path[0])) ? dos_attr_hidden : 0;
  return dos_value(dos_create(path, attr), handle);
}

op_result file_create(const char* path, int* handle) { return dos_value(dos_create(path, 0), handle); }

op_result file_open(const char* path, int* handle) {
  return dos_value(dos_open(path, dos_open_read_write), handle);
}

op_result file_close(int handle) { return dos_done(dos_close(handle)); }

op_result file_read(int handle, void* buffer, unsigned count, unsigned* got) {
  return dos_value(dos_read(handle, buffer, count), got);
}

op_result file_write(int handle, const void* buffer, unsigned count) {
  if (count == 0) return op_done;   // DOS would cut the file here
  const long written = dos_write(handle, buffer, count);
  // A full disk is no DOS error but a short count, so the count itself is compared.
  return written == long(count) ? op_done : op_failed;
}

op_result file_read_far(int handle, void* buffer, unsigned count, unsigned* got) {
  return file_read(handle, buffer, count, got);
}

op_result file_write_far(int handle, const void* buffer, unsigned count) {
  return file_write(handle, buffer, count);
}

op_result file_seek(int handle, long offset, int mode, long* position) {
  return dos_value(dos_seek(handle, offset, mode), position);
}

// Writing zero bytes makes DOS end the file at the current position, so the seek must come first.
// It calls dos_write directly because file_write ignores a zero count.
op_result file_truncate(int handle, long offset) {
  if (dos_seek(handle, offset, 0) < 0) return op_failed;
  return dos_done(dos_write(handle, "", 0));
}

op_result file_delete(const char* path) { return dos_done(dos_delete(path)); }

op_result read_whole_file(const char* path, std::string* data, size_t most) {
  data->clear();
  const long handle = dos_open(path, dos_open_read);
  if (handle < 0) return op_failed;
  char chunk[4096];
  long got = 0;
  // The size is tested before each read, so an oversized file is noticed within one chunk: with
  // most = 5000 the data grows to 4096, then up to 8192, and the loop stops. At exactly most bytes
  // one more read checks that nothing follows.
  while (data->size() <= most && (got = dos_read(static_cast<int>(handle), chunk, sizeof chunk)) > 0)
    data->append(chunk, static_cast<size_t>(got));
  dos_close(static_cast<int>(handle));
  if (got < 0 || data->size() > most) {
    data->clear();
    return op_failed;
  }
  return op_done;
}

bool file_exists(const char* path) {
  const long attributes = dos_get_attr(path);
  return attributes >= 0 && !(attributes & dos_attr_directory);
}

int find_first_file(const char* pattern, char* name) {
  // Directories and volume labels are left out of the mask, so they never appear among the names.
  constexpr uint8_t mask = dos_attr_readonly | dos_attr_hidden | dos_attr_system | dos_attr_archive;
  return copy_found_name(dos_find_first(pattern, mask, &find_area), name);
}

int find_next_file(char* name) { return copy_found_name(dos_find_next(&find_area), name); }

bool is_remote_drive(int letter) {
  if (dos_major() < 3) return false;
  const long attributes = dos_ioctl_remote(char_upper(letter) - 64);
  if (attributes < 0) return true;
  // Bit 12 of the device word marks a remote drive: 0x1000 >> 12 = 1.
  return (attributes >> 12) & 1;
}

// Finds out by trying: creates a temporary file in the drive's current directory, locks its first
// byte, then removes the file. dos_create_temp completes path with the name it chose, which the
// delete needs.
bool drive_supports_locking(int letter) {
  if (dos_major() < 3) return false;
  char path[path_size] = {static_cast<char>(letter), ':', '\0'};
  critical_error_code = 0;
  const long handle = dos_create_temp(path, 0);
  // A refusal without a critical error still counts as able to lock.
  if (handle < 0) return handle == -dos_err_access_denied && critical_error_code == 0;
  const bool locked = dos_lock(static_cast<int>(handle), 0, 1) >= 0;
  if (locked) dos_unlock(static_cast<int>(handle), 0, 1);
  dos_close(static_cast<int>(handle));
  dos_delete(path);
  return locked;
}

// The remote test comes first, so a local drive is spared the temporary file; on a remote one
// every call creates and deletes it.
bool is_shared_drive(int letter) { return is_remote_drive(letter) && drive_supports_locking(letter); }

op_result lock_shared_file(const char* path) { return change_shared_lock(path, true); }

op_result unlock_shared_file(const char* path) { return change_shared_lock(path, false); }

// The host layer reports every drive failure as a plain DOS error, so no critical error
// reaches this library: installing and removing the handler changes nothing, and
// critical_error_code stays 0 unless critical_error_handler is called.
void install_critical_error_hook(void) {}
void remove_critical_error_hook(void) {}

int critical_error_handler(int dos_error) {
  // Adding 1 keeps error 0 apart from "none": error 2 is stored as 3.
  critical_error_code = (dos_error & 0xFF) + 1;
  return 3;
}
