// The expanded-memory manager: status results and the page frame's real mapping.
#include "platform/ems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// This process runs with 8 pages; set before the manager is first asked.
const bool pages_set = setenv("KAVIR_EMS_PAGES", "8", 1) == 0;

// Runs body in a fresh process with KAVIR_EMS_PAGES as given (null: unset); the
// body's result is the exit code, 0 meaning every check held.
int with_pages(const char* pages, int (*body)()) {
  pid_t pid = fork();
  if (pid == 0) {
    if (pages)
      setenv("KAVIR_EMS_PAGES", pages, 1);
    else
      unsetenv("KAVIR_EMS_PAGES");
    ems_shutdown();   // the parent's manager is not ours
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

uint8_t* frame() {
  uint8_t* f = nullptr;
  EXPECT_EQ(ems_page_frame(&f), 0);
  return f;
}

TEST(Ems, CountsAndAllocationResults) {
  ASSERT_TRUE(pages_set);
  ASSERT_TRUE(ems_installed());
  uint16_t free_pages, total, a, b, unused;
  ASSERT_EQ(ems_page_counts(&free_pages, &total), 0);
  EXPECT_EQ(total, 8);
  EXPECT_EQ(free_pages, 8);
  EXPECT_EQ(ems_allocate(0, &unused), 0x89);
  EXPECT_EQ(ems_allocate(9, &unused), 0x87);   // more than the manager has
  ASSERT_EQ(ems_allocate(5, &a), 0);
  EXPECT_NE(a, 0);                             // handle 0 is the manager's own
  ems_page_counts(&free_pages, &total);
  EXPECT_EQ(free_pages, 3);
  EXPECT_EQ(ems_allocate(4, &unused), 0x88);   // more than are free
  ASSERT_EQ(ems_allocate(3, &b), 0);
  EXPECT_NE(a, b);
  ems_page_counts(&free_pages, &total);
  EXPECT_EQ(free_pages, 0);
  EXPECT_EQ(ems_release(a), 0);
  EXPECT_EQ(ems_release(a), 0x83);             // released already
  EXPECT_EQ(ems_release(b), 0);
  EXPECT_EQ(ems_release(0x1234), 0x83);
  ems_page_counts(&free_pages, &total);
  EXPECT_EQ(free_pages, 8);
}

TEST(Ems, MapResults) {
  uint16_t h;
  ASSERT_EQ(ems_allocate(2, &h), 0);
  EXPECT_EQ(ems_map(h, 0, 1), 0);
  EXPECT_EQ(ems_map(h, 4, 0), 0x8B);   // the frame has physical pages 0-3
  EXPECT_EQ(ems_map(h, 0, 2), 0x8A);   // the handle owns logical pages 0-1
  EXPECT_EQ(ems_map(77, 0, 0), 0x83);
  EXPECT_EQ(ems_release(h), 0);
  EXPECT_EQ(ems_map(h, 0, 0), 0x83);
}

TEST(Ems, DataStaysInItsLogicalPageAcrossRemaps) {
  uint8_t* f = frame();
  ASSERT_NE(f, nullptr);
  uint16_t h, other;
  ASSERT_EQ(ems_allocate(3, &h), 0);
  ASSERT_EQ(ems_allocate(1, &other), 0);
  for (uint16_t logical = 0; logical < 3; logical++) {   // each page through slot 0
    ASSERT_EQ(ems_map(h, 0, logical), 0);
    memset(f, 'A' + logical, ems_page_size);
  }
  ASSERT_EQ(ems_map(other, 0, 0), 0);
  memset(f, 'z', ems_page_size);
  ASSERT_EQ(ems_map(h, 0, 0), 0);
  ASSERT_EQ(ems_map(h, 1, 1), 0);
  ASSERT_EQ(ems_map(h, 3, 2), 0);
  EXPECT_EQ(f[0], 'A');
  EXPECT_EQ(f[ems_page_size - 1], 'A');
  EXPECT_EQ(f[ems_page_size], 'B');
  EXPECT_EQ(f[3 * ems_page_size + 100], 'C');
  // One logical page in two slots is one memory, holding what was written before.
  f[9] = '#';
  ASSERT_EQ(ems_map(h, 2, 0), 0);
  EXPECT_EQ(f[2 * ems_page_size + 9], '#');
  f[2 * ems_page_size + 7] = '!';
  EXPECT_EQ(f[7], '!');
  // What was written through either slot stays in the page once both hold others.
  ASSERT_EQ(ems_map(h, 2, 1), 0);
  ASSERT_EQ(ems_map(other, 0, 0), 0);
  EXPECT_EQ(f[2 * ems_page_size], 'B');
  EXPECT_EQ(f[0], 'z');
  ASSERT_EQ(ems_map(h, 1, 0), 0);
  EXPECT_EQ(f[ems_page_size + 7], '!');
  EXPECT_EQ(f[ems_page_size + 8], 'A');
  ASSERT_EQ(ems_map(h, 0, 0), 0);   // back in two slots, from the page's last contents
  EXPECT_EQ(f[7], '!');
  ASSERT_EQ(ems_map(h, 1, 1), 0);
  ASSERT_EQ(ems_map(h, 2, 0xFFFF), 0);
  // A slot left without a page is still memory.
  ASSERT_EQ(ems_map(h, 3, 0xFFFF), 0);
  f[3 * ems_page_size] = 1;
  EXPECT_EQ(f[3 * ems_page_size], 1);
  ASSERT_EQ(ems_map(h, 3, 2), 0);
  EXPECT_EQ(f[3 * ems_page_size], 'C');
  EXPECT_EQ(ems_release(h), 0);
  ASSERT_EQ(ems_map(other, 0, 0), 0);
  EXPECT_EQ(f[0], 'z');
  EXPECT_EQ(ems_release(other), 0);
}

TEST(Ems, ReleasedPagesComeBackEmpty) {
  uint8_t* f = frame();
  uint16_t h;
  ASSERT_EQ(ems_allocate(8, &h), 0);
  for (uint16_t l = 0; l < 8; l++) {
    ASSERT_EQ(ems_map(h, 0, l), 0);
    memset(f, 0x5A, ems_page_size);
  }
  ASSERT_EQ(ems_release(h), 0);
  EXPECT_EQ(f[0], 0);   // the frame no longer shows the released page
  ASSERT_EQ(ems_allocate(8, &h), 0);
  for (uint16_t l = 0; l < 8; l++) {
    ASSERT_EQ(ems_map(h, 0, l), 0);
    EXPECT_EQ(f[ems_page_size / 2], 0) << "logical page " << l;
  }
  EXPECT_EQ(ems_release(h), 0);
}

TEST(Ems, NoManagerWithZeroPages) {
  EXPECT_EQ(with_pages("0", [] {
    uint8_t* f;
    uint16_t a, b;
    if (ems_installed()) return 1;
    if (ems_page_frame(&f) == 0 || ems_page_counts(&a, &b) == 0) return 2;
    if (ems_allocate(1, &a) == 0) return 3;
    return 0;
  }), 0);
}

TEST(Ems, SixtyFourPagesByDefault) {
  EXPECT_EQ(with_pages(nullptr, [] {
    uint16_t free_pages, total;
    if (ems_page_counts(&free_pages, &total) != 0) return 1;
    return total == 64 && free_pages == 64 ? 0 : 2;
  }), 0);
}

TEST(Ems, HandlesRunOut) {
  EXPECT_EQ(with_pages("400", [] {
    uint16_t h;
    for (int i = 0; i < 254; i++)   // handles 1-254
      if (ems_allocate(1, &h) != 0) return 1;
    if (ems_allocate(1, &h) != 0x85) return 2;
    if (ems_release(7) != 0 || ems_allocate(1, &h) != 0 || h != 7) return 3;
    return 0;
  }), 0);
}

// The manager keeps track, per 4 KB, of what was never written; whatever was written,
// zeros included, comes back, and a slot given another page never shows the old one.
TEST(Ems, PartlyWrittenPagesKeepExactlyWhatWasWritten) {
  uint8_t* f = frame();
  constexpr int part = 4096;
  uint16_t h;
  ASSERT_EQ(ems_allocate(3, &h), 0);
  ASSERT_EQ(ems_map(h, 0, 0), 0);
  f[2 * part + 5] = 'a';                      // one byte in the third part only
  ASSERT_EQ(ems_map(h, 0, 1), 0);             // a page never written, over it
  for (int off : {0, 2 * part + 5, 3 * part + 9}) EXPECT_EQ(f[off], 0) << off;
  f[part] = 'b';
  ASSERT_EQ(ems_map(h, 0, 0), 0);
  EXPECT_EQ(f[2 * part + 5], 'a');
  EXPECT_EQ(f[part], 0);                      // the other page's byte stayed with it
  EXPECT_EQ(f[0], 0);
  f[2 * part + 5] = 0;                        // written back to zero: kept as zero
  f[3 * part] = 'c';
  ASSERT_EQ(ems_map(h, 1, 2), 0);
  ASSERT_EQ(ems_map(h, 0, 1), 0);
  EXPECT_EQ(f[part], 'b');
  EXPECT_EQ(f[3 * part], 0);
  ASSERT_EQ(ems_map(h, 2, 0), 0);
  EXPECT_EQ(f[2 * ems_page_size + 2 * part + 5], 0);
  EXPECT_EQ(f[2 * ems_page_size + 3 * part], 'c');
  ASSERT_EQ(ems_map(h, 3, 0), 0);             // one page in two slots: one memory
  f[3 * ems_page_size + 7] = 'd';
  EXPECT_EQ(f[2 * ems_page_size + 7], 'd');
  ASSERT_EQ(ems_map(h, 2, 0xFFFF), 0);
  ASSERT_EQ(ems_map(h, 3, 1), 0);
  EXPECT_EQ(f[3 * ems_page_size + part], 'b');
  ASSERT_EQ(ems_map(h, 2, 0), 0);
  EXPECT_EQ(f[2 * ems_page_size + 7], 'd');
  EXPECT_EQ(f[2 * ems_page_size + 3 * part], 'c');
  EXPECT_EQ(ems_release(h), 0);
  for (int s = 0; s < ems_frame_pages; s++) EXPECT_EQ(f[s * ems_page_size + 3 * part], 0) << s;
}

// Pages handed out and mapped but never written take no memory: mapping them in and out
// of every slot touches no new page (each would be a page fault).
TEST(Ems, PagesNeverWrittenCostNoPageFaults) {
  struct rlimit lock;
  if (getrlimit(RLIMIT_MEMLOCK, &lock) != 0 || lock.rlim_cur < 2u * ems_frame_pages * ems_page_size)
    GTEST_SKIP() << "the frame cannot be locked here";
  EXPECT_EQ(with_pages("16", [] {
    uint16_t h;
    if (ems_allocate(16, &h) != 0) return 1;
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    for (uint16_t round = 0; round < 4; round++)
      for (uint8_t s = 0; s < ems_frame_pages; s++)
        if (ems_map(h, s, uint16_t(round * ems_frame_pages + s)) != 0) return 2;
    for (uint8_t s = 0; s < ems_frame_pages; s++)
      if (ems_map(h, s, 0xFFFF) != 0) return 3;
    if (ems_release(h) != 0) return 4;
    getrusage(RUSAGE_SELF, &after);
    return after.ru_minflt - before.ru_minflt <= 2 ? 0 : 10;
  }), 0);
}

}  // namespace
