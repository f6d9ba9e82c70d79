// The restart state line: what build writes is what get reads back, the built-in
// defaults, and the lines the checks turn away with their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formprint/formprint.h"

namespace {

// Each test gets its own fixture, with s and r put back to their start values. out and why are
// shared by the calls within a test, so a later call overwrites what an earlier one left there.
struct Stateline : ::testing::Test {
  PrintState s;
  PrintRun r;
  char out[stateline_max + 1];
  char why[160];
  void SetUp() override { reset_print_state(&s, &r); }

  // Returns a copy of the line. A refusal only records a failure with the text from why; the test
  // then goes on with whatever out holds.
  std::string build(char function) {
    EXPECT_TRUE(format_stateline(function, s, &r, out, why, sizeof why)) << why;
    return out;
  }
};

// Ties the built-in lines to the builder, so that changing a reset value, the layout or one of the
// constants alone is noticed. The current item is what sets the second default apart.
TEST_F(Stateline, FreshStateBuildsTheDefaultLine) {
  EXPECT_EQ(build('F'), default_stateline_a);
  r.cur_item = 'C';
  EXPECT_EQ(build('F'), default_stateline_c);
  EXPECT_TRUE(check_stateline(default_stateline_a, why, sizeof why)) << why;
}

// Builds a line, reads it into a fresh state and builds again. A field dropped by both writer and
// reader would pass the last comparison, so the fields are also checked one by one.
TEST_F(Stateline, EveryFieldComesBack) {
  s.menu = 2;
  s.order_f = 'I';
  s.stage_f = 'D';
  r.cur_item = 'D';
  r.copies_key = '7';
  r.carried = 0xAB;
  r.prtline = 200;
  r.infinite_f = 'N';
  r.default_copies = '3';
  r.cur_printer = 5;
  r.align_pending = false;
  r.config_check = 'F';
  r.cur_block = 104;
  r.cur_command = 17;
  r.dev_block = 3;
  r.dev_command = 255;
  r.menu1_copy = '5';   // reset to '1' for the single page menu
  r.menu2_copy = '4';
  r.menu2_page = 0x1F;
  r.loop_flag = 'T';
  r.loop_count = 9;
  r.block_copies_left = 0;
  r.resume_block = 250;
  r.debug = true;
  r.trace = false;
  r.spage_index = 1;
  r.spage_screen = 4;
  // The 26 selection bytes count up from '@', which keeps them printable: '@' + 1 is A and '@' + 8
  // + 2 is J. check_stateline turns away blanks and 0x7F.
  memset(r.selection, '@', sizeof r.selection);
  r.selection[0] = '@' + 1;
  r.selection[25] = '@' + 8 + 2;
  std::string line = build('J');
  EXPECT_EQ(line.substr(0, 6), "J~D^7~");
  EXPECT_EQ(line.size(), 74u);   // the longest line: a three-key macro

  PrintState s2;
  PrintRun r2;
  reset_print_state(&s2, &r2);
  // The menu is preset to the one the line was built for. Under the main menu the second build
  // would reset the single page counters, and the two lines would differ.
  s2.menu = 2;
  ASSERT_TRUE(parse_stateline(line.c_str(), &s2, &r2, why, sizeof why)) << why;
  EXPECT_EQ(s2.order_f, 'I');
  EXPECT_EQ(s2.stage_f, 'D');
  EXPECT_EQ(r2.carried, 0xAB);
  EXPECT_EQ(r2.prtline, 200);
  EXPECT_EQ(r2.infinite_f, 'N');
  EXPECT_EQ(r2.default_copies, '3');
  EXPECT_EQ(r2.cur_printer, 5);
  EXPECT_FALSE(r2.align_pending);
  EXPECT_EQ(r2.config_check, 'F');
  EXPECT_EQ(r2.cur_block, 104);
  EXPECT_EQ(r2.cur_command, 17);
  EXPECT_EQ(r2.dev_block, 3);
  EXPECT_EQ(r2.dev_command, 255);
  EXPECT_EQ(r2.menu1_copy, '1');
  EXPECT_EQ(r2.menu2_copy, '4');
  EXPECT_EQ(r2.menu2_page, 0x1F);
  EXPECT_EQ(r2.loop_flag, 'T');
  EXPECT_EQ(r2.loop_count, 9);
  EXPECT_EQ(r2.block_copies_left, 0);
  EXPECT_EQ(r2.resume_block, 250);
  EXPECT_TRUE(r2.debug);
  EXPECT_FALSE(r2.trace);
  EXPECT_EQ(r2.spage_index, 1);
  EXPECT_EQ(r2.spage_screen, 4);
  EXPECT_EQ(std::string(r2.selection, 26), std::string(r.selection, 26));
  // Built again from what was read (the key macro is replayed, not read), the line is
  // the same.
  r2.cur_item = 'D';
  r2.copies_key = '7';
  char again[stateline_max + 1];
  ASSERT_TRUE(format_stateline('J', s2, &r2, again, why, sizeof why)) << why;
  EXPECT_EQ(line, again);
}

// Values left over from the single page menu must not reach a line of the main menu: section 4
// comes out as 130, as in the default line.
TEST_F(Stateline, TheMainMenuResetsTheSinglePageCounters) {
  r.menu2_copy = '6';
  r.menu2_page = 7;
  std::string line = build('F');
  EXPECT_NE(line.find("~130~"), std::string::npos) << line;
}

TEST_F(Stateline, BuildRefusesWhatItCannotWrite) {
  struct Case {
    const char* what;
    void (*spoil)(PrintState&, PrintRun&);
    const char* message;
  } cases[] = {
      {"menu 3", [](PrintState& s, PrintRun&) { s.menu = 3; }, "build_stateline() st.menu bad"},
      {"block 256", [](PrintState&, PrintRun& r) { r.cur_block = 256; }, "to_hex()"},
      {"negative line", [](PrintState&, PrintRun& r) { r.prtline = -1; }, "to_hex()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a fresh state each round, the bad menu of the first case would still be set in the
    // next two, which expect the to_hex() message.
    reset_print_state(&s, &r);
    c.spoil(s, r);
    EXPECT_FALSE(format_stateline('F', s, &r, out, why, sizeof why));
    EXPECT_STREQ(why, c.message);
  }
}

TEST(StatelineCheck, AcceptsAndRejects) {
  const std::string good = default_stateline_a;
  // The default line has 73 characters. Without the five of F~A1~ there are 68, and the six of
  // F~A12~ make 74; F~A123~ makes 75 and is oversized.
  const std::string at74 = "F~A12~" + good.substr(5);   // a longer macro: 74 characters
  ASSERT_EQ(at74.size(), 74u);
  struct Case {
    std::string line;
    const char* message;   // nullptr: accepted
  } cases[] = {
      {good, nullptr},
      {at74, nullptr},
      {"F~A123~" + good.substr(5), "ck_stateline() oversized"},
      {"K~A1", nullptr},                                   // K needs no sections 2 to 8
      {"K~A 1", "ck_stateline() bad char/s <K~A 1>"},
      {"F~A1~\x7f", "ck_stateline() bad char/s <F~A1~\x7f>"},
      {"F~A1~x~y", "ck_stateline # of ~ <F~A1~x~y>"},
      {good.substr(0, good.size() - 1) + "3", nullptr},   // wrong version, message below
  };
  char why[160];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int ok = check_stateline(c.line.c_str(), why, sizeof why);
    // The wrong-version case alone ends in 3, so its last character picks it out, and its nullptr
    // message does not mean accepted. Another case ending in 3 would land here too.
    if (c.line.back() == '3') {
      EXPECT_FALSE(ok);
      EXPECT_EQ(std::string(why), "ck_stateline() bad ver <" + c.line + ">");
    } else if (c.message) {
      EXPECT_FALSE(ok);
      EXPECT_STREQ(why, c.message);
    } else {
      EXPECT_TRUE(ok) << why;
    }
  }
}

TEST(StatelineRead, SpoiledSectionsAreRefused) {
  const std::string good = default_stateline_a;
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"section 2 short", "F~A1~0101NF1F01TN00~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4"},
      {"no hex", "F~A1~01G1NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4"},
      {"printer 0", "F~A1~0101NF1F00TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4"},
      {"printer 6", "F~A1~0101NF1F06TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4"},
      {"section 5 short", "F~A1~0101NF1F01TN0000FFFF~1~130~F0001~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4"},
      {"debug flag", "F~A1~0101NF1F01TN0000FFFF~1~130~F000100~XF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4"},
      {"menu index", "F~A1~0101NF1F01TN0000FFFF~1~130~F000100~FF~21@@@@@@@@@@@@@@@@@@@@@@@@@@~4"},
  };
  char why[160];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintState s;
    PrintRun r;
    reset_print_state(&s, &r);
    // Printer 2 is in none of the lines. The case with section 5 short still has a valid printer
    // 01 in section 2, so a reader that stored fields as it went would leave 1 here.
    r.cur_printer = 2;
    EXPECT_FALSE(parse_stateline(c.line.c_str(), &s, &r, why, sizeof why));
    EXPECT_EQ(std::string(why).substr(0, 21), "get_stateline_data() ") << why;
    EXPECT_EQ(r.cur_printer, 2);   // nothing of a refused line is taken
  }
  PrintState s;
  PrintRun r;
  // The unspoiled line is accepted, which shows that each refusal above comes from the one section
  // that was changed.
  reset_print_state(&s, &r);
  EXPECT_TRUE(parse_stateline(good.c_str(), &s, &r, why, sizeof why)) << why;
}

