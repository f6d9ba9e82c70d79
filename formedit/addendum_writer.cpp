// The addendum writer: pool-line operations, block files, the writer window and loop,
// the sections list and the field links.
#include "formedit/addendum_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/file_dialog.h"
#include "console/files.h"
#include "console/key_table.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/addenda.h"
#include "engine/form_tables.h"
#include "formedit/document_commands.h"
#include "formedit/documents.h"
#include "formedit/end_of_page.h"
#include "formedit/extract.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"
#include "platform/dos_files.h"

namespace {

AddendumLine& L(int k) { return pool_line(k); }
int is_ruler(int k) { return (L(k).flags & line_ruler) != 0; }
int para_end(int k) { return (L(k).flags & line_paragraph_end) != 0; }
int indent_of(int section) { return addendum_sections[section].writer[0]; }
int limit_of(int section, int line) {
  return addendum_line_chars - (line == addendum_sections[section].first_line ? indent_of(section) : 0);
}
void set_text(int k, const char* s, size_t n) {
  n = std::min<size_t>(n, sizeof L(k).text - 1);
  memmove(L(k).text, s, n);
  L(k).text[n] = 0;
}

// The line whose text the editor holds, for a hang-up in the middle of typing.
int line_being_edited = -1;
void keep_line_text(const char* t) { set_text(line_being_edited, t, strlen(t)); }

void show_remaining(int section) {
  print_at(12, 54, 1, "Remaining Lines: %3d", remaining_lines(section));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lines of a section

int section_line_count(int section) {
  int n = 0;
  for (int k = addendum_sections[section].first_line; k >= 0 && n < line_pool_size; k = L(k).next)
    n++;
  return n;
}

int last_line_of(int section) {
  int k = addendum_sections[section].first_line;
  for (int n = 0; k >= 0 && L(k).next >= 0 && n < line_pool_size; n++) k = L(k).next;
  return k;
}

int remaining_lines(int section) {
  int group = addendum_sections[section].group;
  int n = 0;
  for (int k = 0; k < line_pool_size; k++)
    n += line_is_free(k, group);
  for (int a = 0; addendum_sections[a].identity; a++) {
    const AddendumSection& s = addendum_sections[a];
    if (s.group == group && s.first_line >= 0 && L(s.first_line).next == -1 &&
        !L(s.first_line).text[0])
      n--;
  }
  return n;
}

int insert_line_after(int section, int after) {
  AddendumSection& sec = addendum_sections[section];
  int n = alloc_line(section);
  if (n < 0) return -1;
  AddendumLine& l = L(n);
  l.text[0] = 0;
  l.flags = l.extra = 0;
  if (after < 0) {
    l.previous = -1;
    l.next = sec.first_line;
    if (sec.first_line >= 0) L(sec.first_line).previous = int16_t(n);
    sec.first_line = int16_t(n);
  } else {
    l.previous = int16_t(after);
    l.next = L(after).next;
    if (l.next >= 0) L(l.next).previous = int16_t(n);
    L(after).next = int16_t(n);
  }
  return n;
}

void remove_line(int section, int line) {
  AddendumSection& sec = addendum_sections[section];
  AddendumLine& l = L(line);
  if (l.previous == -1 && l.next == -1) {   // the section keeps one line
    l.text[0] = 0;
    l.flags &= line_first_of_kind_2;
    return;
  }
  if (l.previous >= 0) L(l.previous).next = l.next;
  else sec.first_line = l.next;
  if (l.next >= 0) L(l.next).previous = l.previous;
  free_line(line);
}

int line_break(const char* text, int length, int limit, int window, int* skip) {
  *skip = 0;
  if (length <= limit) return length;
  if (text[limit] == ' ') {
    *skip = 1;
    return limit;
  }
  for (int p = limit - 1; p >= 1 && p >= limit - window; --p)
    if (text[p] == ' ' || text[p] == '-') return p + 1;
  return limit;
}

namespace {

int ends_soft(const std::string& s) { return s.empty() || s.back() == ' ' || s.back() == '-'; }

// Lays the paragraph text over the lines (reusing them in order), then frees the rest.
// Returns the chunk starts for the cursor mapping.
void lay_out(int section, std::vector<int>& lines, const std::string& s, int window,
             uint8_t last_flags, std::vector<int>* starts, std::vector<int>* lengths) {
  uint8_t attrs = L(lines[0]).flags & (line_attr_m | line_attr_c);
  size_t pos = 0;
  size_t used = 0;
  int prev = -1;
  for (;;) {
    int k;
    if (used < lines.size()) {
      k = lines[used];
    } else {
      k = insert_line_after(section, prev);
      if (k < 0) break;   // the rest is cut
      L(k).flags = attrs;
      lines.push_back(k);
    }
    used++;
    int limit = limit_of(section, k);
    int skip = 0;
    int rest = int(s.size() - pos);
    int head = line_break(s.c_str() + pos, rest, limit, window, &skip);
    set_text(k, s.c_str() + pos, size_t(head));
    L(k).flags &= uint8_t(~line_paragraph_end);
    starts->push_back(int(pos));
    lengths->push_back(head);
    pos += size_t(head + skip);
    prev = k;
    if (pos >= s.size()) break;
  }
  for (size_t i = used; i < lines.size(); i++) remove_line(section, lines[i]);
  lines.resize(used);
  L(lines.back()).flags |= last_flags & line_paragraph_end;
}

}  // namespace

void reflow_paragraph(int section, int line, LinePos* cursor) {
  if (line < 0 || is_ruler(line)) return;
  std::vector<int> lines;
  std::string s;
  int cursor_off = -1;
  int k = line;
  for (int n = 0; n < line_pool_size; n++) {
    lines.push_back(k);
    if (cursor && cursor->line == k)
      cursor_off = int(s.size()) + std::min<int>(cursor->col, int(strlen(L(k).text)));
    s += L(k).text;
    int next = L(k).next;
    if (para_end(k) || next < 0 || is_ruler(next)) break;
    if (!ends_soft(s) && L(next).text[0]) s += ' ';
    k = next;
  }
  uint8_t last_flags = L(lines.back()).flags;
  std::vector<int> starts, lengths;
  lay_out(section, lines, s, addendum_line_chars, last_flags, &starts, &lengths);
  if (cursor_off < 0) return;
  size_t i = 0;
  while (i + 1 < starts.size() && starts[i + 1] <= cursor_off) i++;
  // The break took the space the cursor follows (typed as the line filled up): the word
  // that comes next starts a line of its own, or it would run into the word before.
  if (i + 1 == starts.size() && cursor_off > starts[i] + lengths[i]) {
    int n = insert_line_after(section, lines[i]);
    if (n >= 0) {
      L(n).flags = L(lines[i]).flags & uint8_t(line_paragraph_end | line_attr_m | line_attr_c);
      L(lines[i]).flags &= uint8_t(~line_paragraph_end);
      cursor->line = n;
      cursor->col = 0;
      return;
    }
  }
  cursor->line = lines[i];
  cursor->col = std::min(cursor_off - starts[i], lengths[i]);
}

int split_line(int section, int line, int col) {
  int n = insert_line_after(section, line);
  if (n < 0) return -1;
  int len = int(strlen(L(line).text));
  col = std::clamp(col, 0, len);
  set_text(n, L(line).text + col, size_t(len - col));
  L(line).text[col] = 0;
  L(n).flags = L(line).flags & uint8_t(line_paragraph_end | line_attr_m | line_attr_c);
  L(line).flags |= line_paragraph_end;
  return n;
}

int join_next_line(int section, int line, LinePos* cursor) {
  int next = L(line).next;
  if (next < 0 || is_ruler(line) || is_ruler(next)) return 0;
  L(line).flags &= uint8_t(~line_paragraph_end);
  reflow_paragraph(section, line, cursor);
  return 1;
}

namespace {

// The text as paragraphs: '\r' ends one, '\n' is skipped.
std::vector<std::string> paragraphs_of(const char* text, size_t length, int* last_ended) {
  std::vector<std::string> out(1);
  *last_ended = 0;
  for (size_t i = 0; i < length; i++) {
    char c = text[i];
    if (c == '\n') continue;
    if (c == '\r') {
      out.emplace_back();
      *last_ended = 1;
      continue;
    }
    if (c == 0) break;
    out.back() += c;
    *last_ended = 0;
  }
  if (*last_ended) out.pop_back();
  return out;
}

}  // namespace

namespace {

// The lines an insertion makes, from the cursor's line on, and where the inserted text
// ends among them.
struct Insertion {
  std::vector<std::pair<std::string, uint8_t>> out;
  size_t end_index = 0, end_col = 0;
};

Insertion lay_out_insertion(int section, LinePos at, const char* text, size_t length) {
  Insertion in;
  int ended = 0;
  std::vector<std::string> paras = paragraphs_of(text, length, &ended);
  int line = at.line;
  int len = int(strlen(L(line).text));
  int col = std::clamp(at.col, 0, len);
  std::string tail(L(line).text + col);
  uint8_t tail_flags = L(line).flags & line_paragraph_end;
  uint8_t attrs = L(line).flags & (line_attr_m | line_attr_c);
  std::string head(L(line).text, size_t(col));
  auto& out = in.out;
  for (size_t p = 0; p < paras.size(); p++) {
    std::string s = (p == 0 ? head : std::string()) + paras[p];
    int last_para = p + 1 == paras.size();
    size_t end_off = s.size();   // where the inserted text ends in this paragraph
    if (last_para && !ended) s += tail;
    size_t pos = 0;
    int first_of_section = out.empty() && line == addendum_sections[section].first_line;
    for (;;) {
      int limit = addendum_line_chars - (first_of_section ? indent_of(section) : 0);
      first_of_section = 0;
      int skip = 0;
      int h = line_break(s.c_str() + pos, int(s.size() - pos), limit, addendum_line_chars, &skip);
      out.emplace_back(s.substr(pos, size_t(h)), attrs);
      if (last_para && end_off >= pos && end_off <= pos + size_t(h + skip)) {
        in.end_index = out.size() - 1;
        in.end_col = std::min(end_off - pos, size_t(h));
      }
      pos += size_t(h + skip);
      if (pos >= s.size()) break;
    }
    if (!last_para || ended) out.back().second |= line_paragraph_end;
    else out.back().second |= tail_flags;
  }
  if (ended) {   // the split line's tail starts a line of its own
    out.emplace_back(tail, uint8_t(attrs | tail_flags));
    in.end_index = out.size() - 1;
    in.end_col = 0;
  }
  return in;
}

// Lines the section can still take from the pool.
int free_pool_lines(int section) {
  int group = addendum_sections[section].group;
  int n = 0;
  for (int k = 0; k < line_pool_size; k++)
    n += line_is_free(k, group);
  return n;
}

}  // namespace

int insert_text_at(int section, LinePos at, const char* text, size_t length, LinePos* end) {
  Insertion in = lay_out_insertion(section, at, text, length);
  int line = at.line;
  std::vector<int> added;
  // Every new line is taken first, so that a pool that runs out changes nothing.
  int prev = line;
  for (size_t i = 1; i < in.out.size(); i++) {
    int k = insert_line_after(section, prev);
    if (k < 0) {
      for (int a : added) remove_line(section, a);
      return 0;
    }
    added.push_back(k);
    prev = k;
  }
  std::vector<int> lines{line};
  lines.insert(lines.end(), added.begin(), added.end());
  for (size_t i = 0; i < in.out.size(); i++) {
    set_text(lines[i], in.out[i].first.c_str(), in.out[i].first.size());
    L(lines[i]).flags = uint8_t((L(lines[i]).flags & ~(line_paragraph_end | line_attr_m | line_attr_c)) |
                                in.out[i].second);
  }
  if (end) *end = LinePos{lines[in.end_index], int(in.end_col)};
  return 1;
}

size_t insert_text_cut(int section, LinePos at, const char* text, size_t length, LinePos* end) {
  if (insert_text_at(section, at, text, length, end)) return length;
  // The longest beginning of the text whose lines the pool still has; the text after
  // the cursor stays whole.
  size_t room = size_t(free_pool_lines(section));
  size_t lo = 0, hi = length;   // lo fits, hi does not
  while (hi - lo > 1) {
    size_t mid = lo + (hi - lo) / 2;
    if (lay_out_insertion(section, at, text, mid).out.size() - 1 <= room) lo = mid;
    else hi = mid;
  }
  // Cut between words: a first word that does not fit leaves everything as it was.
  while (lo > 0 && text[lo - 1] != ' ') lo--;
  if (lo == 0 || !insert_text_at(section, at, text, lo, end)) return 0;
  return lo;
}

size_t block_text(const AddendumBlock& b, char* out, size_t size) {
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < size) out[n++] = c;
  };
  int k = b.start.line;
  for (int steps = 0; k >= 0 && steps < line_pool_size; steps++) {
    const char* t = L(k).text;
    int len = int(strlen(t));
    int from = k == b.start.line ? std::min(b.start.col, len) : 0;
    int to = k == b.end.line ? std::min(b.end.col, len) : len;
    for (int i = from; i < to; i++) put(t[i]);
    if (k == b.end.line) break;
    if (para_end(k)) {
      put('\r');
      put('\n');
    } else if (len == 0 || t[len - 1] != ' ') {
      put(' ');
    }
    k = L(k).next;
  }
  if (size) out[n] = 0;
  return n;
}

