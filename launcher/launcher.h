// The chain of programs and the file selector.
#pragma once
#include <string>

#include "console/session_block.h"

struct LaunchOptions {
  std::string home;          // the installation folder
  std::string config_path;   // its configuration file, or the one given by --config
  int config_given;
};

// Runs the chain: writes the area into a private file (KAVIR_AREA), starts the console
// and runs the file selector, or first_command when it is not empty (the chain then
// ends where it would come back to the file selector). Returns the exit code of kavir.
int run_chain(const LaunchOptions& opt, const LauncherArea& area,
              const std::string& first_command);

// The file selector, standing in for "starlo.exe" and "fylo.exe": lists the reports of
// the data directory and lets the user open one, create one or leave. Returns 1 with
// the command line of formedit in *command (its ReturnCommand is the selector), or 0
// when the user leaves the suite.
int run_file_selector(const char* selector_name, std::string* command);

// True for a command line that names one of the file selectors.
bool is_file_selector(const std::string& command);
