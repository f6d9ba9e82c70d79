// Expanded-memory services: detection, page counts, allocation, mapping into the page
// frame and release. Every operation answers 1 on success and 0 on failure.
#pragma once
#include <cstdint>

int detect_expanded_memory(void);
// 1 when at least pages_needed pages are unallocated.
int free_page_count(unsigned pages_needed);
// The new handle in *handle, or -1 when the allocation fails.
int allocate_pages(unsigned page_count, int* handle);
int map_page(int handle, int physical_page, int logical_page);
// The page frame: four 16 KB physical pages, one 65,536-byte window.
int page_frame_address(uint8_t** frame);
int release_pages(int handle);
