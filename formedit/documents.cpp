// Document and scrap files: names, reading and writing a document, the lock status.
#include "formedit/documents.h"

#include <cstdio>
#include <cstring>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "engine/report_file.h"
#include "engine/screens.h"
#include "platform/dos_files.h"

int documents_held = 0, scraps_held = 0;
char held_document_path[80] = "", held_scrap_path[80] = "";

namespace {

constexpr char bad_version[] = "Error...Bad Document Version Number.";
constexpr unsigned io_size = 4096;

// A file read through a 4096-byte buffer; got() is -1 at the end or on a read error.
struct DocReader {
  int handle;
  int error;
  unsigned length, position;
  uint8_t buffer[io_size];
};

void start_reader(DocReader* in, int handle) {
  in->handle = handle;
  in->error = 0;
  in->length = in->position = 0;
}

int got(DocReader* in) {
  if (in->position == in->length) {
    if (in->error) return -1;
    long n = dos_read(in->handle, in->buffer, io_size);
    if (n <= 0) {
      in->error = n < 0;
      in->length = in->position = 0;
      return -1;
    }
    in->length = unsigned(n);
    in->position = 0;
  }
  return in->buffer[in->position++];
}

// A new file written through a 4096-byte buffer; any short or failed write sticks.
struct DocWriter {
  int handle;
  int failed;
  unsigned length;
  uint8_t buffer[io_size];
};

void flush_writer(DocWriter* out) {
  if (out->length && !out->failed) {
    if (file_write(out->handle, out->buffer, out->length) != op_done) out->failed = 1;
  }
  out->length = 0;
}

void put(DocWriter* out, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size) {
    if (out->length == io_size) flush_writer(out);
    size_t n = io_size - out->length;
    if (n > size) n = size;
    memcpy(out->buffer + out->length, p, n);
    out->length += unsigned(n);
    p += n;
    size -= n;
  }
}

void put_byte(DocWriter* out, uint8_t byte) { put(out, &byte, 1); }

// Copies bytes of in to out until marks end marks have passed (-1: to the end of file).
void copy_documents(DocReader* in, DocWriter* out, long marks) {
  for (int c; marks != 0 && (c = got(in)) >= 0;) {
    put_byte(out, uint8_t(c));
    if (c == document_end_mark && marks > 0) --marks;
  }
}

// Skips to just past the next end mark (or to the end of the file).
void skip_document(DocReader* in) {
  for (int c; (c = got(in)) >= 0 && c != document_end_mark;) {
  }
}

// The header of an open file; op_failed when it is short or of another version (the
// message box shown for the latter).
op_result read_header(int handle, DocumentHeader* head) {
  long n = dos_read(handle, head, sizeof *head);
  if (n != long(sizeof *head)) return op_failed;
  if (head->version != document_version) {
    show_status(bad_version);
    return op_failed;
  }
  return op_done;
}

void build_docpath_file(char* out, const char* base) {
  char ext[4], name[40];
  report_ext_with(ext, 'D');
  snprintf(name, sizeof name, "%.30s.%s", base, ext);
  build_entry_path(out, DOCPATH, name);
}

// documents_held, scraps_held: 0 none; held; or no file at the status check (usable for
// saving, which must first claim the file: lock_for_save).
constexpr int lock_held = 1, lock_no_file = 2;

void release(int* held, char* held_path) {
  // A file that was missing at the check may be another workstation's by now: only a
  // lock this program took is let go.
  // A lock that cannot be let go stays with the file until this program ends.
  if (*held == lock_held && held_path[0] && file_exists(held_path))
    static_cast<void>(unlock_shared_file(held_path));
  *held = 0;
  held_path[0] = 0;
}

struct StatusTexts {
  const char *available, *none, *in_use;
};

