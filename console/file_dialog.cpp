// The file-name dialog: box, list of up to 300 names, typed name with its counters.
#include "console/file_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "platform/dos_files.h"

namespace {

constexpr Box whole_screen{0, 0, 24, 79};
constexpr Box dialog_box{8, 26, 23, 51};
constexpr int name_row = 11, name_col = 29;
constexpr int typed_limit = 20;
constexpr int list_limit = 300;
constexpr int list_rows = 10;
constexpr int list_row = 13, list_name_col = 33, list_ext_col = 42;

// A found name with its '.' replaced by a NUL: the extension follows the terminator.
struct ListEntry {
  char name[13];
};
// Kept for the dialog alone: the list is only needed while the dialog runs.
ListEntry list[list_limit];

// result := text, cut so that it holds at most path_size - 1 characters.
void append(char* result, const char* text) {
  size_t used = strlen(result);
  size_t room = path_size - 1 - used;
  size_t n = std::min(strlen(text), room);
  memcpy(result + used, text, n);
  result[used + n] = 0;
}

void docpath(char* drive, char* dir) {
  drive[0] = dir[0] = 0;
  if (session == nullptr) return;
  const PathEntry& p = session->paths[DOCPATH];
  snprintf(drive, sizeof p.drive + 1, "%.*s", static_cast<int>(sizeof p.drive), p.drive);
  snprintf(dir, sizeof p.dir + 1, "%.*s", static_cast<int>(sizeof p.dir), p.dir);
}

// The document extension: the report extension with its last letter made 'D'.
void document_extension(char* ext) {
  snprintf(ext, 4, "%.3s", session ? session->ReportExt : "");
  size_t n = strlen(ext);
  if (n > 0) ext[n - 1] = 'D';
}

// The typed name and its counters: name length n (-1 while an extension is typed),
// extension length e (-1 while no '.' in the current path component), consecutive dots d,
// backslashes b in the current run.
struct Typed {
  char text[typed_limit + 2];   // room for the '.' that Enter adds after a drive
  int len;
  int n, e, d, b;
};

void reset_counters(Typed& t) {
  t.n = 0;
  t.e = -1;
  t.d = 0;
  t.b = 0;
}

void clear_typed(Typed& t) {
  t.text[0] = 0;
  t.len = 0;
  reset_counters(t);
}

// The typing rules: 1 when c may follow the text typed so far (the counters are then
// updated), 0 when it is refused.
int typing_rule(Typed& t, char c, const char* allowed, int names_only) {
  if (c == 0) return 0;
  bool full = !names_only;
  if (full && c == '.') {
    if (t.len >= typed_limit || t.d >= 2) return 0;
    ++t.d;
    t.b = 0;
    t.n = -1;
    t.e = 0;
  } else if (full && c == ':') {
    if (t.len != 1) return 0;
    t.d = t.b = t.n = 0;
    t.e = -1;
  } else if (full && c == '\\') {
    if (t.len >= typed_limit || t.b != 0) return 0;
    t.d = 0;
    ++t.b;
    t.n = 0;
    t.e = -1;
  } else if ((full && c == '-') || strchr(allowed, c)) {
    if (t.len >= typed_limit || t.n >= 8 || t.e >= 3 || t.d >= 2) return 0;
    t.d = t.b = 0;
    if (t.n != -1) ++t.n;
    if (t.e != -1) ++t.e;
  } else {
    return 0;
  }
  return 1;
}

// Appends c when the rules take it.
int type_char(Typed& t, char c, const char* allowed, int names_only) {
  if (!typing_rule(t, c, allowed, names_only)) return 0;
  t.text[t.len++] = c;
  t.text[t.len] = 0;
  return 1;
}

// Backspace: the last character goes; the counters are those of the rest typed afresh.
void drop_last(Typed& t, const char* allowed, int names_only) {
  t.text[--t.len] = 0;
  reset_counters(t);
  Typed replay{};
  clear_typed(replay);
  for (int i = 0; i < t.len; ++i) {
    typing_rule(replay, t.text[i], allowed, names_only);
    ++replay.len;
  }
  t.n = replay.n;
  t.e = replay.e;
  t.d = replay.d;
  t.b = replay.b;
}

void fresh_name_line(void) {
  set_cursor(name_row, name_col);
  draw_underline(typed_limit);
  set_cursor(name_row, name_col);
}

struct Dialog {
  char pattern[path_size];
  const char* caption;
  const char* allowed;
  int names_only;
  int count;
  int first;        // first shown entry
  int show_ext;
};

void show_entries(const Dialog& g) {
  for (int i = 0; i < list_rows && g.first + i < g.count; ++i) {
    const char* entry = list[g.first + i].name;
    put_text(list_row + i, list_name_col, entry, 7);
    if (g.show_ext) put_text(list_row + i, list_ext_col, entry + strlen(entry) + 1, 7);
  }
}

bool entry_less(const ListEntry& a, const ListEntry& b) {
  int c = strcasecmp(a.name, b.name);
  if (c != 0) return c < 0;
  return strcasecmp(a.name + strlen(a.name) + 1, b.name + strlen(b.name) + 1) < 0;
}

void build_list(Dialog& g) {
  open_box(dialog_box.left, dialog_box.top, dialog_box.right, dialog_box.bottom, g.pattern, 11);
  unsigned caption_len = static_cast<unsigned>(strlen(g.caption));
  put_text(10, 26 + static_cast<int>((26u - caption_len) / 2), g.caption, 3);
  put_text(23, 34, "PGUP/PGDN", 3);
  fresh_name_line();

  char ext[4];
  document_extension(ext);
  char wanted[5] = ".";
  strcat(wanted, ext);
  const char* dot = strrchr(g.pattern, '.');
  g.show_ext = dot == nullptr || strcasecmp(dot, wanted) != 0;

  g.count = 0;
  char name[13];
  for (int found = find_first_file(g.pattern, name); found && g.count < list_limit;
       found = find_next_file(name)) {
    if (!cut_at_dot(name) && strlen(name) < 12) name[strlen(name) + 1] = 0;   // no extension
    bool listed = strcasecmp(name, "SCRAP") != 0;
    for (const char* p = name; listed && *p; ++p) listed = strchr(g.allowed, *p) != nullptr;
    if (listed) memcpy(list[g.count++].name, name, sizeof name);
  }
  std::sort(list, list + g.count, entry_less);
  g.first = 0;
  show_entries(g);
}

void redraw_list(const Dialog& g) {
  clear_area(11, list_row, 27, list_row + list_rows - 1, 50);
  show_entries(g);
}

bool is_directory(const char* path) {
  long attr = dos_get_attr(path);
  return attr >= 0 && (attr & dos_attr_directory) != 0;
}

// Enter with a typed text: 1 when it ends the dialog, 0 when the dialog goes on (a new
// pattern was listed, or "SCRAP" or a device name was refused).
int enter_name(Dialog& g, Typed& t) {
  reset_counters(t);
  if (t.len == 0) return 1;
  if (t.text[t.len - 1] == ':') {   // a bare drive stands for its current directory
    t.text[t.len++] = '.';
    t.text[t.len] = 0;
  }
  char candidate[path_size];
  resolve_file_name(candidate, g.pattern, t.text);
  bool directory = is_directory(t.text);
  char found[13];
  bool new_pattern = strchr(t.text, '*') || t.text[t.len - 1] == '\\' ||
                     (directory && !find_first_file(candidate, found));
  if (new_pattern) {
    if (directory && t.text[t.len - 1] != '\\') {
      t.text[t.len++] = '\\';
      t.text[t.len] = 0;
    }
    resolve_file_name(g.pattern, "", t.text);
    build_list(g);
  } else if (strcasecmp(t.text, "SCRAP") == 0) {
    beep();
  } else if (is_dos_device_name(t.text)) {
    // Such a file would be the device itself: the block would go to the printer.
    put_text(24, 0, "That Name Is a DOS Device, Not a File: Choose Another Name.", 9);
    beep();
  } else {
    return 1;
  }
  clear_typed(t);
  fresh_name_line();
  return 0;
}

}  // namespace