// Both commands would fit the 260 bytes of out. The first has 121 characters and is accepted, the
// second 138 and is refused, so the limit is on the command and not on the buffer.
TEST(StatelineRestart, TheCommandThatStartsFormprintAgain) {
  char out[260];
  EXPECT_TRUE(restart_command(out, sizeof out, "TEST.FRR", default_stateline_a, "P:\\FORMEDIT.EXE TEST.FRR"));
  EXPECT_EQ(std::string(out),
            std::string("formprint.exe TEST.FRR ") + default_stateline_a + " P:\\FORMEDIT.EXE TEST.FRR");
  EXPECT_FALSE(restart_command(out, sizeof out, "TEST.FRR", default_stateline_a,
                               "P:\\A\\LONG\\DIRECTORY\\FORMEDIT.EXE TEST.FRR"));
}

TEST(StatelineHex, TwoUpperCaseDigits) {
  char h[3];
  EXPECT_TRUE(hex_of(0, h));
  EXPECT_STREQ(h, "00");
  EXPECT_TRUE(hex_of(171, h));
  EXPECT_STREQ(h, "AB");
  EXPECT_TRUE(hex_of(255, h));
  EXPECT_STREQ(h, "FF");
  // Two hex digits end at 255, and there is no form for a negative number.
  EXPECT_FALSE(hex_of(256, h));
  EXPECT_FALSE(hex_of(-1, h));
}

