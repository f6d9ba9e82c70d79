// The menus' pure pieces: the check of unwired services, the single page menu's letters,
// screens and state-line bitmap, and the text of a custom PAK (which loads again).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/services.h"
#include "formprint/menus.h"

namespace {

// --- Service wiring --------------------------------------------------------------------------

int one_int(int) { return 1; }
// These stubs exist for their signatures, and their fixed results carry no meaning for the wiring
// test. One stub fills as many slots as share its signature, so a slot is identified by its offset
// and not by its pointer value.
int seven_int(int, int, int, int, int, int, int) { return 1; }
int str_int(const char*) { return 1; }
int void_int(void) { return 0; }
op_result saved(void) { return op_done; }
op_result printed(int, int) { return op_done; }
int bytes_int(const void*, unsigned) { return 1; }
const char* command_text(int) { return ""; }
void refresh(void) {}
void program(const char*) {}
void form_page(int, int) {}
long run(const char*, const char*) { return 0; }
long shell(const char*) { return 0; }
const char* text_of(int, int) { return ""; }
op_result page_data(int) { return op_failed; }
int no_text(int) { return 0; }
const char* device(void) { return ""; }
const char* config_string(int) { return ""; }
void load(const uint8_t*) {}
void unload(void) {}
int key_int(void) { return 13; }

// The values are matched to the members by position, so this list must follow the order of
// PakServices. Two neighbours with the same signature can be swapped without a compile error, and
// members left off the end would be null.
PakServices all_pak(void) {
  return PakServices{one_int, one_int, printed, seven_int, str_int, void_int, str_int,
                     one_int, bytes_int, void_int, one_int, void_int, void_int, void_int,
                     void_int, void_int, command_text, refresh, saved, program, form_page,
                     run, shell};
}

// Every slot of the three tables, left empty alone in otherwise wired tables, is named;
// with several empty, the first of the first table is.
TEST(ServiceWiring, TheFirstEmptySlotIsNamed) {
  char name[80];
  const PakServices p = all_pak();
  const TokenServices t{text_of, page_data, device, config_string, no_text};
  const PageImageServices g{text_of, load, unload, void_int, command_text, key_int, void_int};
  // The fully wired tables must pass first; otherwise a slot reported below might have been empty
  // from the start.
  EXPECT_EQ(first_unwired_service(p, t, g, name, sizeof name), nullptr);

  // Clears the slot through its byte offset because the members have different function pointer
  // types. This relies on a null function pointer being all zero bytes and on the pointers all
  // having the size of service_fn.
  auto empty = [](auto* group, const ServiceSlot& slot) {
    memset(reinterpret_cast<char*>(group) + slot.offset, 0, sizeof(service_fn));
  };
  auto expect_named = [&](const PakServices& pq, const TokenServices& tq,
                          const PageImageServices& gq, const std::string& want) {
    // ASSERT leaves just this lambda when it fails, which keeps the next line from comparing a
    // name left by an earlier call.
    ASSERT_NE(first_unwired_service(pq, tq, gq, name, sizeof name), nullptr) << want;
    EXPECT_EQ(std::string(name), want);
  };
  for (const ServiceSlot& slot : pak_service_slots) {
    // A fresh copy per slot means exactly one is empty each time.
    PakServices q = p;
    empty(&q, slot);
    expect_named(q, t, g, std::string("pak_services.") + slot.name);
  }
  for (const ServiceSlot& slot : token_service_slots) {
    TokenServices q = t;
    empty(&q, slot);
    expect_named(p, q, g, std::string("token_services.") + slot.name);
  }
  for (const ServiceSlot& slot : page_service_slots) {
    PageImageServices q = g;
    empty(&q, slot);
    expect_named(p, t, q, std::string("page_services.") + slot.name);
  }
  // The names are the members' own.
  PakServices q = p;
  // The loops above take the offset and the name from the same table entry, so a wrong name would
  // agree with itself there. Clearing a slot through its member checks the name independently.
  q.exit_for_program = nullptr;
  expect_named(q, t, g, "pak_services.exit_for_program");
  TokenServices tq = t;
  tq.write_page_data = nullptr;
  PageImageServices gq = g;
  gq.get_key = nullptr;
  // With a token slot and a page slot both empty, the token table is reported first; the next call
  // passes whole token services, and the page slot comes up.
  expect_named(p, tq, gq, "token_services.write_page_data");
  expect_named(p, t, gq, "page_services.get_key");
  // Tables nobody wired.
  pak_services_reset();
  // The reset leaves the global table empty, so the first slot in table order is the one named.
  // Nothing in this test wires it again.
  expect_named(pak_services, t, g, "pak_services.config_ok");
}

// --- The single page menu ------------------------------------------------------------------

PakBlock blocks[pak_blocks_max + 1];

// Refills the array shared by the tests. build_spage gets no count, so the zeroed entry after the
// last block marks the end, and n must not exceed pak_blocks_max. With hidden_every at 0 the &&
// stops before the modulo, and no block is hidden.
void make_blocks(int n, int hidden_every = 0) {
  memset(blocks, 0, sizeof blocks);
  for (int i = 0; i < n; i++) {
    snprintf(blocks[i].title, sizeof blocks[i].title, "b%d", i);
    blocks[i].hidden = hidden_every && i % hidden_every == 0;
  }
}

TEST(SinglePageMenu, LettersScreensAndHiddenBlocks) {
  Spage s{};
  make_blocks(31, 10);   // blocks 0, 10, 20 and 30 hidden: 27 shown
  build_spage(&s, blocks);
  // Letters go to shown blocks alone. Before block 28 come 28 blocks, 3 of them hidden, so it is
  // the 26th shown and gets 'Z'; block 29 starts again with 'A' on screen 2.
  EXPECT_EQ(s.num_shown, 27);
  EXPECT_EQ(s.maxpage, 2);
  EXPECT_EQ(s.last_block, 30);
  EXPECT_EQ(s.e[0].shown, 0);
  EXPECT_TRUE(s.e[0].block);   // hidden blocks always print
  EXPECT_EQ(s.e[1].shown, 'A');
  EXPECT_EQ(s.e[28].shown, 'Z');
  EXPECT_EQ(s.e[29].shown, 'A');
  EXPECT_EQ(s.e[29].shownpg, 2);
  EXPECT_EQ(s.menuend, 'Z');
  EXPECT_EQ(s.ablock, 1);
  // Switching screens moves menuend to the last letter in use there and ablock to the block behind
  // that screen's 'A'.
  spage_screen(&s, 2);
  EXPECT_EQ(s.menuend, 'A');
  EXPECT_EQ(s.ablock, 29);
  // Exactly 26 shown pages make one screen.
  Spage one{};
  make_blocks(26);
  build_spage(&one, blocks);
  EXPECT_EQ(one.maxpage, 1);
  EXPECT_EQ(one.menuend, 'Z');
}

TEST(SinglePageMenu, SelectionsTravelThroughTheBitmap) {
  Spage s{};
  make_blocks(60);   // 'A'..'Z' twice, then 'A'..'H'
  build_spage(&s, blocks);
  // Blocks 0, 26 and 52 are the 'A' of screens 1, 2 and 3, and 59 is the 'H' of screen 3, as 59 -
  // 52 = 7.
  for (int j : {0, 26, 52, 59}) s.e[j].selected = s.e[j].block = true;   // A on 1, 2, 3; H on 3
  char bits[26];
  spage_to_bitmap(s, bits);
  // One character per letter holds '@' plus a bit for each screen: 1, 2 and 4 for screens 1, 2 and
  // 3. 'A' on all three gives 7, 'H' on the third gives 4, and a letter without a selection stays
  // at '@'.
  EXPECT_EQ(bits[0], '@' + 7);
  EXPECT_EQ(bits[7], '@' + 4);
  EXPECT_EQ(bits[1], '@');
  Spage back{};
  build_spage(&back, blocks);
  back.e[5].selected = true;   // not in the bitmap: cleared
  spage_from_bitmap(&back, bits);
  for (int j = 0; j < 60; j++) {
    bool want = j == 0 || j == 26 || j == 52 || j == 59;
    EXPECT_EQ(back.e[j].selected, want) << j;
    EXPECT_EQ(back.e[j].block, want) << j;
  }
}

// --- Build-a-PAK ------------------------------------------------------------------------------

TEST(BuildAPak, EveryCommandKindLoadsAgain) {
  const char script[] =
      "V 120188\nT first\nN 1 2 3 4 5\n: TOP\nI \"Y\" \"C:\\A\"\"B\" \"TOP\"\n"
      "J \"N\" \"&ORDER&\" \"==\" \"a\" \"ALT\"\nC 27 '@' 0X0C\nP 3 2\nA 5 2 1 '*' 40 '+' 'A'\n"
      "X 0 \"Bye\"\nD LPT1:\nC1 \"mod\"\nG TOP\n*\nH hidden\nN 2 1 0 0 0\nE C:\\F.TXT some text\n*\n"
      "T dropped\nN 3 1 0 0 0\nC \"x\"\n*\n";
  PakReader r;
  // The length leaves out the literal's terminating NUL, which is not part of the script.
  pak_reader_init(&r, script, sizeof script - 1);
  r.kinds = r.feeds = 2;
  ASSERT_TRUE(pak_parse(&r, blocks));
  // The hidden block is written although its entry here is false, while the unselected third block
  // is left out.
  bool keep[pak_blocks_max] = {true, false, false};
  std::string text = build_pak_text(blocks, keep, 'N', "Mine", 5, 14, 2024);
  // The text is normalised, not copied: strings and quoted characters in the C, A and X commands
  // come back as decimal byte values, so "Bye" becomes 66 121 101 and 0X0C becomes 12. The title
  // gains the date with a two-digit year, and LPT1: loses its colon.
  EXPECT_EQ(text,
            "V 071387\n\n  THIS CUSTOM PAK MADE BY BUILD-PAK FROM PRINT.\n\n"
            "T [CUSTOM 5-14-24] Mine\n\nN 1 2 3 4 5\n: TOP\nI \"Y\" \"C:\\A\"\"B\" \"TOP\"\n"
            "J \"N\" \"&ORDER&\" \"==\" \"a\" \"ALT\"\nC 27 64 12 \nP 3 2\nA 5 2 1 42 40 43 65 0 \n"
            "X 0 66 121 101 \nD LPT1\nC 109 111 100 \nG TOP\n*\n\n"
            "H hidden\nN 2 1 0 0 0\nE C:\\F.TXT some text\n*\n\n");
  PakBlock again[pak_blocks_max + 1];
  pak_reader_init(&r, text.data(), text.size());
  ASSERT_TRUE(pak_parse(&r, again)) << errmsg_text(r.message) << " line " << r.line_no;
  ASSERT_EQ(pak_block_count(again), 2);
  EXPECT_STREQ(again[0].title, "[CUSTOM 5-14-24] Mine");
  for (int c = 0; c < pak_command_slots; c++) EXPECT_STREQ(again[0].commands[c], blocks[0].commands[c]) << c;
  // Slot 8 is the C1 command, counting the label as slot 0. Checking that its mask was set to
  // begin with gives the zero below a meaning.
  ASSERT_NE(blocks[0].mask1[8], 0);
  EXPECT_EQ(again[0].mask1[8], 0);   // modifiers are not written
  EXPECT_TRUE(again[1].hidden);
  EXPECT_STREQ(again[1].commands[0], blocks[1].commands[0]);

  // Blocks held inverted are written back in file order.
  PakBlock inverted[pak_blocks_max + 1];
  memcpy(inverted, blocks, sizeof inverted);
  ASSERT_TRUE(pak_order(inverted, 'I'));
  bool keep_all[pak_blocks_max] = {true, true, true};
  std::string back = build_pak_text(inverted, keep_all, 'I', "All", 1, 2, 1999);
  // The custom title must land on the block that is first in file order, not on the one that is
  // first in the inverted array.
  size_t first = back.find("[CUSTOM 1-2-99] All"), hidden = back.find("H hidden"), last = back.find("T dropped");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, hidden);
  EXPECT_LT(hidden, last);
}

}  // namespace
