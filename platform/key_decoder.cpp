#include "platform/key_decoder.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace {

constexpr uint8_t esc = 0x1B;
constexpr uint32_t no_key = 0;
constexpr uint32_t nul_key = 0x20000;   // Ctrl-Space: the fallback prefix
constexpr uint32_t paste_begins = 0x30000, paste_ends = 0x30001;   // ESC [ 200 ~, 201 ~

enum base_key {
  base_none, base_up, base_down, base_right, base_left, base_home, base_end, base_pgup,
  base_pgdn, base_ins, base_del, base_back_tab,
  base_f1,   // F1..F12 are base_f1 + 0..11
};
constexpr int base_f11 = base_f1 + 10, base_f12 = base_f1 + 11;

constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

// Alt with a letter: the letter key's scan code, a..z.
constexpr uint8_t alt_letter_scan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Cursor and editing keys, base_up..base_del: plain code and Ctrl code (0: none the
// programs can receive).
struct cursor_code { uint16_t plain, ctrl; };
constexpr cursor_code cursor_codes[] = {
    {0x4800, 0},      {0x5000, 0},      {0x4D00, 0x7400}, {0x4B00, 0x7300},
    {0x4700, 0x7700}, {0x4F00, 0x7500}, {0x4900, 0x8400}, {0x5100, 0x7600},
    {0x5200, 0},      {0x5300, 0}};

// What one sequence stands for: a key with modifiers, or a ready code (characters,
// keypad keys, nothing).
struct seq_key { int base; int mods; uint32_t code; };

seq_key key_of(int base, int mods) { return {base, mods, no_key}; }
seq_key code_of(uint32_t code) { return {base_none, 0, code}; }

// Alt goes before Ctrl before Shift; Shift alone on a cursor or editing key is the
// plain key, as on the PC keyboard.
uint32_t key_code(const seq_key& k) {
  int base = k.base, mods = k.mods;
  if (base == base_none) return k.code;
  if (base == base_back_tab) return 0x0F00;
  if (base >= base_f1) {
    uint32_t n = uint32_t(base - base_f1);
    if (base == base_f12) return mods ? no_key : decoded_print_screen;
    if (base == base_f11) return no_key;
    if (mods & mod_alt) return 0x6800 + n * 0x100;
    if (mods & mod_ctrl) return 0x5E00 + n * 0x100;
    if (mods & mod_shift) return 0x5400 + n * 0x100;
    return 0x3B00 + n * 0x100;
  }
  const cursor_code& c = cursor_codes[base - base_up];
  if (mods & mod_alt) return no_key;
  if (mods & mod_ctrl) return c.ctrl;
  return c.plain;
}

// xterm's modifier parameter: m - 1 holds Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as Alt).
int modifier_bits(int m) {
  if (m < 2) return 0;
  int b = m - 1, mods = 0;
  if (b & 1) mods |= mod_shift;
  if (b & (2 | 8)) mods |= mod_alt;
  if (b & 4) mods |= mod_ctrl;
  return mods;
}

int linux_mods(const key_decoder* d) {
  if (d->flavour != key_flavour_linux || !d->shift_state) return 0;
  int state = d->shift_state(), mods = 0;
  if (state & linux_state_shift) mods |= mod_shift;
  if (state & linux_state_ctrl) mods |= mod_ctrl;
  if (state & linux_state_alt) mods |= mod_alt;
  return mods;
}

uint32_t alt_char_code(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint32_t(alt_letter_scan[c - 'a']) << 8;
  if (c >= 'A' && c <= 'Z') return uint32_t(alt_letter_scan[c - 'A']) << 8;
  if (c >= '1' && c <= '9') return 0x7800 + uint32_t(c - '1') * 0x100;
  if (c == '0') return 0x8100;
  if (c == '-') return 0x8200;
  if (c == '=') return 0x8300;
  return no_key;   // Alt with other punctuation: no key of the programs
}

// The number of a "CSI n ~" key. Numbers 23 and 24 are F11 and F12 to xterm but
// Shift-F1 and Shift-F2 to rxvt and the Linux console (where the kernel's shift state
// tells them apart); 25..34 are Shift-F3..Shift-F10 everywhere.
seq_key tilde_key(int number, int flavour, int mods) {
  switch (number) {
    case 1: case 7: return key_of(base_home, mods);
    case 4: case 8: return key_of(base_end, mods);
    case 2: return key_of(base_ins, mods);
    case 3: return key_of(base_del, mods);
    case 5: return key_of(base_pgup, mods);
    case 6: return key_of(base_pgdn, mods);
    case 11: case 12: case 13: case 14: case 15:
      return key_of(base_f1 + number - 11, mods);
    case 17: case 18: case 19: case 20: case 21:
      return key_of(base_f1 + 5 + number - 17, mods);
    case 23: case 24:
      if (flavour == key_flavour_rxvt ||
          (flavour == key_flavour_linux && (mods & mod_shift)))
        return key_of(base_f1 + number - 23, mods | mod_shift);
      return key_of(number == 23 ? base_f11 : base_f12, mods);
    case 25: case 26: return key_of(base_f1 + 2 + number - 25, mods | mod_shift);
    case 28: case 29: return key_of(base_f1 + 4 + number - 28, mods | mod_shift);
    case 31: case 32: case 33: case 34:
      return key_of(base_f1 + 6 + number - 31, mods | mod_shift);
    case 200: return code_of(paste_begins);
    case 201: return code_of(paste_ends);
    default: return code_of(no_key);
  }
}

// Numeric parameters of a sequence body ("1;5"); ':' sub-parameters are skipped.
// Returns how many; -1 for a private marker or an intermediate byte.
int parse_params(const uint8_t* s, int n, int* values, int max) {
  int count = 0, have = 0, value = 0, skipping = 0;
  for (int i = 0; i < n; i++) {
    uint8_t c = s[i];
    if (c >= '0' && c <= '9') {
      if (!skipping && value < 10000) value = value * 10 + (c - '0');
      have = 1;
    } else if (c == ';') {
      if (count < max) values[count] = value;
      count++;
      value = 0, have = 0, skipping = 0;
    } else if (c == ':') {
      skipping = 1;
    } else {
      return -1;   // '<', '=', '>', '?' or an intermediate byte: not a key
    }
  }
  if (have || count > 0) {
    if (count < max) values[count] = value;
    count++;
  }
  return count < max ? count : max;
}

seq_key csi_key(const key_decoder* d, const uint8_t* body, int n, uint8_t final) {
  int values[4] = {0, 0, 0, 0};
  int count = parse_params(body, n, values, 4);
  if (count < 0) return code_of(no_key);
  int mods = count >= 2 ? modifier_bits(values[1]) : linux_mods(d);
  int number = count >= 1 ? values[0] : 0;
  switch (final) {
    case 'A': return key_of(base_up, mods);
    case 'B': return key_of(base_down, mods);
    case 'C': return key_of(base_right, mods);
    case 'D': return key_of(base_left, mods);
    case 'H': return key_of(base_home, mods);
    case 'F': return key_of(base_end, mods);
    case 'P': case 'Q': case 'R': case 'S': return key_of(base_f1 + final - 'P', mods);
    case 'Z': return key_of(base_back_tab, 0);
    case 'a': return key_of(base_up, mod_shift);      // rxvt Shift-arrows
    case 'b': return key_of(base_down, mod_shift);
    case 'c': return key_of(base_right, mod_shift);
    case 'd': return key_of(base_left, mod_shift);
    case '~': return tilde_key(number, d->flavour, mods);
    case '^': return tilde_key(number, d->flavour, mods | mod_ctrl);               // rxvt
    case '$': return tilde_key(number, d->flavour, mods | mod_shift);              // rxvt
    case '@': return tilde_key(number, d->flavour, mods | mod_ctrl | mod_shift);   // rxvt
    default: return code_of(no_key);
  }
}

seq_key ss3_key(const key_decoder* d, const uint8_t* body, int n, uint8_t final) {
  int values[4] = {0, 0, 0, 0};
  int count = parse_params(body, n, values, 4);
  if (count < 0) return code_of(no_key);
  // "ESC O 1;5P" and the older "ESC O 5P" both carry the modifier last.
  int mods = count >= 1 ? modifier_bits(values[count - 1]) : linux_mods(d);
  switch (final) {
    case 'A': return key_of(base_up, mods);
    case 'B': return key_of(base_down, mods);
    case 'C': return key_of(base_right, mods);
    case 'D': return key_of(base_left, mods);
    case 'H': return key_of(base_home, mods);
    case 'F': return key_of(base_end, mods);
    case 'P': case 'Q': case 'R': case 'S': return key_of(base_f1 + final - 'P', mods);
    case 'c': return key_of(base_right, mod_ctrl);   // rxvt Ctrl-arrows
    case 'd': return key_of(base_left, mod_ctrl);
    case 'M': return code_of(13);                    // keypad in application mode
    case 'X': return code_of('=');
    default:
      if (final >= 'j' && final <= 'y') return code_of(uint32_t("*+,-./0123456789"[final - 'j']));
      return code_of(no_key);
  }
}

enum { seq_more, seq_done, seq_resolve, seq_drop };
// seq_resolve: pending[0, split) is complete as at a pause, the rest is fed again;
// seq_drop: pending[0, split) is dropped, the rest is fed again.
struct parse_result { int status; seq_key key; int split; };

parse_result more() { return {seq_more, code_of(no_key), 0}; }
parse_result done(seq_key k) { return {seq_done, k, 0}; }
parse_result resolve(int split) { return {seq_resolve, code_of(no_key), split}; }
parse_result drop(int split) { return {seq_drop, code_of(no_key), split}; }

int utf8_length(uint8_t lead) { return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

parse_result parse_utf8(const uint8_t* s, int n) {
  if ((s[n - 1] & 0xC0) != 0x80) return drop(n - 1);
  int need = utf8_length(s[0]);
  if (n < need) return more();
  uint32_t cp = s[0] & (0x7F >> need);
  for (int i = 1; i < need; i++) cp = (cp << 6) | (s[i] & 0x3F);
  static constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return done(code_of(no_key));
  int c = cp437_from_unicode(cp);
  return done(code_of(c < 0 ? no_key : uint32_t(c)));
}

// s[0] is ESC and n >= 2.
parse_result parse_escape(const key_decoder* d, const uint8_t* s, int n) {
  uint8_t c1 = s[1], last = s[n - 1];
  if (n == 2) {
    if (c1 == esc) return d->flavour == key_flavour_rxvt ? more() : resolve(1);
    if (c1 == '[' || c1 == 'O') return more();
    if (c1 == '\t') return done(key_of(base_back_tab, 0));
    if (c1 >= 0x80) return drop(1);   // Alt with a non-ASCII character: the character
    if (c1 < 0x20 || c1 == 0x7F) return done(code_of(no_key));   // Alt-Enter and such
    return done(code_of(alt_char_code(c1)));
  }
  if (c1 == esc) {
    // rxvt sends Alt with a function or cursor key as ESC and the key's sequence;
    // elsewhere ESC ESC is Esc typed just before another key.
    if (s[2] != '[' && s[2] != 'O') return resolve(1);
    parse_result inner = parse_escape(d, s + 1, n - 1);
    if (inner.status == seq_done) {
      if (inner.key.base != base_none) inner.key.mods |= mod_alt;
      else inner.key.code = no_key;
    } else if (inner.status != seq_more) {
      inner.split += 1;
    }
    return inner;
  }
  if (c1 == 'O') {
    if ((last >= '0' && last <= '9') || last == ';') return more();
    if (last >= 0x40 && last <= 0x7E) return done(ss3_key(d, s + 2, n - 3, last));
    return resolve(n - 1);   // ESC O then something else: Alt-O was typed
  }
  // CSI.
  if (s[2] == '[') {   // the Linux console's F1..F5: ESC [ [ A..E
    if (n == 3) return more();
    if (last >= 'A' && last <= 'E') return done(key_of(base_f1 + last - 'A', linux_mods(d)));
    if (last >= 0x20 && last <= 0x7E) return done(code_of(no_key));
    return resolve(n - 1);
  }
  if (last == '$' || (last >= 0x40 && last <= 0x7E))
    return done(csi_key(d, s + 2, n - 3, last));
  if (last >= 0x20 && last <= 0x3F) return more();
  return resolve(n - 1);   // broken off by a control byte: drop it, keep the byte
}

void deliver(key_decoder* d, uint32_t key);

// What pending bytes mean when no more come: a lone ESC is Esc, ESC O is Alt-O,
// ESC ESC is Esc twice; anything else unfinished is dropped.
void deliver_resolved(key_decoder* d, const uint8_t* s, int n) {
  if (n <= 0 || s[0] != esc) return;
  if (n == 1) {
    deliver(d, 27);
  } else if (s[1] == esc) {
    deliver(d, 27);
    deliver_resolved(d, s + 1, n - 1);
  } else if (n == 2 && s[1] == 'O') {
    deliver(d, 0x1800);
  }
}

void emit_key(key_decoder* d, uint32_t key) {
  if (key != no_key) d->emit(d->context, key);
}

void deliver(key_decoder* d, uint32_t key) {
  if (key == no_key) return;
  if (key == paste_begins || key == paste_ends) {
    d->pasting = key == paste_begins;
    d->prefix = 0;
    d->paste_cr = 0;
    return;
  }
  if (d->prefix) {
    int mods = d->prefix >> 1;
    d->prefix = 0;
    if (key == 's' || key == 'S') d->prefix = 1 | ((mods | mod_shift) << 1);
    else if (key == 'c' || key == 'C') d->prefix = 1 | ((mods | mod_ctrl) << 1);
    else if (key == 'a' || key == 'A') d->prefix = 1 | ((mods | mod_alt) << 1);
    else if (key >= '1' && key <= '9') emit_key(d, key_code(key_of(base_f1 + int(key - '1'), mods)));
    else if (key == '0') emit_key(d, key_code(key_of(base_f1 + 9, mods)));
    else if (key >= 0x7800 && key <= 0x8100)
      emit_key(d, key_code(key_of(base_f1 + int((key >> 8) - 0x78), mods | mod_alt)));
    else if (key == 'p' || key == 'P') emit_key(d, decoded_print_screen);
    return;   // anything else cancels the prefix
  }
  if (key == nul_key) {
    d->prefix = 1;
    return;
  }
  emit_key(d, key);
}

void feed_byte(key_decoder* d, uint8_t b) {
  if (d->discarding) {
    if (b == '$' || (b >= 0x40 && b <= 0x7E)) {
      d->discarding = 0;
      return;
    }
    if (b >= 0x20 && b <= 0x3F) return;
    d->discarding = 0;   // a control byte ends it and counts again
  }
  if (d->pending_length == 0 && d->pasting && b != esc) {
    int after_cr = d->paste_cr;
    d->paste_cr = b == '\r';
    if (b == '\r' || (b == '\n' && !after_cr)) deliver(d, 13);
    else if (b == '\t') deliver(d, ' ');
    else if (b >= 0x20 && b < 0x7F) deliver(d, b);
    else if (b >= 0xC2 && b <= 0xF4) d->pending[d->pending_length++] = b;
    return;   // other control bytes are no typing
  }
  if (d->pending_length == 0) {
    if (b == esc || (b >= 0xC2 && b <= 0xF4)) {
      d->pending[0] = b;
      d->pending_length = 1;
    } else if (b < 0x80) {
      deliver(d, b == 0x7F ? 8 : b == 0 ? nul_key : b);
    }   // other bytes above 0x7F are not UTF-8 leads: dropped
    return;
  }
  d->pending[d->pending_length++] = b;
  int n = d->pending_length;
  parse_result r = d->pending[0] == esc ? parse_escape(d, d->pending, n)
                                        : parse_utf8(d->pending, n);
  if (r.status == seq_more) {
    if (n == int(sizeof d->pending)) {   // longer than any key: drop it whole
      d->pending_length = 0;
      d->discarding = 1;
    }
    return;
  }
  uint8_t copy[sizeof d->pending];
  memcpy(copy, d->pending, size_t(n));
  d->pending_length = 0;
  if (r.status == seq_done) {
    deliver(d, key_code(r.key));
    return;
  }
  if (r.status == seq_resolve) deliver_resolved(d, copy, r.split);
  for (int i = r.split; i < n; i++) feed_byte(d, copy[i]);
}

}  // namespace

void key_decoder_init(key_decoder* d, int flavour, int esc_delay_ms,
                      void (*emit)(void* context, uint32_t key), void* context) {
  memset(d, 0, sizeof *d);
  d->flavour = flavour;
  d->esc_delay_ms = esc_delay_ms;
  d->emit = emit;
  d->context = context;
}

void key_decoder_feed(key_decoder* d, const uint8_t* bytes, int count) {
  for (int i = 0; i < count; i++) feed_byte(d, bytes[i]);
}

int key_decoder_wait_ms(const key_decoder* d) {
  int longer = d->esc_delay_ms > sequence_delay_min_ms ? d->esc_delay_ms : sequence_delay_min_ms;
  if (d->discarding) return longer;
  if (d->pending_length == 0) return -1;
  const uint8_t* s = d->pending;
  int n = d->pending_length;
  // Only a lone ESC and ESC O can be keys of their own; they wait the Esc delay.
  if (s[0] == esc && (n == 1 || (n == 2 && (s[1] == 'O' || s[1] == esc)))) return d->esc_delay_ms;
  return longer;
}

void key_decoder_timeout(key_decoder* d) {
  uint8_t copy[sizeof d->pending];
  int n = d->pending_length;
  memcpy(copy, d->pending, size_t(n));
  d->pending_length = 0;
  d->discarding = 0;
  deliver_resolved(d, copy, n);
}

int key_flavour_from_term(const char* term) {
  if (!term) return key_flavour_xterm;
  if (strncmp(term, "linux", 5) == 0) return key_flavour_linux;
  if (strncmp(term, "rxvt", 4) == 0 || strncmp(term, "Eterm", 5) == 0) return key_flavour_rxvt;
  return key_flavour_xterm;
}

int esc_delay_from_env(const char* value) {
  if (!value || !*value) return esc_delay_default_ms;
  char* end = nullptr;
  long ms = strtol(value, &end, 10);
  if (*end || ms < 0) return esc_delay_default_ms;
  return ms > 10000 ? 10000 : int(ms);
}
