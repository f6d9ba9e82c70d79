// DOS file attributes on host files. The read-only bit is the owner write permission,
// so every host tool agrees with it; hidden, system and archive live in the
// user.DOSATTRIB extended attribute as the text "0x%x" (Samba reads that form too),
// or in a sidecar file ".<name>.dosattr" where the filesystem refuses extended
// attributes. Both are seen by every other process at once, which the shared-file
// lock built on the hidden bit needs.
#include "platform/dos_files.h"
#include "dos_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const char xattr_name[] = "user.DOSATTRIB";
int force_sidecar = 0;

bool xattr_refused(int err) { return err == ENOTSUP || err == EPERM; }

// "0x22" (Samba's older text form; also the head of its newer blobs when they carry
// the text) with anything after the hex digits ignored.
bool parse_bits(const char* s, size_t n, uint8_t* bits) {
  if (n < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  unsigned v = 0;
  size_t i = 2;
  for (; i < n; i++) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = (v << 4 | unsigned(d)) & 0xFFFF;
  }
  if (i == 2) return false;
  *bits = uint8_t(v);
  return true;
}

std::string in_dir(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

uint8_t default_bits(int is_dir) { return is_dir ? 0 : dos_attr_archive; }

}  // namespace

std::string dos_sidecar_name(const std::string& name) { return "." + name + ".dosattr"; }

void dos_attr_force_sidecar(int on) { force_sidecar = on; }

uint8_t dos_read_stored(const std::string& dir, const std::string& name, int is_dir) {
  char buf[128];
  uint8_t bits;
  if (!force_sidecar) {
    ssize_t n = getxattr(in_dir(dir, name).c_str(), xattr_name, buf, sizeof buf);
    if (n >= 0) return parse_bits(buf, size_t(n), &bits) ? bits & dos_stored_bits
                                                          : default_bits(is_dir);
    if (errno != ENODATA && !xattr_refused(errno)) return default_bits(is_dir);
  }
  int fd = open(in_dir(dir, dos_sidecar_name(name)).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return default_bits(is_dir);
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  return n > 0 && parse_bits(buf, size_t(n), &bits) ? bits & dos_stored_bits
                                                     : default_bits(is_dir);
}

long dos_write_stored(const std::string& dir, const std::string& name, int is_dir,
                      uint8_t bits) {
  bits &= dos_stored_bits;
  std::string path = in_dir(dir, name), side = in_dir(dir, dos_sidecar_name(name));
  if (bits == default_bits(is_dir)) {   // nothing to keep: no attribute, no sidecar
    if (!force_sidecar && removexattr(path.c_str(), xattr_name) != 0 && errno != ENODATA &&
        !xattr_refused(errno))
      return dos_errno_result(errno);
    unlink(side.c_str());
    return 0;
  }
  char text[8];
  int len = snprintf(text, sizeof text, "0x%x", bits);
  if (!force_sidecar) {
    if (setxattr(path.c_str(), xattr_name, text, size_t(len), 0) == 0) {
      unlink(side.c_str());
      return 0;
    }
    if (!xattr_refused(errno)) return dos_errno_result(errno);
  }
  int fd = open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return -dos_err_access_denied;
  bool ok = write(fd, text, size_t(len)) == len;
  close(fd);
  return ok ? 0 : -dos_err_access_denied;
}

uint8_t dos_attr_of(const std::string& dir, const std::string& name, unsigned mode) {
  int is_dir = S_ISDIR(mode);
  uint8_t a = dos_read_stored(dir, name, is_dir);
  if (is_dir) a |= dos_attr_directory;
  if (!(mode & S_IWUSR)) a |= dos_attr_readonly;
  return a;
}

long dos_get_attr(const char* path) {
  dos_path p;
  long r = dos_resolve(path, &p);
  if (r < 0) return r;
  if (p.name.empty()) {
    if (p.dirs.empty()) return dos_attr_directory;   // the root
    p.name = p.dirs.back();
    p.dirs.pop_back();
    p.found = true;
  }
  if (!p.found) return -dos_err_file_not_found;
  struct stat st;
  if (stat(dos_host_file(p).c_str(), &st) != 0) return -dos_err_file_not_found;
  return dos_attr_of(dos_host_dir(p), p.name, st.st_mode);
}

long dos_set_attr(const char* path, uint8_t attr) {
  dos_path p;
  long r = dos_resolve(path, &p);
  if (r < 0) return r;
  if (!p.found) return p.name.empty() ? -dos_err_access_denied : -dos_err_file_not_found;
  std::string host = dos_host_file(p), dir = dos_host_dir(p);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return -dos_err_file_not_found;
  int is_dir = S_ISDIR(st.st_mode);
  // The volume bit cannot be set, nor the directory bit on a file.
  if ((attr & dos_attr_volume) || ((attr & dos_attr_directory) && !is_dir))
    return -dos_err_access_denied;
  mode_t mode = st.st_mode & 07777;
  mode_t writable = mode | S_IWUSR;
  // A read-only directory still takes new files under DOS: leave its permissions.
  mode_t want = is_dir ? mode
              : (attr & dos_attr_readonly) ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)
              : writable;
  // The extended attribute needs write permission: give it for the change if needed.
  if (mode != writable && chmod(host.c_str(), writable) != 0) return dos_errno_result(errno);
  r = dos_write_stored(dir, p.name, is_dir, attr);
  if (chmod(host.c_str(), r < 0 ? mode : want) != 0 && r == 0) r = dos_errno_result(errno);
  return r;
}
