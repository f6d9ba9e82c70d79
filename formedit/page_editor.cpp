// The page field editor.
#include "formedit/page_editor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "formedit/end_of_page.h"
#include "formedit/field_hooks.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"

FieldDef* page_fields;
TextArea* page_areas;
PageEditorCommands page_editor_commands;

// The form gives none of its fields a help topic of its own: help opens at the file's
// first page.
int current_help_topic(void) { return 0; }

const char check_key_sets[check_key_set_count][16] = {
    "YNyn", "12", "123", "1234", "12345", "123456", "1234567", "12345678", "123456789",
    "12N", "1234N", "1234NUP", " 0123456789A", "12",
};

namespace {

// Report types whose pages offer the comparables and listing-service commands. Every
// report of this form carries the tag "FRR:".
constexpr char report_type_tag[] = "FRR:";
constexpr const char* comparables_types[] = {"ERC3:", "FRR:"};
constexpr const char* listing_types[] = {"2-4:", "ERC3:", "FRR:"};

template <size_t N>
int report_type_in(const char* const (&types)[N]) {
  for (const char* t : types)
    if (strcmp(t, report_type_tag) == 0) return 1;
  return 0;
}

constexpr int key_shift_f10 = 0x5D00;

int is_printable(int key) { return key >= 32 && key <= 126; }

int is_one_of(int key, std::initializer_list<int> keys) {
  for (int k : keys)
    if (k == key) return 1;
  return 0;
}

int is_forward_key(int key) { return is_one_of(key, {key_enter, key_ctrl_x, key_f9, key_down}); }
int is_back_key(int key) { return is_one_of(key, {key_ctrl_e, key_f5, key_up}); }
// Keys that finish a text as entered: only these reformat numbers and right-aligned text.
int is_accept_key(int key) { return is_one_of(key, {key_enter, key_tab, key_shift_tab}); }
// Keys a hot box lets pass without a beep.
int is_navigation_key(int key) {
  return is_one_of(key, {key_ctrl_a, key_ctrl_e, key_ctrl_f, key_enter, key_ctrl_x, key_f5, key_f7, key_f8, key_f9,
                         key_up, key_left, key_right, key_down, key_ctrl_left,
                         key_ctrl_right});
}
// Keys that start a free-text answer without being typed into it.
int is_cursor_key(int key) {
  return is_one_of(key, {key_ctrl_d, key_ctrl_s, key_right, key_left, key_f8, key_f7});
}

int on_grid_page(void) { return grid_index_of(page_fields) >= 0; }

int is_box_type(int t) {
  return t == ft_hot_box || t == ft_check || t == ft_check_text || t == ft_continuation ||
         t == ft_choice || t == ft_key_char;
}
int is_text_like(int t) {
  return t == ft_text || t == ft_number || t == ft_adjustment || t == ft_right_text;
}
int is_group_type(int t) { return t == ft_check || t == ft_check_text || t == ft_choice; }

void put_repeat(int row, int col, int n, char ch, int colour) {
  for (int i = 0; i < n && col + i < 80; ++i) put_char_at(row, col + i, ch, colour);
}

void set_value(const FieldDef& f, const char* text) {
  char* v = field_value(f);
  if (v) snprintf(v, static_cast<size_t>(f.width) + 1, "%s", text);
}

const char* value_of(const FieldDef& f) {
  const char* v = field_value(f);
  return v ? v : "";
}

char box_number(int i) { return i < 9 ? static_cast<char>('1' + i) : '0'; }

// The free-text line of a check group: from its first box to its last box.
void blank_group_line(const FieldDef* g, int n) {
  int last = g[n - 1].data_col;
  put_repeat(g[0].data_row, g[0].data_col, last - g[0].data_col + 1, ' ', 11);
}

void show_box(const FieldDef& f, char ch, int colour) {
  put_char_at(f.data_row, f.data_col, ch, colour);
}

// Scratch text-area entry 0 as one line of the field's width at its data position.
void set_single_line(TextArea* area, const FieldDef& f) {
  *area = TextArea{f.width, f.data_row, f.data_col, f.width, f.width, 0, 0, 0, 0};
}

// The previous field showed a free-text answer: the status row is blanked on entry.
int free_text_shown;

// The field whose text the editor holds, for a hang-up in the middle of typing.
FieldDef* field_being_edited;

void keep_field_text(const char* edited) {
  char text[1000];
  snprintf(text, sizeof text, "%.*s", static_cast<int>(field_being_edited->width), edited);
  set_value(*field_being_edited, text);
}

// The editor of the current field; reading its ending key is the caller's.
void edit_text_like(int index) {
  FieldDef& f = page_fields[index];
  TextArea* area = &page_areas[f.area];
  if (f.area == 0) set_single_line(area, f);
  screen_convert(area);
  init_text(field_value(f));
  field_being_edited = &f;
  text_keep_edit = keep_field_text;
  const char* edited = edit_text(walk.editor_start_offset, 0);
  text_keep_edit = nullptr;
  walk.editor_start_offset = 0;
  char text[1000];
  snprintf(text, sizeof text, "%.*s", static_cast<int>(f.width), edited);
  put_text(24, 1, "        ", 11);
  int t = field_type(f);
  int key = peek_key();
  if ((t == ft_number || t == ft_adjustment) && is_accept_key(key) &&
      reformat_number_text(f, text)) {
    put_repeat(f.data_row, f.data_col, f.width, '_', 6);
    put_text(f.data_row, f.data_col, text, 7);
  } else if (t == ft_right_text && is_accept_key(key) && right_align_text(text, f.width)) {
    put_text(f.data_row, f.data_col, text, 7);
  }
  set_value(f, text);
}

// Hot boxes, check groups, single characters and codes: show the field and read a key.
int read_box_key(int index) {
  FieldDef& f = page_fields[index];
  if (field_type(f) == ft_check_text && strlen(value_of(f)) >= 2) {
    TextArea* area = &page_areas[0];
    set_single_line(area, f);
    put_repeat(f.data_row, f.data_col, f.width, '_', 6);
    screen_convert(area);
    init_text(field_value(f));
    free_text_shown = 1;
  } else {
    set_cursor_shape(0, 7);
  }
  set_cursor(f.data_row, f.data_col);
  return get_key();
}

// Type 3's free-text answer, started by key. Returns the index of the group.
int edit_free_text(int a, int key, int n) {
  FieldDef* g = page_fields + a;
  for (int i = 1; i < n; ++i) set_value(g[i], "");
  if (strlen(value_of(g[0])) < 2) set_value(g[0], "");
  char before[1000];
  snprintf(before, sizeof before, "%s", value_of(g[0]));
  TextArea* area = &page_areas[0];
  set_single_line(area, g[0]);
  int pushed = !is_cursor_key(key);
  if (pushed) push_key(static_cast<uint16_t>(key));
  screen_convert(area);
  init_text(field_value(g[0]));
  const char* edited = edit_text(0, 1);
  char text[1000];
  snprintf(text, sizeof text, "%.*s", static_cast<int>(g[0].width), edited);
  set_value(g[0], text);
  put_repeat(24, 1, 20, ' ', 6);
  if (text[0] == 0) {
    blank_group_line(g, n);
    for (int i = 0; i < n; ++i) show_box(g[i], '_', 6);
  }
  // A key the text editor hands straight back did not start an answer: taking it up
  // again on re-entry would start the same edit for ever. It has no meaning here.
  if (pushed && peek_key() == key && strcmp(text, before) == 0) {
    get_key();
    beep();
  }
  return a;
}

int box_edit_group(int a, int key, int n) {
  FieldDef* g = page_fields + a;
  int t = field_type(g[0]);
  int h = 0;
  int mark = 'X';
  if (key == '\'' && t != ft_choice) {
    int d = get_key();
    if (d >= '1' && d <= '9' && d - '0' <= n) {
      h = d - '0';
      set_cursor(g[h - 1].data_row, g[h - 1].data_col);
      mark = get_key();
      if (!is_printable(mark)) {
        beep();
        return a;
      }
    }
  } else if (key > 0 && key < 256) {
    if (g[0].area == keys_yes_no && n == 2) {
      if (key == 'y' || key == 'Y') key = '1';
      if (key == 'n' || key == 'N') key = '2';
    }
    int pos = key_in_set(static_cast<uint16_t>(key), field_key_set(g[0]));
    if (pos <= n) h = pos;   // a set longer than the group addresses no further box
  }
  if (h) {
    if (t == ft_check_text) blank_group_line(g, n);
    for (int i = 0; i < n; ++i) {
      show_box(g[i], '_', 6);
      set_value(g[i], "");
    }
    char s[2] = {static_cast<char>(mark), 0};
    show_box(g[h - 1], s[0], 7);
    set_value(g[h - 1], s);
    return a + n;
  }
  const char* shifted = key > 0 && key < 256 ? strchr(shifted_digits, key) : nullptr;
  if (shifted && t != ft_choice) {
    int m = static_cast<int>(shifted - shifted_digits) + 1;
    if (m > n) {
      beep();
      return a;
    }
    if (t == ft_check_text) blank_group_line(g, n);
    set_value(g[m - 1], "X");
    for (int i = 0; i < n; ++i) {
      const char* v = value_of(g[i]);
      if (v[0])
        put_text(g[i].data_row, g[i].data_col, v, 7);
      else
        show_box(g[i], '_', 6);
    }
    return a;
  }
  if (t == ft_check_text) return edit_free_text(a, key, n);
  // A key that selects no box: show which key selects which.
  for (int i = 0; i < n; ++i) {
    set_value(g[i], "");
    show_box(g[i], box_number(i), 6);
  }
  beep();
  return a;
}

// The document and scrap locks of the field being left, when its index changes.
void release_locks(int left_field) {
  char id[16];
  format_field_identity(id, left_field);
  page_editor_commands.release_document_locks(id);
}

// The entry copies, compared by the leave hooks to see whether the field changed.
void take_entry_copies(int index) {
  const FieldDef* f = page_fields + index;
  snprintf(walk.entry_copy, sizeof walk.entry_copy, "%.100s", value_of(*f));
  memset(walk.box_copies, 0, sizeof walk.box_copies);
  if (!is_group_type(field_type(*f))) return;
  for (int i = 1; i <= 9 && field_type(f[i]) == ft_continuation && !is_field_end(f[i]); ++i)
    snprintf(walk.box_copies[i - 1], sizeof walk.box_copies[i - 1], "%.1s", value_of(f[i]));
}

void show_status_label(int index, int menu_mode) {
  char id[16];
  format_field_identity(id, index);
  if (page_editor_commands.addendum_linked(id))
    put_text(24, 73, "ADDEND ", 1);
  else
    put_text(24, 73, field_type_label(field_type(page_fields[index])), 1);
  if (menu_mode) put_text(24, 10, "MENU", 1);
}

// Alt-=: the calculator puts its total into the editor text of a text-like field.
void run_calculator(int index) {
  FieldDef& f = page_fields[index];
  if (!is_text_like(field_type(f))) return;
  if (!page_editor_commands.calculator(&walk.editor_start_offset)) return;
  char text[1000];
  snprintf(text, sizeof text, "%.*s", static_cast<int>(f.width), text_editor.text);
  set_value(f, text);
  TextArea* area = &page_areas[f.area];
  if (f.area == 0) set_single_line(area, f);
  screen_convert(area);
  text_editor.text[0] = 0;
  init_text(field_value(f));
}

}  // namespace

