// Drives and paths, the DOS file-handle family, find first/next, shared network drives
// and the shared-file lock kept in the hidden attribute, free disk space.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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

// The file-handle family: *ok is 1 when DOS reported success, else 0; the result is
// what DOS returned: a handle, a count or a position, or the DOS error code (2, 5, ...).
long file_create_shared(uint8_t* ok, const char* path);   // hidden on a shared drive
long file_create(uint8_t* ok, const char* path);
long file_open(uint8_t* ok, const char* path);            // read and write
long file_close(uint8_t* ok, int handle);
long file_read(uint8_t* ok, int handle, void* buffer, unsigned count);
// A count of 0 writes nothing and reports success with 0: it never cuts the file.
long file_write(uint8_t* ok, int handle, const void* buffer, unsigned count);
long file_read_far(uint8_t* ok, int handle, void* buffer, unsigned count);
long file_write_far(uint8_t* ok, int handle, const void* buffer, unsigned count);
long file_seek(uint8_t* ok, int handle, long offset, int mode);   // 0 start, 1 here, 2 end
long file_truncate(uint8_t* ok, int handle, long offset);         // cuts the file there
long file_delete(uint8_t* ok, const char* path);

// The whole file, read only, into *data. 0, with *data empty, when it cannot be opened,
// a read fails or it holds more than most bytes: a part of a file is never taken for all
// of it.
int read_whole_file(const char* path, std::string* data, size_t most = SIZE_MAX);
// 1 when path names a file (hidden, system and read-only ones too); 0 for a directory and
// for whatever DOS cannot find or reach.
int file_exists(const char* path);

// Names (13 bytes) of the files matching pattern, hidden ones included; 0 and an empty
// name when there is no (further) match.
int find_first_file(const char* pattern, char* name);
int find_next_file(char* name);

// Non-zero for a network drive, or a drive whose query DOS rejects (its error code).
int is_remote_drive(int letter);
int drive_supports_locking(int letter);
int is_shared_drive(int letter);   // remote and able to lock
// The lock is the file's hidden attribute, tested and set while the file is held open
// with reading and writing denied to others. On a drive that is not shared: 1 when the
// file exists. lock_shared_file answers 0 when another workstation holds the lock.
int lock_shared_file(const char* path);
int unlock_shared_file(const char* path);

// The DOS error code plus 1 recorded by the critical-error handler, 0 when none; the
// lock helpers clear it before their DOS calls and take a non-zero value as failure.
extern volatile int critical_error_code;
void install_critical_error_hook(void);
void remove_critical_error_hook(void);
// What the handler does for a critical error: record it and answer "fail" (3).
int critical_error_handler(int dos_error);
