// The drive table, current drive and directories, and the resolution of DOS paths
// through them.
#include "platform/dos_files.h"
#include "dos_host.h"
#include "internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

#include <map>

namespace {

struct drive_entry {
  bool mapped = false;
  bool remote = false;
  std::string root;                 // real host path, no trailing slash (except "/")
  std::vector<std::string> cwd;     // host names of the current directory below the root
};

drive_entry drives[dos_drive_count];
int current_drive = 2;              // C:
bool initialised = false;

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

std::string join(const std::string& root, const std::vector<std::string>& parts) {
  std::string s = root;
  for (const std::string& p : parts) {
    if (s.empty() || s.back() != '/') s += '/';
    s += p;
  }
  return s;
}

void ensure_init() {
  if (!initialised) files_init();
}

bool is_host_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directories on the way to a file, as resolved before: host directory and the
// component as given -> the host name of the directory it found. A save resolves the
// same few folders a dozen times; without this every one of them costs a stat of each
// level. Forgotten whenever this process makes, removes or renames a directory or runs
// another program (which may do the same); a folder removed behind our back makes the
// host call itself fail, as a missing one would.
std::map<std::string, std::string> resolved_dirs;

// The names in a host directory, as last read, for the lookups of a name in another
// case or of one that is missing (the form programs look for a dozen optional files
// at start-up): kept with the directory's identity and modification time, and used only
// while the directory still has both, so that a file another program made since is seen.
// A listing is not kept when the directory changed within the last moment: a change in
// the same tick of the file system's clock could leave the time as it was. Nothing is
// kept for remote drives, whose times come from another clock.
struct dir_listing {
  dev_t dev;
  ino_t ino;
  struct timespec mtime;
  std::vector<std::string> names;
};
std::map<std::string, dir_listing> listings;
constexpr long listing_settle_ns = 100 * 1000 * 1000;   // far beyond any clock tick

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool on_remote_drive(const std::string& host_dir) {
  for (int d = 0; d < dos_drive_count; d++) {
    if (!drives[d].mapped || !drives[d].remote) continue;
    const std::string& root = drives[d].root;
    if (root == "/" || (host_dir.compare(0, root.size(), root) == 0 &&
                        (host_dir.size() == root.size() || host_dir[root.size()] == '/')))
      return true;
  }
  return false;
}

// The directory's names, from the listing kept or read afresh; false when it cannot be read.
bool dir_names(const std::string& host_dir, const std::vector<std::string>** names) {
  struct stat ds;
  if (stat(host_dir.c_str(), &ds) != 0) return false;
  auto known = listings.find(host_dir);
  if (known != listings.end() && known->second.dev == ds.st_dev &&
      known->second.ino == ds.st_ino && same_time(known->second.mtime, ds.st_mtim)) {
    *names = &known->second.names;
    return true;
  }
  // Read straight from the directory a buffer at a time: opendir would add a status
  // query and a 32 KB buffer (new memory for every process) for a few names.
  int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  dir_listing l{ds.st_dev, ds.st_ino, ds.st_mtim, {}};
  alignas(8) char buf[4096];
  for (;;) {
    ssize_t n = getdents64(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const dirent64* e = reinterpret_cast<const dirent64*>(buf + at);
      l.names.emplace_back(e->d_name);
      at += e->d_reclen;
    }
  }
  close(fd);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  long long age = (long long)(now.tv_sec - ds.st_mtim.tv_sec) * 1000000000LL +
                  (now.tv_nsec - ds.st_mtim.tv_nsec);
  if (age < listing_settle_ns || on_remote_drive(host_dir)) {
    listings.erase(host_dir);
    static std::vector<std::string> fresh;   // this lookup's only
    fresh = std::move(l.names);
    *names = &fresh;
    return true;
  }
  dir_listing& kept = listings[host_dir];
  kept = std::move(l);
  *names = &kept.names;
  return true;
}

// The current directory of the host process, when it lies inside a mapped drive
// (the deepest root wins when drives nest).
void take_host_cwd() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return;
  char real[PATH_MAX];
  if (!realpath(buf, real)) return;
  std::string cwd = real;
  int best = -1;
  size_t best_len = 0;
  for (int d = 0; d < dos_drive_count; d++) {
    if (!drives[d].mapped) continue;
    const std::string& r = drives[d].root;
    bool inside = r == "/" || (cwd.compare(0, r.size(), r) == 0 &&
                               (cwd.size() == r.size() || cwd[r.size()] == '/'));
    if (inside && (best < 0 || r.size() > best_len)) {
      best = d;
      best_len = r.size();
    }
  }
  if (best < 0) return;
  current_drive = best;
  std::vector<std::string> parts;
  size_t i = best_len;
  while (i < cwd.size()) {
    while (i < cwd.size() && cwd[i] == '/') i++;
    size_t j = cwd.find('/', i);
    if (j == std::string::npos) j = cwd.size();
    if (j > i) parts.push_back(cwd.substr(i, j - i));
    i = j;
  }
  drives[best].cwd = parts;
}

}  // namespace

