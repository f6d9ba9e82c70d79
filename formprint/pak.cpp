// PAK print scripts: line reader, token parser, version check, loader and block order.
#include <cstdio>
#include <cstring>

#include <string>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/strings.h"
#include "console/save_retry.h"
#include "console/session_block.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/pak.h"
#include "formprint/tokens.h"
#include "platform/dos_files.h"

// A block with an empty title ends the list. The extra last entry is cleared with the rest and
// never filled, so the end stays in place even when pak_blocks_max blocks are loaded.
PakBlock pak_blocks[pak_blocks_max + 1];
char pak_file_name[80];

// The null pointer ends the list for both loops over it. pak_check_version compares the script's
// text in upper case, so letters in an entry must be capitals.
const char* const pak_versions[] = {"??????", "071387", "091687", "092687",
                                    "100787", "110787", "120188", nullptr};
const char pak_print_version[] = "120188";

namespace {

// Indexed by the pm_ message numbers, so the order here must follow that enumeration.
constexpr const char* messages[pm_count] = {
    "Premature end of file", "Wrong line type", "Line to long", "Syntax bad",
    "Token type conflict with line type", "Premature end of line",
    "Expected end of data block", "PAK copies out of range", "Too many PAK blocks",
    "Too many commands in PAK block", "PAK Type A line # of agrs wrong",
    "Number value out of range", "Too many number tokens", "Wrong number of number tokens",
    "Need version line", "Wrong file version", "No find ?0.PAK or ?-A.PAK",
    "To many printers defined", "Modifier on invalid line type",
    "Line type modifier out of range",
};
constexpr const char* run_messages[prm_count] = {
    "Bad I line", "propak() Wrong line type", "Label missing", "Bad J line",
};

// Types are case-sensitive. A line whose type is missing here is skipped as a comment, so a new
// command has to be added here and in command_types, and in modifier_types if it may carry
// modifiers.
constexpr char known_types[] = "VTHN*:GLIJPACXBDEKSWZOR{";
constexpr char modifier_types[] = "ABCDEKOPRSWZ{";
constexpr char command_types[] = ":ABCDEGIJKLOPRSWXZ{";
// The head reader stops at the first line of one of these.
constexpr char head_types[] = "*:ABCDEGHIJKLNOPRSTVWXZ{";

// Zero is ruled out first because strchr also finds the terminating NUL, which would make 0 a
// member of every set.
int in_set(const char* set, int c) { return c && strchr(set, c) != nullptr; }

// Keeps the message for errmsg and returns 0, so a parser can leave with one return statement.
int fail(PakReader* r, int message) {
  r->message = message;
  return 0;
}

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char_upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number token at p (a digit): its value, or -1 for "Syntax bad". Ends p at the blank.
long number_token(const char** p) {
  // A first pass checks the whole token and looks for H or X, since an H at the end decides how
  // the digits before it are read. Thus 27, 1BH and 0x1B all give 27; in the last, the X counts as
  // a zero digit.
  const char* s = *p;
  const char* e = s;
  int has_h = 0, has_x = 0;
  // Only a blank or the line's end closes a number, so one that runs straight into a quote is
  // refused.
  while (*e && *e != ' ') {
    int u = char_upper(*e);
    if (u == 'H') has_h = 1;
    else if (u == 'X') has_x = 1;
    else if (hex_value(u) < 0) return -1;
    e++;
  }
  unsigned long v = 0;   // wraps like the 16-bit original rather than overflowing
  if (has_h) {
    for (const char* q = s; q < e && char_upper(*q) != 'H'; q++)
      if (char_upper(*q) != 'X') v = (v * 16 + unsigned(hex_value(*q))) & 0xFFFFFFu;
      else v = (v * 16) & 0xFFFFFFu;
  } else if (has_x) {
    for (const char* q = s; q < e; q++)
      v = (v * 16 + unsigned(char_upper(*q) == 'X' ? 0 : hex_value(*q))) & 0xFFFFFFu;
  } else {
    for (const char* q = s; q < e && *q >= '0' && *q <= '9'; q++)
      v = (v * 10 + unsigned(*q - '0')) & 0xFFFFFFu;
  }
  *p = e;
  // Only the low 16 bits remain: 70000 becomes 4464. The result is never negative, which keeps -1
  // free as the error value.
  return long(v & 0xFFFF);
}

enum token_kind { tk_number, tk_char, tk_string };

// Tokenises the argument text for A, C, P, X, I, J and N lines.
int tokenise(PakReader* r, int type, const char* s, PakLine* line) {
  char* out = line->text;
  int n = 0;
  const int room = pak_text_size - 2;   // the type character and the NUL
  int strings = 0;
  for (;;) {
    s = skip_blanks(s);
    if (!*s) break;
    int kind;
    char bytes[pak_text_size];
    int count = 0;
    long value = 0;
    if (*s >= '0' && *s <= '9') {
      kind = tk_number;
      value = number_token(&s);
      if (value < 0) return fail(r, pm_syntax_bad);
    } else if (*s == '\'') {
      kind = tk_char;
      // Two quotes are a character token with its character missing, like a quote at
      // the line's end; three are the quote character itself.
      if (!s[1] || (s[1] == '\'' && s[2] != '\'')) return fail(r, pm_premature_eol);
      if (s[2] != '\'') return fail(r, pm_syntax_bad);
      bytes[count++] = s[1];
      s += 3;
    } else if (*s == '"') {
      kind = tk_string;
      s++;
      for (;;) {
        if (!*s) return fail(r, pm_premature_eol);
        if (*s == '"') {
          // A doubled quote inside a string stands for one quote: "a""b" gives a"b. A single one
          // ends the string.
          if (s[1] != '"') break;
          s++;
        }
        // Characters past the room are dropped without an error, but the scan goes on to find the
        // closing quote.
        if (count < room) bytes[count++] = *s;
        s++;
      }
      s++;
    } else {
      return fail(r, pm_syntax_bad);
    }

    if (type == 'N') {
      if (kind != tk_number) break;   // a non-number ends the list
      if (line->number_count == pak_numbers_max) return fail(r, pm_too_many_numbers);
      line->numbers[line->number_count++] = uint16_t(value);
      continue;
    }
    if (type == 'I' || type == 'J') {
      if (kind != tk_string) return fail(r, pm_token_conflict);
      // The separator goes in before each string but the first, even when a string is empty, so
      // that split() still counts it.
      if (strings++ && n < room) out[n++] = pak_separator;
    } else if (kind == tk_number) {
      // A number becomes one byte, so 256 has the same effect as 0.
      int byte = int(value & 0xFF);
      // A zero would end the stored text and lose what follows. As 255 it survives, and docommand
      // reads it back as the signed value -1.
      if (type == 'X' && byte == 0) byte = 255;
      bytes[count++] = char(byte);
    }
    for (int i = 0; i < count && n < room; i++) out[n++] = bytes[i];
  }
  out[n] = 0;
  // For A, C and P lines a number 0 therefore hides everything after it. An A line with a zero
  // among its first seven bytes comes out shorter than 7 and is refused by pak_parse.
  line->length = int(strlen(out));   // a zero byte ends the stored text
  return 1;
}

// Octal digit groups right after the type character: up to the first blank, which the
// caller's text then starts from.
int parse_modifiers(PakReader* r, char* s, PakLine* line) {
  // Each digit is a bit number, not a value, and the first character outside 0 to 7 starts the
  // second group. C02,1 gives mask1 = 5 (bits 0 and 2) and mask2 = 2 (bit 1). Characters after a
  // second such break are ignored. All are overwritten with blanks so that the argument scan
  // starts behind them.
  uint8_t masks[2] = {0, 0};
  int group = 0;
  char* p = s + 1;
  for (; *p && *p != ' '; p++) {
    if (group < 2) {
      if (*p >= '0' && *p <= '7') masks[group] = uint8_t(masks[group] | (1u << (*p - '0')));
      else group++;
    }
    *p = ' ';
  }
  // With 3 names the limit is 8, so digits 0 to 2 pass and 3 is refused. With no names the limit
  // is 1 and every digit from 0 to 7 is refused.
  auto limit = [](int count) { return count > 15 ? 1L : 1L << count; };
  if (masks[0] >= limit(r->kinds) || masks[1] >= limit(r->feeds)) return fail(r, pm_modifier_range);
  line->has_modifiers = 1;
  line->mask1 = masks[0];
  line->mask2 = masks[1];
  return 1;
}

}  // namespace