const char* field_key_set(const FieldDef& f) {
  return f.area < check_key_set_count ? check_key_sets[f.area] : "";
}

int group_size(const FieldDef* fields, int index) {
  if (!is_group_type(field_type(fields[index])) || is_field_end(fields[index])) return 0;
  int n = 1;
  while (!is_field_end(fields[index + n]) && field_type(fields[index + n]) == ft_continuation)
    ++n;
  return n;
}

int skip_to_editable(const FieldDef* fields, int index) {
  while (!is_field_end(fields[index]) && !field_takes_cursor(fields[index])) ++index;
  return index;
}

int next_on_row(const FieldDef* fields, int index, int backward) {
  int count = count_fields(fields);
  int row = fields[index].data_row;
  int i = index;
  for (int steps = 0; steps < count; ++steps) {
    if (backward)
      i = i == 0 ? count - 1 : i - 1;
    else
      i = i + 1 >= count ? 0 : i + 1;
    if (fields[i].data_row == row && field_takes_cursor(fields[i])) return i;
  }
  return index;
}

const char* field_type_label(int type) {
  switch (type) {
    case ft_text: return " TEXT  ";
    case ft_number: return "NUMBER ";
    case ft_adjustment: return "ADJUST ";
    case ft_code: return " CODE  ";
    case ft_right_text: return " RTEXT ";
    default: return "CHECK  ";
  }
}

