// formprint's boxed messages (warning, error, informational), the critical-error box,
// the line input with its character classes, and the small prompts the menus share.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/screen.h"
#include "formprint/formprint.h"
#include "platform/keyboard.h"

namespace {

// Draws boxed messages over whatever is on the screen, waits for a key and puts the saved window
// back. A message is composed in one shared buffer, wrapped into lines, drawn and closed; error
// boxes then go on to exit_with_message. The critical-error box answers retry or fail for the
// print output, and only while its installed flag is set. The remaining functions read a line, a
// RETURN or a yes/no answer, echoing or beeping as they go.
constexpr int msg_max = 300;
char err_msgx[msg_max + 1];

// Columns 5 to 74 are 70 wide; the frame takes one on each side, which leaves the 68 text columns
// starting at column 6.
constexpr int box_top = 10, box_left = 5, box_right = 74, box_width = 68;
// The box grows one row per line from row 11; the screen ends at row 24.
constexpr int box_lines_max = 24 - 11;

struct BoxKind {
  const char* prefix;
  const char* title;
  int colour;
  // Nonzero lets Ctrl-V close the box as well as RETURN.
  int ctrl_v_closes;
  const char* name;   // of the overflow text
};
// Indexed directly by the box kind, so the rows must stay in the order of the box_ constants.
constexpr BoxKind kinds[] = {
    {"WARNING: ", " Warning Message ", 9, 1, "warning"},
    {"ERROR: ", " Error Message ", 10, 1, "error"},
    {"INFORMATIONAL: ", " Informational Message ", 7, 0, "info"},
};

// Takes only the keys typed ahead, never the pending-key stack of a replayed macro.
void discard_typed_keys(void) {
  while (bios_key_ready()) bios_read_key();
}

void show_box(int kind) {
  const BoxKind& k = kinds[kind];
  Box box = draw_message_box(kind, err_msgx);
  for (;;) {
    uint16_t key = get_key();
    if (key == key_enter || (k.ctrl_v_closes && key == key_ctrl_v)) break;
    if ((key & 0xFF) == 0) continue;   // extended keys are ignored
    beep();
  }
  // The window goes back before an error box exits, so the box is not left standing on the screen.
  restore_window(box);
  if (kind == box_error) exit_with_message(0, "");
}

void message_box(int kind, const char* format, va_list args, const char* reason) {
  // A text over msg_max is not shown cut: row 24 names the kind of box instead, and formprint
  // exits with 1 after a key.
  if (compose_message(kind, err_msgx, format, args, reason) < 0) {
    char overflow[64];
    snprintf(overflow, sizeof overflow, "%s() err_msgx overflow! Hit RETURN.", kinds[kind].name);
    put_text(24, 0, overflow, 9);
    beep();
    get_key();
    exit_with_message(1, "");
  }
  show_box(kind);
}

}  // namespace

int compose_message(int kind, char* out, const char* format, va_list args, const char* reason) {
  char cut[210];
  // The full stop is added to the format, not to the result, so it ends the formatted text and a
  // reason can follow it. At most 200 characters of the format are used.
  snprintf(cut, sizeof cut, "%.200s.", format);
  char text[1024];
  int n = snprintf(text, sizeof text, "%s", kinds[kind].prefix);
  n += vsnprintf(text + n, sizeof text - size_t(n), cut, args);
  // vsnprintf returns the length it wanted, which can exceed the buffer; the reason is added only
  // while there is room behind n.
  if (reason && size_t(n) < sizeof text) {
    snprintf(text + n, sizeof text - size_t(n), " %s", reason);
    for (char* p = text; *p; p++)
      if (*p == '\t' || *p == '\r' || *p == '\n') *p = ' ';
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == ' ') text[--len] = 0;
    n = int(len);
  }
  // Nothing is copied on refusal, so out keeps its old text. Otherwise out needs msg_max + 1
  // bytes. "mappage() page[%d] not defined" with 7 as a warning gives 39 characters, prefix and
  // full stop included.
  if (n > msg_max) return -1;
  memcpy(out, text, size_t(n) + 1);
  return n;
}

