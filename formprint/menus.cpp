// The print menus and print runs: what the user presses reaches the PAK interpreter here.
#include "formprint/menus.h"

#include <malloc.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "console/files.h"
#include "console/keys.h"
#include "console/save_retry.h"
#include "console/screen.h"
#include "console/services.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/form_files.h"
#include "engine/report_file.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/page_image.h"
#include "formprint/printer.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/platform.h"

Spage spage[2];
int current_menu = 1;

namespace {

// --- Keys and colours ----------------------------------------------------------------------

constexpr uint16_t key_shift_f9 = key_shift_f1 + 8 * 0x100, key_shift_f10 = key_shift_f1 + 9 * 0x100;
constexpr uint16_t key_alt_0 = key_alt_1 + 9 * 0x100;
constexpr uint16_t key_alt_digit(int d) { return uint16_t(key_alt_1 + (d - 1) * 0x100); }
constexpr uint16_t key_debug_a = 254, key_debug_b = 255;
// The letters that follow key code 254 or 255 to switch debug mode.
constexpr char debug_sequence[] = "KVD";

constexpr int c_text = 1, c_help = 2, c_head = 4, c_chosen = 5, c_prompt = 6, c_input = 7,
              c_note = 8, c_alarm = 10;

uint16_t menu_key(void) {
  uint16_t key = get_key();
  if (key == '^') return key_enter;
  if (key >= 'a' && key <= 'z') return uint16_t(key - 32);
  return key;
}


// A key typed at the keyboard, passing by the pending-key stack (where a replayed key
// macro waits for the menus).
uint16_t typed_key(void) {
  uint16_t key = bios_read_key();
  return (key & 0xFF) != 0 ? key & 0xFF : key;
}

void clear_row(int row) { clear_area(11, row, 1, row, 78); }

// --- Screens -------------------------------------------------------------------------------

struct MenuScreen {
  Box frame;
  const Divider* dividers;
  int divider_count;
};
constexpr Divider main_dividers[] = {{2, 0, 1, 79}, {13, 0, 1, 79}, {16, 0, 1, 79}};
constexpr Divider single_dividers[] = {{2, 0, 1, 79}, {5, 0, 1, 79}, {20, 0, 1, 79}};
constexpr Divider config_dividers[] = {{2, 0, 1, 79}, {9, 0, 1, 79}};
constexpr MenuScreen menu_screens[3] = {
    {{0, 0, 23, 79}, main_dividers, 3},
    {{0, 0, 23, 79}, single_dividers, 3},
    {{0, 0, 23, 79}, config_dividers, 2},
};

void draw_frame(int menu) {
  const MenuScreen& m = menu_screens[menu - 1];
  draw_box(m.frame);
  for (int i = 0; i < m.divider_count; i++) draw_divider(m.dividers[i]);
}

int status_row(void) { return current_menu == 2 ? 21 : 14; }
int prompt_row(void) { return current_menu == 2 ? 22 : 15; }

int expando_test = 0;     // ALT-6, shown as "X" in the information line
int random_ex_test = 0;   // ALT-5

// "Printed to ..." after a run, until the next key.
char output_note[160];

// --- Printers and ready messages -----------------------------------------------------------

constexpr const char* ready_texts[] = {
    "Press RETURN to process selected PAK.",
    "When file media ready, press RETURN to process selected PAK.",
    "When printer ready, press RETURN to process selected PAK.",
    "When LASER printer ready, press RETURN to process selected PAK.",
};

void make_current(int printer) {
  if (printer < 1 || printer > printer_table.count) return;
  if (printer == pr.cur_printer && printer_def.name[0]) return;
  pr.cur_printer = printer;
  loadpt(printer_table.slots[printer].location);
}

const char* kind_message(void) {
  int p = pr.cur_printer >= 1 && pr.cur_printer <= pcd_printers ? pr.cur_printer : 1;
  int kind = printer_table.slots[p].output_kind;
  return ready_texts[kind >= 0 && kind < 4 ? kind : 0];
}

int single_page_item(char item) {
  const PakItem& i = pak_items[item - 'A'];
  return (item == 'B' || item == 'D') && !i.has_pak && i.enabled;
}

void ready_message(int row) {
  clear_row(row);
  if (pr.config_check != 'N') {
    put_text(row, 10, ready_texts[0], c_prompt);
    return;
  }
  const PakItem& item = pak_items[pr.cur_item - 'A'];
  if (single_page_item(pr.cur_item)) {
    char base = pr.cur_item == 'B' ? 'A' : 'C';
    int mark = pak_items[base - 'A'].printer;
    if (mark > 0) make_current(mark);
    if (current_menu == 1) {
      char text[] = "Press RETURN for list of pages from above PAK  .";
      text[sizeof text - 3] = base;
      put_text(row, 10, text, c_prompt);
    } else {
      put_text(row, 10, kind_message(), c_prompt);
    }
    return;
  }
  if (item.printer == printer_no_match) {
    put_text(row, 10, "!!! No match up printer to this PAKs' first page !!!", c_alarm);
    return;
  }
  make_current(item.printer);
  put_text(row, 10, kind_message(), c_prompt);
}

void printer_list(int row) {
  clear_row(row);
  put_text(row, 3, "CURRENT PRINTER CONFIGURATION (PRINTER / FEED / PAPER):", c_head);
  for (int p = 1; p <= printer_table.count; p++) {
    const PrinterSlot& s = printer_table.slots[p];
    auto name = [](const char (*list)[pcd_name_size], int count, int i) {
      return i >= 0 && i < count ? list[i] : "";
    };
    char text[200];
    snprintf(text, sizeof text, "%s / %s / %s", s.name,
             name(printer_table.feeds, printer_table.feed_count, s.feed),
             name(printer_table.papers, printer_table.paper_count, s.paper_type));
    int colour = p == pr.cur_printer ? c_chosen : c_text;
    clear_row(row + p);
    print_at(row + p, 5, colour, "%d", p);
    put_text_n(row + p, 7, text, colour, 71);
  }
}

// --- The status line ----------------------------------------------------------------------

void status_line(void) {
  clear_row(1);
  // The device as the output opens it: a file printer's name holds tokens.
  const char* device = printer_default_device();
  put_text(1, 5, device, c_chosen);
  if (setup.device_name[0]) put_text(1, 5 + int(strlen(device)) + 1, setup.device_name, c_note);
  int n = int(strlen(report_file_name));
  put_text(1, 76 - n, report_file_name, c_chosen);
  if (pr.trace) put_text(0, 0, "PAK TRACE", c_alarm);
}

// The run status line on the prompt row: the status row takes doprint's "Executing".
void run_status(char copy, char letter) {
  int row = prompt_row();
  clear_row(row);
  char text[] = "PRINTING COPY # OF #   ......   Hit P anytime to stop printing";
  text[14] = copy;
  text[19] = pr.copies_key;
  text[21] = letter;
  put_text(row, 3, text, c_help);
}
void run_status_copy(char copy) { put_char_at(prompt_row(), 17, copy, c_help); }
void run_status_letter(char letter) { put_char_at(prompt_row(), 24, letter, c_help); }

// --- Print runs -------------------------------------------------------------------------------

void run_printer_def_command(int which) {
  const char* c = printer_def.commands[which];
  if (c[0]) docommand(c);
}

void start_command(void) {
  const char* c = pak_services.printer_command(pc_init);
  if (c && c[0]) docommand(c);
}
void end_command(void) {
  const char* c = pak_services.printer_command(pc_reset);
  if (c && c[0]) docommand(c);
}

// A class 3 printer's own page order for this print; the order to restore.
char apply_page_order(int resuming) {
  char saved = st.order_f;
  if (resuming) return saved;
  char order = printer_page_order();
  if (order) {
    st.order_f = order;
    if (current_menu == 1) miscinfo(3);
  }
  return saved;
}

void next_copy(char* j) { *j = *j == '9' ? '0' : char(*j + 1); }

int block_ptype(int b) {
  return char_upper(st.stage_f) == 'D' ? pak_blocks[b].draft_ptype : pak_blocks[b].final_ptype;
}

void finish_run(char saved_order) {
  end_command();
  prtclose();
  st.order_f = saved_order;
  setup.device_name[0] = 0;
  pr.dev_block = pr.dev_command = 0xFF;
  pr.infinite_f = 'F';
  if (output_opened[0]) {
    // Where the pages went on this machine: the file's host path, or what the device
    // writes to (KAVIR_DEV_<NAME>); a stopped run says that it stopped.
    std::string host;
    int known = output_f == 'S' ? dos_host_path(output_opened, &host) >= 0
                                : dos_device_target(output_opened, &host);
    const char* what = pr.stop_flag ? "Stopped; printed so far to" : "Printed to";
    if (output_opened[0] == '|' && printer_command_note()[0])   // lp's request id
      snprintf(output_note, sizeof output_note, "%s %s (%s)", what, output_opened + 1,
               printer_command_note());
    else if (known)
      snprintf(output_note, sizeof output_note, "%s %s (%s)", what, output_opened, host.c_str());
    else
      snprintf(output_note, sizeof output_note, "%s %s", what, output_opened);
  }
}

void begin_run(char digit) {
  pr.stop_flag = false;   // a stop belongs to the run it stopped
  pr.copies_key = digit;
  pr.copies = digit - '0';
  pr.align_pending = true;
  output_opened[0] = 0;
  output_note[0] = 0;
}

void main_run(char digit) {
  const PakItem& item = pak_items[pr.cur_item - 'A'];
  int resuming = pr.resume;
  begin_run(digit);
  miscinfo(3);
  clear_row(status_row());
  run_status('1', ' ');
  loadpt(printer_table.slots[pr.cur_printer].location);
  char saved = apply_page_order(resuming);
  run_pak(item.path, 0, 0, 0, 0);
  if (pak_block_count(pak_blocks)) config_ok(block_ptype(0));
  prtopen(setup.device_name);
  start_command();
  char j = '1';
  for (int first = 1;; first = 0) {
    if (stop_key_check()) break;
    if (first && resuming) j = pr.menu1_copy;
    else pr.menu1_copy = j;
    run_status_copy(j);
    if (doprint(14, 3, item.path, -2) == key_esc) break;
    if (pr.infinite_f == 'N') {
      next_copy(&j);
      continue;
    }
    if (j >= digit) break;
    j++;
  }
  finish_run(saved);
}

void single_run(Spage* s, const char* path, char digit) {
  int resuming = pr.resume;
  begin_run(digit);
  miscinfo(3);
  int count = pak_block_count(pak_blocks);
  for (int j = 0; j < count; j++)
    if (s->e[j].selected) {
      config_ok(block_ptype(j));
      break;
    }
  prtopen(setup.device_name);
  start_command();
  clear_row(status_row());
  run_status('1', ' ');
  char k = '1';
  for (int first = 1;; first = 0) {
    if (stop_key_check()) break;
    int from = 0;
    if (first && resuming) {
      k = pr.menu2_copy;
      from = pr.menu2_page >= 0 && pr.menu2_page < pak_blocks_max ? pr.menu2_page : 0;
    }
    run_status_copy(k);
    for (int j = from; j < pak_blocks_max; j++) {
      if (!(first && resuming && j == from)) {
        pr.menu2_copy = k;
        pr.menu2_page = j;
      }
      pr.align_pending = true;
      if (!s->e[j].block) continue;
      run_status_letter(s->e[j].shown ? s->e[j].shown : '*');
      if (doprint(21, 3, path, j + 1) == key_esc) {
        end_command();
        prtclose();
        pr.infinite_f = 'F';
        return;
      }
    }
    if (pr.infinite_f == 'N') {
      next_copy(&k);
      continue;
    }
    if (k >= digit) break;
    k++;
  }
  finish_run(st.order_f);
}

// --- Drawing the menus ---------------------------------------------------------------------

char last_enabled(void) {
  char last = 'A';
  for (int i = 0; i < pak_item_count; i++)
    if (pak_items[i].enabled) last = char('A' + i);
  return last;
}

void show_note(int row) {
  if (!output_note[0]) return;
  clear_row(row);
  put_text_n(row, 3, output_note, c_note, 75);
}

void draw_main(void) {
  draw_frame(1);
  if (pr.debug) print_at(24, 60, c_note, "heap %zu", size_t(mallinfo2().fordblks));
  for (int r = 14; r <= 15; r++) clear_row(r);
  if (!pr.resume) ready_message(14);
  show_note(14);
  put_centered(0, setup.main_title, c_text);
  put_text(0, 79 - int(strlen(release_version)), release_version, c_text);
  for (int r = 4; r <= 12; r++) clear_row(r);
  put_text(4, 3, "Print:", c_head);
  for (int i = 0; i < pak_item_count; i++) {
    const PakItem& item = pak_items[i];
    if (!item.enabled) continue;
    int row = 4 + i;
    char letter = char('A' + i);
    int colour = letter == pr.cur_item ? c_chosen : c_text;
    // The printer the item's first page goes to: its number, '?' none, '*' a page list.
    char mark = item.printer == printer_single ? '*' : item.printer > 0 ? char('0' + item.printer) : '?';
    put_char_at(row, 1, mark, c_note);
    put_char_at(row, 10, letter, colour);
    put_text_n(row, 12, item.title, colour, 67);
  }
  printer_list(17);
  miscinfo(3);
  status_line();
  put_text(15, 68, "ALT-H HELP", c_help);
  put_text(15, 3, "Enter: _        A-  Select PAK   RETURN Execute   ESC Exit", c_prompt);
  put_char_at(15, 21, last_enabled(), c_prompt);
  set_cursor(15, 10);
}

Spage* open_spage = nullptr;
const PakItem* open_item = nullptr;

void draw_single(void) {
  Spage* s = open_spage;
  draw_frame(2);
  for (int r = 3; r <= 22; r++)
    if (r != 5 && r != 20) clear_row(r);
  put_centered(0, setup.single_title, c_text);
  put_text(0, 79 - int(strlen(release_version)), release_version, c_text);
  status_line();
  miscinfo(3);
  const PakItem& item = pak_items[pr.cur_item - 'A'];
  put_centered(4, open_item ? open_item->title : item.title, c_head);
  char split = char('A' + (s->menuend - 'A') / 2);
  int one_column = s->num_shown < 15;
  for (int j = 0; j <= s->last_block; j++) {
    const SpageEntry& e = s->e[j];
    if (!e.shown || e.shownpg != s->page) continue;
    int colour = e.selected ? c_chosen : c_text;
    const char* title = pak_blocks[j].title;
    if (one_column) {
      int row = 6 + (e.shown - 'A');
      put_char_at(row, 14, e.shown, colour);
      put_text_n(row, 16, title, colour, 63);
    } else {
      int second = e.shown > split;
      int row = 6 + (second ? e.shown - split - 1 : e.shown - 'A');
      int col = second ? 42 : 2;
      put_char_at(row, col, e.shown, colour);
      put_text_n(row, col + 2, title, colour, 35);
    }
  }
  if (!pr.resume) ready_message(21);
  show_note(21);
  if (s->num_shown >= 27) {
    int selected = 0;
    for (int j = 0; j <= s->last_block; j++) selected += s->e[j].shown && s->e[j].selected;
    print_at(19, 19, c_note, "Menu screen %d of %d", s->page, s->maxpage);
    print_at(19, 44, c_note, "Selected: %3d out of %3d", selected, s->num_shown);
    put_text(22, 1, "Enter: _  A-  PgUp/Dn Select   RETURN Execute   ESC Exit", c_prompt);
  } else {
    put_text(22, 1, "Enter: _  A-  Select   RETURN Execute   ESC Exit", c_prompt);
  }
  put_text(22, 68, "ALT-H HELP", c_help);
  put_char_at(22, 13, s->menuend, c_prompt);
  set_cursor(22, 8);
}

void draw_config(void) {
  draw_frame(3);
  for (int r = 3; r <= 22; r++)
    if (r != 9) clear_row(r);
  put_centered(0, setup.config_title, c_text);
  put_text(0, 79 - int(strlen(release_version)), release_version, c_text);
  status_line();
  printer_list(3);
  miscinfo(10);
  put_text(11, 3, "MODIFY CONFIGUATION MENU:", c_head);
  put_text(13, 3, "ESC.......Exit this menu.", c_text);
  put_text(14, 3, "P.........Change current selected printer.", c_text);
  int row = 15;
  if (pr.default_copies && st.copies_f == 'N')
    put_text(row++, 3, "C.........Change default copies number.", c_text);
  if (st.stage_f >= 'A' && st.stage_f <= 'Z')
    put_text(row++, 3, "S.........Toggle print stage final/draft.", c_text);
  if (st.queue_f >= 'A' && st.queue_f <= 'Z')
    put_text(row++, 3, "Q.........Toggle print queuing on/off.", c_text);
  if (st.order_f >= 'A' && st.order_f <= 'Z')
    put_text(row++, 3, "O.........Switch PAK page order (NORM, INV, ALT).", c_text);
  put_text(row + 2, 3, "_ Your choice?", c_prompt);
  set_cursor(row + 2, 3);
}

// --- The single page menu's list ------------------------------------------------------------

int spage_index_of(char item) { return item == 'B' ? 0 : item == 'D' ? 1 : -1; }

void note_selection(void) {
  if (!open_spage) return;
  spage_to_bitmap(*open_spage, pr.selection);
  pr.spage_screen = open_spage->page;
}

void help_screen(void) { show_screen_pages("FORM.HLP", 8); }

}  // namespace