void format_field_identity(char* out, int index) {
  snprintf(out, 16, "%c%c-%d-%d", menu_letter(walk.current_menu), walk.current_section,
           (walk.page_number + 1) % 1000, (index + 1) % 10000);
}

int reformat_number_text(const FieldDef& f, char* text) {
  int t = field_type(f);
  double value = parse_number(text, f.width);
  if (!number_valid && value == 0) {
    // The literal word of the format code (up to 7 characters of its 16-byte slot)
    // counts as a valid entry: it reads as zero and shows the zero text.
    char word[8] = "";
    if (session) {
      const char* slot = reinterpret_cast<const char*>(session) +
                         offsetof(SessionBlock, zero_texts) + 16 * field_format_code(f);
      snprintf(word, sizeof word, "%.7s", slot);
    }
    const char* w = word + strspn(word, " ");
    int wn = static_cast<int>(strlen(w));
    while (wn > 0 && w[wn - 1] == ' ') --wn;
    const char* s = text + strspn(text, " ");
    int sn = static_cast<int>(strlen(s));
    while (sn > 0 && s[sn - 1] == ' ') --sn;
    if (wn > 0 && wn == sn && strncasecmp(s, w, static_cast<size_t>(wn)) == 0) number_valid = 1;
  }
  if (!number_valid) {
    // The flags are one-shot: a text left as typed must not carry them into the next
    // number formatted anywhere.
    number_junk = number_k_given = number_sign_given = 0;
    return 0;
  }
  if (t == ft_adjustment) number_sign_given = session ? session->explicit_sign : 0;
  char out[1000];
  format_number(value, out, f.width, f.colour, f.type);
  snprintf(text, static_cast<size_t>(f.width) + 1, "%s", out);
  return 1;
}

