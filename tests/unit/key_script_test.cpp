/*
 * Checks the reader that turns a key script into keys and commands. A script is held in a string
 * and handed out byte by byte through next_byte; items() pulls items until the end or the first
 * error and writes them as short texts, so that a whole script compares as one list. Name lookup
 * is tested directly, and the last test calls the reader itself to watch how far it has read.
 */
#include "platform/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace {

struct reader { std::string text; size_t at = 0; };

// The cast to uint8_t keeps bytes from 0x80 up positive; where char is signed, a 0xFF would
// otherwise look like the -1 that marks the end.
int next_byte(void* context) {
  reader* r = static_cast<reader*>(context);
  return r->at < r->text.size() ? uint8_t(r->text[r->at++]) : -1;
}

// The items of a whole script, as "k:XXXX", "dump", "prtsc" or "error:TEXT".
std::vector<std::string> items(const std::string& script) {
  reader r{script};
  std::vector<std::string> out;
  for (;;) {
    key_script_item item = key_script_next(next_byte, &r);
    if (item.kind == script_end) break;
    char buf[64];
    if (item.kind == script_key) snprintf(buf, sizeof buf, "k:%04X", item.key);
    else if (item.kind == script_dump) snprintf(buf, sizeof buf, "dump");
    else if (item.kind == script_prtsc) snprintf(buf, sizeof buf, "prtsc");
    else if (item.kind == script_idle) snprintf(buf, sizeof buf, "idle");
    else snprintf(buf, sizeof buf, "error:%s", item.text);
    out.push_back(buf);
    // The error is recorded before the loop stops, so it is the last entry: "a{Bogus}b" yields no
    // item for the b.
    if (item.kind == script_error) break;
  }
  return out;
}

// Names match in either case, and -1 means no such key. Hex codes must fit 16 bits: 0xffff passes,
// 0x12345 does not.
TEST(key_script, every_key_name) {
  struct name_case { const char* name; int key; };
  const name_case cases[] = {
      {"Enter", key_enter}, {"ESC", key_esc}, {"tab", key_tab}, {"Shift-Tab", key_shift_tab},
      {"Backspace", key_backspace}, {"Space", ' '}, {"Up", key_up}, {"Down", key_down},
      {"Left", key_left}, {"Right", key_right}, {"Home", key_home}, {"End", key_end},
      {"PgUp", key_pgup}, {"PgDn", key_pgdn}, {"Ins", key_ins}, {"Del", key_del},
      {"F1", key_f1}, {"f10", key_f10}, {"Shift-F1", key_shift_f1}, {"Shift-F10", 0x5D00},
      {"Ctrl-F1", key_ctrl_f1}, {"Ctrl-F10", 0x6700}, {"Alt-F1", key_alt_f1},
      {"Alt-F10", 0x7100}, {"Alt-A", key_alt_a}, {"alt-p", key_alt_p}, {"Alt-Q", key_alt_q},
      {"Alt-Z", key_alt_z}, {"Alt-M", key_alt_m}, {"Alt-1", key_alt_1}, {"Alt-9", 0x8000},
      {"Alt-0", 0x8100}, {"Alt--", key_alt_minus}, {"Alt-=", key_alt_equals},
      {"Ctrl-A", 1}, {"Ctrl-Z", 26}, {"Ctrl-Left", key_ctrl_left},
      {"Ctrl-Right", key_ctrl_right}, {"Ctrl-Home", key_ctrl_home}, {"Ctrl-End", key_ctrl_end},
      {"Ctrl-PgUp", key_ctrl_pgup}, {"Ctrl-PgDn", key_ctrl_pgdn}, {"0x3B00", key_f1},
      {"0X1", 1}, {"0xffff", 0xFFFF},
      {"F11", -1}, {"F0", -1}, {"Alt-F11", -1}, {"Ctrl-1", -1}, {"0x12345", -1}, {"0x", -1},
      {"Alt-", -1}, {"Enterr", -1}, {"", -1},
  };
  for (const name_case& k : cases) EXPECT_EQ(key_script_name(k.name), k.key) << k.name;
}

TEST(key_script, characters_braces_and_line_breaks) {
  // Line breaks in the script yield nothing; Enter has to be spelled out. "{{" stands for one
  // brace, and the "}" after it, outside any name, is an ordinary character.
  EXPECT_EQ(items("ab\n{Enter}\r\n{{}{dump}{PRTSC}\xc3\xa9{0x4800}{Idle}q"),
            (std::vector<std::string>{"k:0061", "k:0062", "k:000D", "k:007B", "k:007D", "dump",
                                      "prtsc", "k:0082", "k:4800", "idle", "k:0071"}));
  EXPECT_EQ(items(""), std::vector<std::string>{});
  EXPECT_EQ(items("\n\n"), std::vector<std::string>{});
}

TEST(key_script, errors_name_the_fault) {
  EXPECT_EQ(items("a{Bogus}b"), (std::vector<std::string>{"k:0061", "error:unknown key {bogus}"}));
  EXPECT_EQ(items("{Enter"), std::vector<std::string>{"error:unterminated {Enter"});
  // A line break ends the search for the closing brace, so a forgotten one cannot swallow the
  // following lines.
  EXPECT_EQ(items("{Ent\ner}"), std::vector<std::string>{"error:unterminated {Ent"});
  EXPECT_EQ(items("\xe2\x82\xac"), std::vector<std::string>{"error:U+20AC is not in code page 437"});
  // 0xA9 is a continuation byte with no lead byte before it, unlike the euro sign above, which is
  // well formed but has no code page 437 character.
  EXPECT_EQ(items("\xa9"), std::vector<std::string>{"error:bad UTF-8 byte 0xA9"});
}

// Items take only their own bytes: a process can stop after any key and the next one
// carries on from the following byte.
TEST(key_script, items_consume_only_their_own_bytes) {
  reader r{"\n{F1}x{{\xc3\xa9"};
  // The first length is 4 for "{F1}" alone, while its end is 5, because the skipped line break was
  // consumed but is not part of the item.
  const int lengths[] = {4, 1, 2, 2};
  const size_t ends[] = {5, 6, 8, 10};
  for (int i = 0; i < 4; i++) {
    key_script_item item = key_script_next(next_byte, &r);
    EXPECT_EQ(item.kind, script_key);
    EXPECT_EQ(item.length, lengths[i]);
    // An exact match shows that no byte was read ahead: after "x" the position is 6, right at the
    // "{{".
    EXPECT_EQ(r.at, ends[i]);
  }
}

}  // namespace
