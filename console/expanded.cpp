/*
 * Turns the zero-for-success status of the ems_ calls into 1 or 0, and refuses numbers that the
 * casts to their narrower parameters would cut short.
 */
#include "console/expanded.h"

#include "platform/ems.h"

int detect_expanded_memory(void) { return ems_installed() ? 1 : 0; }

int free_page_count(unsigned pages_needed) {
  uint16_t unallocated = 0, total = 0;
  if (ems_page_counts(&unallocated, &total) != 0) return 0;
  return unallocated >= pages_needed ? 1 : 0;
}

int allocate_pages(unsigned page_count, int* handle) {
  uint16_t got = 0;
  // Tested before the cast: 65,537 pages would become 1 and seem to succeed.
  if (page_count > 0xFFFF || ems_allocate(static_cast<uint16_t>(page_count), &got) != 0) {
    *handle = -1;
    return 0;
  }
  *handle = got;
  return 1;
}

int map_page(int handle, int physical_page, int logical_page) {
  // The -1 left by a failed allocate_pages stops here; cast, it would pass as handle 65,535.
  if (handle < 0 || physical_page < 0 || physical_page > 0xFF || logical_page < 0 ||
      logical_page > 0xFFFF)
    return 0;
  return ems_map(static_cast<uint16_t>(handle), static_cast<uint8_t>(physical_page),
                 static_cast<uint16_t>(logical_page)) == 0 ? 1 : 0;
}

int page_frame_address(uint8_t** frame) { return ems_page_frame(frame) == 0 ? 1 : 0; }

int release_pages(int handle) {
  // After a failed allocation there is nothing to release, so -1 answers 0 without an ems_release
  // call.
  if (handle < 0) return 0;
  return ems_release(static_cast<uint16_t>(handle)) == 0 ? 1 : 0;
}