void delete_block(int section, const AddendumBlock& b, LinePos* cursor) {
  int s = b.start.line, e = b.end.line;
  int slen = int(strlen(L(s).text));
  int sc = std::min(b.start.col, slen);
  if (s == e) {
    int ec = std::clamp(b.end.col, sc, slen);
    memmove(L(s).text + sc, L(s).text + ec, size_t(slen - ec + 1));
    if (cursor && cursor->line == s && cursor->col >= ec) cursor->col -= ec - sc;
    else if (cursor && cursor->line == s && cursor->col > sc) cursor->col = sc;
    return;
  }
  int elen = int(strlen(L(e).text));
  int ec = std::min(b.end.col, elen);
  std::string joined = std::string(L(s).text, size_t(sc)) + (L(e).text + ec);
  for (int k = L(s).next; k >= 0 && k != e;) {
    int next = L(k).next;
    if (cursor && cursor->line == k) *cursor = LinePos{s, sc};
    remove_line(section, k);
    k = next;
  }
  if (cursor && cursor->line == e) *cursor = LinePos{s, sc + std::max(cursor->col - ec, 0)};
  set_text(s, joined.c_str(), joined.size());
  L(s).flags = uint8_t((L(s).flags & ~line_paragraph_end) | (L(e).flags & line_paragraph_end));
  remove_line(section, e);
  reflow_paragraph(section, s, cursor);
}

