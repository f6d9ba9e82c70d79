// The section menus of Menu A and Menu B and the menu chooser: their screens, the keys
// that choose a section or a menu, and the commands reached from them.
#include <cstring>

#include "console/keys.h"
#include "console/screen.h"
#include "console/strings.h"
#include "engine/screens.h"
#include "formedit/end_of_page.h"
#include "formedit/walk.h"

namespace {

// Seven characters long, so draw_menu_screen starts it at column 73 and it ends at the right edge.
constexpr const char* release = "1.63.??";
// print_items stops on the colour field of this record, not on its empty text, so each item table
// must end with it.
constexpr PageText end_item = {0, 0, "", page_text_end};

const PageText common_items[] = {
    {0, 22, "RESIDENTIAL APPRAISAL FIELD REVIEW REPORT", 0},
    {1, 26, "Please Make a Selection < >", 5},
    {2, 27, "F3 to Exit", 1},
    {2, 40, "<ALT-H> Help", 1},
    end_item,
};

const PageText chooser_items[] = {
    {7, 14, "A. Residential Appraisal Field Review Report", 1},
    {8, 14, "B. Miscellaneous", 1},
    {14, 12, "<Alt> P - PRINT", 1},
    {14, 53, "<Alt> D - DRAW", 1},
    end_item,
};

const PageText menu_a_items[] = {
    {3, 37, "Menu A", 1},
    {4, 2, "Page 1", 4},
    {4, 41, "Page 2", 4},
    {7, 2, "A. Subject", 1},
    {8, 2, "B. Sales and Refinance History (1)", 1},
    {9, 2, "C. Description of Neighborhood (2)", 1},
    {10, 2, "D. Description of Site         (3)", 1},
    {11, 2, "E. Description of Improvements (4)", 1},
    {12, 2, "F. Neighborhood Compatability  (5)", 1},
    {13, 2, "G. Comparables, Representative (6)", 1},
    {14, 2, "H. Comparables, Confirmed      (7)", 1},
    {7, 41, "I. Comparables, Data Accuracy      (8)", 1},
    {8, 41, "J. Comparables, Adjustments        (9)", 1},
    {9, 41, "K. Comparables, Rental and Expense(10)", 1},
    {10, 41, "L. PUD, Project Description       (11)", 1},
    {11, 41, "M. Estimate of Market Value       (12)", 1},
    {12, 41, "O. Change in Base Economy         (13)", 1},
    {13, 41, "P. Cooperative Unit, Completeness (14)", 1},
    {14, 47, "and Accuracy of Description.", 1},
    {15, 41, "Q. Reviewer's Signature /", 1},
    {16, 44, "Client Use Only", 1},
    {22, 32, "<PgDn> Next Menu", 1},
    {24, 2, "<Alt> P - PRINT", 1},
    {24, 33, "<Alt> D - DRAW", 1},
    {24, 59, "<Alt> A - ADDENDUM", 1},
    end_item,
};

const PageText menu_b_items[] = {
    {3, 37, "Menu B", 1},
    {7, 2, "Single Family Supplemental Data", 0},
    {9, 2, "Subject", 1},
    {9, 12, "Comp #1", 1},
    {9, 22, "Comp #2", 1},
    {9, 32, "Comp #3", 1},
    {11, 4, "A.", 1},
    {11, 14, "B.", 1},
    {11, 24, "C.", 1},
    {11, 34, "D.", 1},
    {13, 2, "E. Comments", 1},
    {7, 42, "Multi-Family Supplemental Data", 0},
    {9, 42, "Subject", 1},
    {9, 52, "Comp #1", 1},
    {9, 62, "Comp #2", 1},
    {9, 72, "Comp #3", 1},
    {11, 44, "F.", 1},
    {11, 54, "G.", 1},
    {11, 64, "H.", 1},
    {11, 74, "I.", 1},
    {13, 42, "J. Comments", 1},
    {18, 2, "K. Invoice", 1},
    {18, 42, "L. Letter of Transmittal", 1},
    {19, 2, "M. Original Appraisal Information", 1},
    {19, 42, "O. Extra Photo Pages", 1},
    {20, 2, "P. Options", 1},
    {20, 42, "Q. Custom", 1},
    {22, 30, "<PgUp> Previous Menu", 1},
    {24, 2, "<Alt> P - PRINT", 1},
    {24, 33, "<Alt> D - DRAW", 1},
    {24, 59, "<Alt> A - ADDENDUM", 1},
    end_item,
};

constexpr Box menu_a_frames[] = {{5, 0, 19, 38}, {5, 39, 19, 79}};
constexpr Box menu_b_frames[] = {{5, 0, 15, 39}, {5, 40, 15, 79}, {17, 0, 21, 79}};
constexpr Box chooser_frames[] = {{5, 0, 10, 79}};
constexpr Divider menu_b_dividers[] = {
    {8, 10, 2, 5}, {8, 20, 2, 5}, {8, 30, 2, 5}, {8, 50, 2, 5}, {8, 60, 2, 5}, {8, 70, 2, 5},
};

// One menu screen as pointers into the constant tables above. The frame and divider counts are
// written by hand and must change together with their arrays.
struct MenuScreen {
  const Box* frames;
  int frame_count;
  const Divider* dividers;
  int divider_count;
  const PageText* items;
  // The same row as the bottom edge of the lowest frame (19, 21 and 10), so the release text
  // overwrites part of that edge.
  int release_row;
};

constexpr MenuScreen menu_a_screen = {menu_a_frames, 2, nullptr, 0, menu_a_items, 19};
constexpr MenuScreen menu_b_screen = {menu_b_frames, 3, menu_b_dividers, 6, menu_b_items, 21};
constexpr MenuScreen chooser_screen = {chooser_frames, 1, nullptr, 0, chooser_items, 10};

void print_items(const PageText* items) {
  for (const PageText* t = items; t->colour != page_text_end; ++t)
    if (t->text[0]) put_text(t->row, t->col, t->text, t->colour);
}

// Esc on a menu: the exit warning; 1 when the user leaves without saving.
int exit_warning(void) {
  if (confirm_exit_without_saving()) {
    // The caller turns the 1 into F3, and nothing on that way out sets this flag back, so the
    // choice not to save holds.
    walk.save_on_exit = 0;
    return 1;
  }
  walk.save_on_exit = 1;
  return 0;
}

// F2 on a menu: the report and its addenda saved.
void save_from_menu(void) {
  save_report_now();
  // Blanks the start of row 24, where Menus A and B show the PRINT hint; both callers redraw their
  // screen afterwards.
  put_text(24, 0, "                      ", 11);
}

// The section and trailing keys are those of the menu now loaded, so the same letter can count on
// one menu and not on the other. A result of 0 matches no section, because key_in_set rejects it.
int returns_from_menu(uint16_t key) {
  return key == key_f3 || key == key_f4 || key == key_alt_p || is_section_key(key) ||
         is_trailing_key(key);
}

}  // namespace

