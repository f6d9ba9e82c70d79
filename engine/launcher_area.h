// The launcher's area from the program's side: finding and checking it, and the command
// lines a program leaves there for the launcher.
#pragma once
#include <cstddef>
#include <cstdint>

// Accepts the launcher's area or stops the program: "MUST RUN WITH KAVIR" when there is
// none or its marker is wrong, "Improper Logon" when the program id differs (code 1).
// Then reads the form's version file (read_version_file), in both programs.
void find_session_block(uint8_t expected_id);

// A command line holds at most 124 characters (the string, its NUL and one more NUL in
// 126 bytes). A longer one is refused (0) and the area left as it was.
constexpr size_t command_line_limit = 124;
int command_fits(const char* text);
int leave_next_command(const char* text);
int leave_return_command(const char* text);
void read_return_command(char* out);
void set_program_id(uint8_t id);
