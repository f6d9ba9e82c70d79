/*
 * Classifies characters by fixed ASCII ranges and trims, cuts or checks NUL-terminated strings
 * without allocating, each edit being made in the caller's own buffer.
 */
#include "console/strings.h"

#include <cstring>
#include <strings.h>

int char_upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int char_lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
int is_printable(int c) { return c >= 32 && c <= 126; }
int is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int is_digit(int c) { return c >= '0' && c <= '9'; }
int is_ascii(int c) { return c >= 0 && c <= 127; }
int is_blank(int c) { return c == '\t' || c == '\n' || c == ' '; }

const char* skip_blanks(const char* text) {
  while (is_blank(*text)) ++text;
  return text;
}

char* skip_blanks(char* text) {
  while (is_blank(*text)) ++text;
  return text;
}

void trim_right(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && (is_blank(text[length - 1]) || text[length - 1] == '\r')) --length;
  // A string of blanks alone gets here with length 0 and becomes empty.
  text[length] = '\0';
}

char* cut_at_dot(char* text) {
  char* dot = std::strchr(text, '.');
  if (dot != nullptr) *dot = '\0';
  return dot;
}

int is_dos_device_name(const char* name) {
  static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1",  "COM2", "COM3",
                                        "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$", nullptr};
  const char* last = name;
  for (const char* s = name; *s; s++)
    if (*s == '\\' || *s == '/' || *s == ':') last = s + 1;
  // The length must match as well as the letters: C:\con.txt leaves last at con.txt with n = 3 and
  // matches CON, while CONSOLE gives n = 7 and matches nothing.
  size_t n = strcspn(last, ".");
  for (int d = 0; devices[d]; d++)
    if (strlen(devices[d]) == n && strncasecmp(last, devices[d], n) == 0) return 1;
  return 0;
}
