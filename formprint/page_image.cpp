// Page images, field formats, the alignment pattern and the data export files.
#include "formprint/page_image.h"

#include <cstdio>
#include <cstring>

#include "console/files.h"
#include "console/keys.h"
#include "console/numbers.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "engine/report_file.h"
#include "engine/screens.h"
#include "formprint/formprint.h"
#include "formprint/p_init.h"
#include "formprint/page_layout.h"
#include "formprint/pak.h"
#include "formprint/printer.h"
#include "formprint/tokens.h"

// Builds a page as a grid of characters from the report's field values and prints it row by row;
// it also prints alignment marks and writes the data export files. Each mappage call overwrites
// this one image: it is cleared, filled from the page's entry list and closed with newline codes,
// which the row count and the printing then rely on. Field values and screen loading come through
// page_services, while printer output goes through pak_services. install_page_image must run, and
// page_services must be wired, before a page is printed.
char page_image[image_rows * image_stride];

// --- The report's own screens ----------------------------------------------------------------

const char* report_screen_text(int screen, int field) {
  // Screen numbers go through print_screen_index to become table indexes; a screen or field out of
  // range reads as empty text.
  int s = print_screen_index(screen);
  if (s < 0 || s >= form_screen_count || field < 0 || field >= form_screen_field_counts[s] ||
      !load_table[s].fields)
    return "";
  // A screen that is not in memory is loaded on demand.
  if (!load_table[s].resident && load_screen(s) != op_done) return "";
  const char* v = field_value(load_table[s].fields[field]);
  return v ? v : "";
}

