// An expanded-memory manager (LIM EMS services 0x40-0x45). KAVIR_EMS_PAGES free 16 KB
// pages (unset: 64; 0: no manager). Results are the manager's status bytes: 0 success,
// 0x80 internal error, 0x83 no such handle, 0x85 no free handles, 0x87 more pages than
// the manager has, 0x88 more pages than are free, 0x89 zero pages asked, 0x8A logical
// page out of range, 0x8B physical page out of range.
#pragma once
#include <cstdint>

constexpr int ems_page_size = 16384;
constexpr int ems_frame_pages = 4;

// 1 when a manager is installed (its device name "EMMXXXX0" is found).
int ems_installed(void);
uint8_t ems_page_frame(uint8_t** frame);                           // service 0x41
uint8_t ems_page_counts(uint16_t* unallocated, uint16_t* total);   // service 0x42
uint8_t ems_allocate(uint16_t pages, uint16_t* handle);            // service 0x43
uint8_t ems_map(uint16_t handle, uint8_t physical, uint16_t logical); // service 0x44
uint8_t ems_release(uint16_t handle);                              // service 0x45

// Forgets the manager and all its pages; the next call sets it up again from
// KAVIR_EMS_PAGES. For a process just forked (its pages would otherwise be the
// parent's memory) and for tests.
void ems_shutdown(void);
