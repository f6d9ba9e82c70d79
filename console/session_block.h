// The launcher's memory area and the session block inside it. A memory format owned by
// the launcher: every offset is part of the contract.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct PathEntry {
  char drive[3];
  char dir[64];
};
struct ProgramEntry {
  PathEntry path;
  char name[34];
};

struct SessionBlock {
  uint8_t unused0;
  PathEntry paths[11];            // MASPATH ... ARCPATH, in path_slot order
  uint8_t unused738[80];
  uint8_t StartupOnExit;          // non-zero: "starlo.exe", zero: "fylo.exe"
  char ReportExt[4];
  ProgramEntry sketch_program;
  ProgramEntry this_program;      // formedit; also the comps and listing programs' directory
  ProgramEntry print_program;     // formprint; also "privdo.com"
  uint8_t unused1126[101];
  uint8_t ColourTable[16];
  char abbreviations[12][15];
  uint8_t KeepBackup;
  uint8_t unused1424[2];
  uint8_t adjustment_limits[3];   // gross, net, single (percent)
  uint8_t carry_forward_mode;     // 0 leave, 1 ask, 2 overwrite
  uint8_t print_offset;           // high 4 bits: blank lines before each printed page
  char zero_texts[4][16];         // per number format code: screen text, print text (8 each)
  uint8_t insert_mode;
  uint8_t AutoSaveInterval;
  uint8_t unused1497[2];
  uint8_t upper_case;
  uint8_t explicit_sign;
  uint8_t unused1501[7];
  uint8_t UserRights;
  uint8_t unused1509;
  uint8_t field_overflow;
  uint8_t addendum_import;
  uint8_t unused1512;
  uint8_t comparables_as_child;
  uint8_t unused1514[22];
  uint8_t misc_data[4096 - 254 - 1536];
};

struct LauncherArea {
  char NextCommand[126];
  char ReturnCommand[126];
  uint8_t marker;
  uint8_t program_id;
  SessionBlock session;
};
#pragma pack(pop)

enum path_slot {
  MASPATH, DATPATH, DEFPATH, DOCPATH, PIMPATH, ADDPATH, TEXTPATH, PAKPATH, COMPATH,
  COPYPATH, ARCPATH, path_slot_count
};

constexpr uint8_t launcher_marker = 0xAA;
constexpr uint8_t FORMEDIT_ID = 0xAB;

static_assert(sizeof(LauncherArea) == 4096);
static_assert(offsetof(LauncherArea, marker) == 252);
static_assert(offsetof(LauncherArea, session) == 254);
static_assert(offsetof(SessionBlock, paths) + sizeof(PathEntry) * DATPATH == 68);
static_assert(offsetof(SessionBlock, paths) + sizeof(PathEntry) * ARCPATH == 671);
static_assert(offsetof(SessionBlock, StartupOnExit) == 818);
static_assert(offsetof(SessionBlock, ReportExt) == 819);
static_assert(offsetof(SessionBlock, sketch_program) == 823);
static_assert(offsetof(SessionBlock, this_program) == 924);
static_assert(offsetof(SessionBlock, this_program) + offsetof(ProgramEntry, name) == 991);
static_assert(offsetof(SessionBlock, print_program) == 1025);
static_assert(offsetof(SessionBlock, print_program) + offsetof(ProgramEntry, name) == 1092);
static_assert(offsetof(SessionBlock, ColourTable) == 1227);
static_assert(offsetof(SessionBlock, abbreviations) == 1243);
static_assert(offsetof(SessionBlock, KeepBackup) == 1423);
static_assert(offsetof(SessionBlock, adjustment_limits) == 1426);
static_assert(offsetof(SessionBlock, carry_forward_mode) == 1429);
static_assert(offsetof(SessionBlock, print_offset) == 1430);
static_assert(offsetof(SessionBlock, zero_texts) == 1431);
static_assert(offsetof(SessionBlock, insert_mode) == 1495);
static_assert(offsetof(SessionBlock, AutoSaveInterval) == 1496);
static_assert(offsetof(SessionBlock, upper_case) == 1499);
static_assert(offsetof(SessionBlock, explicit_sign) == 1500);
static_assert(offsetof(SessionBlock, UserRights) == 1508);
static_assert(offsetof(SessionBlock, field_overflow) == 1510);
static_assert(offsetof(SessionBlock, addendum_import) == 1511);
static_assert(offsetof(SessionBlock, comparables_as_child) == 1513);
static_assert(offsetof(SessionBlock, misc_data) == 1536);

// The launcher area and the session block of this run; null until find_session_block
// has accepted the area (the console then uses a built-in colour table).
extern LauncherArea* launcher_area;
extern SessionBlock* session;