// --- Public pieces of the single page menu ---------------------------------------------------

void build_spage(Spage* s, const PakBlock* blocks) {
  int n = pak_block_count(blocks);
  s->last_block = n - 1;
  s->num_shown = 0;
  char letter = 'A';
  int screen = 1;
  for (int j = 0; j < pak_blocks_max; j++) {
    SpageEntry& e = s->e[j];
    if (j >= n) {
      e = SpageEntry{};
      continue;
    }
    if (blocks[j].hidden) {
      e.shown = 0;
      e.shownpg = 0;
      e.selected = false;
      e.block = true;
      continue;
    }
    e.shown = letter;
    e.shownpg = screen;
    e.block = e.selected;
    s->num_shown++;
    if (letter++ == 'Z') {
      letter = 'A';
      screen++;
    }
  }
  s->maxpage = s->num_shown ? (s->num_shown - 1) / spage_letters + 1 : 1;
  spage_screen(s, s->page >= 1 && s->page <= s->maxpage ? s->page : 1);
}

void spage_screen(Spage* s, int page) {
  s->page = page;
  s->ablock = 0;
  s->menuend = 'Z';
  int found = 0;
  for (int j = 0; j <= s->last_block; j++) {
    const SpageEntry& e = s->e[j];
    if (!e.shown || e.shownpg != page) continue;
    if (!found) s->ablock = j;
    found = 1;
    if (page == s->maxpage) s->menuend = e.shown;
  }
}