void files_init(void) {
  initialised = true;
  current_drive = 2;
  const char* remote = getenv("KAVIR_REMOTE_DRIVES");
  for (int d = 0; d < dos_drive_count; d++) {
    drive_entry& e = drives[d];
    e = drive_entry();
    char var[] = "KAVIR_DRIVE_?";
    var[12] = char('A' + d);
    const char* dir = getenv(var);
    char real[PATH_MAX];
    if (dir && *dir && realpath(dir, real) && is_host_dir(real)) {
      e.mapped = true;
      e.root = real;
    }
    if (remote)
      for (const char* p = remote; *p; p++)
        if (upper(*p) == 'A' + d) e.remote = true;
  }
  take_host_cwd();
}

int dos_drive_mapped(int drive) {
  ensure_init();
  return drive >= 0 && drive < dos_drive_count && drives[drive].mapped;
}

int dos_drive_remote(int drive) {
  return dos_drive_mapped(drive) && drives[drive].remote;
}

std::string dos_drive_root(int drive) {
  return dos_drive_mapped(drive) ? drives[drive].root : std::string();
}

int dos_valid_char(unsigned char c) {
  return c >= 32 && !strchr("\"*+,/:;<=>?[\\]|", c);
}

int dos_name_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); i++)
    if (upper(a[i]) != upper(b[i])) return 0;
  return 1;
}

int dos_valid_83(const std::string& name) {
  if (name.empty() || name[0] == '.') return 0;
  size_t dot = name.find('.');
  size_t base = dot == std::string::npos ? name.size() : dot;
  if (base > 8) return 0;
  if (dot != std::string::npos) {
    size_t ext = name.size() - dot - 1;
    if (ext < 1 || ext > 3 || name.find('.', dot + 1) != std::string::npos) return 0;
  }
  for (unsigned char c : name)
    if (c != '.' && (c > 126 || c == ' ' || !dos_valid_char(c))) return 0;
  return 1;
}

std::string dos_lookup(const std::string& host_dir, const std::string& name,
                       struct stat* entry) {
  struct stat st;
  if (!entry) entry = &st;
  std::string exact = host_dir + "/" + name;
  if (lstat(exact.c_str(), entry) == 0) return name;
  const std::vector<std::string>* names = nullptr;
  if (!dir_names(host_dir, &names)) return std::string();
  std::string best;
  for (const std::string& n : *names)
    if (dos_name_equal(n, name) && (best.empty() || n < best)) best = n;
  // The entry found in another case; gone since the listing was read, it is missing.
  if (!best.empty() && lstat((host_dir + "/" + best).c_str(), entry) != 0) {
    listings.erase(host_dir);
    return std::string();
  }
  return best;
}

