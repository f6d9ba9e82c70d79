// Character classes over the whole 8-bit range and the in-place string edits.
#include <gtest/gtest.h>

#include <cstring>

#include "console/strings.h"

namespace {

// The results must be exactly 1 or 0. The expected values come from plain code ranges, so the
// locale plays no part in them.
TEST(CharacterClasses, WholeCodeRange) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(char_upper(c), lower ? c - 32 : c);
    EXPECT_EQ(char_lower(c), upper ? c + 32 : c);
    EXPECT_EQ(is_letter(c), upper || lower ? 1 : 0);
    EXPECT_EQ(is_digit(c), c >= '0' && c <= '9' ? 1 : 0);
    EXPECT_EQ(is_printable(c), c >= 32 && c <= 126 ? 1 : 0);
    EXPECT_EQ(is_ascii(c), c <= 127 ? 1 : 0);
    EXPECT_EQ(is_blank(c), c == 9 || c == 10 || c == 32 ? 1 : 0);
  }
  // Code page 437 letters such as 0x82 are no letters; a signed char gives the same.
  EXPECT_EQ(is_letter(static_cast<char>(0x82)), 0);
  // Where char is signed, 0x82 arrives as -126, and a test for at most 127 alone would call it
  // ASCII.
  EXPECT_EQ(is_ascii(static_cast<char>(0x82)), 0);
  EXPECT_EQ(char_upper(static_cast<char>(0xE9)), static_cast<char>(0xE9));
}

TEST(StringEdits, SkipBlanksStopsAtCarriageReturn) {
  const char text[] = " \t\n\rX";
  EXPECT_EQ(skip_blanks(text), text + 3);
  char all_blank[] = " \t ";
  EXPECT_EQ(*skip_blanks(all_blank), '\0');
}

// Carriage return is trimmed here, although skip_blanks stops at it. In the all-blank and empty
// strings the trimming has to end at the first character.
TEST(StringEdits, TrimRight) {
  char text[] = "  two words \t\r\n ";
  trim_right(text);
  EXPECT_STREQ(text, "  two words");
  char blank[] = " \r\n";
  trim_right(blank);
  EXPECT_STREQ(blank, "");
  char empty[] = "";
  trim_right(empty);
  EXPECT_STREQ(empty, "");
}

// The terminator replaces the dot, whose address is returned, so the rest of the name can still be
// read from dot + 1.
TEST(StringEdits, CutAtFirstDot) {
  char name[] = "REPORT.FRR.BAK";
  char* dot = cut_at_dot(name);
  ASSERT_EQ(dot, name + 6);
  EXPECT_STREQ(name, "REPORT");
  EXPECT_STREQ(dot + 1, "FRR.BAK");
  char plain[] = "REPORT";
  EXPECT_EQ(cut_at_dot(plain), nullptr);
  EXPECT_STREQ(plain, "REPORT");
}

}  // namespace
