#include "launcher/config.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

const char* const path_slot_names[path_slot_count] = {
  "MASPATH", "DATPATH", "DEFPATH", "DOCPATH", "PIMPATH", "ADDPATH", "TEXTPATH",
  "PAKPATH", "COMPATH", "COPYPATH", "ARCPATH",
};
const char* const path_slot_short_names[path_slot_count] = {
  "mas", "dat", "def", "doc", "pim", "add", "text", "pak", "com", "copy", "arc",
};

static const char default_text[] = R"(# kavir.cfg - the session of the form programs formedit and formprint.
#
# Lines are "key = value" under a [section]; "section.key = value" works anywhere.
# '#' starts a comment. A value with spaces, or with spaces that matter, goes in
# double quotes. Keys are case-insensitive. A setting left out keeps its built-in
# default (this file lists every one of them with that default).

[drives]
# Host directory of each DOS drive (KAVIR_DRIVE_<L> for the programs). A relative
# directory lies in the installation folder ($KAVIR_HOME); "@bin" is the folder
# holding kavir, formedit and formprint. A KAVIR_DRIVE_<L> already set in the
# environment wins over the line here.
C = c
P = @bin
# Letters of the drives that count as network drives (KAVIR_REMOTE_DRIVES).
remote = ""

[devices]
# Where the DOS devices write (KAVIR_DEV_<NAME>): a host file, appended to (relative
# to the installation folder unless absolute), or "|command", e.g. "|lp". A variable
# already set in the environment wins.
PRN  = spool/prn.txt
LPT1 = spool/prn.txt
LPT2 = spool/lpt2.txt
LPT3 = spool/lpt3.txt
COM1 = spool/com1.txt
COM2 = spool/com2.txt
AUX  = spool/com1.txt

[memory]
# Free 16 KB pages of expanded memory (KAVIR_EMS_PAGES; 0: none). "" leaves it to
# the environment or the built-in 64.
ems_pages = ""

[paths]
# Drive and directory of each of the eleven directories. The drive is a letter and
# a colon, "0:" for the drive of MASPATH, or "." for the current drive. The directory
# ends in a backslash, or is "0:" for the directory of MASPATH, or "." for the
# current directory. kavir creates the directories that are missing.
MASPATH  = C: \KAVIR\MAS\
DATPATH  = 0: \KAVIR\DAT\
DEFPATH  = 0: \KAVIR\DEF\
DOCPATH  = 0: \KAVIR\DOC\
PIMPATH  = 0: \KAVIR\PIM\
ADDPATH  = 0: \KAVIR\ADD\
TEXTPATH = 0: \KAVIR\TEXT\
PAKPATH  = 0: \KAVIR\PAK\
COMPATH  = 0: \KAVIR\COM\
COPYPATH = 0: \KAVIR\COPY\
ARCPATH  = 0: \KAVIR\ARC\

[programs]
# Drive, directory and program file of the programs the form programs chain to. The
# command lines are built from these texts as they stand, so "0:" is not allowed
# here. this_program is formedit itself; its directory also holds the comparables
# (GRADO.EXE) and listing-service (LISTO.EXE) programs. print_program is formprint;
# its directory also holds the document printer (privdo.com). The sketch programs
# (FIGRA.EXE, VERTA.EXE) lie in the directory of sketch_program, whose file name is
# not used.
sketch_program = P: \ ""
this_program   = P: \ FORMEDIT.EXE
print_program  = P: \ FORMPRINT.EXE

