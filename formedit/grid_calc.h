// The supplemental market grids: adjustments read from the comparables' adjustment
// fields, the net and gross totals with their percentages and limits, the automatic
// living-area (GLA) and building-area (GBA) adjustments, and the derived ratio fields.
// Every value lives as text in the grid pages' field buffers; the hooks here follow the
// field-hook protocol (next field, key) -> field index, key -3 for a recalculation that
// does not come from the editor (the first argument is then a grid index).
#pragma once
#include <cstdint>

#include "engine/form_tables.h"
#include "formedit/field_hooks.h"
#include "formedit/walk.h"

// --- Pure arithmetic --------------------------------------------------------------------

// Halves round away from zero; u is never 0 (callers use 100 instead).
double round_to_unit(double x, double u);

struct AdjustmentValue {
  double amount;    // dollars
  double percent;   // of the sales price (0 when the price is 0)
  int is_percent;   // the text held a '%'
};
// One adjustment field's text: "-5%" of a 100000 sale is -5000, "3,500" is 3500.
AdjustmentValue parse_adjustment(const char* text, double sales_price);

// The footer values of one comparable column and whether they pass the limits
// (percent of the sales price, signed bytes of the session block).
struct ColumnTotals {
  double net, gross_percent, net_percent, adjusted_price;
  int gross_flag, net_flag;   // above the gross / net limit
};
ColumnTotals column_totals(double net, double gross, double price, int gross_limit,
                           int net_limit);
// |amount| above single_limit percent of the price.
int over_single_limit(double amount, double price, int single_limit);

// (subject - comparable) x factor rounded to unit (0 means 100): a smaller comparable
// gets a positive adjustment.
double area_adjustment(double subject_area, double comparable_area, double factor,
                       double unit);
// a / b, 0 when b is 0.
double ratio_or_zero(double a, double b);

// --- Field access on the grid pages ---------------------------------------------------

// Screen output of the grid operations; cleared by callers that recalculate unseen.
extern int grid_output_enabled;

// The number parser over a field's value ("" while the field has no buffer).
double field_number_value(const FieldDef& f);
// Formats value with the field's width, colour and type bytes into its buffer.
void store_field_number(const FieldDef& f, double value);
// Underscores in the field's colour, then the value (colour 6 shows as 7).
void show_field(const FieldDef& f);
void paint_field(const FieldDef& f, int colour);
// Makes grid page g's screen resident; re-establish the current page afterwards.
void make_grid_page_resident(int g);
// The grid page on screen is g.
int grid_page_on_screen(int g);
// The lowest entry with the same kind and set as g.
int first_grid_page(int g);
// Sales price field of column c (1-4) on the grid's first page.
int sales_price_field(int kind, int column);

// --- Operations and hooks -------------------------------------------------------------

// Recomputes the current grid column (2-4) of the grid holding page g: adjustments,
// limit highlights and the totals footer. Returns g.
int recalc_grid_column(int g, int key);

int grid_field_left_sf(int next, int key);
int grid_field_left_mf(int next, int key);

int area_adjust_column_gla(int next, int key);
int area_adjust_column_gba(int next, int key);
int subject_area_changed_gla(int next, int key);
int subject_area_changed_gba(int next, int key);
int area_adjustment_hint(int next, int key);
int area_adjustment_left(int next, int key);

int price_per_living_area(int next, int key);
int price_per_building_area(int next, int key);
int rent_multiplier(int next, int key);
int price_per_unit(int next, int key);
int price_per_room(int next, int key);

int grid_options_changed_sf(int next, int key);
int grid_options_changed_mf(int next, int key);

void grid_page_drawn_sf(int page_number, char section_key);
void grid_page_drawn_mf(int page_number, char section_key);

// The page hooks' tables and the grid commands, handed to the page editor and the walk
// at start-up.
extern const FieldHookEntry* const page_leave_hooks;
extern const FieldHookEntry* const page_enter_hooks;
extern const PageHookEntry* const page_drawn_table;
void grid_entry_shortcuts(int field, TextArea* area);   // before Enter on a grid page
void grid_swap_key(int key);                            // Alt-1 ... Alt-6
int grid_jump_key(int key);                             // Ctrl-F1 ... Ctrl-F6: key or 0
void grid_zap_column(void);                             // Alt-Z, after the confirmation
void grid_page_key(int key);                            // PgUp, PgDn at the end-of-page prompt