int addendum_as_field_text(int section, char* out, size_t size) {
  std::string s;
  int lines = 0, chars = 0;
  for (int k = addendum_sections[section].first_line, n = 0; k >= 0 && n < line_pool_size;
       k = L(k).next, n++) {
    if (is_ruler(k)) continue;
    lines++;
    chars += int(strlen(L(k).text));
    // A line broken at a space keeps it: the join adds none of its own there.
    if (!s.empty() && L(k).text[0] && s.back() != ' ') s += ' ';
    s += L(k).text;
  }
  if (size) snprintf(out, size, "%s", s.c_str());
  return s.empty() ? 0 : chars + lines;
}

void import_field_text(int section, const char* text) {
  int k = addendum_sections[section].first_line;
  if (k < 0) return;
  std::string s(text);
  size_t pos = 0;
  for (;;) {
    int skip = 0;
    int h = line_break(s.c_str() + pos, int(s.size() - pos), limit_of(section, k), 10, &skip);
    set_text(k, s.c_str() + pos, size_t(h));
    pos += size_t(h + skip);
    if (pos >= s.size()) break;
    int n = insert_line_after(section, k);
    if (n < 0) break;
    k = n;
  }
  L(k).flags |= line_paragraph_end;
}

// ---------------------------------------------------------------------------------------
// Block files

size_t block_file_bytes(const AddendumBlock& b, uint8_t* out, size_t size) {
  if (size < 7) return 0;
  out[0] = 0xFF;
  out[1] = 0x01;   // 511
  out[2] = 1;
  out[3] = 0;
  size_t n = block_text(b, reinterpret_cast<char*>(out + 4), size - 6);
  out[4 + n] = 0x1A;
  out[5 + n] = 0;
  return n + 6;
}

int parse_block_file(const uint8_t* data, size_t size, const char** text, size_t* length) {
  if (size < 4 || (data[0] | data[1] << 8) != 511) return 0;
  *text = reinterpret_cast<const char*>(data + 4);
  size_t n = 0;
  while (4 + n < size && data[4 + n] != 0x1A && data[4 + n] != 0) n++;
  *length = n;
  return 1;
}

// ---------------------------------------------------------------------------------------
// The writer window

