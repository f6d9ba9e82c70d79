// Document search: finding a text that no document holds (so that every document is
// read) in a document file of 10 and of 512 documents, through find_document, and the
// same through read_doc document by document, as a search once read them (each read
// opening the file and skipping from its start). A search whose cost follows the file's
// size costs about as much per document at 512 documents as at 10.
//
//   documents_benchmark [rounds]     (default 200)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "formedit/document_commands.h"
#include "formedit/documents.h"

namespace fs = std::filesystem;

namespace {

// A document file of count documents of two strings each (about 16 bytes a document).
void write_documents(const fs::path& file, int count) {
  std::string bytes;
  bytes += char(document_version & 0xFF);
  bytes += char(document_version >> 8);
  bytes += char(count & 0xFF);
  bytes += char(count >> 8);
  for (int d = 0; d < count; d++) {
    bytes += "Smith " + std::to_string(d);
    bytes += '\0';
    bytes += "Lot 7";
    bytes += '\0';
    bytes += char(document_end_mark);
  }
  std::ofstream(file, std::ios::binary) << bytes;
}

double now_us(void) {
  return std::chrono::duration<double, std::micro>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename F>
double median_us(int rounds, F f) {
  std::vector<double> t;
  for (int r = 0; r < rounds; r++) {
    double a = now_us();
    f();
    t.push_back(now_us() - a);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

int search_by_number(const char* path, const char* find, int count) {
  for (int d = 0; d < count; d++) {
    char** strings = read_doc(path, d + 1);
    int hit = 0;
    for (char** s = strings; s && *s && !hit; ++s) hit = document_string_matches(*s, find);
    free_doc(strings);
    if (hit) return d;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 200;
  fs::path drive_c = fs::temp_directory_path() / ("documents_benchmark." + std::to_string(getpid()));
  fs::create_directories(drive_c / "DOC");
  setenv("KAVIR_DRIVE_C", drive_c.c_str(), 1);
  const int sizes[] = {10, 512};
  double ours[2], before[2];
  for (int k = 0; k < 2; k++) {
    std::string name = "D" + std::to_string(sizes[k]) + ".FRD";
    write_documents(drive_c / "DOC" / name, sizes[k]);
    std::string path = "C:\\DOC\\" + name;
    if (find_document(path.c_str(), "NOWHERE", -1, sizes[k]) != -1 ||
        find_document(path.c_str(), "SMITH 7", -1, sizes[k]) != 7) {
      fprintf(stderr, "the search does not find what it should\n");
      return 1;
    }
    ours[k] = median_us(rounds, [&] { find_document(path.c_str(), "NOWHERE", -1, sizes[k]); });
    before[k] = median_us(rounds, [&] { search_by_number(path.c_str(), "NOWHERE", sizes[k]); });
  }
  printf("search for a text no document holds, medians of %d rounds\n", rounds);
  printf("%-34s %12s %12s %14s\n", "", "10 docs (us)", "512 docs (us)", "per doc, 512/10");
  printf("%-34s %12.1f %12.1f %14.2f\n", "find_document (one read)", ours[0], ours[1],
         (ours[1] / 512) / (ours[0] / 10));
  printf("%-34s %12.1f %12.1f %14.2f\n", "read_doc per document (reference)", before[0], before[1],
         (before[1] / 512) / (before[0] / 10));
  printf("512 documents: find_document / read_doc per document = %.3f\n", ours[1] / before[1]);
  fs::remove_all(drive_c);
  return 0;
}
