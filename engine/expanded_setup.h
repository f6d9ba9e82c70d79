// Expanded memory for the screens and the addendum groups: the set-up at start-up, the
// window addresses of the screens, the page mapping before every access, the release.
// Screens and addenda share physical pages 0 and 1, so whoever touches expanded data
// maps its own pages first; no mapping is assumed to survive a call into other code.
#pragma once
#include <cstdint>

// The page frame (64 KB window of four 16 KB pages); null until set up.
extern uint8_t* expanded_frame;
// Window offset that bounds the data of a group's last screen: lowered by one for each
// screen group laid out (0 becomes 0xFFFF).
extern uint16_t group_end_offset;

// Every handle -1, then screens (4 pages per group) and, when addenda is set, the
// addendum groups (2 pages each). A group that gets no pages, a failed mapping or a
// layout that does not fit in the window leaves that kind (screens or addenda) wholly
// out of expanded memory: the pages obtained are released, so that no half-set-up
// group is taken for usable memory. formprint passes addenda = 0.
void setup_expanded_memory(int addenda);
// Window addresses of group g's screens, each after the previous one's data; 0 when
// the pages cannot be mapped or the screens do not fit below the group end offset.
int layout_screen_group(int group);
int map_screen_pages(int screen);      // logical 0-3 to physical 0-3; 0 for handle -1
int map_addendum_pages(int section);   // logical 0-1 to physical 0-1; 0 for handle -1
void release_screen_pages(void);
void release_addendum_pages(void);
void release_expanded_memory(void);   // both, at every way out (free_work_files)
