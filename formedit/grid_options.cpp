// The supplemental data options dialog.
#include "formedit/grid_options.h"

#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/screen.h"
#include "engine/form_tables.h"
#include "formedit/carry_forward.h"
#include "formedit/field_hooks.h"
#include "formedit/grid_calc.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"

namespace {

enum option_kind { opt_factor, opt_unit, opt_switch };

struct OptionDialog {
  const char* text;
  int kind;
  // Added to 19 to get the first input column: 26 gives column 45, just right of the "$" drawn at
  // column 44.
  int edit_offset;   // from column 19
};
// Indexed by the field number on the options page, so the order is fixed: 0-2 belong to the
// single-family grid, 3-5 to the multi-family grid.
constexpr OptionDialog dialogs[6] = {
    {"GLA Adjustment Factor:", opt_factor, 26},
    {"Auto Adjustment Rounding:", opt_unit, 28},
    {"Print Adjustment Percentages (y/n):", opt_switch, 38},
    {"GBA Adjustment Factor:", opt_factor, 26},
    {"Auto Adjustment Rounding:", opt_unit, 28},
    {"Print Adjustment Percentages (y/n):", opt_switch, 38},
};

constexpr Box dialog_area{10, 19, 15, 60};   // the box and its shadow
constexpr int dialog_row = 12;

const char* const sf_items[] = {"GGLA Adjustment Factor", "AAuto Adjustment Rounding",
                                "PPrint Adjustment Percentages", nullptr};
const char* const mf_items[] = {"GGBA Adjustment Factor", "AAuto Adjustment Rounding",
                                "PPrint Adjustment Percentages", nullptr};

// List position 0-2, kept between calls and shared by both lists.
int previous_choice = 0;

}  // namespace

// Edits a copy of the field's text in a box over the page. Enter writes it back and Esc leaves the
// field alone; both then close the box and reach the comparison that decides on a recalculation.
void edit_grid_option(int option_field) {
  if (option_field < 0 || option_field > 5) return;
  const OptionDialog& d = dialogs[option_field];
  make_screen_resident(scr_options);
  FieldDef& f = form_screens[scr_options].fields[option_field];
  save_window(dialog_area);
  open_box(19, 10, 59, 14, "", 11);
  put_text(dialog_row, 21, d.text, 5);
  if (d.kind == opt_factor) {
    put_text(dialog_row, 44, "$", 1);
    put_text(dialog_row, 51, "/SF", 1);
  }
  int col = 19 + d.edit_offset;
  set_cursor(dialog_row, col);
  draw_underline(f.width);
  const char* v = field_value(f);
  char entry[text_buffer_size];
  // Serves as the starting text and, after the box closes, as the old value to compare with.
  snprintf(entry, sizeof entry, "%s", v ? v : "");
  put_text(dialog_row, col, entry, 7);
  put_text(24, 73, d.kind == opt_switch ? "CHECK" : "NUMBER", 1);

  TextArea scratch{f.width, dialog_row, static_cast<uint8_t>(col), f.width, f.width, 0, 0, 0, 0};
  screen_convert(&scratch);
  init_text(entry);
  uint16_t key;
  do {
    edit_text(text_editor.cursor, 1);
    key = get_key();
  } while (key != key_enter && key != key_esc);

  if (key == key_enter) {
    char text[text_buffer_size];
    snprintf(text, static_cast<size_t>(f.width) + 1, "%s", text_editor.text);
    char* value = field_value(f);
    if (value) {
      if (d.kind == opt_switch) {
        // The test of text[0] is needed because strchr also finds the terminating zero, so an
        // empty entry would count as a match. Anything but y or n blanks the switch.
        if (text[0] && strchr("NYny", text[0]))
          snprintf(value, static_cast<size_t>(f.width) + 1, "%s", text);
        else
          value[0] = 0;
      } else {
        store_field_number(f, parse_number(text, f.width));
      }
    }
  }
  set_cursor(24, 73);
  fill_chars(9, ' ', 11);
  // The box goes before the grid is recalculated: restoring it afterwards would put the
  // old adjustments back over the new ones on the page.
  restore_window(dialog_area);

  const char* now = field_value(f);
  // After Esc the texts are equal and nothing is recalculated. A factor of 0 leaves the existing
  // adjustments standing, while a rounding unit of 0 still recalculates, since area_adjustment
  // takes it as 100.
  if (now && strcmp(now, entry) != 0 && d.kind != opt_switch &&
      (d.kind == opt_unit || field_number_value(f) != 0)) {
    // The area hooks work on walk.grid_column, so it is set to each comparable column in turn and
    // put back for the editor.
    int saved = walk.grid_column;
    int first = option_field < 3 ? 0 : 3;
    for (int c = 2; c <= 4; ++c) {
      walk.grid_column = c;
      if (first == 0)
        area_adjust_column_gla(0, hook_key_recalculate);
      else
        area_adjust_column_gba(3, hook_key_recalculate);
    }
    walk.grid_column = saved;
  }
  ensure_page_screens();
}

void grid_options_dialog(void) {
  char s = walk.current_section;
  int single = s >= 'A' && s <= 'D', multi = s >= 'F' && s <= 'I';
  if (menu_letter(walk.current_menu) != 'B' || (!single && !multi)) {
    set_cursor_shape(0, 7);
    return;
  }
  set_cursor_shape(15, 0);
  for (;;) {
    int choice = pick_from_list(19, 6, 61, 13,
                                single ? "Single Family Supplemental Data Options"
                                       : "Multi-Family Supplemental Data Options",
                                single ? sf_items : mf_items, previous_choice);
    if (choice < 0 || choice > 2) break;
    previous_choice = choice;
    // Multi-family choices are shifted past the single-family fields: choice 1 edits field 4.
    edit_grid_option(choice + (single ? 0 : 3));
  }
  set_cursor_shape(0, 7);
}
