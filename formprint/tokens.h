// Token replacement in print commands: "&NAME&" tokens replaced by paths, names,
// numbers and state (replace), then by form-content values (hard_replace).
#pragma once

// destination when at least one token was replaced, otherwise null (the caller keeps
// its source). size is at most 127; the result is at most size - 2 characters.
char* replace(const char* source, char* destination, int size);
char* hard_replace(const char* source, char* destination, int size);
// replace for a command the command interpreter reads (an S line): each path, name or
// number value is put in double quotes, so that a report name, a path or a setting
// holding blanks, "|", "<" or ">" stays one word and cannot add a command.
char* replace_quoted(const char* source, char* destination, int size);

// What the tokens read from elsewhere. token_services_reset sets the report's own field
// texts (loading their screens); the page data file, the printer's default device and
// its configuration strings and the addenda pages start as placeholders (no file written,
// "" each, no text) until the page image and printer table code sets them.
struct TokenServices {
  const char* (*field_text)(int screen, int field);   // screen counted from 1, as printed
  op_result (*write_page_data)(int screen);      // the page data file
  const char* (*default_device)(void);
  const char* (*printer_config_string)(int n);   // 1-based, type character first
  int (*addenda_page_has_text)(int k);           // addenda page 1..5 holds text
};
extern TokenServices token_services;
void token_services_reset(void);
