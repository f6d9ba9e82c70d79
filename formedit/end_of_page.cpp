// The end-of-page prompt, the confirmation dialogs, and the comparables and listing-service
// commands of the grid pages.
#include "formedit/end_of_page.h"

#include <cstdio>
#include <cstring>

#include "console/files.h"
#include "console/keys.h"
#include "console/save_retry.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/report_file.h"
#include "engine/screens.h"
#include "formedit/formedit.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"
#include "platform/dos_files.h"

namespace {

// Pressed in a field, this key makes end_of_page accept menu letters at the prompt. Pressed at the
// prompt itself, it acts as F10.
constexpr uint16_t key_shift_f10 = 0x5D00;

// One row and column larger than the frame, so that closing a dialog also puts back what its
// shadow covered.
const Box dialog_saved{dialog_top, dialog_left, dialog_bottom + 1, dialog_right + 1};

// The window is saved before the box is drawn over it. Each confirmation leaves its key loop by
// break, so that close_dialog runs on every way out.
void open_dialog(void) {
  save_window(dialog_saved);
  open_box(dialog_left, dialog_top, dialog_right, dialog_bottom, "", 10);
}

void close_dialog(void) { restore_window(dialog_saved); }

void blank_status(void) { put_text(24, 0, "                      ", 11); }

// Function-key codes step by 0x0100, so the range runs from Ctrl-F1 to Ctrl-F6.
int is_ctrl_f_grid_key(uint16_t key) { return key >= key_ctrl_f1 && key <= key_ctrl_f1 + 0x0500; }

// The prompt loop: the answer decides whether the page is left (-1) and with which key,
// or where editing goes on.
int end_of_page_prompt(int* key, int menu_letter_mode) {
  const char* prompt = *key == key_f3 ? "Are you sure <Y/N>? Y" : "Are these OK <Y/N>? Y";
  for (;;) {
    put_text(24, 0, prompt, 5);
    set_cursor(24, 20);
    uint16_t a = read_answer('Y');
    // *key stays as it came in, including 0 when the editor ran past the last field.
    if (a == 'Y') return -1;
    if (a == 'N' || a == key_ctrl_x || a == key_f9 || a == key_down) return walk.column_first_field;
    if (a == key_ctrl_e || a == key_f5 || a == key_up) return walk.editable_count - 1;
    if (a >= '0' && a <= '9') {
      // The digit picks a tenth of the way into the page (of the grid column).
      int span = walk.editable_count - walk.column_first_field;
      // Multiplying before dividing keeps the fraction: with first field 10 and 50 editable fields
      // the span is 40, so 5 gives 10 + 200 / 10 = 30 and 9 gives 46. The result stays below
      // editable_count.
      return walk.column_first_field + (a - '0') * span / 10;
    }
    switch (a) {
      case key_alt_h:
        show_screen_pages("FORM.HLP", 7);
        continue;
      case key_f2:
        save_report_now();
        continue;
      case key_f3:
        *key = key_f3;
        return -1;
      case key_f10:
      case key_shift_f10:
        *key = key_esc;
        return -1;
      case key_pgup:
      case key_pgdn:
        walk_commands.grid_page_key(a);
        *key = a;
        return -1;
      case key_shift_f1:
      case key_f1:
        *key = a;
        return -1;
      default:
        break;
    }
    if (is_ctrl_f_grid_key(a)) {
      // After a successful jump the page is left with the next key read, not with the Ctrl-F key.
      // Otherwise the question is asked again without a beep.
      if (walk.grid_column && page_editor_commands.grid_jump_key(a)) {
        *key = get_key();
        return -1;
      }
      continue;
    }
    if (menu_letter_mode) {
      // key_in_set counts from 1 and gives 0 for no match, hence m - 1 for the menu. In this mode
      // the section keys further down are never reached.
      if (int m = key_in_set(a, form_menu_letters)) {
        select_menu(m - 1);
        *key = key_f1;
        return -1;
      }
      beep();
      continue;
    }
    // The casts keep a section code above 127 from being sign-extended, which would stop it from
    // matching the unsigned key.
    if (is_section_key(a) || a == static_cast<uint8_t>(walk.current_section) ||
        (is_linked_key(a) && is_linked_key(static_cast<uint8_t>(walk.current_section)))) {
      *key = a;
      return -1;
    }
    beep();
  }
}

// The comparables program rewrote the report: wait for the data disk, read it back.
void reload_report(const char* path) {
  // There is no way out of this wait but the file becoming visible again; each key struck only
  // causes another look.
  while (dos_get_attr(path) < 0) {
    put_centered(12, "Please Re-Insert Data Disk and", 9);
    put_centered(13, "Strike a Key When Ready...", 9);
    get_key();
  }
  if (read_report(path) != op_done) {
    char message[160];
    snprintf(message, sizeof message, "Unable to reload report file:  %s", path);
    exit_with_message(2, message);
  }
}

}  // namespace

uint16_t read_answer(char default_answer) {
  uint16_t key = get_key();
  if (key == key_enter) return static_cast<uint8_t>(default_answer);
  // Only codes below 128 are raised; extended keys such as 0x5D00 pass through unchanged for the
  // callers to compare.
  if (key < 128) key = static_cast<uint16_t>(char_upper(key));
  return key;
}

