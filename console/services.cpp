/*
 * Walks tables of member offsets to find a null function pointer in already wired structs, and
 * stops the program with the first one's name.
 */
#include "console/services.h"

#include <cstdio>
#include <cstring>

#include "console/keys.h"

const char* first_empty_slot(const ServiceGroup* groups, size_t count, char* name, size_t size) {
  for (size_t g = 0; g < count; g++) {
    const auto* base = static_cast<const unsigned char*>(groups[g].instance);
    for (size_t s = 0; s < groups[g].count; s++) {
      service_fn slot;
      // Groups arrive as untyped memory, so the pointer is copied out by byte offset.
      memcpy(&slot, base + groups[g].slots[s].offset, sizeof slot);
      if (slot) continue;
      snprintf(name, size, "%s.%s", groups[g].name, groups[g].slots[s].name);
      return name;
    }
  }
  return nullptr;
}

void stop_if_unwired(const ServiceGroup* groups, size_t count) {
  char slot[80];
  if (!first_empty_slot(groups, count, slot, sizeof slot)) return;
  char text[120];
  snprintf(text, sizeof text, "Service %s not wired.", slot);
  exit_with_message(1, text);
}