namespace {

constexpr Box window_box{12, 0, 24, 79};
constexpr uint16_t key_shift_f6 = key_shift_f1 + 0x500;
constexpr int first_text_row = 14, shown_rows = 10;

struct WriterState {
  int section;
  int top;          // first line shown
  LinePos cur;
  AddendumBlock block;
  int end_marked;   // a hidden block can be shown again
  int aligned_run;  // characters typed since a "D" or "R" tab stop
};
WriterState w;

int in_section(int section, int line) {
  int n = 0;
  for (int k = addendum_sections[section].first_line; k >= 0 && n < line_pool_size;
       k = L(k).next, n++)
    if (k == line) return 1;
  return 0;
}

// Order of a position in the section (line ordinal * 100 + column).
long ordinal(int section, LinePos p) {
  long n = 0;
  for (int k = addendum_sections[section].first_line; k >= 0 && n < line_pool_size;
       k = L(k).next, n++)
    if (k == p.line) return n * 100 + p.col;
  return -1;
}

int block_valid(void) {
  return in_section(w.section, w.block.start.line) && in_section(w.section, w.block.end.line);
}

int line_len(int k) { return int(strlen(L(k).text)); }

void margin_marker(int row, int k) {
  uint8_t f = L(k).flags;
  int m = (f & line_attr_m) != 0;
  if (f & line_attr_c) put_char_at(row, 79, (f & line_paragraph_end) ? '*' : '+', m ? 2 : 1);
  else if (f & line_paragraph_end) put_char_at(row, 79, '<', m ? 2 : 1);
  else if (f & line_ruler) put_char_at(row, 79, ruler_dot, 1);
  else put_char_at(row, 79, '\xB3', m ? 2 : 3);
}

// The ruler in force at the current line: the nearest ruler line at or above it.
const char* current_ruler(void) {
  static char dots[ruler_chars + 1];
  memset(dots, ruler_dot, ruler_chars);
  dots[ruler_chars] = 0;
  for (int k = w.cur.line, n = 0; k >= 0 && n < line_pool_size; k = L(k).previous, n++)
    if (is_ruler(k)) return L(k).text;
  return dots;
}

void show_lines(void) {
  int k = w.top;
  long b_from = -1, b_to = -1;
  if (w.block.state == 2 && block_valid()) {
    b_from = ordinal(w.section, w.block.start);
    b_to = ordinal(w.section, w.block.end);
  }
  for (int r = 0; r < shown_rows; r++) {
    int row = first_text_row + r;
    if (k < 0) {
      for (int c = 1; c < 79; c++) put_char_at(row, c, ' ', 7);
      put_char_at(row, 79, '\xB3', 3);
      continue;
    }
    long base = ordinal(w.section, LinePos{k, 0});
    const char* t = L(k).text;
    int n = line_len(k);
    for (int c = 0; c < 78; c++) {
      long o = base + c;
      int colour = o >= b_from && o < b_to ? 5 : 7;
      char ch = c < n ? t[c] : (k == w.cur.line ? '_' : ' ');
      put_char_at(row, 1 + c, ch, c < n ? colour : 7);
    }
    margin_marker(row, k);
    k = L(k).next;
  }
  put_text_n(13, 1, current_ruler(), 1, 78);
  show_remaining(w.section);
}

void draw_window(int section) {
  clear_area(7, window_box.top, window_box.left, window_box.bottom, window_box.right);
  draw_box(window_box);
  put_text(12, 34, addendum_sections[section].kind == 2 ? " COMMENT " : " ADDENDUM ", 1);
  put_text(24, 26, " <F3>,<ESC> RETURN TO FORM ", 1);
}

// Keeps the current line among the shown rows.
void keep_visible(void) {
  if (!in_section(w.section, w.top)) w.top = addendum_sections[w.section].first_line;
  int n = 0;
  for (int k = w.top; k >= 0 && n < shown_rows; k = L(k).next, n++)
    if (k == w.cur.line) return;
  // Above the window: it starts at the line; below: the line becomes the last row.
  for (int k = w.cur.line, n2 = 0; k >= 0 && n2 < line_pool_size; k = L(k).next, n2++)
    if (k == w.top) {
      w.top = w.cur.line;
      return;
    }
  w.top = w.cur.line;
  for (int i = 1; i < shown_rows && L(w.top).previous >= 0; i++) w.top = L(w.top).previous;
}

int cursor_row(void) {
  int n = 0;
  for (int k = w.top; k >= 0 && n < shown_rows; k = L(k).next, n++)
    if (k == w.cur.line) return first_text_row + n;
  return first_text_row;
}

void go_to(int line, int col) {
  w.cur.line = line;
  w.cur.col = std::clamp(col, 0, line_len(line));
}

void reflow_here(void) { reflow_paragraph(w.section, w.cur.line, &w.cur); }

int paragraph_start(int k) {
  for (int n = 0; n < line_pool_size; n++) {
    int p = L(k).previous;
    if (p < 0 || para_end(p) || is_ruler(p) || is_ruler(k)) return k;
    k = p;
  }
  return k;
}

void toggle_attribute(uint8_t bit) {
  int k = paragraph_start(w.cur.line);
  uint8_t on = (L(k).flags & bit) ? 0 : bit;
  for (int n = 0; k >= 0 && n < line_pool_size; n++) {
    L(k).flags = uint8_t((L(k).flags & ~bit) | on);
    if (para_end(k) || is_ruler(k)) break;
    k = L(k).next;
  }
}

// A ruler line: only L, D and R go in (upper case); Del puts the dot back. Returns the
// first key it does not handle.
uint16_t edit_ruler(void) {
  int row = cursor_row();
  char* t = L(w.cur.line).text;
  for (;;) {
    put_text_n(row, 1, t, 7, ruler_chars);
    put_text_n(13, 1, t, 1, ruler_chars);   // the ruler being edited is the one in force
    print_at(12, 5, 1, "Column: %2d", w.cur.col);
    set_cursor(row, 1 + w.cur.col);
    uint16_t key = get_key();
    if (key >= 32 && key <= 126) {
      char c = char(key >= 'a' && key <= 'z' ? key - 32 : key);
      if (c == 'L' || c == 'D' || c == 'R') {
        t[w.cur.col] = c;
        if (w.cur.col < ruler_chars - 1) w.cur.col++;
      } else {
        beep();
      }
    } else if (key == key_del || key == key_ctrl_g) {
      t[w.cur.col] = ruler_dot;
    } else if ((key == key_left || key == key_f7 || key == key_ctrl_s) && w.cur.col > 0) {
      w.cur.col--;
    } else if ((key == key_right || key == key_f8 || key == key_ctrl_d) && w.cur.col < ruler_chars - 1) {
      w.cur.col++;
    } else {
      return key;
    }
  }
}

void tab_to_stop(void) {
  const char* ruler = current_ruler();
  int k = w.cur.line;
  int stop = -1;
  for (int c = w.cur.col + 1; c < ruler_chars; c++)
    if (ruler[c] == 'L' || ruler[c] == 'D' || ruler[c] == 'R') {
      stop = c;
      break;
    }
  if (stop < 0) {
    beep();
    return;
  }
  std::string s(L(k).text);
  s.insert(size_t(w.cur.col), size_t(stop - w.cur.col), ' ');
  int limit = limit_of(w.section, k);
  LinePos at{k, stop};
  int split = int(s.size()) > limit;
  if (split) {
    // The line cannot hold what the spaces push along: the part past the line's last
    // break goes to a line of its own, which the reflow below joins to the paragraph.
    // Without a free line the Tab is refused rather than the text cut.
    int skip = 0;
    int head = line_break(s.c_str(), int(s.size()), limit, addendum_line_chars, &skip);
    int n = insert_line_after(w.section, k);
    if (n < 0) {
      beep();
      return;
    }
    set_text(n, s.c_str() + head + skip, s.size() - size_t(head + skip));
    L(n).flags = L(k).flags & uint8_t(line_paragraph_end | line_attr_m | line_attr_c);
    L(k).flags &= uint8_t(~line_paragraph_end);
    s.resize(size_t(head));
    if (stop > head) at = LinePos{n, std::max(stop - head - skip, 0)};
  }
  set_text(k, s.c_str(), s.size());
  w.cur = at;
  w.aligned_run = 0;
  text_editor.aligned = ruler[stop] == 'D' ? aligned_decimal : ruler[stop] == 'R' ? aligned_right
                                                                                  : aligned_none;
  if (split) reflow_here();
}

// Aligned typing after a "D" or "R" stop: the characters end at the stop, the run moving
// left into the spaces before it; a decimal point (or a space) goes on as usual typing.
int aligned_key(uint16_t key) {
  if (text_editor.aligned == aligned_none) return 0;
  char c = char(key);
  if (c == ' ' || (c == '.' && text_editor.aligned == aligned_decimal)) {
    text_editor.aligned = aligned_none;
    return 0;
  }
  int at = text_editor.cursor;
  int run_start = at - w.aligned_run;
  if (run_start > 0 && text_editor.text[run_start - 1] == ' ') {
    text_delete_char(run_start - 1);
    text_insert_char(at - 1, c);
    text_set_cursor(at);
  } else if (text_insert_char(at, c)) {
    text_set_cursor(at + 1);
  }
  w.aligned_run++;
  return 1;
}

// --- Block files ---------------------------------------------------------------------

void write_block(void) {
  char path[80];
  if (!pick_file(path, "Write Block Name:", 1)) return;
  std::vector<uint8_t> bytes(size_t(line_pool_size) * 82 + 16);
  size_t n = block_file_bytes(w.block, bytes.data(), bytes.size());
  int h = -1;
  if (file_create(path, &h) != op_done) return;
  // A block file that cannot be written is given up as one that cannot be created.
  static_cast<void>(file_write(h, bytes.data(), unsigned(n)));
  static_cast<void>(file_close(h));
}

void read_block(void) {
  char path[80];
  if (!pick_file(path, "Read Block Name:", 0)) return;
  std::string bytes;
  // A larger file holds more than any pool can.
  if (read_whole_file(path, &bytes, 65536) != op_done) return;
  const char* text = nullptr;
  size_t length = 0;
  if (!parse_block_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &text, &length))
    return;
  LinePos end{};
  LinePos at = w.cur;
  if (!insert_text_at(w.section, at, text, length, &end)) return;
  w.block = AddendumBlock{at, end, 2};
  w.end_marked = 1;
}

