// The expanded-memory manager. Logical pages live in one memory file (memfd), mapped
// whole as the store; the page frame is a 64 KB window of four 16 KB slots. Mapping a
// logical page copies it into its slot, and the slot's contents go back to the store
// when another page takes the slot: a copy of 16 KB costs far less than remapping the
// slot (a system call, a TLB flush and a fault for each 4 KB part). So what is written
// through the frame stays in the logical page, and another page mapped into the slot
// shows its own data, exactly as with the hardware. Only a page mapped into two slots at
// once, which must be one memory, is mapped from the memory file into both. A slot with
// no page is private zero memory, so stray accesses never fault.
// Every new 4 KB of memory touched costs a page fault (several microseconds), and most
// pages handed out are never written (a form's screens stay resident while it is open):
// so the manager knows, per 4 KB part, which parts of the memory file may hold data and
// which parts of each slot are zero. A part known to be empty is neither read from the
// memory file nor copied into a slot that is zero already, and a slot part still all
// zero goes back to nothing instead of into the memory file. The frame is locked in
// memory as it is touched (never swapped out), so a part the host shows as not resident
// has not been touched since the slot was last emptied and is zero without reading it.
#include "platform/ems.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int max_handles = 255;      // handle 0 is the manager's own, as in LIM EMS
constexpr long max_pages = 2048;      // 32 MB, the most LIM EMS 4.0 addresses
constexpr int part_size = 4096;       // the host's page
constexpr int page_parts = ems_page_size / part_size;
constexpr uint8_t all_parts = (1u << page_parts) - 1;

struct ems_state {
  bool ready = false;
  int fd = -1;
  uint16_t total = 0;
  uint8_t* frame = nullptr;
  uint8_t* store = nullptr;                         // the whole memory file
  std::vector<bool> page_used;                      // per page of the memory file
  std::vector<bool> page_stale;                     // released, still holding its data
  // Per page of the memory file, a bit per part that may hold data: a clear bit is a
  // part never written since the file was made or the part emptied, so all zero.
  std::vector<uint8_t> page_data;
  std::vector<std::vector<uint16_t>> handle_pages;  // per handle: its pages, in order
  std::vector<bool> handle_used;
  int mapped[ems_frame_pages] = {-1, -1, -1, -1};   // memory-file page in each slot
  // Whether the slot is the memory file's page itself (else a copy of it, which the
  // store gets back when the slot is given another page).
  bool shared[ems_frame_pages] = {};
  // Per slot, a bit per part known to be all zero; meaningful while the slot shows no
  // page (whatever is mapped there may be written through the frame at any time).
  uint8_t slot_zero[ems_frame_pages] = {};
  bool locked = false;   // the frame locked as touched: residency tells what was touched
  // Per slot, the parts seen resident: locked, they stay so until the slot is remapped,
  // so the host need not be asked again.
  uint8_t slot_resident[ems_frame_pages] = {};
};

ems_state ems;