void spage_to_bitmap(const Spage& s, char* bitmap) {
  for (int i = 0; i < spage_letters; i++) bitmap[i] = '@';
  for (int j = 0; j <= s.last_block && j < pak_blocks_max; j++) {
    const SpageEntry& e = s.e[j];
    if (e.shown && e.selected && e.shownpg >= 1 && e.shownpg <= 6)
      bitmap[e.shown - 'A'] = char(bitmap[e.shown - 'A'] | (1 << (e.shownpg - 1)));
  }
}

void spage_from_bitmap(Spage* s, const char* bitmap) {
  for (int j = 0; j <= s->last_block && j < pak_blocks_max; j++) {
    SpageEntry& e = s->e[j];
    if (!e.shown) continue;
    int bits = (static_cast<unsigned char>(bitmap[e.shown - 'A']) - '@') & 0x3F;
    e.selected = e.shownpg >= 1 && e.shownpg <= 6 && (bits >> (e.shownpg - 1) & 1);
    e.block = e.selected;
  }
}

int find_bi(char letter) {
  Spage* s = open_spage;
  if (s)
    for (int j = s->ablock; j <= s->last_block; j++)
      if (s->e[j].shown == letter) return j;
  error("find_bi()");
}

// --- Build-a-PAK ------------------------------------------------------------------------------

