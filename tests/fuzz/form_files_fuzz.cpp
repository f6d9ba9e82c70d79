// libFuzzer target: the custom field file and the version file, from the same bytes.
// Whatever the file holds, the fields keep their bounds and the version stays a
// terminated string of at most 15 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/form_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CustomFieldSpec fields[21];
  for (CustomFieldSpec& f : fields) f = CustomFieldSpec{0x0F, 50, 6, 0, {}};
  fields[20].type = 0xFE;
  int lines = apply_custom_field_file(data, size, fields, 20);
  if (lines < 0 || lines > 20) std::abort();
  for (const CustomFieldSpec& f : fields) {
    if (f.width < 1 || f.width > 50) std::abort();
    if ((f.colour & 0x0F) != 6 || (f.colour >> 4) > 3) std::abort();
    if (f.labelled && strnlen(f.label, sizeof f.label) > 25) std::abort();
  }
  if (fields[20].type != 0xFE || fields[20].labelled) std::abort();   // never past the end

  char version[16] = "1.63.??";
  int changed = version_from_file(data, size, version);
  size_t n = strnlen(version, sizeof version);
  if (n > 15 || (changed && n == 0) || (!changed && std::strcmp(version, "1.63.??") != 0))
    std::abort();
  return 0;
}
