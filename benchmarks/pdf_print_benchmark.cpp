// The PDF printer against enscript: every page of a full report (pages 1-15, every
// field filled) set as a PDF by the typesetter and cairo, with the form beneath, and the
// same text turned into PostScript by enscript, in one run. Reports both times per
// report and the ratio (ours / enscript's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "formprint/page_image.h"
#include "formprint/page_layout.h"
#include "formprint/typeset.h"

namespace {

const char* sample(int, int field) {
  static const char* const values[] = {"FR-1234", "123 Main Street", "Springfield", "62704",
                                       "John Q Borrower", "X", "125,000", "Yes"};
  return values[field % 8];
}
void no_load(const uint8_t*) {}
void no_unload(void) {}
int mark(void) { return 'X'; }
const char* no_align(int) { return ""; }
int no_key(void) { return 13; }
int no_addenda(void) { return 0; }

// The printed pages as the text printer sends them: rows, new lines, form feeds.
std::string report_text(void) {
  page_services = PageImageServices{sample, no_load, no_unload, mark, no_align, no_key, no_addenda};
  build_page_layouts();
  std::string text;
  for (int n = 1; n <= pp_last; n++) {
    mappage(n);
    for (int r = 1; r < image_rows; r++) {
      const char* row = image_at(r, 1);
      const char* end = static_cast<const char*>(memchr(row, image_newline, image_last_col + 1));
      text.append(row, end ? size_t(end - row) : size_t(image_last_col));
      text += '\n';
    }
    text += '\f';
  }
  return text;
}

int count_bytes(void* total, const unsigned char*, unsigned n) {
  *static_cast<size_t*>(total) += n;
  return 1;
}

size_t print_pdf(const std::string& text) {
  size_t total = 0;
  typeset_begin(pdf_letter, count_bytes, &total);
  size_t at = 0;
  for (int n = 1; n <= pp_last; n++) {
    size_t ff = text.find('\f', at);
    typeset_form_page(n, 0);
    typeset_bytes(text.data() + at, unsigned(ff + 1 - at));
    at = ff + 1;
  }
  typeset_end();
  return total;
}

void PdfPrinterBesideEnscript(benchmark::State& state) {
  std::string text = report_text();
  char path[] = "/tmp/kavir-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  std::string enscript = std::string("enscript -q -B -f Courier7 -L 84 -p /dev/null ") + path;
  using clock = std::chrono::steady_clock;
  double ours = 0, theirs = 0;
  int runs = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    bytes = print_pdf(text);
    auto t1 = clock::now();
    if (system(enscript.c_str()) != 0) {
      state.SkipWithError("enscript did not run (package enscript)");
      break;
    }
    auto t2 = clock::now();
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    runs++;
  }
  unlink(path);
  if (!runs) return;
  state.counters["ours_ms"] = ours / runs;
  state.counters["enscript_ms"] = theirs / runs;
  state.counters["ratio"] = ours / theirs;
  state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(PdfPrinterBesideEnscript)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