namespace {

void append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string* out, const char* format, ...) {
  char text[400];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  *out += text;
}

void quoted(std::string* out, const char* text, size_t n) {
  *out += '"';
  for (size_t i = 0; i < n; i++) {
    if (text[i] == '"') *out += '"';
    *out += text[i];
  }
  *out += '"';
}

void command_text(std::string* out, const char* command) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(command + 1);
  size_t n = strlen(command + 1);
  append(out, "%c ", command[0]);
  switch (command[0]) {
    case 'I': case 'J': {
      const char* p = command + 1;
      for (int first = 1;; first = 0) {
        const char* e = strchr(p, pak_separator);
        size_t len = e ? size_t(e - p) : strlen(p);
        if (!first) *out += ' ';
        quoted(out, p, len);
        if (!e) break;
        p = e + 1;
      }
      *out += '\n';
      return;
    }
    case 'C':
      for (size_t i = 0; i < n; i++) append(out, "%u ", unsigned(b[i]));
      *out += '\n';
      return;
    case 'X':
      for (size_t i = 0; i < n; i++) append(out, "%u ", i == 0 && b[i] == 255 ? 0u : unsigned(b[i]));
      *out += '\n';
      return;
    case 'P':
      append(out, "%u %u\n", unsigned(b[0]), n > 1 ? unsigned(b[1]) : 0u);
      return;
    case 'A':
      for (size_t i = 0; i < 8; i++) append(out, "%u ", i < n ? unsigned(b[i]) : 0u);
      *out += '\n';
      return;
    default:
      *out += command + 1;
      *out += '\n';
  }
}

}  // namespace

std::string build_pak_text(const PakBlock* blocks, const bool* keep, char order, const char* title,
                           int month, int day, int year) {
  std::string out = "V 071387\n\n  THIS CUSTOM PAK MADE BY BUILD-PAK FROM PRINT.\n\n";
  int n = pak_block_count(blocks);
  int inverse = char_upper(order) == 'I';
  int first = 1;
  for (int i = 0; i < n; i++) {
    int j = inverse ? n - 1 - i : i;
    const PakBlock& b = blocks[j];
    if (!keep[j] && !b.hidden) continue;
    // The custom title is the first block's title line, so that the file loads again and
    // the menu shows it as the item's title.
    // The year in two digits, as the date was meant: year - 1900 alone gives 124 today.
    if (first)
      append(&out, "%c [CUSTOM %d-%d-%d] %s\n\n", b.hidden ? 'H' : 'T', month, day,
             (year - 1900) % 100, title);
    else append(&out, "%s %s\n", b.hidden ? "H" : "T", b.title);
    first = 0;
    append(&out, "N %d %d %d %d %d\n", b.ord, b.rep, b.pagetype, b.draft_ptype, b.final_ptype);
    for (int c = 0; c < pak_command_slots && b.commands[c][0]; c++) command_text(&out, b.commands[c]);
    out += "*\n\n";
  }
  return out;
}

namespace {

// The C library's text for a DOS error.
const char* reason_of(long dos_error) {
  switch (dos_error) {
    case 2: case 3: return strerror(ENOENT);
    case 4: return strerror(EMFILE);
    case 5: return strerror(EACCES);
    default: return strerror(EIO);
  }
}

int build_prompt(char target, char* path) {
  int row = 21;
  build_entry_path(path, PAKPATH, pak_items[target - 'A'].file);
  clear_row(row);
  clear_row(row + 1);
  put_text(row, 3, "BUILD CUSTOM PAK: ", c_help);
  put_text(row, 21, path, c_note);
  put_text(row + 1, 3, "  (Y/N) Build custom PAK from selected pages?", c_prompt);
  set_cursor(row + 1, 48);
  return row;
}

// ALT-B: the selected (and hidden) blocks as the PAK of a menu item.
void build_a_pak(Spage* s) {
  char target = 'C';
  char path[80];
  for (;;) {
    build_prompt(target, path);
    uint16_t key = menu_key();
    if (key >= key_ctrl_a && key <= key_ctrl_i) {
      target = char('A' + key - key_ctrl_a);
      continue;
    }
    if (key == key_esc || key == 'N') return;
    if (key == 'Y') break;
    beep();
  }
  clear_row(22);
  put_text(22, 3, "Enter PAK title: ", c_prompt);
  put_text(22, 20, "________________________________________", c_input);
  set_cursor(22, 20);
  char title[48];
  line_input(title, 40, 0, 2, 1, nullptr);
  if (title[0] == 27) return;
  if (dos_get_attr(path) >= 0) {
    clear_row(22);
    put_text(22, 3, "  (Y/N) Overwrite existing PAK file?", c_prompt);
    beep();
    for (;;) {
      uint16_t key = menu_key();
      if (key == key_esc || key == 'N') return;
      if (key == 'Y') break;
      beep();
    }
  }
  bool keep[pak_blocks_max] = {};
  for (int j = 0; j <= s->last_block; j++) keep[j] = s->e[j].selected;
  int year, month, day, weekday;
  dos_get_date(&year, &month, &day, &weekday);
  std::string text = build_pak_text(pak_blocks, keep, st.order_f, title, month, day, year);
  long h = dos_create(path, 0);
  if (h < 0) error_with_reason(reason_of(-h), "build_a_pak() file open error");
  long written = dos_write(int(h), text.data(), unsigned(text.size()));
  if (dos_close(int(h)) < 0 || written != long(text.size()))
    error_with_reason(reason_of(5), "build_a_pak() file open error");

  PakItem& item = pak_items[target - 'A'];
  snprintf(item.path, sizeof item.path, "%s", path);
  item.enabled = item.has_pak = 1;
  read_pak_head(path, item.title, sizeof item.title, &item.printer);
  if (target == 'A' || target == 'C') {
    PakItem& pages = pak_items[target - 'A' + 1];
    if (!pages.has_pak) {
      snprintf(pages.title, sizeof pages.title, "Single page menu for above item %c.", target);
      pages.enabled = 1;
      pages.printer = printer_single;
    }
    Spage& cleared = spage[target == 'A' ? 0 : 1];
    for (auto& e : cleared.e) e.selected = false;
    if (&cleared == s) note_selection();
  }
  // The open menu's own PAK changed: leave it and come back with the new one.
  if (open_item == &item) {
    push_key(key_enter);
    push_key(key_esc);
  }
}

}  // namespace