namespace {

constexpr int text_max = 1000;   // every field value of this form fits

void report_load(const uint8_t* needed) {
  // Room for each form screen and the ending zero; entries beyond that count are dropped.
  uint8_t list[form_screen_count + 1];
  int n = 0;
  for (; needed[n] && n < form_screen_count; n++) list[n] = needed[n];   // already + 1
  list[n] = 0;
  ensure_screens(list);
  for (int i = 0; i < n; i++) {
    const int s = print_screen_index(list[i]);
    // A screen that cannot be loaded prints empty: report_screen_text answers "" for it.
    if (s < form_screen_count && !load_table[s].resident) static_cast<void>(load_screen(s));
  }
}

// The current printer's mark character and alignment commands; 'X' before a printer
// definition is loaded.
int default_mark(void) { return printer_def.mark ? printer_def.mark : 'X'; }
const char* printer_align_command(int which) {
  // Indexed by which, so the order must follow ac_start to ac_end. Other values give an empty
  // command, which run_command skips.
  static const int slot[] = {pd_align_start, pd_align_step, pd_align_mark, pd_align_end};
  return which >= ac_start && which <= ac_end ? printer_def.commands[slot[which]] : "";
}
int read_key(void) { return get_key(); }


// An unknown screen or field gives a zeroed definition, so callers can use the result without
// testing it.
const FieldDef& field_def(int screen, int field) {
  static const FieldDef none{};
  int s = print_screen_index(screen);
  if (s < 0 || s >= form_screen_count || field < 0 || field >= form_screen_field_counts[s])
    return none;
  return form_screens[s].fields[field];
}

// Compares without regard to case or leading blanks. Trailing blanks do count: "  n/a" equals
// "N/A", but "N/A " does not.
int ieq(const char* a, const char* b) {
  a = skip_blanks(a);
  b = skip_blanks(b);
  for (; *a && *b; a++, b++)
    if (char_upper(uint8_t(*a)) != char_upper(uint8_t(*b))) return 0;
  return *a == *b;
}

// Cuts at text_max; out needs text_max + 1 bytes and must not overlap text.
void copy_text(char* out, const char* text) {
  size_t n = strnlen(text, text_max);
  memcpy(out, text, n);
  out[n] = 0;
}

void trim_left(char* text) {
  const char* p = skip_blanks(text);
  if (p != text) memmove(text, p, strlen(p) + 1);
}

void trim_both(char* text) {
  trim_right(text);
  trim_left(text);
}

// Right-justified in width; a text not shorter than the width stays.
void right_justify(char* text, int width) {
  // The buffer needs width + 1 bytes. "12" in width 5 moves right by three and becomes "   12".
  int len = int(strlen(text));
  if (width > text_max || len >= width) return;
  memmove(text + (width - len), text, size_t(len) + 1);
  memset(text, ' ', size_t(width - len));
}

// Pads on the left only: "Area" in width 9 gets (9 - 4) / 2 = 2 blanks. A width or text over 100
// is left untouched, and a text that fills the width is only trimmed.
void centre(char* text, int width) {
  if (width > 100 || strlen(text) > 100) return;
  trim_both(text);
  int len = int(strlen(text));
  if (len >= width) return;
  int pad = (width - len) / 2;
  memmove(text + pad, text, size_t(len) + 1);
  memset(text, ' ', size_t(pad));
}

// Leaves the parsed value in number_value, which callers read straight afterwards; the next parse
// replaces it. Blank text is no number and parses nothing.
int is_number(const char* text, int width) {
  if (!skip_blanks(text)[0]) return 0;
  parse_number(text, width);
  return number_valid;
}

// Puts '$' in the blank before the first character: "  450" becomes " $450". Without a leading
// blank the text moves right by one, and if the width has no room for that it stays without the
// sign.
void currency(char* text, int width) {
  if (!text[0] || !is_number(text, width)) return;
  int len = int(strlen(text));
  if (text[0] != ' ') {
    if (len >= width || len >= text_max) return;
    memmove(text + 1, text, size_t(len) + 1);
    text[0] = ' ';
  }
  char* first = skip_blanks(text);
  if (first > text) first[-1] = '$';
}

void percent(char* text, int width) {
  if (!text[0] || !is_number(text, width)) return;
  int len = int(strlen(text));
  // The '%' needs a blank behind the number. A leading blank is used up by moving the text left,
  // so " 12" becomes "12%" in the same length; otherwise the text grows by one if the width
  // allows.
  if (text[len - 1] != ' ') {
    if (text[0] == ' ') {
      memmove(text, text + 1, size_t(len));
      text[len - 1] = ' ';
    } else {
      if (len >= width || len >= text_max) return;
      text[len] = ' ';
      text[len + 1] = 0;
    }
  }
  int last = int(strlen(text)) - 1;
  while (last >= 0 && text[last] == ' ') last--;
  if (last < 0) return;   // blanks only
  text[last + 1] = '%';
}

// A row of the image with the columns of its plus box and minus box, and the column range of the
// amount beside them.
struct BoxPlace {
  int row, plus, minus, first, last;
};
const BoxPlace box_places[6] = {{38, 29, 36, 40, 50}, {38, 52, 59, 63, 73}, {38, 75, 82, 86, 96},
                                {41, 29, 36, 41, 49}, {41, 52, 59, 64, 72}, {41, 75, 82, 87, 95}};

void plus_minus_box(const char* text, int format, int width) {
  // Formats 51 to 53 take places 0 to 2 and 56 to 58 places 3 to 5; format 57 is place 4, row 41
  // with boxes at columns 52 and 59.
  const BoxPlace& b = box_places[format <= 53 ? format - 51 : format - 56 + 3];
  // The amount may already carry its thousands separators.
  char digits[text_max + 1];
  size_t n = 0;
  for (const char* p = text; *p && n < text_max; p++)
    if (*p != ',') digits[n++] = *p;
  digits[n] = 0;
  double v = parse_number(digits, width);
  // A zero amount marks neither box.
  if (v == 0) return;
  int negative = strchr(text, '-') != nullptr;
  *image_at(b.row, negative ? b.minus : b.plus) = char(page_services.mark_char());
  // The marked box now carries the sign, so the '-' is blanked in the amount. The amount must
  // already be in the image: its entry has to come before this one in the page's list.
  if (negative)
    for (int c = b.first; c <= b.last; c++)
      if (*image_at(b.row, c) == '-') *image_at(b.row, c) = ' ';
}

void gross_net(const char* text, int format, char* out) {
  // Formats 54 and 55 depend on field 2, formats 59 and 60 on field 5; without a Y there the
  // result is empty.
  const char* yes = page_services.field_text(print_screen(scr_options), format <= 55 ? 2 : 5);
  out[0] = 0;
  if (yes[0] != 'Y' && yes[0] != 'y') return;
  // The percentage without the blanks that right-justified it in the entry.
  char value[text_max + 1];
  snprintf(value, sizeof value, "%s", skip_blanks(text));
  trim_right(value);
  // Both labels are six characters long, so with the '%' and the terminator they take the 8 held
  // back from the value. Format 54 turns " 12.5" into "Gross:12.5%".
  snprintf(out, text_max + 1, "%s%.*s%%", format == 54 || format == 59 ? "Gross:" : "Net:  ",
           text_max - 8, value);
}

// A number whose text is not what the field's own format writes is written again with
// the field's decimals and type; the result replaces the text, separated, when it is a
// number of the same value that fits the width (a value the field's decimals would
// round prints as it was typed). 1 when that happened.
int rewrite_number(char* text, const FieldDef& field, int width) {
  if (!is_number(text, width)) return 0;
  // Kept aside because the is_number call on the rewritten text replaces number_value.
  double value = number_value;
  // The field's own width decides the format when it is usable; the entry's width on the page is
  // the fallback.
  int field_width = field.width >= 1 && field.width <= 127 ? field.width : width;
  char written[160];
  format_number(value, written, field_width, field.colour, field.type);
  if (number_overflow) return 0;
  char typed[text_max + 1];
  snprintf(typed, sizeof typed, "%s", text);
  trim_both(typed);
  trim_both(written);
  if (strcmp(typed, written) == 0) return 0;   // already in the field's format
  int len = int(strlen(written));
  if (!len || len > width || !is_number(written, len)) return 0;
  // With two decimals 12.345 would change by about 0.005, far above this limit, so it stays as
  // typed.
  double diff = number_value - value;
  if (diff > 1e-9 || diff < -1e-9) return 0;
  // The commas go into the copy first; text is replaced only once the separated number is known to
  // fit.
  if (!separate_thousands(written, width)) return 0;
  strcpy(text, written);
  return 1;
}

void thousands_field(char* text, const FieldDef& field, int width, int justify) {
  char b[32];
  default_text_b(field, b);
  if (ieq(text, b)) return;   // the print text stays as it is
  // When rewriting is refused, the text as it stands still gets its separators if it is a number
  // that fits.
  if (!rewrite_number(text, field, width)) separate_thousands(text, width);
  if (justify) right_justify(text, width);
  else trim_left(text);
}

}  // namespace

