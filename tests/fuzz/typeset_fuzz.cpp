// libFuzzer target: the PDF printer's typesetter over whatever bytes a print run sends,
// printer commands, truncated escapes and form pages included. The first byte picks the
// paper, the second where a form page begins (and which). Whatever arrives, the document
// ends, the writer is only ever given the bytes of one document, and every sheet began
// with its own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formprint/page_image.h"
#include "formprint/typeset.h"

namespace {

size_t written = 0;
int writes = 0;
int take(void*, const unsigned char* bytes, unsigned count) {
  if (!bytes && count) std::abort();
  written += count;
  writes++;
  return 1;
}

}  // namespace

// The form's pages and their backdrops, drawn under a form page.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  build_page_layouts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8192) return 0;
  written = 0;
  writes = 0;
  int paper = data[0] & 1 ? pdf_a4 : pdf_letter;
  if (!typeset_begin(paper, take, nullptr)) std::abort();
  if (!typeset_active()) std::abort();
  const char* text = reinterpret_cast<const char*>(data + 2);
  unsigned n = unsigned(size - 2);
  unsigned split = n ? data[1] % (n + 1) : 0;
  typeset_bytes(text, split);
  typeset_form_page(data[1] % 17, data[0] >> 4);   // 0 and 16 are no form page
  typeset_bytes(text + split, n - split);
  int sheets = typeset_sheets();
  if (sheets < 0 || sheets > int(size) + 1) std::abort();   // a sheet needs a byte
  if (!typeset_end()) std::abort();
  if (typeset_active()) std::abort();
  if (written < 5) std::abort();   // "%PDF-" at least
  return 0;
}
