// The PDF printer's typesetter: takes the bytes a print run sends to the printer and
// sets them on PDF sheets as a dot-matrix printer would put them on paper, in a
// monospace font at the printer's pitch. The printer commands it understands are the
// Epson ESC/P ones DOS printers share (anything else of the control range is dropped,
// never printed):
//   ESC E / ESC F      bold on / off (ESC G / ESC H, double strike, likewise)
//   ESC P, ESC M, ESC g  10, 12, 15 characters per inch
//   SI (15) / DC2 (18) condensed on / off (17.1 cpi, 20 cpi from 12 cpi)
//   ESC 0, ESC 1, ESC 2  line spacing 1/8 inch, 7/72 inch, 1/6 inch
//   ESC 3 n            line spacing n/216 inch
//   ESC @              back to the power-on state
//   CR                 back to the left margin; LF a new line at the left margin
//   FF                 the end of the sheet (a sheet with nothing on it is not given)
// The power-on state is 15 cpi at 1/8 inch lines, so that a page image of 103 columns
// by 84 rows fits Letter and A4, across in the middle and 1/4 inch from the top. A line that would run past the bottom of the sheet starts a new one.
// Under a page of the form (typeset_form_page) the form's own page is drawn in grey.
#pragma once
#include "platform/pdf.h"

// 1 when the document could be started (paper pdf_letter or pdf_a4).
int typeset_begin(int paper, pdf_writer writer, void* context);
int typeset_active(void);
void typeset_bytes(const char* bytes, unsigned count);
// Printed page n of the form begins at the current line, margin cells from the left:
// its backdrop (page_backdrop) goes beneath the rows that follow.
void typeset_form_page(int n, int margin);
// The last sheet and the end of the document: 1 when every byte was written.
int typeset_end(void);
int typeset_sheets(void);   // sheets given so far