// Filled by position, so the order must follow the members of PageImageServices.
const PageImageServices report_page_services{report_screen_text, report_load, unload_all_screens,
                                             default_mark, printer_align_command, read_key,
                                             load_report_addenda};

// Empty until a print program wires it. Mapping, alignment and export call the slots without
// testing them, so wiring has to come first.
PageImageServices page_services = {};
void page_services_reset(void) { page_services = {}; }

// --- Default texts ------------------------------------------------------------------------------

void default_text_a(const FieldDef& field, char* out) {
  int k = field_format_code(field);
  out[0] = 0;
  if (!session || k >= 4) return;
  // Each row of zero_texts holds two texts of up to 8 bytes, A and then B. A full one has no
  // terminator, hence the bounded length and the zero added here.
  size_t n = strnlen(session->zero_texts[k], 8);
  memcpy(out, session->zero_texts[k], n);
  out[n] = 0;
}

void default_text_b(const FieldDef& field, char* out) {
  int k = field_format_code(field);
  out[0] = 0;
  if (!session || k >= 4) return;
  const char* b = session->zero_texts[k] + 8;
  size_t n = strnlen(b, 8);
  // A lone "0" is written with the field's decimals, so two decimals give "0.00"; a decimals code
  // above 8 counts as none. out needs 16 bytes for this.
  if (n == 1 && b[0] == '0') {
    int d = field_decimals_code(field);
    snprintf(out, 16, "%.*f", d <= 8 ? d : 0, 0.0);
    return;
  }
  memcpy(out, b, n);
  out[n] = 0;
}

// Returns 0 and leaves text alone when it is no number or the result would not fit. On success the
// text is trimmed as well. The width limit of 127 keeps the work inside the 160-byte buffers.
int separate_thousands(char* text, int width) {
  if (width < 1 || width > 127 || int(strlen(text)) > width || !is_number(text, width)) return 0;
  char work[160];
  snprintf(work, sizeof work, "%s", text);
  trim_both(work);
  char sign = 0;
  const char* p = work;
  if (*p == '-' || *p == '+') sign = *p++;
  const char* digits_end = p;
  while (is_digit(uint8_t(*digits_end))) digits_end++;
  int digits = int(digits_end - p);
  char out[160];
  int n = 0;
  if (sign) out[n++] = sign;
  for (int i = 0; i < digits; i++) {
    // A comma goes in wherever a multiple of three digits remains: 1234567 gets them before its
    // second and fifth digits, giving 1,234,567.
    if (i && (digits - i) % 3 == 0) out[n++] = ',';
    out[n++] = p[i];
    if (n > width) return 0;   // grew past the width
  }
  // the fraction (from the '.') and a trailing K as they are
  int rest = int(strlen(digits_end));
  if (n + rest > width) return 0;
  memcpy(out + n, digits_end, size_t(rest) + 1);
  strcpy(text, out);
  return 1;
}

// Leaves text as it is and writes to out, which must be a separate buffer of text_max + 1 bytes. A
// format without a case here copies the text unchanged.
void formatit(const char* text, const FieldDef& field, int format, int width, char* out) {
  copy_text(out, text);
  switch (format) {
    case ff_centre: centre(out, width); break;
    case ff_mark:
      // Only a single capital X becomes the printer's mark; other text prints as entered.
      if (strcmp(out, "X") == 0) {
        out[0] = char(page_services.mark_char());
        out[1] = 0;
      }
      break;
    case ff_thousands: thousands_field(out, field, width, 1); break;
    case ff_default: {
      char a[16];
      default_text_a(field, a);
      // A value equal to default text A is replaced by default text B; any other value passes
      // through.
      if (ieq(out, a)) {
        default_text_b(field, out);
        right_justify(out, width);
      }
      break;
    }
    case ff_percent: percent(out, width); break;
    case ff_currency: currency(out, width); break;
    case ff_trim_left: trim_left(out); break;
    case ff_right:
      trim_right(out);
      right_justify(out, width);
      break;
    case ff_area:
      // A lone "a" stands for the word, in capitals when the session asks for upper case. Either
      // way the result is centred.
      if ((out[0] == 'a' || out[0] == 'A') && !out[1])
        strcpy(out, session && session->upper_case ? "AREA" : "Area");
      centre(out, width);
      break;
    case ff_thousands_left: thousands_field(out, field, width, 0); break;
    case 51: case 52: case 53: case 56: case 57: case 58:
      // The mark goes straight into the image, so the text is emptied to leave nothing for the
      // entry itself.
      plus_minus_box(text, format, width);
      out[0] = 0;
      break;
    case 54: case 55: case 59: case 60: gross_net(text, format, out); break;
    default: break;
  }
}

