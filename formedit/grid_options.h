// The supplemental data options dialog (Alt-O on a grid page): the area adjustment
// factor, its rounding unit and the print switch of the adjustment percentages of the
// single-family or the multi-family grid, edited in a small box over the page.
#pragma once

// Alt-O: acts on Menu B sections A-D (single-family) and F-I (multi-family) only.
void grid_options_dialog(void);
// One option of the options page (fields 0-5); a changed factor or rounding unit
// recalculates the grid's automatic area adjustments.
void edit_grid_option(int option_field);