[options]
# Extension of the form's reports (three letters or digits). Its last letter is
# replaced to name a report's companion files (A addenda, K backup, P sketch).
report_ext = FRR
# Which file selector F3 and Esc lead to: 1 "starlo.exe", 0 "fylo.exe" (kavir's own
# file selector stands in for both).
startup_on_exit = 1
# 1: the final save keeps the previous report file as a backup (extension ..K).
keep_backup = 1
# Carry forward: 0 leave the destination, 1 ask, 2 overwrite.
carry_forward = 1
# Text editor starts in insert mode (1) or overtype (0); toggling it is kept for
# the rest of the kavir session.
insert_mode = 1
# Page entries between automatic saves; 0 turns automatic saving off.
auto_save_interval = 10
# 1: carried and copied values and addendum references are written in upper case.
upper_case = 0
# 1: adjustment amounts are written with an explicit sign.
explicit_sign = 1
# User rights byte: formedit runs only when bit 0 or bit 2 (0x05) is set.
user_rights = 0x05
# 1: typing past the last line of a field with an addendum goes on in the addendum.
field_overflow = 1
# 1: an addendum is imported into its field without asking.
addendum_import = 0
# 1: the comparables program runs as a child of formedit; 0: formedit chains to it.
comparables_as_child = 0
# Blank lines formprint sends before each printed page (0-15), to move the print down
# the paper. It moves nothing sideways: a left margin is set per printer in the printer
# table (C:\KAVIR\PAK\vork.pcd, the second number of a printer definition's N line).
print_offset_lines = 0

[adjustment_limits]
# Grid totals above these percentages of the sales price are highlighted.
gross  = 25
net    = 15
single = 10

[zero_texts]
# What a zero of number format code 0-3 shows on the screen (screenK) and on paper
# (printK), at most 7 characters each. "0" shows the number with its decimals;
# spaces only leave the field empty. Number fields also accept the screen text as
# typed input. Adjustments use format code 1.
screen0 = "0"
print0  = "0"
screen1 = "0"
print1  = "0"
screen2 = "None"
print2  = "None"
screen3 = " "
print3  = " "

[abbreviations]
# Twelve slots: a key character and the text that a one-letter entry in a grid text
# field expands to (at most 13 characters). Typed letters are upper-cased before the
# lookup, so keys are upper-case letters. An empty value leaves the slot empty.
slot1  = A Average
slot2  = G Good
slot3  = F Fair
slot4  = P Poor
slot5  = E Excellent
slot6  = S Similar
slot7  = N None
slot8  = C Conventional
slot9  = T Typical
slot10 = R Residential
slot11 = ""
slot12 = ""

[colours]
# The colour table: the screen attribute (hex: background, foreground) of each
# colour index 0-15. Indices: 0 window titles, 1 box text, 2 marks, 3 frames and
# shadows, 4 field labels, 5 highlights and counters, 6 fields being edited and
# underscores, 7 field values, 8 notes, 9 messages and prompts, 10 selection,
# 11 screen background and blanked message lines, 12-15 spare.
# scheme: colour, mono, or auto (mono when KAVIR_VIDEO_MODE is 7, else colour).
scheme = auto
colour = 1E 1F 1A 1F 17 70 1B 1E 1A 4F 2F 17 30 5F 0F 71
mono   = 0F 07 0F 07 07 70 0F 0F 0F 70 70 07 70 0F 07 70

[misc]
# The launcher's misc data block that formprint checks: a marker starting ":VORK:"
# (at most 28 characters), the size of the data (212 or more) and its first byte
# (non-zero stops a print run that resumes at a PAK 'R' command).
marker = :VORK:022792
size = 256
first_byte = 0
)";

const char* default_config_text(void) { return default_text; }

// ---------------------------------------------------------------------------------
// Values

static bool equal_nocase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
  return *a == *b;
}

