// Between the DOS pieces of the host layer (paths, attributes, handles, find, programs).
// Nothing outside this folder includes it; tests may.
#pragma once
#include <sys/stat.h>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

constexpr int dos_drive_count = 26;

// A DOS path resolved through the drive table. dirs are the host names of the
// directories below the drive root that hold the target; name is the final component:
// the name of the host entry it matched (any case) when found, else as it was given.
// name is empty when the path ends at a directory ("X:\", "DIR\", ".", "..").
struct dos_path {
  int drive = 0;
  std::vector<std::string> dirs;
  std::string name;
  bool found = false;
};

enum dos_resolve_flags : unsigned {
  resolve_wild = 1,   // the final component may hold '*' and '?' (find first)
  // The final component is taken as the entry itself, never followed: deleting or
  // renaming a link moves the link (its target is not touched, wherever it lies).
  resolve_link_itself = 2,
};

// 0, or the negated DOS error: -15 unmapped drive, -3 a directory on the way missing
// or a name holding a character DOS refuses, -5 a symbolic link on the way (or at the
// final component, unless resolve_link_itself) that leads out of every mapped drive or
// to nothing: the drives are the whole of the DOS world.
long dos_resolve(const char* path, dos_path* out, unsigned flags = 0);
// Forgets the directories resolved so far (after a directory changed or another
// program ran).
void dos_forget_resolved(void);
std::string dos_host_dir(const dos_path& p);   // host path of the directory holding name
std::string dos_host_file(const dos_path& p);  // host path of the target itself
// The host directory of the current directory of drive (0 = A); empty when unmapped.
std::string dos_host_cwd(int drive);
int dos_drive_mapped(int drive);                // 0 = A
int dos_drive_remote(int drive);                // listed in KAVIR_REMOTE_DRIVES
std::string dos_drive_root(int drive);          // host directory of the root
// Case-insensitive lookup of one name in a host directory: the matching entry's
// name (an exact match wins, then the first in byte order), or empty. entry, when
// given, gets the found entry's own status (lstat).
std::string dos_lookup(const std::string& host_dir, const std::string& name,
                       struct stat* entry = nullptr);
int dos_name_equal(const std::string& a, const std::string& b);
// A name as find shows it: 1-8 characters, optionally '.' and 1-3 more, printable
// ASCII without the characters DOS refuses, no spaces and no leading dot.
int dos_valid_83(const std::string& name);
int dos_valid_char(unsigned char c);
// 1 when the host entry is a symbolic link.
int dos_host_is_link(const std::string& host);

// DOS packed date and time of a host time stamp (local time; before 1980 = 1980-01-01).
void dos_pack_time(time_t t, uint16_t* date, uint16_t* time);

// The hidden, system and archive bits kept for a host file: the user.DOSATTRIB extended
// attribute holding the text "0x%x" (the form Samba reads as well), or where the
// filesystem refuses user extended attributes the sidecar file ".<name>.dosattr" in the
// same directory holding the same text. A file with neither has the archive bit alone
// (a directory nothing).
constexpr uint8_t dos_stored_bits = 0x02 | 0x04 | 0x20;
uint8_t dos_read_stored(const std::string& dir, const std::string& name, int is_dir);
// 0 or the negated DOS error.
long dos_write_stored(const std::string& dir, const std::string& name, int is_dir,
                      uint8_t bits);
std::string dos_sidecar_name(const std::string& name);
// Sidecar files are used from here on even where extended attributes work (tests).
void dos_attr_force_sidecar(int on);
// The full DOS attribute byte of a host entry: read-only from the owner write bit,
// directory from the type, the rest stored as above.
uint8_t dos_attr_of(const std::string& dir, const std::string& name, unsigned mode);

// Negated DOS error for a host errno of a file operation.
long dos_errno_result(int err);

// In a child just forked, before exec: the default signal dispositions (the parent
// ignores Ctrl-C) and an empty signal mask.
void dos_child_signals(void);
