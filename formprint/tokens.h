// Token replacement in print commands: "&NAME&" tokens replaced by paths, names,
// numbers and state (replace), then by form-content values (hard_replace).
#pragma once

#include "console/services.h"

// destination when at least one token was replaced, otherwise null (the caller keeps
// its source). size is at most 127; the result is at most size - 2 characters.
char* replace(const char* source, char* destination, int size);
char* hard_replace(const char* source, char* destination, int size);
// replace for a command the command interpreter reads (an S line): each path, name or
// number value is put in double quotes, so that a report name, a path or a setting
// holding blanks, "|", "<" or ">" stays one word and cannot add a command.
char* replace_quoted(const char* source, char* destination, int size);

// What the tokens read from elsewhere: the report's field texts, the page data file, the
// printer's default device and configuration strings and the addenda pages. Null until
// the program's start-up wires every one (tests set those they use).
struct TokenServices {
  const char* (*field_text)(int screen, int field);   // screen counted from 1, as printed
  op_result (*write_page_data)(int screen);      // the page data file
  const char* (*default_device)(void);
  const char* (*printer_config_string)(int n);   // 1-based, type character first
  int (*addenda_page_has_text)(int k);           // addenda page 1..5 holds text
};
extern TokenServices token_services;
inline constexpr ServiceSlot token_service_slots[] = {
    SERVICE_SLOT(TokenServices, field_text),
    SERVICE_SLOT(TokenServices, write_page_data),
    SERVICE_SLOT(TokenServices, default_device),
    SERVICE_SLOT(TokenServices, printer_config_string),
    SERVICE_SLOT(TokenServices, addenda_page_has_text),
};
static_assert(slots_cover<TokenServices>(token_service_slots));
void token_services_reset(void);   // every slot empty again