int right_align_text(char* text, int width) {
  int n = static_cast<int>(strlen(text));
  while (n > 0 && text[n - 1] == ' ') --n;
  if (n == 0 || strspn(text, " ") >= static_cast<size_t>(n)) return 0;
  if (n > width) n = width;
  text[n] = 0;
  int pad = width - n;
  memmove(text + pad, text, static_cast<size_t>(n) + 1);
  memset(text, ' ', static_cast<size_t>(pad));
  return 1;
}

int box_edit(int a, int key, int n) {
  const FieldDef& f = page_fields[a];
  int t = field_type(f);
  if (key == ' ' || key == '0') {
    if (n == 0) n = 1;
    if (t == ft_check_text) blank_group_line(page_fields + a, n);
    for (int i = 0; i < n; ++i) {
      show_box(page_fields[a + i], key == ' ' ? '_' : box_number(i), 6);
      set_value(page_fields[a + i], "");
    }
    return a;
  }
  if (key == key_alt_h) {
    show_screen_pages("FORM.HLP", on_grid_page() ? 2 : text_editor_hooks.help_topic());
    return a;
  }
  if (is_forward_key(key)) return a;
  if (t == ft_hot_box || t == ft_key_char) {
    if (is_printable(key) &&
        (t == ft_hot_box || key_in_set(static_cast<uint16_t>(key), field_key_set(f)) > 0)) {
      char s[2] = {static_cast<char>(key), 0};
      show_box(f, s[0], 7);
      set_value(f, s);
      return a + 1;
    }
    if (!is_navigation_key(key)) beep();
    return a;
  }
  if (is_group_type(t)) return box_edit_group(a, key, n);
  return a;
}