// 0 draws Menu A, 1 draws Menu B and any other number the chooser, which choose_menu asks for with
// 99.
void draw_menu_screen(int which) {
  const MenuScreen& m = which == 0 ? menu_a_screen : which == 1 ? menu_b_screen : chooser_screen;
  clear_screen(11);
  for (int i = 0; i < m.frame_count; ++i) draw_box(m.frames[i]);
  for (int i = 0; i < m.divider_count; ++i) draw_divider(m.dividers[i]);
  print_items(common_items);
  print_items(m.items);
  // Comes after the frames, or the box edge would cover the text.
  put_text(m.release_row, 80 - static_cast<int>(strlen(release)), release, 3);
  set_cursor_shape(0, 7);
  // Puts the cursor between the angle brackets of the prompt: the text starts at column 26 and the
  // gap is its character 25, which gives 51.
  set_cursor(1, 51);
}

// Returns 0 once a menu is selected, or on Enter, which keeps the current one. Any other return is
// a command key that the caller pushes back, so the section menu handles it as if typed there. The
// chooser stays on the screen; the caller must draw over it.
uint16_t choose_menu(void) {
  draw_menu_screen(99);
  for (;;) {
    uint16_t key = get_key();
    if (key < 128 && key != key_enter && key != key_esc) key = static_cast<uint16_t>(char_upper(key));
    if (key == key_esc) {
      // The F3 set here falls through to the test at the end of the loop and is returned from
      // there.
      if (exit_warning()) key = key_f3;
    } else if (key == key_f2) {
      save_from_menu();
      draw_menu_screen(99);
    }
    // key_in_set counts from 1 and menus from 0: the second letter gives 2 and selects menu 1.
    if (int m = key_in_set(key, form_menu_letters)) {
      select_menu(m - 1);
      return 0;
    }
    if (key == key_enter) return 0;
    if (key == key_alt_p || key == key_alt_a || key == key_alt_d || key == key_f3 || key == key_f4)
      return key;
  }
}

