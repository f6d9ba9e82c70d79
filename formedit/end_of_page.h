// The end-of-page prompt and the confirmations of the commands that leave a page: exit
// without saving, the market-grid import and export, ZAP; the comparables program run
// from a grid page and the listing-service command.
#pragma once
#include <cstdint>

// Decides what follows when the page field editor ran past the last field (key 0) or a
// key leaves the page. Returns the field index at which editing continues, or -1 to
// leave the page with *key, which it may replace (F10 becomes Esc, the browse step).
int end_of_page(int* key);
// The index of end_of_page, comparables_in_page and listing_in_page that leaves the page.
constexpr int leave_page = -1;

// "WARNING! You Are About To Exit Without Saving": 1 leave (Y, or F3 after saving),
// 0 stay (N or Enter).
int confirm_exit_without_saving(void);
// Alt-C, Alt-E, Alt-M: 1 yes (Y or Enter), 0 no.
int confirm_market_grid(int key);
// "ZAP Comp", "ZAP Screen" or "ZAP Addendum": 1 yes, 0 no (the default).
int confirm_zap(void);

// Alt-C (import) and Alt-E (export) on the single-family grid: chains to the comparables
// program through the top-level loop (-1: the page is left with the key), or runs it as
// a child and reloads the report. Elsewhere the index comes back unchanged.
int comparables_in_page(int index, int key);
// Alt-M on a grid page: -1, the page is left and the listing-service program follows.
int listing_in_page(int index);

// Reads a key: Enter gives the default character, lower-case letters are raised.
uint16_t read_answer(char default_answer);

// The dialog rectangle the confirmations share (the shadow reaches one row and column
// further).
constexpr int dialog_top = 8, dialog_left = 20, dialog_bottom = 14, dialog_right = 59;
