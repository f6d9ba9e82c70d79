// libFuzzer target: the PAK loader and the head reader over the same bytes, then each
// block order. Whatever the script holds, the loader stops with a known message at a
// line it has read, the block list keeps its bounds, every stored text is terminated
// inside its slot, and the orders keep the list within what was loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "formprint/pak.h"

namespace {

PakBlock blocks[pak_blocks_max + 1];

void check_blocks(int count) {
  if (count < 0 || count > pak_blocks_max || blocks[pak_blocks_max].title[0]) std::abort();
  for (int b = 0; b < count; b++) {
    const PakBlock& k = blocks[b];
    if (!memchr(k.title, 0, sizeof k.title) || k.rep < 1) std::abort();
    int c = 0;
    while (c < pak_command_slots && k.commands[c][0]) {
      if (!memchr(k.commands[c], 0, pak_text_size)) std::abort();
      c++;
    }
    if (c > pak_commands_max) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t lines = 0;
  for (size_t i = 0; i < size; i++) lines += data[i] == '\n';

  PakReader r;
  pak_reader_init(&r, text, size);
  r.kinds = size ? data[0] % 17 : 0;   // 16 allows no modifier bit
  r.feeds = size > 1 ? data[1] % 17 : 0;
  int ok = pak_parse(&r, blocks);
  if (size_t(r.line_no) > lines + 1) std::abort();
  if (!ok && (r.message < 0 || r.message >= pm_count)) std::abort();
  if (ok) {
    int count = pak_block_count(blocks);
    check_blocks(count);
    for (char order : {'I', 'A', 'N'}) {
      if (!pak_order(blocks, order)) std::abort();
      int after = pak_block_count(blocks);
      if (after > count) std::abort();
      check_blocks(after);
      count = after;
    }
    if (pak_order(blocks, 'Q')) std::abort();
  }

  PakReader h;
  pak_reader_init(&h, text, size);
  char title[pak_text_size];
  int ptype = 0;
  if (pak_parse_head(&h, title, sizeof title, &ptype)) {
    if (!memchr(title, 0, sizeof title)) std::abort();
  } else if (h.message < 0 || h.message >= pm_count) {
    std::abort();
  }
  return 0;
}
