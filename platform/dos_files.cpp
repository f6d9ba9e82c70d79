// DOS file handles over host files and devices.
//
// Sharing modes. Every handle of a host file holds shared OFD locks (fcntl
// F_OFD_SETLK) on four marker bytes far above any DOS offset: "has read access", "has
// write access", "denies reading", "denies writing". An open takes its markers first,
// then asks (F_OFD_GETLK) whether another handle, in this process or another, holds a
// marker it clashes with; if so it lets go and fails with access denied, as DOS with
// SHARE does. Taking before testing means two racing opens can both fail but never
// both succeed. OFD locks belong to the open file, not the process, so handles of one
// process exclude each other as under DOS, closing one handle never drops another's
// locks, and the scheme gives deny-write and deny-read their real meaning (flock could
// only tell shared from exclusive, and over NFS it is emulated with byte-range locks
// that would collide with record locks). Compatibility mode counts as deny-none.
//
// Record locks are OFD write locks on the DOS range, non-blocking; a conflict is the
// lock violation (33). As under SHARE they are mandatory: a read or write that touches
// a range another handle locked fails with 33. A filesystem without lock support
// answers invalid function (1), which is what DOS without SHARE said.
#include "platform/dos_files.h"
#include "dos_host.h"
#include "internal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

void dos_child_signals(void) {
  static const int sigs[] = {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGTSTP,
                             SIGTTIN, SIGTTOU, SIGCHLD, SIGWINCH, SIGALRM};
  for (int s : sigs) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

namespace {

constexpr int max_handles = 20;          // the DOS per-process default (FILES=20)
constexpr off_t share_base = 0x7FFFFFFF00000000LL;
enum share_marker { mark_read, mark_write, mark_deny_read, mark_deny_write, mark_count };

enum handle_kind : uint8_t { hk_free, hk_file, hk_con, hk_nul, hk_device, hk_command };

struct dos_handle {
  handle_kind kind = hk_free;
  int fd = -1;
  pid_t pid = 0;           // the command behind a "|command" device
  int out_fd = -1;         // where that command's own output goes
  std::string command;     // a command output: the command run on the spool at close
  bool spooled = false;    // written since the command last ran
  uint8_t access = 0;      // dos_open_read, dos_open_write or dos_open_read_write
  int device = -1;         // device table index
  bool written = false;
  bool exclusive_locks = true;   // the host descriptor is writable (F_WRLCK works)
  std::string dir, name;   // where a file lives (for the archive bit at close)
  std::vector<std::pair<long, long>> locks;   // DOS record locks of this handle
};

dos_handle handles[max_handles];
bool std_ready = false;

// Devices: name, the device it is (PRN is LPT1, AUX is COM1), the other name of it.
struct device_def { const char* name; const char* canonical; const char* alias; };
const device_def devices[] = {
  {"CON", "CON", nullptr},   {"NUL", "NUL", nullptr},   {"PRN", "PRN", "LPT1"},
  {"LPT1", "PRN", "PRN"},    {"LPT2", "LPT2", nullptr}, {"LPT3", "LPT3", nullptr},
  {"AUX", "AUX", "COM1"},    {"COM1", "AUX", "AUX"},    {"COM2", "COM2", nullptr},
};
constexpr int dev_con = 0, dev_nul = 1, dev_prn = 2, dev_aux = 6;

void setup_std() {
  if (std_ready) return;
  std_ready = true;
  for (int h = 0; h < 3; h++) {
    handles[h] = dos_handle();
    handles[h].kind = hk_con;
    handles[h].access = dos_open_read_write;
    handles[h].device = dev_con;
  }
  handles[3] = dos_handle();
  handles[3].kind = hk_device;   // AUX and PRN open their host side at the first write
  handles[3].access = dos_open_read_write;
  handles[3].device = dev_aux;
  handles[4] = handles[3];
  handles[4].device = dev_prn;
}

dos_handle* get_handle(int h) {
  setup_std();
  if (h < 0 || h >= max_handles || handles[h].kind == hk_free) return nullptr;
  return &handles[h];
}

int free_slot() {
  setup_std();
  for (int h = 0; h < max_handles; h++)
    if (handles[h].kind == hk_free) return h;
  return -1;
}

// The device a path's last component names (any directory, any extension), or -1.
int device_of(const char* path) {
  const char* last = path;
  for (const char* s = path; *s; s++)
    if (*s == '\\' || *s == '/' || (*s == ':' && s == path + 1)) last = s + 1;
  size_t n = strcspn(last, ".");
  for (int d = 0; d < int(sizeof devices / sizeof devices[0]); d++)
    if (strlen(devices[d].name) == n && strncasecmp(last, devices[d].name, n) == 0) return d;
  return -1;
}

bool ofd(int fd, int cmd, short type, off_t start, off_t len, struct flock* out = nullptr) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  bool ok = fcntl(fd, cmd, &fl) == 0;
  if (out) *out = fl;
  return ok;
}

// Another handle holds a lock that overlaps the range.
bool locked_by_other(int fd, off_t start, off_t len) {
  struct flock fl;
  return ofd(fd, F_OFD_GETLK, F_WRLCK, start, len, &fl) && fl.l_type != F_UNLCK;
}

// Another handle holds a lock that overlaps the next len bytes from the file position:
// the host takes the position itself, so no seek is needed to learn it.
bool locked_ahead_by_other(int fd, off_t len) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_CUR;
  fl.l_start = 0;
  fl.l_len = len;
  return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Takes the sharing markers of a new handle; 0, or -5 when another handle's clash.
long take_share(int fd, bool readable, uint8_t access, uint8_t share) {
  if (!readable) return 0;   // a write-only descriptor cannot hold shared locks
  bool rd = access != dos_open_write, wr = access != dos_open_read;
  bool deny_rd = share == dos_deny_all || share == dos_deny_read;
  bool deny_wr = share == dos_deny_all || share == dos_deny_write;
  bool hold[mark_count] = {rd, wr, deny_rd, deny_wr};
  for (int m = 0; m < mark_count; m++)
    if (hold[m] && !ofd(fd, F_OFD_SETLK, F_RDLCK, share_base + m, 1))
      return 0;   // no lock support here: sharing is not enforced
  // What I want against what others deny, what I deny against what others have.
  const int clash[mark_count] = {mark_deny_read, mark_deny_write, mark_read, mark_write};
  for (int m = 0; m < mark_count; m++)
    if (hold[m] && locked_by_other(fd, share_base + clash[m], 1)) {
      ofd(fd, F_OFD_SETLK, F_UNLCK, share_base, mark_count);
      return -dos_err_access_denied;
    }
  return 0;
}

long write_all(int fd, const void* buf, size_t count, bool pipe) {
  sigset_t block, old;
  if (pipe) {   // a command that went away must not kill us with SIGPIPE
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &old);
  }
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  int err = 0;
  while (done < count) {
    ssize_t w = write(fd, p + done, count - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err = w < 0 ? errno : EIO;
      break;
    }
    done += size_t(w);
  }
  if (pipe) {
    if (err == EPIPE) {
      struct timespec zero = {0, 0};
      sigtimedwait(&block, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  if (err == ENOSPC || err == EDQUOT) return long(done);   // a full disk: a short count
  if (err) return done ? long(done) : -dos_err_write_fault;
  return long(done);
}

std::string command_output;   // what the last command of an output said

// A command's own output goes to a memory file read back when it has ended, so that it
// cannot write over the screen and its reason for failing can be shown.
int output_file(void) { return memfd_create("kavir-command-output", MFD_CLOEXEC); }

void read_command_output(int fd) {
  command_output.clear();
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return;
  char buf[512];
  ssize_t n;
  while (command_output.size() < 4096 && (n = read(fd, buf, sizeof buf)) > 0)
    command_output.append(buf, size_t(n));
}

// In the child: the command's output to out (or nowhere).
void child_output(int out) {
  if (out < 0) out = open("/dev/null", O_WRONLY);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
}

// "|command": the command runs through the shell with our bytes on its input.
int spawn_pipe(const char* command, pid_t* pid, int out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t c = fork();
  if (c == 0) {
    dup2(fds[0], 0);
    child_output(out);
    dos_child_signals();
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  if (c < 0) {
    close(fds[1]);
    return -1;
  }
  *pid = c;
  return fds[1];
}

// Where a printer or serial device writes: KAVIR_DEV_<NAME> (or its alias), else the
// default file in TMPDIR.
std::string device_target(const device_def& d) {
  std::string var = std::string("KAVIR_DEV_") + d.name;
  const char* target = getenv(var.c_str());
  if ((!target || !*target) && d.alias) {
    var = std::string("KAVIR_DEV_") + d.alias;
    target = getenv(var.c_str());
  }
  if (target && *target) return target;
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/kavir-" + d.canonical + ".txt";
}

// Opens the host side of a device handle (a file appended to, or a command).
long open_device(dos_handle* h) {
  std::string path = device_target(devices[h->device]);
  if (path[0] == '|') {
    h->out_fd = output_file();
    h->fd = spawn_pipe(path.c_str() + 1, &h->pid, h->out_fd);
  } else {
    h->fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }
  // A printer that cannot be reached says why: a missing folder, no permission.
  return h->fd < 0 ? dos_errno_result(errno) : 0;
}

long open_device_handle(int device) {
  int slot = free_slot();
  if (slot < 0) return -dos_err_too_many_files;
  dos_handle& h = handles[slot];
  h = dos_handle();
  h.kind = device == dev_con ? hk_con : device == dev_nul ? hk_nul : hk_device;
  h.access = dos_open_read_write;
  h.device = device;
  if (h.kind == hk_device) {
    long r = open_device(&h);
    if (r < 0) {
      h = dos_handle();
      return r;
    }
  }
  return slot;
}

// A device path: a bare name opens the device even where the current drive is not
// mapped; with a drive or directory in front that directory must exist (as in DOS,
// where "DIR\NUL" tells whether DIR is there).
long device_path_check(const char* path) {
  if (!strpbrk(path, "\\/:")) return 0;
  dos_path p;
  return dos_resolve(path, &p);
}

// The host descriptor: read-write where the host allows it (the DOS access is checked
// by us, and record locks need a writable descriptor), else what the access needs.
int open_host(const std::string& host, uint8_t access, int extra, bool* rw) {
  int fd = open(host.c_str(), O_RDWR | O_CLOEXEC | extra, 0666);
  *rw = fd >= 0;
  if (fd >= 0 || access == dos_open_read_write) return fd;
  if (errno != EACCES && errno != EROFS && errno != ETXTBSY && errno != EPERM) return -1;
  return open(host.c_str(), (access == dos_open_read ? O_RDONLY : O_WRONLY) | O_CLOEXEC | extra);
}

long install(int slot, int fd, bool rw, uint8_t access, const dos_path& p) {
  dos_handle& h = handles[slot];
  h = dos_handle();
  h.kind = hk_file;
  h.fd = fd;
  h.access = access;
  h.exclusive_locks = rw || access != dos_open_read;
  h.dir = dos_host_dir(p);
  h.name = p.name;
  return slot;
}

long create_common(const char* path, uint8_t attr, bool must_be_new) {
  if (attr & (dos_attr_volume | dos_attr_directory)) return -dos_err_access_denied;
  int dev = device_of(path);
  if (dev >= 0) {
    long r = device_path_check(path);
    return r < 0 ? r : open_device_handle(dev);
  }
  // A link at the name is the entry itself: it is never followed (see below).
  dos_path p;
  long r = dos_resolve(path, &p, resolve_link_itself);
  if (r < 0) return r;
  if (p.name.empty()) return -dos_err_path_not_found;
  int slot = free_slot();
  if (slot < 0) return -dos_err_too_many_files;
  std::string host = dos_host_file(p), dir = dos_host_dir(p);
  int fd;
  bool rw = true;
  // A link at the name, wherever it leads, is taken away and a new file made in its
  // place: a file the programs create is never written through a link.
  if (p.found && !must_be_new && dos_host_is_link(host)) {
    if (unlink(host.c_str()) != 0) return dos_errno_result(errno);
    p.found = false;
  }
  if (p.found) {
    if (must_be_new) return -dos_err_file_exists;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return dos_errno_result(errno);
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return -dos_err_access_denied;
    fd = open_host(host, dos_open_read_write, 0, &rw);
    if (fd < 0) return dos_errno_result(errno);
    // Cut only once we know no other handle denies writing.
    if ((r = take_share(fd, true, dos_open_read_write, dos_share_compat)) < 0 ||
        (ftruncate(fd, 0) != 0 && (r = dos_errno_result(errno)) < 0)) {
      close(fd);
      return r;
    }
  } else {
    fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
      return errno == EEXIST ? (must_be_new ? -dos_err_file_exists : -dos_err_access_denied)
                             : dos_errno_result(errno);
    unlink((dir + "/" + dos_sidecar_name(p.name)).c_str());   // left by a deleted file
    take_share(fd, true, dos_open_read_write, dos_share_compat);
  }
  // The new file takes the attributes given, with the archive bit as DOS sets it.
  dos_write_stored(dir, p.name, 0, attr | dos_attr_archive);
  if (attr & dos_attr_readonly) {   // read-only on disk; this handle still writes
    struct stat st;
    if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
  }
  return install(slot, fd, rw, dos_open_read_write, p);
}

// Test knobs for the safe-save tests: KAVIR_KILL_AT=N ends the process with SIGKILL at
// the Nth file-changing call (create, write to a file, commit, rename, replace,
// delete) before it runs; KAVIR_FAIL_AT=N makes that call fail instead (a write stores
// nothing and gives a short count, as on a full disk). Both unset in normal use.
long fault_kill_at = -1, fault_fail_at = -1, fault_calls = 0;
bool fault_ready = false;

// 1 when this file-changing call must fail.
bool fault_point() {
  if (!fault_ready) {
    fault_ready = true;
    if (const char* v = getenv("KAVIR_KILL_AT")) fault_kill_at = atol(v);
    if (const char* v = getenv("KAVIR_FAIL_AT")) fault_fail_at = atol(v);
  }
  if (fault_kill_at < 0 && fault_fail_at < 0) return false;
  ++fault_calls;
  if (fault_calls == fault_kill_at) raise(SIGKILL);
  return fault_calls == fault_fail_at;
}

}  // namespace

long dos_create(const char* path, uint8_t attr) {
  if (fault_point()) return -dos_err_access_denied;
  return create_common(path, attr, false);
}

long dos_create_new(const char* path, uint8_t attr) {
  if (fault_point()) return -dos_err_access_denied;
  return create_common(path, attr, true);
}

// The name is eight hex digits, as DOS makes them, from the clock, the process and a
// counter; a name that exists is passed over.
long dos_create_temp(char* path, uint8_t attr) {
  static unsigned counter = 0;
  size_t len = strlen(path);
  if (len + 9 > 80) return -dos_err_path_not_found;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  unsigned seed = unsigned(ts.tv_nsec) ^ unsigned(ts.tv_sec) * 2654435761u ^
                  unsigned(getpid()) * 40503u;
  char buf[80];
  for (int attempt = 0; attempt < 1000; attempt++) {
    unsigned v = seed + ++counter * 2654435761u;
    snprintf(buf, sizeof buf, "%s%08X", path, v);
    long r = create_common(buf, attr, true);
    if (r == -dos_err_file_exists) continue;
    if (r >= 0) memcpy(path, buf, strlen(buf) + 1);
    return r;
  }
  return -dos_err_access_denied;
}

long dos_open(const char* path, uint8_t mode) {
  uint8_t access = mode & 0x07, share = mode & 0x70;
  if (access > dos_open_read_write || share > dos_deny_none) return -dos_err_invalid_access;
  int dev = device_of(path);
  if (dev >= 0) {
    long r = device_path_check(path);
    return r < 0 ? r : open_device_handle(dev);
  }
  dos_path p;
  long r = dos_resolve(path, &p);
  if (r < 0) return r;
  if (p.name.empty()) return -dos_err_path_not_found;
  if (!p.found) return -dos_err_file_not_found;
  std::string host = dos_host_file(p);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return dos_errno_result(errno);
  if (!S_ISREG(st.st_mode)) return -dos_err_access_denied;
  if (access != dos_open_read && !(st.st_mode & S_IWUSR)) return -dos_err_access_denied;
  int slot = free_slot();
  if (slot < 0) return -dos_err_too_many_files;
  bool rw;
  int fd = open_host(host, access, 0, &rw);
  if (fd < 0) return dos_errno_result(errno);
  int fl = fcntl(fd, F_GETFL);
  if ((r = take_share(fd, (fl & O_ACCMODE) != O_WRONLY, access, share)) < 0) {
    close(fd);
    return r;
  }
  return install(slot, fd, rw, access, p);
}

long dos_close(int handle) {
  dos_handle* h = get_handle(handle);
  if (!h) return -dos_err_invalid_handle;
  long result = 0;
  // A spool not yet given to its command goes now: closing never drops a job.
  if (h->kind == hk_command && h->spooled) result = dos_run_command(handle);
  if (h->fd >= 0) close(h->fd);
  if (h->pid > 0) {
    // A "|command" device that failed (or never ran) lost what was written to it.
    int status = 0;
    while (waitpid(h->pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = -dos_err_write_fault;
    read_command_output(h->out_fd);
  }
  if (h->out_fd >= 0) close(h->out_fd);
  if (h->kind == hk_file && h->written) {   // DOS marks a written file for backup
    struct stat st;
    std::string host = h->dir + "/" + h->name;
    if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      uint8_t bits = dos_read_stored(h->dir, h->name, 0);
      if (!(bits & dos_attr_archive))
        dos_write_stored(h->dir, h->name, 0, bits | dos_attr_archive);
    }
  }
  *h = dos_handle();
  return result;
}

long dos_read(int handle, void* buf, unsigned count) {
  dos_handle* h = get_handle(handle);
  if (!h) return -dos_err_invalid_handle;
  if (h->access == dos_open_write) return -dos_err_access_denied;
  if (h->kind == hk_con) {
    ssize_t n;
    while ((n = read(0, buf, count)) < 0 && errno == EINTR) {}
    return n < 0 ? 0 : long(n);
  }
  if (h->kind != hk_file) return 0;   // printers and NUL give nothing
  if (count == 0) return 0;
  if (locked_ahead_by_other(h->fd, count)) return -dos_err_lock_violation;
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(h->fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? long(done) : dos_errno_result(errno);
    if (n == 0) break;
    done += size_t(n);
  }
  return long(done);
}

long dos_write(int handle, const void* buf, unsigned count) {
  dos_handle* h = get_handle(handle);
  if (!h) return -dos_err_invalid_handle;
  if (h->access == dos_open_read) return -dos_err_access_denied;
  switch (h->kind) {
    case hk_con:
      if (count) terminal_write(static_cast<const char*>(buf), int(count));
      return count;
    case hk_nul:
      return count;
    case hk_device:
      if (count == 0) return 0;
      if (h->fd < 0 && open_device(h) < 0) return -dos_err_write_fault;
      return write_all(h->fd, buf, count, h->pid > 0);
    case hk_command:
      if (count == 0) return 0;
      h->spooled = true;
      return write_all(h->fd, buf, count, false);
    default:
      break;
  }
  h->written = true;
  if (count == 0) {   // DOS cuts (or extends) the file at the current position
    off_t pos = lseek(h->fd, 0, SEEK_CUR);
    if (pos < 0) return dos_errno_result(errno);
    return ftruncate(h->fd, pos) == 0 ? 0 : dos_errno_result(errno);
  }
  if (locked_ahead_by_other(h->fd, count)) return -dos_err_lock_violation;
  if (fault_point()) return 0;
  return write_all(h->fd, buf, count, false);
}

long dos_seek(int handle, long offset, int whence) {
  dos_handle* h = get_handle(handle);
  if (!h) return -dos_err_invalid_handle;
  if (whence < 0 || whence > 2) return -dos_err_invalid_function;
  if (h->kind != hk_file) return 0;
  static const int host_whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t r = lseek(h->fd, offset, host_whence[whence]);
  return r < 0 ? -dos_err_invalid_function : long(r);
}

long dos_commit(int handle) {
  dos_handle* h = get_handle(handle);
  if (!h) return -dos_err_invalid_handle;
  if (h->kind == hk_file && fault_point()) return -dos_err_write_fault;
  if (h->kind == hk_file && fsync(h->fd) != 0) return -dos_err_write_fault;
  return 0;
}

// A length of 0 locks nothing. DOS ranges are 32-bit; a range that overlaps one this
// handle already holds, or an unlock that is not exactly a held range, is a violation.
long dos_lock(int handle, long offset, long length) {
  dos_handle* h = get_handle(handle);
  if (!h) return -dos_err_invalid_handle;
  if (h->kind != hk_file || offset < 0 || length < 0 || offset > 0xFFFFFFFFL ||
      length > 0xFFFFFFFFL)
    return -dos_err_invalid_function;
  if (length == 0) return 0;
  for (const auto& l : h->locks)
    if (offset < l.first + l.second && l.first < offset + length)
      return -dos_err_lock_violation;
  if (!ofd(h->fd, F_OFD_SETLK, h->exclusive_locks ? F_WRLCK : F_RDLCK, offset, length))
    return errno == EAGAIN || errno == EACCES ? -dos_err_lock_violation
                                              : -dos_err_invalid_function;
  h->locks.emplace_back(offset, length);
  return 0;
}

long dos_unlock(int handle, long offset, long length) {
  dos_handle* h = get_handle(handle);
  if (!h) return -dos_err_invalid_handle;
  if (h->kind != hk_file) return -dos_err_invalid_function;
  if (length == 0) return 0;
  for (size_t i = 0; i < h->locks.size(); i++)
    if (h->locks[i].first == offset && h->locks[i].second == length) {
      ofd(h->fd, F_OFD_SETLK, F_UNLCK, offset, length);
      h->locks.erase(h->locks.begin() + long(i));
      return 0;
    }
  return -dos_err_lock_violation;
}

long dos_get_file_time(int handle) {
  dos_handle* h = get_handle(handle);
  if (!h) return -dos_err_invalid_handle;
  time_t t = ::time(nullptr);
  struct stat st;
  if (h->kind == hk_file && fstat(h->fd, &st) == 0) t = st.st_mtime;
  uint16_t date, tm;
  dos_pack_time(t, &date, &tm);
  return long(date) << 16 | tm;
}

long dos_delete(const char* path) {
  if (device_of(path) >= 0) return -dos_err_access_denied;
  if (fault_point()) return -dos_err_access_denied;
  dos_path p;
  long r = dos_resolve(path, &p, resolve_link_itself);
  if (r < 0) return r;
  if (p.name.empty()) return -dos_err_path_not_found;
  if (!p.found) return -dos_err_file_not_found;
  std::string host = dos_host_file(p);
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return -dos_err_file_not_found;
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return -dos_err_access_denied;
  if (unlink(host.c_str()) != 0) return dos_errno_result(errno);
  unlink((dos_host_dir(p) + "/" + dos_sidecar_name(p.name)).c_str());
  return 0;
}

// Within one drive; a directory is renamed but not moved, as in DOS 5.
long dos_rename(const char* from, const char* to) {
  if (fault_point()) return -dos_err_access_denied;
  dos_forget_resolved();   // it may be a directory
  dos_path a, b;
  long r = dos_resolve(from, &a, resolve_link_itself);
  if (r < 0) return r;
  if ((r = dos_resolve(to, &b, resolve_link_itself)) < 0) return r;
  if (a.drive != b.drive) return -dos_err_not_same_device;
  if (a.name.empty()) return -dos_err_path_not_found;
  if (!a.found) return -dos_err_file_not_found;
  if (b.name.empty()) return -dos_err_path_not_found;
  std::string src = dos_host_file(a), src_dir = dos_host_dir(a), dst_dir = dos_host_dir(b);
  bool same_entry = src_dir == dst_dir && dos_name_equal(a.name, b.name);
  if (b.found && !same_entry) return -dos_err_access_denied;
  if (same_entry) b.name = std::string(to + strlen(to) - b.name.size());   // a case change
  struct stat st;
  if (lstat(src.c_str(), &st) != 0) return -dos_err_file_not_found;
  if (S_ISDIR(st.st_mode) && src_dir != dst_dir) return -dos_err_access_denied;
  std::string dst = dos_host_file(b);
  if (rename(src.c_str(), dst.c_str()) != 0) return dos_errno_result(errno);
  std::string side_a = src_dir + "/" + dos_sidecar_name(a.name);
  std::string side_b = dst_dir + "/" + dos_sidecar_name(b.name);
  if (rename(side_a.c_str(), side_b.c_str()) != 0) unlink(side_b.c_str());
  return 0;
}

// The host's rename: to names the old file or the new one at every moment, never none.
long dos_replace(const char* from, const char* to) {
  if (fault_point()) return -dos_err_access_denied;
  dos_path a, b;
  long r = dos_resolve(from, &a, resolve_link_itself);
  if (r < 0) return r;
  if ((r = dos_resolve(to, &b, resolve_link_itself)) < 0) return r;
  if (a.drive != b.drive) return -dos_err_not_same_device;
  if (a.name.empty() || b.name.empty()) return -dos_err_path_not_found;
  if (!a.found) return -dos_err_file_not_found;
  std::string src = dos_host_file(a), dst = dos_host_file(b);
  std::string src_dir = dos_host_dir(a), dst_dir = dos_host_dir(b);
  struct stat st;
  // A link at either name is the entry itself: the new file takes a link's place, and a
  // link is never what is put in place.
  if (lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -dos_err_access_denied;
  if (b.found && (lstat(dst.c_str(), &st) != 0 ||
                  !(S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR)))))
    return -dos_err_access_denied;
  if (rename(src.c_str(), dst.c_str()) != 0) return dos_errno_result(errno);
  std::string side_a = src_dir + "/" + dos_sidecar_name(a.name);
  std::string side_b = dst_dir + "/" + dos_sidecar_name(b.name);
  if (rename(side_a.c_str(), side_b.c_str()) != 0) unlink(side_b.c_str());
  // The directory entry itself reaches the disk, as the file's data did at its commit.
  int dir = open(dst_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

int dos_is_link(const char* path) {
  dos_path p;
  if (device_of(path) >= 0 || dos_resolve(path, &p, resolve_link_itself) < 0 || !p.found) return 0;
  return dos_host_is_link(dos_host_file(p));
}

long dos_open_command(const char* command) {
  if (!command || !*command) return -dos_err_file_not_found;
  int slot = free_slot();
  if (slot < 0) return -dos_err_too_many_files;
  int fd = memfd_create("kavir-spool", MFD_CLOEXEC);
  if (fd < 0) return dos_errno_result(errno);
  dos_handle& h = handles[slot];
  h = dos_handle();
  h.kind = hk_command;
  h.fd = fd;
  h.access = dos_open_write;
  h.command = command;
  return slot;
}

long dos_run_command(int handle) {
  dos_handle* h = get_handle(handle);
  if (!h || h->kind != hk_command) return -dos_err_invalid_handle;
  h->spooled = false;
  int out = output_file();
  if (out < 0 || lseek(h->fd, 0, SEEK_SET) != 0) {
    if (out >= 0) close(out);
    command_output = "the command could not be started";
    return -dos_err_write_fault;
  }
  pid_t c = fork();
  if (c == 0) {
    dup2(h->fd, 0);
    child_output(out);
    dos_child_signals();
    execl("/bin/sh", "sh", "-c", h->command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (c > 0)
    while (waitpid(c, &status, 0) < 0 && errno == EINTR) {}
  lseek(h->fd, 0, SEEK_END);   // later bytes go after the spooled ones
  read_command_output(out);
  close(out);
  if (c < 0) {
    command_output = "the command could not be started";
    return -dos_err_write_fault;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -dos_err_write_fault;
}

const char* dos_command_output(void) { return command_output.c_str(); }

long dos_stamp(const char* path, dos_file_stamp* out) {
  *out = dos_file_stamp{};
  if (device_of(path) >= 0) return -dos_err_access_denied;
  dos_path p;
  long r = dos_resolve(path, &p);
  if (r < 0) return r;
  if (p.name.empty()) return -dos_err_path_not_found;
  if (!p.found) return -dos_err_file_not_found;
  struct stat st;
  if (stat(dos_host_file(p).c_str(), &st) != 0) return dos_errno_result(errno);
  *out = {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return 0;
}

long dos_keep_as(const char* from, const char* to) {
  if (fault_point()) return -dos_err_access_denied;
  dos_path a, b;
  long r = dos_resolve(from, &a);
  if (r < 0) return r;
  if ((r = dos_resolve(to, &b)) < 0) return r;
  if (a.drive != b.drive) return -dos_err_not_same_device;
  if (a.name.empty() || b.name.empty()) return -dos_err_path_not_found;
  if (!a.found) return -dos_err_file_not_found;
  std::string src = dos_host_file(a), dst = dos_host_file(b), dst_dir = dos_host_dir(b);
  struct stat st;
  if (lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -dos_err_access_denied;
  if (b.found && (lstat(dst.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)))
    return -dos_err_access_denied;
  // The second name is made under a name of its own and renamed onto to, so that to is
  // the old file or the new one at every moment.
  std::string side = dst_dir + "/." + b.name + ".link";
  unlink(side.c_str());
  if (link(src.c_str(), side.c_str()) != 0)
    return errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV || errno == EMLINK
               ? -dos_err_invalid_function : dos_errno_result(errno);
  if (rename(side.c_str(), dst.c_str()) != 0) {
    long e = dos_errno_result(errno);
    unlink(side.c_str());
    return e;
  }
  // The attributes go with the file: an extended attribute is the inode's already; a
  // sidecar (a file of its own, written in place) is copied, never shared.
  std::string side_a = dos_host_dir(a) + "/" + dos_sidecar_name(a.name);
  unlink((dst_dir + "/" + dos_sidecar_name(b.name)).c_str());
  if (access(side_a.c_str(), F_OK) == 0)
    dos_write_stored(dst_dir, b.name, 0, dos_read_stored(dos_host_dir(a), a.name, 0));
  return 0;
}

void files_shutdown(void) {
  for (int h = 0; h < max_handles; h++)
    if (handles[h].kind != hk_free) dos_close(h);
  std_ready = false;
}

int dos_device_target(const char* name, std::string* target) {
  int d = device_of(name);
  if (d < 0 || d == dev_con || d == dev_nul) return 0;
  *target = device_target(devices[d]);
  return 1;
}