static std::string upper(std::string s) {
  for (char& c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

// Splits a value into words; double quotes keep spaces (and may hold nothing).
static int split_words(const std::string& value, std::vector<std::string>* words,
                       std::string* why) {
  size_t i = 0;
  while (i < value.size()) {
    if (std::isspace((unsigned char)value[i])) { i++; continue; }
    std::string word;
    if (value[i] == '"') {
      size_t end = value.find('"', i + 1);
      if (end == std::string::npos) { *why = "missing closing quote"; return 0; }
      word = value.substr(i + 1, end - i - 1);
      i = end + 1;
      if (i < value.size() && !std::isspace((unsigned char)value[i])) {
        *why = "text after a closing quote"; return 0;
      }
    } else {
      while (i < value.size() && !std::isspace((unsigned char)value[i])) {
        if (value[i] == '"') { *why = "quote inside a word"; return 0; }
        word += value[i++];
      }
    }
    words->push_back(word);
  }
  return 1;
}

static int one_word(const std::string& value, std::string* word, std::string* why) {
  std::vector<std::string> words;
  if (!split_words(value, &words, why)) return 0;
  if (words.size() != 1) {
    *why = words.empty() ? "a value is needed" : "one value expected (use quotes for spaces)";
    return 0;
  }
  *word = words[0];
  return 1;
}

static int parse_int(const std::string& word, long* out) {
  if (word.empty()) return 0;
  int base = 10;
  size_t i = 0;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16; i = 2;
  }
  long v = 0;
  for (; i < word.size(); i++) {
    int c = std::tolower((unsigned char)word[i]);
    int d = std::isdigit(c) ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) return 0;
    v = v * base + d;
    if (v > 1000000) return 0;
  }
  *out = v;
  return 1;
}

static bool dos_name_char(char c) {
  unsigned char u = (unsigned char)c;
  if (u < 0x21 || u == 0x7F) return false;
  return std::strchr("\"*+,/:;<=>?[]|", c) == nullptr;
}

// A drive string: "X:", "0:" or "." (empty: the current drive).
static int parse_drive(const std::string& word, char out[3], bool allow_master,
                       std::string* why) {
  if (word == ".") { out[0] = 0; return 1; }
  if (word.size() == 2 && word[1] == ':' &&
      (std::isalpha((unsigned char)word[0]) || (allow_master && word[0] == '0'))) {
    out[0] = (char)std::toupper((unsigned char)word[0]);
    out[1] = ':';
    out[2] = 0;
    return 1;
  }
  *why = allow_master ? "drive must be a letter and a colon, \"0:\" or \".\": " + word
                      : "drive must be a letter and a colon or \".\": " + word;
  return 0;
}

// A directory string: ends in a backslash, "0:" or "." (empty: the current directory).
static int parse_dir(const std::string& word, char out[64], bool allow_master,
                     std::string* why) {
  if (word == ".") { out[0] = 0; return 1; }
  if (allow_master && word == "0:") { std::memcpy(out, "0:", 3); return 1; }
  if (word.empty() || word.back() != '\\') {
    *why = "directory must end with a backslash: " + word;
    return 0;
  }
  if (word.size() > 63) { *why = "directory longer than 63 characters: " + word; return 0; }
  for (size_t i = 0; i < word.size(); i++) {
    if (word[i] == '\\') {
      if (i > 0 && word[i - 1] == '\\') { *why = "empty directory name in " + word; return 0; }
      continue;
    }
    if (!dos_name_char(word[i]) && word[i] != '.') {
      *why = "directory holds a character DOS does not take: " + word;
      return 0;
    }
  }
  std::string u = upper(word);
  std::memcpy(out, u.c_str(), u.size() + 1);
  return 1;
}

// ---------------------------------------------------------------------------------
// The settings table

struct Setting;
typedef int (*apply_fn)(const Setting& s, const std::string& key, const std::string& value,
                        LauncherConfig* cfg, std::string* why);
struct Setting {
  const char* section;
  const char* key;     // "?" matches any single letter (drives)
  apply_fn apply;
  int offset;          // session block offset, or an index
  int min, max;
};

static uint8_t* block_bytes(LauncherConfig* cfg) {
  return reinterpret_cast<uint8_t*>(&cfg->session);
}

static int apply_byte(const Setting& s, const std::string&, const std::string& value,
                      LauncherConfig* cfg, std::string* why) {
  std::string word;
  long v;
  if (!one_word(value, &word, why)) return 0;
  if (!parse_int(word, &v) || v < s.min || v > s.max) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "must be a number from %d to %d, not ", s.min, s.max);
    *why = buf + word;
    return 0;
  }
  block_bytes(cfg)[s.offset] = (uint8_t)v;
  return 1;
}

