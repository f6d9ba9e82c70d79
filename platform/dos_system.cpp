// DOS version, clock, disk free space and the remote-drive query.
#include "platform/dos_files.h"
#include "dos_host.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <sys/statvfs.h>
#include <unistd.h>

uint16_t dos_version(void) { return 5; }   // 5.0: major 5 in the low byte, minor 0

void dos_pack_time(time_t t, uint16_t* date, uint16_t* time) {
  struct tm tm;
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    *date = 1 << 5 | 1;   // 1980-01-01 00:00:00, the first day DOS can hold
    *time = 0;
    return;
  }
  if (tm.tm_year > 207) {  // 2107-12-31 23:59:58, the last
    *date = uint16_t(127 << 9 | 12 << 5 | 31);
    *time = uint16_t(23 << 11 | 59 << 5 | 29);
    return;
  }
  *date = uint16_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  *time = uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

static struct tm now_local() {
  time_t t = ::time(nullptr);
  struct tm tm;
  localtime_r(&t, &tm);
  return tm;
}

void dos_get_date(int* year, int* month, int* day, int* weekday) {
  struct tm tm = now_local();
  int y, m, d;
  char extra;
  const char* fixed = getenv("KAVIR_DATE");
  if (fixed && sscanf(fixed, "%d-%d-%d%c", &y, &m, &d, &extra) == 3 && y >= 1980 &&
      y <= 2099 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
    struct tm f = {};
    f.tm_year = y - 1900;
    f.tm_mon = m - 1;
    f.tm_mday = d;
    f.tm_hour = 12;
    timegm(&f);            // normalises and fills in the weekday
    if (f.tm_mday == d) tm = f;   // a day the month does not have keeps the clock
  }
  *year = tm.tm_year + 1900;
  *month = tm.tm_mon + 1;
  *day = tm.tm_mday;
  *weekday = tm.tm_wday;
}

void dos_get_time(int* hour, int* minute, int* second, int* hundredths) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  *hour = tm.tm_hour;
  *minute = tm.tm_min;
  *second = tm.tm_sec;
  *hundredths = int(ts.tv_nsec / 10000000);
  int h, m, s;
  char extra;
  const char* fixed = getenv("KAVIR_TIME");
  if (fixed && sscanf(fixed, "%d:%d:%d%c", &h, &m, &s, &extra) == 3 && h >= 0 && h < 24 &&
      m >= 0 && m < 60 && s >= 0 && s < 60) {
    *hour = h;
    *minute = m;
    *second = s;
    *hundredths = 0;
  }
}

// DOS answers in clusters of 16-bit counts. Sectors are 512 bytes; a cluster is the
// smallest power of two of sectors, at most 64 (32 KB, the FAT16 limit), that brings
// the total under 65536 clusters; both counts stop at 65535. So the product of the
// three stays exact up to 2 GB and never wraps a 32-bit (even a signed) total: a larger
// disk reports just under 2 GB free, as DOS 5 did.
void dos_get_disk_free(int drive, dos_disk_free* out) {
  int d = drive == 0 ? dos_get_drive() : drive - 1;
  *out = dos_disk_free{0xFFFF, 0, 0, 0};
  if (!dos_drive_mapped(d)) return;
  struct statvfs vfs;
  if (statvfs(dos_drive_root(d).c_str(), &vfs) != 0) return;
  unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  unsigned long long total = vfs.f_blocks * unit / 512, avail = vfs.f_bavail * unit / 512;
  unsigned long long spc = 1;
  while (spc < 64 && total / spc > 65535) spc *= 2;
  out->sectors_per_cluster = uint16_t(spc);
  out->bytes_per_sector = 512;
  out->total_clusters = uint16_t(total / spc > 65535 ? 65535 : total / spc);
  out->available_clusters = uint16_t(avail / spc > 65535 ? 65535 : avail / spc);
}

unsigned long long dos_largest_free_memory(void) {
  long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size);
}

unsigned long long dos_stack_available(void) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  int ok = pthread_attr_getstack(&attr, &low, &size) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return 0;
  // The stack grows down from low + size: what lies between here and low is left.
  char here = 0;
  uintptr_t at = reinterpret_cast<uintptr_t>(&here), bottom = reinterpret_cast<uintptr_t>(low);
  if (at <= bottom || at > bottom + size) return 0;
  return at - bottom;
}

// Local drives answer 0; the drives of KAVIR_REMOTE_DRIVES have bit 12 (remote) set.
long dos_ioctl_remote(int drive) {
  int d = drive == 0 ? dos_get_drive() : drive - 1;
  if (!dos_drive_mapped(d)) return -dos_err_invalid_drive;
  return dos_drive_remote(d) ? 0x1000 : 0;
}
