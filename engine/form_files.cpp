#include "engine/form_files.h"

#include <cstring>
#include <vector>

#include "console/files.h"
#include "console/keys.h"
#include "console/numbers.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/form_tables.h"
#include "platform/dos_files.h"

char release_version[16] = "1.63.??";
FormFileServices form_file_services = {};

namespace {

int keyword_type(const char* word) {
  struct Keyword { const char* name; uint8_t type; };
  static const Keyword keywords[] = {
      {"HOT_BOX", ft_hot_box}, {"NUMBER", ft_number}, {"RIGHTTEXT", ft_right_text}};
  for (const Keyword& k : keywords) {
    const char* a = word;
    const char* b = k.name;
    while (*a && char_upper(static_cast<unsigned char>(*a)) == *b) ++a, ++b;
    if (!*a && !*b) return k.type;
  }
  return 0;
}

// parse_number of a piece of the line. Its one-shot flags are left clear, so that the
// start-up read does not hand a stale "junk" or "K" flag to the first format_number.
double number_of(const char* text) {
  double v = parse_number(text, static_cast<int>(strlen(text)));
  number_junk = number_k_given = number_sign_given = 0;
  return v;
}

// One trimmed line for one field (the steps of the file's format, in order).
void apply_line(char* line, CustomFieldSpec* f) {
  if (line[0] != '"') return;
  char* label = line + 1;
  char* quote = strchr(label, '"');
  size_t length = quote ? static_cast<size_t>(quote - label) : strlen(label);
  if (length > 25) length = 25;
  memcpy(f->label, label, length);
  f->label[length] = 0;
  f->labelled = 1;
  if (!quote || quote[1] != ',') {
    f->type = 0;
    return;
  }
  char* width_text = quote + 2;
  char* comma = strchr(width_text, ',');
  if (comma) *comma = 0;
  double v = number_of(width_text);
  // Compared as a double first: a huge or fractional value never reaches the cast.
  if (v >= 1 && f->width > v) f->width = static_cast<uint16_t>(v);
  if (!comma) {
    f->type = 0;
    return;
  }
  char* keyword = comma + 1;
  comma = strchr(keyword, ',');
  if (comma) *comma = 0;
  f->type = static_cast<uint8_t>(keyword_type(keyword));
  if (comma) {
    v = number_of(comma + 1);
    if (v >= 1 && v < 4) f->colour |= static_cast<uint8_t>(static_cast<int>(v) << 4);
  }
}

}  // namespace

int read_text_line(const uint8_t* data, size_t size, size_t* pos, int max, char* out) {
  out[0] = 0;
  if (*pos >= size) return 0;
  int n = 0;
  while (n < max && *pos < size) {
    char c = static_cast<char>(data[(*pos)++]);
    out[n++] = c;   // a NUL byte is kept: it ends the text, not the read
    if (c == '\n') break;
  }
  out[n] = 0;
  return 1;
}

int version_from_file(const uint8_t* data, size_t size, char* version) {
  const void* eof_mark = size ? memchr(data, 0x1A, size) : nullptr;
  if (!eof_mark) return 0;
  size_t pos = static_cast<size_t>(static_cast<const uint8_t*>(eof_mark) - data) + 1;
  if (pos >= size || data[pos] != '1') return 0;
  ++pos;
  static const int line_max[8] = {254, 254, 254, 254, 244, 254, 254, 254};
  char line[256];
  for (int max : line_max)
    // A file that ends before its eighth line has no version: the line read last is
    // some other line and must not be shown as one.
    if (!read_text_line(data, size, &pos, max, line)) return 0;
  trim_right(line);
  if (!line[0]) return 0;
  size_t n = strnlen(line, 15);
  memcpy(version, line, n);
  version[n] = 0;
  return 1;
}

int apply_custom_field_file(const uint8_t* data, size_t size, CustomFieldSpec* fields,
                            int count) {
  size_t pos = 0;
  char line[custom_line_max + 1];
  int n = 0;
  while (n < count && read_text_line(data, size, &pos, custom_line_max, line)) {
    trim_right(line);
    apply_line(line, &fields[n]);
    ++n;
  }
  return n;
}

void read_version_file(void) {
  if (!session) return;
  char name[16];
  size_t ext = strnlen(session->ReportExt, 3);
  memcpy(name, session->ReportExt, ext);
  strcpy(name + ext, "_MAP.FMI");
  std::string data;
  if (read_whole_file(name, &data) != op_done) return;
  version_from_file(reinterpret_cast<const uint8_t*>(data.data()), data.size(), release_version);
}

void load_form_file(void) {
  static const uint8_t needed[] = {scr_custom + 1, 0};
  form_file_services.ensure_screens(needed);
  const char* name = file_exists("2000.FRM")     ? "2000.FRM"
                     : file_exists("CUSTOM.FRM") ? "CUSTOM.FRM"
                                                 : nullptr;
  if (!name) return;
  std::string data;
  if (read_whole_file(name, &data) != op_done) return;

  FieldDef* fields = form_screens[scr_custom].fields;
  std::vector<CustomFieldSpec> specs(static_cast<size_t>(count_fields(fields)));
  for (size_t i = 0; i < specs.size(); ++i)
    specs[i] = CustomFieldSpec{fields[i].type, fields[i].width, fields[i].colour, 0, {}};
  int lines = apply_custom_field_file(reinterpret_cast<const uint8_t*>(data.data()), data.size(), specs.data(),
                                      static_cast<int>(specs.size()));
  // Widths only shrink, so the value buffers of the resident screen still hold them.
  for (int i = 0; i < lines; ++i) {
    const CustomFieldSpec& s = specs[static_cast<size_t>(i)];
    FieldDef& f = fields[i];
    f.type = s.type;
    f.width = s.width;
    f.colour = s.colour;
    if (s.labelled) {
      char* label = static_cast<char*>(alloc_or_die(sizeof s.label));
      memcpy(label, s.label, sizeof s.label);
      set_field_label(f, label);
    }
  }
}
