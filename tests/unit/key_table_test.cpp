// The key-table lookup and the compile-time checks the modal loops put on their tables.
#include "console/key_table.h"

#include <gtest/gtest.h>

#include "console/keys.h"

namespace {

using handler = int (*)(void);
int single(void) { return 1; }
int digits(void) { return 2; }
int low(void) { return 3; }
int fallback(void) { return 4; }

constexpr bool is_digit(uint16_t key) { return key >= '0' && key <= '9'; }
constexpr bool is_low(uint16_t key) { return key < 0x100; }

constexpr key_binding<handler> keys[] = {{key_enter, single}, {'5', single}};
constexpr key_binding<handler> other_keys[] = {{key_enter, single}, {key_f1, single}};
constexpr key_class_binding<handler> classes[] = {{is_digit, digits}, {is_low, low}};
constexpr key_class_binding<handler> digit_class[] = {{is_digit, digits}};

TEST(KeyTable, ASingleKeyComesFirstThenTheFirstClassThatHoldsThenTheDefault) {
  struct Case {
    uint16_t key;
    handler expected;
  } cases[] = {
      {key_enter, single},   // also a low key: the single binding wins
      {'5', single},         // also a digit
      {'7', digits},         // a digit and a low key: the earlier class wins
      {'a', low},
      {key_f1, fallback},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_key_handler(keys, classes, c.key, fallback), c.expected) << c.key;
  EXPECT_EQ(find_key_handler(other_keys, key_f1, fallback), single);
  EXPECT_EQ(find_key_handler(other_keys, key_f2, fallback), fallback);
}

TEST(KeyTable, AKeyBoundTwiceOrInsideAClassIsCaught) {
  constexpr key_binding<handler> twice[] = {{key_f1, single}, {key_f2, single}, {key_f1, low}};
  static_assert(!keys_distinct(twice));
  static_assert(keys_distinct(other_keys));
  // '5' is a digit: its binding would take it from the digit class unseen.
  static_assert(!keys_outside_classes(keys, digit_class));
  static_assert(keys_outside_classes(other_keys, digit_class));
  EXPECT_FALSE(keys_distinct(twice));
  EXPECT_FALSE(keys_outside_classes(keys, digit_class));
}

}  // namespace
