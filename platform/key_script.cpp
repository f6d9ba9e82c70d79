/*
 * Turns a key script into items, one per call: a key code, a request, the end, or an error with
 * its text. key_script_next tells plain bytes, UTF-8 sequences and braced names apart; a braced
 * name that is not one of its own three words goes to key_script_name, which tries the fixed
 * table, then the prefixes and last a raw hexadecimal code. Nothing is kept between calls: the
 * place in the script belongs to the caller's next_byte. An item's length lets the keyboard code
 * seek back over a key that was not taken.
 */
#include "platform/key_script.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace {

struct named_key { const char* name; uint16_t key; };
constexpr named_key fixed_names[] = {
    {"enter", 13}, {"esc", 27}, {"tab", 9}, {"shift-tab", 0x0F00}, {"backspace", 8},
    {"space", ' '}, {"up", 0x4800}, {"down", 0x5000}, {"left", 0x4B00}, {"right", 0x4D00},
    {"home", 0x4700}, {"end", 0x4F00}, {"pgup", 0x4900}, {"pgdn", 0x5100}, {"ins", 0x5200},
    {"del", 0x5300}, {"alt--", 0x8200}, {"alt-=", 0x8300}, {"ctrl-left", 0x7300},
    {"ctrl-right", 0x7400}, {"ctrl-home", 0x7700}, {"ctrl-end", 0x7500},
    {"ctrl-pgup", 0x8400}, {"ctrl-pgdn", 0x7600},
};

// Alt with a letter: the letter key's scan code, a..z.
constexpr uint8_t alt_letter_scan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// "f1".."f10" after a prefix: 0..9, else -1.
int function_number(const char* s) {
  // The tests stop at the first mismatch, so a string that ends early is not read past its
  // terminator.
  if (s[0] != 'f' || s[1] < '1' || s[1] > '9') return -1;
  if (s[2] == 0) return s[1] - '1';
  if (s[1] == '1' && s[2] == '0' && s[3] == 0) return 9;
  return -1;
}

int hex_value(const char* s) {
  int value = 0, digits = 0;
  for (; *s; s++, digits++) {
    char c = *s;
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    // Four digits at most keep the value within the 16 bits of a key; a fifth is refused even
    // after leading zeros.
    if (v < 0 || digits == 4) return -1;
    value = value * 16 + v;
  }
  return digits ? value : -1;
}

key_script_item make(int kind, uint16_t key, int length) {
  key_script_item item{};
  item.kind = kind, item.key = key, item.length = length;
  return item;
}

__attribute__((format(printf, 2, 3)))
key_script_item error(int length, const char* format, ...) {
  key_script_item item = make(script_error, 0, length);
  va_list args;
  va_start(args, format);
  vsnprintf(item.text, sizeof item.text, format, args);
  va_end(args);
  return item;
}

}  // namespace

int key_script_name(const char* name) {
  char s[24];
  size_t n = strlen(name);
  if (n >= sizeof s) return -1;
  // Up to and including n, so the terminator is copied too.
  for (size_t i = 0; i <= n; i++) s[i] = char(name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]);
  for (const named_key& k : fixed_names)
    if (strcmp(s, k.name) == 0) return k.key;
  int f = function_number(s);
  // "f3" gives 2 from function_number, hence 0x3B00 + 0x200 = 0x3D00.
  if (f >= 0) return 0x3B00 + f * 0x100;
  if (strncmp(s, "shift-", 6) == 0 && (f = function_number(s + 6)) >= 0) return 0x5400 + f * 0x100;
  if (strncmp(s, "ctrl-", 5) == 0) {
    if ((f = function_number(s + 5)) >= 0) return 0x5E00 + f * 0x100;
    if (s[5] >= 'a' && s[5] <= 'z' && s[6] == 0) return s[5] - 'a' + 1;
  }
  if (strncmp(s, "alt-", 4) == 0) {
    if ((f = function_number(s + 4)) >= 0) return 0x6800 + f * 0x100;
    char c = s[4];
    if (c && s[5] == 0) {
      if (c >= 'a' && c <= 'z') return alt_letter_scan[c - 'a'] << 8;
      // "alt-3" is 0x7800 + 0x200 = 0x7A00. The digit 0 comes after 9, as on the keyboard's top
      // row.
      if (c >= '1' && c <= '9') return 0x7800 + (c - '1') * 0x100;
      if (c == '0') return 0x8100;
    }
  }
  if (s[0] == '0' && s[1] == 'x') return hex_value(s + 2);
  return -1;
}

key_script_item key_script_next(int (*next_byte)(void*), void* context) {
  int c;
  do c = next_byte(context);
  while (c == '\n' || c == '\r');
  if (c < 0) return make(script_end, 0, 0);
  if (c != '{') {
    if (c < 0x80) return make(script_key, uint16_t(c), 1);
    // A UTF-8 character: its code page 437 code.
    int need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (need == 0) return error(1, "bad UTF-8 byte 0x%02X", c);
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C3 A9 gives
    // 3, then 3 * 64 + 0x29 = 0xE9.
    uint32_t cp = uint32_t(c) & (0x7Fu >> need);
    for (int i = 1; i < need; i++) {
      int b = next_byte(context);
      // The offending byte counts in the length because it has been consumed; at the end of the
      // script there is none.
      if (b < 0 || (b & 0xC0) != 0x80) return error(i + (b >= 0), "bad UTF-8 sequence");
      cp = (cp << 6) | uint32_t(b & 0x3F);
    }
    int code = cp437_from_unicode(cp);
    if (code < 0) return error(need, "U+%04X is not in code page 437", unsigned(cp));
    return make(script_key, uint16_t(code), need);
  }
  char name[24];
  int n = 0, length = 1;
  for (;;) {
    c = next_byte(context);
    if (c >= 0) length++;
    // Only directly after the opening brace; later in a name "{" is an ordinary character.
    if (c == '{' && n == 0) return make(script_key, '{', length);
    if (c < 0 || c == '\n' || c == '\r') {
      name[n] = 0;
      return error(length, "unterminated {%s", name);
    }
    if (c == '}') break;
    // Tested after "}", so a name of 23 characters still passes and the terminator has room.
    if (n == int(sizeof name) - 1) {
      name[n] = 0;
      return error(length, "unknown key {%s...", name);
    }
    name[n++] = char(c);
  }
  name[n] = 0;
  // The three words below are compared in lower case; key_script_name folds only its own copy.
  for (int i = 0; i < n; i++)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = char(name[i] + 32);
  if (strcmp(name, "dump") == 0) return make(script_dump, 0, length);
  if (strcmp(name, "prtsc") == 0) return make(script_prtsc, 0, length);
  if (strcmp(name, "idle") == 0) return make(script_idle, 0, length);
  int key = key_script_name(name);
  if (key < 0) return error(length, "unknown key {%s}", name);
  return make(script_key, uint16_t(key), length);
}