void print_block_file(void) {
  char path[80];
  if (!pick_file(path, "Print Block Name:", 0)) return;
  constexpr Box whole{0, 0, 24, 79};
  save_window(whole);
  char program[160];
  snprintf(program, sizeof program, "%s%s%s", session->print_program.path.drive,
           session->print_program.path.dir, "privdo.com");
  char tail[100];
  snprintf(tail, sizeof tail, " %s\r", path);
  if (dos_exec(program, tail) < 0) {
    clear_area(9, 8, 21, 13, 57);
    draw_box(Box{8, 21, 13, 57});
    put_text(10, 23, "Error...Cannot Spawn PRIVDO.COM", 9);
    put_text(11, 27, "Press any key to continue", 9);
    get_key();
  }
  restore_window(whole);
}

void delete_block_file(void) {
  char path[80];
  if (!pick_file(path, "Delete Block Name:", 1)) return;
  // A name that names no file leaves nothing to delete.
  static_cast<void>(file_delete(path));
}

void statistics_box(void) {
  const Box box{9, 13, 16, 68};
  save_window(box);
  clear_area(6, 9, 13, 15, 67);
  draw_box(Box{9, 13, 15, 67});
  int lines = section_line_count(w.section), print_lines = 0;
  for (int k = addendum_sections[w.section].first_line, n = 0; k >= 0 && n < line_pool_size;
       k = L(k).next, n++)
    print_lines += !is_ruler(k);
  print_at(10, 15, 7, "Current Section Uses %d Buffer Lines.", lines);
  print_at(13, 15, 7, "This Section will be Printed on %s.",
           addendum_sections[w.section].kind == 1 ? "Separate Sheet" : "Form");
  print_at(14, 15, 7, "Current Section Contains %d Print Lines.", print_lines);
  get_key();
  restore_window(box);
}

// F6, Shift-F6: documents of the section's field (or scraps) recalled at the cursor.
void recall_documents(int scraps) {
  char path[80];
  if (scraps) build_scrap_path(path);
  else build_document_path(path, addendum_sections[w.section].identity);
  int count = document_count(path);
  if (count == 0) {
    put_text(24, 10, "No Documents Available", 9);
    return;
  }
  const Box bottom{24, 0, 24, 79};
  save_window(bottom);
  put_text(24, 1, scraps ? "   Scraps Available: " : "Documents Available: ", 5);
  char list[58] = "";
  int n = 0, cancelled = 0;
  for (;;) {
    for (int c = 0; c < 57; c++)
      put_char_at(24, 22 + c, c < n ? list[c] : '\xC4', c < n ? 7 : 3);
    set_cursor(24, 22 + n);
    uint16_t key = get_key();
    if (key == key_enter) break;
    if (key == key_esc) {
      cancelled = 1;
      break;
    }
    if (key == key_backspace) {
      if (n > 0) list[--n] = 0;
    } else if (((key >= '0' && key <= '9') || key == ',') && n < 57) {
      list[n++] = char(key);
      list[n] = 0;
    } else {
      beep();
    }
  }
  restore_window(bottom);
  if (cancelled) return;
  int numbers[64];
  int count_chosen = parse_document_numbers(list, count, numbers, 64);
  if (count_chosen == 0) {
    int chosen = view_documents(path, scraps);
    if (chosen <= 0) return;
    numbers[0] = chosen;
    count_chosen = 1;
  }
  for (int i = 0; i < count_chosen; i++) {
    char** strings = read_doc(path, numbers[i]);
    if (!strings) continue;
    std::string text = i > 0 ? " " : "";
    for (int j = 0; strings[j]; j++) {
      if (!strings[j][0]) continue;
      if (text.size() > (i > 0 ? 1u : 0u)) text += ' ';
      text += strings[j];
    }
    free_doc(strings);
    LinePos end{};
    // What does not fit the free lines is cut, as the reflow cuts; the beep tells.
    size_t taken = insert_text_cut(w.section, w.cur, text.c_str(), text.size(), &end);
    if (taken) w.cur = end;
    if (taken < text.size()) {
      beep();
      break;
    }
  }
  reflow_here();
}

int cursor_in_block(void) {
  long c = ordinal(w.section, w.cur);
  return c > ordinal(w.section, w.block.start) && c < ordinal(w.section, w.block.end);
}

// The prefix and the key typed after it show on the window's top line, a blank each
// side, in the stretch of line between the column readout and the title: at the corner
// they would cover the line and run into the readout.
constexpr int prefix_col = 16;
constexpr int prefix_cells = 5;   // " ^K" + the key + " "

void block_prefix(void) {
  put_text(12, prefix_col, " ^K  ", 9);
  uint16_t key = get_key();
  char c = key < 32 ? char(key + '@') : key < 127 ? char(key) : 0;
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (c) put_char_at(12, prefix_col + 3, c, 9);
  int shown = w.block.state == 2 && block_valid();
  if (w.block.state == 2 && !shown) w.block.state = 0;
  switch (c) {
    case 'B':
      w.block.start = w.cur;
      if (w.block.state < 1) w.block.state = 1;
      break;
    case 'K':
      if (w.block.state >= 1 && in_section(w.section, w.block.start.line)) {
        w.block.end = w.cur;
        if (ordinal(w.section, w.block.end) < ordinal(w.section, w.block.start))
          std::swap(w.block.start, w.block.end);
        w.block.state = 2;
        w.end_marked = 1;
      } else {
        beep();
      }
      break;
    case 'H':
      if (w.block.state != 0) w.block.state = 0;
      else if (w.end_marked && block_valid()) w.block.state = 2;
      break;
    case 'C':
    case 'V': {
      if (!shown || (c == 'V' && cursor_in_block())) {
        beep();
        break;
      }
      std::vector<char> text(size_t(line_pool_size) * 82 + 1);
      size_t n = block_text(w.block, text.data(), text.size());
      if (c == 'V') delete_block(w.section, w.block, &w.cur);
      if (!insert_text_at(w.section, w.cur, text.data(), n, nullptr)) beep();
      reflow_here();
      w.block.state = 0;
      w.end_marked = 0;
      break;
    }
    case 'Y':
      if (!shown) {
        beep();
        break;
      }
      delete_block(w.section, w.block, &w.cur);
      w.block.state = 0;
      w.end_marked = 0;
      break;
    case 'W':
      if (shown) write_block();
      else beep();
      break;
    case 'R': read_block(); break;
    case 'P': print_block_file(); break;
    case 'J': delete_block_file(); break;
    case '?': statistics_box(); break;
    default: beep(); break;
  }
  for (int i = 0; i < prefix_cells; i++) put_char_at(12, prefix_col + i, '\xC4', 3);
}