// --- The image -------------------------------------------------------------------------------------

void clear_image(void) {
  // Blanks fill the columns up to image_last_col, and the spare byte behind them starts as zero.
  for (int r = 0; r < image_rows; r++) {
    memset(image_at(r, 0), ' ', image_last_col + 1);
    *image_at(r, image_last_col + 1) = 0;
  }
}

void finish_image(void) {
  for (int r = 1; r < image_rows; r++) {
    // The newline code lands behind the last character. A blank row gets it in column 1, which is
    // what printed_rows tests for.
    int c = image_last_col;
    while (c >= 1 && *image_at(r, c) == ' ') c--;
    // a full row's code goes into the spare byte after column 103
    *image_at(r, c + 1) = image_newline;
  }
}

void mapstring(int row, int col, const char* text, int flen) {
  // An entry outside the grid stops formprint through the error box, before anything is written
  // beyond the row.
  if (row < 0 || row > 84 || col < 0 || col > 102 || col + flen - 1 > 102)
    error("mapstring(row=%d col=%d flen=%d)", row, col, flen);
  // A text shorter than flen leaves the remaining columns as they were; nothing is padded.
  for (int i = 0; i < flen && text[i]; i++) *image_at(row, col + i) = text[i];
}

void map_entries(const FFIELD* list) {
  char text[text_max + 1];
  for (const FFIELD* e = list; e->format != ff_end; e++) {
    // Hidden entries print nothing, and continuation entries are filled by the word wrap of the
    // entry before them.
    if (e->format == ff_hidden || e->format == ff_continued) continue;
    const FieldDef& f = field_def(e->screen, e->field);
    int width = e->ecol - e->scol + 1;
    copy_text(text, page_services.field_text(e->screen, e->field));
    int t = field_type(f);
    // Numeric and right-justified fields go through the default text and the thousands separators
    // first, so the entry's own format works on the finished number.
    if (t == ft_number || t == ft_computed || t == ft_adjustment || t == ft_right_text) {
      char step[text_max + 1];
      // formatit cannot write onto its own input, so the text goes to step and comes back.
      formatit(text, f, ff_default, width, step);
      formatit(step, f, ff_thousands, width, text);
    }
    if (e->format != ff_plain) {
      char step[text_max + 1];
      formatit(text, f, e->format, width, step);
      strcpy(text, step);
    }
    // Looking one entry ahead stays inside the list because ff_end closes it.
    if (e[1].format != ff_continued) {
      mapstring(e->row, e->scol, text, width);
      continue;
    }
    // Word wrap over the continuation entries that follow.
    const char* rest = text;
    const FFIELD* cur = e;
    // Goes on only while the rest is too long for this entry and another continuation follows.
    while (int(strlen(rest)) > cur->ecol - cur->scol + 1 && cur[1].format == ff_continued) {
      int w = cur->ecol - cur->scol + 1;
      int cut = w;
      // A blank just past the width means the last word ends at the edge. Otherwise the cut moves
      // back: "two-storey" in width 8 breaks behind the '-' at 4. With no break to be found, the
      // word is cut at the width.
      if (rest[w] != ' ') {
        // From the last column back: a '-' just past the width would overrun the entry.
        int i = w - 1;
        while (i > 0 && rest[i] != ' ' && rest[i] != '-') i--;
        if (i == 0) cut = w;
        else cut = rest[i] == '-' ? i + 1 : i;   // the '-' stays on this line
      }
      mapstring(cur->row, cur->scol, rest, cut);
      rest += cut;
      // The blank at the break is dropped, so the next line does not start indented.
      if (*rest == ' ') rest++;
      cur++;
    }
    // The last entry reached takes what is left, and mapstring cuts it at that entry's width.
    mapstring(cur->row, cur->scol, rest, cur->ecol - cur->scol + 1);
    e = cur;   // continuations past the last one reached are skipped by the loop
  }
}

