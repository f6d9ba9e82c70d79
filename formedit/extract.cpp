// Extraction from another report.
#include "formedit/extract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/form_tables.h"
#include "platform/dos_files.h"
#include "formedit/carry_forward.h"
#include "formedit/field_hooks.h"
#include "formedit/grid_calc.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"

// ---------------------------------------------------------------------------------------
// Reading the other report

namespace {

int get_byte(OtherReport* r, uint8_t* b) {
  if (r->pos >= r->size) return 0;
  *b = r->data[r->pos++];
  return 1;
}

// The next value in the current numbering; 0 when the file ended first.
int next_value(OtherReport* r, char* out, size_t size) {
  ConversionNode* node = r->insert;
  r->counter++;
  if (node && r->counter - 1 >= node->index) {
    if (out) out[0] = 0;
    if (--node->count == 0) r->insert = node->next;
    return 1;
  }
  size_t k = 0;
  uint8_t b;
  for (;;) {
    if (!get_byte(r, &b)) return 0;
    if (b == 0) break;
    if (out && k + 1 < size) out[k++] = static_cast<char>(b);
  }
  if (out) out[k] = 0;
  return 1;
}

int position_at(OtherReport* r, int n) {
  if (r->size < sizeof(ReportHeader)) return 0;
  ReportHeader h;
  memcpy(&h, r->data, sizeof h);
  if (memcmp(h.tag, report_tag, sizeof h.tag) != 0) return 0;
  r->list = conversion_list(h.version, report_version, report_conversion_table);
  if (h.version != report_version && !r->list) return 0;
  r->insert = r->list;
  r->pos = sizeof h;
  uint8_t mark;
  if (!get_byte(r, &mark) || mark != report_eof_mark) return 0;
  for (int i = 0; i < n; ++i)
    if (!next_value(r, nullptr, 0)) return 0;
  return 1;
}

}  // namespace

void close_other_report(OtherReport* r) {
  free(r->data);
  free_conversion_list(r->list);
  memset(r, 0, sizeof *r);
}

int open_report_bytes(OtherReport* r, const uint8_t* data, size_t size, int n) {
  memset(r, 0, sizeof *r);
  r->data = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!r->data) return 0;
  memcpy(r->data, data, size);
  r->size = size;
  if (position_at(r, n)) return 1;
  close_other_report(r);
  return 0;
}

int open_report_at(OtherReport* r, const char* path, int n) {
  memset(r, 0, sizeof *r);
  int handle = -1;
  if (file_open(path, &handle) != op_done) return 0;
  size_t cap = 0;
  for (;;) {
    if (r->size + 4096 > cap) {
      cap = cap ? cap * 2 : 65536;
      uint8_t* grown = static_cast<uint8_t*>(realloc(r->data, cap));
      if (!grown) break;
      r->data = grown;
    }
    unsigned got = 0;
    if (file_read(handle, r->data + r->size, 4096, &got) != op_done || got == 0) break;
    r->size += got;
  }
  static_cast<void>(file_close(handle));   // opened for reading: nothing to lose
  if (r->data && position_at(r, n)) return 1;
  close_other_report(r);
  return 0;
}

int read_report_value(OtherReport* r, char* buffer, size_t size) {
  if (!r->data) return 0;
  if (next_value(r, buffer, size)) return 1;
  close_other_report(r);
  return 0;
}

void copy_extracted_value(char* field, const char* value, int width) {
  if (!field) return;
  if (static_cast<int>(strlen(value)) > width)
    while (*value == ' ') ++value;
  snprintf(field, static_cast<size_t>(width) + 1, "%s", value);
}

void build_extract_path(char* out, const char* typed) {
  char name[80];
  snprintf(name, sizeof name, "%s", typed);
  // The extension typed (after the last name part) gives way to the report extension.
  char* last = strrchr(name, '\\');
  char* dot = strchr(last ? last : name, '.');
  if (dot) *dot = 0;
  char ext[4] = "";
  if (session) snprintf(ext, sizeof ext, "%.*s", int(strnlen(session->ReportExt, 3)), session->ReportExt);
  char file[96];
  snprintf(file, sizeof file, "%s.%s", name, ext);
  if (strchr(file, '\\')) {
    size_t n = strnlen(file, path_size - 1);
    memcpy(out, file, n);
    out[n] = 0;
    return;
  }
  char drive[4] = "", dir[65] = "";
  if (session) {
    const PathEntry& p = session->paths[DATPATH];
    snprintf(drive, sizeof drive, "%.*s", int(strnlen(p.drive, sizeof p.drive)), p.drive);
    snprintf(dir, sizeof dir, "%.*s", int(strnlen(p.dir, sizeof p.dir)), p.dir);
  }
  if (is_letter(static_cast<unsigned char>(file[0])) && file[1] == ':') {
    char d[3] = {file[0], ':', 0};
    build_path(out, d, dir, file + 2);
  } else {
    build_path(out, drive, dir, file);
  }
}

