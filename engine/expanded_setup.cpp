// Expanded memory for the screens and the addendum groups.
#include "engine/expanded_setup.h"

#include "console/expanded.h"
#include "engine/addenda.h"
#include "engine/form_tables.h"

uint8_t* expanded_frame = nullptr;
uint16_t group_end_offset = 0;

namespace {

constexpr int screen_group_pages = 4;
constexpr int addendum_group_pages = 2;

int highest_screen_group(void) {
  int g = 0;
  for (int s = 0; load_table[s].fields; s++)
    if (load_table[s].expanded_group > g) g = load_table[s].expanded_group;
  return g;
}

void set_screen_group_handle(int group, int handle) {
  for (int s = 0; load_table[s].fields; s++)
    if (load_table[s].expanded_group == group) load_table[s].expanded_handle = int16_t(handle);
}

void set_addendum_group_handle(int group, int handle) {
  for (int a = 0; addendum_sections[a].identity; a++)
    if (addendum_sections[a].group == group) addendum_sections[a].expanded_handle = int16_t(handle);
}

// Per addendum group, where its unwritten lines start while it is not in the frame; the
// group in the frame keeps its mark in pool_unwritten_from.
constexpr int max_addendum_groups = 8;
int group_unwritten_from[max_addendum_groups + 1];
int framed_addendum_group = 0;

void setup_screens(void) {
  int groups = highest_screen_group();
  if (groups == 0 || !free_page_count(unsigned(screen_group_pages * groups))) return;
  int all = 1;
  for (int g = 1; g <= groups; g++) {
    int handle = -1;
    if (!allocate_pages(screen_group_pages, &handle)) all = 0;
    set_screen_group_handle(g, handle);
  }
  if (!all) {   // some groups only: none of them is used
    release_screen_pages();
    return;
  }
  for (int g = 1; g <= groups; g++)
    if (!layout_screen_group(g)) {
      release_screen_pages();
      return;
    }
}

void setup_addenda(void) {
  int groups = highest_addendum_group();
  if (groups == 0 || groups > max_addendum_groups ||
      !free_page_count(unsigned(addendum_group_pages * groups)))
    return;
  int all = 1;
  for (int g = 1; g <= groups; g++) {
    int handle = -1;
    if (!allocate_pages(addendum_group_pages, &handle)) all = 0;
    set_addendum_group_handle(g, handle);
  }
  if (!all) {
    release_addendum_pages();
    return;
  }
  if (!expanded_frame && !page_frame_address(&expanded_frame)) {
    release_addendum_pages();
    return;
  }
  point_pool_at(expanded_frame);
  // Every group's pages are new and so all its lines free: none of them is written now.
  for (int g = 0; g <= max_addendum_groups; g++) group_unwritten_from[g] = 0;
  framed_addendum_group = 0;
  pool_unwritten_from = 0;
  for (int a = 0; addendum_sections[a].identity; a++) {
    AddendumSection& sec = addendum_sections[a];
    sec.first_line = -1;
    sec.resident = 0;
    uint8_t* frame = nullptr;
    if (!map_addendum_pages(a) || !page_frame_address(&frame))
      release_addendum_pages();   // later sections find handle -1 and fail alike
  }
}

}  // namespace

void setup_expanded_memory(int addenda) {
  for (int s = 0; load_table[s].fields; s++) load_table[s].expanded_handle = -1;
  for (int a = 0; addendum_sections[a].identity; a++) addendum_sections[a].expanded_handle = -1;
  expanded_frame = nullptr;
  group_end_offset = 0;
  if (!detect_expanded_memory()) return;
  setup_screens();
  if (addenda) setup_addenda();
}

int layout_screen_group(int group) {
  int first = 0;
  while (load_table[first].fields && load_table[first].expanded_group != group) first++;
  if (!load_table[first].fields) return 0;
  uint8_t* frame = nullptr;
  if (!map_screen_pages(first) || !page_frame_address(&frame)) return 0;
  expanded_frame = frame;
  group_end_offset = uint16_t(group_end_offset - 1);
  // The group's screens must end below the group end offset: a form whose screens need
  // more than the window is not laid out (its screens use the swap file instead).
  uint32_t need = 0;
  for (int s = first; load_table[s].fields; s++)
    if (load_table[s].expanded_group == group) need += screen_expanded_size(s);
  if (need > group_end_offset) return 0;
  uint32_t offset = 0;
  for (int s = first; load_table[s].fields; s++) {
    load_table[s].expanded_address = frame + offset;
    offset += screen_expanded_size(s);
    if (offset > 0xFFFF) offset = 0xFFFF;   // later groups get their own addresses
  }
  return 1;
}

int map_screen_pages(int screen) {
  int handle = load_table[screen].expanded_handle;
  if (handle == -1) return 0;
  for (int p = 0; p < screen_group_pages; p++)
    if (!map_page(handle, p, p)) return 0;
  return 1;
}

int map_addendum_pages(int section) {
  int handle = addendum_sections[section].expanded_handle;
  if (handle == -1) return 0;
  if (!map_page(handle, 0, 0) || !map_page(handle, 1, 1)) return 0;
  // The unwritten mark goes with the group whose lines are in the frame.
  int g = addendum_sections[section].group;
  if (g != framed_addendum_group && g > 0 && g <= max_addendum_groups) {
    if (framed_addendum_group > 0) group_unwritten_from[framed_addendum_group] = pool_unwritten_from;
    pool_unwritten_from = group_unwritten_from[g];
    framed_addendum_group = g;
  }
  return 1;
}

void release_screen_pages(void) {
  for (int s = 0; load_table[s].fields; s++) {
    int handle = load_table[s].expanded_handle;
    if (handle == -1) continue;
    release_pages(handle);
    set_screen_group_handle(load_table[s].expanded_group, -1);
  }
}

void release_addendum_pages(void) {
  // Whatever pool comes next is written whole (the heap block's reset_line_pool).
  framed_addendum_group = 0;
  pool_unwritten_from = line_pool_size;
  for (int a = 0; addendum_sections[a].identity; a++) {
    int handle = addendum_sections[a].expanded_handle;
    if (handle == -1) continue;
    release_pages(handle);
    set_addendum_group_handle(addendum_sections[a].group, -1);
  }
}

void release_expanded_memory(void) {
  release_screen_pages();
  release_addendum_pages();
}
