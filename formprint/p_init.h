// The per-report set-up of formprint and what it leaves for the menus.
#pragma once

constexpr int pak_item_count = 9;   // items 'A'..'I' of the main print menu

struct PakItem {
  char file[13];       // "2000-A.PAK" ...
  char path[80];       // the PAK found, "" when none
  char title[80];      // the first block's title, or the single page menu text
  int enabled;
  int has_pak;
  int printer;         // printer_single, printer_no_match or the matching printer 1..5
};
constexpr int printer_no_match = 0, printer_single = -1;
extern PakItem pak_items[pak_item_count];

struct PrintSetup {
  char main_title[64], single_title[64], config_title[64];
  long report_filesize, reportaw_filesize;
  int page_blank_lines;   // blank lines before each page: high four bits of the print offset byte
  int left_offset;        // leading spaces of every printed line: none from the offset byte
  char device_name[80];
  int output_open;
  int status_rows[4];
  char saved_order;
};
extern PrintSetup setup;

// Stops through the error box when the PAK of item A or the launcher's misc data is
// missing, or a PAK's head is bad (a wrong version names the versions that work).
void p_init(const char* report_path);