int dos_host_is_link(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// 0 for an entry that is no link or a link into a mapped drive; -5 for a link that leads
// out of every drive or to nothing, which would let a file be read or written outside.
static long link_check(const std::string& host, const struct stat& entry) {
  if (!S_ISLNK(entry.st_mode)) return 0;
  char real[PATH_MAX];
  if (!realpath(host.c_str(), real)) return -dos_err_access_denied;
  std::string r = real;
  for (int d = 0; d < dos_drive_count; d++) {
    if (!drives[d].mapped) continue;
    const std::string& root = drives[d].root;
    if (root == "/" || (r.compare(0, root.size(), root) == 0 &&
                        (r.size() == root.size() || r[root.size()] == '/')))
      return 0;
  }
  return -dos_err_access_denied;
}

// A path component other than "." and "..": no character DOS refuses, no leading dot.
static bool valid_component(const std::string& c, bool wild) {
  if (c.empty() || c[0] == '.') return false;
  for (unsigned char ch : c)
    if (!dos_valid_char(ch) && !(wild && (ch == '*' || ch == '?'))) return false;
  return true;
}

long dos_resolve(const char* path, dos_path* out, unsigned flags) {
  ensure_init();
  const char* s = path;
  int drive = current_drive;
  if (s[0] && s[1] == ':') {
    char c = upper(s[0]);
    if (c < 'A' || c > 'Z') return -dos_err_invalid_drive;
    drive = c - 'A';
    s += 2;
  }
  if (!drives[drive].mapped) return -dos_err_invalid_drive;
  out->drive = drive;
  out->name.clear();
  out->found = false;
  if (*s == '\\' || *s == '/') {
    out->dirs.clear();
    s++;
  } else {
    out->dirs = drives[drive].cwd;
  }
  std::vector<std::string> comps;
  for (;;) {
    const char* e = s;
    while (*e && *e != '\\' && *e != '/') e++;
    comps.emplace_back(s, e);
    if (!*e) break;
    s = e + 1;
  }
  for (size_t i = 0; i < comps.size(); i++) {
    std::string c = comps[i];
    bool last = i + 1 == comps.size();
    // "NAME." is NAME, as in DOS (a pattern keeps its dot: "*." means no extension).
    if (c.size() > 1 && c.back() == '.' && c != ".." && !(last && (flags & resolve_wild)))
      c.pop_back();
    if (c.empty()) {
      if (last) break;
      return -dos_err_path_not_found;     // two separators in a row
    }
    if (c == ".") continue;
    if (c == "..") {
      if (!out->dirs.empty()) out->dirs.pop_back();   // the root's parent is the root
      continue;
    }
    if (!valid_component(c, last && (flags & resolve_wild))) return -dos_err_path_not_found;
    std::string dir = dos_host_dir(*out);
    if (last) {
      if (flags & resolve_wild) {
        out->name = c;
        break;
      }
      struct stat entry;
      std::string m = dos_lookup(dir, c, &entry);
      out->found = !m.empty();
      out->name = out->found ? m : c;
      if (out->found && !(flags & resolve_link_itself)) {
        long k = link_check(dir + "/" + m, entry);
        if (k < 0) return k;
      }
      break;
    }
    std::string key = dir + '\0' + c;
    auto known = resolved_dirs.find(key);
    if (known != resolved_dirs.end()) {
      out->dirs.push_back(known->second);
      continue;
    }
    struct stat entry;
    std::string m = dos_lookup(dir, c, &entry);
    if (m.empty()) return -dos_err_path_not_found;
    long k = link_check(dir + "/" + m, entry);
    if (k < 0) return k;
    // The entry's own status tells a directory, unless it is a link to one.
    if (S_ISLNK(entry.st_mode) ? !is_host_dir(dir + "/" + m) : !S_ISDIR(entry.st_mode))
      return -dos_err_path_not_found;
    // Remembered only once it passed the link check.
    resolved_dirs.emplace(std::move(key), m);
    out->dirs.push_back(m);
  }
  return 0;
}

std::string dos_host_dir(const dos_path& p) { return join(drives[p.drive].root, p.dirs); }

std::string dos_host_file(const dos_path& p) {
  std::string d = dos_host_dir(p);
  if (p.name.empty()) return d;
  return d.back() == '/' ? d + p.name : d + "/" + p.name;
}

std::string dos_host_cwd(int drive) {
  if (!dos_drive_mapped(drive)) return std::string();
  return join(drives[drive].root, drives[drive].cwd);
}

long dos_host_path(const char* dos_path_text, std::string* host) {
  dos_path p;
  long r = dos_resolve(dos_path_text, &p);
  if (r < 0) return r;
  *host = dos_host_file(p);
  return 0;
}

int dos_get_drive(void) {
  ensure_init();
  return current_drive;
}

// As DOS: an unmapped drive leaves the current drive as it was; the answer is the
// number of drive letters (LASTDRIVE=Z).
long dos_set_drive(int drive) {
  ensure_init();
  if (drive >= 0 && drive < dos_drive_count && drives[drive].mapped) current_drive = drive;
  return dos_drive_count;
}

long dos_get_cwd(int drive, char* buf, int size) {
  ensure_init();
  int d = drive == 0 ? current_drive : drive - 1;
  if (size > 0) buf[0] = 0;
  if (d < 0 || d >= dos_drive_count || !drives[d].mapped) return -dos_err_invalid_drive;
  std::string s;
  for (const std::string& c : drives[d].cwd) {
    if (!s.empty()) s += '\\';
    for (char ch : c) s += upper(ch);
  }
  if (int(s.size()) >= size) return -dos_err_path_not_found;
  memcpy(buf, s.c_str(), s.size() + 1);
  return 0;
}

// The directory a path names, with name folded into dirs; -3 when it is not one.
static long resolve_dir(const char* path, dos_path* p) {
  long r = dos_resolve(path, p);
  if (r < 0) return r;
  if (!p->name.empty()) {
    if (!p->found || !is_host_dir(dos_host_file(*p))) return -dos_err_path_not_found;
    p->dirs.push_back(p->name);
    p->name.clear();
  }
  return 0;
}

long dos_chdir(const char* path) {
  dos_path p;
  long r = resolve_dir(path, &p);
  if (r < 0) return r;
  drives[p.drive].cwd = p.dirs;
  return 0;
}

void dos_forget_resolved(void) {
  resolved_dirs.clear();
  listings.clear();
}

long dos_mkdir(const char* path) {
  dos_forget_resolved();
  dos_path p;
  long r = dos_resolve(path, &p);
  if (r < 0) return r;
  if (p.name.empty()) return -dos_err_path_not_found;
  if (p.found) return -dos_err_access_denied;
  if (mkdir(dos_host_file(p).c_str(), 0777) != 0) return dos_errno_result(errno);
  unlink((dos_host_dir(p) + "/" + dos_sidecar_name(p.name)).c_str());   // a stale one
  return 0;
}

long dos_rmdir(const char* path) {
  dos_forget_resolved();
  dos_path p;
  long r = dos_resolve(path, &p);
  if (r < 0) return r;
  if (p.name.empty()) return -dos_err_current_directory;   // ".", "..", the root
  if (!p.found || !is_host_dir(dos_host_file(p))) return -dos_err_path_not_found;
  const std::vector<std::string>& cwd = drives[p.drive].cwd;
  if (cwd.size() == p.dirs.size() + 1) {
    bool same = dos_name_equal(cwd.back(), p.name);
    for (size_t i = 0; same && i < p.dirs.size(); i++) same = cwd[i] == p.dirs[i];
    if (same) return -dos_err_current_directory;
  }
  if (rmdir(dos_host_file(p).c_str()) != 0)
    return errno == ENOENT ? -dos_err_path_not_found : -dos_err_access_denied;
  unlink((dos_host_dir(p) + "/" + dos_sidecar_name(p.name)).c_str());
  return 0;
}

long dos_errno_result(int err) {
  switch (err) {
    case ENOENT: return -dos_err_file_not_found;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return -dos_err_path_not_found;
    case EMFILE: case ENFILE: return -dos_err_too_many_files;
    case EBADF: return -dos_err_invalid_handle;
    case ENOSPC: case EDQUOT: return -dos_err_disk_full;
    case EIO: return -dos_err_write_fault;
    default: return -dos_err_access_denied;
  }
}
