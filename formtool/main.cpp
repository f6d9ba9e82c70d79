// formtool: prints the form table, the fields of a report, or whether a report is sound.
//
//   formtool fields                 screen, field index, identity, type, width, label
//   formtool dump REPORT [--json]   every field of the report: identity, a tab, the value
//   formtool check REPORT           tag, version and check byte; exit 0 for a sound
//                                   version-5 report, 1 otherwise, 2 for a usage error
//
// A report is read through the DOS file layer like everywhere else: the directory of the
// host path becomes drive Z: (KAVIR_DRIVE_Z, set here before the first file call), the
// report is Z:\ + its name, and a session block of our own names Z:\ as DATPATH and
// DEFPATH (a report named DEFAULTS* is looked up in the latter). Text is
// code page 437 in the files and UTF-8 on the output; in the tab-separated output a tab,
// a line break and a backslash inside a value are written \t, \n and \\.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "console/session_block.h"
#include "engine/form_tables.h"
#include "engine/program_info.h"
#include "engine/report_file.h"
#include "platform/cp437.h"
#include "platform/video.h"

namespace {

std::string utf8(const char* text, bool escape) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    if (escape && (*p == '\t' || *p == '\n' || *p == '\\')) {
      out += '\\';
      out += *p == '\t' ? 't' : *p == '\n' ? 'n' : '\\';
    } else if (*p < 0x80) {
      out += char(*p);
    } else {
      char bytes[4];
      out.append(bytes, size_t(utf8_encode(cp437_to_unicode(*p), bytes)));
    }
  }
  return out;
}

std::string identity(int screen, int field) {
  char id[16];
  if (field_identity(screen, field, id)) return id;
  std::string fallback = "S";
  fallback += std::to_string(screen) + "-" + std::to_string(field + 1);
  return fallback;
}

const char help_text[] =
    "usage: formtool fields | formtool dump REPORT [--json] | formtool check REPORT\n"
    "  fields        the form table: screen, field index, identity, type, width, label\n"
    "  dump REPORT   every field of the report file REPORT: identity, a tab, the value\n"
    "                (--json: one JSON object keyed by identity)\n"
    "  check REPORT  tag, version and check byte of the report\n"
    "Exit codes: 0 done (check: a sound report), 1 an unreadable or unsound report,\n"
    "2 a usage error.\n";

int usage(void) {
  fputs(help_text, stderr);
  return 2;
}

int print_fields(void) {
  for (int s = 0; s < form_screen_count; s++) {
    const FieldDef* f = form_screens[s].fields;
    for (int k = 0; !is_field_end(f[k]); k++)
      printf("%d\t%d\t%s\t%d\t%d\t%s\n", s, k, identity(s, k).c_str(), field_type(f[k]),
             int(f[k].width), utf8(field_label(f[k]), true).c_str());
  }
  return 0;
}

SessionBlock tool_session;

// Maps the report's directory to drive Z: and reads it.
op_result read_host_report(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
  std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  setenv("KAVIR_DRIVE_Z", dir.c_str(), 1);
  session = &tool_session;
  // A defaults report's path is built from the defaults directory, every other from
  // the data directory: both name the file's own directory.
  for (int slot : {DATPATH, DEFPATH}) {
    memcpy(tool_session.paths[slot].drive, "Z:", 3);
    memcpy(tool_session.paths[slot].dir, "\\", 2);
  }
  size_t dot = name.find('.');
  std::string ext = dot == std::string::npos ? "FRR" : name.substr(dot + 1, 3);
  snprintf(tool_session.ReportExt, sizeof tool_session.ReportExt, "%s", ext.c_str());
  snprintf(report_file_name, sizeof report_file_name, "%s", name.c_str());
  init_work_buffers();
  near_heap_limit = 0;   // every screen resident: the tool has no swap file
  char path[80];
  build_report_path(path);
  return read_report(path);
}

int check(const std::string& host_path) {
  const bool read = read_host_report(host_path) == op_done;
  char tag[6] = {};
  memcpy(tag, loaded_header.tag, 5);
  int matches = read && check_byte_of(report_check_sum) == loaded_header.check;
  printf("tag\t%s\n", utf8(tag, true).c_str());
  printf("version\t%d\n", loaded_header.version);
  if (!read) printf("values\tnot readable\n");
  else printf("check byte\t%s (stored %d, computed %d)\n", matches ? "matches" : "differs",
              loaded_header.check, check_byte_of(report_check_sum));
  return matches && loaded_header.version == report_version ? 0 : 1;
}

int dump(const std::string& host_path, bool json) {
  if (read_host_report(host_path) != op_done) {
    fprintf(stderr, "formtool: %s is not a readable report\n", host_path.c_str());
    return 1;
  }
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (int s = 0; s < form_screen_count; s++) {
    const FieldDef* f = form_screens[s].fields;
    for (int k = 0; !is_field_end(f[k]); k++) {
      const char* v = field_value(f[k]);
      if (json) values[identity(s, k)] = utf8(v ? v : "", false);
      else printf("%s\t%s\n", identity(s, k).c_str(), utf8(v ? v : "", true).c_str());
    }
  }
  if (json) printf("%s\n", values.dump(2).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (answer_program_info(argc, argv, "formtool", help_text)) return 0;
  if (argc < 2) return usage();
  std::string command = argv[1];
  if (command == "fields" && argc == 2) return print_fields();
  if (command == "check" && argc == 3) return check(argv[2]);
  if (command == "dump" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "--json")))
    return dump(argv[2], argc == 4);
  return usage();
}
