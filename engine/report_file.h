// The report, its addenda and the work files: the report file (a 128-byte header and
// every field value), the report's name and the paths of its companion files, the work
// memory and swap files set up at start-up, and the save with its progress display.
// A save never leaves a damaged, short or empty file in the report's place: the new
// file is written beside it under a temporary name, flushed to the disk and only then
// put in place of the old one in one step.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/result.h"
#include "console/services.h"
#include "engine/addenda.h"
#include "engine/screens.h"

// --- The report's name and paths ----------------------------------------------------------
extern char report_file_name[128];   // argument 1 as the launcher passed it
// A name beginning with "DEFAULTS" (any case) is the defaults report: its files lie in
// DEFPATH where every other report's lie in DATPATH.
int is_defaults_report(const char* name);
void report_base_name(char* out);             // the name cut at its first dot (13 bytes)
// ext(X): ReportExt with its last letter replaced by X (4 bytes).
void report_ext_with(char* out, char letter);
void build_report_path(char* out);            // 80 bytes: DATPATH or DEFPATH + the name
void build_backup_path(char* out, const char* report_path);   // cut at the file name's dot + ext(K)
// A path entry of the session block with a name appended (build_path).
void build_entry_path(char* out, int slot, const char* name);
// Where a file of this path is written before it takes its place: the path with the
// first letter of its extension replaced by '$' ("TEST.FRR" -> "TEST.$RR").
void build_temp_path(char* out, const char* path);

// Where a file that the program cannot keep in full is set aside, whole, before it is
// saved over: the path with the first letter of its extension replaced by '~'
// ("TEST.FRR" -> "TEST.~RR", "TEST.FRA" -> "TEST.~RA").
void build_kept_path(char* out, const char* path);
// Copies from to to through to's temporary name, so that to is the old or the whole new
// copy at every moment.
op_result copy_whole_file(const char* from, const char* to);

// --- The report file ------------------------------------------------------------------------
#pragma pack(push, 1)
struct ReportHeader {
  char tag[5];              // "FRR:" and its NUL
  uint8_t zero5;
  uint8_t version;          // 5
  uint8_t zero7;
  uint16_t person[5];       // reviewer 1, reviewer 2, client, appraiser, review appraiser
  uint8_t menu;             // saved position: menu index (0 Menu A, 1 Menu B)
  uint8_t section;          // section key, 0 when the menu changed during the session
  uint8_t page;             // page number, 0 when the menu changed
  uint8_t zeros21[12];
  char stateline[75];       // formprint's state line and its NUL; empty from formedit
  char carried_text[17];    // carried unchanged from the file that was read
  uint16_t carried_value;   // carried unchanged from the file that was read
  uint8_t check;            // check byte of the value part
};
#pragma pack(pop)
static_assert(sizeof(ReportHeader) == 128);
static_assert(offsetof(ReportHeader, version) == 6 && offsetof(ReportHeader, person) == 8);
static_assert(offsetof(ReportHeader, menu) == 18 && offsetof(ReportHeader, stateline) == 33);
static_assert(offsetof(ReportHeader, carried_text) == 108);
static_assert(offsetof(ReportHeader, carried_value) == 125);
static_assert(offsetof(ReportHeader, check) == 127);

constexpr char report_tag[5] = "FRR:";
constexpr uint8_t report_version = 5;
constexpr uint8_t report_eof_mark = 0x1A;
constexpr uint32_t report_values_offset = 129;

enum report_person : uint8_t {
  person_reviewer_1, person_reviewer_2, person_client, person_appraiser,
  person_review_appraiser,
};

extern ReportHeader loaded_header;     // as read by the last read_report
extern uint16_t person_numbers[5];     // kept for the next save
extern uint8_t report_check_sum;       // of the value bytes read by the last read_report
extern char print_stateline[75];       // written into the next save's header
extern int report_open;                // set once open_report has read or set up a report

// The saved editing position. The program owns it: it wires the restorer (called by
// open_report when the check byte matched) and the source that save_report writes.
struct ReportPosition {
  uint8_t menu;
  uint8_t section;
  uint8_t page;
};
struct ReportPositionServices {
  void (*restore)(const ReportPosition& saved);
  void (*current)(ReportPosition* now);
};
extern ReportPositionServices report_position_services;
inline constexpr ServiceSlot report_position_service_slots[] = {
    SERVICE_SLOT(ReportPositionServices, restore), SERVICE_SLOT(ReportPositionServices, current)};
static_assert(slots_cover<ReportPositionServices>(report_position_service_slots));

// A conversion table: rows {version, index, count} ending with version 0.
struct ConversionRow {
  uint16_t version, index, count;
};
extern const ConversionRow report_conversion_table[];
extern const ConversionRow addendum_conversion_table[];
// The insertion list for a file of version old in the numbering of version current;
// null when there is none (or it cannot be allocated).
ConversionNode* conversion_list(int old_version, int current_version, const ConversionRow* table);
void free_conversion_list(ConversionNode* list);

// op_done when the header and every value were read, op_failed when not.
op_result read_report(const char* path);
// read_report over bytes in memory (tests, fuzzing): the same steps without the file.
op_result read_report_bytes(const uint8_t* data, size_t size);
// Reads the report at path or, where there is none that can be read, sets up a new one:
// it cannot fail, so it answers which it did, true when an existing report was read. An
// old version without a conversion stops with "First Run Maint to Convert Old %s File.".
[[nodiscard]] bool open_report(const char* path);
// After open_report set up a new report where a file lies that is no report of this form:
// the path that file is moved to, whole, by the first save ("" otherwise, and after it).
const char* unreadable_report_kept_path(void);
// What a save is to the session, its final_save: one of many; the last before the user
// may go on, which lets go of the field buffers, their values put where unloading puts
// them; or the last before the program ends, after which nothing reads the values again,
// so they are left where they are.
enum : int { save_in_session = 0, save_final = 1, save_final_ending = 2 };
// op_done when the report was written, op_abandoned when the user gave it up at
// "Disk Full!", op_failed when it could not be written; unless done, the file at path
// is the one that was there before.
op_result save_report(const char* path, int final_save);
// save_report; with KeepBackup set, the report it replaces becomes the backup file.
op_result save_report_with_backup(const char* path, int final_save);

// --- The lock of a report open for editing ----------------------------------------------
// Takes the record lock that marks the report at path open for editing, held until the
// program ends and carried over to the new file at every save: 1 taken (or nothing to
// lock yet: a new report is locked at its first save; or a drive without locking),
// 0 another session holds it, -1 access to the file is denied.
int lock_report(const char* path);
// Tells the user the report is in use elsewhere and goes back to the file selector.
[[noreturn]] void stop_report_in_use(void);

// --- Work files -------------------------------------------------------------------------------
void init_work_files(int check_disk_space);
void free_work_files(void);
void delete_swap_files(void);