int end_of_page(int* key) {
  // Noted before the prompt runs, because the prompt may replace *key.
  int menu_letter_mode = *key == key_shift_f10;
  int result;
  if (*key == key_f3 && !walk.save_on_exit) {
    if (confirm_exit_without_saving()) {
      result = -1;
    } else {
      // Declining also withdraws the request to exit without saving, so a later F3 gets the
      // ordinary prompt instead of this warning.
      walk.save_on_exit = 1;
      result = walk.current_field;
    }
  } else if (*key == key_alt_c || *key == key_alt_e || *key == key_alt_m) {
    if (confirm_market_grid(*key)) {
      result = -1;
    } else {
      walk.save_on_exit = 1;
      result = walk.current_field;
    }
  } else if (*key == key_alt_z) {
    // Nothing is erased here: a yes leaves the page with Alt-Z still in *key.
    result = confirm_zap() ? -1 : walk.current_field;
  } else {
    result = end_of_page_prompt(key, menu_letter_mode);
    blank_status();
  }
  // Reset on every path, and only after the prompt, which takes its return positions for N, the
  // arrows and the digits from it.
  walk.column_first_field = 0;
  return result;
}

int confirm_exit_without_saving(void) {
  open_dialog();
  put_text(9, dialog_left + 16, "WARNING!", 10);
  put_text(10, dialog_left + 2, "You Are About To Exit Without Saving", 10);
  put_text(11, dialog_left + 6, "Exit Without Saving? (Y/N)", 10);
  put_text(13, dialog_left + 8, "or F3 to Save and Exit", 10);
  // The question starts at column 26 and is 26 characters long, so column 52 is just behind it.
  set_cursor(11, 52);
  int leave;
  for (;;) {
    uint16_t key = get_key();
    if (key == 'N' || key == 'n' || key == key_enter || key == key_esc) {
      leave = 0;
      break;
    }
    if (key == 'Y' || key == 'y') {
      leave = 1;
      break;
    }
    if (key == key_f3) {
      save_report_now();
      blank_status();
      leave = 1;
      break;
    }
    beep();
  }
  close_dialog();
  return leave;
}

// Esc is not an answer here and only beeps. The cursor sits on the default Y: the Comps import
// text starts at column 21 with its Y 36 characters on, at 57; the other two start at 22 and have
// it at 56.
int confirm_market_grid(int key) {
  open_dialog();
  if (key == key_alt_c) {
    put_text(11, dialog_left + 1, "Import Market Grid Data from Comps? Y", 10);
    set_cursor(11, 57);
  } else {
    put_text(11, dialog_left + 2,
             key == key_alt_e ? "Export Market Grid Data to Comps? Y"
                              : "Import Market Grid Data from MLS? Y",
             10);
    set_cursor(11, 56);
  }
  int yes;
  for (;;) {
    uint16_t k = get_key();
    if (k == 'N' || k == 'n') {
      yes = 0;
      break;
    }
    if (k == 'Y' || k == 'y' || k == key_enter) {
      yes = 1;
      break;
    }
    beep();
  }
  close_dialog();
  return yes;
}

int confirm_zap(void) {
  open_dialog();
  // A grid column takes precedence over the addendum mode when the wording is chosen.
  if (walk.grid_column) {
    put_text(11, dialog_left + 11, "ZAP Comp <Y/N>? N", 10);
    set_cursor(11, dialog_left + 27);
  } else if (text_editor.mode == text_mode_addendum) {
    put_text(11, dialog_left + 9, "ZAP Addendum <Y/N>? N", 10);
    set_cursor(11, dialog_left + 29);
  } else {
    put_text(11, dialog_left + 10, "ZAP Screen <Y/N>? N", 10);
    set_cursor(11, dialog_left + 28);
  }
  int yes;
  for (;;) {   // other keys are ignored
    uint16_t k = get_key();
    if (k == key_enter || k == 'N' || k == 'n') {
      yes = 0;
      break;
    }
    if (k == 'Y' || k == 'y') {
      yes = 1;
      break;
    }
  }
  close_dialog();
  return yes;
}

int comparables_in_page(int index, int key) {
  // Only the single-family grid has a comparables program (sections A-D of Menu B).
  if (!walk.grid_column || walk.letter != 'B' || walk.current_section < 'A' ||
      walk.current_section > 'D')
    return index;
  walk_commands.clear_document_recall();
  // Returned before asking, since end_of_page puts the same question for these keys.
  if (!session->comparables_as_child) return -1;
  if (!confirm_market_grid(key)) {
    walk.save_on_exit = 1;
    return index;
  }
  char path[path_size];
  build_report_path(path);
  // The comparables program works on the report file and the page is read back from it:
  // with the report's save given up, both would drop what was typed since the last save,
  // so the page stays as it is. The addendum file plays no part in either.
  const op_result report = save_report_with_retry(save_report, path, 1, nullptr);
  static_cast<void>(save_addenda_with_retry(save_addenda_named));
  if (report != op_done) return index;

  // The DOS command tail: a count byte, the text, a carriage return.
  char tail[130];
  int n = snprintf(tail + 1, sizeof tail - 2, " %s%s", report_file_name,
                   key == key_alt_e ? " -A" : "");
  // snprintf returns the length the text would have had, which may exceed the buffer. At most 127
  // characters fit: they fill tail[1] to tail[127], leaving 128 for the carriage return and 129
  // for the zero.
  if (n > static_cast<int>(sizeof tail) - 3) n = static_cast<int>(sizeof tail) - 3;
  tail[0] = static_cast<char>(n);
  tail[n + 1] = '\r';
  tail[n + 2] = 0;
  dos_exec("GRADO.EXE", tail + 1);

  // The report must be read back before the redraw, or the page would show the values from before
  // the child program ran.
  reload_report(path);
  redraw_current_page();
  return index;
}

// No question is asked here; end_of_page confirms Alt-M. Saving on exit is switched on so that
// leaving the page this way does not count as an exit without saving.
int listing_in_page(int index) {
  if (!walk.grid_column) return index;
  walk_commands.clear_document_recall();
  walk.save_on_exit = 1;
  return -1;
}
