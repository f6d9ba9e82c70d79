// Page displays of the walk, measured: every page of both menus drawn into text memory as
// the walk draws it (screen cleared, frame, grid dividers, texts, labels, fields and their
// values), and the bytes the terminal renderer sends when the screen goes from one page
// to the next.
//
//   page_walk_benchmark                   all figures
//   page_walk_benchmark --benchmark_filter=display
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/screen.h"
#include "engine/form_tables.h"
#include "formedit/formedit.h"
#include "formedit/walk.h"
#include "platform/terminal_render.h"
#include "platform/video.h"

namespace {

struct PageRef {
  int menu, page;
};

std::vector<PageRef> every_page(void) {
  std::vector<PageRef> pages;
  for (int p = 0; p < menu_a_page_count; ++p) pages.push_back({0, p});
  for (int p = 0; p < menu_b_page_count; ++p) pages.push_back({1, p});
  return pages;
}

// A value of the field's kind that fills it, as a typed-in report would.
std::string sample_value(const FieldDef& f) {
  static const char words[] =
      "The subject is a two story frame dwelling in average condition, typical of the "
      "neighborhood; the comparables are recent sales within one mile. ";
  switch (field_type(f)) {
    case ft_hot_box:
    case ft_check:
    case ft_choice:
    case ft_key_char:
      return "X";
    case ft_continuation:
    case ft_hidden:
      return "";
    case ft_number:
    case ft_adjustment:
    case ft_computed: {
      std::string n = "125,000";
      return n.size() > f.width ? n.substr(0, f.width) : std::string(f.width - n.size(), ' ') + n;
    }
    default: {
      std::string text;
      while (text.size() < f.width) text += words;
      return text.substr(0, f.width);
    }
  }
}

// Every screen resident, with value buffers that are empty or filled.
std::vector<std::vector<char>> buffers;
void bind_all_values(bool filled) {
  buffers.clear();
  buffers.reserve(form_field_count);
  for (int s = 0; s < form_screen_count; ++s) {
    for (int i = 0; i < form_screens[s].count; ++i) {
      FieldDef& f = form_screens[s].fields[i];
      std::string value = filled ? sample_value(f) : std::string();
      buffers.emplace_back(f.width + 1u, '\0');
      memcpy(buffers.back().data(), value.data(), value.size());
      bind_field_value(f, buffers.back().data());
    }
    load_table[s].resident = 1;
  }
}

// One page display as the walk makes it.
void show_page(const PageRef& p) {
  if (walk.current_menu != p.menu) select_menu(p.menu);
  walk.current_page = p.page;
  walk.current_section = walk.pages[p.page].section_key;
  ensure_page_screens();
  redraw_current_page();
}

void set_up(bool filled) {
  snprintf(report_file_name, sizeof report_file_name, "%s", "SMITH.FRR");
  select_menu(0);
  bind_all_values(filled);
}

void page_display(benchmark::State& state, bool filled) {
  set_up(filled);
  std::vector<PageRef> pages = every_page();
  size_t i = 0;
  for (auto _ : state) {
    show_page(pages[i]);
    benchmark::DoNotOptimize(video_memory);
    if (++i == pages.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("per page display");
}

void BM_page_display_empty(benchmark::State& state) { page_display(state, false); }
void BM_page_display_filled(benchmark::State& state) { page_display(state, true); }

// What the terminal gets when the walk goes from each page to the next: the encoded
// bytes against the cells that changed.
void page_change(benchmark::State& state, bool filled) {
  set_up(filled);
  std::vector<PageRef> pages = every_page();
  std::vector<std::vector<uint8_t>> frames;
  for (const PageRef& p : pages) {
    show_page(p);
    frames.emplace_back(video_memory, video_memory + sizeof video_memory);
  }
  static render_state st;
  const render_cursor cursor{0, 0, 1, 0};
  std::string out;

  // The figures: one pass over every change, the last page back to the first included.
  double bytes = 0, cells = 0;
  render_reset(&st);
  render_frame(&st, frames[0].data(), cursor, &out);
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<uint8_t>& before = frames[i];
    const std::vector<uint8_t>& after = frames[(i + 1) % frames.size()];
    out.clear();
    render_frame(&st, after.data(), cursor, &out);
    for (size_t c = 0; c < after.size(); c += 2)
      if (before[c] != after[c] || before[c + 1] != after[c + 1]) cells += 1;
    bytes += static_cast<double>(out.size());
  }
  double changes = static_cast<double>(frames.size());

  // The time: the renderer encoding the same changes round and round.
  size_t i = 0;
  for (auto _ : state) {
    if (++i == frames.size()) i = 0;
    out.clear();
    render_frame(&st, frames[i].data(), cursor, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_change"] = bytes / changes;
  state.counters["changed_cells"] = cells / changes;
  state.counters["bytes_per_cell"] = cells > 0 ? bytes / cells : 0;
  state.SetLabel("per page change");
}

void BM_page_change_empty(benchmark::State& state) { page_change(state, false); }
void BM_page_change_filled(benchmark::State& state) { page_change(state, true); }

}  // namespace

BENCHMARK(BM_page_display_empty);
BENCHMARK(BM_page_display_filled);
BENCHMARK(BM_page_change_empty);
BENCHMARK(BM_page_change_filled);

BENCHMARK_MAIN();
