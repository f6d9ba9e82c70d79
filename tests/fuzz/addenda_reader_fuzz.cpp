// libFuzzer target: the addendum file reader. The first byte chooses the reading (the
// defaults or the report's own, all sections or one); the rest is the file. Whatever
// it holds, every section ends with at least one line, every chain stays inside the
// pool and ends, and no text outgrows its 80 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/session_block.h"
#include "engine/addenda.h"
#include "engine/expanded_setup.h"
#include "engine/report_file.h"

namespace {

SessionBlock fuzz_session;

void empty_pool(void) {
  for (int a = 0; addendum_sections[a].identity; a++) {
    addendum_sections[a].first_line = -1;
    addendum_sections[a].resident = 0;
  }
  for (int g = 1; g <= highest_addendum_group(); g++) {
    int first = 0;
    while (addendum_sections[first].group != g) first++;
    map_addendum_pages(first);
    reset_line_pool();
  }
}

void check_sections(void) {
  for (int a = 0; addendum_sections[a].identity; a++) {
    make_addenda_resident(a);
    int k = addendum_sections[a].first_line;
    if (k < 0 || k >= line_pool_size) std::abort();
    int steps = 0;
    for (; k != -1; k = pool_line(k).next) {
      if (k < 0 || k >= line_pool_size || ++steps > line_pool_size) std::abort();
      if (strnlen(pool_line(k).text, 80) == 80) std::abort();
    }
    int t = first_text_line(a, 1);
    if (t < -1 || t >= line_pool_size) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    session = &fuzz_session;
    memcpy(fuzz_session.ReportExt, "FRR", 4);
    init_work_buffers();
    setup_expanded_memory(1);
    if (addendum_sections[0].expanded_handle == -1) std::abort();   // no swap file here
  }
  if (size == 0) return 0;
  empty_pool();
  int from_defaults = data[0] & 1;
  int section = data[0] & 2 ? (data[0] >> 2) % addendum_section_count : -1;
  int with_path = (data[0] >> 7) & 1;
  // The sections must be sound whether the file could be read or not.
  static_cast<void>(read_addenda_bytes(data + 1, size - 1, from_defaults, section, with_path));
  check_sections();
  return 0;
}
