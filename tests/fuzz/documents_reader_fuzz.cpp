// libFuzzer target: the document file reader and writer. The first byte chooses the
// document number written; the rest is the document file. Whatever it holds, every
// document read has at most 10 strings, none longer than the limit; a file the writer
// refuses is left as it was; and on a file whose documents all end with their mark,
// a write puts the new document at the position it answers and leaves every other
// document as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/session_block.h"
#include "formedit/documents.h"
#include "platform/dos_files.h"
#include "tests/fuzz/document_file_io.h"
#include "platform/platform.h"

namespace {

SessionBlock fuzz_session;
constexpr char path[] = "C:\\DOCS\\AQ-1-1.FRD";
constexpr int most_checked = 40;   // documents read back per input

using Document = std::vector<std::string>;

void put_file(const uint8_t* data, size_t size) { put_document_file(path, data, size); }
std::string file_now(void) { return document_file_now(path); }

// Document number of the file, checked against the limits; {"null"} for none.
Document read(int number) {
  push_key(key_esc);   // for the message box of a bad version
  char** got = read_doc(path, number);
  clear_keys();
  if (!got) return {"null"};
  Document out;
  for (char** s = got; *s; s++) {
    if (out.size() == max_document_strings || strlen(*s) > max_document_string) std::abort();
    out.push_back(*s);
  }
  free_doc(got);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("documents_fuzz." + std::to_string(std::random_device()()));
    fs::create_directories(root / "docs");
    std::ofstream(root / "keys.txt");   // no key is ever read: each is pushed first
    setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    setenv("KAVIR_DRIVE_C", root.c_str(), 1);
    unsetenv("KAVIR_REMOTE_DRIVES");
    plat_init();
    session = &fuzz_session;
    memcpy(fuzz_session.ReportExt, "FRR", 4);
  }
  if (size == 0) return 0;
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;
  put_file(file, file_size);

  int count = -1, marks = 0;
  if (file_size >= 4 && file[0] == 0xFF && file[1] == 0x01) count = file[2] | file[3] << 8;
  for (size_t i = 4; i < file_size; i++) marks += file[i] == document_end_mark;
  // The shape in which documents keep their numbers across a write.
  const bool sound = count >= 0 && count == marks && count <= most_checked &&
                     (file_size == 4 || file[file_size - 1] == document_end_mark);

  std::vector<Document> before;
  const int readable = count < 0 ? 1 : count < most_checked ? count + 1 : most_checked;
  for (int n = 0; n <= readable; n++) {
    Document d = read(n);
    if ((n == 0 || n > count) && d != Document{"null"}) std::abort();
    before.push_back(d);
  }

  char first[] = "fz", second[] = "";
  char* strings[] = {first, second, nullptr};
  const int number = count > 0 ? data[0] % (count + 2) : data[0] % 2;
  push_key(key_esc);
  int position = -1;
  const op_result written = write_doc(path, strings, number, &position);
  clear_keys();
  const std::string now = file_now();
  if (count < 0 || (written != op_done && count >= max_documents)) {
    if (written == op_done || now != std::string(reinterpret_cast<const char*>(file), file_size))
      std::abort();
    return 0;
  }
  if (written != op_done || position < 0) std::abort();
  const bool appended = number < 1 || number > count;
  if (position != (appended ? count : number - 1)) std::abort();
  if (!sound) return 0;
  for (int n = 1; n <= count + 1; n++) {
    const Document expected =
        n == position + 1 ? Document{"fz", ""} : n <= count ? before[size_t(n)] : Document{"null"};
    if (read(n) != expected) std::abort();
  }
  return 0;
}
