// Token replacement: stage 1 (replace) for paths, names, person numbers and state;
// stage 2 (hard_replace) for the tokens that inspect the report's photo and comparables
// pages.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/files.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/form_tables.h"
#include "engine/report_file.h"
#include "engine/screens.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/page_image.h"
#include "formprint/pak.h"
#include "formprint/tokens.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

namespace {

constexpr int work_size = 128;

// The output with its limit: at destination + size - 2 the text has overflowed.
struct Out {
  char* text;
  int n, limit;
  int overflow;
};

void put(Out* o, const char* s, size_t len) {
  for (size_t i = 0; i < len; i++) {
    if (o->n >= o->limit) {
      o->overflow = 1;
      return;
    }
    o->text[o->n++] = s[i];
  }
}
void put(Out* o, const char* s) { put(o, s, strlen(s)); }

int starts_with(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

void path_of(int slot, char* out) {
  const PathEntry& e = session->paths[slot];
  build_path(out, e.drive, e.dir, "");
}

// DEFAULTS report: the defaults directory when the defaults' own companion file (ReportExt
// with its last letter replaced) is there.
void defaults_or_slot(int slot, char letter, char* out) {
  char ext[4], name[16], path[path_size];
  report_ext_with(ext, letter);
  snprintf(name, sizeof name, "DEFAULTS.%s", ext);
  build_entry_path(path, DEFPATH, name);
  path_of(file_exists(path) ? DEFPATH : slot, out);
}

// Printer configuration string number n (1-based) without its type character.
const char* config_string(int n) {
  const char* s = token_services.printer_config_string(n);
  return s && s[0] ? s + 1 : "";
}

struct Stage1Token {
  const char* name;   // with its closing '&'
  int kind;
  int slot;           // path slot or person index
};
enum { t_outdev, t_file, t_person, t_path, t_datpath, t_special_path, t_order, t_temp,
       t_ltype, t_ina, t_prtline };
constexpr Stage1Token stage1[] = {
    {"OUTDEV&", t_outdev, 0},
    {"FILE&", t_file, 0},
    {"APPR&", t_person, person_appraiser},
    {"RAPPR&", t_person, person_review_appraiser},
    {"CLIENT&", t_person, person_client},
    {"RVWR1&", t_person, person_reviewer_1},
    {"RVWR2&", t_person, person_reviewer_2},
    {"MASPATH&", t_path, MASPATH},
    {"DATPATH&", t_datpath, DATPATH},
    {"DEFPATH&", t_path, DEFPATH},
    {"DOCPATH&", t_path, DOCPATH},
    {"PIMPATH&", t_special_path, PIMPATH},
    {"ADDPATH&", t_special_path, ADDPATH},
    {"TEXTPATH&", t_path, TEXTPATH},
    {"PAKPATH&", t_path, PAKPATH},
    {"COMPATH&", t_path, COMPATH},
    {"COPYPATH&", t_path, COPYPATH},
    {"ARCPATH&", t_path, ARCPATH},
    {"ORDER&", t_order, 0},
    {"TEMP&", t_temp, 0},
    {"LTYPE&", t_ltype, 0},
    {"INA&", t_ina, 0},
    {"PRTLINE&", t_prtline, 0},
};

void stage1_value(const Stage1Token& t, const char* after, char* value) {
  value[0] = 0;
  int defaults_file = starts_with(after, "&FILE&") && is_defaults_report(report_file_name);
  switch (t.kind) {
    case t_outdev:
      snprintf(value, path_size, "%s",
               setup.device_name[0] ? setup.device_name
               : token_services.default_device());
      break;
    case t_file:
      report_base_name(value);
      break;
    case t_person:
      if (person_numbers[t.slot]) snprintf(value, path_size, "%u", person_numbers[t.slot]);
      break;
    case t_path:
      path_of(t.slot, value);
      break;
    case t_datpath:
      path_of(defaults_file ? DEFPATH : DATPATH, value);
      break;
    case t_special_path:
      if (defaults_file) defaults_or_slot(t.slot, t.slot == PIMPATH ? 'P' : 'A', value);
      else path_of(t.slot, value);
      break;
    case t_order:
      value[0] = char(char_upper(st.order_f));
      value[1] = 0;
      break;
    case t_temp: {
      const char* temp = plat_getenv("TEMP");
      snprintf(value, path_size, "%s", temp ? temp : "");
      break;
    }
    case t_ltype:
      snprintf(value, path_size, "%s", config_string(8));
      break;
    case t_ina:
      value[0] = config_string(9)[0];
      value[1] = 0;
      break;
    case t_prtline:
      snprintf(value, path_size, "%d", pr.prtline);
      break;
  }
}

// Set while replace_quoted runs: every stage 1 value goes in double quotes.
int quote_values = 0;

// A value in a command that the command interpreter reads: in double quotes, which
// group its blanks and redirection characters into one word, with any quote of its own
// left out so that it cannot end the group; an '&' of its own is doubled so that the
// second stage gives it back as it is instead of failing on it.
void put_value(Out* o, const char* value) {
  if (!quote_values) {
    put(o, value);
    return;
  }
  put(o, "\"", 1);
  for (const char* v = value; *v; v++) {
    if (*v == '&') put(o, "&", 1);
    if (*v != '"') put(o, v, 1);
  }
  put(o, "\"", 1);
}

}  // namespace

char* replace_quoted(const char* source, char* destination, int size) {
  quote_values = 1;
  char* r = replace(source, destination, size);
  quote_values = 0;
  return r;
}

char* replace(const char* source, char* destination, int size) {
  if (size > 127) error("replace() hstr[] to small");
  destination[0] = 0;
  if (!source[0] || size < 2) return nullptr;
  char work[work_size];
  Out o{work, 0, size - 2, 0};
  int replaced = 0;
  for (const char* p = source; *p && !o.overflow;) {
    if (*p != '&') {
      put(&o, p++, 1);
      continue;
    }
    replaced = 1;
    p++;
    if (*p == '&') {
      put(&o, "&", 1);
      p++;
      continue;
    }
    const Stage1Token* hit = nullptr;
    for (const Stage1Token& t : stage1)
      if (starts_with(p, t.name)) {
        hit = &t;
        break;
      }
    if (hit) {
      p += strlen(hit->name);
      char value[path_size + 8];
      stage1_value(*hit, p, value);
      put_value(&o, value);
      continue;
    }
    const char* close = strchr(p, '&');
    if (!close) {
      o.overflow = 1;
      break;
    }
    put(&o, "&", 1);
    put(&o, p, size_t(close - p) + 1);
    p = close + 1;
  }
  if (o.overflow) {
    warning("replace() block %d, com %d <%.35s>", pak_block, pak_command, source);
    destination[0] = 0;
    return nullptr;
  }
  work[o.n] = 0;
  char stage1_text[work_size];
  snprintf(stage1_text, sizeof stage1_text, "%s", replaced ? work : source);
  if (hard_replace(stage1_text, destination, size)) return destination;
  if (!replaced) return nullptr;
  // Stage 2 found nothing to do, or failed: a stage 1 result still stands unless the
  // failure emptied it.
  if (strchr(stage1_text, '&')) return nullptr;
  size_t len = strnlen(stage1_text, size_t(size) - 1);
  memcpy(destination, stage1_text, len);
  destination[len] = 0;
  return destination;
}

// --- Stage 2 ---------------------------------------------------------------------------------

namespace {

constexpr int photo_screens[3] = {print_screen(scr_photo_1), print_screen(scr_photo_1 + 1),
                                  print_screen(scr_photo_1 + 2)};

const char* text_of(int screen, int field) {
  const char* t = token_services.field_text(screen, field);
  return t ? t : "";
}
int filled(int screen, int field) { return text_of(screen, field)[0] != 0; }
int has_data(int screen, int field) { return skip_blanks(text_of(screen, field))[0] != 0; }

void photo_fg(int screen, char* value) {
  value[0] = 0;
  if (filled(screen, 4)) {
    strcpy(value, "100");
    return;
  }
  int series;
  if (filled(screen, 5)) series = 0;
  else if (filled(screen, 6)) series = 1;
  else return;
  for (int f = 1; f <= 3; f++)
    if (filled(screen, f)) {
      snprintf(value, 4, "%d", 100 + f + 3 * series);
      return;
    }
}

bool write_page(int screen) {
  return token_services.write_page_data(screen) == op_done;
}

// Equal but for blanks at either end and case; an empty b is never equal.
int same_text(const char* a, const char* b) {
  a = skip_blanks(a);
  b = skip_blanks(b);
  size_t na = strlen(a), nb = strlen(b);
  while (na && a[na - 1] == ' ') na--;
  while (nb && b[nb - 1] == ' ') nb--;
  return nb && na == nb && strncasecmp(a, b, na) == 0;
}

// "DATA<n>&": "TRUE" when a field of screen n (counted from 1) holds more than blanks,
// so that a PAK can leave out a page nobody filled in. 0 when the name is not one.
int screen_data_value(const char** p, char* value) {
  const char* s = *p;
  if (!starts_with(s, "DATA")) return 0;
  s += 4;
  int screen = 0, digits = 0;
  for (; *s >= '0' && *s <= '9' && digits < 2; s++, digits++) screen = screen * 10 + (*s - '0');
  if (!digits || *s != '&' || screen < 1 || screen > form_screen_count) return 0;
  *p = s + 1;
  // A number field nobody filled shows its default text ("None"): that is no data.
  const int index = print_screen_index(screen);
  int data = 0;
  for (int f = 0; f < form_screen_field_counts[index] && !data; f++) {
    if (!has_data(screen, f)) continue;
    char zero[9];
    default_text_a(form_screens[index].fields[f], zero);
    data = !same_text(text_of(screen, f), zero);
  }
  strcpy(value, data ? "TRUE" : "FALSE");
  return 1;
}

// One stage 2 token's value; 0 for an unknown name. *p moves past the name.
int stage2_value(const char** p, char* value) {
  static const char* const names[] = {
      "PHOTO1&", "PHOTO2&", "PHOTO3&", "PHOTOBG1&", "PHOTOBG2&", "PHOTOBG3&",
      "PHOTOFG1&", "PHOTOFG2&", "PHOTOFG3&", "PP3&", "PP4&", "ORG_COMPS&", "ORG_COMPS456&",
      "ADDPAGE1&", "ADDPAGE2&", "ADDPAGE3&", "ADDPAGE4&", "ADDPAGE5&"};
  constexpr int count = sizeof names / sizeof names[0];
  int i = 0;
  for (; i < count; i++)
    if (starts_with(*p, names[i])) break;
  if (i == count) return screen_data_value(p, value);
  *p += strlen(names[i]);
  auto truth = [value](int yes) { strcpy(value, yes ? "TRUE" : "FALSE"); };
  if (i < 3) {
    int s = photo_screens[i];
    int data = filled(s, 0);
    for (int f = 7; f <= 42 && !data; f++) data = filled(s, f);
    char fg[4];
    photo_fg(s, fg);
    truth(data && fg[0] && write_page(s));
  } else if (i < 6) {
    int s = photo_screens[i - 3];
    strcpy(value, filled(s, 4) ? "100" : filled(s, 5) ? "101" : "102");
  } else if (i < 9) {
    photo_fg(photo_screens[i - 6], value);
  } else if (i == 9) {
    const int grid = print_screen(scr_sf_grid_1);
    truth((has_data(grid, 17) || has_data(grid, 48) || has_data(grid, 79)) && write_page(grid));
  } else if (i == 10) {
    const int grid = print_screen(scr_mf_grid_1);
    truth((has_data(grid, 9) || has_data(grid, 21) || has_data(grid, 33)) && write_page(grid));
  } else if (i == 11) {
    const int comps = print_screen(scr_original_2);
    truth(has_data(comps, 0) || has_data(comps, 4) || has_data(comps, 8));
  } else if (i == 12) {
    const int comps = print_screen(scr_original_2);
    truth(has_data(comps, 12) || has_data(comps, 16) || has_data(comps, 20));
  } else {
    truth(token_services.addenda_page_has_text(i - 12));
  }
  return 1;
}

}  // namespace

TokenServices token_services = {};

void token_services_reset(void) { token_services = {}; }

char* hard_replace(const char* source, char* destination, int size) {
  destination[0] = 0;
  if (!source[0] || size < 2) return nullptr;
  Out o{destination, 0, size - 2, 0};
  int replaced = 0, failed = 0;
  for (const char* p = source; *p && !o.overflow && !failed;) {
    if (*p != '&') {
      put(&o, p++, 1);
      continue;
    }
    replaced = 1;
    p++;
    if (*p == '&') {
      put(&o, "&", 1);
      p++;
      continue;
    }
    char value[8];
    if (!stage2_value(&p, value)) failed = 1;
    else put(&o, value);
  }
  if (o.overflow || failed) {
    warning("hard_replace() block %d, com %d <%.35s>", pak_block, pak_command, source);
    destination[0] = 0;
    return nullptr;
  }
  destination[replaced ? o.n : 0] = 0;
  return replaced ? destination : nullptr;
}
