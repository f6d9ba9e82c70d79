// Allocation that turns exhaustion into an orderly stop (after saving the report while
// one is being edited), and the small copies between memory areas.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/keys.h"
#include "console/save_retry.h"

int in_form_mark = 0;

FormMarkServices form_mark_services = {};

void run_emergency_save(void) {
  if (!in_form_mark) return;
  in_form_mark = 0;
  form_mark_services.emergency_save();
}

void* alloc_or_die(size_t size) {
  void* block = std::malloc(size);
  if (block != nullptr) return block;
  run_emergency_save();
  char text[96];
  std::snprintf(text, sizeof text, "\a\r\nMemory allocation error.\r\nmalloc()=%u, size=%d\n",
                0u, static_cast<int>(size));
  exit_with_message(8, text);
}

int free_and_clear(void** pointer) {
  if (*pointer != nullptr) std::free(*pointer);
  *pointer = nullptr;
  return 0;
}

void copy_far_to_near(char* destination, const char* source) {
  std::memmove(destination, source, std::strlen(source) + 1);
}

void copy_near_to_far(char* destination, const char* source) {
  std::memmove(destination, source, std::strlen(source) + 1);
}
