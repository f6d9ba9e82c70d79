// What every program of the suite answers on its own command line before it looks for
// the launcher's area, so that a newcomer can ask an installed program what it is:
// --help prints how it is started, --version the release string.
#pragma once

// "NAME RELEASE" and a line break on standard output.
void print_version(const char* program);

// When argv[1] is "--help" or "--version": prints help (or the version line) on
// standard output and returns 1, and the program ends with exit code 0. Otherwise
// prints nothing and returns 0.
int answer_program_info(int argc, char** argv, const char* program, const char* help);