static int apply_flag(const Setting& s, const std::string&, const std::string& value,
                      LauncherConfig* cfg, std::string* why) {
  std::string word;
  if (!one_word(value, &word, why)) return 0;
  static const char* const yes[] = {"1", "yes", "on", "true"};
  static const char* const no[] = {"0", "no", "off", "false"};
  for (const char* w : yes)
    if (equal_nocase(word.c_str(), w)) { block_bytes(cfg)[s.offset] = 1; return 1; }
  for (const char* w : no)
    if (equal_nocase(word.c_str(), w)) { block_bytes(cfg)[s.offset] = 0; return 1; }
  *why = "must be 0 or 1 (or yes/no), not " + word;
  return 0;
}

static int apply_path(const Setting& s, const std::string&, const std::string& value,
                      LauncherConfig* cfg, std::string* why) {
  std::vector<std::string> words;
  if (!split_words(value, &words, why)) return 0;
  if (words.size() != 2) { *why = "drive and directory expected, e.g. 0: \\KAVIR\\DAT\\"; return 0; }
  PathEntry e{};
  bool master = s.offset != MASPATH;   // the master cannot refer to itself
  if (!parse_drive(words[0], e.drive, master, why)) return 0;
  if (!parse_dir(words[1], e.dir, master, why)) return 0;
  cfg->session.paths[s.offset] = e;
  return 1;
}

static int apply_program(const Setting& s, const std::string&, const std::string& value,
                         LauncherConfig* cfg, std::string* why) {
  std::vector<std::string> words;
  if (!split_words(value, &words, why)) return 0;
  if (words.size() != 3) {
    *why = "drive, directory and program file expected, e.g. P: \\ FORMEDIT.EXE";
    return 0;
  }
  ProgramEntry e{};
  if (!parse_drive(words[0], e.path.drive, false, why)) return 0;
  if (!parse_dir(words[1], e.path.dir, false, why)) return 0;
  const std::string& name = words[2];
  if (name.size() > 33) { *why = "program file longer than 33 characters: " + name; return 0; }
  for (char c : name)
    if (!dos_name_char(c) && c != '.') {
      *why = "program file holds a character DOS does not take: " + name;
      return 0;
    }
  if (name.empty() && s.offset != offsetof(SessionBlock, sketch_program)) {
    *why = "a program file is needed";
    return 0;
  }
  std::string u = upper(name);
  std::memcpy(e.name, u.c_str(), u.size() + 1);
  std::memcpy(block_bytes(cfg) + s.offset, &e, sizeof e);
  return 1;
}

static int apply_report_ext(const Setting&, const std::string&, const std::string& value,
                            LauncherConfig* cfg, std::string* why) {
  std::string word;
  if (!one_word(value, &word, why)) return 0;
  bool ok = word.size() == 3;
  for (char c : word) ok = ok && (std::isalnum((unsigned char)c) || c == '_' || c == '$');
  if (!ok) { *why = "must be three letters or digits, not " + word; return 0; }
  std::string u = upper(word);
  std::memcpy(cfg->session.ReportExt, u.c_str(), 4);
  return 1;
}

static int apply_zero_text(const Setting& s, const std::string&, const std::string& value,
                           LauncherConfig* cfg, std::string* why) {
  std::string word;
  if (!one_word(value, &word, why)) return 0;
  if (word.size() > 7) { *why = "at most 7 characters: \"" + word + "\""; return 0; }
  char* slot = cfg->session.zero_texts[s.offset / 2] + (s.offset % 2) * 8;
  std::memset(slot, 0, 8);
  std::memcpy(slot, word.data(), word.size());
  return 1;
}

