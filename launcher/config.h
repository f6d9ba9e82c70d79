// The launcher's configuration file: "key = value" lines grouped in [sections], '#'
// comments. It sets every session block field the programs read, the drive and device
// mapping handed to the children, and the misc data block. The built-in default text
// (default_config_text) documents every setting and is what a new installation gets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/session_block.h"

// A DOS drive and the host directory it stands for, as written in the file ("c" is
// relative to the installation folder, "@bin" is the folder holding the programs).
struct DriveSetting { char letter; std::string host; };
// A DOS device and where it writes: a host file (relative to the installation folder
// unless absolute) or "|command".
struct DeviceSetting { std::string name; std::string target; };

enum colour_scheme_choice { scheme_auto, scheme_colour, scheme_mono };

struct LauncherConfig {
  SessionBlock session;            // misc_data and ColourTable are filled by build_area
  std::vector<DriveSetting> drives;
  std::vector<DeviceSetting> devices;
  std::string remote_drives;       // KAVIR_REMOTE_DRIVES
  int ems_pages;                   // KAVIR_EMS_PAGES; -1 when not set
  int colour_scheme;               // colour_scheme_choice
  uint8_t colour_table[16];
  uint8_t mono_table[16];
  std::string misc_marker;         // ":VORK:..." at most 28 characters
  int misc_size;                   // bytes of misc data, above 211
  uint8_t misc_first_byte;         // non-zero stops a print run resumed at an 'R' command
};

// The text of a new installation's configuration file; every setting with its default.
const char* default_config_text(void);

// Fills cfg from the built-in defaults. Always succeeds (the default text is tested).
void default_config(LauncherConfig* cfg);

// Applies the settings of one configuration file over cfg. Returns 1, or 0 with the
// error "FILE:LINE: what is wrong" in *error.
int parse_config(const char* text, const char* file_name, LauncherConfig* cfg,
                 std::string* error);

// The launcher area the programs see: empty command lines, marker 0xAA, program id
// 0xAB, the session block with the colour table of the scheme (monochrome when the
// scheme says so, or for "auto" when the BIOS video mode is 7) and the misc data block.
void build_area(const LauncherConfig& cfg, int video_mode, LauncherArea* area);

// The misc data block: marker, NUL, 16-bit little-endian size, the data, ":END:", NUL.
// Returns the number of bytes it takes, or 0 when it does not fit in out_size.
int build_misc_data(const char* marker, int size, uint8_t first_byte, uint8_t* out,
                    int out_size);

// A path entry resolved against MASPATH ("0:" parts), as the programs build paths:
// "C:\KAVIR\DAT\". An empty drive or directory stays empty (current drive/directory).
std::string slot_dos_path(const SessionBlock& s, int slot);

// The names used in the file for the path slots ("MASPATH" ...), and the short names
// of the installation's data folders ("mas", "dat" ...).
extern const char* const path_slot_names[path_slot_count];
extern const char* const path_slot_short_names[path_slot_count];
