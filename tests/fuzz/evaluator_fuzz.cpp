// libFuzzer target: the expression evaluator. Whatever the text, it reads nothing past
// the terminator (the sanitizers watch) and counts no more tokens than the text has.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  evaluate(text.c_str());
  if (eval_numbers < 0 || size_t(eval_numbers) > size || eval_times_x < 0 ||
      size_t(eval_times_x) > size)
    std::abort();
  return 0;
}
