// The pop-up calculator: the expression is edited with the text editor in single-use mode
// on one line of 50 characters, evaluated by the expression evaluator and shown through
// the number formatter.
#include "formedit/calculator.h"

#include <cstring>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/screen.h"
#include "engine/evaluator.h"
#include "engine/form_tables.h"
#include "formedit/text_editor.h"

namespace {

// The window reaches one column further right than the help line needs, so that the
// line's last word stands clear of the frame.
constexpr int window_right = 67;
constexpr Box saved_area{6, 13, 19, window_right + 1};   // the window and its shadow
constexpr TextArea expression_line{50, 9, 15, 50, 50, 0, 0, 0, 0};
constexpr int total_width = 10;

struct Label {
  int row, col;
  const char* text;
};
constexpr Label labels[] = {
    {10, 15, "TOTAL ="},
    {12, 15, "+ : Add"},
    {13, 15, "- : Subtract"},
    {14, 15, "x : Multiply"},
    {15, 15, "/ : Divide"},
    {12, 33, "(): Order of Calculation"},
    {14, 33, "Example: ((120+150)/2)x200"},
    {17, 15, "RETURN to TOTAL,  ESC return,  F3 return with value"},
};

void show_total(const char* expression) {
  char total[total_width + 1];
  calculator_total(expression, total);
  set_cursor(10, 25);
  fill_chars(total_width, '_', 8);
  put_text(10, 25, total, 8);
}

}  // namespace

int calculator_decimals(const char* expression) {
  int most = 0;
  for (const char* p = strchr(expression, '.'); p; p = strchr(p + 1, '.')) {
    int n = 0;
    while (p[1 + n] >= '0' && p[1 + n] <= '9') ++n;
    if (n > most) most = n;
  }
  // Codes above 8 would round the total to tens, hundreds, ... instead.
  return most > 8 ? 8 : most;
}

void calculator_total(const char* expression, char* out) {
  double value = evaluate(expression);
  // The evaluator's last number token leaves the parser's one-shot flags behind; the
  // total is a plain number, not that token ("1.5K+0.25" is not shown as "2K").
  number_k_given = number_sign_given = number_junk = 0;
  format_number(value, out, total_width, calculator_decimals(expression) << 4, 0);
}

int calculator(int* start_offset) {
  save_window(saved_area);
  static char field_text[text_buffer_size];
  int field_cursor = text_editor.cursor;
  memcpy(field_text, text_editor.text, sizeof field_text);
  text_editor.text[0] = 0;

  open_box(13, 6, window_right, 18, "QEX CALCULATOR", 11);
  set_cursor(9, 15);
  draw_underline(50);
  for (const Label& l : labels) put_text(l.row, l.col, l.text, 1);

  TextArea line = expression_line;
  screen_convert(&line);
  init_text("");
  uint16_t key = 0;
  for (;;) {
    show_total(text_editor.text);
    if (key == key_esc || key == key_f3) break;
    edit_text(text_editor.cursor, 1);
    key = get_key();
  }
  char total[total_width + 1];
  calculator_total(text_editor.text, total);

  restore_window(saved_area);
  memcpy(text_editor.text, field_text, sizeof field_text);
  int n = static_cast<int>(strlen(text_editor.text));
  text_editor.cursor = field_cursor < 0 ? 0 : field_cursor > n ? n : field_cursor;
  if (key == key_esc) return 0;

  const char* value = total;
  while (*value == ' ') ++value;
  int at = text_editor.cursor;
  if (at == 0) {
    text_editor.text[0] = 0;
    at = text_insert_string(0, value);
  } else {
    at += text_insert_string(at, value);
  }
  text_editor.cursor = at;
  *start_offset = at;
  return 1;
}