// What a key makes of the writer.
enum class addendum_key_outcome {
  stay,     // the writer goes on with the next key
  finish,   // the writer is closed
};

// The writer's state that its key handlers read besides `w`: taken when the key came.
struct addendum_key_state {
  int section;
  uint16_t key;
  int shown;   // a marked block is shown (the cursor then moves over it without editing)
  int prev;    // the lines before and after the cursor's line
  int next;
};

using addendum_key_handler = addendum_key_outcome (*)(const addendum_key_state& s);

constexpr addendum_key_outcome stay = addendum_key_outcome::stay;

// Esc and F3 hide a shown block first; else they close the writer.
addendum_key_outcome key_close(const addendum_key_state& s) {
  if (s.shown) {
    w.block.state = 0;
    return stay;
  }
  reflow_here();
  return addendum_key_outcome::finish;
}

addendum_key_outcome key_line_up(const addendum_key_state&) {
  reflow_here();
  int prev = L(w.cur.line).previous;
  if (prev >= 0) go_to(prev, w.cur.col);
  return stay;
}

addendum_key_outcome key_line_down(const addendum_key_state&) {
  reflow_here();
  int next = L(w.cur.line).next;
  if (next >= 0) go_to(next, w.cur.col);
  else w.cur.col = line_len(w.cur.line);
  return stay;
}

addendum_key_outcome key_char_left(const addendum_key_state& s) {
  if (s.shown && w.cur.col > 0) {
    w.cur.col--;
    return stay;
  }
  reflow_here();
  int prev = L(w.cur.line).previous;
  if (prev >= 0) go_to(prev, line_len(prev));
  return stay;
}

addendum_key_outcome key_char_right(const addendum_key_state& s) {
  if (s.shown && w.cur.col < line_len(w.cur.line)) {
    w.cur.col++;
    return stay;
  }
  reflow_here();
  int next = L(w.cur.line).next;
  if (next >= 0) go_to(next, 0);
  return stay;
}

addendum_key_outcome key_page_up(const addendum_key_state&) {
  reflow_here();
  for (int i = 0; i < shown_rows && L(w.cur.line).previous >= 0; i++) {
    w.cur.line = L(w.cur.line).previous;
    if (L(w.top).previous >= 0) w.top = L(w.top).previous;
  }
  go_to(w.cur.line, w.cur.col);
  return stay;
}

addendum_key_outcome key_page_down(const addendum_key_state&) {
  reflow_here();
  for (int i = 0; i < shown_rows && L(w.cur.line).next >= 0; i++) {
    w.cur.line = L(w.cur.line).next;
    if (L(w.top).next >= 0) w.top = L(w.top).next;
  }
  go_to(w.cur.line, w.cur.col);
  return stay;
}

addendum_key_outcome key_section_start(const addendum_key_state& s) {
  reflow_here();
  go_to(addendum_sections[s.section].first_line, 0);
  return stay;
}

addendum_key_outcome key_section_end(const addendum_key_state& s) {
  reflow_here();
  int last = last_line_of(s.section);
  go_to(last, line_len(last));
  return stay;
}

addendum_key_outcome key_next_paragraph(const addendum_key_state&) {
  reflow_here();
  int j = w.cur.line;
  for (int n = 0; j >= 0 && !para_end(j) && !is_ruler(j) && n < line_pool_size; n++)
    j = L(j).next;
  if (j >= 0 && L(j).next >= 0) go_to(L(j).next, 0);
  return stay;
}

addendum_key_outcome key_paragraph_start(const addendum_key_state&) {
  reflow_here();
  int start = paragraph_start(w.cur.line);
  if (start == w.cur.line && w.cur.col == 0 && L(start).previous >= 0)
    start = paragraph_start(L(start).previous);
  go_to(start, 0);
  return stay;
}

// Home and End move only over a shown block.
addendum_key_outcome key_line_end(const addendum_key_state& s) {
  if (s.shown) w.cur.col = s.key == key_home ? 0 : line_len(w.cur.line);
  else beep();
  return stay;
}

addendum_key_outcome key_new_line(const addendum_key_state& s) {
  if (s.shown) {
    beep();
  } else if (is_ruler(w.cur.line)) {
    if (w.cur.col != 0) return stay;
    int n = insert_line_after(s.section, s.prev);
    if (n < 0) beep();
    else L(n).flags = line_paragraph_end;
  } else {
    int n = split_line(s.section, w.cur.line, w.cur.col);
    if (n < 0) beep();
    else go_to(n, 0);
  }
  return stay;
}

addendum_key_outcome key_delete_line(const addendum_key_state& s) {
  int line = w.cur.line;
  if (s.next < 0) {
    L(line).text[0] = 0;
    L(line).flags &= line_first_of_kind_2;
    w.cur.col = 0;
  } else {
    remove_line(s.section, line);
    go_to(s.next, 0);
    if (w.top == line) w.top = s.next;
  }
  return stay;
}

addendum_key_outcome key_delete_char(const addendum_key_state& s) {
  if (w.cur.col >= line_len(w.cur.line)) join_next_line(s.section, w.cur.line, &w.cur);
  else reflow_here();
  return stay;
}

// The text editor took a word off the line (Ctrl-T).
addendum_key_outcome key_word_deleted(const addendum_key_state&) {
  reflow_here();
  return stay;
}

addendum_key_outcome key_tab_stop(const addendum_key_state& s) {
  if (!s.shown) tab_to_stop();
  return stay;
}

addendum_key_outcome key_insert_ruler(const addendum_key_state& s) {
  int n = insert_line_after(s.section, s.prev);
  if (n < 0) {
    beep();
  } else {
    std::string dots(ruler_chars, ruler_dot);
    set_text(n, dots.c_str(), dots.size());
    L(n).flags = line_ruler;
    go_to(n, 0);
    if (w.top == L(n).next) w.top = n;
  }
  return stay;
}

addendum_key_outcome key_attribute_m(const addendum_key_state& s) {
  if (addendum_sections[s.section].kind != 2) toggle_attribute(line_attr_m);
  else beep();
  return stay;
}

addendum_key_outcome key_attribute_c(const addendum_key_state&) {
  toggle_attribute(line_attr_c);
  return stay;
}

addendum_key_outcome key_zap(const addendum_key_state& s) {
  if (!confirm_zap()) return stay;
  int section = s.section;
  for (int j = last_line_of(section), n = 0; j >= 0 && L(j).previous >= 0 &&
                                             n < line_pool_size; n++) {
    int p = L(j).previous;
    remove_line(section, j);
    j = p;
  }
  remove_line(section, addendum_sections[section].first_line);
  load_addenda(1, section, nullptr);
  if (addendum_sections[section].first_line < 0) insert_line_after(section, -1);
  draw_window(section);
  int last = last_line_of(section);
  go_to(last, line_len(last));
  w.top = last;
  w.block.state = 0;
  return stay;
}