int edit_page(FieldDef* fields, TextArea* areas, int menu_mode) {
  page_fields = fields;
  page_areas = areas;
  walk.in_page = 1;
  int key = 0;
  int index = 0;
  if (walk.start_field != -1) {
    index = walk.start_field;
    walk.start_field = -1;
  } else if (walk.current_field != -1 && walk.resume_field != -1) {
    index = walk.resume_field;
    walk.resume_field = -1;
  }
  walk.current_field = -1;
  int count = count_fields(fields);
  if (index < 0 || index > count) index = 0;

  while (index != -1) {
    // Entering a field.
    index = skip_to_editable(fields, index);
    index = run_enter_hooks(index, key);
    int leaving = 0;   // go straight to leaving with this index
    if (index < 0) {
      leaving = 1;
    } else {
      char id[16];
      format_field_identity(id, index);
      put_repeat(0, 0, 10, ' ', 4);
      put_text(0, 0, id, 4);
      if (is_field_end(fields[index])) {
        walk.current_field = index;
        index = -1;
        leaving = 1;
      }
    }
    if (!leaving) {
      FieldDef& f = fields[index];
      int t = field_type(f);
      if (free_text_shown) {
        put_repeat(24, 0, 22, ' ', 11);
        free_text_shown = 0;
      }
      int group_reentry = index == walk.current_field && is_group_type(t) &&
                          field_type(fields[index + 1]) == ft_continuation;
      if (!group_reentry) take_entry_copies(index);
      if (index != walk.current_field) walk.editor_start_offset = 0;
      walk.current_field = index;
      put_text(f.label_row, f.label_col, field_label(f), 5);
      if (!field_takes_cursor(f)) {
        // A hook pointed at a field that takes no cursor: show it and move on.
        if (t != ft_hidden) {
          if (t != ft_continuation) put_repeat(f.data_row, f.data_col, f.width, '_', field_colour(f));
          put_text(f.data_row, f.data_col, value_of(f), t == ft_continuation ? 7 : field_colour(f));
        }
        index = index + 1;
      } else {
        show_status_label(index, menu_mode);
        // Edit the value, then read the key that ended it.
        int n = group_size(fields, index);
        if (is_text_like(t)) {
          edit_text_like(index);
          key = get_key();
        } else {
          key = read_box_key(index);
        }
        put_repeat(24, 50, 22, ' ', 11);
        if (is_forward_key(key)) {
          if (on_grid_page() && page_editor_commands.grid_entry_shortcuts)
            page_editor_commands.grid_entry_shortcuts(index, &areas[f.area]);
          index = is_box_type(t) ? box_edit(index, key, n) + 1 : index + 1;
          index = skip_to_editable(fields, index);
          if (is_field_end(fields[index])) index = -1;
        } else if (is_back_key(key)) {
          if (index == 0) {
            key = -1;
            index = -1;
          } else {
            do --index;
            while (index > 0 && !field_takes_cursor(fields[index]));
            if (!field_takes_cursor(fields[index])) {
              key = -1;
              index = -1;
            }
          }
        } else if (key == key_tab) {
          index = next_on_row(fields, index, 0);
        } else if (key == key_shift_tab) {
          if (on_grid_page()) {
            int e = count;
            while (e > 0 && !field_takes_cursor(fields[e - 1])) --e;
            walk.editable_count = e;
          }
          index = next_on_row(fields, index, 1);
        } else if (is_one_of(key, {key_ctrl_d, key_f8, key_right})) {
          walk.editor_start_offset = text_editor.cursor;
        } else if (key == key_f2) {
          save_report_now();
          put_repeat(24, 0, 22, ' ', 11);
        } else if (key == key_f4) {
          if (menu_mode) index = -1;
        } else if (key == key_esc) {
          walk.save_on_exit = 0;
          key = key_f3;
          index = -1;
        } else if (is_one_of(key, {key_f1, key_shift_f1, key_f3, key_f10, key_pgup, key_pgdn,
                                   key_shift_f10, key_alt_z})) {
          index = -1;
        } else if (key == key_alt_c || key == key_alt_e) {
          if (report_type_in(comparables_types))
            index = comparables_in_page(index, key);
        } else if (key == key_alt_m) {
          if (report_type_in(listing_types)) index = listing_in_page(index);
        } else if (key == key_alt_o) {
          if (page_editor_commands.options) page_editor_commands.options();
        } else if (key == key_alt_x) {
          void (*extract)(void) = on_grid_page() ? page_editor_commands.extract_comparable
                                                 : page_editor_commands.extract_section;
          if (extract) extract();
        } else if (key >= key_alt_1 && key <= key_alt_1 + 0x500) {
          if (on_grid_page() && page_editor_commands.grid_swap_key)
            page_editor_commands.grid_swap_key(key);
        } else if (key >= key_ctrl_f1 && key <= key_ctrl_f1 + 0x500) {
          if (on_grid_page() && page_editor_commands.grid_jump_key &&
              page_editor_commands.grid_jump_key(key))
            index = -1;
        } else if (key == key_f6) {
          if (page_editor_commands.store_documents)
            index = page_editor_commands.store_documents(fields, areas, index);
        } else if (key == key_alt_equals) {
          if (page_editor_commands.calculator) run_calculator(index);
        } else if (is_box_type(t)) {
          index = box_edit(index, key, n);
          if (is_printable(key)) key = 0;
          index = skip_to_editable(fields, index);
          if (is_field_end(fields[index])) index = -1;
        }
      }
    }

    // Leaving a field.
    int left = walk.current_field;
    if (left >= 0 && !is_field_end(fields[left])) {
      const FieldDef& f = fields[left];
      const char* label = field_label(f);
      if (on_grid_page()) {
        if (field_type(f) != ft_computed && label[0])
          put_repeat(f.label_row, f.label_col, 76, ' ', 11);
      } else {
        put_text(f.label_row, f.label_col, label, 4);
      }
    }
    index = run_leave_hooks(index, key);
    if (index != left && left >= 0) release_locks(left);
    if (index == -2) {
      index = -1;
      key = -1;
    }
    if (index == -1 &&
        !is_one_of(key, {key_f1, key_shift_f1, key_f4, -1, key_pgup, key_pgdn}))
      index = end_of_page(&key);
    if (index < -1 || index > count) index = -1;
  }
  walk.in_page = 0;
  walk.column_first_field = 0;
  return key;
}