static int apply_abbreviation(const Setting& s, const std::string&, const std::string& value,
                              LauncherConfig* cfg, std::string* why) {
  char* slot = cfg->session.abbreviations[s.offset];
  std::string v = value;
  if (v == "\"\"") v.clear();
  if (!v.empty() && (v.size() < 3 || !std::isspace((unsigned char)v[1]))) {
    *why = "a key character, a space and the text expected, e.g. A Average";
    return 0;
  }
  std::string text;
  if (!v.empty()) {
    size_t start = v.find_first_not_of(" \t", 1);
    text = v.substr(start);
    if (v[0] == '=') { *why = "\"=\" is the copy shortcut and cannot be a key"; return 0; }
    if (text.size() > 13) { *why = "text longer than 13 characters: " + text; return 0; }
    text = v[0] + text;
  }
  std::memset(slot, 0, 15);
  std::memcpy(slot, text.data(), text.size());
  return 1;
}

static int parse_hex_table(const std::string& value, uint8_t out[16], std::string* why) {
  std::vector<std::string> words;
  if (!split_words(value, &words, why)) return 0;
  if (words.size() != 16) { *why = "sixteen hex attribute bytes expected"; return 0; }
  uint8_t table[16];
  for (int i = 0; i < 16; i++) {
    long v;
    if (words[i].size() > 2 || !parse_int("0x" + words[i], &v)) {
      *why = "not a hex attribute byte: " + words[i];
      return 0;
    }
    table[i] = (uint8_t)v;
  }
  std::memcpy(out, table, 16);
  return 1;
}

static int apply_colours(const Setting& s, const std::string&, const std::string& value,
                         LauncherConfig* cfg, std::string* why) {
  return parse_hex_table(value, s.offset ? cfg->mono_table : cfg->colour_table, why);
}

static int apply_scheme(const Setting&, const std::string&, const std::string& value,
                        LauncherConfig* cfg, std::string* why) {
  std::string word;
  if (!one_word(value, &word, why)) return 0;
  static const char* const names[] = {"auto", "colour", "mono"};
  for (int i = 0; i < 3; i++)
    if (equal_nocase(word.c_str(), names[i])) { cfg->colour_scheme = i; return 1; }
  if (equal_nocase(word.c_str(), "color")) { cfg->colour_scheme = scheme_colour; return 1; }
  *why = "must be auto, colour or mono, not " + word;
  return 0;
}

static int apply_drive(const Setting&, const std::string& key, const std::string& value,
                       LauncherConfig* cfg, std::string* why) {
  std::string word;
  if (!one_word(value, &word, why)) return 0;
  char letter = (char)std::toupper((unsigned char)key[0]);
  for (auto it = cfg->drives.begin(); it != cfg->drives.end(); ++it)
    if (it->letter == letter) { cfg->drives.erase(it); break; }
  if (!word.empty()) cfg->drives.push_back({letter, word});   // "" unmaps the drive
  return 1;
}

static int apply_remote(const Setting&, const std::string&, const std::string& value,
                        LauncherConfig* cfg, std::string* why) {
  std::string word;
  if (!one_word(value, &word, why)) return 0;
  for (char c : word)
    if (!std::isalpha((unsigned char)c)) { *why = "drive letters expected, not " + word; return 0; }
  cfg->remote_drives = upper(word);
  return 1;
}

