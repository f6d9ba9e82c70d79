// libFuzzer target: the terminal key decoder. The first byte chooses the terminal family
// and where the input pauses; whatever arrives, every key is a 16-bit key code or the
// print-screen request, and once the input has paused nothing is left pending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

namespace {
void emit(void* context, uint32_t key) {
  if (key > 0xFFFF && key != decoded_print_screen) std::abort();
  ++*static_cast<size_t*>(context);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  key_decoder d;
  size_t keys = 0;
  key_decoder_init(&d, data[0] % 3, esc_delay_default_ms, emit, &keys);
  // Bytes arrive in pieces; a zero byte after the first stands for a pause.
  size_t start = 1;
  for (size_t i = 1; i <= size; i++) {
    if (i == size || data[i] == 0) {
      key_decoder_feed(&d, data + start, int(i - start));
      if (key_decoder_wait_ms(&d) >= 0) key_decoder_timeout(&d);
      if (key_decoder_wait_ms(&d) >= 0 || d.pending_length != 0) std::abort();
      start = i + 1;
    }
  }
  return 0;
}
