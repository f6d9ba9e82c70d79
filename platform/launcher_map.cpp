// The launcher's memory and the environment.
#include "platform/platform.h"

#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The file named by KAVIR_AREA, its first 4096 bytes mapped shared read-write. Asked
// again for the same file, the same mapping comes back. A file we may not write is no
// launcher area either: what the program leaves there would never reach the launcher.
uint8_t* plat_launcher_area(void) {
  static std::string mapped_name;
  static uint8_t* area = nullptr;
  const char* name = getenv("KAVIR_AREA");
  if (!name || !*name) return nullptr;
  if (area && mapped_name == name) return area;
  int fd = open(name, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  uint8_t* result = nullptr;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= launcher_area_size) {
    void* p = mmap(nullptr, launcher_area_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      result = static_cast<uint8_t*>(p);
      area = result;   // an earlier mapping stays: someone may still point into it
      mapped_name = name;
    }
  }
  close(fd);
  return result;
}

const char* plat_getenv(const char* name) { return getenv(name); }