const char* errmsg_text(int message) {
  return message >= 0 && message < pm_count ? messages[message] : "errmsg()";
}
const char* pak_errmsg_text(int message) {
  return message >= 0 && message < prm_count ? run_messages[message] : "pak_errmsg()";
}

void pak_reader_init(PakReader* r, const char* data, size_t size) {
  *r = PakReader{data, size, 0, 0, 0, 0, -1};
}

// Returns 0 only for an error. The end of the data is a successful read with type pak_eof_type,
// which callers must test for themselves. Blank lines and comments are passed over inside the
// loop.
int pak_read_line(PakReader* r, PakLine* line) {
  for (;;) {
    *line = PakLine{};
    if (r->pos >= r->size) {
      line->type = pak_eof_type;
      return 1;
    }
    // One line: up to the line feed; the line feed and a NUL byte end its text.
    char s[pak_line_max + 2];
    // raw counts the characters before any NUL, without carriage returns, and is what the length
    // limit applies to. n counts what is stored; the buffer has room for a full line, one carriage
    // return and the NUL.
    size_t n = 0, raw = 0;
    int cut = 0;
    while (r->pos < r->size && r->data[r->pos] != '\n') {
      char c = r->data[r->pos++];
      if (c == 0) cut = 1;
      if (!cut && c != '\r') raw++;
      if (!cut && n < sizeof s - 1) s[n++] = c;
    }
    if (r->pos < r->size) r->pos++;
    // Blank and comment lines count too, so the number in an error message is the line's place in
    // the file.
    r->line_no++;
    if (raw > size_t(pak_line_max)) return fail(r, pm_line_too_long);
    s[n] = 0;
    for (char* p = s; *p; p++)
      if (*p == '\t' || *p == '\r' || *p == '\n') *p = ' ';
    trim_right(s);
    if (!s[0]) continue;

    // The type must be followed by a blank unless modifiers are allowed. This test comes before
    // the known-type test, so a comment needs a blank as its second character too, and a label is
    // written as ": NAME".
    if (s[1] && s[1] != ' ') {
      if (!in_set(modifier_types, s[0])) return fail(r, pm_modifier_type);
      if (!parse_modifiers(r, s, line)) return 0;
    }
    int type = s[0];
    if (!in_set(known_types, type)) continue;   // a comment
    line->type = type;
    const char* arg = skip_blanks(s + 1);
    switch (type) {
      // Labels and jump targets are one word; anything after the first blank is dropped.
      case ':': case 'G': case 'L': {
        size_t w = strcspn(arg, " ");
        memcpy(line->text, arg, w);
        line->text[w] = 0;
        break;
      }
      case 'A': case 'C': case 'P': case 'X': case 'I': case 'J': case 'N':
        if (!tokenise(r, type, arg, line)) return 0;
        break;
      case '*':
        line->text[0] = 0;
        break;
      default: {
        snprintf(line->text, sizeof line->text, "%s", arg);
        size_t len = strlen(line->text);
        // The colon after a device name is dropped, so LPT1: is stored as LPT1.
        if (type == 'D' && len && line->text[len - 1] == ':') line->text[len - 1] = 0;
        break;
      }
    }
    if (type != 'N' && !line->length) line->length = int(strlen(line->text));
    return 1;
  }
}

