// Character classes and small in-place string edits. Character codes are taken as int
// so that both signed and unsigned char values classify the same way.
#pragma once

int char_upper(int c);    // 'a'-'z' to 'A'-'Z', every other code unchanged
int char_lower(int c);    // 'A'-'Z' to 'a'-'z', every other code unchanged
int is_printable(int c);  // 32-126
int is_letter(int c);
int is_digit(int c);
int is_ascii(int c);      // 0-127
int is_blank(int c);      // tab, line feed, space

// The first character that is not a tab, line feed or space.
const char* skip_blanks(const char* text);
char* skip_blanks(char* text);
// Removes trailing tabs, line feeds, carriage returns and spaces.
void trim_right(char* text);
// Cuts the string at its first '.', returning where the dot was; null when there is none.
char* cut_at_dot(char* text);

// 1 when the file name's last component, before its first dot, names a DOS device
// (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3, CLOCK$; any case, any extension): opening
// such a name reaches the device, never a file.
int is_dos_device_name(const char* name);
