// Drives and paths, the DOS file-handle family, find first/next, shared network drives
// and the shared-file lock kept in the hidden attribute, free disk space.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/result.h"

int get_drive(void);          // current drive, 0 = A
void set_drive(int drive);

// result (80 bytes) = drive + directory + name. "0:" as drive or directory stands for
// the MASPATH entry's; an empty drive is the current drive ("C:"), an empty directory
// that drive's current directory with a trailing backslash ("\REPORTS\"). Longer
// results are cut at 79 characters.
constexpr int path_size = 80;
char* build_path(char* result, const char* drive, const char* directory, const char* name);

// Free bytes of drive letter (any case); free_disk_unknown for a letter outside A-Z or a
// drive DOS rejects.
constexpr uint32_t free_disk_unknown = 0xFFFFFFFF;
uint32_t free_disk_bytes(int letter);

// The file-handle family: op_done when DOS reported success, op_failed when not (the
// DOS error stays here); the handle, count or position through the last pointer.
op_result file_create_shared(const char* path, int* handle);   // hidden on a shared drive
op_result file_create(const char* path, int* handle);
op_result file_open(const char* path, int* handle);            // read and write
op_result file_close(int handle);
// *got is the count read: fewer than count at the end of the file.
op_result file_read(int handle, void* buffer, unsigned count, unsigned* got);
// op_done only when all count bytes were written. A count of 0 writes nothing and is
// done: it never cuts the file.
op_result file_write(int handle, const void* buffer, unsigned count);
op_result file_read_far(int handle, void* buffer, unsigned count, unsigned* got);
op_result file_write_far(int handle, const void* buffer, unsigned count);
// mode 0 from the start, 1 from here, 2 from the end; *position (when given) the new one.
op_result file_seek(int handle, long offset, int mode, long* position);
op_result file_truncate(int handle, long offset);   // cuts the file there
op_result file_delete(const char* path);

// The whole file, read only, into *data. op_failed, with *data empty, when it cannot be
// opened, a read fails or it holds more than most bytes: a part of a file is never taken
// for all of it.
op_result read_whole_file(const char* path, std::string* data, size_t most = SIZE_MAX);
// Whether path names a file (hidden, system and read-only ones too); false for a
// directory and for whatever DOS cannot find or reach.
bool file_exists(const char* path);

// Names (13 bytes) of the files matching pattern, hidden ones included; 0 and an empty
// name when there is no (further) match.
int find_first_file(const char* pattern, char* name);
int find_next_file(char* name);

// True for a network drive, or a drive whose query DOS rejects.
bool is_remote_drive(int letter);
bool drive_supports_locking(int letter);
bool is_shared_drive(int letter);   // remote and able to lock
// The lock is the file's hidden attribute, tested and set while the file is held open
// with reading and writing denied to others. On a drive that is not shared: op_done
// when the file exists. lock_shared_file answers op_failed when another workstation
// holds the lock.
op_result lock_shared_file(const char* path);
op_result unlock_shared_file(const char* path);

// The DOS error code plus 1 recorded by the critical-error handler, 0 when none; the
// lock helpers clear it before their DOS calls and take a non-zero value as failure.
extern volatile int critical_error_code;
void install_critical_error_hook(void);
void remove_critical_error_hook(void);
// What the handler does for a critical error: record it and answer "fail" (3).
int critical_error_handler(int dos_error);
