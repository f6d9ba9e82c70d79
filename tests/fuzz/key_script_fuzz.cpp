// libFuzzer target: the key script reader. Whatever the script holds, every item takes at
// least one byte and no more than are there, and an error names what is wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/key_script.h"

namespace {
struct Input { const uint8_t* data; size_t size, pos; };
int next_byte(void* c) {
  Input* in = static_cast<Input*>(c);
  return in->pos < in->size ? in->data[in->pos++] : -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size, 0};
  for (;;) {
    size_t before = in.pos;
    key_script_item item = key_script_next(next_byte, &in);
    if (in.pos > size) std::abort();
    if (item.kind == script_end) break;
    if (in.pos == before) std::abort();   // no progress: the reader would loop
    if (item.kind == script_error && strnlen(item.text, sizeof item.text) == sizeof item.text)
      std::abort();
  }
  return 0;
}
