/*
 * Feeds raw terminal bytes to the key decoder and compares the key codes its callback delivers
 * with the expected ones. The fixture owns one decoder and the list of keys it collects, and
 * starts it in the xterm flavour; a test for another terminal calls use() first. decode() plays a
 * burst of bytes followed by a pause, while feed() leaves the decoder waiting, so that split
 * sequences and the Esc delay can be tested step by step. No real time passes: the pause is a
 * direct call of the timeout function.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace {

struct collector {
  key_decoder d;
  std::vector<uint32_t> keys;
  int state = 0;   // the fake kernel shift state
};
// The shift state hook takes no context argument, so the fake finds its fixture through this
// pointer. It is null until use() sets it.
collector* current;

// The context is the collector handed to key_decoder_init, and keys are appended in the order the
// decoder delivers them.
void collect(void* context, uint32_t key) { static_cast<collector*>(context)->keys.push_back(key); }
int fake_shift_state() { return current->state; }

struct decoder_fixture : ::testing::Test {
  collector c;
  void SetUp() override { use(key_flavour_xterm); }
  // Starts the decoder afresh in the given flavour, with an Esc delay of 50 ms. The fake hook goes
  // in after the init call so that it is the value that stays.
  void use(int flavour) {
    key_decoder_init(&c.d, flavour, 50, collect, &c);
    c.d.shift_state = fake_shift_state;
    current = &c;
    c.keys.clear();
  }
  // Feeds the bytes, then lets the input pause.
  std::vector<uint32_t> decode(const std::string& bytes) {
    c.keys.clear();
    key_decoder_feed(&c.d, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
    // A wait of -1 means that no bytes are held back. From 0 up the decoder is waiting for more,
    // and the timeout makes it settle at once what it holds, such as a lone Esc.
    if (key_decoder_wait_ms(&c.d) >= 0) key_decoder_timeout(&c.d);
    return c.keys;
  }
  // Neither clears the collected keys nor ends the wait, so successive calls act like successive
  // reads.
  void feed(const std::string& bytes) {
    key_decoder_feed(&c.d, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
  }
};

// A key of 0 means that the bytes must yield no key. The bytes end at the first NUL, so sequences
// that contain one need a std::string, as in the prefix tests.
struct key_case { const char* bytes; uint32_t key; };

// Every key of the terminal key table, as xterm and tmux send it.
const key_case xterm_cases[] = {
    {"\eOP", key_f1}, {"\eOQ", key_f2}, {"\eOR", key_f3}, {"\eOS", key_f4},
    {"\e[15~", key_f5}, {"\e[17~", key_f6}, {"\e[18~", key_f7}, {"\e[19~", key_f8},
    {"\e[20~", key_f9}, {"\e[21~", key_f10},
    {"\e[11~", key_f1}, {"\e[14~", key_f4},                          // PuTTY, rxvt
    {"\e[1;2P", 0x5400}, {"\e[1;2S", 0x5700}, {"\e[15;2~", 0x5800}, {"\e[21;2~", 0x5D00},
    {"\e[1;5P", 0x5E00}, {"\e[1;5Q", 0x5F00}, {"\e[15;5~", 0x6200}, {"\e[21;5~", 0x6700},
    {"\e[1;3P", 0x6800}, {"\e[1;3R", 0x6A00}, {"\e[17;3~", 0x6D00}, {"\e[21;3~", 0x7100},
    {"\eO2P", 0x5400}, {"\eO5R", 0x6000},                            // older SS3 forms
    {"\e[1;7P", 0x6800}, {"\e[1;6P", 0x5E00}, {"\e[1;4P", 0x6800},  // Alt > Ctrl > Shift
    {"\e[1;9P", 0x6800},                                             // Meta as Alt
    {"\e[A", key_up}, {"\e[B", key_down}, {"\e[C", key_right}, {"\e[D", key_left},
    {"\eOA", key_up}, {"\eOB", key_down}, {"\eOC", key_right}, {"\eOD", key_left},
    {"\e[5~", key_pgup}, {"\e[6~", key_pgdn},
    {"\e[1~", key_home}, {"\e[4~", key_end}, {"\e[H", key_home}, {"\e[F", key_end},
    {"\eOH", key_home}, {"\eOF", key_end}, {"\e[7~", key_home}, {"\e[8~", key_end},
    {"\e[2~", key_ins}, {"\e[3~", key_del},
    {"\e[1;5D", key_ctrl_left}, {"\e[1;5C", key_ctrl_right},
    {"\eOd", key_ctrl_left}, {"\eOc", key_ctrl_right},
    {"\e[1;5H", key_ctrl_home}, {"\e[1;5F", key_ctrl_end}, {"\e[7^", key_ctrl_home},
    {"\e[8^", key_ctrl_end}, {"\e[5;5~", key_ctrl_pgup}, {"\e[6;5~", key_ctrl_pgdn},
    {"\e[5^", key_ctrl_pgup}, {"\e[6^", key_ctrl_pgdn},
    {"\e[1;2A", key_up}, {"\e[1;2D", key_left}, {"\e[5;2~", key_pgup}, {"\e[2;2~", key_ins},
    {"\e[1;6D", key_ctrl_left},                                      // Ctrl-Shift
    {"\e[c", key_right}, {"\e[Z", key_shift_tab}, {"\e\t", key_shift_tab},
    {"\ep", key_alt_p}, {"\eP", key_alt_p}, {"\eq", key_alt_q}, {"\ea", key_alt_a},
    {"\el", key_alt_l}, {"\ez", key_alt_z}, {"\em", key_alt_m}, {"\eC", key_alt_c},
    {"\ee", key_alt_e}, {"\e1", key_alt_1}, {"\e6", 0x7D00}, {"\e9", 0x8000},
    {"\e0", 0x8100}, {"\e-", key_alt_minus}, {"\e=", key_alt_equals},
    {"\e", key_esc}, {"\eO", key_alt_o},
    {"\r", key_enter}, {"\t", key_tab}, {"\x7f", key_backspace}, {"\b", key_backspace},
    {"\x01", 1}, {"\x1a", 26}, {"\x03", 3}, {"a", 'a'}, {"~", '~'}, {" ", ' '},
    {"\xc3\xa9", 0x82}, {"\xe2\x94\x80", 0xC4}, {"\xc2\xa0", 0xFF},   // é, ─, no-break space
    {"\e[24~", decoded_print_screen},
    {"\e[1;5A", 0}, {"\e[1;3D", 0}, {"\e[23~", 0}, {"\e[24;2~", 0},   // no program key
    {"\e[E", 0}, {"\e[?1;2c", 0}, {"\e[200~", 0}, {"\e[", 0}, {"\e[1;5", 0},
    {"\e!", 0}, {"\e\r", 0}, {"\xe2\x82\xac", 0}, {"\xe2\x98\xba", 0}, {"\xff", 0},
    {"\xc0\xaf", 0}, {"\xc3", 0},
};

// An xterm modifier number less one is a bit mask: 1 Shift, 2 Alt, 4 Ctrl. "\e[1;7P" carries 6,
// Alt and Ctrl together, and must give 0x6800, the same as "\e[1;3P" with Alt alone. The whole
// table runs through one decoder, so a broken-off case such as "\e[1;5" must also leave nothing
// behind for its successor.
TEST_F(decoder_fixture, every_key_of_xterm_and_tmux) {
  for (const key_case& k : xterm_cases) {
    std::vector<uint32_t> want;
    if (k.key) want.push_back(k.key);
    EXPECT_EQ(decode(k.bytes), want) << "bytes: " << testing::PrintToString(std::string(k.bytes));
  }
}

// Here the same bytes can stand for different keys, and the kernel's shift state decides: "\e[24~"
// is Print Screen with no modifier but 0x5500 with Shift held.
TEST_F(decoder_fixture, linux_console_forms_and_kernel_shift_state) {
  use(key_flavour_linux);
  struct linux_case { const char* bytes; int state; uint32_t key; };
  const linux_case cases[] = {
      {"\e[[A", 0, key_f1}, {"\e[[E", 0, key_f5}, {"\e[17~", 0, key_f6},
      {"\e[[A", linux_state_ctrl, key_ctrl_f1}, {"\e[21~", linux_state_ctrl, 0x6700},
      {"\e[23~", linux_state_shift, key_shift_f1}, {"\e[24~", linux_state_shift, 0x5500},
      {"\e[25~", linux_state_shift, 0x5600}, {"\e[26~", 0, 0x5700}, {"\e[28~", 0, 0x5800},
      {"\e[29~", 0, 0x5900}, {"\e[31~", 0, 0x5A00}, {"\e[34~", linux_state_shift, 0x5D00},
      {"\e[24~", 0, decoded_print_screen}, {"\e[23~", 0, 0},
      {"\e[D", linux_state_ctrl, key_ctrl_left}, {"\e[6~", linux_state_ctrl, key_ctrl_pgdn},
      {"\e[1~", 0, key_home}, {"\e[4~", linux_state_ctrl, key_ctrl_end},
      {"\e[D", linux_state_shift, key_left}, {"\e\t", 0, key_shift_tab},
  };
  for (const linux_case& k : cases) {
    // Must be set before the bytes are decoded, also when it is 0, or the state of the preceding
    // case would still apply.
    c.state = k.state;
    std::vector<uint32_t> want;
    if (k.key) want.push_back(k.key);
    EXPECT_EQ(decode(k.bytes), want) << testing::PrintToString(std::string(k.bytes)) << " state " << k.state;
  }
}

// In this flavour "\e[23~" is Shift-F1, though the xterm table expects no key from the same bytes.
// A final '^' marks Ctrl and a final '$' Shift.
TEST_F(decoder_fixture, rxvt_shifted_function_keys) {
  use(key_flavour_rxvt);
  EXPECT_EQ(decode("\e[23~"), std::vector<uint32_t>{key_shift_f1});
  EXPECT_EQ(decode("\e[24~"), std::vector<uint32_t>{0x5500});
  EXPECT_EQ(decode("\e[11^"), std::vector<uint32_t>{key_ctrl_f1});
  EXPECT_EQ(decode("\e[25^"), std::vector<uint32_t>{0x6000});   // Ctrl-Shift-F3: Ctrl wins
  // The doubled Esc is a single Alt key here, whereas the xterm flavour reads "\e\e[A" as Esc
  // followed by Up.
  EXPECT_EQ(decode("\e\e[11~"), std::vector<uint32_t>{key_alt_f1});
  EXPECT_EQ(decode("\e[7$"), std::vector<uint32_t>{key_home});
}

// A longer name such as "rxvt-unicode-256color" still selects its family; other names and a null
// pointer, as getenv returns for an unset variable, fall back to xterm.
TEST(key_flavour, from_term) {
  EXPECT_EQ(key_flavour_from_term("linux"), key_flavour_linux);
  EXPECT_EQ(key_flavour_from_term("rxvt-unicode-256color"), key_flavour_rxvt);
  EXPECT_EQ(key_flavour_from_term("screen"), key_flavour_xterm);
  EXPECT_EQ(key_flavour_from_term(nullptr), key_flavour_xterm);
}

TEST_F(decoder_fixture, several_keys_in_one_read) {
  EXPECT_EQ(decode("\eOP\eOQ"), (std::vector<uint32_t>{key_f1, key_f2}));
  EXPECT_EQ(decode("ab\e[Bc\r"), (std::vector<uint32_t>{'a', 'b', key_down, 'c', key_enter}));
  EXPECT_EQ(decode("\e[1;5P\e1\e[6~"), (std::vector<uint32_t>{key_ctrl_f1, key_alt_1, key_pgdn}));
  // Esc typed right before another key's sequence stays an Esc.
  EXPECT_EQ(decode("\e\e[A"), (std::vector<uint32_t>{key_esc, key_up}));
  EXPECT_EQ(decode("\e\eOP"), (std::vector<uint32_t>{key_esc, key_f1}));
  EXPECT_EQ(decode("\e\ex"), (std::vector<uint32_t>{key_esc, key_alt_x}));
  EXPECT_EQ(decode("\e\e"), (std::vector<uint32_t>{key_esc, key_esc}));
  // A broken-off sequence loses its bytes, not the key after it.
  EXPECT_EQ(decode("\e[1;\eOP"), (std::vector<uint32_t>{key_f1}));
  // Enter cannot continue "\eO", so the held bytes become Alt-O and the Enter counts as a key of
  // its own.
  EXPECT_EQ(decode("\eO\r"), (std::vector<uint32_t>{key_alt_o, key_enter}));
}

TEST_F(decoder_fixture, sequence_split_across_reads) {
  // Fifteen bytes covering the kinds of input that can be split: a sequence with parameters, a
  // plain letter, a three-byte UTF-8 character and the Linux console's "\e[[" form.
  const std::string whole = "\e[21;5~x\xe2\x95\x94\e[[B";
  // Cuts run from 1 to 14, so both reads get at least one byte.
  for (size_t cut = 1; cut < whole.size(); cut++) {
    c.keys.clear();
    feed(whole.substr(0, cut));
    // No timeout comes between the reads; one after a cut at 1 would turn the first byte into a
    // separate Esc.
    feed(whole.substr(cut));
    EXPECT_EQ(c.keys, (std::vector<uint32_t>{0x6700, 'x', 0xC9, key_f2})) << "cut at " << cut;
    EXPECT_EQ(key_decoder_wait_ms(&c.d), -1);
  }
}

TEST_F(decoder_fixture, esc_waits_for_the_pause) {
  feed("\e");
  EXPECT_TRUE(c.keys.empty());
  // A lone Esc may be the key or the start of a sequence, so it is held for the 50 ms that use()
  // passed in.
  EXPECT_EQ(key_decoder_wait_ms(&c.d), 50);
  feed("[");
  EXPECT_EQ(key_decoder_wait_ms(&c.d), sequence_delay_min_ms);   // clearly a sequence now
  feed("A");
  EXPECT_EQ(c.keys, std::vector<uint32_t>{key_up});
  EXPECT_EQ(key_decoder_wait_ms(&c.d), -1);
  c.keys.clear();
  feed("\e");
  // The pause settles the Esc, so the 1 after it is an ordinary character; without the pause "\e1"
  // would be Alt-1.
  key_decoder_timeout(&c.d);
  feed("1");
  EXPECT_EQ(c.keys, (std::vector<uint32_t>{key_esc, '1'}));   // Esc, pause, 1
}

// The junk is 202 bytes long before its closing "5~". The decoder has to keep discarding up to
// that final '~': giving up sooner would type the remaining digits and semicolons as keys.
TEST_F(decoder_fixture, over_long_sequence_is_dropped_whole) {
  std::string junk = "\e[";
  for (int i = 0; i < 100; i++) junk += "1;";
  junk += "5~z";
  EXPECT_EQ(decode(junk), std::vector<uint32_t>{'z'});
}

// A NUL byte starts the prefix, optional modifier letters follow, and a digit picks the function
// key, 0 being F10. With "sa1" Alt wins over Shift and gives Alt-F1.
TEST_F(decoder_fixture, fallback_prefix_types_function_keys) {
  struct prefix_case { std::string bytes; std::vector<uint32_t> keys; };
  // The explicit lengths keep the NUL bytes, at which a plain char pointer would end. The literals
  // are split because "\01" would be read as one octal escape.
  const prefix_case table[] = {
      {std::string("\0" "1", 2), {key_f1}},
      {std::string("\0" "0", 2), {key_f10}},
      {std::string("\0" "s0", 3), {0x5D00}},
      {std::string("\0" "c1", 3), {key_ctrl_f1}},
      {std::string("\0" "sa1", 4), {key_alt_f1}},
      {std::string("\0" "\e" "3", 3), {0x6A00}},
      {std::string("\0" "p", 2), {decoded_print_screen}},
      {std::string("\0" "xa", 3), {'a'}},          // cancelled; the next key is itself
      {std::string("\0" "\0" "1", 3), {'1'}},
  };
  for (const prefix_case& k : table)
    EXPECT_EQ(decode(k.bytes), k.keys) << testing::PrintToString(k.bytes);
}

// A bracketed paste is typing: its line breaks (CR, LF, CR LF) are Enter, a tab is a
// space, other control bytes and the fallback prefix are no keys, and characters are
// decoded as typed; after its end the keys are keys again.
TEST_F(decoder_fixture, bracketed_paste_is_typing) {
  using keys = std::vector<uint32_t>;
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL in the string, and the split stops "\x00" from taking the
  // following 1 as another hex digit. Inside the paste that NUL is dropped and the 1 is typed,
  // instead of the pair making F1.
  EXPECT_EQ(decode("\e[200~a\r\nb\nc\rd\te\x01\x00" "1\x7f\xc3\xa9\e[201~"s),
            (keys{'a', 13, 'b', 13, 'c', 13, 'd', ' ', 'e', '1', 0x82}));
  EXPECT_EQ(decode("\x00" "1\e[A"s), (keys{0x3B00, 0x4800}));
  // A paste split across reads, its end marker too.
  c.keys.clear();
  // The CR ends this read and its LF opens the next one; the two must still count as one Enter.
  feed("\e[200~x\r");
  feed("\ny\e[20");
  feed("1~\r");
  EXPECT_EQ(c.keys, (keys{'x', 13, 'y', 13}));
}

// "0" is a valid delay and must not be confused with text that is no number; such text and
// negative values give the default.
TEST(esc_delay, from_environment) {
  EXPECT_EQ(esc_delay_from_env(nullptr), esc_delay_default_ms);
  EXPECT_EQ(esc_delay_from_env("10"), 10);
  EXPECT_EQ(esc_delay_from_env("0"), 0);
  EXPECT_EQ(esc_delay_from_env("ten"), esc_delay_default_ms);
  EXPECT_EQ(esc_delay_from_env("-5"), esc_delay_default_ms);
}

}  // namespace