bool shared_status(const char* path, int* held, char* held_path, const StatusTexts& texts) {
  if (*held && strcmp(held_path, path) != 0) release(held, held_path);
  const char* text;
  int state = lock_held;
  if (!file_exists(path)) {
    // Usable for saving, but not held: the save claims the file as it creates it.
    text = texts.none;
    state = lock_no_file;
  } else if (*held == lock_held || lock_shared_file(path) == op_done) {
    text = texts.available;
  } else if (!file_exists(path)) {
    text = texts.none;
    state = lock_no_file;
  } else {
    text = texts.in_use;
    state = 0;
  }
  const bool usable = state != 0;
  *held = state;
  if (usable) {
    snprintf(held_path, 80, "%s", path);
  } else {
    held_path[0] = 0;
  }
  int row = 0, col = 0;
  read_cursor(&row, &col);
  put_text(24, 50, text, 6);
  set_cursor(row, col);
  return usable;
}

}  // namespace

void build_document_path(char* out, const char* field_identity) {
  build_docpath_file(out, field_identity);
}

void build_scrap_path(char* out) { build_docpath_file(out, "SCRAP"); }

namespace {

// The one reader of the open scan (a scan reads one file at a time).
DocReader scan_reader;

// The strings of the document the reader is at, up to and past its end mark.
char** read_strings(DocReader* in) {
  char** strings =
      static_cast<char**>(alloc_for_page(sizeof(char*) * (max_document_strings + 1)));
  int count = 0;
  static char text[max_document_string + 1];
  int c = got(in);
  for (; count < max_document_strings && c >= 0 && c != document_end_mark;) {
    int length = 0;
    for (; c > 0 && c != document_end_mark; c = got(in))
      if (length < max_document_string) text[length++] = char(c);
    text[length] = 0;
    strings[count] = static_cast<char*>(alloc_for_page(size_t(length) + 1));
    memcpy(strings[count++], text, size_t(length) + 1);
    if (c == 0) c = got(in);   // past the terminator: the next string or the end mark
  }
  // Past the end mark, so that the next document follows (strings beyond the tenth
  // are passed over).
  while (c >= 0 && c != document_end_mark) c = got(in);
  strings[count] = nullptr;
  return strings;
}

}  // namespace

op_result open_doc_scan(DocScan* scan, const char* path, int first) {
  scan->handle = -1;
  scan->count = scan->next = 0;
  long h = dos_open(path, dos_open_read);
  if (h < 0) return op_failed;
  DocumentHeader head;
  if (read_header(int(h), &head) != op_done) {
    dos_close(int(h));
    return op_failed;
  }
  scan->handle = int(h);
  scan->count = head.count;
  scan->next = 1;
  start_reader(&scan_reader, scan->handle);
  for (; scan->next < first && scan->next <= scan->count; scan->next++) skip_document(&scan_reader);
  return op_done;
}

char** next_doc(DocScan* scan) {
  if (scan->handle < 0 || scan->next > scan->count) return nullptr;
  scan->next++;
  return read_strings(&scan_reader);
}

void close_doc_scan(DocScan* scan) {
  if (scan->handle >= 0) dos_close(scan->handle);
  scan->handle = -1;
}

char** read_doc(const char* path, int number) {
  DocScan scan;
  if (open_doc_scan(&scan, path, number) != op_done) return nullptr;
  char** strings = number >= 1 && number == scan.next ? next_doc(&scan) : nullptr;
  close_doc_scan(&scan);
  return strings;
}

void free_doc(char** strings) {
  if (!strings) return;
  for (char** s = strings; *s; s++) near_free(*s);
  near_free(strings);
}

