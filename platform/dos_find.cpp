// Find first / next. The pattern's last component becomes the 11-character template
// DOS uses ("*" fills its field with '?', so "*.*" also matches names without an
// extension and '?' also matches an absent character); host names that are not 8.3
// names are not seen. Matches are gathered at find first, sorted by name ("." and ".."
// first, as a DOS directory has them), and handed out one by one; the transfer area
// keeps the drive, template and mask as DOS does, plus the slot and position of the
// gathered list.
#include "platform/dos_files.h"
#include "dos_host.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

struct find_entry {
  std::string name;   // upper case
  uint8_t attr;
  uint16_t time, date;
  uint32_t size;
};

struct find_slot {
  uint16_t generation = 0;
  std::vector<find_entry> entries;
};

constexpr int slot_count = 16;
find_slot slots[slot_count];
unsigned next_slot = 0;
uint16_t generation_counter = 0;

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

void make_template(const std::string& s, char t[11]) {
  memset(t, ' ', 11);
  size_t i = 0;
  int k = 0;
  for (; i < s.size() && s[i] != '.'; i++) {
    if (s[i] == '*')
      while (k < 8) t[k++] = '?';
    else if (k < 8)
      t[k++] = upper(s[i]);
  }
  if (i < s.size()) i++;
  k = 8;
  for (; i < s.size() && s[i] != '.'; i++) {
    if (s[i] == '*')
      while (k < 11) t[k++] = '?';
    else if (k < 11)
      t[k++] = upper(s[i]);
  }
}

bool template_match(const char t[11], const char n[11]) {
  for (int k = 0; k < 11; k++)
    if (t[k] != '?' && t[k] != n[k]) return false;
  return true;
}

void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { put16(p, uint16_t(v)); put16(p + 2, uint16_t(v >> 16)); }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | uint32_t(get16(p + 2)) << 16; }

void fill(dos_find_data* dta, const find_entry& e) {
  dta->attr = e.attr;
  dta->time = e.time;
  dta->date = e.date;
  dta->size = e.size;
  memset(dta->name, 0, sizeof dta->name);
  memcpy(dta->name, e.name.c_str(), std::min(e.name.size(), sizeof dta->name - 1));
}

}  // namespace

long dos_find_first(const char* pattern, uint8_t attr_mask, dos_find_data* dta) {
  dos_path p;
  long r = dos_resolve(pattern, &p, resolve_wild);
  if (r < 0) return r;
  if (p.name.empty()) return -dos_err_path_not_found;
  char tmpl[11];
  make_template(p.name, tmpl);
  std::string dir = dos_host_dir(p);
  DIR* d = opendir(dir.c_str());
  if (!d) return -dos_err_path_not_found;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  // Hidden, system and directory entries need their bit in the mask; the volume
  // label has no place here.
  uint8_t excluded = uint8_t((dos_attr_hidden | dos_attr_system | dos_attr_directory) &
                             ~attr_mask);
  std::vector<find_entry> found;
  for (const std::string& n : names) {
    char fcb[11];
    bool dots = n == "." || n == "..";
    if (dots) {
      if (p.dirs.empty()) continue;   // the root has neither
      memset(fcb, ' ', 11);
      memcpy(fcb, n.c_str(), n.size());
    } else {
      if (!dos_valid_83(n)) continue;
      make_template(n, fcb);
    }
    if (!template_match(tmpl, fcb)) continue;
    struct stat st;
    if (stat((dir + "/" + n).c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    find_entry e;
    e.attr = dots ? uint8_t(dos_attr_directory) : dos_attr_of(dir, n, st.st_mode);
    if (e.attr & excluded) continue;
    e.name.clear();
    for (char c : n) e.name += upper(c);
    dos_pack_time(st.st_mtime, &e.date, &e.time);
    e.size = S_ISDIR(st.st_mode) ? 0 : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                                                : uint32_t(st.st_size);
    found.push_back(e);
  }
  std::stable_sort(found.begin(), found.end(), [](const find_entry& a, const find_entry& b) {
    bool da = a.name[0] == '.', db = b.name[0] == '.';
    return da != db ? da : a.name < b.name;
  });
  // Host names that differ only in case show once.
  found.erase(std::unique(found.begin(), found.end(),
                          [](const find_entry& a, const find_entry& b) {
                            return a.name == b.name;
                          }),
              found.end());
  memset(dta, 0, sizeof *dta);
  dta->reserved[0] = uint8_t(p.drive + 1);
  memcpy(dta->reserved + 1, tmpl, 11);
  dta->reserved[12] = attr_mask;
  if (found.empty()) return -dos_err_no_more_files;
  unsigned s = next_slot++ % slot_count;
  if (++generation_counter == 0) generation_counter = 1;   // 0 marks a free slot
  slots[s].generation = generation_counter;
  slots[s].entries = std::move(found);
  put16(dta->reserved + 13, uint16_t(s));
  put16(dta->reserved + 15, slots[s].generation);
  put32(dta->reserved + 17, 1);
  fill(dta, slots[s].entries[0]);
  return 0;
}

long dos_find_next(dos_find_data* dta) {
  uint16_t s = get16(dta->reserved + 13), gen = get16(dta->reserved + 15);
  uint32_t index = get32(dta->reserved + 17);
  if (s >= slot_count || gen == 0 || slots[s].generation != gen) return -dos_err_no_more_files;
  find_slot& slot = slots[s];
  if (index >= slot.entries.size()) {
    slot = find_slot();   // used up: the slot is free for the next search
    return -dos_err_no_more_files;
  }
  fill(dta, slot.entries[index]);
  put32(dta->reserved + 17, index + 1);
  return 0;
}
