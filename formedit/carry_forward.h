// Carry forward: a value typed into one field copied into the field of another page that
// holds the same information (the subject page's reviewer into the signature page), and
// the area help line that shows the current dollars-per-square-foot factor on the
// living-area and building-area rows of the grids.
#pragma once

#include "engine/form_tables.h"

// Makes screen s resident, keeping the current page's screen; re-establish the current
// page afterwards.
void make_screen_resident(int s);

// Copies new_text into dest unless it already holds it; a value of its own is replaced
// by the session's carry-forward mode (0 leave, 1 ask, 2 overwrite). 1 when copied.
int carry_forward(const FieldDef& dest, const char* new_text, const char* old_text,
                  const char* position, const char* title, const char* label);
// The replace question; 1 for yes.
int confirm_carry_forward(const char* new_text, const char* dest_value, int width,
                          const char* position, const char* title, const char* label);

// text without its asterisk runs: an asterisk next to another one is dropped, a single
// one stays. out holds strlen(text) + 1 bytes.
void strip_asterisk_runs(const char* text, char* out);
// Writes the factor text into the six places after "[GLA Adj. $" / "[GBA Adj. $" of the
// help line (factor 0 shows "  0.00"). 1 when the line holds the marker.
int put_factor_in_help_line(char* line, const char* marker, const char* factor_text,
                            double factor);

// The field hooks: the subject page's reviewer (leave) and the area rows (enter).
int reviewer_carry_forward(int next, int key);
int area_help_line_gla(int next, int key);
int area_help_line_gba(int next, int key);