// --- The menus ---------------------------------------------------------------------------------

void miscinfo(int row) {
  clear_row(row);
  if (pr.debug) {
    put_char_at(row, 1, 'T', c_alarm);
    if (pr.resume) {
      put_text(row, 3, "Run-", c_note);
      put_char_at(row, 7, stateline[0] ? stateline[0] : ' ', c_note);
    }
  }
  if (expando_test) put_char_at(row, 10, 'X', c_note);
  if (pr.infinite_f == 'N') put_text(row, 12, "Inf copies", c_note);
  if (pr.config_check == 'F') put_text(row, 24, "Config LOCKED", c_note);
  if (st.order_f >= 'A' && st.order_f <= 'Z') {
    const char* text = st.order_f == 'N' ? "Order NORM" : st.order_f == 'A' ? "Order ALT " :
                       st.order_f == 'I' ? "Order INV " : nullptr;
    if (!text) error("miscinfo()");
    put_text(row, 39, text, c_note);
  }
  if (st.queue_f >= 'A' && st.queue_f <= 'Z' && st.queue_f == 'N') put_text(row, 51, "Q ON", c_note);
  if (st.stage_f >= 'A' && st.stage_f <= 'Z')
    put_text(row, 57, st.stage_f == 'D' ? "Stage DRAFT" : "Stage FINAL", c_note);
  if (st.copies_f == 'N') print_at(row, 70, c_note, "Copies %c", pr.default_copies);
}

void refresh_status(void) {
  status_line();
  if (current_menu == 1) printer_list(17);
  else if (current_menu == 3) printer_list(3);
}

void redoscreen(int menu) {
  if (menu < 1 || menu > 3) {
    warning("redoscreen()");
    return;
  }
  clear_screen(11);
  current_menu = menu;
  if (menu == 1) draw_main();
  else if (menu == 2 && open_spage) draw_single();
  else if (menu == 3) draw_config();
}

int stop_key_check(void) {
  if (pr.stop_flag) return 1;
  while (key_ready()) {
    uint16_t key = typed_key();
    if (key != 'P' && key != 'p') continue;
    put_text(24, 35, "STOP PRINTING KEY HIT", c_alarm);
    beep();
    if (!ask_stop()) return 0;
    pr.stop_flag = true;
    pr.resume = false;
    run_printer_def_command(pd_stop);
    return 1;
  }
  return 0;
}

int doprint(int row, int col, const char* path, int block) {
  if (block == 0 || block == -1) error("doprint() arg4");
  int queue = st.queue_f == 'N' || st.queue_f == 'n';
  if (queue) {
    clear_row(row);
    put_text(row, col, "Queuing being processed", c_note);
    wait_key_or_seconds(1);
  }
  clear_row(row);
  put_text(row, col, "Executing ", c_text);
  put_text_n(row, col + 10, path, c_text, 60);
  int title_col = col + 10 + int(strlen(path)) + 2;
  run_pak(path, block, 1, row, title_col < 60 ? title_col : 60);
  clear_row(row);
  return queue || pr.stop_flag ? key_esc : 0;
}

int config_menu(int from_main) {
  for (;;) {
    redoscreen(3);
    uint16_t key = menu_key();
    switch (key) {
      case key_esc:
        return key_esc;
      case 'C':
        if (st.copies_f != 'N') break;
        for (int r = 11; r <= 22; r++) clear_row(r);
        put_text(11, 3, "CHANGE COPIES NUMBER", c_head);
        put_text(13, 3, "_ Enter new copies number 1 to 9", c_text);
        set_cursor(13, 3);
        for (;;) {
          uint16_t k = menu_key();
          if (k == key_esc) break;
          if (k >= '1' && k <= '9') {
            pr.default_copies = char(k);
            break;
          }
          beep();
        }
        continue;
      case 'O':
        if (st.order_f < 'A' || st.order_f > 'Z') break;
        st.order_f = st.order_f == 'N' ? 'I' : st.order_f == 'I' ? 'A' : 'N';
        continue;
      case 'P':
        for (int r = 11; r <= 22; r++) clear_row(r);
        put_text(11, 3, "CHANGE CURRENT PRINTER SELECTED", c_head);
        put_text(13, 3, "_ Enter number of printer to select.", c_text);
        set_cursor(13, 3);
        for (;;) {
          uint16_t k = menu_key();
          if (k == key_esc) break;
          if (k >= '1' && k <= '0' + printer_table.count) {
            pr.cur_printer = k - '0';
            loadpt(printer_table.slots[pr.cur_printer].location);
            pr.config_check = 'F';
            break;
          }
          beep();
        }
        continue;
      case 'Q':
        if (st.queue_f < 'A' || st.queue_f > 'Z') break;
        st.queue_f = st.queue_f == 'N' ? 'F' : 'N';
        continue;
      case 'S':
        if (st.stage_f < 'A' || st.stage_f > 'Z') break;
        st.stage_f = st.stage_f == 'D' ? 'F' : 'D';
        continue;
      case key_f3:
        if (!from_main) break;
        if (ask_stop()) return key_f3;
        continue;
      default:
        break;
    }
    beep();
  }
}

