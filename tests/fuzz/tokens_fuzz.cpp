// libFuzzer target: token replacement in print commands (replace, its quoted form for S
// lines, and hard_replace alone) over fuzzed commands, report names, directories, field
// texts and printer strings. Whatever the text, the result stays inside a destination of
// exactly size bytes, terminated, at most size - 2 characters; it is the destination or
// null; null leaves the destination empty. A command without '&' gives null, with a
// warning only when it does not fit; one with '&' gives a result or one warning, never
// both. The warning box takes a RETURN pushed for it, so nothing waits for a key.
//
// Input: byte 0 the size (1..127), byte 1 the mode and switches, byte 2 which fields hold
// the field text, bytes 3-12 the five person numbers, then NUL-separated: the command,
// the report name, the directory of every path slot, the field text, the printer's
// device and its configuration string.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "console/keys.h"
#include "console/session_block.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/tokens.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch;
SessionBlock block;
std::string field, device, config;
uint8_t filled_fields;
int page_written, addenda_text;

const char* field_text(int, int f) { return (filled_fields >> (f % 8)) & 1 ? field.c_str() : ""; }
op_result write_page(int) { return page_written ? op_done : op_failed; }
const char* default_device(void) { return device.c_str(); }
const char* config_string(int n) { return n == 8 || n == 9 ? config.c_str() : ""; }
int addenda_page(int k) { return (addenda_text >> k) & 1; }

void remove_scratch(void) {
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

// Keys still on the stack, taken off.
int keys_left(void) {
  int n = 0;
  while (peek_key()) get_key(), n++;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Drive C: is an empty folder (the DEFAULTS companion files are looked for there).
  scratch = fs::temp_directory_path() / ("tokens_fuzz." + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "c");
  atexit(remove_scratch);
  setenv("KAVIR_DRIVE_C", (scratch / "c").c_str(), 1);
  setenv("KAVIR_KEYS", (scratch / "keys.txt").c_str(), 1);
  setenv("TEMP", "C:\\TMP", 1);
  unsetenv("KAVIR_SCREEN");
  FILE* keys = fopen((scratch / "keys.txt").c_str(), "w");
  if (keys) fclose(keys);
  plat_init();
  session = &block;
  token_services = TokenServices{field_text, write_page, default_device, config_string, addenda_page};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 13 || size > 600) return 0;
  const int out_size = data[0] % 127 + 1;
  const int mode = data[1] % 3;   // 0 replace, 1 replace_quoted, 2 hard_replace
  const int switches = data[1] / 3;
  filled_fields = data[2];
  for (int i = 0; i < 5; i++) person_numbers[i] = uint16_t(data[3 + 2 * i] | data[4 + 2 * i] << 8);
  std::string parts[6];
  size_t part = 0;
  for (size_t i = 13; i < size; i++) {
    if (data[i] == 0) {
      if (++part == 6) break;
    } else {
      parts[part] += char(data[i]);
    }
  }
  const std::string& source = parts[0];
  snprintf(report_file_name, sizeof report_file_name, "%s", parts[1].c_str());
  memset(&block, 0, sizeof block);
  memcpy(block.ReportExt, "FRR", 4);
  for (PathEntry& e : block.paths) {
    snprintf(e.drive, sizeof e.drive, "%s", switches & 1 ? "0:" : "C:");
    snprintf(e.dir, sizeof e.dir, "%s", parts[2].c_str());
  }
  field = parts[3];
  device = parts[4];
  config = parts[5];
  page_written = switches >> 1 & 1;
  addenda_text = switches >> 2 & 0x3E;
  reset_print_state(&st, &pr);
  st.order_f = "NAIa"[switches >> 3 & 3];
  pr.prtline = person_numbers[0];
  snprintf(setup.device_name, sizeof setup.device_name, "%s", switches & 0x20 ? device.c_str() : "");

  // A destination of exactly the size given: a byte written past it is an overflow.
  std::unique_ptr<char[]> out(new char[size_t(out_size)]);
  memset(out.get(), 'x', size_t(out_size));
  clear_keys();
  push_key(key_enter);
  push_key(key_enter);
  char* r = mode == 0 ? replace(source.c_str(), out.get(), out_size)
          : mode == 1 ? replace_quoted(source.c_str(), out.get(), out_size)
          : hard_replace(source.c_str(), out.get(), out_size);
  const int warnings = 2 - keys_left();

  if (r && r != out.get()) std::abort();
  const char* end = static_cast<const char*>(memchr(out.get(), 0, size_t(out_size)));
  if (!end) std::abort();
  if (out_size >= 2 && end - out.get() > out_size - 2) std::abort();
  if (!r && out[0]) std::abort();
  if (warnings < 0 || warnings > 1) std::abort();
  if (out_size < 2) {
    if (r || warnings) std::abort();
  } else if (source.find('&') == std::string::npos) {
    // Nothing to replace: no result, and a warning exactly when the text does not fit.
    if (r || warnings != (source.size() > size_t(out_size - 2))) std::abort();
  } else if (!r == !warnings) {
    std::abort();
  }
  return 0;
}