static const char* const device_names[] = {"PRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "AUX"};

static int apply_device(const Setting& s, const std::string&, const std::string& value,
                        LauncherConfig* cfg, std::string* why) {
  std::string word;
  if (!one_word(value, &word, why)) return 0;
  const char* name = device_names[s.offset];
  for (auto it = cfg->devices.begin(); it != cfg->devices.end(); ++it)
    if (it->name == name) { cfg->devices.erase(it); break; }
  if (word == "|") { *why = "a command is needed after |"; return 0; }
  if (!word.empty()) cfg->devices.push_back({name, word});
  return 1;
}

static int apply_ems(const Setting&, const std::string&, const std::string& value,
                     LauncherConfig* cfg, std::string* why) {
  std::string word;
  long v;
  if (!one_word(value, &word, why)) return 0;
  if (word.empty()) { cfg->ems_pages = -1; return 1; }
  if (!parse_int(word, &v) || v > 2048) {
    *why = "must be a number of pages from 0 to 2048, not " + word;
    return 0;
  }
  cfg->ems_pages = (int)v;
  return 1;
}

static int apply_misc_marker(const Setting&, const std::string&, const std::string& value,
                             LauncherConfig* cfg, std::string* why) {
  std::string word;
  if (!one_word(value, &word, why)) return 0;
  if (word.compare(0, 6, ":VORK:") != 0 || word.size() > 28) {
    *why = "must begin \":VORK:\" and be at most 28 characters: " + word;
    return 0;
  }
  cfg->misc_marker = word;
  return 1;
}

static int apply_misc_size(const Setting&, const std::string&, const std::string& value,
                           LauncherConfig* cfg, std::string* why) {
  std::string word;
  long v;
  if (!one_word(value, &word, why)) return 0;
  // The room left after the longest marker, its NUL, the size word and ":END:" NUL.
  const int most = (int)sizeof(SessionBlock::misc_data) - 29 - 2 - 6;
  if (!parse_int(word, &v) || v < 212 || v > most) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "must be a number from 212 to %d, not ", most);
    *why = buf + word;
    return 0;
  }
  cfg->misc_size = (int)v;
  return 1;
}

static int apply_misc_first(const Setting&, const std::string&, const std::string& value,
                            LauncherConfig* cfg, std::string* why) {
  std::string word;
  long v;
  if (!one_word(value, &word, why)) return 0;
  if (!parse_int(word, &v) || v > 255) { *why = "must be a number from 0 to 255, not " + word; return 0; }
  cfg->misc_first_byte = (uint8_t)v;
  return 1;
}

// The print offset keeps formprint's blank lines in its high four bits.
static int apply_print_offset(const Setting& s, const std::string& key,
                              const std::string& value, LauncherConfig* cfg,
                              std::string* why) {
  if (!apply_byte(s, key, value, cfg, why)) return 0;
  cfg->session.print_offset = (uint8_t)(cfg->session.print_offset << 4);
  return 1;
}