int dopmenu2(void) {
  int index = spage_index_of(pr.cur_item);
  if (index < 0) error("dopmenu2()");
  const PakItem& item = pak_items[index * 2];
  Spage* s = &spage[index];
  st.menu = 2;
  pr.spage_index = index;
  put_centered(11, "....Loading....", c_note);
  loadpt(printer_table.slots[pr.cur_printer].location);
  char saved = apply_page_order(pr.resume);
  run_pak(item.path, 0, 0, 0, 0);
  if (pr.resume) s->page = pr.spage_screen;
  build_spage(s, pak_blocks);
  if (pr.resume) spage_from_bitmap(s, pr.selection);
  auto leave = [saved](int key) {
    st.order_f = saved;
    st.menu = 1;
    open_spage = nullptr;
    open_item = nullptr;
    return key;
  };
  if (!s->num_shown) {
    warning("No single pages to select from this PAK");
    return leave(key_esc);
  }
  open_spage = s;
  open_item = &item;
  note_selection();
  for (;;) {
    redoscreen(2);
    uint16_t key = menu_key();
    if (key == key_enter) key = uint16_t(pr.default_copies);
    if (key == key_alt_0) {
      pr.infinite_f = 'N';
      key = '9';
    }
    if (key >= '1' && key <= '9') {
      single_run(s, item.path, char(key));
      continue;
    }
    if (key >= 'A' && key <= s->menuend) {
      output_note[0] = 0;
      SpageEntry& e = s->e[find_bi(char(key))];
      e.selected = !e.selected;
      e.block = e.selected;
      note_selection();
      continue;
    }
    switch (key) {
      case key_esc:
        return leave(key_esc);
      case key_alt_h:
        help_screen();
        continue;
      case key_alt_b: {
        int any = 0;
        for (int j = 0; j <= s->last_block; j++) any |= s->e[j].shown && s->e[j].selected;
        if (any) build_a_pak(s);
        else info("You must have at least one page selected for BUILD A PAK");
        continue;
      }
      case key_f3:
        if (ask_stop()) return leave(key_f3);
        continue;
      case key_pgdn:
        if (s->maxpage > 1) spage_screen(s, s->page == s->maxpage ? 1 : s->page + 1);
        note_selection();
        continue;
      case key_pgup:
        spage_screen(s, s->page == 1 ? s->maxpage : s->page - 1);
        note_selection();
        continue;
      case key_shift_f9:
      case key_shift_f10:
        for (int j = 0; j <= s->last_block; j++)
          if (s->e[j].shown) s->e[j].selected = s->e[j].block = key == key_shift_f10;
        note_selection();
        continue;
      default:
        beep();
    }
  }
}

// --- Debug keys and the information screen ---------------------------------------------------

