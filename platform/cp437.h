// Code page 437 and UTF-8, for the terminal renderer, the key decoder and the screen text.
#pragma once
#include <cstdint>

// The code page 437 character (0x80-0xFF) that shows a Unicode code point, or -1. The
// glyphs of the control range and of 0x7F are not given back: typing them must not
// turn into Ctrl keys or Backspace.
int cp437_from_unicode(uint32_t code_point);

// Writes the UTF-8 form of a code point (at most 4 bytes) and returns its length.
int utf8_encode(uint32_t code_point, char* out);
