#include "engine/program_info.h"

#include <cstdio>
#include <cstring>

#include "engine/form_files.h"

// The built-in release string: a program asked for its version has not read the
// installation's version file (it may not even know where the installation is).
void print_version(const char* program) {
  std::printf("%s %s\n", program, release_version_default);
}

int answer_program_info(int argc, char** argv, const char* program, const char* help) {
  if (argc < 2) return 0;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(help, stdout);
    return 1;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    print_version(program);
    return 1;
  }
  return 0;
}
