// Numbers live as text in the field buffers: parse_number reads what the user typed,
// format_number writes a value back into a field of fixed width. Every calculation goes
// through both, so results carry the displayed precision.
#pragma once

// One-shot flags: parse_number sets them, the next format_number consumes and clears
// number_junk, number_k_given and number_sign_given before it returns.
extern int number_valid;       // no character outside the number alphabet, no junk
extern int number_sign_given;  // an explicit "+" or "-" was typed
extern int number_k_given;     // a "K" (thousands) was typed; the formatter still shows
                               // the full value unless it does not fit
extern int number_junk;        // something other than spaces followed inside the field
extern int number_overflow;    // the last formatted value did not fit: width "*"

// The one static result of parse_number (and of the expression evaluator); each call
// overwrites it.
extern double number_value;

double parse_number(const char* text, int field_length);

// decimals and format are the field's colour and type bytes: only their high 4 bits
// count. Decimals 0-8 are decimal places, 9 and above round to 10^(code - 8); the
// format code selects the zero text of the session block. out holds width + 1 bytes.
void format_number(double value, char* out, int width, int decimals, int format);