// The version must be the first line that is neither blank nor a comment. Both the full parser and
// the head reader start here, which leaves the reader just behind that line.
int pak_check_version(PakReader* r, PakLine* line) {
  if (!pak_read_line(r, line)) return 0;
  if (line->type == pak_eof_type) return fail(r, pm_wrong_line_type);
  if (line->type != 'V') return fail(r, pm_need_version);
  char upper[pak_text_size];
  size_t i = 0;
  for (; line->text[i]; i++) upper[i] = char(char_upper(line->text[i]));
  upper[i] = 0;
  for (int v = 0; pak_versions[v]; v++)
    if (strcmp(upper, pak_versions[v]) == 0) return 1;
  return fail(r, pm_wrong_version);
}

int pak_block_count(const PakBlock* blocks) {
  int n = 0;
  while (n < pak_blocks_max && blocks[n].title[0]) n++;
  return n;
}

// Reads a V line, then blocks made of a T or H title, an N line with five numbers, commands and a
// closing *. Each block's last read fetches the next title or the end, which the top of the loop
// then handles. On failure the blocks read so far stay in the array.
int pak_parse(PakReader* r, PakBlock* blocks) {
  memset(blocks, 0, sizeof(PakBlock) * (pak_blocks_max + 1));
  PakLine line;
  if (!pak_check_version(r, &line)) return 0;
  if (!pak_read_line(r, &line)) return 0;
  if (line.type == pak_eof_type) return fail(r, pm_premature_eof);
  if (line.type != 'T' && line.type != 'H') return fail(r, pm_wrong_line_type);
  for (int b = 0;; b++) {
    if (line.type == pak_eof_type) return 1;
    // Tested only once another title has been read, so a file with exactly pak_blocks_max blocks
    // is accepted.
    if (b == pak_blocks_max) return fail(r, pm_too_many_blocks);
    PakBlock* block = &blocks[b];
    // An empty title would end the list: the block keeps a blank one instead.
    snprintf(block->title, sizeof block->title, "%s", line.text[0] ? line.text : " ");
    block->hidden = line.type == 'H';
    if (!pak_read_line(r, &line)) return 0;
    if (line.type == pak_eof_type) return fail(r, pm_premature_eof);
    if (line.type != 'N') return fail(r, pm_wrong_line_type);
    if (line.number_count != 5) return fail(r, pm_wrong_number_count);
    // The second number is the block's copy count, and run_blocks would skip all commands of a
    // block with zero copies.
    if (line.numbers[1] < 1) return fail(r, pm_copies_range);
    block->ord = line.numbers[0];
    block->rep = line.numbers[1];
    block->pagetype = line.numbers[2];
    block->draft_ptype = line.numbers[3];
    block->final_ptype = line.numbers[4];
    for (int c = 0;; c++) {
      if (!pak_read_line(r, &line)) return 0;
      if (line.type == pak_eof_type) return fail(r, pm_premature_eof);
      // Stands before the test for *, so a block with one command too many is refused even if it
      // ends right there.
      if (c == pak_commands_max + 1) return fail(r, pm_too_many_commands);
      if (line.type == '*') break;
      if (line.type == 'A' && line.length < 7) return fail(r, pm_a_line_args);
      if (!in_set(command_types, line.type)) return fail(r, pm_wrong_line_type);
      if (c == pak_commands_max) continue;   // the 35th is refused at the next line
      block->commands[c][0] = char(line.type);
      // The type character takes the first byte and shifts the text by one, which is why tokenise
      // keeps two bytes of its room free.
      memcpy(block->commands[c] + 1, line.text, pak_text_size - 1);
      block->commands[c][pak_text_size - 1] = 0;
      block->mask1[c] = line.mask1;
      block->mask2[c] = line.mask2;
    }
    if (!pak_read_line(r, &line)) return 0;
    if (line.type != pak_eof_type && line.type != 'T' && line.type != 'H')
      return fail(r, pm_wrong_line_type);
  }
}

