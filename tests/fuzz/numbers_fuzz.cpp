// libFuzzer target: the number parser and formatter. The first two bytes are the field's
// width and its format byte, the rest is the typed text; whatever it holds, the formatted
// text stays within its field and is read again by the parser, and the value is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int width = 1 + data[0] % 20;
  int format = data[1];
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  double value = parse_number(text.c_str(), int(text.size()));
  if (!std::isfinite(value)) std::abort();   // whatever was typed, a number comes back
  char out[32];
  memset(out, 0x55, sizeof out);
  format_number(value, out, width, format, format);
  size_t n = strnlen(out, sizeof out);
  if (n > size_t(width) || out[width + 1] != 0x55) std::abort();   // stays in its field
  parse_number(out, int(n));
  return 0;
}