#define SB(field) (int)offsetof(SessionBlock, field)
static const Setting settings[] = {
  {"drives", "?", apply_drive, 0, 0, 0},
  {"drives", "remote", apply_remote, 0, 0, 0},
  {"devices", "PRN", apply_device, 0, 0, 0},
  {"devices", "LPT1", apply_device, 1, 0, 0},
  {"devices", "LPT2", apply_device, 2, 0, 0},
  {"devices", "LPT3", apply_device, 3, 0, 0},
  {"devices", "COM1", apply_device, 4, 0, 0},
  {"devices", "COM2", apply_device, 5, 0, 0},
  {"devices", "AUX", apply_device, 6, 0, 0},
  {"memory", "ems_pages", apply_ems, 0, 0, 0},
  {"paths", "MASPATH", apply_path, MASPATH, 0, 0},
  {"paths", "DATPATH", apply_path, DATPATH, 0, 0},
  {"paths", "DEFPATH", apply_path, DEFPATH, 0, 0},
  {"paths", "DOCPATH", apply_path, DOCPATH, 0, 0},
  {"paths", "PIMPATH", apply_path, PIMPATH, 0, 0},
  {"paths", "ADDPATH", apply_path, ADDPATH, 0, 0},
  {"paths", "TEXTPATH", apply_path, TEXTPATH, 0, 0},
  {"paths", "PAKPATH", apply_path, PAKPATH, 0, 0},
  {"paths", "COMPATH", apply_path, COMPATH, 0, 0},
  {"paths", "COPYPATH", apply_path, COPYPATH, 0, 0},
  {"paths", "ARCPATH", apply_path, ARCPATH, 0, 0},
  {"programs", "sketch_program", apply_program, SB(sketch_program), 0, 0},
  {"programs", "this_program", apply_program, SB(this_program), 0, 0},
  {"programs", "print_program", apply_program, SB(print_program), 0, 0},
  {"options", "report_ext", apply_report_ext, 0, 0, 0},
  {"options", "startup_on_exit", apply_flag, SB(StartupOnExit), 0, 0},
  {"options", "keep_backup", apply_flag, SB(KeepBackup), 0, 0},
  {"options", "carry_forward", apply_byte, SB(carry_forward_mode), 0, 2},
  {"options", "insert_mode", apply_flag, SB(insert_mode), 0, 0},
  {"options", "auto_save_interval", apply_byte, SB(AutoSaveInterval), 0, 255},
  {"options", "upper_case", apply_flag, SB(upper_case), 0, 0},
  {"options", "explicit_sign", apply_flag, SB(explicit_sign), 0, 0},
  {"options", "user_rights", apply_byte, SB(UserRights), 0, 255},
  {"options", "field_overflow", apply_flag, SB(field_overflow), 0, 0},
  {"options", "addendum_import", apply_flag, SB(addendum_import), 0, 0},
  {"options", "comparables_as_child", apply_flag, SB(comparables_as_child), 0, 0},
  {"options", "print_offset_lines", apply_print_offset, SB(print_offset), 0, 15},
  {"adjustment_limits", "gross", apply_byte, SB(adjustment_limits) + 0, 0, 100},
  {"adjustment_limits", "net", apply_byte, SB(adjustment_limits) + 1, 0, 100},
  {"adjustment_limits", "single", apply_byte, SB(adjustment_limits) + 2, 0, 100},
  {"zero_texts", "screen0", apply_zero_text, 0, 0, 0},
  {"zero_texts", "print0", apply_zero_text, 1, 0, 0},
  {"zero_texts", "screen1", apply_zero_text, 2, 0, 0},
  {"zero_texts", "print1", apply_zero_text, 3, 0, 0},
  {"zero_texts", "screen2", apply_zero_text, 4, 0, 0},
  {"zero_texts", "print2", apply_zero_text, 5, 0, 0},
  {"zero_texts", "screen3", apply_zero_text, 6, 0, 0},
  {"zero_texts", "print3", apply_zero_text, 7, 0, 0},
  {"abbreviations", "slot1", apply_abbreviation, 0, 0, 0},
  {"abbreviations", "slot2", apply_abbreviation, 1, 0, 0},
  {"abbreviations", "slot3", apply_abbreviation, 2, 0, 0},
  {"abbreviations", "slot4", apply_abbreviation, 3, 0, 0},
  {"abbreviations", "slot5", apply_abbreviation, 4, 0, 0},
  {"abbreviations", "slot6", apply_abbreviation, 5, 0, 0},
  {"abbreviations", "slot7", apply_abbreviation, 6, 0, 0},
  {"abbreviations", "slot8", apply_abbreviation, 7, 0, 0},
  {"abbreviations", "slot9", apply_abbreviation, 8, 0, 0},
  {"abbreviations", "slot10", apply_abbreviation, 9, 0, 0},
  {"abbreviations", "slot11", apply_abbreviation, 10, 0, 0},
  {"abbreviations", "slot12", apply_abbreviation, 11, 0, 0},
  {"colours", "scheme", apply_scheme, 0, 0, 0},
  {"colours", "colour", apply_colours, 0, 0, 0},
  {"colours", "mono", apply_colours, 1, 0, 0},
  {"misc", "marker", apply_misc_marker, 0, 0, 0},
  {"misc", "size", apply_misc_size, 0, 0, 0},
  {"misc", "first_byte", apply_misc_first, 0, 0, 0},
};
#undef SB

static const Setting* find_setting(const std::string& section, const std::string& key) {
  for (const Setting& s : settings) {
    if (!equal_nocase(s.section, section.c_str())) continue;
    if (std::strcmp(s.key, "?") == 0) {
      if (key.size() == 1 && std::isalpha((unsigned char)key[0])) return &s;
    } else if (equal_nocase(s.key, key.c_str())) {
      return &s;
    }
  }
  return nullptr;
}

static bool known_section(const std::string& name) {
  for (const Setting& s : settings)
    if (equal_nocase(s.section, name.c_str())) return true;
  return false;
}

