/*
 * Evaluates arithmetic text with + - * / X, unary minus and parentheses by a table-driven
 * shift-reduce parser. The text is uppercased, then parse pulls one token at a time from the
 * Tokenizer and looks up its next move by that token and the state on top of its stack. Values
 * travel on the stack beside the states, so each reduction computes its part at once and no tree
 * is built. The outcome is left in globals that the next call overwrites: the error flag, the two
 * counts and number_value.
 */
#include "engine/evaluator.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/numbers.h"
#include "console/strings.h"

int eval_error = 0;
int eval_numbers = 0;
int eval_times_x = 0;

namespace {

enum token_kind : uint8_t { t_plus, t_minus, t_times, t_divide, t_open, t_close, t_number,
                            t_end, t_invalid };

enum symbol : uint8_t { expression, term, factor, signed_operand, operand, primary };

struct Rule {
  symbol left;
  uint8_t length;   // symbols on the right side
};

// Indexed by rule number; 0, 7, 11 and 13 are not rules of this grammar.
constexpr Rule rules[16] = {
    {expression, 0},      {expression, 3}, {expression, 3}, {expression, 1},
    {term, 3},            {term, 3},       {term, 1},       {expression, 0},
    {factor, 1},          {signed_operand, 2}, {signed_operand, 1}, {expression, 0},
    {operand, 1},         {expression, 0}, {primary, 3},    {primary, 1},
};

enum action_kind : uint8_t { a_error, a_shift, a_reduce, a_accept };
struct Action {
  action_kind kind;
  uint8_t target;   // state to shift to, or rule to reduce by
};

constexpr int state_count = 28;
constexpr int token_count = 9;
constexpr int stack_size = 20;

// The action table, one row per state (states that never occur stay all-error).
struct ActionTable {
  // Zero initialisation makes each cell a_error, the first action_kind, so only the valid moves
  // are filled in below.
  Action cell[state_count][token_count] = {};

  constexpr ActionTable() {
    for (int s : {0, 9, 12, 13, 14, 15}) {
      cell[s][t_number] = {a_shift, 10};
      cell[s][t_minus] = {a_shift, 5};
      cell[s][t_open] = {a_shift, 9};
    }
    // After a unary minus only a number or an open parenthesis may follow: 2*-3 gives -6, while
    // --3 is an error.
    cell[5][t_number] = {a_shift, 10};
    cell[5][t_open] = {a_shift, 9};
    cell[1][t_end] = {a_accept, 0};
    for (int s : {1, 19}) {
      cell[s][t_plus] = {a_shift, 12};
      cell[s][t_minus] = {a_shift, 13};
    }
    cell[19][t_close] = {a_shift, 27};
    const uint8_t term_states[3][2] = {{2, 3}, {21, 1}, {22, 2}};
    for (const auto& [s, rule] : term_states) {
      for (int t = 0; t < token_count; ++t) cell[s][t] = {a_reduce, rule};
      // These two must come after the fill above, which they override. They make times and divide
      // bind tighter: in 2+3*4 state 21 shifts the * instead of reducing the sum, giving 14 and
      // not 20.
      cell[s][t_times] = {a_shift, 14};
      cell[s][t_divide] = {a_shift, 15};
    }
    const uint8_t reducing[9][2] = {{23, 4}, {24, 5}, {3, 6}, {4, 8}, {6, 10},
                                    {17, 9}, {8, 12}, {10, 15}, {27, 14}};
    // These states reduce on whatever token comes, even an invalid one. The token is not consumed,
    // so a wrong one is still caught by a later state.
    for (const auto& [s, rule] : reducing)
      for (int t = 0; t < token_count; ++t) cell[s][t] = {a_reduce, rule};
  }
};
constexpr ActionTable actions;

// The state after reducing to a left side, for the state then on top; 0xFF never occurs.
constexpr uint8_t goto_state(symbol left, uint8_t state) {
  switch (left) {
    case expression: return state == 0 ? 1 : state == 9 ? 19 : 0xFF;
    case term:
      return state == 0 || state == 9 ? 2 : state == 12 ? 21 : state == 13 ? 22 : 0xFF;
    case factor:
      return state == 0 || state == 9 || state == 12 || state == 13 ? 3
             : state == 14 ? 23 : state == 15 ? 24 : 0xFF;
    case signed_operand: return state == 5 ? 0xFF : 4;
    case operand: return state == 5 ? 17 : 6;
    case primary: return 8;
  }
  return 0xFF;
}

struct Entry {
  uint8_t state;
  double value;
};

struct Tokenizer {
  const std::string& text;
  size_t pos = 0;
  double value = 0.0;