namespace {

// Lines written from the top of a cleared screen; "\n" starts a new row.
struct Page {
  int row = 0;
  std::string line;
};

void page_flush(Page* p) {
  if (p->row < 24) put_text_n(p->row, 0, p->line.c_str(), c_input, 80);
  p->row++;
  p->line.clear();
}

void page_print(Page* p, const char* format, ...) __attribute__((format(printf, 2, 3)));
void page_print(Page* p, const char* format, ...) {
  char text[600];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  for (const char* c = text; *c; c++) {
    if (p->row >= 23) {
      wait_return();
      clear_screen(0);
      p->row = 0;
    }
    if (*c == '\n') page_flush(p);
    else if (*c == '\t') p->line += "        ";
    else p->line += *c;
  }
}

void page_end(Page* p) {
  if (!p->line.empty()) page_flush(p);
  wait_return();
}

// A question between dump screens: RETURN goes on, ESC skips.
int dump_ask(const char* format, const char* arg) {
  clear_screen(0);
  char text[200];
  snprintf(text, sizeof text, format, arg);
  put_text(0, 0, text, c_input);
  for (;;) {
    uint16_t key = get_key();
    if (key == key_esc) return 0;
    if (key == key_enter) return 1;
    beep();
  }
}

void dump_blocks(int replaced) {
  Page p;
  clear_screen(0);
  for (int b = 0; b < pak_block_count(pak_blocks); b++) {
    const PakBlock& k = pak_blocks[b];
    page_print(&p, "---------> ord %d, rep %d, pagetype %d, draft-ptype %d, final-ptype %d   %s\n", k.ord,
               k.rep, k.pagetype, k.draft_ptype, k.final_ptype, k.hidden ? "HIDDEN" : "");
    for (int c = 0; c < pak_command_slots && k.commands[c][0]; c++) {
      char out[127];
      const char* text = k.commands[c];
      char shown[pak_text_size + 1];
      if (replaced && replace(k.commands[c] + 1, out, sizeof out)) {
        snprintf(shown, sizeof shown, "%c%s", k.commands[c][0], out);
        text = shown;
      }
      page_print(&p, "[%d][%d] %3u.%-3u >%s\n", b, c, unsigned(k.mask1[c]), unsigned(k.mask2[c]), text);
    }
  }
  page_end(&p);
}

void debug_dump(void) {
  Page p;
  clear_screen(0);
  page_print(&p, "\nDS:%x  CS:%x  SS:%x  ES:%x\n", 0u, 0u, 0u, 0u);
  page_print(&p, "\n# of printers = %d   current = %d\n", printer_table.count, pr.cur_printer);
  for (int i = 1; i <= pcd_printers; i++) {
    const PrinterSlot& s = printer_table.slots[i];
    page_print(&p, "\npconfig[%d] = %2d  %2d  %2d  %2d  <%-25.25s> >%s", i, s.location, s.feed,
               s.paper_type, s.output_kind, s.name, s.device);
  }
  page_print(&p, "\n\nstateline = <%s>\n", stateline);
  page_print(&p, "\nst.stage_f  = '%c' %d.", st.stage_f, st.stage_f);
  page_print(&p, "\nst.copies_f = '%c' %d.", st.copies_f, st.copies_f);
  page_print(&p, "\nst.queue_f  = '%c' %d.", st.queue_f, st.queue_f);
  page_print(&p, "\nst.order_f  = '%c' %d.", st.order_f, st.order_f);
  page_print(&p, "\nst.spawn_f  = '%c' %d.\n", st.spawn_f, st.spawn_f);
  page_end(&p);
  p = Page{};
  clear_screen(0);
  for (int i = 0; i < pak_item_count; i++)
    page_print(&p, "%c = <%-20.20s> <%-20.20s> printer %d\n", 'A' + i, pak_items[i].title,
               pak_items[i].path, pak_items[i].printer);
  for (int i = 0; i < pcd_commands; i++) page_print(&p, "%d %s\n", i + 1, printer_def.commands[i]);
  page_print(&p, "\n14 %d   %d   %d %d", printer_def.mark, printer_def.left_margin, printer_def.pclass,
             printer_def.fourth);
  page_end(&p);
  const char* path = pak_items[pr.cur_item - 'A'].path;
  if (path[0]) {
    if (dump_ask("Read selected pak [%s], or hit ESC to skip.", path)) {
      loadpak(path);
      dump_blocks(0);
    }
    if (dump_ask("Read selected pak with replace [%s], or hit ESC to exit.", path)) {
      loadpak(path);
      dump_blocks(1);
    }
    if (dump_ask("List PAK labels for current pak [%s], or hit ESC to skip.", path)) {
      p = Page{};
      clear_screen(0);
      for (int b = 0; b < pak_block_count(pak_blocks); b++)
        for (int c = 0; c < pak_command_slots && pak_blocks[b].commands[c][0]; c++)
          if (pak_blocks[b].commands[c][0] == ':') page_print(&p, "[%d][%d] %s\n", b, c, pak_blocks[b].commands[c] + 1);
      page_end(&p);
    }
  }
  if (dump_ask("%sDump page[] FFIELD data, or hit ESC to skip.", "")) {
    p = Page{};
    clear_screen(0);
    for (int n = 1; n < page_table_size; n++) {
      if (!page[n].fields) continue;
      page_print(&p, "\n---------- page[%d]\nxxx -  row scol ecol format\n", n);
      for (int i = 0; page[n].fields[i].format != ff_end; i++) {
        const FFIELD& f = page[n].fields[i];
        page_print(&p, "%3d - %4d %4d %4d %d\n", i, f.row, f.scol, f.ecol, f.format);
      }
    }
    page_end(&p);
  }
  if (dump_ask("%sDump page[] FPAGE data, or hit ESC to skip.", "")) {
    p = Page{};
    clear_screen(0);
    page_print(&p, "page[###] formpage sec_letter lines expando_f awt_index need0-1-3 hdr\n");
    for (int n = 1; n < page_table_size; n++) {
      const FPAGE* f = page[n].page;
      if (!f) continue;
      const uint8_t* need = f->needed_list;
      int n0 = need ? need[0] : 0, n1 = n0 && need[1] ? need[1] : 0, n3 = n1 && need[2] ? need[3] : 0;
      page_print(&p, "page[%3d] %3d %c %3d %c %3d %02x-%02x-%02x %43.43s\n", n, f->formpage,
                 f->sec_letter ? f->sec_letter : ' ', f->lines, f->expando_f ? 'T' : 'F', f->awt_index, n0, n1,
                 n3, f->hdr ? f->hdr : "");
    }
    page_end(&p);
  }
  if (dump_ask("%sList spage[0] data, or hit ESC to skip.", "")) {
    const Spage& s = spage[0];
    p = Page{};
    clear_screen(0);
    page_print(&p, "\npage:       %d", s.page);
    page_print(&p, "\nmaxpage:    %d", s.maxpage);
    page_print(&p, "\nmenuend:    %c", s.menuend ? s.menuend : ' ');
    page_print(&p, "\nablock:     %d", s.ablock);
    page_print(&p, "\nnum_shown:  %d", s.num_shown);
    page_print(&p, "\nlast_block: %d\n", s.last_block);
    for (int j = 0; j <= s.last_block; j++)
      page_print(&p, "\n%3d - shown: %c, shownpg: %d, selected: %d, block: %d", j, s.e[j].shown ? s.e[j].shown : ' ',
                 s.e[j].shownpg, s.e[j].selected, s.e[j].block);
    page_end(&p);
  }
}

// The host's allocator stands in for the far heap: it says how much is in use and free.
void heapdump(void) {
  clear_screen(0);
  put_text(0, 0, "heapdump() Hit a key to start.", c_input);
  get_key();
  struct mallinfo2 m = mallinfo2();
  char text[160];
  snprintf(text, sizeof text, "%5u %s block %p %6lu, size %5zu", 1u, "USED", static_cast<void*>(nullptr), 0ul,
           m.uordblks);
  put_text(24, 0, text, c_input);
  put_text(2, 0, "OK - end of heap", c_input);
  snprintf(text, sizeof text, "%ld total heap size takeup.  %d used.  %d freed.", long(m.arena),
           int(m.uordblks), int(m.fordblks));
  put_text(3, 0, text, c_input);
  snprintf(text, sizeof text, "memavl %zu,  stackavail %u", m.fordblks, 0u);
  put_text(4, 0, text, c_input);
  put_text(5, 0, "Done. Hit a key.", c_input);
  get_key();
}

void dos_shell(void) {
  clear_screen(0);
  put_text(0, 0, "DOS SHELL. Use EXIT to get back to print.", c_input);
  prtclose();
  dos_exec_shell("");
}

constexpr uint8_t colour_sets[3][16] = {
    {0x1F, 0x1F, 0x1E, 0x1B, 0x1A, 0x4F, 0x1E, 0x70, 0x17, 0x4F, 0x4E, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F},
    {0x07, 0x07, 0x0F, 0x07, 0x0F, 0x70, 0x0F, 0x70, 0x07, 0x70, 0x70, 0x07, 0x07, 0x07, 0x07, 0x07},
    {0x3F, 0x3F, 0x3E, 0x30, 0x3E, 0x5F, 0x3E, 0x70, 0x31, 0x4F, 0x4E, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},
};

void info_screen(void) {
  Page p;
  clear_screen(0);
  page_print(&p, "Release version: %s\n", release_version);
  page_print(&p, "Code version: %s  Pageing: %s  Expando: %s  Hard_replace: %s\n", "1.6U", "ACTIVE",
             "NOT ACTIVE", "ACTIVE");
  page_print(&p, "Compile version: %s\n", "022792");
  page_print(&p, "Print version: %s\nPAK/PCD files. Version numbers that will work:\n", pak_print_version);
  for (int v = 0; pak_versions[v]; v++) page_print(&p, "\t%s", pak_versions[v]);
  struct mallinfo2 m = mallinfo2();
  page_print(&p, "\nHeap: _memavl()=%u stackavail()=%u _memmax()=%u", unsigned(m.fordblks), 0u,
             unsigned(m.fordblks));
  long disk = 0;
  dos_disk_free space{};
  int drive = session ? char_upper(session->sketch_program.path.drive[0]) : 0;
  if (drive >= 'A' && drive <= 'Z') {
    dos_get_disk_free(drive - 'A' + 1, &space);
    if (space.sectors_per_cluster != 0xFFFF)
      disk = long(space.available_clusters) * space.sectors_per_cluster * space.bytes_per_sector;
  }
  page_print(&p, "\nFree system memory: %ld    Free disk space: %ld", long(m.fordblks), disk);
  page_print(&p, "\nreport_filesize: %ld        reportaw_filesize: %ld", setup.report_filesize,
             setup.reportaw_filesize);
  if (pr.debug) {
    page_print(&p, "\n\nSPECIAL KEYS:");
    page_print(&p, "\n   CTRL-D Dump print data.         ALT-U Heap walk.");
    page_print(&p, "\n   ALT-S  DOS shell.               ALT-7 PAK trace on/off.");
    page_print(&p, "\n   ALT-1, ALT-2, ALT-3 Colour sets (colour 1, mono, colour 2).");
    page_print(&p, "\n   ALT-5  Random ex test.          ALT-6 Expando test.");
  }
  page_print(&p, "\nMISC KEYS:");
  page_print(&p, "\n   P     Stop printing.          F3    Exit print.");
  page_print(&p, "\n   ALT-T Tell print info.");
  page_print(&p, "\n   ALT-0 Infinite copies.");
  page_print(&p, "\n   ALT-A Will advance printer selected.");
  page_print(&p, "\n   ALT-C Configuration checking toggle (on/off).");
  page_end(&p);
}

// Debug mode's keys: 1 when the key was one of them.
int debug_key(uint16_t key) {
  switch (key) {
    case key_ctrl_d: debug_dump(); return 1;
    case key_alt_u: heapdump(); return 1;
    case key_alt_s: dos_shell(); return 1;
    case key_alt_1: case key_alt_digit(2): case key_alt_digit(3):
      if (session) memcpy(session->ColourTable, colour_sets[(key - key_alt_1) >> 8], 16);
      return 1;
    case key_alt_digit(5): random_ex_test = !random_ex_test; return 1;
    case key_alt_digit(6): expando_test = !expando_test; return 1;
    case key_alt_digit(7): pr.trace = !pr.trace; return 1;
    default: return 0;
  }
}

int item_enabled(char letter) { return letter >= 'A' && letter <= 'I' && pak_items[letter - 'A'].enabled; }

void step_item(int direction) {
  char last = last_enabled();
  char c = pr.cur_item;
  for (int i = 0; i < pak_item_count; i++) {
    c = char(c + direction);
    if (c < 'A') c = last;
    if (c > last) c = 'A';
    if (item_enabled(c)) break;
  }
  pr.cur_item = c;
}

}  // namespace

