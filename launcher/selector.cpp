// The file selector that stands in for "starlo.exe" and "fylo.exe": the reports of the
// data directory in a scrolling list, opened or created with formedit.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "console/strings.h"
#include "launcher/config.h"
#include "launcher/launcher.h"
#include "platform/dos_files.h"

namespace {

// run_file_selector reads the report directory once per call, then loops: draw the list, take a
// key, and move the selection, ask something or return. It does not start formedit itself but
// builds a command line from session->this_program and returns it to the caller with 1. The
// session must therefore be set up first, as it also supplies the directories and the report
// extension. Only last_opened lives on between calls. For a new report a copy of the defaults file
// may already be on disk when the command is returned.
struct ReportFile {
  std::string name;
  uint32_t size;
  uint16_t date, time;
};

// The list fills rows 4 to 19, with the box edges on rows 3 and 20 and the count on 21. The key
// help on row 22 and the messages on row 23 are fixed numbers, so a longer list would run into
// them.
constexpr int list_top = 4;       // first row of the list inside the frame
constexpr int list_rows = 16;
constexpr char blank_76[] =
    "                                                                            ";

// Holds the file name with its extension, as list_reports returns it. Enter and F2 set it, F5 does
// not, so after a visit to the defaults the selection is still on the earlier report.
std::string last_opened;          // the selection comes back to it

std::string report_ext(void) { return session->ReportExt; }

// Lists the reports; 0 with the DOS error when the directory cannot be read.
long list_reports(std::vector<ReportFile>* files) {
  files->clear();
  // The parts are joined without a separator, so the slot's path has to end in one.
  std::string pattern = slot_dos_path(*session, DATPATH) + "*." + report_ext();
  dos_find_data dta;
  long rc = dos_find_first(pattern.c_str(), 0, &dta);
  while (rc >= 0) {
    files->push_back({dta.name, dta.size, dta.date, dta.time});
    rc = dos_find_next(&dta);
  }
  std::sort(files->begin(), files->end(),
            [](const ReportFile& a, const ReportFile& b) { return a.name < b.name; });
  // The search ends with a negative code even when all went well. Running out of files or finding
  // none becomes 0; another error stays negative, which lets the caller tell an empty directory
  // from an unreadable one.
  return rc == -dos_err_no_more_files || rc == -dos_err_file_not_found ? 0 : rc;
}

void show_message(const char* text) {
  // Blanking the row first keeps the tail of a longer message from showing behind a shorter one.
  put_text(23, 2, blank_76, 11);
  put_text(23, 2, text, 9);
}

void draw_frame(const char* selector_name, size_t count) {
  clear_screen(11);
  set_cursor_shape(15, 0);
  char title[80];
  std::snprintf(title, sizeof title, " KAVIR File Selector (%s)", selector_name);
  put_text(0, 0, blank_76, 5);
  put_text(0, 76, "    ", 5);
  put_text(0, 0, title, 5);
  std::snprintf(title, sizeof title, "Form 2000  *.%s ", report_ext().c_str());
  // Right-aligned to end in column 78: with a three-letter extension the text has 17 characters
  // and starts in column 62.
  put_text(0, 79 - (int)std::strlen(title), title, 5);
  put_centered(1, "Residential Appraisal Field Review Report", 0);
  print_at(2, 2, 4, "Reports in %s", slot_dos_path(*session, DATPATH).c_str());
  draw_box({3, 2, (uint8_t)(list_top + list_rows), 77});
  print_at(list_top + list_rows + 1, 2, 4, "%zu report%s", count, count == 1 ? "" : "s");
  put_text(22, 2, "Enter Open   F2 New Report   F5 Defaults   Up/Down PgUp/PgDn   Esc/F3 Leave", 8);
}

void draw_list(const std::vector<ReportFile>& files, int first, int current) {
  for (int row = 0; row < list_rows; row++) {
    int i = first + row;
    // Clears the 74 columns between the box sides at 2 and 77. It comes before the test for the
    // end of the list, so rows without a report are blanked too.
    put_text_n(list_top + row, 3, blank_76, 7, 74);
    if (i >= (int)files.size()) continue;
    const ReportFile& f = files[i];
    char line[80];
    // A DOS date packs the year since 1980, month and day into 7, 4 and 5 bits; the time has the
    // hour in its top 5 bits and the minute in the next 6. So 0x5A21 prints as 01-01-2025 and
    // 0x6BC0 as 13:30.
    std::snprintf(line, sizeof line, " %-12s %10lu   %02d-%02d-%04d  %02d:%02d ", f.name.c_str(),
                  (unsigned long)f.size, (f.date >> 5) & 15, f.date & 31, 1980 + (f.date >> 9),
                  f.time >> 11, (f.time >> 5) & 63);
    put_text(list_top + row, 4, line, i == current ? 10 : 7);
  }
  // The marks sit on the box edges, so when there is nothing more that way six line characters
  // restore the edge.
  put_text(list_top - 1, 70, first > 0 ? " more " : "\xC4\xC4\xC4\xC4\xC4\xC4", first > 0 ? 3 : 3);
  bool below = first + list_rows < (int)files.size();
  put_text(list_top + list_rows, 70, below ? " more " : "\xC4\xC4\xC4\xC4\xC4\xC4", 3);
}

bool name_char(uint16_t key) {
  // The limit of 128 comes first because isalnum is defined only for character values, and key
  // codes can be larger.
  return key < 128 && (std::isalnum(key) || key == '_' || key == '-' || key == '$');
}

// Asks for a report base name (at most 8 characters); false on Esc. The note below the
// name says what the new report starts from.
bool ask_name(std::string* name, const std::string& note) {
  name->clear();
  const char* prompt = "Name of the new report: ";
  const int col = 2 + (int)std::strlen(prompt);
  put_text(23, 2, blank_76, 11);
  put_text(23, 2, prompt, 9);
  put_text(24, 2, blank_76, 11);
  put_text(24, 2, note.c_str(), 4);
  set_cursor_shape(0, 7);
  for (;;) {
    // The name is redrawn over eight underscores each time round, so a character removed by
    // Backspace turns back into an underscore.
    put_text(23, col, "________", 6);
    put_text(23, col, name->c_str(), 6);
    print_at(23, col + 8, 9, ".%s", report_ext().c_str());
    set_cursor(23, col + (int)name->size());
    uint16_t key = get_key();
    // Enter ends the input only once there is a name; on an empty one it beeps below. After Esc
    // *name may still hold what was typed.
    if (key == key_esc || (key == key_enter && !name->empty())) {
      set_cursor_shape(15, 0);
      put_text(23, 2, blank_76, 11);
      put_text(24, 2, blank_76, 11);
      return key == key_enter;
    }
    if (key == key_enter) { beep(); continue; }
    if (key == key_backspace) {
      if (!name->empty()) name->pop_back();
      continue;
    }
    if (name_char(key) && name->size() < 8) {
      *name += (char)std::toupper(key);
      continue;
    }
    beep();
  }
}

bool is_defaults_name(const std::string& name) {
  // Only the first eight characters count, in either case, so the name matches with or without its
  // extension.
  std::string head = name.substr(0, 8);
  for (char& c : head) c = (char)std::toupper((unsigned char)c);
  return head == "DEFAULTS";
}

bool report_exists(const std::string& file) {
  // The defaults report has a directory of its own, so the name decides where to look.
  int slot = is_defaults_name(file) ? DEFPATH : DATPATH;
  std::string path = slot_dos_path(*session, slot) + file;
  // An attribute byte of 0 is valid, hence >= 0. Any error counts as "does not exist".
  return dos_get_attr(path.c_str()) >= 0;
}

std::string defaults_file(void) { return "DEFAULTS." + report_ext(); }

// Copies the defaults report to the new report's file, so that formedit's "create" starts
// from its values (and, reading the defaults addenda, keeps its own copy of them). A copy
// that cannot be finished is removed again: 0 with the DOS error in *error.
int copy_defaults_report(const std::string& file, long* error) {
  std::string from = slot_dos_path(*session, DEFPATH) + defaults_file();
  std::string to = slot_dos_path(*session, DATPATH) + file;
  long in = dos_open(from.c_str(), dos_open_read);
  if (in < 0) { *error = -in; return 0; }
  // Creating fails when the name is taken, so a report that appeared since the caller's check is
  // not overwritten.
  long out = dos_create_new(to.c_str(), 0);
  if (out < 0) {
    dos_close((int)in);
    *error = -out;
    return 0;
  }
  static char buf[4096];
  long got = 0, put = 0;
  while ((got = dos_read((int)in, buf, sizeof buf)) > 0) {
    put = dos_write((int)out, buf, (unsigned)got);
    // A short write leaves got above 0, so got == 0 after the loop means the whole file was read
    // and written.
    if (put != got) break;
  }
  dos_close((int)in);
  long closed = dos_close((int)out);
  // The close must succeed as well. If 4096 bytes were read but only 1000 written, got, put and
  // closed are all non-negative and the error becomes 39.
  if (got == 0 && closed >= 0) return 1;
  // A read error, a write error, or a full disk (a short count).
  *error = got < 0 ? -got : put < 0 ? -put : closed < 0 ? -closed : 39;
  // Otherwise the partial file would be listed as a report, and the name would count as taken at
  // the next try.
  dos_delete(to.c_str());
  return 0;
}

std::string formedit_command(const std::string& file, bool create) {
  const ProgramEntry& p = session->this_program;
  // Drive, directory and name are joined as they stand, so the directory must bring its own
  // separators.
  std::string line = std::string(p.path.drive) + p.path.dir + p.name + " " + file;
  if (create) line += " create";
  return line;
}

}  // namespace