  token_kind next() {
    static constexpr const char* alphabet = "0123456789.+-*X/()";
    // Characters outside the alphabet are passed over, so $5 + 2 gives 7, but they still end a
    // number: 1 2 is two numbers in a row, which the parser rejects.
    while (pos < text.size() && std::string_view(alphabet).find(text[pos]) == std::string_view::npos)
      ++pos;
    if (pos >= text.size()) return t_end;
    const char c = text[pos];
    if (is_digit(c) || c == '.') {
      const size_t start = pos;
      bool dot = false;
      while (pos < text.size() &&
             (is_digit(text[pos]) || text[pos] == ',' || (text[pos] == '.' && !dot))) {
        if (text[pos] == '.') dot = true;
        ++pos;
      }
      if (pos < text.size() && text[pos] == 'K') ++pos;
      const std::string number = text.substr(start, pos - start);
      if (number == ".") return t_invalid;
      value = parse_number(number.c_str(), static_cast<int>(number.size()));
      ++eval_numbers;
      return t_number;
    }
    ++pos;
    switch (c) {
      case '(': return t_open;
      case ')': return t_close;
      case '+': return t_plus;
      case '-': return t_minus;
      case '/': return t_divide;
      case 'X': ++eval_times_x; return t_times;
      default: return t_times;   // '*'
    }
  }
};

// Runs the parser; false on any error, else the expression's value in result.
bool parse(const std::string& text, double* result) {
  Entry stack[stack_size];
  int top = 0;
  stack[0] = {0, 0.0};
  Tokenizer tokens{text};
  token_kind token = tokens.next();
  for (;;) {
    const Action action = actions.cell[stack[top].state][token];
    switch (action.kind) {
      case a_error: return false;
      case a_accept: *result = stack[top].value; return true;
      case a_shift:
        // Slot 0 holds the start state, which leaves 19 for symbols; deeper nesting counts as an
        // error.
        if (top + 1 >= stack_size) return false;
        // The value has to be taken before the next token is read, which may overwrite it.
        stack[++top] = {action.target, token == t_number ? tokens.value : 0.0};
        token = tokens.next();
        break;
      case a_reduce: {
        const Rule rule = rules[action.target];
        const Entry* right = &stack[top - rule.length + 1];
        double value = right[rule.length - 1].value;
        switch (action.target) {
          case 1: value = right[0].value + right[2].value; break;
          case 2: value = right[0].value - right[2].value; break;
          case 4: value = right[0].value * right[2].value; break;
          case 5:
            if (right[2].value == 0) return false;
            value = right[0].value / right[2].value;
            break;
          case 9: value = -right[1].value; break;
          case 14: value = right[1].value; break;
          default: break;
        }
        top -= rule.length;
        const uint8_t next = goto_state(rule.left, stack[top].state);
        if (next == 0xFF) return false;
        stack[++top] = {next, value};   // never deeper than before the reduction
        break;
      }
    }
  }
}

}  // namespace

double evaluate(const char* text) {
  eval_numbers = 0;
  eval_times_x = 0;
  std::string upper(text);
  // The tokenizer knows only capital X and K: without this step 2x3 would lose its x and fail as
  // two numbers in a row.
  for (char& c : upper) c = static_cast<char>(char_upper(static_cast<unsigned char>(c)));
  double result = 0.0;
  eval_error = parse(upper, &result) ? 0 : 1;
  // A failed parse and a true zero both return 0, so only eval_error tells them apart; empty text
  // is an error.
  number_value = eval_error ? 0.0 : result;
  return number_value;
}