// F6 recalls documents, Shift-F6 scraps.
addendum_key_outcome key_recall(const addendum_key_state& s) {
  if (!s.shown && !is_ruler(w.cur.line)) recall_documents(s.key == key_shift_f6);
  else beep();
  return stay;
}

addendum_key_outcome key_extract(const addendum_key_state& s) {
  // The other report's lines may replace the ones the cursor and a block were on.
  if (!s.shown && extract_addendum(s.section, w.cur.line, w.cur.col)) {
    w.block.state = 0;
    w.top = addendum_sections[s.section].first_line;
    draw_window(s.section);
    go_to(w.top, 0);
  }
  return stay;
}

// The save shows its counter on row 24, where the window has its bottom frame: the row
// is put back as it was once the save is done.
addendum_key_outcome key_save(const addendum_key_state&) {
  constexpr Box status_row{24, 0, 24, 79};
  save_window(status_row);
  save_report_now();
  restore_window(status_row);
  return stay;
}

addendum_key_outcome key_block(const addendum_key_state&) {
  if (!is_ruler(w.cur.line)) block_prefix();
  else beep();
  return stay;
}

// Any other key has no meaning here (the text editor has had it).
addendum_key_outcome key_other(const addendum_key_state&) { return stay; }

// The writer's keys, after the text editor of the line has handed them back.
constexpr key_binding<addendum_key_handler> addendum_keys[] = {
    {key_esc, key_close},
    {key_f3, key_close},
    {key_up, key_line_up},
    {key_f5, key_line_up},
    {key_ctrl_e, key_line_up},
    {key_down, key_line_down},
    {key_f9, key_line_down},
    {key_ctrl_x, key_line_down},
    {key_left, key_char_left},
    {key_f7, key_char_left},
    {key_ctrl_s, key_char_left},
    {key_ctrl_a, key_char_left},
    {key_ctrl_left, key_char_left},
    {key_right, key_char_right},
    {key_f8, key_char_right},
    {key_ctrl_d, key_char_right},
    {key_ctrl_f, key_char_right},
    {key_ctrl_right, key_char_right},
    {key_pgup, key_page_up},
    {key_ctrl_r, key_page_up},
    {key_pgdn, key_page_down},
    {key_ctrl_c, key_page_down},
    {key_ctrl_home, key_section_start},
    {key_ctrl_end, key_section_end},
    {key_ctrl_pgdn, key_next_paragraph},
    {key_ctrl_pgup, key_paragraph_start},
    {key_home, key_line_end},
    {key_end, key_line_end},
    {key_enter, key_new_line},
    {key_ctrl_y, key_delete_line},
    {key_del, key_delete_char},
    {key_ctrl_g, key_delete_char},
    {key_ctrl_t, key_word_deleted},
    {key_tab, key_tab_stop},
    {key_alt_i, key_insert_ruler},
    {key_alt_m, key_attribute_m},
    {key_alt_c, key_attribute_c},
    {key_alt_z, key_zap},
    {key_f6, key_recall},
    {key_shift_f6, key_recall},
    {key_alt_x, key_extract},
    {key_f2, key_save},
    {key_ctrl_k, key_block},
};
static_assert(keys_distinct(addendum_keys));

}  // namespace

void edit_addendum(int section, int first_shown, int cursor_line, int cursor_col) {
  w.section = section;
  w.top = first_shown;
  w.cur = LinePos{cursor_line, cursor_col};
  w.block = AddendumBlock{{-1, 0}, {-1, 0}, 0};
  w.end_marked = 0;
  text_editor.mode = text_mode_addendum;
  text_addendum_key = aligned_key;
  // The first character typed into an empty section frees its reserved line.
  text_addendum_shown = [](const char* t) {
    keep_line_text(t);
    show_remaining(w.section);
  };
  text_editor.window = window_box;
  text_editor.aligned = aligned_none;
  for (;;) {
    if (!in_section(section, w.cur.line)) w.cur = LinePos{addendum_sections[section].first_line, 0};
    keep_visible();
    show_lines();
    int k = w.cur.line;
    int row = cursor_row();
    uint16_t key;
    if (is_ruler(k)) {
      key = edit_ruler();
    } else if (w.block.state == 2) {
      print_at(12, 5, 1, "Column: %2d", w.cur.col);
      set_cursor(row, 1 + w.cur.col);
      key = get_key();
    } else {
      int size = 78 - (k == addendum_sections[section].first_line ? indent_of(section) : 0);
      TextArea area{uint16_t(size), uint8_t(row), 1, uint16_t(size), uint16_t(size), 0, 0, 0, 0};
      screen_convert(&area);
      text_editor.block_from = text_editor.block_to = 0;
      init_text(L(k).text);
      line_being_edited = k;
      text_keep_edit = keep_line_text;
      const char* t = edit_text(std::min(w.cur.col, line_len(k)), 0);
      text_keep_edit = nullptr;
      set_text(k, t, strlen(t));
      w.cur.col = text_editor.cursor;
      text_editor.aligned = aligned_none;   // a key the writer handles ends aligned typing
      if (text_editor.line_full) {
        reflow_here();
        continue;
      }
      key = get_key();
    }
    addendum_key_state s{section, key, w.block.state == 2, L(w.cur.line).previous,
                         L(w.cur.line).next};
    if (find_key_handler(addendum_keys, key, key_other)(s) == addendum_key_outcome::finish)
      break;
  }
  text_editor.mode = text_mode_field;
  text_editor.aligned = aligned_none;
  text_addendum_key = nullptr;
  text_addendum_shown = nullptr;
}

// ---------------------------------------------------------------------------------------
// Opening a section, the field links and the sections list

namespace {

int same_text_nocase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (char_upper(uint8_t(*a)) != char_upper(uint8_t(*b))) return 0;
  return *a == *b;
}

int section_has_text(int section) {
  for (int k = addendum_sections[section].first_line, n = 0; k >= 0 && n < line_pool_size;
       k = L(k).next, n++)
    if (!is_ruler(k) && L(k).text[0]) return 1;
  return 0;
}

int section_is_empty(int section) {
  int k = addendum_sections[section].first_line;
  return k < 0 || (L(k).next < 0 && !L(k).text[0]);
}

void set_field_text(const FieldDef& f, const char* text) {
  char* v = field_value(f);
  if (v) snprintf(v, size_t(f.width) + 1, "%s", text);
}