int pak_order(PakBlock* blocks, char order) {
  int n = pak_block_count(blocks);
  switch (char_upper(order)) {
    case 'N':
      return 1;
    case 'I':
      for (int i = 0, j = n - 1; i < j; i++, j--) {
        PakBlock t = blocks[i];
        blocks[i] = blocks[j];
        blocks[j] = t;
      }
      return 1;
    case 'A': {
      // Place i takes a later block whose ord is i + 1, if there is one. Ords 3, 0, 1, 2 become 1,
      // 0, 3, 2 and then 1, 2, 3, 0; the cut below leaves 1, 2, 3.
      for (int i = 0; i < n - 1; i++)
        for (int j = i + 1; j < n; j++)
          if (blocks[j].ord == i + 1) {
            PakBlock t = blocks[i];
            blocks[i] = blocks[j];
            blocks[j] = t;
            break;
          }
      int k = 0;
      while (k < n && blocks[k].ord != 0) k++;
      // Everything from the first ord 0 on is cleared, numbered blocks included. Numbers should
      // run from 1 without gaps, because a gap can leave an unnumbered block ahead of a numbered
      // one.
      memset(&blocks[k], 0, sizeof(PakBlock) * size_t(n - k));
      return 1;
    }
    default:
      return 0;
  }
}

// Reads only as far as the first block's N line, so a file can be listed without its commands
// being checked. It accepts an N line with fewer than five numbers, where the final printer type
// becomes -1.
int pak_parse_head(PakReader* r, char* title, size_t title_size, int* final_ptype) {
  PakLine line;
  if (!pak_check_version(r, &line)) return 0;
  do {
    if (!pak_read_line(r, &line)) return 0;
    if (line.type == pak_eof_type) return fail(r, pm_premature_eof);
  } while (!in_set(head_types, line.type));
  if (line.type != 'T' && line.type != 'H') return fail(r, pm_wrong_line_type);
  snprintf(title, title_size, "%s", line.text);
  if (!pak_read_line(r, &line)) return 0;
  if (line.type == pak_eof_type) return fail(r, pm_premature_eof);
  if (line.type != 'N') return fail(r, pm_wrong_line_type);
  *final_ptype = line.number_count >= 5 ? line.numbers[4] : -1;
  return 1;
}

// --- Through the error box --------------------------------------------------------------

[[noreturn]] void errmsg(const PakReader& r, const char* file) {
  if (r.message == pm_wrong_version) {
    clear_screen(0);
    char text[400];
    // Each line put into the text ends in a line feed, which the display loop relies on when it
    // searches for the end of a line. A longer version list must still fit the 400 bytes.
    int n = snprintf(text, sizeof text, "Print version: %s\n\nPAK/PCD files. Version numbers that will work:\n",
                     pak_print_version);
    for (int v = 0; pak_versions[v]; v++)
      n += snprintf(text + n, sizeof text - size_t(n), "    %s\n", pak_versions[v]);
    int row = 0;
    for (const char* p = text; *p;) {
      const char* e = strchr(p, '\n');
      std::string one(p, size_t(e - p));
      put_text(row++, 0, one.c_str(), 7);
      p = e + 1;
    }
  }
  error("%s. {L%d [%s]}", errmsg_text(r.message), r.line_no, file);
}

namespace {

// Modifier digits are checked against the current counts of output kinds and feeds, so these must
// be set before a script is read. While they are 0, a line with a modifier digit is refused.
void reader_for_printer(PakReader* r, const std::string& text) {
  pak_reader_init(r, text.data(), text.size());
  r->kinds = pak_output_kind_names;
  r->feeds = pak_feed_names;
}

}  // namespace

int pak_output_kind_names = 0, pak_feed_names = 0;

// Replaces whatever script was loaded and puts its blocks in the order asked for by st.order_f. A
// file that can't be read or parsed ends in the error box, so the caller needs no result.
void loadpak(const char* path) {
  memset(pak_blocks, 0, sizeof pak_blocks);
  snprintf(pak_file_name, sizeof pak_file_name, "%s", path);
  std::string text;
  if (read_whole_file(path, &text) != op_done) error("loadpak() PAK file [%s] not found", path);
  PakReader r;
  reader_for_printer(&r, text);
  if (!pak_parse(&r, pak_blocks)) errmsg(r, path);
  set_pakorder();
}

void set_pakorder(void) {
  if (!pak_order(pak_blocks, st.order_f)) error("set_pakorder()");
}

// Returns 0 only when the file can't be read, which run_pak treats as a missing queue. A damaged
// head does not come back but ends in errmsg.
int read_pak_head(const char* path, char* title, size_t title_size, int* printer) {
  std::string text;
  if (read_whole_file(path, &text) != op_done) return 0;
  PakReader r;
  reader_for_printer(&r, text);
  int ptype = 0;
  if (!pak_parse_head(&r, title, title_size, &ptype)) errmsg(r, path);
  *printer = pak_services.printer_for_type(ptype);
  return 1;
}

// --- The interpreter -------------------------------------------------------------------

int pak_block = 0, pak_command = 0;
int pak_status_row = 22;

