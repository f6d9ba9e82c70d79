// The restart state line: formprint's state packed into one command-line word of at most
// 74 characters, built before formprint ends for a program run and read back when the
// launcher starts it again.
#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "formprint/formprint.h"
#include "platform/platform.h"

// Writes and reads a line of nine '~'-separated sections, most at fixed widths. The inner
// functions take their data as arguments, return 0 on failure and leave a message in why; the
// wrappers further down apply them to the shared st, pr and stateline and pass a failure to
// error(). build_stateline() formats and then checks its own result, while get_stateline_data()
// checks, parses and then lets the environment switches override what was read. The key macro
// section is not parsed into the state: replay_key_macro() turns it into key presses.
PrintState st;
PrintRun pr;
char stateline[128];

// 73 characters with the two-key macro "A1"; a three-key macro makes 74. The last section must
// equal stateline_version, or check_stateline() rejects the default.
const char default_stateline_a[] =
    "F~A1~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";
const char default_stateline_c[] =
    "F~C1~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";

namespace {

constexpr char stateline_version[] = "4";

// Returns 0 so that a caller can report and leave in one statement. The format takes exactly one
// %s; a fixed message is itself passed as line.
int fail(char* why, size_t size, const char* format, const char* line) {
  snprintf(why, size, format, line);
  return 0;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2x" of the original, but both characters must be hex digits: a spoiled command line
// must not put an out-of-range printer or block number into the state.
int read_hex(const char* p, int* value) {
  // The second character is read only when the first is a hex digit, so a string ending at p[0] is
  // not read past its end.
  int hi = hex_digit(p[0]), lo = hi < 0 ? -1 : hex_digit(p[1]);
  if (hi < 0 || lo < 0) return 0;
  *value = hi * 16 + lo;
  return 1;
}

int flag_of(char c, bool* out) {
  if (c != 'T' && c != 'F') return 0;
  *out = c == 'T';
  return 1;
}

}  // namespace

void reset_print_state(PrintState* s, PrintRun* r) {
  *s = PrintState{'F', 'N', 'F', 'N', 'N', 1};
  *r = PrintRun{};
  // The selection is filled to its last byte and has no closing zero, which is why
  // format_stateline() prints it with a length limit.
  memset(r->selection, '@', sizeof r->selection);
}

// Needs room for three characters: 48 gives "30" and the zero. Outside 0 to 255 nothing is
// written, since a wider number would shift the fixed positions.
int hex_of(int value, char* out) {
  if (value < 0 || value > 255) return 0;
  snprintf(out, 3, "%02X", unsigned(value));
  return 1;
}

int check_stateline(const char* line, char* why, size_t size) {
  if (strlen(line) > size_t(stateline_max)) return fail(why, size, "%s", "ck_stateline() oversized");
  for (const char* p = line; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    // A blank would split the line into two command-line arguments. The unsigned type lets
    // characters above 127 pass.
    if (c < 33 || c == 127) return fail(why, size, "ck_stateline() bad char/s <%s>", line);
  }
  // Such a line passes on length and characters alone, without a look at its sections or version.
  if (line[0] == 'K') return 1;
  const char* p = line;
  // Steps past eight '~', which leaves p at the version. A stray '~' in an earlier section moves p
  // too early, and the comparison below then fails.
  for (int n = 0; n < 8; n++) {
    p = strchr(p, '~');
    if (!p) {
      snprintf(why, size, "ck_stateline # of %c <%s>", '~', line);
      return 0;
    }
    p++;
  }
  if (strcmp(p, stateline_version) != 0) return fail(why, size, "ck_stateline() bad ver <%s>", line);
  return 1;
}

// Fills out only on success, but the menu defaults below are stored in r even when a later step
// fails. The menu number itself is not written into the line.
int format_stateline(char function, const PrintState& s, PrintRun* r, char* out, char* why,
                     size_t size) {
  // The menu not in use gets fixed values: from menu 1, copy '1' and page 48 come out as "130" in
  // the fourth section.
  if (s.menu == 1) {
    r->menu2_copy = '1';
    r->menu2_page = 48;
  } else if (s.menu == 2) {
    r->menu1_copy = '1';
  } else {
    return fail(why, size, "%s", "build_stateline() st.menu bad");
  }
  const int hex_values[] = {r->carried, r->prtline, r->cur_printer, r->cur_block,
                            r->cur_command, r->dev_block, r->dev_command, r->menu2_page,
                            r->loop_count, r->block_copies_left, r->resume_block};
  char h[11][3];
  for (int i = 0; i < 11; i++)
    if (!hex_of(hex_values[i], h[i])) return fail(why, size, "%s", "to_hex()");
  char macro[4] = {r->cur_item, 0, 0, 0};
  // Menu 2 needs Enter between the item and the copies key: item 'A' and key '1' give "A^1",
  // against "A1" from menu 1.
  if (s.menu == 2) macro[1] = '^';
  macro[strlen(macro)] = r->copies_key;
  char text[200];
  snprintf(text, sizeof text,
           "%c~%s~%s%s%c%c%c%c%s%c%c%s%s%s%s~%c~%c%s~%c%s%s%s~%c%c~%c%c%.26s~%s", function, macro,
           h[0], h[1], s.order_f, r->infinite_f, r->default_copies, s.stage_f, h[2],
           r->align_pending ? 'T' : 'F', r->config_check, h[3], h[4], h[5], h[6], r->menu1_copy,
           r->menu2_copy, h[7], r->loop_flag, h[8], h[9], h[10], r->debug ? 'T' : 'F',
           r->trace ? 'T' : 'F', char('0' + r->spage_index), char('0' + r->spage_screen),
           r->selection, stateline_version);
  if (strlen(text) > size_t(stateline_max)) return fail(why, size, "%s", "ck_stateline() oversized");
  memcpy(out, text, strlen(text) + 1);
  return 1;
}

// Restores only the fields the line carries; the others, such as menu and queue_f, keep the
// caller's values.
int parse_stateline(const char* line, PrintState* s, PrintRun* r, char* why, size_t size) {
  if (!check_stateline(line, why, size)) return 0;
  const char* bad = "get_stateline_data() bad <%s>";
  const char* p = strchr(line, '~');                 // section 1, the key macro
  if (!p || !(p = strchr(p + 1, '~'))) return fail(why, size, bad, line);
  p++;                                               // section 2 at fixed positions
  // Guarantees that the fixed offsets up to p[19] lie inside the string.
  if (strnlen(p, 20) < 20) return fail(why, size, bad, line);
  int v[7];
  // Offsets of the two-digit hex numbers; the gaps at 4 to 7 and 10 to 11 hold single characters.
  // In the default line, offset 8 holds "01", printer 1.
  const int at[7] = {0, 2, 8, 12, 14, 16, 18};
  for (int i = 0; i < 7; i++)
    if (!read_hex(p + at[i], &v[i])) return fail(why, size, bad, line);
  bool align = false;
  if (!flag_of(p[10], &align) || v[2] < 1 || v[2] > 5) return fail(why, size, bad, line);
  // Work goes on in copies, stored back only after the last check, so a bad line leaves the
  // caller's state untouched.
  PrintRun n = *r;
  PrintState t = *s;
  n.carried = v[0];
  n.prtline = v[1];
  t.order_f = p[4];
  n.infinite_f = p[5];
  n.default_copies = p[6];
  t.stage_f = p[7];
  n.cur_printer = v[2];
  n.align_pending = align;
  n.config_check = p[11];
  n.cur_block = v[3];
  n.cur_command = v[4];
  n.dev_block = v[5];
  n.dev_command = v[6];
  p += 20;
  // Sections 3 to 7, each introduced by '~'.
  const int widths[5] = {1, 3, 7, 2, 28};
  const char* sec[5];
  for (int i = 0; i < 5; i++) {
    // The width is checked before p moves on, so neither the step nor later reads through sec can
    // pass the end of the line.
    if (*p != '~' || strnlen(p + 1, size_t(widths[i])) < size_t(widths[i]))
      return fail(why, size, bad, line);
    sec[i] = p + 1;
    p += 1 + widths[i];
  }
  if (*p != '~') return fail(why, size, bad, line);
  int page = 0, loop[3];
  bool looping = false, debug = false, trace = false;
  // Sections are decoded in full before being stored: "130" gives copy '1' and page 0x30, which is
  // 48.
  if (!read_hex(sec[1] + 1, &page) || !flag_of(sec[2][0], &looping) ||
      !read_hex(sec[2] + 1, &loop[0]) || !read_hex(sec[2] + 3, &loop[1]) ||
      !read_hex(sec[2] + 5, &loop[2]) || !flag_of(sec[3][0], &debug) ||
      !flag_of(sec[3][1], &trace) || (sec[4][0] != '0' && sec[4][0] != '1') ||
      sec[4][1] < '1' || sec[4][1] > '9')
    return fail(why, size, bad, line);
  n.menu1_copy = sec[0][0];
  n.menu2_copy = sec[1][0];
  n.menu2_page = page;
  n.loop_flag = sec[2][0];
  n.loop_count = loop[0];
  n.block_copies_left = loop[1];
  n.resume_block = loop[2];
  n.debug = debug;
  n.trace = trace;
  n.spage_index = sec[4][0] - '0';
  n.spage_screen = sec[4][1] - '0';
  memcpy(n.selection, sec[4] + 2, sizeof n.selection);
  *r = n;
  *s = t;
  return 1;
}

// --- Through the error box -----------------------------------------------------------------

void to_hex(int value, char* out) {
  if (!hex_of(value, out)) error("to_hex()");
}

void ck_stateline(void) {
  // Shown before the check, so that a trace includes a line that is about to be refused.
  if (pr.trace) warning("--SL %s", stateline);
  char why[160];
  if (!check_stateline(stateline, why, sizeof why)) error("%s", why);
}

void build_stateline(char function) {
  char why[160];
  if (!format_stateline(function, st, &pr, stateline, why, sizeof why)) error("%s", why);
  ck_stateline();
}

// Turns lower-case flags into their capitals, so 'n' becomes 'N', and leaves other characters
// alone; copies_f is set outright.
void lift_locks(void) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
  st.stage_f = up(st.stage_f);
  st.queue_f = up(st.queue_f);
  st.order_f = up(st.order_f);
  st.spawn_f = up(st.spawn_f);
  st.copies_f = 'N';
}