// Leaves a finished image in either case: an undefined page gives a warning and blank rows that
// still carry their newline codes.
void mappage(int n) {
  clear_image();
  if (n >= 1 && n < page_table_size && page[n].fields && page[n].page) {
    // Screens loaded earlier are released before those on this page's needed list come in.
    page_services.unload_all();
    page_services.load_needed(page[n].page->needed_list);
    if (pr.debug) {
      char heap[16];
      snprintf(heap, sizeof heap, "Heap %5u", unsigned(near_heap_limit - near_heap_used()) & 0xFFFF);
      put_text(23, 68, heap, 9);
    }
    map_entries(page[n].fields);
    // Addenda text is mapped after the entries and before the rows are closed; pp_addenda_first
    // becomes addenda page 1.
    if (n >= pp_addenda_first && n <= pp_addenda_last && page_services.load_addenda())
      map_addenda_page(n - pp_addenda_first + 1);
  } else {
    warning("mappage() page[%d] not defined", n);
  }
  finish_image();
}

// Needs a finished image. Class 3 prints to the last row with text; other classes print to the
// lowest row in the layout, even when it is blank. With a layout down to row 66 and text down to
// row 40 that is 40 against 66.
int printed_rows(int n, int printer_class) {
  if (printer_class == 3) {
    for (int r = image_rows - 1; r >= 1; r--)
      if (*image_at(r, 1) != image_newline) return r;
    return 0;
  }
  int rows = 0;
  if (n >= 1 && n < page_table_size && page[n].fields)
    for (const FFIELD* e = page[n].fields; e->format != ff_end; e++)
      if (e->row > rows) rows = e->row;
  // An addenda page's text rows are no entries of its list: without them only its
  // header row would reach a printer of another class.
  if (n >= pp_addenda_first && n <= pp_addenda_last)
    for (int r = image_rows - 1; r > rows; r--)
      if (*image_at(r, 1) != image_newline) return r;
  return rows;
}

op_result print_page(int n, int margin_extra) {
  mappage(n);
  // The left margin, the setup's offset and the caller's extra add up, and are sent as blanks
  // before each row.
  int margin = pak_services.left_margin() + setup.left_offset + margin_extra;
  int cls = pak_services.printer_class();
  int rows = printed_rows(n, cls);
  const char* nl = pak_services.printer_command(pc_new_line);
  // A printer without a new-line command gets nothing here.
  auto new_line = [nl] {
    if (nl && nl[0]) docommand(nl);
  };
  for (int i = 0; i < setup.page_blank_lines; i++) new_line();
  pak_services.form_page(n, margin);
  for (int r = 1; r <= rows; r++) {
    // Asked before each row, so a stop takes effect between rows and leaves the page partly
    // printed.
    if (pr.stop_flag || pak_services.stop_key()) return op_abandoned;
    for (int i = 0; i < margin; i++) pak_services.prtchr(' ');
    const char* row = image_at(r, 1);
    // The search includes the spare byte, where a full row keeps its code; the count then comes to
    // image_last_col.
    const char* end = static_cast<const char*>(memchr(row, image_newline, image_last_col + 1));
    unsigned count = end ? unsigned(end - row) : image_last_col;
    if (count > image_last_col) count = image_last_col;
    if (count) pak_services.prt_fwrite(row, count);
    // Class 3 gets no new line after its last row.
    if (!(cls == 3 && r == rows)) new_line();
  }
  return op_done;
}

// --- The alignment pattern -----------------------------------------------------------------------

namespace {

void run_command(const char* command) {
  if (command && command[0]) docommand(command);
}
void printer_do(int which) { run_command(pak_services.printer_command(which)); }
void blanks(int n) {
  for (int i = 0; i < n; i++) pak_services.prtchr(' ');
}

// RETURN, SPACE or ESC; other keys beep.
int alignment_key(void) {
  for (;;) {
    int key = page_services.get_key();
    if (key == key_enter || key == ' ' || key == key_esc) return key;
    beep();
  }
}

}  // namespace

// Prints marks at up to tries positions for the user to judge. SPACE moves on to the next position
// and wraps round to the first; RETURN accepts. ESC also ends the loop but sets the stop flag. The
// closing line feeds are sent after either key.
void position_form(int left, int tries, int step, int mark1, int right, int mark2,
                   int line_feeds) {
  if (left <= 0 || right > 102) error("position_form() Bad values in align command of current PAK");
  if (tries < 1) tries = 1;
  // One defined alignment command is enough to choose the command method over plain blanks and
  // marks.
  int special = 0;
  for (int k = ac_start; k <= ac_end; k++) special |= page_services.align_command(k)[0] != 0;
  for (int i = 0;; i = (i + 1) % tries) {
    int key;
    if (special) {
      run_command(page_services.align_command(ac_start));
      // Columns count from 1, so one step fewer is sent. With left 5 and step 2, the first try
      // takes 4 steps and the second 6.
      for (int s = 0; s < left + step * i - 1; s++) run_command(page_services.align_command(ac_step));
      run_command(page_services.align_command(ac_mark));
      key = alignment_key();
      // SPACE starts another try, so the end command is sent only on leaving.
      if (key != ' ') run_command(page_services.align_command(ac_end));
    } else {
      printer_do(pc_top_of_form);
      blanks(left + step * i - 1);
      pak_services.prtchr(mark1);
      // The second mark stays at column right while the first one moves. With left 5, step 2 and
      // right 80, the second try marks column 7, leaves 72 blanks and marks column 80. Once the
      // first mark reaches right, the second is left out.
      int gap = right - step * i - left;
      if (gap > 0) {
        blanks(gap - 1);
        pak_services.prtchr(mark2);
      }
      key = alignment_key();
      if (key != ' ') printer_do(pc_top_of_form);
    }
    if (key == ' ') continue;
    if (key == key_esc) pr.stop_flag = true;
    for (int n = 0; n < line_feeds; n++) printer_do(pc_new_line);
    return;
  }
}

