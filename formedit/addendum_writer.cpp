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
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "engine/addenda.h"
#include "engine/form_tables.h"
#include "formedit/end_of_page.h"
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

int first_line_is_free(int k, int group) {
  for (int a = 0; addendum_sections[a].identity; a++)
    if (addendum_sections[a].group == group && addendum_sections[a].first_line == k) return 0;
  return 1;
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
    n += L(k).previous == -1 && L(k).next == -1 && first_line_is_free(k, group);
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

int insert_text_at(int section, LinePos at, const char* text, size_t length, LinePos* end) {
  int ended = 0;
  std::vector<std::string> paras = paragraphs_of(text, length, &ended);
  int line = at.line;
  int len = int(strlen(L(line).text));
  int col = std::clamp(at.col, 0, len);
  std::string tail(L(line).text + col);
  uint8_t tail_flags = L(line).flags & line_paragraph_end;
  uint8_t attrs = L(line).flags & (line_attr_m | line_attr_c);
  std::vector<int> added;
  auto undo = [&]() {
    for (int k : added) remove_line(section, k);
    return 0;
  };
  // Build every new line first, so that a pool that runs out changes nothing.
  std::string head(L(line).text, size_t(col));
  std::vector<std::pair<std::string, uint8_t>> out;   // lines from the cursor's line on
  size_t end_index = 0, end_col = 0;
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
        end_index = out.size() - 1;
        end_col = std::min(end_off - pos, size_t(h));
      }
      pos += size_t(h + skip);
      if (pos >= s.size()) break;
    }
    if (!last_para || ended) out.back().second |= line_paragraph_end;
    else out.back().second |= tail_flags;
  }
  if (ended) {   // the split line's tail starts a line of its own
    out.emplace_back(tail, uint8_t(attrs | tail_flags));
    end_index = out.size() - 1;
    end_col = 0;
  }
  int prev = line;
  for (size_t i = 1; i < out.size(); i++) {
    int k = insert_line_after(section, prev);
    if (k < 0) return undo();
    added.push_back(k);
    prev = k;
  }
  std::vector<int> lines{line};
  lines.insert(lines.end(), added.begin(), added.end());
  for (size_t i = 0; i < out.size(); i++) {
    set_text(lines[i], out[i].first.c_str(), out[i].first.size());
    L(lines[i]).flags = uint8_t((L(lines[i]).flags & ~(line_paragraph_end | line_attr_m | line_attr_c)) |
                                out[i].second);
  }
  if (end) *end = LinePos{lines[end_index], int(end_col)};
  return 1;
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
  int lines = 0;
  for (int k = addendum_sections[section].first_line, n = 0; k >= 0 && n < line_pool_size;
       k = L(k).next, n++) {
    if (is_ruler(k)) continue;
    lines++;
    if (!s.empty() && L(k).text[0]) s += ' ';
    s += L(k).text;
  }
  if (size) snprintf(out, size, "%s", s.c_str());
  return int(s.size()) + (s.empty() ? 0 : lines);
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
