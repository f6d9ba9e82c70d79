// Page displays of the walk, measured: every page of both menus drawn into text memory as
// the walk draws it (screen cleared, frame, grid dividers, texts, labels, fields and their
// values), and the bytes the terminal renderer sends when the screen goes from one page
// to the next.
//
//   page_walk_benchmark                   all figures
//   page_walk_benchmark --benchmark_filter=display
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/screen.h"
#include "engine/form_tables.h"
#include "formedit/formedit.h"
#include "formedit/walk.h"
#include "platform/cp437.h"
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

// The ideal number of bytes for a change of screen: per row a cursor move (CUP) to the
// first changed cell, then for each later changed run the cheaper of a cursor move or
// sending the unchanged cells in between again; an SGR only where the style changes
// (naming only the parts that change); the UTF-8 of each cell sent. Counted here on its
// own, not through the renderer.
struct ideal_style { int fg = -1, bg = -1, ul = -1; };

size_t sgr_cost(ideal_style* now, const cell_style& want) {
  size_t params = 0, parts = 0;
  auto add = [&](int code) { params += code >= 100 ? 3 : code >= 10 ? 2 : 1, parts++; };
  if (want.fg != now->fg) {
    int a = ansi_colour(want.fg);
    add(a < 8 ? 30 + a : 90 + a - 8);
  }
  if (want.bg != now->bg) {
    int a = ansi_colour(want.bg);
    add(a < 8 ? 40 + a : 100 + a - 8);
  }
  if (want.underline != now->ul) add(want.underline ? 4 : 24);
  now->fg = want.fg, now->bg = want.bg, now->ul = want.underline;
  return parts ? 3 + params + (parts - 1) : 0;
}

size_t cup_cost(int row, int col) {
  auto digits = [](int v) { return size_t(v >= 100 ? 3 : v >= 10 ? 2 : 1); };
  return 4 + digits(row + 1) + digits(col + 1);
}

size_t cell_cost(uint8_t ch) {
  char utf8[4];
  return size_t(utf8_encode(cp437_to_unicode(ch), utf8));
}

size_t ideal_bytes(const uint8_t* before, const uint8_t* after, ideal_style* style) {
  size_t bytes = 0;
  for (int row = 0; row < screen_rows; row++) {
    int at = -1;   // the column after the last cell sent on this row
    for (int col = 0; col < screen_cols; col++) {
      int i = 2 * (row * screen_cols + col);
      if (before[i] == after[i] && before[i + 1] == after[i + 1]) continue;
      if (at == col) {
      } else if (at < 0) {
        bytes += cup_cost(row, col);
      } else {
        ideal_style through = *style;
        size_t gap = 0;
        for (int c = at; c < col; c++) {
          int g = 2 * (row * screen_cols + c);
          gap += sgr_cost(&through, attribute_style(after[g + 1], 0)) + cell_cost(after[g]);
        }
        ideal_style moved = *style;
        const cell_style want = attribute_style(after[i + 1], 0);
        size_t by_gap = gap + sgr_cost(&through, want), by_move = cup_cost(row, col) + sgr_cost(&moved, want);
        if (by_gap < by_move) {
          bytes += gap;
          ideal_style keep = *style;
          for (int c = at; c < col; c++) sgr_cost(&keep, attribute_style(after[2 * (row * screen_cols + c) + 1], 0));
          *style = keep;
        } else {
          bytes += cup_cost(row, col);
        }
      }
      bytes += sgr_cost(style, attribute_style(after[i + 1], 0)) + cell_cost(after[i]);
      at = col + 1 < screen_cols ? col + 1 : -1;
    }
  }
  return bytes;
}

// What the terminal gets when the walk goes from each page to the next: the encoded
// bytes against the cells that changed, against the ideal above, and against painting
// the new page afresh.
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
  double bytes = 0, cells = 0, ideal = 0, worst_over_full = 0;
  render_reset(&st);
  render_frame(&st, frames[0].data(), cursor, &out);
  ideal_style style;
  {
    // The style the terminal is left in by the first page.
    std::vector<uint8_t> none(frames[0].size(), 0xFF);
    ideal_bytes(none.data(), frames[0].data(), &style);
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<uint8_t>& before = frames[i];
    const std::vector<uint8_t>& after = frames[(i + 1) % frames.size()];
    out.clear();
    render_frame(&st, after.data(), cursor, &out);
    for (size_t c = 0; c < after.size(); c += 2)
      if (before[c] != after[c] || before[c + 1] != after[c + 1]) cells += 1;
    bytes += static_cast<double>(out.size());
    ideal += static_cast<double>(ideal_bytes(before.data(), after.data(), &style));
    render_state fresh = st;
    render_reset(&fresh);
    std::string full;
    render_frame(&fresh, after.data(), cursor, &full);
    worst_over_full = std::max(worst_over_full, double(out.size()) / double(full.size()));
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
  state.counters["ideal_per_change"] = ideal / changes;
  state.counters["ratio_to_ideal"] = ideal > 0 ? bytes / ideal : 0;
  state.counters["worst_vs_full_paint"] = worst_over_full;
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
