// libFuzzer target: the printer table reader and the printer definition reader over the
// same bytes. Whatever the file holds, the reader stops with a known message at a line
// it has read, keeps its counts within the table's limits, terminates every name, device
// and command inside its slot, and the printer for a paper type is a defined printer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formprint/pak.h"
#include "formprint/printer.h"

namespace {

PrinterTable table;
PrinterDef def;

int terminated(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

void check_table(void) {
  if (table.count < 0 || table.count > pcd_printers) std::abort();
  if (table.definitions < 0 || table.definitions > pcd_definitions_max) std::abort();
  if (table.kind_count > pcd_names_max || table.second_count > pcd_names_max ||
      table.feed_count > pcd_names_max || table.paper_count > pcd_papers_max)
    std::abort();
  for (int p = 1; p <= pcd_printers; p++)
    if (!terminated(table.slots[p].name, pcd_name_size) ||
        !terminated(table.slots[p].device, pcd_name_size))
      std::abort();
  for (int p = 1; p <= table.count; p++)
    if (!table.slots[p].location) std::abort();
  for (int i = 0; i < table.paper_count; i++)
    if (!terminated(table.papers[i], pcd_name_size)) std::abort();
  for (int ptype = 0; ptype < 4; ptype++) {
    int p = pcd_printer_for_type(table, ptype);
    if (p < 0 || p > table.count || (p && table.slots[p].paper_type != ptype)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t lines = 0;
  for (size_t i = 0; i < size; i++) lines += data[i] == '\n';

  PakReader r;
  pak_reader_init(&r, text, size);
  r.kinds = r.feeds = 8;
  int ok = pcd_parse(&r, &table);
  if (size_t(r.line_no) > lines + 1) std::abort();
  if (!ok && (r.message < 0 || r.message >= pm_count)) std::abort();
  if (ok) check_table();

  // Each definition the file could hold, as loadpt reads it.
  for (int location = 1; location <= (ok ? table.definitions : 2); location++) {
    PakReader d;
    pak_reader_init(&d, text, size);
    d.kinds = d.feeds = 8;
    if (pcd_parse_definition(&d, location, &def)) {
      if (!terminated(def.name, pcd_name_size) || !terminated(def.device, pcd_name_size)) std::abort();
      for (int c = 0; c < pcd_commands; c++)
        if (!strchr("BCSWZ", def.commands[c][0]) || !terminated(def.commands[c], pak_text_size))
          std::abort();
    } else if (d.message < 0 || d.message >= pm_count) {
      std::abort();
    }
    if (size_t(d.line_no) > lines + 1) std::abort();
  }
  return 0;
}
