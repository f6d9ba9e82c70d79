// The typesetter: printer bytes to PDF sheets (see typeset.h for the commands).
#include "formprint/typeset.h"

#include <cstring>
#include <string>
#include <vector>

#include "formprint/page_layout.h"

namespace {

constexpr char esc = 27, cr = 13, lf = 10, ff = 12, si = 15, dc2 = 18;
constexpr double top_edge = 18, bottom_gap = 9;   // points
constexpr int image_cells = 103;                  // a page image's printed columns
constexpr double default_cpi = 15, default_spacing = 9;           // 1/8 inch
constexpr double font_per_advance = 1 / 0.6021;   // DejaVu Sans Mono's advance is 0.6021 em
constexpr double rule_width = 0.5;

// Characters of one line in one style at one pitch; x, y where the head was.
struct Run {
  double x, y, baseline, advance, size;
  bool bold;
  std::string text;
};
// A form page beneath the values: its cells' origin and size.
struct Backdrop {
  int page;
  double x, y, advance, spacing, size;
};

struct State {
  bool active = false;
  double left_edge = 0;     // a page image at the power-on pitch stands in the middle
  int paper = pdf_letter;
  double width = 0, height = 0;
  double cpi = default_cpi, spacing = default_spacing;
  bool condensed = false, bold = false, strike = false;
  double x = 0, y = 0;      // the print head: x from the left edge, y the top of the line
  int pending = 0;          // 1 after ESC, 2 after ESC 3 (its number follows)
  std::vector<Run> runs;
  std::vector<Backdrop> backdrops;
  int sheets = 0;
};
State ts;

double advance(void) {
  double cpi = ts.cpi;
  if (ts.condensed) cpi = cpi >= 12 ? 20 : 17.14;
  return 72.0 / cpi;
}
// The font fills the cell across, and never more than the line's height.
double font_size(double adv, double spacing) {
  double size = adv * font_per_advance;
  return size > spacing * 1.15 ? spacing * 1.15 : size;
}

void power_on(void) {
  ts.cpi = default_cpi;
  ts.spacing = default_spacing;
  ts.condensed = ts.bold = ts.strike = false;
}

void draw_backdrop(const Backdrop& b) {
  PageBackdrop page = page_backdrop(b.page);
  for (int i = 0; i < page.count; i++) {
    const BackdropItem& it = page.items[i];
    // Image column c is the (c - 1)th cell after the margin; row r the (r - 1)th line.
    double x = b.x + (it.col - 1) * b.advance, top = b.y + (it.row - 1) * b.spacing;
    switch (it.kind) {
      case bk_text:
      case bk_heading: {
        int n = int(strnlen(it.text, it.length));
        pdf_text(x, top + b.spacing * 0.8, b.size, b.advance, it.kind == bk_heading, pdf_light,
                 it.text, n);
        break;
      }
      case bk_rule_across: {
        double y = top + b.spacing * 0.5;
        pdf_line(x, y, x + it.length * b.advance, y, rule_width, pdf_light);
        break;
      }
      case bk_rule_down: {
        double cx = x + b.advance * 0.5;
        pdf_line(cx, top, cx, top + it.length * b.spacing, rule_width, pdf_light);
        break;
      }
      default:
        break;
    }
  }
}

// Gives the sheet when anything is on it: the form's page first, the values over it.
void end_sheet(void) {
  if (!ts.runs.empty() || !ts.backdrops.empty()) {
    for (const Backdrop& b : ts.backdrops) draw_backdrop(b);
    for (const Run& r : ts.runs) {
      size_t n = r.text.size();
      while (n && r.text[n - 1] == ' ') n--;
      pdf_text(ts.left_edge + r.x, r.baseline, r.size, r.advance, r.bold, pdf_ink, r.text.data(),
               int(n));
    }
    pdf_end_page();
    ts.sheets++;
  }
  ts.runs.clear();
  ts.backdrops.clear();
  ts.x = 0;
  ts.y = top_edge;
}

void new_line(void) {
  ts.x = 0;
  ts.y += ts.spacing;
  if (ts.y + ts.spacing > ts.height - bottom_gap) end_sheet();
}

void put_char(char c) {
  double adv = advance();
  if (c != ' ') {
    bool bold = ts.bold || ts.strike;
    Run* last = ts.runs.empty() ? nullptr : &ts.runs.back();
    double end = last ? last->x + last->advance * double(last->text.size()) : 0;
    // A character a few blanks after the last run's end, in its style, joins it (the
    // blanks filled in), so that a line is a few runs, not one per word.
    if (last && last->y == ts.y && last->bold == bold && last->advance == adv &&
        ts.x >= end - 0.01 && ts.x - end < adv * 8.5) {
      last->text.append(size_t((ts.x - end) / adv + 0.5), ' ');
      last->text += c;
    } else {
      ts.runs.push_back(Run{ts.x, ts.y, ts.y + ts.spacing * 0.8, adv, font_size(adv, ts.spacing),
                            bold, std::string(1, c)});
    }
  }
  ts.x += adv;
}

void command(char c) {
  switch (c) {
    case 'E': ts.bold = true; break;
    case 'F': ts.bold = false; break;
    case 'G': ts.strike = true; break;
    case 'H': ts.strike = false; break;
    case 'P': ts.cpi = 10; break;
    case 'M': ts.cpi = 12; break;
    case 'g': ts.cpi = 15; break;
    case '0': ts.spacing = 9; break;
    case '1': ts.spacing = 7; break;
    case '2': ts.spacing = 12; break;
    case '@': power_on(); break;
    default: break;   // not ours: the command letter is dropped with the ESC
  }
}

}  // namespace

int typeset_begin(int paper, pdf_writer writer, void* context) {
  ts = State();
  if (!pdf_begin(paper, writer, context)) return 0;
  ts.active = true;
  ts.paper = paper;
  pdf_sheet_size(paper, &ts.width, &ts.height);
  power_on();
  ts.left_edge = (ts.width - image_cells * 72.0 / default_cpi) / 2;
  ts.y = top_edge;
  return 1;
}

int typeset_active(void) { return ts.active; }
int typeset_sheets(void) { return ts.sheets; }

void typeset_bytes(const char* bytes, unsigned count) {
  if (!ts.active) return;
  for (unsigned i = 0; i < count; i++) {
    char c = bytes[i];
    if (ts.pending == 1) {
      ts.pending = c == '3' ? 2 : 0;
      if (c != '3') command(c);
      continue;
    }
    if (ts.pending == 2) {
      ts.pending = 0;
      int n = static_cast<unsigned char>(c);
      if (n > 0) ts.spacing = n * 72.0 / 216.0;
      continue;
    }
    switch (c) {
      case esc: ts.pending = 1; break;
      case cr: ts.x = 0; break;
      case lf: new_line(); break;
      case ff: end_sheet(); break;
      case si: ts.condensed = true; break;
      case dc2: ts.condensed = false; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) put_char(c);
        break;
    }
  }
}

void typeset_form_page(int n, int margin) {
  if (!ts.active) return;
  double adv = advance();
  ts.backdrops.push_back(Backdrop{n, ts.left_edge + ts.x + margin * adv, ts.y, adv, ts.spacing,
                                  font_size(adv, ts.spacing)});
}

int typeset_end(void) {
  if (!ts.active) return 0;
  end_sheet();
  ts.active = false;
  return pdf_finish();
}
