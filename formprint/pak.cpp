// PAK print scripts: line reader, token parser, version check, loader and block order.
#include <cstdio>
#include <cstring>

#include "console/strings.h"
#include "formprint/pak.h"

PakBlock pak_blocks[pak_blocks_max + 1];
char pak_file_name[80];

const char* const pak_versions[] = {"??????", "071387", "091687", "092687",
                                    "100787", "110787", "120188", nullptr};
const char pak_print_version[] = "120188";

namespace {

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

constexpr char known_types[] = "VTHN*:GLIJPACXBDEKSWZOR{";
constexpr char modifier_types[] = "ABCDEKOPRSWZ{";
constexpr char command_types[] = ":ABCDEGIJKLOPRSWXZ{";
// The head reader stops at the first line of one of these.
constexpr char head_types[] = "*:ABCDEGHIJKLNOPRSTVWXZ{";

int in_set(const char* set, int c) { return c && strchr(set, c) != nullptr; }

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
  const char* s = *p;
  const char* e = s;
  int has_h = 0, has_x = 0;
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
      if (!s[1]) return fail(r, pm_premature_eol);
      if (s[2] != '\'') return fail(r, pm_syntax_bad);
      bytes[count++] = s[1];
      s += 3;
    } else if (*s == '"') {
      kind = tk_string;
      s++;
      for (;;) {
        if (!*s) return fail(r, pm_premature_eol);
        if (*s == '"') {
          if (s[1] != '"') break;
          s++;
        }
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
      if (strings++ && n < room) out[n++] = pak_separator;
    } else if (kind == tk_number) {
      int byte = int(value & 0xFF);
      if (type == 'X' && byte == 0) byte = 255;
      bytes[count++] = char(byte);
    }
    for (int i = 0; i < count && n < room; i++) out[n++] = bytes[i];
  }
  out[n] = 0;
  line->length = int(strlen(out));   // a zero byte ends the stored text
  return 1;
}

// Octal digit groups right after the type character: up to the first blank, which the
// caller's text then starts from.
int parse_modifiers(PakReader* r, char* s, PakLine* line) {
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

int pak_read_line(PakReader* r, PakLine* line) {
  for (;;) {
    *line = PakLine{};
    if (r->pos >= r->size) {
      line->type = pak_eof_type;
      return 1;
    }
    // One line: up to the line feed; the line feed and a NUL byte end its text.
    char s[pak_line_max + 2];
    size_t n = 0, raw = 0;
    int cut = 0;
    while (r->pos < r->size && r->data[r->pos] != '\n') {
      char c = r->data[r->pos++];
      if (c == 0) cut = 1;
      if (!cut && c != '\r') raw++;
      if (!cut && n < sizeof s - 1) s[n++] = c;
    }
    if (r->pos < r->size) r->pos++;
    r->line_no++;
    if (raw > size_t(pak_line_max)) return fail(r, pm_line_too_long);
    s[n] = 0;
    for (char* p = s; *p; p++)
      if (*p == '\t' || *p == '\r' || *p == '\n') *p = ' ';
    trim_right(s);
    if (!s[0]) continue;

    if (s[1] && s[1] != ' ') {
      if (!in_set(modifier_types, s[0])) return fail(r, pm_modifier_type);
      if (!parse_modifiers(r, s, line)) return 0;
    }
    int type = s[0];
    if (!in_set(known_types, type)) continue;   // a comment
    line->type = type;
    const char* arg = skip_blanks(s + 1);
    switch (type) {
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
        if (type == 'D' && len && line->text[len - 1] == ':') line->text[len - 1] = 0;
        break;
      }
    }
    if (type != 'N' && !line->length) line->length = int(strlen(line->text));
    return 1;
  }
}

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

int pak_parse(PakReader* r, PakBlock* blocks) {
  memset(blocks, 0, sizeof(PakBlock) * (pak_blocks_max + 1));
  PakLine line;
  if (!pak_check_version(r, &line)) return 0;
  if (!pak_read_line(r, &line)) return 0;
  if (line.type == pak_eof_type) return fail(r, pm_premature_eof);
  if (line.type != 'T' && line.type != 'H') return fail(r, pm_wrong_line_type);
  for (int b = 0;; b++) {
    if (line.type == pak_eof_type) return 1;
    if (b == pak_blocks_max) return fail(r, pm_too_many_blocks);
    PakBlock* block = &blocks[b];
    // An empty title would end the list: the block keeps a blank one instead.
    snprintf(block->title, sizeof block->title, "%s", line.text[0] ? line.text : " ");
    block->hidden = line.type == 'H';
    if (!pak_read_line(r, &line)) return 0;
    if (line.type == pak_eof_type) return fail(r, pm_premature_eof);
    if (line.type != 'N') return fail(r, pm_wrong_line_type);
    if (line.number_count != 5) return fail(r, pm_wrong_number_count);
    if (line.numbers[1] < 1) return fail(r, pm_copies_range);
    block->ord = line.numbers[0];
    block->rep = line.numbers[1];
    block->pagetype = line.numbers[2];
    block->draft_ptype = line.numbers[3];
    block->final_ptype = line.numbers[4];
    for (int c = 0;; c++) {
      if (!pak_read_line(r, &line)) return 0;
      if (line.type == pak_eof_type) return fail(r, pm_premature_eof);
      if (c == pak_commands_max + 1) return fail(r, pm_too_many_commands);
      if (line.type == '*') break;
      if (line.type == 'A' && line.length < 7) return fail(r, pm_a_line_args);
      if (!in_set(command_types, line.type)) return fail(r, pm_wrong_line_type);
      if (c == pak_commands_max) continue;   // the 35th is refused at the next line
      block->commands[c][0] = char(line.type);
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
      memset(&blocks[k], 0, sizeof(PakBlock) * size_t(n - k));
      return 1;
    }
    default:
      return 0;
  }
}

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