// Saves the window before drawing and returns its box; the caller must hand that to
// restore_window.
Box draw_message_box(int kind, const char* text) {
  const BoxKind& k = kinds[kind];
  int starts[99], lengths[99];
  int lines = wrap_lines(text, box_width, starts, lengths, box_lines_max);
  // The text uses rows 11 to 10 + lines and the frame closes below it; the most, 13 lines, puts
  // the bottom on row 24.
  Box box{uint8_t(box_top), uint8_t(box_left), uint8_t(11 + lines), uint8_t(box_right)};
  save_window(box);
  clear_area(k.colour, box.top, box.left, box.bottom, box.right);
  draw_box(box);
  int width = box_right - box_left + 1;
  // Centred over the 70 columns: " Error Message " has 15 characters, so it starts at 5 + 55 / 2 =
  // column 32.
  put_text(box.top, box_left + (width - int(strlen(k.title))) / 2, k.title, k.colour);
  const char* footer = " Press RETURN to continue ";
  put_text(box.bottom, box_left + (width - int(strlen(footer))) / 2, footer, 8);
  for (int i = 0; i < lines; i++) put_text_n(11 + i, 6, text + starts[i], k.colour, lengths[i]);
  return box;
}

// Gives offsets and lengths into text, which is not changed. Each line breaks at the last blank
// that fits, and that blank belongs to no line: "hello brave new" in width 10 gives 0/5 and 6/9.
// Empty text gives one line of length 0; text beyond most lines is dropped.
int wrap_lines(const char* text, int width, int* starts, int* lengths, int most) {
  int lines = 0;
  int pos = 0, left = int(strlen(text));
  while (lines < most) {
    starts[lines] = pos;
    if (left <= width) {
      lengths[lines++] = left;
      break;
    }
    // The character just past the width is looked at too, so a word that ends exactly at the edge
    // stays whole.
    int cut = width;
    while (cut > 0 && text[pos + cut] != ' ') cut--;
    if (cut > 0) {
      lengths[lines++] = cut;
      pos += cut + 1;
      left -= cut + 1;
    } else {   // a word longer than the line is cut
      lengths[lines++] = width;
      pos += width;
      left -= width;
    }
  }
  return lines;
}

void warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  message_box(box_warning, format, args, nullptr);
  va_end(args);
}

void error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  message_box(box_error, format, args, nullptr);
  va_end(args);
  exit_with_message(0, "");
}

// The reason is appended after formatting and is never read as a format, so a percent sign in it
// prints as it stands.
void error_with_reason(const char* reason, const char* format, ...) {
  va_list args;
  va_start(args, format);
  message_box(box_error, format, args, reason);
  va_end(args);
  exit_with_message(0, "");
}

void info(const char* format, ...) {
  va_list args;
  va_start(args, format);
  message_box(box_info, format, args, nullptr);
  va_end(args);
}

// ---------------------------------------------------------------------------------------
// The critical-error box. The host reports drive and device failures as plain DOS errors
// and has no critical-error interrupt; the print output asks through ask_retry instead,
// and the box answers as the DOS handler did.

namespace {

// While this is 0, ask_retry answers 0 without showing a box.
int crit_installed = 0;

constexpr int crit_top = 3, crit_bottom = 21, crit_col = 18, crit_colour = 9;
constexpr const char* crit_rows[] = {
    nullptr,
    " The following error has occurred:     ",
    "                                       ",
    "                                       ",
    " Device name.............              ",
    " DOS critical error......              ",
    " Device attribute word...              ",
    " Extended error..........              ",
    " Error class.............              ",
    " Action..................              ",
    " Locus...................              ",
    "                                       ",
    " Please correct problem and press [R], ",
    " or press [F] if problem cannot be     ",
    " fixed, or press [Q] to abort program. ",
    " NOTE: Pressing [Q] may leave any work ",
    " in an unknown state.                  ",
    "        (R)etry (F)ail (Q)uit?         ",
    nullptr,
};
// One entry for each row from crit_top to crit_bottom; the first and last are null because
// frame_line draws those.
static_assert(sizeof crit_rows / sizeof crit_rows[0] == crit_bottom - crit_top + 1);

void frame_line(int row, unsigned char left, unsigned char right) {
  char line[42];
  line[0] = char(left);
  memset(line + 1, 196, 39);
  line[40] = char(right);
  line[41] = 0;
  put_text(row, crit_col, line, crit_colour);
}

}  // namespace