// --- Data export -----------------------------------------------------------------------------------

namespace {

enum export_op : uint8_t {
  xo_field,       // a field: screen, field
  xo_fields,      // screen, fields a to b
  xo_empty,       // n empty lines
  xo_person,      // report_person n, decimal
  xo_comps,       // the comparables block of the routine
  xo_composed,    // composed line n
  xo_total,       // 34/16 when two of the charges are numbers, else empty
  xo_balance,     // the number derived from 34/16 and 34/18
  xo_end,
};
// The meaning of a, b and c depends on op: a screen with its first and last field, or in a alone a
// count, a person or a composed line.
struct ExportStep {
  uint8_t op, a, b, c;
};

// The order fixes the line on which each value stands in the export file. Adding or removing a
// step, even an empty one, moves every line after it.
const ExportStep export_steps[] = {
    {xo_field, 35, 11, 0}, {xo_field, 35, 12, 0}, {xo_field, 34, 21, 0}, {xo_field, 35, 13, 0},
    {xo_fields, 1, 0, 5}, {xo_empty, 1, 0, 0}, {xo_field, 36, 6, 0}, {xo_empty, 1, 0, 0},
    {xo_field, 36, 7, 0}, {xo_person, person_client, 0, 0}, {xo_empty, 2, 0, 0},
    {xo_fields, 34, 3, 5}, {xo_comps, 0, 0, 0}, {xo_person, person_appraiser, 0, 0},
    {xo_empty, 1, 0, 0}, {xo_field, 36, 2, 0}, {xo_empty, 1, 0, 0}, {xo_field, 36, 4, 0},
    {xo_empty, 1, 0, 0}, {xo_field, 34, 0, 0}, {xo_fields, 34, 6, 20}, {xo_fields, 34, 22, 25},
    {xo_empty, 9, 0, 0}, {xo_fields, 35, 0, 10}, {xo_fields, 35, 14, 16}, {xo_empty, 30, 0, 0},
    {xo_fields, 34, 1, 2}, {xo_composed, 0, 0, 0}, {xo_composed, 1, 0, 0},
    {xo_composed, 2, 0, 0}, {xo_composed, 3, 0, 0}, {xo_composed, 4, 0, 0},
    {xo_composed, 5, 0, 0}, {xo_composed, 6, 0, 0}, {xo_composed, 7, 0, 0}, {xo_total, 0, 0, 0},
    {xo_balance, 0, 0, 0}, {xo_empty, 12, 0, 0}, {xo_field, 36, 3, 0}, {xo_field, 36, 5, 0},
    {xo_empty, 26, 0, 0}, {xo_fields, 42, 0, 19}, {xo_fields, 19, 0, 1},
    {xo_person, person_reviewer_1, 0, 0}, {xo_field, 19, 2, 0}, {xo_empty, 4, 0, 0},
    {xo_field, 19, 4, 0}, {xo_field, 19, 3, 0}, {xo_field, 19, 2, 0}, {xo_end, 0, 0, 0},
};

// The composed lines: a format of up to four parts and the fields (screen, field) in it.
struct ComposedLine {
  const char* format;
  // A part with screen 0 ends the list. The format must have no more %s than the four texts passed
  // to it.
  uint8_t parts[4][2];
};
const ComposedLine composed_lines[8] = {
    {"%s", {{36, 6}}},
    {"%s, %s   %s", {{1, 2}, {1, 3}, {1, 4}}},
    {"%s, %s", {{1, 2}, {1, 3}}},
    {"%s, %s, %s", {{35, 13}, {35, 14}, {35, 15}}},
    {"%s, %s, %s   %s", {{35, 13}, {35, 14}, {35, 15}, {35, 16}}},
    {"%s", {{35, 2}}},
    {"%s, %s", {{35, 3}, {35, 4}}},
    {"%s", {{35, 5}}},
};

struct ExportRoutine {
  uint8_t screens[9];       // 1-based, 0 ends
  uint8_t comps[12][2];     // the comparables block's fields (screen, field); unused for print data
};
// Indexed by the export kind, so the order must match the export_ constants. The first routine has
// no comparables fields of its own.
const ExportRoutine export_routines[3] = {
    {{1, 19, 34, 35, 36, 37, 42, 0}, {}},
    {{1, 19, 21, 34, 35, 36, 42, 0},
     {{21, 17}, {21, 18}, {21, 20}, {21, 27}, {21, 48}, {21, 49}, {21, 51}, {21, 58},
      {21, 79}, {21, 80}, {21, 82}, {21, 89}}},
    {{1, 19, 27, 28, 34, 35, 36, 42, 0},
     {{27, 9}, {27, 10}, {27, 14}, {28, 12}, {27, 21}, {27, 22}, {27, 26}, {28, 32},
      {27, 33}, {27, 34}, {27, 38}, {28, 52}}},
};

const char* xtext(int screen, int field) { return page_services.field_text(screen, field); }

void line(std::string& out, const char* text) {
  out += text;
  out += '\n';
}

// A part of a composed line: leading blanks skipped, trailing blanks removed.
void part_text(int screen, int field, char* out, size_t size) {
  snprintf(out, size, "%s", skip_blanks(xtext(screen, field)));
  trim_right(out);
}

int is_separator(char c) { return c == ' ' || c == ','; }

}  // namespace