const char* main_print_menu(void) {
  st.menu = 1;
  for (;;) {
    redoscreen(1);
    uint16_t key = menu_key();
    if (key >= ' ' && key <= '~') put_char_at(15, 10, char(key), c_prompt);
    if (pr.debug && debug_key(key)) continue;
    if (key == key_debug_a || key == key_debug_b) {
      int match = 1;
      for (int i = 0; i < 3; i++) match &= menu_key() == debug_sequence[i];
      if (match) pr.debug = !pr.debug;
      else beep();
      continue;
    }
    // The note of the last run stays until the menu acts on a key.
    if (key >= 'A' && key <= 'I' && key <= last_enabled()) {
      if (!item_enabled(char(key))) {
        beep();
        continue;
      }
      pr.cur_item = char(key);
      output_note[0] = 0;
      continue;
    }
    if (key == key_up || key == key_f5 || key == key_ctrl_e || key == key_down || key == key_f9 ||
        key == key_ctrl_x || key == key_alt_a || key == key_alt_c || key == 'S')
      output_note[0] = 0;
    switch (key) {
      case key_alt_h: help_screen(); continue;
      case key_alt_t: info_screen(); continue;
      case key_up: case key_f5: case key_ctrl_e: step_item(-1); continue;
      case key_down: case key_f9: case key_ctrl_x: step_item(1); continue;
      case key_alt_a:
        if (printer_table.count) {
          pr.cur_printer = pr.cur_printer >= printer_table.count ? 1 : pr.cur_printer + 1;
          loadpt(printer_table.slots[pr.cur_printer].location);
        }
        continue;
      case key_alt_c: pr.config_check = pr.config_check == 'N' ? 'F' : 'N'; continue;
      case 'S':
        if (config_menu(1) == key_f3) return "Exiting print...";
        continue;
      case key_f3: case key_esc:
        if (ask_stop()) return "Exiting print...";
        continue;
      default: break;
    }
    if (key == key_enter && single_page_item(pr.cur_item) &&
        (pr.cur_item == 'B' || pak_items[2].has_pak)) {
      if (dopmenu2() == key_f3) return "Exiting print...";
      continue;
    }
    if (key == key_enter) key = uint16_t(pr.default_copies);
    if (key == key_alt_0) {
      pr.infinite_f = 'N';
      key = '9';
    }
    if (key >= '1' && key <= '9' && pak_items[pr.cur_item - 'A'].has_pak) {
      main_run(char(key));
      continue;
    }
    if (key == '9') pr.infinite_f = 'F';
    beep();
  }
}

// --- The wiring ----------------------------------------------------------------------------------

namespace {

op_result save_own_report(void) {
  char path[80];
  build_report_path(path);
  return save_report_with_retry(save_report, path, 0, nullptr);
}

}  // namespace

void install_menu_services(void (*run_and_come_back)(const char* command)) {
  pak_services.stop_key = stop_key_check;
  pak_services.refresh_status = refresh_status;
  pak_services.save_report = save_own_report;
  pak_services.exit_for_program = run_and_come_back;
}

namespace {

// The print programs' three service groups, in the order the check names them: one list
// for the programs' check and for its test.
struct PrintServiceGroups {
  ServiceGroup groups[3];
};
PrintServiceGroups print_service_groups(const PakServices& p, const TokenServices& t,
                                        const PageImageServices& g) {
  return PrintServiceGroups{{
      service_group("pak_services", p, pak_service_slots),
      service_group("token_services", t, token_service_slots),
      service_group("page_services", g, page_service_slots),
  }};
}

}  // namespace

const char* first_unwired_service(const PakServices& p, const TokenServices& t,
                                  const PageImageServices& g, char* name, size_t size) {
  const PrintServiceGroups print = print_service_groups(p, t, g);
  return first_empty_slot(print.groups, std::size(print.groups), name, size);
}

void wire_print_services(void (*run_and_come_back)(const char* command)) {
  install_page_image();
  page_services = report_page_services;
  token_services.field_text = report_screen_text;
  install_printer_services();
  install_menu_services(run_and_come_back);
  // Printer commands and PAK lines may run programs (S, W and Z lines).
  pak_services.exec_program = dos_exec;
  pak_services.exec_shell = dos_exec_shell;
}

void check_print_services(void) {
  const PrintServiceGroups print = print_service_groups(pak_services, token_services, page_services);
  stop_if_unwired(print.groups);
}
