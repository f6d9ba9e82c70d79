// Documents and scraps: key sequences, recall into fields, the list screens and the
// commands that rewrite a document file.
#include "formedit/document_commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/key_table.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "engine/screens.h"
#include "formedit/documents.h"
#include "formedit/field_hooks.h"
#include "formedit/page_editor.h"
#include "formedit/text_editor.h"
#include "formedit/walk.h"
#include "platform/dos_files.h"

// Runs the F6 key sequences that save and recall documents and scraps, shows the list screen, and
// rewrites document files. document_keys feeds each key to the state kept in seq and ends in
// save_document, recall or cancel. After a recall the typed or chosen numbers stay in seq until
// store_documents reads them and fills the fields. view_documents shares seq.numbers as its input
// line and releases the file's lock when it closes. Renumbering and alphabetizing load the whole
// file, build a new order of its documents and write that through a temporary file.
int last_recalled_document[3] = {0, 0, 0};

namespace {

// Fields stored together in one document. The first entry selects the address layout
// of the list; no field of this form carries it.
struct DocumentGroup {
  const char* identity;
  // Counts the named field itself and the fields that follow it directly in the page's table.
  int fields;
};
constexpr DocumentGroup document_groups[] = {
    {"xxx", 4},    {"AA-1-3", 3}, {"AA-1-11", 5}, {"AQ-1-1", 2},
    {"BL-1-2", 6}, {"BL-1-3", 4}, {"BM-1-3", 2},  {"BM-1-5", 2},
};
// The position here is the slot of last_recalled_document that store_documents fills.
constexpr const char* remembered_identities[3] = {"AA-1-3", "AA-1-11", "AQ-1-1"};

constexpr int number_list_size = 40;
// Extended key codes carry the scan code in the high byte, so F6 lies five steps of 0x100 after
// F1.
constexpr uint16_t key_shift_f6 = key_shift_f1 + 0x500;
constexpr uint16_t key_alt_f6 = key_alt_f1 + 0x500;

void put_repeat(int row, int col, int n, char ch, int colour) {
  for (int i = 0; i < n && col + i < 80; ++i) put_char_at(row, col + i, ch, colour);
}

int first_typed_number_in(const char* list, int limit) {
  int n[1];
  return parse_document_numbers(list, limit, n, 1) ? n[0] : 0;
}

// F6 or Shift-F6 leads from idle to seq_first. A digit there goes to seq_numbers, where Enter
// recalls; a second F6 goes to seq_second, where Enter saves. Alt-F6 starts at seq_block_start,
// and another Alt-F6 marks the end of the block and goes to seq_block_end, where Enter saves the
// scrap.
enum sequence_state { seq_idle = 0, seq_first = 1, seq_second = 2, seq_numbers = 3,
                      seq_block_start = 5, seq_block_end = 6 };

struct DocumentSequence {
  int state;
  int scrap;             // Shift-F6 or Alt-F6: the scrap file
  int save;
  // Holds the typed list in a sequence and also on the list screen. Numbers left here by the list
  // screen are what store_documents recalls, ahead of chosen.
  char numbers[number_list_size + 1];
  int chosen;            // 0 none, -1 a new document, -2 list closed without a choice
  int placeholder_at;    // where the "~" placeholders are
  int placeholders;
  // The two marks may lie in either order, and the characters under both belong to the block.
  int mark_from;         // scrap block marks (text offsets)
  int mark_to;
  int recalling;
  int none;              // nothing to recall: only F6 goes on (to save the first one)
};
DocumentSequence seq;

// ---------------------------------------------------------------------------------------
// Files.

constexpr uint8_t end_mark = document_end_mark;

// The documents of a file as byte ranges: offsets[i] .. offsets[i + 1].
struct DocumentIndex {
  DocumentHeader head;
  int count;
  // One offset more than there are documents, so that the last document has an end too.
  long offsets[max_documents + 1];
};

// Reads the whole file (at most 512 documents of 10 strings of up to 1000 bytes).
// Returns the bytes (free them) and fills the index, or null.
uint8_t* load_documents(const char* path, DocumentIndex* index, long* size) {
  long h = dos_open(path, dos_open_read);
  if (h < 0) return nullptr;
  int handle = int(h);
  long end = dos_seek(handle, 0, 2);
  dos_seek(handle, 0, 0);
  // The largest file by the counts above is about 5 million bytes, which stays below the limit. A
  // failed seek gives a negative end and is refused here as well.
  if (end < long(sizeof(DocumentHeader)) || end > 8L * 1024 * 1024) {
    dos_close(handle);
    return nullptr;
  }
  uint8_t* bytes = static_cast<uint8_t*>(malloc(size_t(end)));
  long got = 0;
  while (bytes && got < end) {
    // A short read goes on with the next piece; an error or an early end leaves got below end, and
    // the file is refused.
    long n = dos_read(handle, bytes + got, unsigned(end - got > 4096 ? 4096 : end - got));
    if (n <= 0) break;
    got += n;
  }
  dos_close(handle);
  if (!bytes || got != end) {
    free(bytes);
    return nullptr;
  }
  memcpy(&index->head, bytes, sizeof index->head);
  if (index->head.version != document_version) {
    free(bytes);
    return nullptr;
  }
  // The rewrites copy each document's bytes as they are, so the file must be exactly its
  // counted documents, each 1 to 10 NUL-terminated strings and the end mark; anything
  // else is a damaged file, refused and left as it is.
  int count = index->head.count;
  int sound = count <= max_documents;
  long p = sizeof(DocumentHeader);
  index->offsets[0] = p;
  for (int d = 0; sound && d < count; ++d) {
    int strings = 0;
    for (;;) {
      if (p >= end) {
        sound = 0;
        break;
      }
      // An end mark closes a document that has at least one string, and an empty string counts as
      // one. The bytes "A", NUL, "B", NUL, end mark are two strings, and the next document starts
      // five bytes further on.
      if (bytes[p] == end_mark) {
        ++p;
        sound = strings > 0;
        break;
      }
      while (p < end && bytes[p] != 0 && bytes[p] != end_mark) ++p;
      // A string must end in NUL: one that runs into the end mark or the end of the file makes the
      // file unsound, as does a string beyond the allowed count.
      if (p >= end || bytes[p] != 0 || ++strings > max_document_strings) {
        sound = 0;
        break;
      }
      ++p;
    }
    index->offsets[d + 1] = p;
  }
  // Bytes left over after the last counted document are refused too, since a rewrite would drop
  // them.
  if (!sound || p != end) {
    free(bytes);
    return nullptr;
  }
  index->count = count;
  *size = end;
  return bytes;
}

// Whether a document (its bytes without the end mark) has a non-empty string.
int has_text(const uint8_t* bytes, long from, long to) {
  for (long p = from; p < to; ++p)
    if (bytes[p] != 0 && bytes[p] != end_mark) return 1;
  return 0;
}

// The temporary file: the document file's name with its last character replaced by '$'.
void dollar_path(char* out, const char* path) {
  // "NAMES.DAT" gives "NAMES.DA$" in the same directory. The caller's buffer must hold 80 bytes.
  snprintf(out, 80, "%s", path);
  size_t n = strlen(out);
  if (n) out[n - 1] = '$';
}

// Writes the documents in order to the temporary file and puts it in the document
// file's place in one step (an empty result removes the file). Returns 0 or the DOS
// error code.
int rewrite_documents(const char* path, const uint8_t* bytes, const DocumentIndex& index,
                      const int* order, int n, int progress_col) {
  char temp[80];
  dollar_path(temp, path);
  // A temporary file left by an interrupted rewrite is removed first.
  dos_delete(temp);
  if (n == 0) {
    long r = dos_delete(path);
    return r < 0 ? int(-r) : 0;
  }
  // The new file takes over the hidden and system attributes of the old one; when they cannot be
  // read it gets none.
  long attr = dos_get_attr(path);
  long t = dos_create(temp, uint8_t(attr < 0 ? 0 : attr & (dos_attr_hidden | dos_attr_system)));
  if (t < 0) return int(-t);
  int handle = int(t);
  DocumentHeader head{document_version, uint16_t(n)};
  int error = 0;
  auto put = [&](const void* data, long size) {
    // After the first failure nothing more is written, so error keeps the first cause. A write
    // that takes fewer bytes than asked is reported as a full disk.
    if (error || size == 0) return;
    long w = dos_write(handle, data, unsigned(size));
    if (w < 0) error = int(-w);
    else if (w != size) error = dos_err_disk_full;
  };
  put(&head, sizeof head);
  for (int i = 0; i < n && !error; ++i) {
    int d = order[i];
    put(bytes + index.offsets[d], index.offsets[d + 1] - index.offsets[d]);
    if (progress_col) print_at(12, progress_col, 9, "%4d", i + 1);
  }
  if (!error) {
    // The data is committed before the temporary file takes the old one's place. Until dos_replace
    // runs the document file is untouched, so a failure up to there costs the temporary file
    // alone.
    long c = dos_commit(handle);
    if (c < 0) error = int(-c);
  }
  dos_close(handle);
  if (!error) {
    long r = dos_replace(temp, path);
    if (r < 0) error = int(-r);
  }
  if (error) dos_delete(temp);
  return error;
}

// Orders two documents by their first string, ignoring case, over at most width characters. An end
// mark ranks as the end of the text, and a shorter text comes before a longer one that begins with
// it. With width 3, "Abcx" and "abcy" count as equal.
int compare_first_strings(const uint8_t* a, const uint8_t* b, int width) {
  for (int i = 0; i < width; ++i) {
    int x = a[i] == end_mark ? 0 : toupper(a[i]);
    int y = b[i] == end_mark ? 0 : toupper(b[i]);
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// The current field.

FieldDef& current_field(void) { return page_fields[walk.current_field]; }

void current_identity(char* out) { format_field_identity(out, walk.current_field); }

void current_path(char* out) {
  if (seq.scrap) {
    build_scrap_path(out);
  } else {
    char id[16];
    current_identity(id);
    build_document_path(out, id);
  }
}

// Tells whether this program holds the lock for exactly this path. Saving depends on it, because a
// lock held for another field's file does not cover this one.
int holds_lock(const char* path) {
  return seq.scrap ? scraps_held && strcmp(held_scrap_path, path) == 0
                   : documents_held && strcmp(held_document_path, path) == 0;
}

// Shows a "~" in the text for each F6. The first one fixes the offset and the next goes right
// behind it, whatever the cursor does. It is counted only when it went in, so that
// remove_placeholders deletes no character of the user's.
void add_placeholder(void) {
  if (seq.placeholders == 0) seq.placeholder_at = text_editor.cursor;
  if (text_insert_char(seq.placeholder_at + seq.placeholders, '~')) ++seq.placeholders;
}

void remove_placeholders(void) {
  if (seq.placeholders == 0) return;
  // Deleting at the same offset works because the text closes up: "a~~b" with the offset 1 loses
  // both and is "ab" again.
  for (; seq.placeholders > 0; --seq.placeholders) text_delete_char(seq.placeholder_at);
  text_set_cursor(seq.placeholder_at < text_length() ? seq.placeholder_at : text_length());
}

void unmark(void) {
  text_editor.block_from = text_editor.block_to = 0;
}

// Takes the placeholders out, goes idle and clears the message area of the status row, so a
// message such as "saved as" must be put up after this call. The numbers and the choice in seq are
// kept.
void end_sequence(void) {
  remove_placeholders();
  seq.state = seq_idle;
  put_repeat(24, 50, 22, ' ', 11);
  redraw_text(0, 0);
}

int cancel(void) {
  unmark();
  end_sequence();
  return document_cancel;
}

// The editor's text goes into the field (as the page editor keeps it).
void keep_field_text(void) {
  FieldDef& f = current_field();
  char* v = field_value(f);
  if (v) snprintf(v, size_t(f.width) + 1, "%s", text_editor.text);
}

// The count is read from the file anew at each call, so the limit follows changes made to the file
// during the sequence.
int typed_count_limit(void) {
  char path[80];
  current_path(path);
  return document_count(path);
}

// A digit or comma for the number list; a number beyond count documents is refused.
void add_number_key_within(uint16_t key, int count) {
  size_t n = strlen(seq.numbers);
  if (n >= size_t(number_list_size)) {
    beep();
    return;
  }
  if (key != ',') {
    const char* last = strrchr(seq.numbers, ',');
    // The digit extends the number after the last comma. With 20 documents and "1,3" typed, a 2
    // would make 32 and is refused, and the list stays "1,3". A first 0 is let through here, and
    // the parser stops at it later.
    int value = atoi(last ? last + 1 : seq.numbers) * 10 + (key - '0');
    if (value > count) {
      beep();
      return;
    }
  }
  seq.numbers[n] = char(key);
  seq.numbers[n + 1] = 0;
}

// The same in a key sequence, against the current field's file (or the scrap file).
void add_number_key(uint16_t key) { add_number_key_within(key, typed_count_limit()); }

int first_typed_number(void) { return first_typed_number_in(seq.numbers, max_documents); }

int is_digit_key(uint16_t key) { return key >= '0' && key <= '9'; }

int is_block_movement(uint16_t key) {
  // The bare numbers are the ASCII codes of Ctrl-S, D, E, X, A and F. move_cursor takes a key from
  // this list that has no case of its own as a row movement, so a key added here needs a case
  // there.
  static const uint16_t keys[] = {key_f5, key_f7, key_f8, key_f9, 19, 4, 5, 24, 1, 6,
                                  key_up, key_down, key_left, key_right, key_ctrl_left,
                                  key_ctrl_right};
  for (uint16_t k : keys)
    if (k == key) return 1;
  return 0;
}

// Moves the cursor for a block-marking key.
void move_cursor(uint16_t key) {
  int c = text_editor.cursor, len = text_length();
  const char* t = text_editor.text;
  switch (key) {
    case key_left: case key_f7: case key_ctrl_s: c = c > 0 ? c - 1 : 0; break;
    case key_right: case key_f8: case key_ctrl_d: c = c < len ? c + 1 : len; break;
    // Back over spaces first, then to the start of the word: in "ab cd" offset 3 goes to 0. The
    // case below moves the other way, from 0 to 3.
    case key_ctrl_left: case key_ctrl_a:
      while (c > 0 && t[c - 1] == ' ') --c;
      while (c > 0 && t[c - 1] != ' ') --c;
      break;
    case key_ctrl_right: case key_ctrl_f:
      while (c < len && t[c] != ' ') ++c;
      while (c < len && t[c] == ' ') ++c;
      break;
    default: {   // a row up or down: the offset nearest the same column
      int row = 0, col = 0;
      text_cell_of(c, &row, &col);
      int target = row + ((key == key_up || key == key_f5 || key == key_ctrl_e) ? -1 : 1);
      // On a tie the earlier offset wins, and when the target row holds no text the cursor stays
      // where it is. The offset at the end of the text is tried as well.
      int best = -1, distance = 1000;
      for (int o = 0; o <= len; ++o) {
        int r = 0, k = 0;
        text_cell_of(o, &r, &k);
        if (r == target && abs(k - col) < distance) {
          distance = abs(k - col);
          best = o;
        }
      }
      if (best >= 0) c = best;
    }
  }
  text_set_cursor(c);
}

// Shows the block from the mark to the cursor in whichever order they lie. block_to is exclusive,
// so one is added to take in the character at the far end: mark 7 and cursor 3 give 3 to 8.
void show_block(void) {
  int a = seq.mark_from, b = text_editor.cursor;
  text_editor.block_from = a < b ? a : b;
  text_editor.block_to = (a < b ? b : a) + 1;
}

void start_block(void) {
  seq.mark_from = text_editor.cursor;
  seq.state = seq_block_start;
  show_block();
  int row = text_editor.row, col = text_editor.col;
  // At the end of the text there is no character to show, so a '_' marks the place.
  char ch = text_editor.cursor < text_length() ? text_editor.text[text_editor.cursor] : '_';
  put_char_at(row, col, ch, 5);
  set_cursor(row, col);
}

void show_saved(const char* format, int number) {
  char message[32];
  snprintf(message, sizeof message, format, number);
  put_text(24, 50, message, 6);
}

// Saves the marked block as a scrap, or the current field and its group as a document. The lock
// must still be held from the start of the sequence; without it nothing is written. Failures are
// reported by a beep, and document_save is returned in either case.
int save_document(void) {
  char path[80];
  current_path(path);
  // A number of 0 stands for a new document; a typed number names the one to write over.
  int number = seq.chosen == -1 && !seq.numbers[0] ? 0 : first_typed_number();
  if (!holds_lock(path)) {
    unmark();
    end_sequence();
    beep();
    return document_save;
  }
  op_result written = op_failed;
  int position = 0;
  if (seq.scrap) {
    int from = seq.mark_from < seq.mark_to ? seq.mark_from : seq.mark_to;
    // Marks 7 and 3 give from 3 and to 8. A mark at the end of the text would reach one character
    // too far, so to is cut to the length.
    int to = (seq.mark_from < seq.mark_to ? seq.mark_to : seq.mark_from) + 1;
    if (to > text_length()) to = text_length();
    // The marks are cleared before end_sequence because that call redraws the text, which would
    // otherwise still show the block.
    unmark();
    end_sequence();
    if (lock_for_save(path, 1) != op_done) {
      beep();
      return document_save;
    }
    char block[text_buffer_size];
    snprintf(block, sizeof block, "%.*s", to - from, text_editor.text + from);
    char* strings[] = {block, nullptr};
    written = write_doc(path, strings, number, &position);
    if (written == op_done) show_saved("<Scrap saved as %d>", position + 1);
  } else {
    // The placeholders must leave the text before keep_field_text runs, or the "~" characters
    // would be stored in the field and the document.
    end_sequence();
    if (lock_for_save(path, 0) != op_done) {
      beep();
      return document_save;
    }
    keep_field_text();
    char id[16];
    current_identity(id);
    int n = document_group_size(id);
    char* strings[max_document_strings + 1] = {};
    int k = 0;
    for (int i = 0; i < n && k < max_document_strings; ++i) {
      const FieldDef& f = page_fields[walk.current_field + i];
      if (is_field_end(f)) break;
      char* v = field_value(f);
      // A field without a value is stored as an empty string, so that the strings after it keep
      // their places when the document is recalled.
      strings[k++] = v ? v : const_cast<char*>("");
    }
    written = write_doc(path, strings, number, &position);
    if (written == op_done) show_saved("<Doc saved as %d>", position + 1);
  }
  if (written != op_done) beep();
  return document_save;
}

// A scrap into the text at the cursor, when the text stays within its limit.
void insert_scrap(int number) {
  if (number <= 0) return;
  char path[80];
  build_scrap_path(path);
  char** strings = read_doc(path, number);
  if (!strings) return;
  size_t total = 0;
  for (char** s = strings; *s; ++s) total += strlen(*s);
  // The whole scrap goes in or none of it. The sum must stay below the buffer size to leave a byte
  // for the terminator.
  if (int(total) + text_length() < text_buffer_size) {
    int at = text_editor.cursor;
    for (char** s = strings; *s; ++s) at += text_insert_string(at, *s);
    text_set_cursor(at);
  } else {
    beep();
  }
  free_doc(strings);
}

// Ends the key sequence and finds out what to recall. A scrap is put into the text here and
// editing goes on. For a document the numbers and the choice are left in seq, and document_recall
// is returned for store_documents to fill the fields.
int recall(void) {
  remove_placeholders();
  redraw_text(0, 0);
  seq.state = seq_idle;
  put_repeat(24, 50, 22, ' ', 11);
  char path[80];
  current_path(path);
  if (seq.scrap) {
    // For scraps the first typed number counts and the rest of the list is ignored.
    int number = seq.numbers[0] ? first_typed_number() : view_documents(path, 1);
    insert_scrap(number);
    redraw_text(0, 0);
    return document_keep_editing;
  }
  if (!seq.numbers[0]) {
    keep_field_text();
    int choice = view_documents(path, 0);
    seq.chosen = choice > 0 ? choice : -2;
  }
  return document_recall;
}

// Shows the window-sized text of a document's strings at a row.
struct ListLayout {
  int left, top, right, bottom;
  int lines;        // screen lines per entry
  int per_page;
  int text_width;   // columns for the strings
  int address;      // the four-column layout
};

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Whether the walk's current field is a field of the page being edited (the addendum
// writer opens the lists too, with no field under the cursor).
int on_page_field(void) {
  if (!page_fields || walk.current_field < 0) return 0;
  // The table is walked from its start because an index kept from elsewhere could lie past this
  // page's end entry.
  for (int i = 0; i < walk.current_field; ++i)
    if (is_field_end(page_fields[i])) return 0;
  return !is_field_end(page_fields[walk.current_field]);
}

ListLayout list_layout(int scraps) {
  ListLayout l{};
  // The nested call passes 1, so it cannot come back here. It sizes the window as for scraps and
  // uses an empty field at row 0.
  if (!scraps && !on_page_field()) {   // no field to size it from: the scrap geometry
    l = list_layout(1);
    return l;
  }
  static const FieldDef no_field{};
  const FieldDef& f = on_page_field() ? current_field() : no_field;
  char id[16] = "";
  if (on_page_field()) current_identity(id);
  int group = document_group_size(id);
  int width;
  if (scraps) {
    width = 62;
    l.lines = 2;
  } else if (group > 1) {
    int cols = 0, lines = 0;
    for (int i = 0; i < group && !is_field_end(page_fields[walk.current_field + i]); ++i) {
      int w = page_fields[walk.current_field + i].width;
      // Rounds up to lines of 65 columns: a field of 65 takes one line and one of 66 takes two.
      lines += (w + 64) / 65;
      if (w > 65) w = 65;
      if (w > cols) cols = w;
    }
    width = clampi(cols + 7, 40, 70);
    l.lines = clampi(lines, 1, 8);
  } else if (f.area != 0) {
    const TextArea& a = page_areas[f.area];
    int w = a.first_width > a.next_width ? a.first_width : a.next_width;
    width = clampi(w + 9, 40, 79);
    // Nine columns go to the frame and the number, and the rest hold text. A field of 100
    // characters in a window 49 wide has 40 per line and needs (100 + 49 - 10) / 40 = 3 lines.
    l.lines = clampi((f.width + width - 10) / (width - 9), 1, 4);
  } else {
    width = clampi(f.width + 9, 40, 79);
    l.lines = 1;
  }
  l.address = !scraps && strcmp(id, document_groups[0].identity) == 0;
  l.left = (80 - width) / 2;
  l.right = l.left + width - 1;
  // The window opens below a field in the upper half and above one in the lower half, so the field
  // stays in view: row 5 gives rows 6 to 22, row 20 gives rows 1 to 19.
  if (f.data_row < 13) {
    l.top = f.data_row + 1;
    l.bottom = 22;
  } else {
    l.top = 1;
    l.bottom = f.data_row - 1;
  }
  if (l.bottom - l.top < 8) {   // too little room: the middle of the screen
    l.top = 6;
    l.bottom = 18;
  }
  int rows = l.bottom - 2 - (l.top + 2);   // title row, entry row, frame
  if (l.address) rows -= 2;                // the headings and their dashes
  // Rows 1 to 22 leave 17 for entries, which is 8 entries of two lines. The result is at least 1,
  // because the paging commands divide by it.
  l.per_page = rows / l.lines > 0 ? rows / l.lines : 1;
  l.text_width = width - 9;
  return l;
}

void draw_entries(const char* path, const ListLayout& l, int first, int count) {
  clear_area(11, l.top + 2, l.left + 1, l.bottom - 2, l.right - 1);
  int row = l.top + 2;
  if (l.address) {
    print_at(row, l.left + 7, 11, "%-20.20s %-17.17s %-7.7s %-14.14s", "City", "County", "State", "Zip");
    print_at(row + 1, l.left + 7, 11, "%-20.20s %-17.17s %-7.7s %-14.14s", "----", "------", "-----", "---");
    row += 2;
  }
  DocScan scan;
  // first counts from 0 and document numbers from 1. When the scan cannot be opened the entry
  // numbers are still drawn, without text.
  const bool open = open_doc_scan(&scan, path, first + 1) == op_done;
  for (int d = first; d < count && d < first + l.per_page; ++d) {
    print_at(row, l.left + 2, 11, "%3d:", d + 1);
    char** strings = open ? next_doc(&scan) : nullptr;
    int line = 0;
    if (strings && l.address) {
      const char* s[4] = {"", "", "", ""};
      // Missing strings stay empty, so a document with fewer than four still fills its columns.
      for (int i = 0; i < 4 && strings[i]; ++i) s[i] = strings[i];
      print_at(row, l.left + 7, 11, "%-20.20s %-17.17s %-7.7s %-14.14s", s[0], s[1], s[2], s[3]);
    } else {
      for (char** s = strings; s && *s && line < l.lines; ++s) {
        int len = int(strlen(*s));
        // Long strings are wrapped: 90 characters at a text width of 40 take three lines, starting
        // at 0, 40 and 80. The at == 0 test gives an empty string a line of its own. The strings
        // share the entry's lines, and what does not fit is not shown.
        for (int at = 0; line < l.lines && (at < len || at == 0); at += l.text_width, ++line)
          put_text_n(row + line, l.left + 7, *s + (at < len ? at : len), 11, l.text_width);
      }
    }
    free_doc(strings);
    row += l.lines;
  }
  close_doc_scan(&scan);
}

// A one-line entry in a box: returns 1 with the text, 0 after Esc.
int read_find_text(char* text, int size) {
  Box b{10, 17, 14, 63};
  save_window(b);
  open_box(17, 10, 62, 13, nullptr, 11);
  put_text(11, 19, "Doc Find String:", 5);
  // Editing starts from the text passed in, so the last find text is offered again. Enter on an
  // empty text counts as no entry.
  int n = int(strlen(text));
  int result = 0;
  for (;;) {
    put_repeat(12, 19, 40, ' ', 7);
    put_text(12, 19, text, 7);
    set_cursor(12, 19 + n);
    uint16_t key = get_key();
    if (key == key_enter) {
      result = n > 0;
      break;
    }
    if (key == key_esc) break;
    if (key == key_backspace) {
      if (n > 0) text[--n] = 0;
    } else if (key >= 32 && key <= 126 && n < size - 1) {
      text[n++] = char(key);
      text[n] = 0;
    } else {
      beep();
    }
  }
  restore_window(b);
  return result;
}

void print_documents(const char* path) {
  Box screen{0, 0, 24, 79};
  save_window(screen);
  const ProgramEntry& e = session->print_program;
  char program[160];
  // The precision bounds the read of the drive and directory fields to 3 and 64 characters, even
  // when they hold no terminator. The session must exist here, since its program entry is read
  // without a test.
  snprintf(program, sizeof program, "%.*s%.*s%s", int(strnlen(e.path.drive, 3)), e.path.drive,
           int(strnlen(e.path.dir, 64)), e.path.dir, "privdo.com");
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  char tail[100];
  // The program gets the bare file name without its directory, after the blank that begins a DOS
  // command tail.
  snprintf(tail, sizeof tail, " %s", name);
  if (dos_exec(program, tail) < 0) {
    open_box(21, 8, 57, 13, nullptr, 9);
    put_text(10, 23, "Error...Cannot Spawn PRIVDO.COM", 9);
    put_text(11, 27, "Press any key to continue", 9);
    get_key();
  }
  restore_window(screen);
}

int confirm(const ListLayout& l, const char* question) {
  put_repeat(l.bottom - 1, l.left + 1, l.right - l.left - 1, ' ', 11);
  put_text(l.bottom - 1, l.left + 2, question, 10);
  // The cursor stands on the question's last character, the N that shows the default. Enter is
  // accepted as a key but is not Y, so it means no.
  set_cursor(l.bottom - 1, l.left + 2 + int(strlen(question)) - 1);
  uint16_t key = prompt_key("YN\r", 1);
  return key == 'Y' || key == 'y';
}

void progress_box(const char* text) {
  open_box(19, 10, 60, 15, nullptr, 9);
  // The callers' counters rely on this column. "Renumbering, Please wait...(" has 28 characters,
  // so its four digits go to column 51; the alphabetizing text is two longer and uses 53.
  put_text(12, 23, text, 9);
}

}  // namespace

int find_document(const char* path, const char* find, int after, int count) {
  DocScan scan;
  // after is an index from 0, or -1 to search from the beginning. The search starts behind it, and
  // the document at index after + 1 has the number after + 2. The search does not wrap round to
  // the start, and -1 is returned when nothing matches.
  const bool open = open_doc_scan(&scan, path, after + 2) == op_done;
  for (int d = after + 1; d < count; ++d) {
    print_at(24, 50, 9, "Searching...(%3d)", d + 1);
    char** strings = open ? next_doc(&scan) : nullptr;
    int hit = 0;
    for (char** s = strings; s && *s && !hit; ++s) hit = document_string_matches(*s, find);
    free_doc(strings);
    if (hit) {
      close_doc_scan(&scan);
      put_repeat(24, 50, 22, ' ', 11);
      return d;
    }
  }
  close_doc_scan(&scan);
  put_repeat(24, 50, 22, ' ', 11);
  return -1;
}

// ---------------------------------------------------------------------------------------

int document_group_size(const char* identity) {
  // An identity outside the table is a field stored alone, with a group size of 1.
  for (size_t i = 1; i < sizeof document_groups / sizeof document_groups[0]; ++i)
    if (strcmp(identity, document_groups[i].identity) == 0) return document_groups[i].fields;
  return strcmp(identity, document_groups[0].identity) == 0 ? document_groups[0].fields : 1;
}

// Reads just the header. A missing file, a short header or another version counts as no documents,
// and the count is capped at max_documents. The documents themselves are not checked, so a file
// may show a count here and still be refused by load_documents.
int document_count(const char* path) {
  long h = dos_open(path, dos_open_read);
  if (h < 0) return 0;
  DocumentHeader head{};
  long n = dos_read(int(h), &head, sizeof head);
  dos_close(int(h));
  if (n != long(sizeof head) || head.version != document_version) return 0;
  return head.count > max_documents ? max_documents : head.count;
}

// Commas separate and may be doubled: "3,,5" gives 3 and 5. The first number out of range, or a
// foreign character, ends the list but keeps what came before, so "3,0,5" gives 3. Duplicates and
// order are kept. With a limit of 512, "99999" stops growing at 999 and is refused.
int parse_document_numbers(const char* list, int limit, int* numbers, int max) {
  int n = 0;
  for (const char* p = list; *p && n < max;) {
    if (*p == ',') {
      ++p;
      continue;
    }
    // Digits past the limit only keep the number beyond it, so that a long one can
    // neither overflow nor wrap round into range.
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
      if (value <= limit) value = value * 10 + (*p - '0');
    if (*p && *p != ',') break;
    if (value < 1 || value > limit) break;
    numbers[n++] = int(value);
  }
  return n;
}

int document_string_matches(const char* string, const char* find) {
  size_t n = strlen(find);
  // An empty find text matches nothing, where a plain substring search would match everything.
  if (n == 0) return 0;
  for (const char* s = string; *s; ++s) {
    size_t i = 0;
    while (i < n && s[i] && toupper(uint8_t(s[i])) == toupper(uint8_t(find[i]))) ++i;
    if (i == n) return 1;
  }
  return 0;
}

// Writes the file again without its empty documents. The others keep their order and move up: if
// document 2 of three is empty, number 3 becomes number 2. A file whose documents are all empty is
// removed. A file that load_documents refuses is left unchanged.
op_result renumber_documents(const char* path) {
  DocumentIndex* index = static_cast<DocumentIndex*>(malloc(sizeof(DocumentIndex)));
  long size = 0;
  uint8_t* bytes = index ? load_documents(path, index, &size) : nullptr;
  if (!bytes) {
    free(index);
    return op_failed;
  }
  static int order[max_documents];
  int n = 0;
  for (int d = 0; d < index->count; ++d) {
    if (has_text(bytes, index->offsets[d], index->offsets[d + 1])) order[n++] = d;
    print_at(12, 51, 9, "%4d", d + 1);
  }
  int error = rewrite_documents(path, bytes, *index, order, n, 0);
  free(bytes);
  free(index);
  return error == 0 ? op_done : op_failed;
}

// Sorts the documents by their first string and rewrites the file. *dos_error receives 0, the
// error of the rewrite, or dos_err_invalid_format when the file could not be loaded, whatever the
// cause. Emptied documents sort to the front, because an empty string is less than another.
op_result alphabetize_documents(const char* path, int compare_width, int* dos_error) {
  *dos_error = 0;
  DocumentIndex* index = static_cast<DocumentIndex*>(malloc(sizeof(DocumentIndex)));
  long size = 0;
  uint8_t* bytes = index ? load_documents(path, index, &size) : nullptr;
  if (!bytes) {
    free(index);
    *dos_error = dos_err_invalid_format;
    return op_failed;
  }
  static int order[max_documents];
  for (int d = 0; d < index->count; ++d) {
    order[d] = d;
    print_at(12, 53, 9, "%4d", d + 1);
  }
  // Neighbours exchanged while the earlier is greater: equal ones keep their order.
  for (int pass = 0; pass < index->count; ++pass) {
    int swapped = 0;
    // After each pass the greatest remaining document stands at the end, so the next pass can stop
    // one place earlier. A pass without an exchange ends the sort.
    for (int i = 0; i + 1 < index->count - pass; ++i) {
      if (compare_first_strings(bytes + index->offsets[order[i]],
                                bytes + index->offsets[order[i + 1]], compare_width) > 0) {
        int t = order[i];
        order[i] = order[i + 1];
        order[i + 1] = t;
        swapped = 1;
      }
    }
    print_at(12, 53, 9, "%4d", pass + 1);
    if (!swapped) break;
  }
  *dos_error = rewrite_documents(path, bytes, *index, order, index->count, 53);
  free(bytes);
  free(index);
  return *dos_error == 0 ? op_done : op_failed;
}

namespace {

// What a key makes of the list screen.
enum class list_key_outcome {
  stay,     // the prompt is shown again
  redraw,   // the entries are drawn again first
  finish,   // the screen closes with document_list_state::result
};

// The list screen's state that its key handlers read and change.
struct document_list_state {
  const char* path;
  int scraps;
  ListLayout l;
  int first;        // the first entry shown
  int last_match;   // the entry the last find stopped at (-1: none)
  // Kept while the list is open, so that N can repeat the search and F can offer the text again.
  char find[41];
  int result;
  // Taken when the key came:
  uint16_t key;
  // Taken from the file before each key, because deleting, renumbering or another program may have
  // changed it.
  int count;
  int held;        // the file is held open by this program: it may be changed
  int last_page;   // the first entry of the last page
};

using list_key_handler = list_key_outcome (*)(document_list_state& s);

list_key_outcome key_page_up(document_list_state& s) {
  s.first = s.first >= s.l.per_page ? s.first - s.l.per_page : 0;
  return list_key_outcome::redraw;
}

list_key_outcome key_page_down(document_list_state& s) {
  // Moves on only when the next page has an entry. With 20 documents and 8 to a page, first goes
  // from 0 to 8 to 16 and stays there.
  if (s.first + s.l.per_page < s.count) s.first += s.l.per_page;
  return list_key_outcome::redraw;
}

list_key_outcome key_list_end(document_list_state& s) {
  s.first = s.key == key_home ? 0 : s.last_page;
  return list_key_outcome::redraw;
}

list_key_outcome key_number(document_list_state& s) {
  add_number_key_within(s.key, s.count);
  return list_key_outcome::stay;
}

list_key_outcome key_rub_out(document_list_state&) {
  size_t n = strlen(seq.numbers);
  if (n) seq.numbers[n - 1] = 0;
  return list_key_outcome::stay;
}

// V: the page of the first number typed.
list_key_outcome key_view_number(document_list_state& s) {
  int n = first_typed_number_in(seq.numbers, s.count);
  if (n <= 0) {
    beep();
    return list_key_outcome::stay;
  }
  // Page starts are multiples of per_page: number 10 with 8 to a page has index 9 and shows the
  // page from index 8.
  s.first = (n - 1) / s.l.per_page * s.l.per_page;
  return list_key_outcome::redraw;
}

// Enter closes the list even when nothing valid was typed. The result is the first number, but the
// typed list stays in seq.numbers, so that "2,5" recalls both documents.
list_key_outcome key_choose(document_list_state& s) {
  int numbers[1];
  s.result = parse_document_numbers(seq.numbers, s.count, numbers, 1) ? numbers[0]
                                                                       : no_document_chosen;
  if (s.result == no_document_chosen) {
    if (seq.numbers[0]) beep();   // a number beyond the documents is refused
    seq.numbers[0] = 0;
  }
  return list_key_outcome::finish;
}

list_key_outcome key_cancel(document_list_state& s) {
  // The typed numbers must go as well, or store_documents would recall them after Esc.
  seq.numbers[0] = 0;
  s.result = 0;
  return list_key_outcome::finish;
}

// Del empties the documents of the typed numbers.
list_key_outcome key_delete(document_list_state& s) {
  int numbers[max_documents];
  int n = parse_document_numbers(seq.numbers, s.count, numbers, max_documents);
  if (!s.held || n == 0) {
    beep();
    return list_key_outcome::stay;
  }
  char empty[1] = "";
  // The documents keep their places and numbers with empty strings in them; renumbering is what
  // takes them out of the file.
  char* strings[] = {empty, empty, empty, empty, nullptr};
  for (int i = 0; i < n; ++i) static_cast<void>(write_doc(s.path, strings, numbers[i], nullptr));
  seq.numbers[0] = 0;
  return list_key_outcome::redraw;
}

// F asks for a new find text, N finds the next match of the last.
list_key_outcome key_find(document_list_state& s) {
  int fresh = s.key == 'F' || s.key == 'f';
  // F searches from the beginning. N goes on behind the last match, and after a miss last_match
  // stays, so a repeated N searches the same range again.
  if (fresh) s.last_match = -1;
  if ((fresh && !read_find_text(s.find, sizeof s.find)) || !s.find[0]) {
    if (!fresh) beep();
    return list_key_outcome::stay;
  }
  int d = find_document(s.path, s.find, s.last_match, s.count);
  if (d < 0) {
    beep();
    return list_key_outcome::stay;
  }
  s.last_match = d;
  s.first = d / s.l.per_page * s.l.per_page;
  return list_key_outcome::redraw;
}

list_key_outcome key_print(document_list_state& s) {
  print_documents(s.path);
  return list_key_outcome::stay;
}

// Renumbering and alphabetizing rewrite the file: only while this program holds it.
list_key_outcome key_renumber(document_list_state& s) {
  if (!s.held) {
    beep();
    return list_key_outcome::stay;
  }
  if (confirm(s.l, "Renumber Documents <Y/N>? N")) {
    Box b{10, 19, 16, 61};
    save_window(b);
    progress_box("Renumbering, Please wait...(    )");
    if (renumber_documents(s.path) != op_done) beep();   // a damaged file stays as it is
    restore_window(b);
    // Typed numbers, the page and the last match refer to the old numbering, so they are reset
    // after the rewrite.
    seq.numbers[0] = 0;
    s.first = 0;
    s.last_match = -1;
  }
  return list_key_outcome::redraw;
}

list_key_outcome key_alphabetize(document_list_state& s) {
  if (!s.held) {
    beep();
    return list_key_outcome::stay;
  }
  if (confirm(s.l, "Alphabetize Documents <Y/N>? N")) {
    Box b{10, 19, 16, 61};
    save_window(b);
    progress_box("Alphabetizing, Please wait...(    )");
    int error = 0;
    // Names are compared over the field's width and one more character for the terminator. Scraps,
    // and lists opened away from a page field, compare up to 999 characters.
    int width = s.scraps || !on_page_field() ? 999 : current_field().width + 1;
    if (alphabetize_documents(s.path, width, &error) != op_done) {
      print_at(12, 23, 9, "Alphabetizing, Error.........(%4d)", error);
      get_key();
    }
    restore_window(b);
    seq.numbers[0] = 0;
    s.first = 0;
    s.last_match = -1;
  }
  return list_key_outcome::redraw;
}

list_key_outcome key_help(document_list_state&) {
  show_screen_pages("FORM.HLP", 3);
  return list_key_outcome::redraw;
}

list_key_outcome key_refused(document_list_state&) {
  beep();
  return list_key_outcome::stay;
}

constexpr bool is_number_list_key(uint16_t key) {
  return (key >= '0' && key <= '9') || key == ',';
}

// A key found neither here nor among the class bindings below goes to key_refused. The letters are
// bound in both cases.
constexpr key_binding<list_key_handler> list_keys[] = {
    {key_up, key_page_up},
    {key_f5, key_page_up},
    {key_ctrl_e, key_page_up},
    {key_pgup, key_page_up},
    {key_down, key_page_down},
    {key_f9, key_page_down},
    {key_ctrl_x, key_page_down},
    {key_pgdn, key_page_down},
    {key_home, key_list_end},
    {key_end, key_list_end},
    {key_backspace, key_rub_out},
    {'V', key_view_number},
    {'v', key_view_number},
    {key_enter, key_choose},
    {key_esc, key_cancel},
    {key_del, key_delete},
    {key_ctrl_g, key_delete},
    {'F', key_find},
    {'f', key_find},
    {'N', key_find},
    {'n', key_find},
    {key_alt_p, key_print},
    {'R', key_renumber},
    {'r', key_renumber},
    {'A', key_alphabetize},
    {'a', key_alphabetize},
    {key_alt_h, key_help},
};
constexpr key_class_binding<list_key_handler> list_key_classes[] = {
    {is_number_list_key, key_number},
};
static_assert(keys_distinct(list_keys));
static_assert(keys_outside_classes(list_keys, list_key_classes));

}  // namespace

// Shows a list of documents or scraps until a key finishes it. Returns the first number chosen, 0
// after Esc or for an empty list, or no_document_chosen after Enter without a valid number. The
// file's lock is released on the way out, so a save after this needs a new one.
int view_documents(const char* path, int scraps) {
  document_list_state s{path, scraps, list_layout(scraps), 0, -1, "", 0, 0, 0, 0, 0};
  const ListLayout& l = s.l;
  // One more row and column are saved for the window's shadow, but not beyond the edge of the
  // screen.
  Box saved{uint8_t(l.top), uint8_t(l.left), uint8_t(l.bottom < 24 ? l.bottom + 1 : l.bottom),
            uint8_t(l.right < 79 ? l.right + 1 : l.right)};
  save_window(saved);
  // The field identity is the document file's name without its extension.
  char id[16];
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  snprintf(id, sizeof id, "%.*s", int(strcspn(name, ".")), name);
  seq.numbers[0] = 0;
  for (int redraw = 1;; ) {
    int count = document_count(path);
    if (redraw) {
      char title[80];
      if (scraps)
        snprintf(title, sizeof title, "VIEW SCRAPS, %d Available", count);
      else
        snprintf(title, sizeof title, "VIEW DOCUMENTS (%s), %d Available", id, count);
      open_box(l.left, l.top, l.right, l.bottom, title, 11);
      if (count == 0) {
        put_text(l.top + 3, l.left + 2, "No documents available.", 9);
        put_text(l.top + 4, l.left + 2, "Press any key to exit", 9);
        get_key();
        s.result = 0;
        break;
      }
      // The file may have shrunk since the page was chosen. With 10 documents left, 8 to a page
      // and first at 16, the last page from 8 is shown.
      if (s.first >= count) s.first = (count - 1) / l.per_page * l.per_page;
      draw_entries(path, l, s.first, count);
      redraw = 0;
    }
    put_repeat(l.bottom - 1, l.left + 1, l.right - l.left - 1, ' ', 11);
    put_text(l.bottom - 1, l.left + 2, "Enter Document Number:", 5);
    put_text(l.bottom - 1, l.left + 25, seq.numbers, 7);
    set_cursor(l.bottom - 1, l.left + 25 + int(strlen(seq.numbers)));
    s.key = get_key();
    s.count = count;
    s.held = scraps ? scraps_held && strcmp(held_scrap_path, path) == 0
                    : documents_held && strcmp(held_document_path, path) == 0;
    s.last_page = (count - 1) / l.per_page * l.per_page;
    list_key_outcome outcome =
        find_key_handler(list_keys, list_key_classes, s.key, key_refused)(s);
    if (outcome == list_key_outcome::finish) break;
    redraw = outcome == list_key_outcome::redraw;
  }
  restore_window(saved);
  if (scraps) release_scrap_lock();
  else release_document_lock();
  return s.result;
}

int document_keys(uint16_t key) {
  if (seq.state == seq_idle) {
    // A new sequence starts from zero, so numbers or marks of an earlier one cannot reach it.
    memset(&seq, 0, sizeof seq);
    char id[16];
    current_identity(id);
    // Alt-F6 marks a scrap block at once, with the first mark at the cursor.
    if (key == key_alt_f6) {
      seq.scrap = 1;
      scrap_status();
      start_block();
      return document_continue;
    }
    seq.scrap = key == key_shift_f6;
    if (seq.scrap) scrap_status();
    else document_status(id);
    seq.none = typed_count_limit() == 0;
    seq.state = seq_first;
    if (!seq.none) add_placeholder();   // with nothing to recall the field stays as stored
    return document_continue;
  }
  switch (seq.state) {
    case seq_first:
      if (seq.none && key != key_f6) {
        // Nothing to recall: the sequence ends and the key does what it does anywhere.
        push_key(key);
        return cancel();
      }
      if (key == key_f6) {
        seq.state = seq_second;
        add_placeholder();
        return document_continue;
      }
      if (is_digit_key(key)) {
        seq.state = seq_numbers;
        add_number_key(key);
        // A digit beyond the count was refused, so the sequence waits as if no key had come: with
        // 5 documents a 7 leaves the state at seq_first.
        if (!seq.numbers[0]) seq.state = seq_first;
        return document_continue;
      }
      if (key == key_enter) return recall();
      return cancel();
    case seq_second:
    case seq_numbers:
      if (seq.state == seq_second && key == key_f6) {
        // A third F6 saves a new document: a number typed before it chooses nothing,
        // so no stored document is overwritten.
        seq.save = 1;
        seq.chosen = -1;
        seq.numbers[0] = 0;
        if (seq.scrap) {
          remove_placeholders();
          start_block();
          return document_continue;
        }
        return save_document();
      }
      if (key == key_enter) {
        // Enter depends on how the numbers were begun: after one F6 they name documents to recall,
        // after two F6 the document to write over.
        if (seq.state == seq_numbers) return recall();
        seq.save = 1;
        if (!seq.numbers[0]) seq.chosen = -1;
        return save_document();
      }
      if (is_digit_key(key) || key == ',') {
        add_number_key(key);
        return document_continue;
      }
      if (key == key_backspace) {
        size_t n = strlen(seq.numbers);
        if (n) seq.numbers[n - 1] = 0;
        return document_continue;
      }
      if (seq.scrap && is_block_movement(key)) {
        // The placeholders go before the mark is set, because they would shift the text offsets
        // the marks record.
        remove_placeholders();
        start_block();
        move_cursor(key);
        show_block();
        return document_continue;
      }
      return cancel();
    case seq_block_start:
      if (is_block_movement(key)) {
        move_cursor(key);
        show_block();
        return document_continue;
      }
      if (key == key_alt_f6) {
        // The block is fixed here. From now on keys choose a scrap to write over, or Enter saves a
        // new one.
        seq.mark_to = text_editor.cursor;
        seq.state = seq_block_end;
        show_block();
        return document_continue;
      }
      return cancel();
    case seq_block_end:
      if (key == key_enter) {
        if (!seq.numbers[0]) seq.chosen = -1;
        return save_document();
      }
      if (is_digit_key(key)) {
        add_number_key(key);
        return document_continue;
      }
      return cancel();
  }
  return cancel();
}

int document_sequence_active(void) { return seq.state != seq_idle; }

// True while store_documents runs the hooks of the filled fields, so that a hook can tell a recall
// from typing.
int document_recalling(void) { return seq.recalling; }

int store_documents(FieldDef* fields, TextArea* areas, int index) {
  char id[16];
  format_field_identity(id, index);
  char path[80];
  build_document_path(path, id);
  int numbers[number_list_size];
  int n = parse_document_numbers(seq.numbers, max_documents, numbers, number_list_size);
  // The list screen's choice counts only when no typed numbers are left.
  if (n == 0 && seq.chosen > 0) numbers[n++] = seq.chosen;
  // The request is used up, so a second call without a new sequence changes nothing.
  seq.numbers[0] = 0;
  seq.chosen = 0;
  if (n == 0) return index;
  int filled = 0, at_cursor = 0;
  int cursor = text_editor.cursor;
  for (int k = 0; k < n; ++k) {
    char** strings = read_doc(path, numbers[k]);
    // A number with no document is passed over and the rest are still recalled.
    if (!strings) continue;
    int count = 0;
    while (strings[count]) ++count;
    for (int i = 0; i < count && !is_field_end(fields[index + i]); ++i) {
      FieldDef& f = fields[index + i];
      char* v = field_value(f);
      if (!v) continue;
      char text[text_buffer_size * 2];
      // A single-string document goes in at the cursor in insert mode. "XY" into "abcd" at 2 gives
      // "abXYcd", and editing starts again at 4, capped at the field's width. Otherwise the first
      // document replaces the fields' values, and later ones are added after a space.
      if (k == 0 && count == 1 && text_insert_mode()) {
        int c = cursor < int(strlen(v)) ? cursor : int(strlen(v));
        snprintf(text, sizeof text, "%.*s%s%s", c, v, strings[0], v + c);
        walk.editor_start_offset = c + int(strlen(strings[0]));
        if (walk.editor_start_offset > f.width) walk.editor_start_offset = f.width;
        at_cursor = 1;
      } else if (k == 0) {
        snprintf(text, sizeof text, "%s", strings[i]);
      } else {
        snprintf(text, sizeof text, "%s %s", v, strings[i]);
      }
      // The new value is built apart from v because v is one of its parts, and is then cut to the
      // field's width.
      snprintf(v, size_t(f.width) + 1, "%s", text);
      if (i + 1 > filled) filled = i + 1;
    }
    for (int r = 0; r < 3; ++r)
      if (strcmp(id, remembered_identities[r]) == 0) last_recalled_document[r] = numbers[k];
    free_doc(strings);
  }
  // Lay out, redraw and pass every filled field through the leave and enter hooks.
  seq.recalling = 1;
  int keep = walk.current_field;
  for (int i = 0; i < filled; ++i) {
    FieldDef& f = fields[index + i];
    TextArea* area = &areas[f.area];
    // A field without an area of its own gets one made from its width and position, in slot 0 of
    // the table.
    if (f.area == 0) *area = TextArea{f.width, f.data_row, f.data_col, f.width, f.width, 0, 0, 0, 0};
    screen_convert(area);
    text_editor.text[0] = 0;
    init_text(field_value(f));
    // init_text keeps the cursor: within this field's text.
    if (text_editor.cursor > text_length()) text_set_cursor(text_length());
    // The walk is moved to the filled field while its hooks run, and is put back after the loop.
    walk.current_field = index + i;
    run_leave_hooks(index + i + 1, key_enter);
    run_enter_hooks(index + i + 1, key_enter);
  }
  walk.current_field = keep;
  seq.recalling = 0;
  if (!(filled == 1 && at_cursor))
    for (int i = 0; i < filled; ++i) push_key(key_enter);
  return index;
}

void clear_document_recall(void) {
  // A sequence still open loses its placeholders and marks, as a cancel would.
  if (seq.state != seq_idle) {
    // The marks are cleared first because end_sequence redraws the text. It must also run before
    // the memset, which would forget where the placeholders are.
    unmark();
    end_sequence();
  }
  memset(&seq, 0, sizeof seq);
}

// Releases both locks whatever path is passed, as the argument is not used.
void release_document_locks(const char*) {
  release_document_lock();
  release_scrap_lock();
}