void install_critical_box(void) { crit_installed = 1; }
void remove_critical_box(void) { crit_installed = 0; }
int critical_box_installed(void) { return crit_installed; }

Box draw_critical_box(const CriticalError& e) {
  Box box{uint8_t(crit_top), uint8_t(crit_col), uint8_t(crit_bottom), uint8_t(crit_col + 40)};
  save_window(box);
  frame_line(crit_top, 218, 191);
  frame_line(crit_bottom, 192, 217);
  for (int r = crit_top + 1; r < crit_bottom; r++) {
    char line[42];
    // Each row text must be 39 characters: with two frame characters and the terminator it fills
    // the 42 bytes.
    snprintf(line, sizeof line, "%c%s%c", char(179), crit_rows[r - crit_top], char(179));
    put_text(r, crit_col, line, crit_colour);
  }
  // The reason in the two free rows under the first line, cut at the frame.
  if (e.reason && e.reason[0]) {
    int starts[2], lengths[2];
    // The reason gets rows 5 and 6, 37 columns each; what does not fit is left out.
    int lines = wrap_lines(e.reason, 37, starts, lengths, 2);
    for (int i = 0; i < lines; i++) put_text_n(crit_top + 2 + i, crit_col + 2, e.reason + starts[i], crit_colour, lengths[i]);
  }
  // The values after the dotted labels, column 26 of the box.
  const int value_col = crit_col + 1 + 26;
  // Written over the label rows already drawn. The value starts at column 45, so 12 characters end
  // at 56, inside the frame at 58.
  print_at(7, value_col, crit_colour, "%.12s", e.device ? e.device : "");
  print_at(8, value_col, crit_colour, "%d", e.code & 0xFF);
  print_at(9, value_col, crit_colour, "%04X", e.attribute & 0xFFFF);
  print_at(10, value_col, crit_colour, "%d", e.extended);
  print_at(11, value_col, crit_colour, "%d", e.error_class);
  print_at(12, value_col, crit_colour, "%d", e.action);
  print_at(13, value_col, crit_colour, "%d", e.locus);
  // Row 20, column 49: directly behind the question mark of the (Q)uit? prompt.
  set_cursor(20, crit_col + 1 + 30);
  return box;
}

int critical_error_box(const CriticalError& e) {
  Box box = draw_critical_box(e);
  for (;;) {
    uint16_t key = get_key();
    if (key == 'r' || key == 'R') {
      restore_window(box);
      return crit_retry;
    }
    if (key == 'f' || key == 'F') {
      restore_window(box);
      return crit_fail;
    }
    if (key == 'q' || key == 'Q') {
      restore_window(box);
      // The print-screen hook is taken out before formprint is left.
      remove_print_screen_hook();
      // DOS would end the program here; formprint still gives the launcher its way back.
      exit_with_message(1, "");
    }
    beep();
  }
}

int ask_retry(int dos_error, const char* device) { return ask_retry_reason(dos_error, device, nullptr); }

int ask_retry_reason(int dos_error, const char* device, const char* reason) {
  // 0 stands both for no box installed and for (F)ail, so the caller can only tell "retry" from
  // "do not retry".
  if (!crit_installed) return 0;
  // Only the code, device and reason are known here; attribute, extended error, class, action and
  // locus show as zeros.
  CriticalError e{dos_error, device, 0, 0, 0, 0, 0, reason};
  return critical_error_box(e) == crit_retry;
}

// ---------------------------------------------------------------------------------------
// Input helpers