// Each key is first handled in the switch, which may replace the result, and only the next turn of
// the loop decides whether that result leaves the menu. Setting the result to 0 therefore keeps
// the user here, and setting it to key_f3 leaves.
uint16_t run_section_menu(uint16_t entry_key) {
  if (entry_key == key_shift_f1) {
    if (uint16_t r = choose_menu()) push_key(r);
  }
  // No menu has index -1, so F4 is ignored until a walk records its menu again.
  if (entry_key == 0x5D00) walk.menu_at_entry = -1;   // Shift-F10
  draw_menu_screen(walk.current_menu);
  walk.current_page = 0;
  uint16_t result = 0;
  for (;;) {
    if (returns_from_menu(result)) return result;
    uint16_t key = get_key();
    result = key;
    switch (key) {
      case key_alt_h:
        show_screen_pages("FORM.HLP", 6);
        break;
      case key_esc:
        if (exit_warning()) result = key_f3;
        break;
      case key_alt_p:
        walk.save_on_exit = 1;
        break;
      case key_alt_t:
        put_text(12, 18, "*** UNLOADING SCREENS FOR TECHNICAL DATA ***", 9);
        // Unloading comes first, so the memory figures are read without the page screens. The walk
        // loads what it needs again in ensure_page_screens.
        unload_all_screens();
        show_about_box();
        draw_menu_screen(walk.current_menu);
        break;
      case key_alt_a:
        // Called without a null test, as is sketch_menu below: walk_commands starts out empty and
        // must be filled before this menu runs.
        walk_commands.addendum_sections();
        break;
      case key_alt_d:
        walk_commands.sketch_menu();
        result = 0;
        break;
      case key_f1:
      case key_shift_f1:
        if (uint16_t r = choose_menu()) push_key(r);
        draw_menu_screen(walk.current_menu);
        break;
      case key_f2:
        save_from_menu();
        draw_menu_screen(walk.current_menu);
        break;
      case key_f4:
        // F4 goes back only from the menu the walk was last in. After leaving a page of Menu A,
        // PgDn makes the current menu 1 against 0 at entry, and F4 does nothing.
        if (walk.current_menu != walk.menu_at_entry) result = 0;
        break;
      case key_pgup:
        if (walk.current_menu > 0) {
          // select_menu also clears the start and resume positions, so paging away and back does
          // not keep the old place in the form.
          select_menu(walk.current_menu - 1);
          draw_menu_screen(walk.current_menu);
        }
        break;
      case key_pgdn:
        if (walk.current_menu + 1 < menu_count()) {
          select_menu(walk.current_menu + 1);
          draw_menu_screen(walk.current_menu);
        }
        break;
      default:
        // Section keys are matched exactly, so a typed k must become K before the test at the top
        // of the loop sees it.
        if (key < 128) result = static_cast<uint16_t>(char_upper(key));
        break;
    }
  }
}
