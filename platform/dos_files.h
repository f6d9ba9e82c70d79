// The DOS file namespace over host directories. KAVIR_DRIVE_<L> names the host directory
// of drive L: (read by files_init; a variable naming no directory leaves the drive
// unmapped, which is the invalid drive). Paths take a drive letter, backslashes or
// slashes, "." and ".." (the root's parent is the root) and resolve component by
// component, case-insensitively; a new file or directory keeps the case it is given.
// Names are not cut to 8.3 on lookup, but find shows only host names that are 8.3.
// Each drive has its current directory; at start the current drive and directory are
// those holding the host working directory when it lies inside a drive, else C:\.
// Every operation returns the DOS result on success (a handle, a count, a position, 0)
// and the negated DOS error code on failure (-2 file not found, -3 path not found,
// -4 too many open files, -5 access denied, -6 invalid handle, -15 invalid drive,
// -18 no more files, -33 lock violation, -80 file exists).
// Read-only is the owner write permission of the host file (checked by us, so it holds
// for root too); hidden, system and archive live in the user.DOSATTRIB extended
// attribute as the text "0x%x", or in a sidecar ".<name>.dosattr" where the filesystem
// refuses extended attributes; a file with neither has the archive bit alone.
//
// Devices, in any directory (which must exist) and with any extension, in any case:
//   CON   the terminal (terminal_write); reading takes the host standard input
//   NUL   takes everything, gives nothing
//   PRN = LPT1, LPT2, LPT3, AUX = COM1, COM2: KAVIR_DEV_<NAME> (either name of the pair
//         counts) is a host file that is appended to, or "|command", run through
//         /bin/sh with the bytes on its input and its own output kept for
//         dos_command_output (never shown), started at open and waited for at close. A command that fails (ends with a non-zero
//         code or by a signal) makes the close fail with -29 (write fault), and a write
//         to a command that has gone is -29 too. Unset, the device appends to
//         $TMPDIR/kavir-<NAME>.txt (/tmp without TMPDIR), NAME being PRN, LPT2, LPT3,
//         AUX or COM2.
// Symbolic links: the drives are the whole DOS world, so a link on the way to a file that
// leads out of every mapped drive (or to nothing) is access denied (-5), for reading
// too. Creating a file at a link's name takes the link away and makes a new file there;
// delete, rename and replace act on a link itself. Nothing is written through a link.
// Handles 0-4 are the standard ones, as in DOS: 0-2 CON, 3 AUX, 4 PRN. The table has 20
// handles (the DOS default); the lowest free one is given out.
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

// Open modes as DOS takes them: access in bits 0-2, sharing in bits 4-6 (another value
// is -12). A sharing clash with another handle, of this process or another, is -5 as
// under SHARE; compatibility mode shares as deny-none. Create shares as compatibility
// mode and cuts the file only when no other handle denies writing.
enum dos_open_mode : uint8_t {
  dos_open_read = 0x00, dos_open_write = 0x01, dos_open_read_write = 0x02,
  dos_share_compat = 0x00, dos_deny_all = 0x10, dos_deny_write = 0x20,
  dos_deny_read = 0x30, dos_deny_none = 0x40,
};

uint16_t dos_version(void);             // major in the low byte, minor in the high: 5.0

int dos_get_drive(void);                // current drive, 0 = A
// 0 = A; returns the number of drive letters (26). An unmapped drive leaves the
// current drive as it was, as DOS does.
long dos_set_drive(int drive);
// Current directory of a drive (0 = current, 1 = A) without drive and leading
// backslash, as DOS gives it ("" at the root, "REPORTS\\2000"); -3 when it does not fit
// in size bytes.
long dos_get_cwd(int drive, char* buf, int size);
long dos_chdir(const char* path);
long dos_mkdir(const char* path);   // -5 when the name exists
long dos_rmdir(const char* path);   // -5 not empty, -16 a drive's current directory

long dos_create(const char* path, uint8_t attr);   // create or cut to 0; opened read-write
long dos_create_new(const char* path, uint8_t attr); // fails with -80 when it exists
// Creates a unique file in the directory path (which ends in a backslash or is a drive
// "X:"), appending the generated name to path (buffer of at least 80 bytes).
// The generated name is eight hex digits.
long dos_create_temp(char* path, uint8_t attr);
long dos_open(const char* path, uint8_t mode);
long dos_close(int handle);
long dos_read(int handle, void* buf, unsigned count);
// Writes count bytes; a count of 0 cuts the file at the current position, as DOS does.
// A full disk gives a short count, not an error; a printer pipe whose command is gone
// is -29 (write fault).
long dos_write(int handle, const void* buf, unsigned count);
long dos_seek(int handle, long offset, int whence);   // 0 start, 1 current, 2 end
// A print job for a host command (a printer whose device is "|lp -d QUEUE"): the bytes
// written to the handle are kept in a spool, and dos_run_command runs the command
// through /bin/sh with the whole spool on its input, waiting for it; it may be run again
// (a retry sends the same job once more). Closing a handle written to since its command
// last ran runs it first. 0, or -29 when the command failed (a non-zero exit code, a
// signal, not started).
long dos_open_command(const char* command);
long dos_run_command(int handle);
// What the command of the last command output or "|command" device that ended wrote on
// its standard output and error (lp's "request id is ..." or its reason for failing).
const char* dos_command_output(void);
long dos_commit(int handle);                           // flush to the disk
long dos_delete(const char* path);   // -5 for a read-only file or a directory
// Within one drive (-17 across drives); onto an existing name -5; a directory is
// renamed in place but not moved (-5).
long dos_rename(const char* from, const char* to);
// Not a DOS service: renames from onto to in one step, replacing a file of that name
// (not a read-only one, -5), so that to names the old or the new file at every moment;
// the directory is flushed after it. The safe save's last step.
long dos_replace(const char* from, const char* to);
// Not a DOS service: 1 when the path's final component is a symbolic link (inside or
// out of the drives), which a program that replaces the file would detach.
int dos_is_link(const char* path);
// Not a DOS service either: makes to a second name of the file from, in one step
// (replacing a file of that name, not a read-only one, -5), with no data copied; the
// directory is not flushed (the dos_replace that follows in the same folder does it).
// A filesystem without hard links answers -1 and the caller copies instead.
long dos_keep_as(const char* from, const char* to);
long dos_get_attr(const char* path);
long dos_set_attr(const char* path, uint8_t attr);
// Record locks (fcntl OFD locks, never waiting): a range another handle holds is -33,
// so is a range overlapping one of this handle's own or an unlock that is not exactly
// a locked range; reads and writes across another handle's range fail with -33 as
// under SHARE. A length of 0 locks nothing. A filesystem without locks answers -1.
long dos_lock(int handle, long offset, long length);
long dos_unlock(int handle, long offset, long length);
// Not a DOS service: what tells one state of the file at path from another (host
// device, inode, size and modification time in nanoseconds), so that a program can
// know whether the file is still the one it last wrote. 0, or the negated DOS error.
struct dos_file_stamp { uint64_t device, inode, size; int64_t mtime_ns; };
long dos_stamp(const char* path, dos_file_stamp* out);
// File date and time of an open file, DOS packed form (date in the high 16 bits).
long dos_get_file_time(int handle);

