// Carry forward and the area help line.
#include "formedit/carry_forward.h"

#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/screens.h"
#include "formedit/grid_calc.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"

namespace {

// Moves a changed value from the page on screen into a field of another screen, and writes a
// current factor into the help line of the field about to be entered. The three hooks at the end
// take the next field index and hand it back unchanged. Once past their early tests they bring the
// other screen into memory beside the current page's, work on its field, and then call
// ensure_page_screens to re-establish the page. Whether a filled destination is overwritten is
// decided in carry_forward, which asks through confirm_carry_forward when the session mode is 1.
const char* value_or_empty(const FieldDef& f) {
  const char* v = field_value(f);
  return v ? v : "";
}

// Equal ignoring case over the first n characters (shorter texts end the comparison).
int same_ignoring_case(const char* a, const char* b, int n) {
  // The terminator is compared like a character, so texts of different length differ unless n ends
  // the loop first. "Abcd" and "abcx" are equal for n = 3 and differ for n = 4.
  for (int i = 0; i < n; ++i) {
    if (char_upper(static_cast<unsigned char>(a[i])) != char_upper(static_cast<unsigned char>(b[i])))
      return 0;
    if (a[i] == 0) return 1;
  }
  return 1;
}

const char* skip_spaces(const char* s) {
  while (*s == ' ') ++s;
  return s;
}

void to_upper(char* s) {
  for (; *s; ++s) *s = static_cast<char>(char_upper(static_cast<unsigned char>(*s)));
}

// The position string names the page on screen.
int names_current_page(const char* position) {
  // Characters 0, 1 and 3 are compared. "AQ-1-1" matches when the menu letter is A, the section is
  // Q and page_number, which counts from 0, is 0.
  return position[0] == menu_letter(walk.current_menu) && position[1] == walk.current_section &&
         position[3] == '1' + walk.page_number;
}

int put_centred(int row, int left, int w, const char* text, int colour) {
  int col = left + (w - static_cast<int>(strlen(text))) / 2;
  put_text(row, col, text, colour);
  return col;
}

}  // namespace

void make_screen_resident(int s) {
  if (s < 0 || load_table[s].resident) return;
  int keep = -1;
  if (walk.pages && walk.current_page >= 0)
    keep = screen_of_fields(walk.pages[walk.current_page].fields);
  // Screens are listed as index plus one, so that 0 can mark an unused place; without a current
  // page the second place is 0 as well.
  uint8_t needed[3] = {static_cast<uint8_t>(s + 1),
                       static_cast<uint8_t>(keep >= 0 ? keep + 1 : 0), 0};
  load_screen_making_room(s, needed, keep >= 0 ? keep : s);
}

void strip_asterisk_runs(const char* text, char* out) {
  int n = static_cast<int>(strlen(text));
  int k = 0;
  for (int i = 0; i < n; ++i) {
    // The neighbour after the last character is the terminator, so the look ahead stays inside the
    // text. "** a*b **" becomes " a*b ": the spaces beside the runs remain.
    if (text[i] == '*' && ((i > 0 && text[i - 1] == '*') || text[i + 1] == '*')) continue;
    out[k++] = text[i];
  }
  out[k] = 0;
}

int put_factor_in_help_line(char* line, const char* marker, const char* factor_text,
                            double factor) {
  char* at = strstr(line, marker);
  if (!at) return 0;
  // The number serves for the zero test alone; otherwise the text is shown as the field holds it.
  // The copy below stops at the end of the line, so the line's length cannot change.
  const char* shown = factor == 0 ? "  0.00" : factor_text;
  char* place = at + strlen(marker);
  // Six places before "/SF]": a shorter factor text leaves the rest of them alone.
  for (int i = 0; i < 6 && shown[i] && place[i]; ++i) place[i] = shown[i];
  return 1;
}