// The second debug switch: its name is kept complemented so that it does not show in
// the program file.
int hidden_debug_switch(void) {
  static const unsigned char hidden[] = {0xB9, 0xAF, 0xBB, 0xBA, 0xBD, 0xAA, 0xB8};
  char name[8];
  for (int i = 0; i < 7; i++) name[i] = char(~hidden[i]);
  name[7] = 0;
  return plat_getenv(name) != nullptr;
}

// Only the presence of a variable counts, not its value.
int debug_requested(void) { return plat_getenv("DIAG_MODE") != nullptr || hidden_debug_switch(); }

void get_stateline_data(void) {
  ck_stateline();
  char why[160];
  if (!parse_stateline(stateline, &st, &pr, why, sizeof why)) error("%s", why);
  // Must follow the parse, which would otherwise overwrite debug, trace, stage_f and order_f with
  // the values from the line.
  if (debug_requested()) {
    pr.debug = pr.trace = true;
    lift_locks();
  }
}

// Pushes the keys from last to first: "A^1" is pushed as '1', Enter, 'A'. Without a second '~' the
// macro runs to the end of the line.
void replay_key_macro(const char* line) {
  const char* start = strchr(line, '~');
  if (!start) return;
  start++;
  const char* end = strchr(start, '~');
  if (!end) end = start + strlen(start);
  for (const char* p = end; p > start;) {
    char c = *--p;
    push_key(c == '^' ? uint16_t(key_enter) : uint16_t(static_cast<unsigned char>(c)));
  }
}

int restart_command(char* out, size_t size, const char* name, const char* line, const char* held) {
  int n = snprintf(out, size, "formprint.exe %s %s %s", name, line, held);
  // snprintf() returns the length the full text needs, so a cut-off command is refused too. The
  // fixed text takes 16 of the 124 characters; a 74-character line leaves 34 for name and held
  // together.
  return n >= 0 && n <= 124 && size_t(n) < size;
}