int run_file_selector(const char* selector_name, std::string* command) {
  std::vector<ReportFile> files;
  long rc = list_reports(&files);
  int current = 0, first = 0;
  // When the report is gone or none was opened yet, the selection stays on the first row.
  for (size_t i = 0; i < files.size(); i++)
    if (files[i].name == last_opened) current = (int)i;
  draw_frame(selector_name, files.size());
  // The loop still runs after a failure, so the user can read the message and leave.
  if (rc < 0) {
    char text[90];
    std::snprintf(text, sizeof text, "The data directory cannot be read (DOS error %ld).", -rc);
    show_message(text);
  } else if (files.empty()) {
    show_message("No reports yet: F2 creates one.");
  }
  for (;;) {
    // Scrolls just enough to keep current within the 16 visible rows: with first 0, moving to 16
    // makes first 1.
    if (current < first) first = current;
    if (current >= first + list_rows) first = current - list_rows + 1;
    draw_list(files, first, current);
    uint16_t key = get_key();
    // This is -1 for an empty list, so the outer max in the moves below keeps current at 0.
    const int last = (int)files.size() - 1;
    switch (key) {
      case key_up: current = std::max(0, current - 1); continue;
      case key_down: current = std::max(0, std::min(last, current + 1)); continue;
      case key_pgup: current = std::max(0, current - list_rows); continue;
      case key_pgdn: current = std::max(0, std::min(last, current + list_rows)); continue;
      case key_home: current = 0; continue;
      case key_end: current = std::max(0, last); continue;
      case key_esc:
      case key_f3:
        return 0;
      case key_enter:
        if (files.empty()) { beep(); continue; }
        last_opened = files[current].name;
        *command = formedit_command(last_opened, false);
        return 1;
      case key_f5: {
        std::string file = "DEFAULTS." + report_ext();
        *command = formedit_command(file, !report_exists(file));
        return 1;
      }
      case key_f2:
      case key_ins: {
        std::string name;
        // Asked once, before the name, so that the note shown and the copying below agree.
        const bool from_defaults = report_exists(defaults_file());
        if (!ask_name(&name, from_defaults ? "The new report starts from the defaults report " +
                                                 defaults_file() + "."
                                           : "No defaults report: the new report starts empty."))
          continue;
        std::string file = name + "." + report_ext();
        // A device name reaches the device, never a file: the report would be printed.
        if (is_dos_device_name(file.c_str())) {
          show_message((file + " Is a Device Name: Choose Another Name.").c_str());
          continue;
        }
        if (report_exists(file)) {
          std::string text = file + " already exists. Open it <Y/N>? Y";
          show_message(text.c_str());
          // Puts the cursor on the closing Y, the default answer: the text starts in column 2, so
          // its last character is at 2 + size - 1.
          set_cursor(23, 2 + (int)text.size() - 1);
          uint16_t answer = prompt_key("YN\r\x1B", 1);
          put_text(23, 2, blank_76, 11);
          // Enter counts as Y; N and Esc go back to the list.
          if (answer != 'Y' && answer != '\r') continue;
          last_opened = file;
          *command = formedit_command(file, false);
          return 1;
        }
        long error = 0;
        // The copy is made only after the name passed the checks above. The create word is still
        // added afterwards, although the copied file then exists.
        if (from_defaults && !is_defaults_name(file) && !copy_defaults_report(file, &error)) {
          char text[90];
          std::snprintf(text, sizeof text, "The defaults report cannot be copied to %s (DOS error %ld).",
                        file.c_str(), error);
          show_message(text);
          continue;
        }
        last_opened = file;
        *command = formedit_command(file, true);
        return 1;
      }
      default:
        // A letter or digit moves to the next report whose name starts with it.
        if (name_char(key) && !files.empty()) {
          char want = (char)std::toupper(key);
          // Starts behind the selection and wraps round, trying the current report last: with
          // three reports and current 2 the order is 0, 1, 2. Repeating a letter thus steps
          // through its reports.
          for (int step = 1; step <= last + 1; step++) {
            int i = (current + step) % (last + 1);
            if (files[i].name[0] == want) { current = i; break; }
          }
          continue;
        }
        beep();
    }
  }
}
