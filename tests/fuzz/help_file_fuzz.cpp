// libFuzzer target: the help file and the screen picture viewer that reads it. The input
// is the first page asked for, the keys pressed and the file. At every key the viewer
// waits for, the screen must show the page a model of the paging says (its 4000 bytes,
// attributes through the colour table); the viewer takes keys up to the first that is no
// paging key, rings the bell only for a file without a whole page, and gives the screen,
// the window stack and the cursor shape back.
//
// Input: byte 0 the first page (signed), byte 1 the key count (low 5 bits, at most 24)
// and whether the file is missing (bit 7), then one byte per key, then the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console_host.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

constexpr int page_bytes = 4008;
constexpr int picture_bytes = 4000;
constexpr uint16_t keys[] = {0x4800, 0x4900, 0x5000, 0x5100, 'x', 0x3B00, 27, 13};

fs::path scratch;
LauncherArea area;
std::vector<std::vector<uint8_t>> shown;   // the screen at every wait for a key

void remove_scratch(void) {
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

void take_picture(void) { shown.emplace_back(video_memory, video_memory + picture_bytes); }

int paging(uint16_t key) { return key == 0x4800 || key == 0x4900 || key == 0x5000 || key == 0x5100; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = fs::temp_directory_path() / ("help_file_fuzz." + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "c");
  atexit(remove_scratch);
  setenv("KAVIR_DRIVE_C", (scratch / "c").c_str(), 1);
  setenv("KAVIR_KEYS", (scratch / "keys.txt").c_str(), 1);
  unsetenv("KAVIR_SCREEN");
  std::ofstream(scratch / "keys.txt");
  plat_init();
  plat_set_print_screen_hook(take_picture);
  for (int i = 0; i < 16; i++) area.session.ColourTable[i] = uint8_t(0x80 | (i * 7 + 3));
  session = &area.session;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int first = int8_t(data[0]);
  size_t key_count = data[1] & 0x1F;
  if (key_count > 24) key_count = 24;
  bool missing = data[1] & 0x80;
  if (size < 2 + key_count) return 0;
  const uint8_t* file = data + 2 + key_count;
  size_t file_size = size - 2 - key_count;

  // A picture at every wait, then the key; a last key that leaves, so that the viewer
  // never waits on a used-up script.
  std::string script = "{prtsc}";
  std::vector<uint16_t> pressed;
  for (size_t i = 0; i < key_count; i++) {
    uint16_t k = keys[data[2 + i] % (sizeof keys / sizeof keys[0])];
    pressed.push_back(k);
    char item[16];
    snprintf(item, sizeof item, "{0x%04X}{prtsc}", k);
    script += item;
  }
  pressed.push_back('x');
  script += "x";
  std::ofstream(scratch / "keys.txt", std::ios::trunc) << script;
  keyboard_restart_script();
  clear_keys();
  shown.clear();

  fs::path help = scratch / "c" / "FORM.HLP";
  if (missing) {
    fs::remove(help);
  } else {
    std::ofstream out(help, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file), std::streamsize(file_size));
  }

  for (int i = 0; i < picture_bytes; i++) video_memory[i] = uint8_t(i * 31 + 5);
  uint8_t before[picture_bytes];
  memcpy(before, video_memory, sizeof before);
  int beeps = beep_count;

  show_screen_pages("C:\\FORM.HLP", first);

  // What the paging shows: the first page asked for when it is in the file, else page 0;
  // up and back stop at page 0, down and on at the last page; any other key leaves.
  long pages = missing ? 0 : long(file_size / page_bytes);
  std::vector<long> expected;
  if (pages > 0) {
    long page = first >= 0 && first < pages ? first : 0;
    for (uint16_t k : pressed) {
      expected.push_back(page);
      if (!paging(k)) break;
      if ((k == 0x4800 || k == 0x4900) && page > 0) page--;
      if ((k == 0x5000 || k == 0x5100) && page < pages - 1) page++;
    }
  }
  if (shown.size() != expected.size()) std::abort();
  for (size_t s = 0; s < shown.size(); s++) {
    const uint8_t* picture = file + expected[s] * page_bytes + 8;
    for (int i = 0; i < picture_bytes; i += 2)
      if (shown[s][i] != picture[i] ||
          shown[s][i + 1] != area.session.ColourTable[picture[i + 1] & 0x0F])
        std::abort();
  }
  if (beep_count != beeps + (pages > 0 ? 0 : 1)) std::abort();
  if (memcmp(before, video_memory, sizeof before) != 0) std::abort();
  if (window_depth() != -1) std::abort();
  int start, end;
  bios_get_cursor_shape(&start, &end);
  if (start != 0 || end != 7) std::abort();
  return 0;
}