// KAVIR_EMS_PAGES: unset or not a number gives 64; 0 is no manager.
void ems_setup() {
  if (ems.ready) return;
  ems.ready = true;
  long pages = 64;
  if (const char* v = getenv("KAVIR_EMS_PAGES")) {
    char* end;
    long n = strtol(v, &end, 10);
    if (end != v && *end == 0 && n >= 0) pages = n > max_pages ? max_pages : n;
  }
  if (pages == 0) return;
  int fd = memfd_create("kavir-ems", MFD_CLOEXEC);
  if (fd < 0) return;
  if (ftruncate(fd, off_t(pages) * ems_page_size) != 0) {
    close(fd);
    return;
  }
  void* f = mmap(nullptr, size_t(ems_page_size) * ems_frame_pages, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (f == MAP_FAILED) {
    close(fd);
    return;
  }
  void* store = mmap(nullptr, size_t(pages) * ems_page_size, PROT_READ | PROT_WRITE,
                     MAP_SHARED, fd, 0);
  if (store == MAP_FAILED) {
    munmap(f, size_t(ems_page_size) * ems_frame_pages);
    close(fd);
    return;
  }
  ems.fd = fd;
  ems.total = uint16_t(pages);
  ems.frame = static_cast<uint8_t*>(f);
  ems.locked = mlock2(f, size_t(ems_page_size) * ems_frame_pages, MLOCK_ONFAULT) == 0;
  ems.store = static_cast<uint8_t*>(store);
  ems.page_used.assign(size_t(pages), false);
  ems.page_stale.assign(size_t(pages), false);
  ems.page_data.assign(size_t(pages), 0);
  for (uint8_t& z : ems.slot_zero) z = all_parts;
  ems.handle_pages.assign(max_handles, {});
  ems.handle_used.assign(max_handles, false);
  ems.handle_used[0] = true;
}

uint16_t free_pages() {
  uint16_t n = 0;
  for (bool u : ems.page_used) n += !u;
  return n;
}

uint8_t* slot(int physical) { return ems.frame + size_t(physical) * ems_page_size; }

uint8_t* stored(int page) { return ems.store + size_t(page) * ems_page_size; }

uint8_t* slot_part(int physical, int part) { return slot(physical) + size_t(part) * part_size; }

uint8_t* stored_part(int page, int part) { return stored(page) + size_t(part) * part_size; }

bool part_is_zero(const uint8_t* p) {
  const uint64_t* w = reinterpret_cast<const uint64_t*>(p);
  for (int i = 0; i < part_size / 8; i += 32) {
    uint64_t any = 0;
    for (int j = 0; j < 32; j++) any |= w[i + j];
    if (any) return false;
  }
  return true;
}

// The parts of the slot that may have been touched since it was last emptied: those
// resident, when the frame is locked; else all of them.
uint8_t touched_parts(int physical) {
  uint8_t& touched = ems.slot_resident[physical];
  unsigned char resident[page_parts];
  if (!ems.locked) return all_parts;
  if (touched == all_parts) return touched;
  if (mincore(slot(physical), ems_page_size, resident) != 0) return all_parts;
  for (int k = 0; k < page_parts; k++)
    if (resident[k] & 1) touched |= uint8_t(1u << k);
  return touched;
}

// Slots first to first + count - 1 back to private zero memory, in one step.
bool unmap_slots(int first, int count) {
  void* r = mmap(slot(first), size_t(count) * ems_page_size, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (r == MAP_FAILED) return false;
  // A new mapping is not locked: locked again, or residency no longer tells anything.
  if (ems.locked && mlock2(r, size_t(count) * ems_page_size, MLOCK_ONFAULT) != 0) ems.locked = false;
  for (int s = first; s < first + count; s++) {
    ems.mapped[s] = -1;
    ems.shared[s] = false;
    ems.slot_zero[s] = all_parts;
    ems.slot_resident[s] = 0;
  }
  return true;
}

// The slot's copy goes back to the store: a part the store knows to be empty that is
// still all zero in the slot stays empty, so it is never given memory.
void store_slot(int physical) {
  int page = ems.mapped[physical];
  ems.slot_zero[physical] = 0;
  uint8_t touched = ems.page_data[page] == all_parts ? all_parts : touched_parts(physical);
  for (int k = 0; k < page_parts; k++) {
    uint8_t bit = uint8_t(1u << k);
    if (!(ems.page_data[page] & bit) && (!(touched & bit) || part_is_zero(slot_part(physical, k)))) {
      ems.slot_zero[physical] |= bit;
      continue;
    }
    memcpy(stored_part(page, k), slot_part(physical, k), part_size);
    ems.page_data[page] |= bit;
  }
}

// An empty slot (no page in it) made all zero: the parts not known to be zero are
// cleared, the rest left untouched.
bool clear_slot(int physical) {
  uint8_t dirty = uint8_t(~ems.slot_zero[physical] & all_parts);
  if (dirty && ems.locked) dirty &= touched_parts(physical);
  if (dirty == all_parts && !ems.locked) {
    // Given back whole: cheaper than writing zeros over memory that may never be used
    // (locked memory cannot be given back so).
    if (madvise(slot(physical), ems_page_size, MADV_DONTNEED) != 0) return false;
  } else {
    for (int k = 0; k < page_parts; k++)
      if (dirty & (1u << k)) memset(slot_part(physical, k), 0, part_size);
  }
  ems.slot_zero[physical] = all_parts;
  return true;
}

// The slot's page leaves it: a copy goes back to the store (unless the page is being
// released, when its contents no longer matter); the slot is private memory after.
bool leave_slot(int physical, bool keep) {
  if (ems.mapped[physical] < 0) return true;
  if (ems.shared[physical]) return unmap_slots(physical, 1);
  if (keep)
    store_slot(physical);
  else
    ems.slot_zero[physical] = 0;   // unknown: whatever was written stays
  ems.mapped[physical] = -1;
  return true;
}

// A copy of the page into the empty slot: parts the store knows to be empty are only
// cleared where the slot is not zero already.
void fill_slot(int physical, int page) {
  for (int k = 0; k < page_parts; k++) {
    uint8_t bit = uint8_t(1u << k);
    if (ems.page_data[page] & bit)
      memcpy(slot_part(physical, k), stored_part(page, k), part_size);
    else if (!(ems.slot_zero[physical] & bit))
      memset(slot_part(physical, k), 0, part_size);
  }
  ems.mapped[physical] = page;
}

// The slot shows the memory file's page itself, which may then be written directly.
bool share_slot(int physical, int page) {
  void* r = mmap(slot(physical), ems_page_size, PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_FIXED | MAP_POPULATE, ems.fd, off_t(page) * ems_page_size);
  if (r == MAP_FAILED) return false;
  ems.mapped[physical] = page;
  ems.shared[physical] = true;
  ems.page_data[page] = all_parts;
  return true;
}

bool valid_handle(uint16_t h) {
  return h > 0 && h < max_handles && ems.handle_used[h];
}

}  // namespace

int ems_installed(void) {
  ems_setup();
  return ems.fd >= 0;
}

uint8_t ems_page_frame(uint8_t** frame) {
  if (!ems_installed()) return 0x80;
  *frame = ems.frame;
  return 0;
}

uint8_t ems_page_counts(uint16_t* unallocated, uint16_t* total) {
  if (!ems_installed()) return 0x80;
  *unallocated = free_pages();
  *total = ems.total;
  return 0;
}

uint8_t ems_allocate(uint16_t pages, uint16_t* handle) {
  if (!ems_installed()) return 0x80;
  if (pages == 0) return 0x89;
  if (pages > ems.total) return 0x87;
  if (pages > free_pages()) return 0x88;
  uint16_t h = 1;
  while (h < max_handles && ems.handle_used[h]) h++;
  if (h == max_handles) return 0x85;
  ems.handle_used[h] = true;
  std::vector<uint16_t>& list = ems.handle_pages[h];
  for (uint16_t p = 0; list.size() < pages; p++)
    if (!ems.page_used[p]) {
      ems.page_used[p] = true;
      list.push_back(p);
    }
  // Pages a former owner left are emptied as they are handed out, a run of them in one
  // step: emptying them at the release would cost the way out of every program.
  // A stale page that never held data is empty already.
  for (uint16_t p : list)
    if (ems.page_stale[p] && !ems.page_data[p]) ems.page_stale[p] = false;
  for (size_t k = 0; k < list.size();) {
    if (!ems.page_stale[list[k]]) {
      k++;
      continue;
    }
    size_t run = 1;
    while (k + run < list.size() && list[k + run] == list[k] + run && ems.page_stale[list[k + run]])
      run++;
    if (fallocate(ems.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                  off_t(list[k]) * ems_page_size, off_t(run) * ems_page_size) != 0) {
      for (uint16_t p : list) ems.page_used[p] = false;   // still stale: not handed out
      list.clear();
      ems.handle_used[h] = false;
      return 0x80;
    }
    for (size_t j = k; j < k + run; j++) {
      ems.page_stale[list[j]] = false;
      ems.page_data[list[j]] = 0;
    }
    k += run;
  }
  *handle = h;
  return 0;
}

// Logical page 0xFFFF unmaps the physical page (LIM EMS 4.0).
uint8_t ems_map(uint16_t handle, uint8_t physical, uint16_t logical) {
  if (!ems_installed()) return 0x80;
  if (!valid_handle(handle)) return 0x83;
  if (physical >= ems_frame_pages) return 0x8B;
  if (logical == 0xFFFF) {
    if (!leave_slot(physical, true)) return 0x80;
    return clear_slot(physical) ? 0 : 0x80;   // a fresh empty slot
  }
  const std::vector<uint16_t>& list = ems.handle_pages[handle];
  if (logical >= list.size()) return 0x8A;
  int page = list[logical];
  if (ems.mapped[physical] == page) return 0;
  if (!leave_slot(physical, true)) return 0x80;
  int other = -1;
  for (int s = 0; s < ems_frame_pages; s++)
    if (ems.mapped[s] == page) other = s;
  if (other >= 0) {
    // One page in two slots is one memory: both show the memory file's page.
    if (!ems.shared[other]) {
      store_slot(other);
      if (!share_slot(other, page)) return 0x80;
    }
    return share_slot(physical, page) ? 0 : 0x80;
  }
  fill_slot(physical, page);
  return 0;
}

// The pages go back to the pool and leave the frame, so that what a later owner keeps
// there never shows through an old mapping; they are emptied when next allocated.
uint8_t ems_release(uint16_t handle) {
  if (!ems_installed()) return 0x80;
  if (!valid_handle(handle)) return 0x83;
  for (uint16_t page : ems.handle_pages[handle]) {
    for (int s = 0; s < ems_frame_pages; s++) {
      if (ems.mapped[s] != page) continue;
      if (ems.shared[s]) {
        unmap_slots(s, 1);
      } else {
        leave_slot(s, false);
        clear_slot(s);
      }
    }
    ems.page_used[page] = false;
    ems.page_stale[page] = true;
  }
  ems.handle_pages[handle].clear();
  ems.handle_used[handle] = false;
  return 0;
}

void ems_shutdown(void) {
  if (ems.frame) munmap(ems.frame, size_t(ems_page_size) * ems_frame_pages);
  if (ems.store) munmap(ems.store, size_t(ems.total) * ems_page_size);
  if (ems.fd >= 0) close(ems.fd);
  ems = ems_state();
}
