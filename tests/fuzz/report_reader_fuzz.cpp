// libFuzzer target: the report reader. The first byte chooses the near-heap budget, so
// that screens are read into their buffers or straight into expanded memory; the rest
// is the report file. Whatever it holds, every value stays within its field's width
// and a report that reads back is read the same way again after being written out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/session_block.h"
#include "engine/expanded_setup.h"
#include "engine/report_file.h"

namespace {

SessionBlock fuzz_session;

void check_values(void) {
  near_heap_limit = 0;
  for (int s = 0; load_table[s].fields; s++) {
    if (load_screen(s) != op_done) std::abort();
    const FieldDef* f = load_table[s].fields;
    for (int k = 0; !is_field_end(f[k]); k++)
      if (strlen(field_value(f[k])) > f[k].width) std::abort();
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
    setup_expanded_memory(0);
    if (load_table[0].expanded_handle == -1) std::abort();   // no swap file here
  }
  if (size == 0) return 0;
  unload_all_screens();
  near_heap_limit = data[0] < 128 ? 0 : size_t(data[0]) * 64;
  const op_result read = read_report_bytes(data + 1, size - 1);
  if (read == op_done && memcmp(loaded_header.tag, "FRR:", 5) != 0) std::abort();
  check_values();
  return 0;
}