namespace {

// Zero means that no loop is running. There is one counter for all L lines, so loops can't be
// nested.
int loop_counter = 0;
// Set while the queue script runs, so that the nested run_pak call executes it instead of starting
// the queue again.
int queue_running = 0;
int block_copies_left = 0;

[[noreturn]] void pak_errmsg(int message) {
  error("%s. {B%d C%d [%s]}", pak_errmsg_text(message), pak_block, pak_command, pak_file_name);
}

// Splits an I or J line at its separators in place: the number of strings.
int split(char* text, char** parts, int most) {
  int n = 0;
  parts[n++] = text;
  for (char* p = text; *p; p++)
    if (*p == pak_separator) {
      *p = 0;
      if (n == most) return n + 1;
      parts[n++] = p + 1;
    }
  return n;
}

int same_word(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (char_upper(*a) != char_upper(*b)) return 0;
  return *a == *b;
}

// Every block from the first is searched, so a jump may leave the block.
void jump_to(const char* label, int* block, int* command) {
  // The first label that matches wins, with upper and lower case alike. The position returned is
  // that of the label itself, and the command loop then steps past it.
  for (int b = 0; b < pak_blocks_max && pak_blocks[b].title[0]; b++)
    for (int c = 0; c < pak_command_slots && pak_blocks[b].commands[c][0]; c++)
      if (pak_blocks[b].commands[c][0] == ':' && same_word(pak_blocks[b].commands[c] + 1, label)) {
        *block = b;
        *command = c;
        return;
      }
  pak_errmsg(prm_label_missing);
}

int modifiers_match(const PakBlock& b, int c) {
  int kind = pak_services.output_kind(), feed = pak_services.feed_number();
  // An empty mask sets no condition, and both masks must agree. A mask1 of 5 lets the command run
  // for output kinds 0 and 2; a kind outside 0 to 7 fails any mask that is set.
  return (!b.mask1[c] || (kind >= 0 && kind < 8 && (b.mask1[c] >> kind & 1))) &&
         (!b.mask2[c] || (feed >= 0 && feed < 8 && (b.mask2[c] >> feed & 1)));
}

int replaced_type(int type) { return type && strchr("BDEIJKORSWZ{", type) != nullptr; }

// Must run whenever a block is entered, because the block's printer type for the draft or final
// stage is applied here. Further copies of the same block don't repeat it.
void start_block(int b, int show_title, int row, int col) {
  pak_services.config_ok(char_upper(st.stage_f) == 'D' ? pak_blocks[b].draft_ptype : pak_blocks[b].final_ptype);
  if (show_title) {
    clear_area(11, row, col, row, 75);
    put_text_n(row, col, pak_blocks[b].title, 1, 76 - col);
  }
}

// Notes where to continue before the program gives way to another one. Resuming starts at the
// command after this one, with the same loop count and copies left.
void remember_loop_state(int b, int c) {
  pr.cur_block = b;
  pr.cur_command = c;
  pr.loop_count = loop_counter;
  pr.loop_flag = loop_counter ? 'T' : 'F';
  pr.block_copies_left = block_copies_left;
  pr.resume_block = b;
}

// Executes one command of a block; a jump sets *b and *c to the label.
void execute(char* command, int* b, int* c) {
  char* arg = command + 1;
  switch (command[0]) {
    case ':':
      return;
    case 'G':
      jump_to(arg, b, c);
      return;
    case 'L':
      // The loop body has already run once when L is reached. With 3 copies the counter goes 3 to
      // 2 and jumps, 2 to 1 and jumps, then reaches 0 and goes on: three passes. With 0 or 1
      // copies there is no jump.
      if (loop_counter == 0) loop_counter = pr.copies;
      if (--loop_counter < 1) {
        loop_counter = 0;
        return;
      }
      jump_to(arg, b, c);
      return;
    case 'I': {
      char* s[3];
      // The strings are Y or N, a file name and a label: Y jumps when the file exists, N when it
      // doesn't.
      if (split(arg, s, 3) < 3) pak_errmsg(prm_bad_i);
      int exists = file_exists(s[1]);
      if ((exists && char_upper(s[0][0]) == 'Y') || (!exists && char_upper(s[0][0]) == 'N'))
        jump_to(s[2], b, c);
      return;
    }
    case 'J': {
      // A first string starting with N makes the comparison ignore case by raising the whole line
      // to capitals. The label suffers nothing, as labels are matched without regard to case.
      if (char_upper(arg[0]) == 'N')
        for (char* p = arg; *p; p++) *p = char(char_upper(*p));
      char* s[5];
      if (split(arg, s, 5) < 5) pak_errmsg(prm_bad_j);
      // Only the length of the left string is compared, so AB equals ABC but ABC does not equal
      // AB. An empty left string takes the right one's length; otherwise it would match
      // everything. Two empty strings are equal.
      size_t len = s[1][0] ? strlen(s[1]) : strlen(s[3]);
      int equal = strncmp(s[1], s[3], len) == 0;
      if (strcmp(s[2], "==") == 0) {
        if (equal) jump_to(s[4], b, c);
      } else if (strcmp(s[2], "!=") == 0) {
        if (!equal) jump_to(s[4], b, c);
      } else {
        pak_errmsg(prm_bad_j);
      }
      return;
    }
    case 'P':
      // A page the user stopped has set the stop flag, which ends the run.
      static_cast<void>(pak_services.print_page(uint8_t(arg[0]), arg[0] ? uint8_t(arg[1]) : 0));
      return;
    case 'O': case 'R':
      remember_loop_state(*b, *c);
      docommand(command);
      return;
    case 'W': case 'Z':
      // Without child processes these exit for the program too: the restart must
      // carry on after them, not run them again.
      if (char_upper(st.spawn_f) != 'N') remember_loop_state(*b, *c);
      docommand(command);
      return;
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'K': case 'S':
    case 'X': case '{':
      docommand(command);
      return;
    default:
      pak_errmsg(prm_wrong_type);
  }
}

int stopped(void) { return pr.stop_flag || pak_services.stop_key(); }

// The blocks from first to last (or the one block), from command index c + 1 of block b
// when resuming.
void run_blocks(int single, int last, int b, int c, int copies_left, int show_title, int row,
                int col) {
  for (; b <= last; b++) {
    // A negative c means a fresh start of block b. When resuming, c is the last command done, so
    // the caller's copies_left stays and the caller has already called start_block.
    if (c < 0) {
      copies_left = pak_blocks[b].rep;
      start_block(b, show_title, row, col);
    }
    for (; copies_left > 0; copies_left--) {
      block_copies_left = copies_left;
      for (c++; c < pak_command_slots && pak_blocks[b].commands[c][0]; c++) {
        pak_block = b;
        pak_command = c;
        // Asked before every command, so a stop flag set by one command keeps the next from
        // running.
        if (stopped()) return;
        PakBlock& block = pak_blocks[b];
        if (!modifiers_match(block, c)) continue;
        if (pr.trace) warning("PAK TRACE %d %d >%s", b, c, block.commands[c]);
        // The command runs on a copy: the stored text stays unreplaced.
        char text[pak_text_size];
        memcpy(text, block.commands[c], sizeof text);
        if (replaced_type(text[0])) {
          char out[127];
          // The command interpreter reads an S line: its token values go in quoted.
          auto replacer = text[0] == 'S' ? replace_quoted : replace;
          if (replacer(block.commands[c] + 1, out, sizeof out)) {
            snprintf(text + 1, sizeof text - 1, "%s", out);
            if (pr.trace) warning("--REPLACED >%s", text);
          }
        }
        int jb = b, jc = c;
        execute(text, &jb, &jc);
        if (jb != b) {
          // A jump out of the block: the new block's copies count as done.
          b = jb;
          copies_left = 1;
          block_copies_left = 1;
          start_block(b, show_title, row, col);
        }
        // The loop's increment moves on from here: to the next command, or past the label after a
        // jump.
        c = jc;
      }
      // The next copy starts again at the block's first command; only the first pass can begin in
      // the middle.
      c = -1;
    }
    c = -1;
    // With a single block asked for, the run ends here even if a jump led into another block.
    if (single) return;
  }
}

}  // namespace