// Leading and trailing blanks and commas go, and so does a comma followed only by
// blanks and commas up to the next comma, so that empty parts leave no separators.
void clean_composed(char* text) {
  char* p = text;
  while (is_separator(*p)) p++;
  // The moves overlap, so memmove is needed; the terminator travels with the text.
  memmove(text, p, strlen(p) + 1);
  size_t n = strlen(text);
  while (n && is_separator(text[n - 1])) text[--n] = 0;
  // Example: "A, , C" from an empty middle part. The second comma is pulled onto the first, giving
  // "A, C", and the search goes on behind it.
  for (char* c = strchr(text, ','); c; c = strchr(c + 1, ',')) {
    char* q = c + 1;
    while (*q == ' ') q++;
    while (*q == ',') {
      // an empty part: drop the first comma and what lies before the next
      memmove(c, q, strlen(q) + 1);
      q = c + 1;
      while (*q == ' ') q++;
    }
  }
}

void composed_line(int n, char* out, size_t size) {
  const ComposedLine& l = composed_lines[n];
  char parts[4][256] = {};
  // Parts not listed stay empty, and snprintf ignores the arguments its format does not use.
  for (int i = 0; i < 4 && l.parts[i][0]; i++)
    part_text(l.parts[i][0], l.parts[i][1], parts[i], sizeof parts[i]);
  snprintf(out, size, l.format, parts[0], parts[1], parts[2], parts[3]);
  clean_composed(out);
}

// Walks the step table and ends each value with a newline. The routine's screens should be loaded
// first; kind is used as an index without a range check, so it must be one of the three export
// kinds.
std::string export_text(int kind) {
  const ExportRoutine& r = export_routines[kind];
  std::string out;
  char text[text_max + 1];
  for (const ExportStep* s = export_steps; s->op != xo_end; s++) {
    switch (s->op) {
      case xo_field: line(out, xtext(s->a, s->b)); break;
      case xo_fields:
        // Both ends are included: fields 0 to 5 give six lines.
        for (int f = s->b; f <= s->c; f++) line(out, xtext(s->a, f));
        break;
      case xo_empty:
        for (int i = 0; i < s->a; i++) line(out, "");
        break;
      case xo_person:
        snprintf(text, sizeof text, "%u", unsigned(person_numbers[s->a]));
        line(out, text);
        break;
      case xo_comps:
        if (kind == export_print_data) {
          // Six groups of four fields, the last two of each group swapped: group 1 gives fields 4,
          // 5, 7, 6. That makes 24 lines.
          for (int c = 0; c < 6; c++)
            for (int f : {4 * c, 4 * c + 1, 4 * c + 3, 4 * c + 2}) line(out, xtext(print_screen(scr_original_2), f));
        } else {
          for (auto& f : r.comps) line(out, xtext(f[0], f[1]));
          // Twelve fields and twelve empty lines also make 24, so the lines that follow keep their
          // positions in each kind of export.
          for (int i = 0; i < 12; i++) line(out, "");
        }
        break;
      case xo_composed:
        composed_line(s->a, text, sizeof text);
        line(out, text);
        break;
      case xo_total: {
        const int invoice = print_screen(scr_invoice);
        int numbers = 0;
        // Looks at the five fields 7, 9, 11, 13 and 15 and counts those holding a number other
        // than zero.
        for (int f = 7; f <= 15; f += 2) {
          const FieldDef& d = field_def(invoice, f);
          if (is_number(xtext(invoice, f), d.width) && number_value != 0) numbers++;
        }
        // With only one charge the total is left blank, but its line is still written to hold the
        // place.
        line(out, numbers >= 2 ? xtext(invoice, 16) : "");
        break;
      }
      case xo_balance: {
        // What is still owed: the total less what was paid.
        const int invoice = print_screen(scr_invoice);
        const FieldDef& d = field_def(invoice, 16);
        double total = parse_number(xtext(invoice, 16), d.width);
        // An amount that is no number counts as zero, so a total of 500 with nothing readable as
        // paid gives 500.
        if (!number_valid) total = 0;
        double paid = parse_number(xtext(invoice, 18), field_def(invoice, 18).width);
        if (!number_valid) paid = 0;
        char value[text_max + 1];
        // Written in the format of the total's field, with 12 columns when that field has no
        // usable width.
        int width = d.width > 0 && d.width < text_max ? d.width : 12;
        format_number(total - paid, value, width, d.colour, d.type);
        line(out, value);
        break;
      }
      default: break;
    }
  }
  return out;
}

