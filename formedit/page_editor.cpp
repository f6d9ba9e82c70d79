// The page field editor.
#include "formedit/page_editor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "console/key_table.h"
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

namespace {

// What a key makes of the field it ended.
enum class page_key_outcome {
  stay,     // the field is entered again
  move,     // the cursor goes to another field
  finish,   // the page is done: the leave hooks, then the end-of-page prompt, decide
  back,     // the page is left backward (only a hook answers this)
};

// Where the cursor goes from a field. The hooks exchange it as one int: a field index,
// hook_finish_page or hook_back_page; it is turned into that only at their call.
struct page_target {
  page_key_outcome outcome;   // move, finish or back
  int field;                  // the field of a move
};

int hook_value(page_target t) {
  switch (t.outcome) {
    case page_key_outcome::finish: return hook_finish_page;
    case page_key_outcome::back: return hook_back_page;
    default: return t.field;
  }
}

page_target target_of(int hook_value) {
  if (hook_value == hook_finish_page) return {page_key_outcome::finish, 0};
  if (hook_value == hook_back_page) return {page_key_outcome::back, 0};
  return {page_key_outcome::move, hook_value};
}

// The page editor's state that its key handlers read and change.
struct page_edit_state {
  FieldDef* fields;
  TextArea* areas;
  int menu_mode;
  int count;   // fields of the page
  int field;   // the field the key ended
  int type;    // its field type
  int group;   // boxes of its check group (0: not a group)
  int key;     // the key as the hooks and the end-of-page prompt get it; handlers may replace it
  int next;    // where `move` takes the cursor
};

using page_key_handler = page_key_outcome (*)(page_edit_state& s);

page_key_outcome move_to(page_edit_state& s, int field) {
  s.next = field;
  return page_key_outcome::move;
}

// The cursor goes on from field at or after i; past the last field the page is done.
page_key_outcome move_on_from(page_edit_state& s, int i) {
  i = skip_to_editable(s.fields, i);
  if (is_field_end(s.fields[i])) return page_key_outcome::finish;
  return move_to(s, i);
}

// A command that answers a field index or leave_page.
page_key_outcome move_or_leave(page_edit_state& s, int field) {
  if (field == leave_page) return page_key_outcome::finish;
  return move_to(s, field);
}

// Moving up out of the first field finishes the page with this key: the hooks take it
// for a move upward, and the page is left backward without the prompt.
constexpr int key_moved_up_out = hook_key_end_of_page;

page_key_outcome key_forward(page_edit_state& s) {
  if (on_grid_page()) page_editor_commands.grid_entry_shortcuts(s.field, &s.areas[s.fields[s.field].area]);
  return move_on_from(s, is_box_type(s.type) ? box_edit(s.field, s.key, s.group) + 1 : s.field + 1);
}

page_key_outcome key_back(page_edit_state& s) {
  int i = s.field;
  if (i > 0) {
    do --i;
    while (i > 0 && !field_takes_cursor(s.fields[i]));
    if (field_takes_cursor(s.fields[i])) return move_to(s, i);
  }
  s.key = key_moved_up_out;
  return page_key_outcome::finish;
}

page_key_outcome key_next_on_row(page_edit_state& s) {
  return move_to(s, next_on_row(s.fields, s.field, 0));
}

page_key_outcome key_previous_on_row(page_edit_state& s) {
  if (on_grid_page()) {
    int e = s.count;
    while (e > 0 && !field_takes_cursor(s.fields[e - 1])) --e;
    walk.editable_count = e;
  }
  return move_to(s, next_on_row(s.fields, s.field, 1));
}

// The text editor's cursor is kept for the field entered again.
page_key_outcome key_keep_cursor(page_edit_state&) {
  walk.editor_start_offset = text_editor.cursor;
  return page_key_outcome::stay;
}

page_key_outcome key_save(page_edit_state&) {
  save_report_now();
  put_repeat(24, 0, 22, ' ', 11);
  return page_key_outcome::stay;
}

page_key_outcome key_menu(page_edit_state& s) {
  return s.menu_mode ? page_key_outcome::finish : page_key_outcome::stay;
}

// Esc leaves without saving, through the prompt of F3.
page_key_outcome key_quit(page_edit_state& s) {
  walk.save_on_exit = 0;
  s.key = key_f3;
  return page_key_outcome::finish;
}

page_key_outcome key_leave(page_edit_state&) { return page_key_outcome::finish; }

page_key_outcome key_comparables(page_edit_state& s) {
  if (!report_type_in(comparables_types)) return page_key_outcome::stay;
  return move_or_leave(s, comparables_in_page(s.field, s.key));
}

page_key_outcome key_listing(page_edit_state& s) {
  if (!report_type_in(listing_types)) return page_key_outcome::stay;
  return move_or_leave(s, listing_in_page(s.field));
}

page_key_outcome key_options(page_edit_state&) {
  page_editor_commands.options();
  return page_key_outcome::stay;
}

page_key_outcome key_extract(page_edit_state&) {
  void (*extract)(void) = on_grid_page() ? page_editor_commands.extract_comparable
                                         : page_editor_commands.extract_section;
  extract();
  return page_key_outcome::stay;
}

page_key_outcome key_grid_swap(page_edit_state& s) {
  if (on_grid_page()) page_editor_commands.grid_swap_key(s.key);
  return page_key_outcome::stay;
}

page_key_outcome key_grid_jump(page_edit_state& s) {
  if (on_grid_page() && page_editor_commands.grid_jump_key(s.key))
    return page_key_outcome::finish;
  return page_key_outcome::stay;
}

page_key_outcome key_store_documents(page_edit_state& s) {
  return move_to(s, page_editor_commands.store_documents(s.fields, s.areas, s.field));
}

page_key_outcome key_calculator(page_edit_state& s) {
  run_calculator(s.field);
  return page_key_outcome::stay;
}

// Any other key: a box takes it (a typed character is not passed on as the ending key);
// a text-like field is entered again.
page_key_outcome key_other(page_edit_state& s) {
  if (!is_box_type(s.type)) return page_key_outcome::stay;
  int i = box_edit(s.field, s.key, s.group);
  if (is_printable(s.key)) s.key = 0;
  return move_on_from(s, i);
}

constexpr bool is_alt_1_to_6(uint16_t key) {
  return key >= key_alt_1 && key <= key_alt_1 + 0x500;
}
constexpr bool is_ctrl_f1_to_f6(uint16_t key) {
  return key >= key_ctrl_f1 && key <= key_ctrl_f1 + 0x500;
}

// The keys of a field of a page. Order matters only against the default: a box sees just
// the keys bound nowhere here (key_other), so a key added here is taken from every box.
constexpr key_binding<page_key_handler> page_keys[] = {
    {key_enter, key_forward},
    {key_ctrl_x, key_forward},
    {key_f9, key_forward},
    {key_down, key_forward},
    {key_ctrl_e, key_back},
    {key_f5, key_back},
    {key_up, key_back},
    {key_tab, key_next_on_row},
    {key_shift_tab, key_previous_on_row},
    {key_ctrl_d, key_keep_cursor},
    {key_f8, key_keep_cursor},
    {key_right, key_keep_cursor},
    {key_f2, key_save},
    {key_f4, key_menu},
    {key_esc, key_quit},
    {key_f1, key_leave},
    {key_shift_f1, key_leave},
    {key_f3, key_leave},
    {key_f10, key_leave},
    {key_pgup, key_leave},
    {key_pgdn, key_leave},
    {key_shift_f10, key_leave},
    {key_alt_z, key_leave},
    {key_alt_c, key_comparables},
    {key_alt_e, key_comparables},
    {key_alt_m, key_listing},
    {key_alt_o, key_options},
    {key_alt_x, key_extract},
    {key_f6, key_store_documents},
    {key_alt_equals, key_calculator},
};
// Grid keys by range (tried after the single keys; the ranges do not overlap).
constexpr key_class_binding<page_key_handler> page_key_classes[] = {
    {is_alt_1_to_6, key_grid_swap},
    {is_ctrl_f1_to_f6, key_grid_jump},
};
static_assert(keys_distinct(page_keys));
static_assert(keys_outside_classes(page_keys, page_key_classes));

// Edits the field at index (entered, taking the cursor) and dispatches the key that
// ended it.
page_target edit_field(page_edit_state& s, int index) {
  FieldDef& f = s.fields[index];
  s.field = index;
  s.type = field_type(f);
  s.group = group_size(s.fields, index);
  show_status_label(index, s.menu_mode);
  if (is_text_like(s.type)) {
    edit_text_like(index);
    s.key = get_key();
  } else {
    s.key = read_box_key(index);
  }
  put_repeat(24, 50, 22, ' ', 11);
  page_key_handler handler =
      find_key_handler(page_keys, page_key_classes, static_cast<uint16_t>(s.key), key_other);
  switch (handler(s)) {
    case page_key_outcome::stay: return {page_key_outcome::move, index};
    case page_key_outcome::move: return {page_key_outcome::move, s.next};
    default: return {page_key_outcome::finish, 0};
  }
}

// How the editor goes on after the leave hooks.
enum class page_step { next_field, leave_with_key, leave_backward };

// Keys that leave the page at once when it is finished; any other key goes through the
// end-of-page prompt.
int leaves_without_prompt(int key) {
  return is_one_of(key, {key_f1, key_shift_f1, key_f4, key_pgup, key_pgdn});
}

page_step after_leave_hooks(page_target answer, int* key, int count, int* field) {
  if (answer.outcome == page_key_outcome::back) return page_step::leave_backward;
  if (answer.outcome == page_key_outcome::finish) {
    if (*key == key_moved_up_out) return page_step::leave_backward;
    if (leaves_without_prompt(*key)) return page_step::leave_with_key;
    int next = end_of_page(key);
    if (next == leave_page) return page_step::leave_with_key;
    answer = {page_key_outcome::move, next};
  }
  // A field beyond the page ends it as well.
  if (answer.field < 0 || answer.field > count) return page_step::leave_with_key;
  *field = answer.field;
  return page_step::next_field;
}

}  // namespace