// The field's editor again over its text area, at the field's start.
void give_back_field(const TextEditor& saved, const FieldDef& f) {
  text_editor = saved;
  text_editor.mode = text_mode_field;
  screen_convert(&page_areas[f.area]);
  // The screen still shows the text as it was before the writer: keep what its words
  // used past each line's first piece, so that drawing the field's new value clears it.
  for (int i = 0; i < layout_table_size; i++) {
    text_editor.lines[i].a_overflow = saved.lines[i].a_overflow;
    text_editor.lines[i].hyphen = saved.lines[i].hyphen;
  }
  init_text(field_value(f));
}

int current_field_section(void) {
  if (!page_fields || walk.current_field < 0) return -1;
  char id[16];
  format_field_identity(id, walk.current_field);
  return section_of_identity(id);
}

int last_chosen = 0;

}  // namespace

void open_current_field_addendum(void) {
  int s = current_field_section();
  if (s >= 0) open_field_addendum(s, 1, -1);
}

void take_field_overflow(void) {
  int s = current_field_section();
  if (s < 0) return;
  make_addenda_resident(s);
  if (section_is_empty(s)) open_field_addendum(s, 1, -1);
}

int addendum_linked(const char* identity) { return section_of_identity(identity) >= 0; }

int section_of_identity(const char* identity) {
  for (int a = 0; a < addendum_section_count && addendum_sections[a].identity; a++)
    if (strcmp(addendum_sections[a].identity, identity) == 0) return a;
  return -1;
}

namespace {

// "See Attached Addendum.", in upper case under the session's upper-case switch.
void reference_text(char (&reference)[sizeof see_attached]) {
  snprintf(reference, sizeof reference, "%s", see_attached);
  if (session && session->upper_case)
    for (char* p = reference; *p; p++) *p = char(char_upper(uint8_t(*p)));
}

// The field of a section that was not imported: it shows the reference while the
// addendum has text and its own text is empty or the reference; it loses the reference
// when the addendum has none.
void keep_reference(const FieldDef& f, int section, const char* reference) {
  int has_text = section_has_text(section);
  const char* value = field_value(f) ? field_value(f) : "";
  if (has_text && (!value[0] || same_text_nocase(value, reference)))
    set_field_text(f, reference);
  else if (!has_text && same_text_nocase(value, reference))
    set_field_text(f, "");
}

// Makes the page of the section's field current with its fields when the current menu
// shows it; otherwise the walk stays where it was (the user's last page, which is also
// where the report reopens). The field's index there, or -1.
int take_section_page(int section) {
  char letter = 0, key = 0;
  int page_digit = 0, field = 0, page = 0, index = -1;
  if (sscanf(addendum_sections[section].identity, "%c%c-%d-%d", &letter, &key, &page_digit,
             &field) == 4 &&
      letter == menu_letter(walk.current_menu) && page_digit >= 1 && field >= 1) {
    int p = first_page_of(static_cast<uint8_t>(key)) + page_digit - 1;
    if (p < last_walk_page() + 1 && walk.pages[p].section_key == key &&
        field <= count_fields(walk.pages[p].fields)) {
      page = p;
      index = field - 1;
    }
  }
  if (index < 0) return -1;
  walk.current_page = page;
  walk.current_section = walk.pages[page].section_key;
  walk.page_number = page - first_page_of(static_cast<uint8_t>(walk.current_section));
  page_fields = walk.pages[page].fields;
  page_areas = walk.pages[page].areas;
  return index;
}

}  // namespace

int open_field_addendum(int section, int from_field, int start_line) {
  make_addenda_resident(section);
  char reference[sizeof see_attached];
  reference_text(reference);
  FieldDef* f = from_field && page_fields && walk.current_field >= 0
                    ? &page_fields[walk.current_field] : nullptr;
  TextEditor saved = text_editor;
  // The whole editor text, which may run past the field's size after an overflow.
  std::string typed(text_editor.text);
  if (f) {
    set_field_text(*f, typed.c_str());
    walk.editor_start_offset = 0;
  }
  save_window(window_box);
  draw_window(section);
  if (addendum_sections[section].first_line < 0 && insert_line_after(section, -1) < 0) {
    restore_window(window_box);
    if (f) give_back_field(saved, *f);
    return 0;
  }
  // The field's text moves into an empty addendum (nothing is lost: the field then
  // shows the reference).
  if (f && section_is_empty(section) && !typed.empty() &&
      !same_text_nocase(typed.c_str(), reference)) {
    import_field_text(section, typed.c_str());
    set_field_text(*f, "");
  }
  int cur = start_line >= 0 && in_section(section, start_line) ? start_line : last_line_of(section);
  int top = cur;
  if (start_line < 0)
    for (int i = 1; i < shown_rows && L(top).previous >= 0; i++) top = L(top).previous;
  edit_addendum(section, top, cur, start_line >= 0 ? 0 : line_len(cur));

  if (f) {
    char joined[text_buffer_size];
    int cost = addendum_as_field_text(section, joined, sizeof joined);
    int has_text = section_has_text(section);
    int imported = 0;
    if (has_text && cost < f->width) {
      int yes = session && session->addendum_import;
      if (!yes) {
        put_text(24, 1, "Import Addendum Field? (Y/N)", 9);
        uint16_t key = prompt_key("YyNn\x1b", 0);   // Esc is No
        yes = key == 'Y' || key == 'y';
      }
      if (yes) {
        set_field_text(*f, joined);
        int first = addendum_sections[section].first_line;
        for (int n = 0; L(first).next >= 0 && n < line_pool_size; n++)
          remove_line(section, L(first).next);
        remove_line(section, first);
        imported = 1;
      }
    }
    if (!imported) keep_reference(*f, section, reference);
  }
  restore_window(window_box);
  if (f) give_back_field(saved, *f);
  return 1;
}

void addendum_sections_list(void) {
  static char items[addendum_section_count][72];
  static const char* pointers[addendum_section_count + 1];
  for (;;) {
    for (int a = 0; a < addendum_section_count; a++) {
      make_addenda_resident(a);
      const char* id = addendum_sections[a].identity;
      char hot = id[1] ? id[1] : id[0];
      snprintf(items[a], sizeof items[a], "%c%c%s", hot, section_has_text(a) ? '*' : ' ',
               addendum_list_texts[a]);
      pointers[a] = items[a];
    }
    pointers[addendum_section_count] = nullptr;
    int chosen = pick_from_list(12, 2, 68, 23, "ADDENDUM WRITER SECTIONS", pointers, last_chosen);
    if (chosen < 0) return;
    last_chosen = chosen;
    int field = take_section_page(chosen);
    open_field_addendum(chosen, 0, -1);
    // The section's field follows its addendum, as when the writer is left from the field.
    if (field >= 0) {
      ensure_page_screens();
      char reference[sizeof see_attached];
      reference_text(reference);
      keep_reference(page_fields[field], chosen, reference);
    }
  }
}
