// p_init: the per-report set-up of a print run (titles, PAK file names, the report's
// file sizes, print offsets, menu data, the PAK files found) and the check of the
// launcher's misc data.
#include <cstdio>
#include <cstring>

#include "console/files.h"
#include "console/session_block.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/pak.h"
#include "formprint/printer.h"
#include "formprint/tokens.h"
#include "platform/dos_files.h"

const uint8_t* misc_data = nullptr;
PakItem pak_items[pak_item_count];
PrintSetup setup;

namespace {

constexpr char form_code[] = "2000";

long size_of(const char* path) {
  long h = dos_open(path, dos_open_read);
  if (h < 0) return 0;
  long size = dos_seek(int(h), 0, 2);
  dos_close(int(h));
  return size < 0 ? 0 : size;
}

// Item's PAK in PAKPATH when the file is there: its path, its first block's title and
// the printer for that block's paper. A PAK that is there but unreadable stops formprint.
int find_pak(PakItem* item, const char* name) {
  char path[80];
  build_entry_path(path, PAKPATH, name);
  if (!path[0] || !file_exists(path)) return 0;
  char title[pak_text_size];
  int printer = 0;
  if (!read_pak_head(path, title, sizeof title, &printer)) return 0;
  snprintf(item->path, sizeof item->path, "%s", path);
  snprintf(item->title, sizeof item->title, "%.79s", title);   // the menus show 76
  item->printer = printer;
  item->enabled = 1;
  item->has_pak = 1;
  return 1;
}

// A client's own PAK for item C: the form code followed by "&CLIENT&.PAK", the client
// number of the report put in (nothing for client 0).
int find_client_pak(PakItem* item) {
  char name[64], replaced[64];
  snprintf(name, sizeof name, "%s&CLIENT&.PAK", form_code);
  const char* file = replace(name, replaced, sizeof replaced);
  return file && file[0] && find_pak(item, file);
}

}  // namespace

int check_misc_data(const uint8_t* misc, size_t size, char* why, size_t why_size) {
  const char* bad = "p_init() Incorrect kavir.com";
  size_t marker = strnlen(reinterpret_cast<const char*>(misc), size < 29 ? size : 29);
  if (marker > 28 || marker >= size || strncmp(reinterpret_cast<const char*>(misc), ":VORK:", 6) != 0) {
    snprintf(why, why_size, "%s", bad);
    return 0;
  }
  size_t at = marker + 1;
  unsigned data_size = at + 2 <= size ? unsigned(misc[at] | (misc[at + 1] << 8)) : 0;
  // The end marker is looked for only inside the area: a wrong size must not send the
  // check past the launcher's memory.
  size_t end = at + 2 + data_size;
  const char* end_text = reinterpret_cast<const char*>(misc + (end < size ? end : 0));
  size_t end_len = end < size ? strnlen(end_text, size - end) : 0;
  if (end >= size || end_len == size - end || end_len >= 29 || strncmp(end_text, ":END:", 5) != 0) {
    snprintf(why, why_size, "%s. No find :END:", bad);
    return 0;
  }
  if (data_size <= 211) {
    snprintf(why, why_size, "%s", "p_init() kavir.com misc data size to small");
    return 0;
  }
  return 1;
}

void p_init(const char* report_path) {
  if (!report_path[0]) error("p_init() file_spec size out");
  memset(pak_items, 0, sizeof pak_items);

  // Titles and PAK names of the items.
  snprintf(setup.main_title, sizeof setup.main_title, "*** MAIN PRINT-MENU [%s Form] ***", form_code);
  snprintf(setup.single_title, sizeof setup.single_title, "*** SINGLE PAGE PRINT-MENU [%s Form] ***",
           form_code);
  snprintf(setup.config_title, sizeof setup.config_title,
           "*** CONFIGURATION PRINT-MENU [%s Form] ***", form_code);
  for (int i = 0; i < pak_item_count; i++)
    snprintf(pak_items[i].file, sizeof pak_items[i].file, "%s-%c.PAK", form_code, 'A' + i);

  // The report's and its addendum file's sizes (shown by ALT-T).
  setup.report_filesize = size_of(report_path);
  char base[13], ext[4], name[20], path[80];
  report_base_name(base);
  report_ext_with(ext, 'A');
  snprintf(name, sizeof name, "%s.%s", base, ext);
  build_entry_path(path, is_defaults_report(report_file_name) ? DEFPATH : ADDPATH, name);
  setup.reportaw_filesize = size_of(path);

  // The print offset byte says how many blank lines go before each page (high four
  // bits). It holds no left offset: taking the same bits as leading spaces again would
  // shift every line 16 columns for each blank line asked for. A left margin is the
  // printer definition's or a P command's.
  setup.page_blank_lines = session->print_offset >> 4;
  setup.left_offset = 0;

  // Menu item data.
  pr.spage_index = 0;
  pr.config_check = 'N';
  pr.infinite_f = 'F';
  pr.resume = false;
  pr.dev_block = pr.dev_command = 0xFF;
  setup.device_name[0] = 0;
  setup.output_open = 0;
  setup.status_rows[0] = 14;
  setup.status_rows[1] = 15;
  setup.status_rows[2] = 21;
  setup.status_rows[3] = 22;

  // The printer table and its default settings; then the order to restore after each print.
  pr.cur_printer = 1;
  load_printer_table("");
  setup.saved_order = st.order_f;
  pr.cur_item = 'A';

  // The PAK files of the items.
  PakItem* a = &pak_items[0];
  if (!find_pak(a, "2000-A.PAK") && !find_pak(a, "20000.PAK")) error("No find ?0.PAK or ?-A.PAK");
  PakItem* b = &pak_items[1];
  if (!find_pak(b, "2000-B.PAK")) {
    snprintf(b->title, sizeof b->title, "%s", "Single page menu for above item A.");
    b->enabled = 1;
    b->printer = printer_single;
  }
  PakItem* c = &pak_items[2];
  if (!find_pak(c, "2000-C.PAK") && !find_client_pak(c)) find_pak(c, "2000-X.PAK");
  PakItem* d = &pak_items[3];
  if (!find_pak(d, "2000-D.PAK") && c->has_pak) {
    snprintf(d->title, sizeof d->title, "%s", "Single page menu for above item C.");
    d->enabled = 1;
    d->printer = printer_single;
  }
  for (int i = 4; i < pak_item_count; i++) find_pak(&pak_items[i], pak_items[i].file);

  // The launcher's misc data.
  char why[80];
  if (!check_misc_data(session->misc_data, sizeof session->misc_data, why, sizeof why)) error("%s", why);
  misc_data = session->misc_data + strlen(reinterpret_cast<const char*>(session->misc_data)) + 3;
}