// Disk free space: sectors per cluster, available clusters, bytes per sector, total
// clusters; an unmapped drive gives 0xFFFF sectors per cluster, as DOS does. From
// statvfs: 512-byte sectors, clusters of at most 64 sectors, counts capped at 65535, so
// the product is exact up to 2 GB and a larger disk shows just under 2 GB free.
struct dos_disk_free { uint16_t sectors_per_cluster, available_clusters,
                       bytes_per_sector, total_clusters; };
void dos_get_disk_free(int drive, dos_disk_free* out);   // drive 0 = current, 1 = A

// Memory figures of the technical-data screens, from the host: the largest block of
// memory that could be allocated (the host's available memory, where DOS answered its
// largest free block) and the stack left below the caller (the stack limit less the
// depth in use). Bytes; 0 when the host does not tell.
unsigned long long dos_largest_free_memory(void);
unsigned long long dos_stack_available(void);

// Device control, function 9 (is a drive remote): the device attribute word, bit 12
// set for a network drive (KAVIR_REMOTE_DRIVES); -15 for an unmapped drive.
long dos_ioctl_remote(int drive);                          // drive 0 = current, 1 = A

// Find first / next, with the DOS disk transfer area layout. The last component of the
// pattern matches as DOS matches its 11-character template ("*" fills the rest of the
// name or extension with "?", "?" also fits no character, so "*.*" takes names without
// an extension and "*" only those). Normal files are always found; hidden, system and
// directory entries only with their bit in the mask (the volume bit finds nothing
// more); "." and ".." in a directory below the root. Entries come sorted by name.
// -3 for a missing directory, -18 when nothing matches or the search is used up.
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

// Test knobs of the file-changing calls (create, a write to a file, commit, rename,
// replace, delete), counted from the start of the process: KAVIR_KILL_AT=N ends the
// process with SIGKILL at the Nth before it runs; KAVIR_FAIL_AT=N makes the Nth fail (a
// write stores nothing and gives the short count 0, as on a full disk; the others -5,
// commit -29).

// Date and time (KAVIR_DATE = YYYY-MM-DD and KAVIR_TIME = HH:MM:SS fix them for tests).
void dos_get_date(int* year, int* month, int* day, int* weekday);
void dos_get_time(int* hour, int* minute, int* second, int* hundredths);

// The host path a DOS path stands for (for the launcher and tests); the negated DOS
// error when the drive is unmapped or a directory on the way is missing.
long dos_host_path(const char* dos_path, std::string* host);

// Where the printer or serial device that name names writes on the host (a file, or
// "|command"): 1, or 0 for another name (CON and NUL included).
int dos_device_target(const char* name, std::string* target);

// Runs a program: the DOS path resolves through the drives (any case, with or without
// ".EXE" or ".COM"; "X.EXE" also finds a host "x", "X" also "X.COM" and "X.EXE"). The
// tail is the command text without its length byte (a CR ends it), split into
// arguments at blanks, double quotes grouping. The child starts in the current DOS
// directory; the terminal is given to it and taken back after. Returns the child's
// exit code (0-255); 0x100 + the signal when a signal ended it (DOS's termination type 1
// in the high byte, as for Ctrl-C); or the negated DOS error (-2, -3, -15; -5 not
// executable; -11 not a program the host can run; -8 no process).
long dos_exec(const char* program, const char* tail);
// The command interpreter. The command line is read as COMMAND.COM reads it: words
// separated by blanks, double quotes grouping (and dropped), and the redirections "|",
// "<", ">", ">>"; no other character is special (";", "&", "$(...)" and backquotes are
// text). Words naming DOS paths become host paths through the drives (NUL /dev/null).
// With COMSPEC set, that DOS program is run with "/C" and the words as its arguments;
// without, the host shell runs the words, each quoted, joined by the redirections. An
// empty command starts an interactive $SHELL (else /bin/sh) until the user leaves it.
// Results as dos_exec.
long dos_exec_shell(const char* command);