PakServices pak_services = {};

void pak_services_reset(void) { pak_services = {}; }

// which is 0 to load only, -1 to load and run all blocks, or a block number from 1 for the script
// already loaded. A number past the last block does nothing.
void run_pak(const char* path, int which, int show_title, int row, int col) {
  if (which == 0 || which == -1) loadpak(path);
  if (which == 0) return;

  // In this mode the queue script runs in place of the requested one, which is only loaded again
  // for the caller.
  if (char_upper(st.queue_f) == 'N' && !queue_running) {
    build_stateline('Q');
    char queue[80], title[80];
    build_entry_path(queue, PAKPATH, "2000-Q.PAK");
    int printer = 0;
    if (read_pak_head(queue, title, sizeof title, &printer)) {
      queue_running = 1;
      // The queue's programs read the report with its 'Q' state line.
      size_t n = strnlen(stateline, sizeof print_stateline - 1);   // at most 74 after the check
      memcpy(print_stateline, stateline, n);
      print_stateline[n] = 0;
      // A save the user gave up still runs the queue: its programs read the file as it is.
      static_cast<void>(pak_services.save_report());
      run_pak(queue, -1, show_title, row, col);
      queue_running = 0;
    } else {
      warning("Q PAK not found ......... will continue");
    }
    // The nested run put the queue's blocks into pak_blocks, so the caller's script has to be read
    // back.
    loadpak(path);
    return;
  }

  int count = pak_block_count(pak_blocks);
  int first = 0, last = count - 1;
  if (which > 0) {
    if (which > count) return;
    first = last = which - 1;
  }
  loop_counter = 0;
  if (pr.resume) {
    get_stateline_data();
    // Cleared at once so that only this run continues from the saved position.
    pr.resume = false;
    loop_counter = pr.loop_count;
    // The saved position comes from a file: it is used only inside the loaded blocks.
    if (pr.cur_block < count && pr.cur_command >= 0 && pr.cur_command < pak_command_slots &&
        pak_blocks[pr.cur_block].commands[pr.cur_command][0] == 'R' && misc_data && misc_data[0])
      pr.stop_flag = true;
    switch (stateline[0]) {
      case 'C': case 'F': case 'Q':
        break;
      case 'J': {
        int b = pr.cur_block < count ? pr.cur_block : first;
        // run_blocks leaves this out when it starts in the middle of a block, so the printer type
        // is applied here.
        start_block(b, show_title, row, col);
        run_blocks(which > 0, count - 1, b, pr.cur_command, pr.block_copies_left, show_title, row, col);
        return;
      }
      default:
        warning("Bad function in stateline[0] ascii(%d)", stateline[0]);
        return;
    }
  }
  if (count) run_blocks(which > 0, last, first, -1, 0, show_title, row, col);
}