int edit_page(FieldDef* fields, TextArea* areas, int menu_mode) {
  page_fields = fields;
  page_areas = areas;
  walk.in_page = 1;
  int field = 0;
  if (walk.start_field != -1) {
    field = walk.start_field;
    walk.start_field = -1;
  } else if (walk.current_field != -1 && walk.resume_field != -1) {
    field = walk.resume_field;
    walk.resume_field = -1;
  }
  walk.current_field = -1;
  int count = count_fields(fields);
  if (field < 0 || field > count) field = 0;
  page_edit_state s{fields, areas, menu_mode, count, 0, 0, 0, 0, 0};

  page_step step = page_step::next_field;
  while (step == page_step::next_field) {
    // Entering a field. An enter hook may send the cursor elsewhere or off the page.
    page_target target = target_of(run_enter_hooks(skip_to_editable(fields, field), s.key));
    if (target.outcome == page_key_outcome::move) {
      int index = target.field;
      char id[16];
      format_field_identity(id, index);
      put_repeat(0, 0, 10, ' ', 4);
      put_text(0, 0, id, 4);
      if (is_field_end(fields[index])) {
        walk.current_field = index;
        target = {page_key_outcome::finish, 0};
      } else {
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
          target = {page_key_outcome::move, index + 1};
        } else {
          target = edit_field(s, index);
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
    target = target_of(run_leave_hooks(hook_value(target), s.key));
    if (left >= 0 && !(target.outcome == page_key_outcome::move && target.field == left))
      release_locks(left);
    step = after_leave_hooks(target, &s.key, count, &field);
  }
  walk.in_page = 0;
  walk.column_first_field = 0;
  return step == page_step::leave_backward ? page_left_backward : s.key;
}