void resolve_file_name(char* result, const char* base, const char* name) {
  result[0] = 0;
  if (name[0] == 0) return;
  const char* base_dot = strrchr(base, '.');
  const char* default_ext = base[0] && base_dot ? base_dot : ".??D";
  if (strchr(name, '\\')) {
    append(result, name);
  } else if (base[0]) {
    const char* slash = strrchr(base, '\\');
    size_t n = slash ? static_cast<size_t>(slash - base + 1) : 0;
    n = std::min<size_t>(n, path_size - 1);
    memcpy(result, base, n);
    result[n] = 0;
    append(result, name);
  } else {
    char drive[4], dir[65];
    docpath(drive, dir);
    build_path(result, drive, dir, name);
  }
  char* mark = nullptr;
  for (char* p = result; *p; ++p)
    if (*p == '.' || *p == '\\') mark = p;
  if (mark == nullptr) return;
  size_t len = strlen(result);
  if (*mark == '\\') {
    if (mark == result + len - 1) append(result, "*");
    append(result, default_ext);
  } else if (result[len - 1] != 'D') {
    *mark = 0;
    append(result, default_ext);
  }
}

int pick_file(char* result, const char* caption, int names_only) {
  Dialog g{};
  g.caption = caption;
  g.names_only = names_only;
  g.allowed = names_only ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"
                         : "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890*\\.:";
  save_window(whole_screen);

  char drive[4], dir[65], ext[4], first_pattern[16];
  docpath(drive, dir);
  document_extension(ext);
  snprintf(first_pattern, sizeof first_pattern, "*.%s", ext);
  build_path(g.pattern, drive, dir, first_pattern);
  build_list(g);

  Typed t{};
  clear_typed(t);
  for (;;) {
    uint16_t key = get_key();
    if (key < 128) key = static_cast<uint16_t>(char_upper(key));
    if (key == key_backspace) {
      if (t.len > 0) {
        drop_last(t, g.allowed, names_only);
        put_char_at(name_row, name_col + t.len, '_', 6);
        set_cursor(name_row, name_col + t.len);
      }
    } else if (key == key_enter) {
      if (enter_name(g, t)) break;
    } else if (key == key_esc) {
      clear_typed(t);
      break;
    } else if (key == key_pgup) {
      if (g.first > 0) {
        g.first = std::max(g.first - list_rows, 0);
        redraw_list(g);
      }
    } else if (key == key_pgdn) {
      if (g.first < g.count) {
        g.first += list_rows;
        if (g.first + list_rows >= g.count) g.first = std::max(g.count - list_rows, 0);
        redraw_list(g);
      }
    } else if ((key & 0xFF) != 0 && key < 128 &&
               type_char(t, static_cast<char>(key), g.allowed, names_only)) {
      // Echoed as DOS console output: the character over the underline, cursor after it.
      put_char_at(name_row, name_col + t.len - 1, static_cast<char>(key), 6);
      set_cursor(name_row, name_col + t.len);
    } else {
      beep();
    }
  }
  resolve_file_name(result, g.pattern, t.text);
  restore_window(whole_screen);
  return static_cast<int>(strlen(result));
}
