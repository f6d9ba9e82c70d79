#include "console/numbers.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/session_block.h"

int number_valid = 1;
int number_sign_given = 0;
int number_k_given = 0;
int number_junk = 0;
int number_overflow = 0;
double number_value = 0.0;

namespace {

constexpr const char* number_chars = "1234567890+-";
constexpr const char* extra_chars = " .Kk";

bool is_digit_char(char c) { return c >= '0' && c <= '9'; }
bool in_set(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

__attribute__((format(printf, 1, 2))) std::string print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// The screen zero text of format code k: the first 8 bytes of its 16-byte slot.
// Without a session block there is no zero text, so a zero stays blank.
std::string zero_text(int k) {
  if (session == nullptr) return {};
  const char* slot = reinterpret_cast<const char*>(session) +
                     offsetof(SessionBlock, zero_texts) + 16 * static_cast<size_t>(k);
  return std::string(slot, strnlen(slot, 8));
}

// The DOS-era C libraries printed an exact half away from zero (2.5 as 3, 0.125 as 0.13);
// the host's printf rounds it to even. An exact tie is moved to the next double away
// from zero, which prints the old way and changes no other value.
double half_away(double v, int dec) {
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.*f", dec + 60, v < 0 ? -v : v);
  const char* point = std::strchr(digits, '.');
  if (point == nullptr || point[dec + 1] != '5') return v;
  for (const char* p = point + dec + 2; *p; ++p)
    if (*p != '0') return v;
  return std::nextafter(v, v < 0 ? -HUGE_VAL : HUGE_VAL);
}

void clear_parse_flags() { number_junk = number_k_given = number_sign_given = 0; }

void fill_stars(char* out, int width) {
  if (width < 0) width = 0;
  std::memset(out, '*', static_cast<size_t>(width));
  out[width] = '\0';
}

}  // namespace

double parse_number(const char* text, int field_length) {
  number_valid = 1;
  number_sign_given = number_k_given = number_junk = 0;

  for (const char* p = text; *p; ++p)
    if (!in_set(*p, number_chars) && !in_set(*p, extra_chars)) number_valid = 0;

  int pos = 0;
  while (text[pos] && !is_digit_char(text[pos]) && text[pos] != '+' && text[pos] != '-') ++pos;
  if (pos > 0 && text[pos - 1] == '.') --pos;   // ".5" is 0.5

  double sign = 1.0;
  if (text[pos] == '+' || text[pos] == '-') {
    if (text[pos] == '-') sign = -1.0;
    number_sign_given = 1;
    ++pos;
  }

  // Digits past what a double holds are no number: the value stays finite (a run of
  // hundreds of digits in a text field would otherwise give infinity over infinity).
  constexpr double digits_limit = 1e300;
  double accumulator = 0.0;
  double divisor = 1.0;
  for (; is_digit_char(text[pos]); ++pos) {
    if (accumulator < digits_limit) accumulator = accumulator * 10 + (text[pos] - '0');
    else number_valid = 0;
  }
  if (text[pos] == '.') {
    ++pos;
    for (; is_digit_char(text[pos]); ++pos) {
      if (accumulator < digits_limit && divisor < digits_limit) {
        accumulator = accumulator * 10 + (text[pos] - '0');
        divisor *= 10;
      }
    }
  }
  if (text[pos] == 'k' || text[pos] == 'K') {
    ++pos;
    number_k_given = 1;
    sign *= 1000;
  }

  while (pos < field_length && text[pos] == ' ') ++pos;
  if (text[pos] != '\0' && pos < field_length) {
    number_junk = 1;
    number_valid = 0;
  }

  number_value = sign * accumulator / divisor;
  return number_value;
}

namespace {

// thousands: the overflow step chose the thousands form. A K typed with the number is
// only a shorthand for its full value (12k is 12000), so number_k_given from the parser
// never selects the thousands form by itself: no typed digit is lost to rounding.
void format_in(double value, char* out, int width, int decimals, int format, int thousands) {
  int d = (decimals >> 4) & 0x0F;
  const int k = (format >> 4) & 0x0F;
  int dec = d;
  const int w = number_junk ? 0 : width;

  // Rounding codes: scale down, print without decimals, scale back up below.
  if (d > 8) {
    for (int i = 0; i < d - 8; ++i) value /= 10;
    dec = 0;
  }

  std::string text;
  if (value == 0) {
    // Printed as +0 so that a typed "-0" does not show a minus sign.
    const std::string zero = zero_text(k);
    if (zero == "0") {
      text = print("%*.*lf", w, dec, 0.0);
    } else {
      const size_t first = zero.find_first_not_of(' ');
      if (first != std::string::npos) text = print("%*s", w, zero.c_str() + first);
    }
  } else {
    const double in_k = half_away(value / 1000, 0);
    const double plain = half_away(value, dec);
    if (thousands && !number_sign_given)
      text = print("%*.0lfK", w - 1, in_k);
    else if (number_sign_given && !thousands)
      text = print("%+*.*lf", w, dec, plain);
    else if (number_sign_given && thousands)
      text = print("%+*.0lfK", w - 1, in_k);
    else
      text = print("%*.*lf", w, dec, plain);

    if (d > 8) {
      double rounded = parse_number(text.c_str(), width);
      for (int i = 0; i < d - 8; ++i) rounded *= 10;
      format_in(rounded, out, width, decimals & 0x0F, format, thousands);
      clear_parse_flags();
      return;
    }
  }

  if (static_cast<int>(text.size()) <= width) {
    number_overflow = 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    clear_parse_flags();
    return;
  }

  // Too long: fewer decimals, then thousands, then drop an explicit "+".
  number_overflow = 1;
  if (d > 0 && d < 9) {
    format_in(value, out, width, ((d - 1) << 4) | (decimals & 0x0F), format, thousands);
  } else if (!thousands && (value > 999 || value < -999)) {
    format_in(value, out, width, decimals, format, 1);
  } else if (number_sign_given && static_cast<int>(text.size()) <= width + 1 &&
             text[0] == '+') {
    // Only a "+" may go: dropping a "-" would show a negative number as positive.
    std::memcpy(out, text.c_str() + 1, text.size());
    number_overflow = 0;
  } else {
    fill_stars(out, width);
  }
  clear_parse_flags();
}

}  // namespace

void format_number(double value, char* out, int width, int decimals, int format) {
  format_in(value, out, width, decimals, format, 0);
}
