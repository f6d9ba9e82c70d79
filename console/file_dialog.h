// The file-name dialog of the addendum writer's block-file commands: a name typed over a
// list of the matching files, which the user pages with PgUp and PgDn or replaces by
// typing a wildcard pattern, drive or directory. Every name it returns has an extension
// whose last letter is 'D' (the document family).
#pragma once

// Asks for a file name under caption ("Read Block Name:"). With names_only only a base
// name of letters and digits can be typed; otherwise also drives, directories,
// extensions, '-' and wildcards. result (80 bytes) receives the chosen path, empty after
// Esc or when nothing was typed; returns its length. The whole screen is given back.
int pick_file(char* result, const char* caption, int names_only);

// result (80 bytes) := name completed against base, a path that may end in a pattern
// ("C:\DOCS\*.FRD"): a name without '\' goes into base's directory (or DOCPATH's when
// base is empty), a directory gets "*", and the extension becomes base's own (".??D"
// without one) unless the name's already ends in 'D'. Empty for an empty name.
void resolve_file_name(char* result, const char* base, const char* name);