int accepts_char(int char_class, const char* allowed, int ch) {
  static const char name_chars[] = "$&#%'()-@^{}~`!_";
  static const char path_chars[] = "\\:.";
  static const char wild_chars[] = "*?";
  // Extended keys have codes above 255 and are refused here, before the sets are searched.
  if (ch <= 0 || ch > 255) return 0;
  auto in = [ch](const char* set) { return set && ch != 0 && strchr(set, ch) != nullptr; };
  bool alnum = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
  bool name = alnum || in(name_chars);
  // Class 1 takes name characters, 5 adds the wildcards, 6 the path characters and 3 both. Class 0
  // takes only the allowed set; the others, class 4 among them, take printable ASCII.
  switch (char_class) {
    case 0: return in(allowed);
    case 1: return name;
    case 3: return name || in(path_chars) || in(wild_chars);
    case 5: return name || in(wild_chars);
    case 6: return name || in(path_chars);
    default: return ch >= ' ' && ch <= '~';
  }
}

// The buffer needs length + 1 bytes, and at least two for the ESC mark. Class 4 input is not
// echoed. A return of 0 is either an empty line, with buffer[0] zero, or ESC, with buffer[0] 27.
int line_input(char* buffer, int length, int upper, int char_class, int underscore,
               const char* allowed) {
  int count = 0;
  buffer[0] = 0;
  const int colour = 7;
  for (;;) {
    uint16_t key = get_key();
    if (key == key_enter) break;
    if (key == key_esc) {
      buffer[0] = 27;
      buffer[1] = 0;
      return 0;
    }
    if (key == key_backspace) {
      if (char_class == 4) beep();   // refused: nothing typed is shown to erase
      if (count == 0 || char_class == 4) continue;
      buffer[--count] = 0;
      int row, col;
      read_cursor(&row, &col);
      put_char_at(row, col - 1, underscore ? '_' : ' ', colour);
      set_cursor(row, col - 1);
      continue;
    }
    int ch = key;
    // Raised before the check, so the allowed set has to hold capitals when upper is on.
    if (upper && ch >= 'a' && ch <= 'z') ch -= 32;
    if (count >= length || !accepts_char(char_class, allowed, ch)) {
      beep();
      continue;
    }
    buffer[count++] = char(ch);
    buffer[count] = 0;
    if (char_class != 4) {
      int row, col;
      read_cursor(&row, &col);
      put_char_at(row, col, char(ch), colour);
      set_cursor(row, col + 1);
    }
  }
  return count;
}

// A key typed at the keyboard, passing by the pending-key stack: the debug screens wait
// for the user while a replayed key macro still waits for the menus.
uint16_t typed_key(void) {
  while (bios_wait_key(-1) != 1) {
  }
  uint16_t key = bios_read_key();
  // A character key loses its scan code, 0x1C0D becoming 0x0D; an extended key such as 0x3D00
  // keeps its full code.
  return (key & 0xFF) != 0 ? key & 0xFF : key;
}

void wait_return(void) {
  put_text(24, 65, "* Hit RETURN *", 10);
  set_cursor(24, 79);
  // A RETURN typed earlier must not dismiss the screen before it is read.
  discard_typed_keys();
  while (typed_key() != key_enter) beep();
  clear_area(11, 24, 0, 24, 79);
}

int ask_stop(void) {
  int row, col;
  // The cursor is put back after the answer, because the question can come in the middle of other
  // screen work.
  read_cursor(&row, &col);
  put_text(24, 0, "Do you want to stop. Y/N <Y> _", 5);
  set_cursor(24, 29);
  discard_typed_keys();
  int yes = -1;
  while (yes < 0) {
    uint16_t key = get_key();
    // RETURN takes the default shown in the prompt, and F3 counts as yes.
    if (key == key_enter || key == 'Y' || key == 'y' || key == key_f3) yes = 1;
    else if (key == 'N' || key == 'n') yes = 0;
    else beep();
  }
  clear_area(11, 24, 0, 24, 79);
  set_cursor(row, col);
  return yes;
}