int confirm_carry_forward(const char* new_text, const char* dest_value, int width,
                          const char* position, const char* title, const char* label) {
  // Equal texts count as "no", so the caller leaves the destination alone without a question.
  if (same_ignoring_case(new_text, dest_value, width)) return 0;
  char title_text[81], label_text[81], new_cut[81], dest_cut[81];
  char title_in[81], label_in[81];
  snprintf(title_in, sizeof title_in, "%s", title);
  snprintf(label_in, sizeof label_in, "%s", label);
  strip_asterisk_runs(title_in, title_text);
  strip_asterisk_runs(label_in, label_text);
  int cut = width < 80 ? width : 80;
  snprintf(new_cut, static_cast<size_t>(cut) + 1, "%s", new_text);
  snprintf(dest_cut, static_cast<size_t>(cut) + 1, "%s", dest_value);

  static const char contains[] = "Carry forward destination field contains:";
  static const char replace[] = "Do you wish to replace with:";
  static const char yes_no[] = "(Y/N)? _";
  int m = 0;
  for (const char* s : {contains, replace, static_cast<const char*>(dest_cut),
                        static_cast<const char*>(new_cut), static_cast<const char*>(title_text),
                        static_cast<const char*>(label_text)}) {
    int len = static_cast<int>(strlen(s));
    if (len > m) m = len;
  }
  // The longest text gets two columns on either side. With the 41-character first prompt as the
  // longest, left is 17 and the frame ends in column 61, which makes w = 45. The saved box reaches
  // one row and one column further than the frame.
  int top = 5, left = (76 - m) / 2, bottom = 19, right = left + m + 4;
  Box box{static_cast<uint8_t>(top), static_cast<uint8_t>(left), static_cast<uint8_t>(bottom),
          static_cast<uint8_t>(right)};
  save_window(box);
  open_box(left, top, right - 1, bottom - 1, "", 9);
  int w = m + 4;
  put_centred(top + 2, left, w, contains, 9);
  put_centred(top + 3, left, w, dest_cut, 1);
  put_centred(top + 4, left, w, replace, 9);
  put_centred(top + 5, left, w, new_cut, 1);
  put_centred(top + 7, left, w, title_text, 9);
  put_centred(top + 8, left, w, label_text, 9);
  put_centred(top + 9, left, w, position, 9);
  int col = left + (w - static_cast<int>(strlen(yes_no)) + 1) / 2;
  put_text(top + 11, col, yes_no, 9);
  set_cursor(top + 11, col + static_cast<int>(strlen(yes_no)) - 1);
  int answer;
  for (;;) {
    // The beep comes before each key is read, so a refused key sounds it again. Esc and Enter do
    // not end the question.
    beep();
    uint16_t key = get_key();
    if (key == 'Y' || key == 'y') { answer = 1; break; }
    if (key == 'N' || key == 'n') { answer = 0; break; }
  }
  restore_window(box);
  return answer;
}

int carry_forward(const FieldDef& dest, const char* new_text, const char* old_text,
                  const char* position, const char* title, const char* label) {
  char* d = field_value(dest);
  if (!d) return 0;
  int width = dest.width;
  // Leading spaces are ignored here, so a value that differs from the new one by its indent or its
  // case is not rewritten.
  if (same_ignoring_case(skip_spaces(d), skip_spaces(new_text), width)) return 0;
  char new_copy[text_buffer_size], old_copy[text_buffer_size];
  snprintf(new_copy, sizeof new_copy, "%s", new_text);
  snprintf(old_copy, sizeof old_copy, "%s", old_text);
  if (session && session->upper_case) {
    to_upper(new_copy);
    to_upper(old_copy);
  }
  // A destination that still holds the old text got it from an earlier copy and follows the source
  // without a question. With old "Smith" and new "Jones", a destination "SMITH" is replaced at
  // once, while "Brown" is left to the session mode. An empty destination is filled in every mode.
  if (d[0] && !same_ignoring_case(d, old_copy, width)) {
    int mode = session ? session->carry_forward_mode : 0;
    if (mode == 1) {
      if (!confirm_carry_forward(new_copy, d, width, position, title, label)) return 0;
    } else if (mode != 2) {
      return 0;
    }
  }
  snprintf(d, static_cast<size_t>(width) + 1, "%s", new_copy);
  if (names_current_page(position)) show_field(dest);
  return 1;
}

int reviewer_carry_forward(int next, int key) {
  (void)key;
  FieldDef* fields = walk.pages[walk.current_page].fields;
  const FieldDef& source = fields[walk.current_field];
  // entry_copy is compared exactly, so a change of case alone still goes on to carry_forward.
  if (strcmp(value_or_empty(source), walk.entry_copy) == 0) return next;
  // The source's screen comes first; the second call then keeps it while it makes room for the
  // signature screen, so both fields can be used together.
  make_screen_resident(screen_of_fields(fields));
  make_screen_resident(scr_signature);
  const FieldDef& dest = form_screens[scr_signature].fields[0];
  char value[text_buffer_size];
  snprintf(value, sizeof value, "%s", value_or_empty(source));
  carry_forward(dest, value, walk.entry_copy, "AQ-1-1", "*** Reviewer's Signature ***",
                field_label(dest));
  ensure_page_screens();
  return next;
}

namespace {

int area_help_line(int next, const char* marker, int factor_field) {
  FieldDef* fields = walk.pages[walk.current_page].fields;
  if (next < 0 || is_field_end(fields[next])) return next;
  char line[81];
  snprintf(line, sizeof line, "%s", field_label(fields[next]));
  if (!strstr(line, marker)) return next;
  make_screen_resident(scr_options);
  const FieldDef& factor = form_screens[scr_options].fields[factor_field];
  put_factor_in_help_line(line, marker, value_or_empty(factor), field_number_value(factor));
  HelpLine& target = factor_field == 0 ? form_gla_row_label : form_gba_row_label;
  // The help line is cut to the target's size, terminator included. The target may be no larger
  // than line, because the copy takes its full size.
  line[sizeof target.text - 1] = 0;
  memcpy(target.text, line, sizeof target.text);
  ensure_page_screens();
  return next;
}

}  // namespace

int area_help_line_gla(int next, int key) {
  (void)key;
  return area_help_line(next, "[GLA Adj. $", 0);
}
int area_help_line_gba(int next, int key) {
  (void)key;
  return area_help_line(next, "[GBA Adj. $", 3);
}
