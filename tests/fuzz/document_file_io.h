// The document file of the document fuzz targets, put on drive C: and read back whole
// through the DOS layer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos_files.h"

inline void put_document_file(const char* path, const uint8_t* data, size_t size) {
  long h = dos_create(path, 0);
  if (h < 0) std::abort();
  if (size && dos_write(int(h), data, unsigned(size)) != long(size)) std::abort();
  dos_close(int(h));
}

// The file's bytes, or "missing".
inline std::string document_file_now(const char* path) {
  std::string bytes;
  long h = dos_open(path, dos_open_read);
  if (h < 0) return "missing";
  char chunk[4096];
  for (long n; (n = dos_read(int(h), chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(n));
  dos_close(int(h));
  return bytes;
}