// ---------------------------------------------------------------------------------------
// The dialog

namespace {

// The box with its shadow; the frame lies over (9,11)-(14,66), so a row is blanked
// inside it from column 12 to 65.
constexpr Box dialog_box{9, 11, 15, 67};
constexpr int frame_right = dialog_box.right - 1;
constexpr int inside_width = frame_right - dialog_box.left - 1;
constexpr int question_row = 11, question_col = 13;
// The widest answer, the report name behind its question, ends inside the frame.
static_assert(question_col + sizeof "Report Name:" + 40 <= frame_right);

void show_error(const char* text, int row, int col) {
  put_text(row, col, text, 10);
  beep();
  get_key();
  set_cursor(row, dialog_box.left + 1);
  fill_chars(inside_width, ' ', 11);
}

// One question on the dialog's question row; 0 for Esc or (unless empty_ok) an empty
// answer.
int ask(const char* question, int width, const char* prefill, char* out, int empty_ok) {
  set_cursor(question_row, dialog_box.left + 1);
  fill_chars(inside_width, ' ', 11);
  put_text(question_row, question_col, question, 11);
  int col = question_col + static_cast<int>(strlen(question)) + 1;
  set_cursor(question_row, col);
  draw_underline(width);
  TextArea line{static_cast<uint16_t>(width), question_row, static_cast<uint8_t>(col),
                static_cast<uint16_t>(width), static_cast<uint16_t>(width), 0, 0, 0, 0};
  screen_convert(&line);
  // The answer is a field of the dialog's own, also when the addendum writer opened the
  // dialog: in the writer's mode the editor would keep the answer as the writer's line.
  const int kept_mode = text_editor.mode, kept_aligned = text_editor.aligned;
  text_editor.mode = text_mode_field;
  text_editor.aligned = aligned_none;
  init_text(prefill);
  uint16_t key;
  do {
    edit_text(text_editor.cursor, 1);
    key = get_key();
  } while (key != key_enter && key != key_esc);
  text_editor.mode = kept_mode;
  text_editor.aligned = kept_aligned;
  size_t n = strnlen(text_editor.text, static_cast<size_t>(width));
  memcpy(out, text_editor.text, n);
  out[n] = 0;
  trim_right(out);
  if (key == key_esc) return 0;
  return empty_ok || out[0] != 0;
}

// "Report Name:" until an existing report is named; 0 on cancel.
int ask_report_path(char* path) {
  for (;;) {
    char name[41];
    if (!ask("Report Name:", 40, "", name, 0)) return 0;
    build_extract_path(path, name);
    int h = -1;
    if (file_open(path, &h) == op_done) {
      static_cast<void>(file_close(h));   // only its being there was asked
      return 1;
    }
    show_error("Error...File not found!", dialog_box.top + 4, dialog_box.left + 17);
  }
}

void bad_report(void) {
  put_text(dialog_box.top + 3, dialog_box.left + 11, "Error...Incompatible or Bad Report!", 10);
  beep();
  get_key();
}

void open_dialog(const char* title) {
  save_window(dialog_box);
  open_box(dialog_box.left, dialog_box.top, dialog_box.right - 1, dialog_box.bottom - 1, title, 11);
}

// A copied field on the page on screen: a text field with an area of its own is laid out
// again through the editor, every other field shown on its line.
void show_extracted(const FieldDef& f) {
  int t = field_type(f);
  if ((t == ft_text || t == ft_right_text) && f.area != 0 && page_areas) {
    screen_convert(&page_areas[f.area]);
    init_text(field_value(f));
    return;
  }
  show_field(f);
}

// The entry copies the page field editor takes when field k is entered: its value and
// the further boxes of its check group.
void take_entry_copies(const FieldDef* fields, int k) {
  const char* v = field_value(fields[k]);
  snprintf(walk.entry_copy, sizeof walk.entry_copy, "%.100s", v ? v : "");
  memset(walk.box_copies, 0, sizeof walk.box_copies);
  for (int i = 1; i <= 9 && !is_field_end(fields[k + i]) &&
                  field_type(fields[k + i]) == ft_continuation;
       ++i) {
    const char* b = field_value(fields[k + i]);
    snprintf(walk.box_copies[i - 1], sizeof walk.box_copies[i - 1], "%.1s", b ? b : "");
  }
}

int first_value_of(const FieldDef* fields) {
  int s = screen_of_fields(fields);
  return s < 0 ? 0 : form_screens[s].first_field;
}

int same_grid(int a, int b) {
  return grid_pages[a].kind == grid_pages[b].kind && grid_pages[a].set == grid_pages[b].set;
}

// The addendum section linked to identity, or -1.
int linked_addendum(const char* identity) {
  for (int a = 0; addendum_sections[a].identity; ++a)
    if (strcmp(addendum_sections[a].identity, identity) == 0) return a;
  return -1;
}

// The other report's addendum file. Addendum files lie in ADDPATH (DEFPATH first for
// the defaults report), not beside the report, so the report path with its last letter
// made 'A' finds them only where the two directories are one; it stays the last resort.
void other_addenda_path(char* out, const char* report_path) {
  const char* name = report_path;
  for (const char* p = report_path; *p; ++p)
    if (*p == '\\' || *p == ':') name = p + 1;
  char base[9], ext[4], file[13];
  size_t len = strcspn(name, ".");
  snprintf(base, sizeof base, "%.*s", static_cast<int>(len < 8 ? len : 8), name);
  report_ext_with(ext, 'A');
  snprintf(file, sizeof file, "%s.%s", base, ext);
  if (is_defaults_report(base)) {
    build_entry_path(out, DEFPATH, file);
    if (dos_get_attr(out) >= 0) return;
  }
  build_entry_path(out, ADDPATH, file);
  if (dos_get_attr(out) >= 0) return;
  snprintf(out, path_size, "%s", report_path);
  size_t n = strlen(out);
  if (n) out[n - 1] = 'A';
}

// Section a's lines replaced by the same section of the other report's addendum file.
void take_addendum(int a, const char* report_path) {
  char path[path_size];
  other_addenda_path(path, report_path);
  make_addenda_resident(a);
  AddendumSection& sec = addendum_sections[a];
  for (int k = sec.first_line; k >= 0;) {
    int next = pool_line(k).next;
    free_line(k);
    k = next;
  }
  sec.first_line = -1;
  load_addenda(0, a, path);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Extract addendum

namespace {

int last_of_chain(int k) {
  while (k >= 0 && pool_line(k).next >= 0) k = pool_line(k).next;
  return k;
}

void free_chain_from(int k) {
  while (k >= 0) {
    int next = pool_line(k).next;
    free_line(k);
    k = next;
  }
}

// Links first..last in front of line before (or at the end when before is -1, after
// the line after).
void link_between(int section, int after, int first, int last, int before) {
  AddendumSection& sec = addendum_sections[section];
  pool_line(first).previous = int16_t(after);
  pool_line(last).next = int16_t(before);
  if (after >= 0) pool_line(after).next = int16_t(first);
  else sec.first_line = int16_t(first);
  if (before >= 0) pool_line(before).previous = int16_t(last);
}

}  // namespace

int splice_addendum_lines(int section, int line, int column, int mode, int loaded) {
  AddendumSection& sec = addendum_sections[section];
  if (loaded < 0) return 0;
  int last = last_of_chain(loaded);
  if (mode == extract_replace || sec.first_line < 0) {
    free_chain_from(sec.first_line);
    sec.first_line = int16_t(loaded);
    pool_line(loaded).previous = -1;
    return 1;
  }
  if (mode == extract_append) {
    link_between(section, last_of_chain(sec.first_line), loaded, last, -1);
    return 1;
  }
  if (line < 0) line = sec.first_line;
  AddendumLine& cur = pool_line(line);
  int len = static_cast<int>(strlen(cur.text));
  if (column <= 0) {
    link_between(section, cur.previous, loaded, last, line);
    return 1;
  }
  if (column >= len) {
    link_between(section, line, loaded, last, cur.next);
    return 1;
  }
  // Text follows the cursor: its rest becomes a line of its own after the loaded ones.
  int rest = alloc_line(section);
  if (rest < 0) return 0;
  AddendumLine& r = pool_line(rest);
  snprintf(r.text, sizeof r.text, "%s", cur.text + column);
  r.flags = cur.flags;
  r.extra = 0;
  cur.text[column] = 0;
  cur.flags |= line_paragraph_end;
  int after_rest = cur.next;
  link_between(section, line, loaded, last, rest);
  r.next = int16_t(after_rest);
  if (after_rest >= 0) pool_line(after_rest).previous = int16_t(rest);
  return 1;
}

int extract_addendum(int section, int line, int column) {
  make_addenda_resident(section);
  open_dialog("Extract Section From Report");
  char path[path_size];
  int named = ask_report_path(path);
  int mode = 0;
  while (named) {
    char answer[2];
    if (!ask("Insert/Append/Replace (I/A/R):", 1, "", answer, 0)) break;
    int c = char_upper(static_cast<unsigned char>(answer[0]));
    if (c == 'I' || c == 'A' || c == 'R') {
      mode = c;
      break;
    }
    show_error("Error...Invalid Response!", dialog_box.top + 4, dialog_box.left + 11);
  }
  restore_window(dialog_box);
  if (!mode) return 0;

  // The other report's lines come into new lines of the pool: the section's own chain
  // is set aside while they are loaded, so that the load cannot free it.
  AddendumSection& sec = addendum_sections[section];
  int own = sec.first_line;
  sec.first_line = -1;
  char addenda[path_size];
  other_addenda_path(addenda, path);
  load_addenda(0, section, addenda);
  make_addenda_resident(section);
  int loaded = sec.first_line;
  sec.first_line = int16_t(own);
  // Nothing came: a lone empty line is what an empty or missing section leaves.
  if (loaded < 0 || (pool_line(loaded).next < 0 && pool_line(loaded).text[0] == 0)) {
    free_chain_from(loaded);
    return 0;
  }
  if (!splice_addendum_lines(section, line, column, mode, loaded)) {
    free_chain_from(loaded);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Extract comparable

void extract_comparable(void) {
  int g = grid_index_of(walk.pages[walk.current_page].fields);
  if (g < 0) return;
  int column = walk.grid_column;
  open_dialog("Extract Comp From Report");
  char path[path_size];
  if (!ask_report_path(path)) {
    restore_window(dialog_box);
    return;
  }
  int n = 0;
  if (column >= 2 && column <= 4) {
    for (;;) {
      char answer[2];
      if (!ask("Comparable Number:", 1, "", answer, 0)) {
        restore_window(dialog_box);
        return;
      }
      char c = static_cast<char>(char_upper(static_cast<unsigned char>(answer[0])));
      // Comparable 0 (the subject) into a comparable's column has no settled meaning:
      // it is refused like any other number outside 1-3.
      if (c >= '1' && c <= '3') {
        n = c - '0';
        break;
      }
      show_error("Error...Invalid Comparable Number!", dialog_box.top + 4, dialog_box.left + 11);
    }
  } else if (column != 1) {
    restore_window(dialog_box);
    return;
  }
  int adjustments = 1;
  for (;;) {
    char answer[2];
    if (!ask("Extract Adjustments (y/n):", 1, "Y", answer, 0)) {
      restore_window(dialog_box);
      return;
    }
    if (answer[0] == 'Y' || answer[0] == 'y') break;
    if (answer[0] == 'N' || answer[0] == 'n') {
      adjustments = 0;
      break;
    }
    show_error("Error...Invalid Response!", dialog_box.top + 4, dialog_box.left + 11);
  }
  restore_window(dialog_box);

  // Every value is read before any is copied: a report that ends early or cannot be
  // opened at a page changes nothing, so no column is left half taken over.
  struct PageValues {
    int page, from, to;
    std::vector<std::string> values;
  };
  std::vector<PageValues> taken;
  char value[text_buffer_size];
  int complete = 1;
  for (int p = first_grid_page(g); complete && grid_pages[p].fields && same_grid(p, g); ++p) {
    const GridPage& gp = grid_pages[p];
    int sf_first = gp.kind == 0 && gp.page_number == 0;
    int source = first_value_of(gp.fields) + gp.column_start[n == 0 ? 1 : n] +
                 (sf_first && n == 1 ? 1 : 0);
    PageValues pv{p, 0, 0, {}};
    if (n == 0) {
      pv.from = gp.column_start[1];
      pv.to = count_fields(gp.fields);
    } else {
      pv.from = gp.column_start[column - 1] + (sf_first && column == 2 ? 1 : 0);
      pv.to = gp.column_start[column];
    }
    OtherReport other;
    if (!open_report_at(&other, path, source)) {
      complete = 0;
      break;
    }
    for (int f = pv.from; f < pv.to; ++f) {
      if (!read_report_value(&other, value, sizeof value)) {
        complete = 0;
        break;
      }
      pv.values.emplace_back(value);
    }
    close_other_report(&other);
    taken.push_back(std::move(pv));
  }
  if (!complete) {
    open_dialog("Extract Comp From Report");
    bad_report();
    restore_window(dialog_box);
  } else {
    for (const PageValues& pv : taken) {
      const GridPage& gp = grid_pages[pv.page];
      make_grid_page_resident(pv.page);
      int on_screen = grid_page_on_screen(pv.page);
      for (int f = pv.from; f < pv.to; ++f) {
        const FieldDef& fd = gp.fields[f];
        const char* v = pv.values[size_t(f - pv.from)].c_str();
        if (field_type(fd) == ft_adjustment && !adjustments) v = "";
        copy_extracted_value(field_value(fd), v, fd.width);
        if (on_screen && field_type(fd) != ft_hidden) show_field(fd);
      }
    }
  }
  ensure_page_screens();
  run_page_drawn_hooks(walk.page_number, walk.current_section);
  ensure_page_screens();
}

// ---------------------------------------------------------------------------------------
// Extract section

void extract_section(void) {
  char section = walk.current_section;
  int page_number = walk.page_number, current_page = walk.current_page;
  int field = walk.current_field;
  open_dialog("Extract Section From Report");
  char path[path_size];
  int named = ask_report_path(path);
  restore_window(dialog_box);
  if (!named) return;

  char value[text_buffer_size];
  int first = current_page - page_number;
  int failed = 0;
  int addenda = -1;   // not asked yet; then 0 no, 1 yes
  for (int p = first; !failed && walk.pages[p].section_key == static_cast<uint8_t>(section); ++p) {
    FieldDef* fields = walk.pages[p].fields;
    OtherReport other;
    if (!open_report_at(&other, path, first_value_of(fields))) {
      failed = 1;
      break;
    }
    make_screen_resident(screen_of_fields(fields));
    int on_screen = p == current_page;
    // Hooks of pages not on screen work unseen: the screen is kept and put back.
    Box whole{0, 0, 24, 79};
    if (!on_screen) save_window(whole);
    grid_output_enabled = on_screen;
    for (int j = 0; !is_field_end(fields[j]); ++j) {
      if (!read_report_value(&other, value, sizeof value)) {
        failed = 1;
        break;
      }
      int k = j;
      while (k > 0 && field_type(fields[k]) == ft_continuation) --k;
      walk.current_page = p;
      walk.page_number = p - first;
      walk.current_field = k;
      take_entry_copies(fields, k);
      copy_extracted_value(field_value(fields[j]), value, fields[j].width);
      run_leave_hooks(-1, key_enter);
      make_screen_resident(screen_of_fields(fields));
      if (on_screen && field_type(fields[j]) != ft_hidden) show_extracted(fields[j]);
      if (addenda != 0) {
        char identity[32];
        snprintf(identity, sizeof identity, "%c%c-%d-%d", menu_letter(walk.current_menu),
                 section, p - first + 1, j + 1);
        int a = linked_addendum(identity);
        if (a >= 0 && addenda < 0) {
          if (!on_screen) restore_window(whole);
          open_dialog("Extract Section From Report");
          char answer[2];
          int given = ask("Extract Addendum with Section (Y/N):", 1, "", answer, 0);
          addenda = given && (answer[0] == 'Y' || answer[0] == 'y');
          restore_window(dialog_box);
          if (!on_screen) save_window(whole);
        }
        if (a >= 0 && addenda == 1) take_addendum(a, path);
      }
    }
    grid_output_enabled = 1;
    if (!on_screen) restore_window(whole);
    close_other_report(&other);
  }
  walk.current_page = current_page;
  walk.page_number = page_number;
  walk.current_field = field;
  walk.current_section = section;
  grid_output_enabled = 1;
  ensure_page_screens();
  if (failed) {
    open_dialog("Extract Section From Report");
    bad_report();
    restore_window(dialog_box);
  }
  run_page_drawn_hooks(walk.page_number, walk.current_section);
  ensure_page_screens();
}