namespace {

// Loads the screens, writes the text into path and unloads them again; op_failed when
// the file cannot be created or written.
op_result write_data_file(const uint8_t* screens, const std::string& (*make)(int), int arg,
                          const char* path) {
  page_services.load_needed(screens);
  const std::string& text = make(arg);
  int h = -1;
  if (file_create(path, &h) != op_done) return op_failed;
  const op_result wrote = file_write(h, text.data(), unsigned(text.size()));
  // The close comes first in the test, so the file is closed even when writing failed.
  if (file_close(h) != op_done || wrote != op_done) return op_failed;
  page_services.unload_all();
  return op_done;
}

// The make functions return a reference, so the text has to outlive them. The next export replaces
// it.
std::string made;
const std::string& make_export(int kind) { return made = export_text(kind); }
const std::string& make_photo(int screen) { return made = photo_export_text(screen); }

}  // namespace

op_result write_export(int kind, const char* path) {
  return write_data_file(export_routines[kind].screens, make_export, kind, path);
}

// The photo page data file: the reviewer and the report as the other exports begin,
// the composed address lines, then the photo page's own fields (title, the two box
// groups, the three photos' twelve lines).
std::string photo_export_text(int screen) {
  std::string out;
  char text[text_max + 1];
  const int letter = print_screen(scr_letter), invoice = print_screen(scr_invoice);
  // These ten field lines and the empty one after them are the same as the start of export_steps.
  line(out, xtext(letter, 11));
  line(out, xtext(letter, 12));
  line(out, xtext(invoice, 21));
  line(out, xtext(letter, 13));
  for (int f = 0; f <= 5; f++) line(out, xtext(print_screen(scr_subject), f));
  line(out, "");
  for (int c = 0; c < 8; c++) {
    composed_line(c, text, sizeof text);
    line(out, text);
  }
  line(out, "");
  if (is_print_photo_screen(screen))
    for (int f = 0; f < form_screen_field_counts[print_screen_index(screen)]; f++)
      line(out, xtext(screen, f));
  return out;
}

op_result write_page_data(int screen) {
  if (!session) return op_failed;
  char base[13], ext[4], name[20], path[128];
  report_base_name(base);
  // The file takes the report's base name with '!' worked into the extension, and goes to DEFPATH
  // for a defaults report, otherwise to DATPATH.
  report_ext_with(ext, '!');
  snprintf(name, sizeof name, "%s.%s", base, ext);
  build_entry_path(path, is_defaults_report(report_file_name) ? DEFPATH : DATPATH, name);
  if (screen == print_screen(scr_sf_grid_1)) return write_export(export_comps_page_1, path);
  if (screen == print_screen(scr_mf_grid_1)) return write_export(export_comps_page_2, path);
  if (is_print_photo_screen(screen)) {
    // The load list ends with a zero, as the needed lists of the pages do.
    const uint8_t screens[] = {print_screen(scr_letter), print_screen(scr_subject),
                               print_screen(scr_invoice), uint8_t(screen), 0};
    return write_data_file(screens, make_photo, screen, path);
  }
  // Other screens have no data file.
  return op_failed;
}

namespace {

op_result page_print_service(int n, int margin) { return print_page(n, margin); }
// An addenda page's token reads the report's addendum file first.
int addenda_tokens_page(int k) { return page_services.load_addenda() && addenda_page_has_text(k); }
int position_form_service(int left, int tries, int step, int mark1, int right, int mark2,
                          int line_feeds) {
  // Reports 1 even after ESC; a stop is passed on through pr.stop_flag.
  position_form(left, tries, step, mark1, right, mark2, line_feeds);
  return 1;
}

}  // namespace

// Builds the layouts that mappage reads and fills four service slots of the interpreter and the
// tokens. page_services is not filled here and has to be wired separately.
void install_page_image(void) {
  build_page_layouts();
  pak_services.print_page = page_print_service;
  pak_services.position_form = position_form_service;
  token_services.write_page_data = write_page_data;
  token_services.addenda_page_has_text = addenda_tokens_page;
}