// --- Device and program commands ----------------------------------------------------------

namespace {

// The printer's own commands are PAK commands as well and go back through docommand. A null or
// empty one is skipped.
void printer_command(int which) {
  const char* command = pak_services.printer_command(which);
  if (command && command[0]) docommand(command);
}

// Bytes 0 to 5 place the test form, byte 6 is A to ask each time, and byte 7 is an optional number
// of line feeds after the top of form. Bytes 0 to 6 are read without a check; pak_parse guarantees
// them for script lines.
void align_paper(const uint8_t* b, int n) {
  int line_feeds = n >= 8 ? b[7] : 0;
  auto feed = [line_feeds] {
    printer_command(pc_top_of_form);
    for (int i = 0; i < line_feeds; i++) printer_command(pc_new_line);
  };
  if (pr.align_pending || b[6] == 'A') {
    clear_area(11, pak_status_row, 1, pak_status_row, 78);
    put_text(pak_status_row, 3, "_ Press RETURN to print or SPACE to align paper.", 6);
    for (;;) {
      uint16_t key = get_key();
      if (key == key_esc) {
        pr.stop_flag = true;
        break;
      }
      if (key == key_enter) {
        feed();
        break;
      }
      // SPACE runs the pattern, which asks again by itself until the paper sits right.
      if (key == ' ') {
        int margin = pak_services.left_margin();
        pak_services.position_form(b[0] + margin, b[1], b[2], b[3], b[4] + margin, b[5], line_feeds);
        break;
      }
      beep();
    }
    clear_area(11, pak_status_row, 1, pak_status_row, 78);
  } else {
    feed();
  }
  pak_services.refresh_status();
  // The pending request is answered once, even by ESC; later A lines ask only if their byte 6 is
  // A.
  pr.align_pending = false;
}

void append_line(const char* arg) {
  char name[pak_text_size];
  size_t w = strcspn(arg, " ");
  memcpy(name, arg, w);
  name[w] = 0;
  // Just one blank separates the name from the text, so further blanks are written as part of the
  // line.
  const char* text = arg[w] ? arg + w + 1 : "";
  long h = dos_open(name, dos_open_write);
  // A file is created only when it was not found; any other open error is reported and nothing is
  // written.
  if (h == -dos_err_file_not_found) h = dos_create(name, 0);
  if (h < 0) {
    warning("docommand() open error [%s]", name);
    return;
  }
  dos_seek(int(h), 0, 2);
  dos_write(int(h), text, unsigned(strlen(text)));
  dos_write(int(h), "\r\n", 2);
  if (dos_close(int(h)) < 0) warning("closefile() error [%s]\n", name);
}

struct SavedDirectory {
  int drive;
  char dir[128];
  int ok;
};

SavedDirectory remember_directory(void) {
  SavedDirectory d;
  d.drive = dos_get_drive();
  // DOS returns the current directory without its leading backslash, so it is supplied here and
  // the path later works from the root.
  d.dir[0] = '\\';
  d.ok = dos_get_cwd(0, d.dir + 1, 127) >= 0;
  if (!d.ok) warning("docommand() getcwd()");
  return d;
}

void restore_directory(const SavedDirectory& d) {
  pak_services.prtopen(setup.device_name);
  // The drive goes first, because a path without a drive letter applies to the current drive.
  dos_set_drive(d.drive);
  if (d.ok && dos_chdir(d.dir) < 0) warning("docommand() chdir()");
}

// The result as a DOS wait word: termination type in the high byte (0 normal, 1 Ctrl-C
// or a signal, 0xFF a failed start), exit code or DOS error in the low byte.
int wait_word(long result) {
  // For example, -2 becomes 0xFF02, 0x103 becomes 0x0103 and exit code 5 stays 0x0005.
  if (result < 0) return 0xFF00 | int(-result & 0xFF);
  if (result >= 0x100) return 0x0100 | int(result & 0xFF);
  return int(result & 0xFF);
}

void run_program(int type, const char* arg) {
  SavedDirectory d = remember_directory();
  char program[pak_text_size];
  size_t w = strcspn(arg, " ");
  memcpy(program, arg, w);
  program[w] = 0;
  const char* tail = arg[w] ? arg + w + 1 : "";
  // The printer is closed while the other program runs, and restore_directory opens it again on
  // every way out.
  pak_services.prtclose();
  int word = wait_word(pak_services.exec_program(program, tail));
  if (pr.trace) warning("PAK TRACE spawn() = 0x%04X up=exit low=spawn", word);
  // A program that can't be started stops the run for W and Z alike. After a start, W ignores how
  // the program ended, while Z also stops on a break or a nonzero exit code.
  if ((word >> 8) == 0xFF) {
    pr.stop_flag = true;
    int code = word & 0xFF;
    if (code == dos_err_file_not_found) warning("spawn() File not found: %s", arg);
    else if (code == dos_err_not_enough_memory) warning("spawn() Insufficient memory: %s", arg);
    else warning("spawn() error 0x%X: %s", code, arg);
  } else if (type == 'Z') {
    if (word >> 8) {
      pr.stop_flag = true;
      warning("spawn() CTRL-C or hard error 0x%X: %s", word, arg);
    } else if (word & 0xFF) {
      pr.stop_flag = true;
    }
  }
  restore_directory(d);
}

void run_shell(const char* arg) {
  SavedDirectory d = remember_directory();
  pak_services.prtclose();
  long result = pak_services.exec_shell(arg);
  // Unlike a failed W or Z program, a failed shell command only gives a warning and the script
  // goes on.
  if (result < 0) warning("%s [b %d c %d]", "system()", pak_block, pak_command);
  restore_directory(d);
}

}  // namespace