TEST(MiscData, TheLaunchersMarkersAndSize) {
  // Lays out marker, NUL, size, that many zero bytes, end marker, NUL, then zeros up to 2306
  // bytes. The place of the size depends on the marker's length; its low byte comes first, so 256
  // is 00 01.
  auto area = [](const char* marker, unsigned size, const char* end) {
    std::string a(marker);
    a.push_back(0);
    a.push_back(char(size & 0xFF));
    a.push_back(char(size >> 8));
    a += std::string(size, '\0');
    a += end;
    a.push_back(0);
    a.resize(2306, '\0');
    return a;
  };
  // After the six characters of :VORK: the size stands at offsets 7 and 8. One case writes 65535
  // there, which puts the end marker beyond the 2306 bytes. The smallest size accepted is 212.
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"good", area(":VORK:022792", 256, ":END:"), nullptr},
      {"212 bytes", area(":VORK:", 212, ":END:"), nullptr},
      {"wrong marker", area(":VORX:022792", 256, ":END:"), "p_init() Incorrect kavir.com"},
      {"long marker", area(":VORK:01234567890123456789012", 256, ":END:"), "p_init() Incorrect kavir.com"},
      {"no end", area(":VORK:", 256, ":FIN:"), "p_init() Incorrect kavir.com. No find :END:"},
      {"size past the area", area(":VORK:", 256, ":END:").replace(7, 2, "\xff\xff"),
       "p_init() Incorrect kavir.com. No find :END:"},
      {"211 bytes", area(":VORK:", 211, ":END:"), "p_init() kavir.com misc data size to small"},
  };
  char why[80];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ok = check_misc_data(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                             why, sizeof why);
    if (c.message) {
      EXPECT_FALSE(ok);
      EXPECT_STREQ(why, c.message);
    } else {
      EXPECT_TRUE(ok) << why;
    }
  }
}

TEST(MessageWrap, LinesOf68Columns) {
  int starts[99], lengths[99];
  std::string s68(68, 'x');
  EXPECT_EQ(wrap_lines(s68.c_str(), 68, starts, lengths, 99), 1);
  EXPECT_EQ(lengths[0], 68);
  std::string s69(69, 'x');
  ASSERT_EQ(wrap_lines(s69.c_str(), 68, starts, lengths, 99), 2);
  EXPECT_EQ(lengths[0], 68);
  EXPECT_EQ(starts[1], 68);
  EXPECT_EQ(lengths[1], 1);
  // A break at the last blank that fits; the blank does not start the next line.
  std::string words = std::string(60, 'a') + " " + std::string(20, 'b');
  ASSERT_EQ(wrap_lines(words.c_str(), 68, starts, lengths, 99), 2);
  EXPECT_EQ(lengths[0], 60);
  EXPECT_EQ(starts[1], 61);
  EXPECT_EQ(lengths[1], 20);
  // 300 characters need five lines of 68, but the last argument allows three, so the count stops
  // there.
  EXPECT_EQ(wrap_lines(std::string(300, 'z').c_str(), 68, starts, lengths, 3), 3);
}

// Class 0 takes the characters of its list, in their exact case; the others are tried without a
// list. Class 3 accepts wildcards and path characters, 5 only the wildcards of these, 6 only the
// path characters.
TEST(LineInput, CharacterClasses) {
  struct Case {
    int cls;
    const char* allowed;
    const char* accepted;
    const char* refused;
  } cases[] = {
      {0, "YN", "YN", "yA1 "},
      {1, nullptr, "aZ09$&#%'()-@^{}~`!_", "*?\\:. /"},
      {3, nullptr, "a9_\\:.*?", " /,"},
      {5, nullptr, "a9_*?", "\\:. "},
      {6, nullptr, "a9_\\:.", "*? "},
      {2, nullptr, " ~a*\\", "\x7f\x1f"},
      {4, nullptr, " ~", "\x7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    for (const char* p = c.accepted; *p; p++) EXPECT_TRUE(accepts_char(c.cls, c.allowed, *p)) << *p;
    for (const char* p = c.refused; *p; p++) EXPECT_FALSE(accepts_char(c.cls, c.allowed, *p)) << *p;
  }
}

}  // namespace
