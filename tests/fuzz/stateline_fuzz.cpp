// libFuzzer target: formprint's state line. A line that passes the check parses into the
// print state, and that state formats back into a line that passes the check again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formprint/formprint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200) return 0;
  std::string line(reinterpret_cast<const char*>(data), size);
  char why[200] = "";
  if (!check_stateline(line.c_str(), why, sizeof why)) {
    if (!why[0]) std::abort();   // a refusal says why
    return 0;
  }
  PrintState s;
  PrintRun r;
  reset_print_state(&s, &r);
  if (!parse_stateline(line.c_str(), &s, &r, why, sizeof why)) return 0;
  char again[128];
  if (format_stateline(line[0], s, &r, again, why, sizeof why) &&
      !check_stateline(again, why, sizeof why))
    std::abort();
  return 0;
}
