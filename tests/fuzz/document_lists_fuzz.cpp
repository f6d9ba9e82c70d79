// libFuzzer target: the document list's rewrites of a whole document file. Whatever
// the file holds, alphabetizing either refuses it and leaves it byte for byte as it
// was, or writes the same documents (the same byte ranges, as a multiset) in an order
// whose first strings never fall (a file of no documents goes); renumbering keeps the order and drops only documents
// without text.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/session_block.h"
#include "formedit/document_commands.h"
#include "formedit/documents.h"
#include "platform/dos_files.h"
#include "tests/fuzz/document_file_io.h"
#include "platform/platform.h"

namespace {

SessionBlock fuzz_session;
constexpr char path[] = "C:\\DOCS\\AQ-1-1.FRD";

void put_file(const uint8_t* data, size_t size) { put_document_file(path, data, size); }
std::string file_now(void) { return document_file_now(path); }

// The documents of a sound file, each with its end mark; the file must be sound.
std::vector<std::string> documents_of(const std::string& file) {
  if (file.size() < 4 || uint8_t(file[0]) != 0xFF || file[1] != 0x01) std::abort();
  size_t count = uint8_t(file[2]) | size_t(uint8_t(file[3])) << 8;
  std::vector<std::string> out;
  size_t p = 4;
  while (p < file.size()) {
    size_t end = file.find('\x1A', p);
    if (end == std::string::npos) std::abort();
    out.push_back(file.substr(p, end + 1 - p));
    p = end + 1;
  }
  if (out.size() != count) std::abort();
  return out;
}

std::string upper_first(const std::string& doc, size_t width) {
  std::string s = doc.substr(0, std::min(doc.find('\0'), width));
  for (char& c : s) c = char(toupper(uint8_t(c)));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("document_lists_fuzz." + std::to_string(std::random_device()()));
    fs::create_directories(root / "docs");
    std::ofstream(root / "keys.txt");
    setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    setenv("KAVIR_DRIVE_C", root.c_str(), 1);
    unsetenv("KAVIR_REMOTE_DRIVES");
    plat_init();
    session = &fuzz_session;
    memcpy(fuzz_session.ReportExt, "FRR", 4);
  }
  if (size == 0) return 0;
  const int width = 1 + data[0] % 32;
  const std::string before(reinterpret_cast<const char*>(data + 1), size - 1);

  put_file(data + 1, size - 1);
  int error = 0;
  if (alphabetize_documents(path, width, &error) != op_done) {
    if (file_now() != before) std::abort();
  } else {
    // No documents at all: the file goes, as after renumbering.
    std::string after = file_now();
    std::vector<std::string> was = documents_of(before);
    std::vector<std::string> now = after == "missing" && was.empty() ? was : documents_of(after);
    for (size_t i = 1; i < now.size(); i++)
      if (upper_first(now[i - 1], size_t(width)) > upper_first(now[i], size_t(width))) std::abort();
    std::sort(was.begin(), was.end());
    std::sort(now.begin(), now.end());
    if (was != now) std::abort();
  }

  put_file(data + 1, size - 1);
  if (renumber_documents(path) != op_done) {
    if (file_now() != before) std::abort();
  } else {
    std::vector<std::string> kept;
    for (const std::string& d : documents_of(before))
      if (d.find_first_not_of(std::string("\0\x1A", 2)) != std::string::npos) kept.push_back(d);
    std::string now = file_now();
    if (kept.empty() ? now != "missing" : documents_of(now) != kept) std::abort();
  }
  return 0;
}