void docommand(const char* command) {
  const char* arg = command + 1;
  switch (command[0]) {
    case 'A':
      if (pak_services.printer_class() == 2)
        align_paper(reinterpret_cast<const uint8_t*>(arg), int(strlen(arg)));
      return;
    case 'B':
      pbcopy(arg);
      return;
    case 'C':
      pak_services.prtstr(arg);
      return;
    case 'D':
      // The reset has to go out before the old device is closed, and the init after the new one is
      // open. Each is sent only while the device name is empty.
      if (!setup.device_name[0]) printer_command(pc_reset);
      pak_services.prtclose();
      snprintf(setup.device_name, sizeof setup.device_name, "%s", arg);
      pr.dev_block = pak_block;
      pr.dev_command = pak_command;
      pak_services.prtopen(setup.device_name);
      if (!setup.device_name[0]) printer_command(pc_init);
      if (pr.trace) warning("PAK TRACE");
      return;
    case 'E':
      append_line(arg);
      return;
    case 'K':
      dos_delete(arg);
      return;
    case 'W': case 'Z':
      // With N the program runs as a child and the script continues here. Otherwise W and Z leave
      // the program just as O and R do.
      if (char_upper(st.spawn_f) == 'N') {
        run_program(command[0], arg);
        return;
      }
      [[fallthrough]];
    case 'O': case 'R':
      pak_services.exit_for_program(arg);
      return;
    case 'S':
      run_shell(arg);
      return;
    case 'X':
      // The first byte is a signed exit code, so 255 means -1 and 200 means -56; the rest is the
      // message. The call must not return, as the next case follows directly.
      exit_with_message(int(int8_t(uint8_t(arg[0]))), arg[0] ? arg + 1 : "");
    case '{':
      info("%s", arg);
      return;
    default:
      warning("docommand() unknown [%s]", command);
  }
}

void pbcopy(const char* argument) {
  char name[pak_text_size];
  snprintf(name, sizeof name, "%s", argument);
  int text_mode = 0, add_lf = 0, add_cr = 0, raw = 0;
  // Everything from the first slash on is options, so the file name itself can't contain one. Only
  // the letter right after each slash counts, and unknown letters are ignored.
  if (char* options = strchr(name, '/')) {
    for (char* p = options; *p; p++) {
      if (*p != '/') continue;
      switch (char_upper(p[1])) {
        case 'T': text_mode = 1; break;
        case 'R': add_lf = 1; break;
        case 'L': add_cr = 1; break;
        case 'Z': raw = 1; break;
        default: break;
      }
    }
    *options = 0;
    trim_right(name);
  }
  long h = dos_open(name, dos_open_read);
  if (h < 0) {
    warning("bcopy(%s) Input file not found", name);
    return;
  }
  static char buffer[4096];
  // Without character options the file goes out in whole buffers. The raw option matters only on
  // this path, and only when the output is a device.
  if (!text_mode && !add_lf && !add_cr) {
    int raw_set = 0;
    if (raw && pak_services.output_is_device()) {
      raw_set = pak_services.set_raw_mode(1);
      if (!raw_set) warning("pbcopy() Raw mode not set.");
    }
    long n;
    while (!stopped() && (n = dos_read(int(h), buffer, sizeof buffer)) > 0)
      pak_services.prt_fwrite(buffer, unsigned(n));
    // Raw mode is undone only if it was set here, also when the user stopped the copy.
    if (raw_set && !pak_services.set_raw_mode(0)) warning("pbcopy() Cooked mode not set.");
  } else {
    long n, count = 0;
    int done = 0;
    while (!done && (n = dos_read(int(h), buffer, sizeof buffer)) > 0)
      for (long i = 0; i < n; i++) {
        // The stop key is polled at the first byte and then every 500 bytes, as asking for each
        // one would slow the copy.
        if (count++ % 500 == 0 && stopped()) {
          done = 1;
          break;
        }
        int ch = uint8_t(buffer[i]);
        // Ctrl-Z marks the end of a DOS text file; it and anything behind it are not printed.
        if (text_mode && ch == 0x1A) {
          done = 1;
          break;
        }
        // The added character goes out before the one that called for it: with the L option a lone
        // line feed becomes carriage return and line feed, with R a carriage return becomes line
        // feed and carriage return.
        if (add_lf && ch == '\r') pak_services.prtchr('\n');
        if (add_cr && ch == '\n') pak_services.prtchr('\r');
        pak_services.prtchr(ch);
      }
  }
  dos_close(int(h));
}