op_result write_doc(const char* path, char* const* strings, int number, int* written_at) {
  DocumentHeader head{document_version, 0};
  int source = -1;
  long attr = 0;
  long h = dos_open(path, dos_open_read);
  if (h >= 0) {
    source = int(h);
    if (read_header(source, &head) != op_done) {
      dos_close(source);
      return op_failed;
    }
    attr = dos_get_attr(path);
  } else if (h != -dos_err_file_not_found) {
    // Stopping the program here would lose the report's unsaved changes.
    char message[40];
    snprintf(message, sizeof message, "write_doc - ERROR #%d", int(-h));
    show_status(message);
    return op_failed;
  }
  const int append = number < 1 || number - 1 >= head.count;
  const int position = append ? head.count : number - 1;
  if (position >= max_documents) {
    if (source >= 0) dos_close(source);
    return op_failed;
  }

  // The new file is written beside the old one and carries its attributes: on a shared
  // drive the hidden bit is this workstation's lock.
  char temp[80];
  build_temp_path(temp, path);
  int t = -1;
  const bool created =
      source >= 0
          ? (t = int(dos_create(temp, uint8_t(attr < 0 ? 0 : attr & (dos_attr_hidden | dos_attr_system))))) >= 0
          : file_create_shared(temp, &t) == op_done;
  if (!created) {
    if (source >= 0) dos_close(source);
    return op_failed;
  }
  static DocReader in;
  static DocWriter out;
  out.handle = int(t);
  out.failed = 0;
  out.length = 0;
  DocumentHeader written = head;
  if (append) written.count = uint16_t(head.count + 1);
  put(&out, &written, sizeof written);
  if (source >= 0) {
    start_reader(&in, source);
    copy_documents(&in, &out, append ? -1 : position);
  }
  for (int s = 0; strings && s < max_document_strings && strings[s]; s++)
    put(&out, strings[s], strlen(strings[s]) + 1);
  put_byte(&out, document_end_mark);
  if (source >= 0 && !append) {
    skip_document(&in);
    copy_documents(&in, &out, -1);
  }
  flush_writer(&out);
  int sound = !out.failed && !(source >= 0 && in.error) && dos_commit(out.handle) == 0;
  dos_close(out.handle);
  if (source >= 0) dos_close(source);
  if (!sound || dos_replace(temp, path) != 0) {
    dos_delete(temp);
    return op_failed;
  }
  if (written_at) *written_at = position;
  return op_done;
}

bool document_status(const char* field_identity) {
  char path[80];
  build_document_path(path, field_identity);
  return shared_status(path, &documents_held, held_document_path,
                       {"Documents available   ", "No documents available",
                        "Documents in use      "});
}

bool scrap_status(void) {
  char path[80];
  build_scrap_path(path);
  return shared_status(path, &scraps_held, held_scrap_path,
                       {"Scraps available      ", "No scraps available   ",
                        "Scraps in use         "});
}

op_result lock_for_save(const char* path, int scraps) {
  int* held = scraps ? &scraps_held : &documents_held;
  char* held_path = scraps ? held_scrap_path : held_document_path;
  if (!*held || strcmp(held_path, path) != 0) return op_failed;
  if (*held == lock_held) return op_done;
  // No file at the status check: creating it empty, only if it is still missing, takes
  // its lock in the same step (hidden on a shared drive). A file another workstation
  // has created meanwhile is locked like any other, or it is in use.
  long h = dos_create_new(path, is_shared_drive(uint8_t(path[0])) ? dos_attr_hidden : 0);
  if (h >= 0) {
    DocumentHeader head{document_version, 0};
    long n = dos_write(int(h), &head, sizeof head);
    dos_close(int(h));
    if (n != long(sizeof head)) {
      dos_delete(path);
      return op_failed;
    }
    *held = lock_held;
    return op_done;
  }
  if (h != -dos_err_file_exists) return op_done;   // the save's own create reports the failure
  if (lock_shared_file(path) == op_done) {
    *held = lock_held;
    return op_done;
  }
  *held = 0;
  held_path[0] = 0;
  int row = 0, col = 0;
  read_cursor(&row, &col);
  put_text(24, 50, scraps ? "Scraps in use         " : "Documents in use      ", 6);
  set_cursor(row, col);
  return op_failed;
}

void release_document_lock(void) { release(&documents_held, held_document_path); }

void release_scrap_lock(void) { release(&scraps_held, held_scrap_path); }
