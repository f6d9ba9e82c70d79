// libFuzzer target: the launcher configuration file. Whatever the text, it is applied or
// refused with "FILE:LINE: what", and an applied configuration builds a launcher area.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  LauncherConfig cfg;
  default_config(&cfg);
  std::string error;
  if (!parse_config(text.c_str(), "fuzz.cfg", &cfg, &error)) {
    if (error.rfind("fuzz.cfg:", 0) != 0) std::abort();
    return 0;
  }
  LauncherArea area;
  build_area(cfg, 3, &area);
  return 0;
}
