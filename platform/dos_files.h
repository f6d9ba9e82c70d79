// The DOS file namespace over host directories. KAVIR_DRIVE_<L> names the host directory
// of drive L:. Paths use drive letters and backslashes and resolve case-insensitively.
// Every operation returns the DOS result on success (a handle, a count, a position, 0)
// and the negated DOS error code on failure (-2 file not found, -3 path not found,
// -4 too many open files, -5 access denied, -6 invalid handle, -15 invalid drive,
// -18 no more files, -33 lock violation, -80 file exists).
// The device names PRN, LPT1-LPT3, COM1, COM2, AUX (KAVIR_DEV_<NAME>: a host file that is
// appended to, or "|command" for a pipe) and CON (the terminal) open in any directory.
// Handles 0-4 are the standard ones, as in DOS.
#pragma once
#include <cstdint>
#include <string>

enum dos_error : int {
  dos_err_invalid_function = 1, dos_err_file_not_found = 2, dos_err_path_not_found = 3,
  dos_err_too_many_files = 4, dos_err_access_denied = 5, dos_err_invalid_handle = 6,
  dos_err_not_enough_memory = 8, dos_err_invalid_format = 11, dos_err_invalid_access = 12,
  dos_err_invalid_drive = 15, dos_err_current_directory = 16, dos_err_not_same_device = 17,
  dos_err_no_more_files = 18, dos_err_write_fault = 29, dos_err_sharing_violation = 32,
  dos_err_lock_violation = 33, dos_err_disk_full = 39, dos_err_file_exists = 80,
};

enum dos_attr : uint8_t {
  dos_attr_readonly = 0x01, dos_attr_hidden = 0x02, dos_attr_system = 0x04,
  dos_attr_volume = 0x08, dos_attr_directory = 0x10, dos_attr_archive = 0x20,
};

// Open modes as DOS takes them: access in bits 0-2, sharing in bits 4-6.
enum dos_open_mode : uint8_t {
  dos_open_read = 0x00, dos_open_write = 0x01, dos_open_read_write = 0x02,
  dos_share_compat = 0x00, dos_deny_all = 0x10, dos_deny_write = 0x20,
  dos_deny_read = 0x30, dos_deny_none = 0x40,
};

uint16_t dos_version(void);             // major in the low byte, minor in the high: 5.0

int dos_get_drive(void);                // current drive, 0 = A
long dos_set_drive(int drive);          // 0 = A; returns the number of drives
// Current directory of a drive (0 = current, 1 = A) without drive and leading
// backslash, as DOS gives it ("" at the root, "REPORTS\\2000").
long dos_get_cwd(int drive, char* buf, int size);
long dos_chdir(const char* path);
long dos_mkdir(const char* path);
long dos_rmdir(const char* path);

long dos_create(const char* path, uint8_t attr);   // create or cut to 0; opened read-write
long dos_create_new(const char* path, uint8_t attr); // fails with -80 when it exists
// Creates a unique file in the directory path (which ends in a backslash or is a drive
// "X:"), appending the generated name to path (buffer of at least 80 bytes).
long dos_create_temp(char* path, uint8_t attr);
long dos_open(const char* path, uint8_t mode);
long dos_close(int handle);
long dos_read(int handle, void* buf, unsigned count);
// Writes count bytes; a count of 0 cuts the file at the current position, as DOS does.
long dos_write(int handle, const void* buf, unsigned count);
long dos_seek(int handle, long offset, int whence);   // 0 start, 1 current, 2 end
long dos_commit(int handle);                           // flush to the disk
long dos_delete(const char* path);
long dos_rename(const char* from, const char* to);
long dos_get_attr(const char* path);
long dos_set_attr(const char* path, uint8_t attr);
long dos_lock(int handle, long offset, long length);
long dos_unlock(int handle, long offset, long length);
// File date and time of an open file, DOS packed form (date in the high 16 bits).
long dos_get_file_time(int handle);

// Disk free space: sectors per cluster, available clusters, bytes per sector, total
// clusters; an unmapped drive gives 0xFFFF sectors per cluster, as DOS does.
struct dos_disk_free { uint16_t sectors_per_cluster, available_clusters,
                       bytes_per_sector, total_clusters; };
void dos_get_disk_free(int drive, dos_disk_free* out);   // drive 0 = current, 1 = A

// Device control, function 9 (is a drive remote): the device attribute word, bit 12
// set for a network drive (KAVIR_REMOTE_DRIVES); -15 for an unmapped drive.
long dos_ioctl_remote(int drive);                          // drive 0 = current, 1 = A

// Find first / next, with the DOS disk transfer area layout.
#pragma pack(push, 1)
struct dos_find_data {
  uint8_t reserved[21];   // search state
  uint8_t attr;
  uint16_t time, date;
  uint32_t size;
  char name[13];          // 8.3, upper case as DOS shows it
};
#pragma pack(pop)
static_assert(sizeof(dos_find_data) == 43);
long dos_find_first(const char* pattern, uint8_t attr_mask, dos_find_data* dta);
long dos_find_next(dos_find_data* dta);

// Date and time (KAVIR_DATE = YYYY-MM-DD and KAVIR_TIME = HH:MM:SS fix them for tests).
void dos_get_date(int* year, int* month, int* day, int* weekday);
void dos_get_time(int* hour, int* minute, int* second, int* hundredths);

// The host path a DOS path stands for (for the launcher and tests); the negated DOS
// error when the drive is unmapped or a directory on the way is missing.
long dos_host_path(const char* dos_path, std::string* host);

// Runs a program: the DOS path resolves through the drives (any case, with or without
// ".EXE" or ".COM"); the tail is split into arguments. The terminal is given to the
// child and taken back after. Returns the child's exit code, or the negated DOS error.
long dos_exec(const char* program, const char* tail);
// The command interpreter (COMSPEC): runs the command line through the host shell.
long dos_exec_shell(const char* command);
