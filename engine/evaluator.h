// The calculator's expression evaluator: numbers (with commas and a trailing K), + - * X /,
// unary minus and parentheses, computed in double precision while a table-driven
// shift-reduce parser reads the text.
#pragma once

extern int eval_error;     // 1: not a valid expression, a zero divisor or too deep nesting
extern int eval_numbers;   // number tokens read by the last evaluate
extern int eval_times_x;   // "X" operators read by the last evaluate

// The value of the expression (0.0 on any error), also left in number_value, the static
// result shared with parse_number: copy it before the next call of either. Characters
// outside "0123456789.+-*X/()" (any case) are skipped; the text is not changed.
double evaluate(const char* text);
