// The host side of the launcher: the installation folder, its configuration file, the
// directories and data files of a working installation, the environment handed to
// the programs (drives, devices) and the launcher area file.
#pragma once
#include <string>
#include <vector>

#include "launcher/config.h"

// $KAVIR_HOME, else ~/.local/share/kavir.
std::string kavir_home(void);
// The folder holding the running kavir (and, in a build or an installation, formedit
// and formprint beside it): what "@bin" stands for in the drive settings.
std::string program_dir(void);

int read_text_file(const std::string& path, std::string* text);

// Built-in defaults, then the settings of the file. 0 with "FILE:LINE: ..." (or why the
// file cannot be read) in *error.
int load_config_file(const std::string& path, LauncherConfig* cfg, std::string* error);

// Host directory of a DOS drive: KAVIR_DRIVE_<L> when the environment has it, else the
// configuration's setting (relative to home, "@bin" the program folder). Empty when
// the drive is not mapped.
std::string drive_host_dir(const LauncherConfig& cfg, char letter, const std::string& home);

// The host directory a DOS directory ("C:\KAVIR\DAT\") stands for, matching existing
// names case-insensitively as the programs do; with create, missing directories are
// made with the case they are written in. 0 with a reason when it cannot be had.
int dos_dir_to_host(const LauncherConfig& cfg, const std::string& home,
                    const std::string& dos_dir, int create, std::string* host,
                    std::string* error);

// Where the installation data lies (see install_data_files): KAVIR_DATA_DIR when set,
// else "data" beside the program (a build folder), else the installed data folder
// relative to the program's folder (bin/../share/kavir). Empty when there is none.
std::string find_data_dir(void);

// Makes the installation usable: the configuration file when it is missing (the
// built-in default), the eleven directories, the spool folder of the devices and the
// data files. Never overwrites a file that is there. 0 with a reason on failure. The DOS
// path of every data file copied goes into installed when it is given.
int create_installation(const std::string& home, const std::string& config_path,
                        const LauncherConfig& cfg, std::string* error,
                        std::vector<std::string>* installed = nullptr);

// Installation data hook: every file in a folder of the data folder that is named after
// one of the eleven directories ("mas", "dat", "def", "doc", "pim", "add", "text",
// "pak", "com", "copy", "arc") is copied into that directory unless a file of that
// name (in any case) is already there. Later parts of the suite add their files there.
int install_data_files(const std::string& data_dir, const std::string& home,
                       const LauncherConfig& cfg, std::string* error,
                       std::vector<std::string>* installed = nullptr);

// The variables the programs read, as kavir hands them on: KAVIR_DRIVE_<L>,
// KAVIR_REMOTE_DRIVES, KAVIR_EMS_PAGES and KAVIR_DEV_<NAME> (a variable already set in
// the environment keeps its value and is not listed).
struct EnvSetting { std::string name, value; };
std::vector<EnvSetting> child_environment(const LauncherConfig& cfg, const std::string& home);
void export_environment(const std::vector<EnvSetting>& env);
void set_environment(const char* name, const std::string& value);

// The launcher area file: 4096 bytes, mode 0600.
int write_area_file(const std::string& path, const LauncherArea& area, std::string* error);
int read_area_file(const std::string& path, LauncherArea* area);
// A new private area file in home/run (a folder only the user can enter).
int create_area_file(const std::string& home, const LauncherArea& area, std::string* path,
                     std::string* error);
void remove_file(const std::string& path);
