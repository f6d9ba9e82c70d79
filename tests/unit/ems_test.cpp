// The expanded-memory manager: status results and the page frame's real mapping.
#include "platform/ems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

}  // namespace