static std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The line without its comment: '#' outside double quotes starts one.
static std::string strip_comment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == '#' && !quoted) return line.substr(0, i);
  }
  return line;
}

int parse_config(const char* text, const char* file_name, LauncherConfig* cfg,
                 std::string* error) {
  std::string section;
  struct Seen { std::string name; int line; };
  std::vector<Seen> seen;
  int line_no = 0;
  const char* p = text;
  auto fail = [&](const std::string& what) {
    char head[32];
    std::snprintf(head, sizeof head, ":%d: ", line_no);
    *error = std::string(file_name) + head + what;
    return 0;
  };
  while (*p) {
    const char* end = std::strchr(p, '\n');
    if (!end) end = p + std::strlen(p);
    std::string line = trim(strip_comment(std::string(p, end)));
    p = *end ? end + 1 : end;
    line_no++;
    if (line.empty()) continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail("a section is written [name]");
      section = trim(line.substr(1, line.size() - 2));
      if (!known_section(section)) return fail("unknown section [" + section + "]");
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("\"key = value\" expected: " + line);
    std::string key = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    std::string sec = section;
    size_t dot = key.find('.');
    if (dot != std::string::npos) {
      sec = key.substr(0, dot);
      key = key.substr(dot + 1);
    }
    if (key.empty()) return fail("a key is missing before \"=\"");
    if (sec.empty()) return fail("setting \"" + key + "\" outside a section");
    const Setting* s = find_setting(sec, key);
    if (!s) return fail("unknown setting \"" + key + "\" in [" + sec + "]");
    std::string name = std::string(s->section) + "." + upper(key);
    for (const Seen& earlier : seen)
      if (earlier.name == name)
        return fail(key + " is set twice (first on line " + std::to_string(earlier.line) + ")");
    seen.push_back({name, line_no});
    std::string why;
    if (!s->apply(*s, key, value, cfg, &why)) return fail(key + ": " + why);
  }
  return 1;
}

void default_config(LauncherConfig* cfg) {
  *cfg = LauncherConfig{};
  cfg->ems_pages = -1;
  std::string error;
  parse_config(default_text, "built-in configuration", cfg, &error);
}

int build_misc_data(const char* marker, int size, uint8_t first_byte, uint8_t* out,
                    int out_size) {
  int m = (int)std::strlen(marker);
  int total = m + 1 + 2 + size + 6;
  if (size < 1 || total > out_size) return 0;
  std::memset(out, 0, (size_t)total);
  std::memcpy(out, marker, (size_t)m + 1);
  out[m + 1] = (uint8_t)(size & 0xFF);
  out[m + 2] = (uint8_t)(size >> 8);
  out[m + 3] = first_byte;
  std::memcpy(out + m + 3 + size, ":END:", 6);
  return total;
}

void build_area(const LauncherConfig& cfg, int video_mode, LauncherArea* area) {
  std::memset(area, 0, sizeof *area);
  area->marker = launcher_marker;
  area->program_id = FORMEDIT_ID;
  area->session = cfg.session;
  bool mono = cfg.colour_scheme == scheme_mono ||
              (cfg.colour_scheme == scheme_auto && video_mode == 7);
  std::memcpy(area->session.ColourTable, mono ? cfg.mono_table : cfg.colour_table, 16);
  std::memset(area->session.misc_data, 0, sizeof area->session.misc_data);
  build_misc_data(cfg.misc_marker.c_str(), cfg.misc_size, cfg.misc_first_byte,
                  area->session.misc_data, (int)sizeof area->session.misc_data);
}

std::string slot_dos_path(const SessionBlock& s, int slot) {
  const PathEntry& e = s.paths[slot];
  const PathEntry& m = s.paths[MASPATH];
  std::string drive = std::strcmp(e.drive, "0:") == 0 ? m.drive : e.drive;
  std::string dir = std::strcmp(e.dir, "0:") == 0 ? m.dir : e.dir;
  return drive + dir;
}
