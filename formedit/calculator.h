// The pop-up calculator of the fields (Alt-=): an expression line, its total, and F3 to
// put the total into the field's text at the editor's cursor.
#pragma once

// Runs the calculator over the text editor's current text. Returns 1 when F3 inserted the
// total (the text editor then holds the new text and *start_offset the offset behind the
// total), 0 after Esc (the editor's text and cursor as they were).
int calculator(int* start_offset);

// The decimals the total is shown with: the longest run of digits after a '.' in the
// expression, at most 8 (the formatter's largest count of decimal places).
int calculator_decimals(const char* expression);

// The total of an expression as the calculator shows it: 10 characters from the number
// formatter (out holds 11 bytes).
void calculator_total(const char* expression, char* out);
