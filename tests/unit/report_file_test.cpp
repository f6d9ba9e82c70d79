// The report file, the screens' three places and the addendum file: files built byte by
// byte, read back, moved between resident buffers, expanded memory and the swap file,
// saved, and the stops of the paths that cannot go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "console/keys.h"
#include "console/numbers.h"
#include "console/session_block.h"
#include "engine/expanded_setup.h"
#include "engine/report_file.h"
#include "platform/ems.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Drive C: is a scratch folder with DAT, DEF and ADD; set before the first file call.
const fs::path drive_c = [] {
  fs::path p = fs::temp_directory_path() / ("report_file_test." + std::to_string(getpid()));
  for (const char* d : {"DAT", "DEF", "ADD"}) fs::create_directories(p / d);
  setenv("KAVIR_DRIVE_C", p.c_str(), 1);
  unsetenv("TEMP");
  unsetenv("KAVIR_NEAR_HEAP");
  std::ofstream(p / "keys") << "{Enter}{Enter}{Enter}";
  return p;
}();

SessionBlock test_session;

void set_path(int slot, const char* dir) {
  memcpy(test_session.paths[slot].drive, "C:", 3);
  snprintf(test_session.paths[slot].dir, 64, "%s", dir);
}

Bytes read_host(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_host(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

const FieldDef& field_at(int number) {
  int s = screen_of_field_number(number);
  return form_screens[s].fields[number - screen_first_field(s)];
}

// A value for report field n that fits its width: two base-36 digits of n (one for
// width-1 fields).
std::string value_for(int n, int width) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string v = {digits[n / 36 % 36], digits[n % 36]};
  return v.substr(0, size_t(width < 2 ? 1 : 2));
}

struct Header {
  std::string tag = "FRR:";
  uint8_t version = 5;
  uint16_t person[5] = {11, 12, 13, 14, 15};
  uint8_t menu = 1, section = 'C', page = 2;
  int check_delta = 0;   // added to the right check byte
};

uint8_t sum_of(const Bytes& values) {
  uint8_t sum = 0;
  for (uint8_t b : values) sum = uint8_t(sum + int8_t(b) % 8);
  return sum;
}

// A report file: the 128-byte header, 0x1A, then the values, each with its NUL.
Bytes build_report(const std::vector<std::string>& values, const Header& h = {}) {
  Bytes values_part;
  for (const std::string& v : values) {
    values_part.insert(values_part.end(), v.begin(), v.end());
    values_part.push_back(0);
  }
  Bytes file(128, 0);
  memcpy(file.data(), h.tag.c_str(), h.tag.size() + 1);
  file[6] = h.version;
  for (int i = 0; i < 5; i++) {
    file[8 + 2 * i] = uint8_t(h.person[i]);
    file[9 + 2 * i] = uint8_t(h.person[i] >> 8);
  }
  file[18] = h.menu;
  file[19] = h.section;
  file[20] = h.page;
  memcpy(&file[108], "CARRIED", 7);
  file[125] = 0x34;
  file[126] = 0x12;
  file[127] = uint8_t((sum_of(values_part) % 255 + h.check_delta) & 0xFF);
  file.push_back(0x1A);
  file.insert(file.end(), values_part.begin(), values_part.end());
  return file;
}

std::vector<std::string> distinct_values(void) {
  std::vector<std::string> v;
  for (int n = 0; n < form_field_count; n++) v.push_back(value_for(n, field_at(n).width));
  return v;
}

// Every value of the report, loading screens where needed (the heap budget lifted).
std::vector<std::string> current_values(void) {
  size_t limit = near_heap_limit;
  near_heap_limit = 0;
  std::vector<std::string> v;
  for (int s = 0; s < form_screen_count; s++) {
    EXPECT_EQ(load_screen(s), op_done);
    const FieldDef* f = form_screens[s].fields;
    for (int k = 0; !is_field_end(f[k]); k++) v.push_back(field_value(f[k]));
  }
  near_heap_limit = limit;
  return v;
}

int resident_count(void) {
  int n = 0;
  for (int s = 0; s < form_screen_count; s++) n += load_table[s].resident;
  return n;
}

ReportPosition restored{};
int restore_calls = 0;

struct ReportFile : ::testing::Test {
  fs::path dat = drive_c / "DAT";

  void SetUp() override {
    exit_services.cleanup = [] {};   // a test has no work files to remove
    session = &test_session;
    test_session = SessionBlock{};
    set_path(DATPATH, "\\DAT\\");
    set_path(DEFPATH, "\\DEF\\");
    set_path(ADDPATH, "\\ADD\\");
    memcpy(test_session.ReportExt, "FRR", 4);
    snprintf(test_session.zero_texts[fmt_computed], 8, "%s", "0.00");
    snprintf(report_file_name, sizeof report_file_name, "TEST.FRR");
    restore_calls = 0;
    report_position_services = {[](const ReportPosition& p) { restored = p, restore_calls++; },
                                [](ReportPosition* p) { *p = {0, 0, 0}; }};
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(drive_c))
      if (e.is_regular_file() && e.path().filename() != "keys") fs::remove(e.path());
  }

  void TearDown() override {
    for (int s = 0; s < form_screen_count; s++)
      if (load_table[s].resident) {
        free_field_buffers(load_table[s].fields);
        load_table[s].resident = 0;
      }
    delete_swap_files();
    free_work_files();
    ems_shutdown();
    near_heap_limit = 0;
    current_screen = 0;
    page_screen = -1;
    report_open = 0;
  }

  // The work files with or without expanded memory.
  void start(bool expanded) {
    setenv("KAVIR_EMS_PAGES", expanded ? "64" : "0", 1);
    ems_shutdown();
    init_work_files(0);
    ASSERT_EQ(load_table[0].expanded_handle != -1, expanded);
  }
};

// --- Reading --------------------------------------------------------------------------------

TEST_F(ReportFile, CheckSumCountsEachByteAsASignedRemainder) {
  struct Case { uint8_t byte; int adds; } cases[] = {{0x80, 0}, {0x81, -7}, {0xFF, -1}, {0x41, 1},
                                                     {0x07, 7}, {0x00, 0}};
  for (const Case& c : cases) EXPECT_EQ(check_sum_add(100, c.byte), uint8_t(100 + c.adds)) << int(c.byte);
  EXPECT_EQ(check_byte_of(255), 0);
  EXPECT_EQ(check_byte_of(254), 254);
}

// The save sums many bytes at a time: every byte value, at every offset of a run and
// across the scratch buffer's end, gives the sum of the byte-by-byte rule.
TEST_F(ReportFile, TheStreamSumsEveryByteByTheSameRule) {
  start(false);
  Bytes bytes;
  for (int round = 0; round < 40; round++)
    for (int b = 0; b < 256; b++) bytes.push_back(uint8_t(b * 7 + round));
  for (size_t offset : {size_t(0), size_t(1), size_t(3), size_t(7)})
    for (size_t piece : {size_t(1), size_t(5), size_t(8), size_t(13), size_t(4096), bytes.size()}) {
      ReportStream out;
      stream_into_image(&out, 16);
      out.summing = 1;
      uint8_t expected = 0;
      for (size_t at = offset; at < bytes.size(); at += piece) {
        size_t n = std::min(piece, bytes.size() - at);
        ASSERT_EQ(stream_write(&out, bytes.data() + at, n), 1);
        for (size_t k = at; k < at + n; k++) expected = check_sum_add(expected, bytes[k]);
      }
      ASSERT_EQ(stream_flush(&out), 1);
      EXPECT_EQ(out.sum, expected) << "offset " << offset << ", pieces of " << piece;
      ASSERT_EQ(out.image_size, bytes.size() - offset);
      EXPECT_EQ(memcmp(out.image, bytes.data() + offset, out.image_size), 0);
      free(out.image);
    }
}

TEST_F(ReportFile, ConversionListsInTheCurrentNumbering) {
  auto nodes = [](ConversionNode* list) {
    std::vector<std::pair<int, int>> v;
    for (ConversionNode* n = list; n; n = n->next) v.push_back({n->index, n->count});
    free_conversion_list(list);
    return v;
  };
  using V = std::vector<std::pair<int, int>>;
  EXPECT_EQ(nodes(conversion_list(4, 5, report_conversion_table)),
            (V{{92, 2}, {100, 508}, {662, 4}, {821, 45}}));
  EXPECT_EQ(nodes(conversion_list(3, 5, report_conversion_table)),
            (V{{90, 1}, {92, 2}, {100, 508}, {662, 4}, {692, 129}, {821, 45}}));
  EXPECT_EQ(nodes(conversion_list(1, 2, addendum_conversion_table)), (V{{0, 1}, {17, 3}}));
  for (int old : {0, 2, 5, 6, 255}) EXPECT_EQ(conversion_list(old, 5, report_conversion_table), nullptr);
}

TEST_F(ReportFile, ReadsEveryValueAndTheHeader) {
  init_work_buffers();
  std::vector<std::string> values = distinct_values();
  Bytes file = build_report(values);
  ASSERT_EQ(read_report_bytes(file.data(), file.size()), op_done);
  EXPECT_EQ(check_byte_of(report_check_sum), loaded_header.check);
  EXPECT_EQ(current_values(), values);
  uint16_t appraiser = loaded_header.person[4], carried = loaded_header.carried_value;
  EXPECT_EQ(appraiser, 15);
  EXPECT_EQ(std::string(loaded_header.carried_text), "CARRIED");
  EXPECT_EQ(carried, 0x1234);
}

// Older versions get empty fields where later versions added them; every other value
// moves to its field in the current numbering.
TEST_F(ReportFile, OlderVersionsGetTheirEmptyFieldsAtTheConvertedPositions) {
  struct Case { uint8_t version; std::vector<std::pair<int, int>> added; } cases[] = {
      {4, {{92, 2}, {100, 508}, {662, 4}, {821, 45}}},
      {3, {{90, 1}, {92, 2}, {100, 508}, {662, 4}, {692, 129}, {821, 45}}},
  };
  init_work_buffers();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    std::vector<std::string> old_values, expected;
    for (int n = 0; n < form_field_count; n++) {
      bool added = false;
      for (auto [at, count] : c.added) added |= n >= at && n < at + count;
      if (added) {
        expected.push_back("");
      } else {
        expected.push_back(value_for(int(old_values.size()), field_at(n).width));
        old_values.push_back(expected.back());
      }
    }
    EXPECT_EQ(old_values.size(), c.version == 4 ? 307u : 177u);
    Header h;
    h.version = c.version;
    Bytes file = build_report(old_values, h);
    ASSERT_EQ(read_report_bytes(file.data(), file.size()), op_done);
    EXPECT_EQ(current_values(), expected);
  }
}

TEST_F(ReportFile, OpeningRestoresPersonsAndPositionOnlyWithTheRightCheckByte) {
  init_work_buffers();
  std::vector<std::string> values = distinct_values();
  for (int delta : {0, 1}) {
    SCOPED_TRACE(delta);
    Header h;
    h.check_delta = delta;
    write_host(dat / "TEST.FRR", build_report(values, h));
    restore_calls = 0;
    EXPECT_TRUE(open_report("C:\\DAT\\TEST.FRR"));
    EXPECT_EQ(current_values(), values);   // the values are used either way
    EXPECT_EQ(person_numbers[3], delta ? 0 : 14);
    EXPECT_EQ(restore_calls, delta ? 0 : 1);
    if (!delta) {
      EXPECT_EQ(restored.menu, 1);
      EXPECT_EQ(restored.section, 'C');
      EXPECT_EQ(restored.page, 2);
    }
  }
}

// Another tag, a short header or a version-5 file that ends early: a new report.
TEST_F(ReportFile, WhatCannotBeReadIsANewReport) {
  init_work_buffers();
  Bytes good = build_report(distinct_values());
  Header other;
  other.tag = "XYZ:";
  Bytes cases[] = {build_report(distinct_values(), other), Bytes(good.begin(), good.begin() + 100),
                   Bytes(good.begin(), good.end() - 3), Bytes()};
  for (const Bytes& file : cases) {
    SCOPED_TRACE(file.size());
    write_host(dat / "TEST.FRR", file);
    EXPECT_FALSE(open_report("C:\\DAT\\TEST.FRR"));
    // Kept aside at the first save, unless there is nothing in it to keep.
    EXPECT_EQ(std::string(unreadable_report_kept_path()), file.empty() ? "" : "C:\\DAT\\TEST.~RR");
    EXPECT_EQ(std::string(loaded_header.tag), "FRR:");
    EXPECT_EQ(loaded_header.version, 5);
    uint16_t carried = loaded_header.carried_value;
    EXPECT_EQ(carried, 0);
    std::vector<std::string> v = current_values();
    for (int n = 0; n < form_field_count; n++) {
      const FieldDef& f = field_at(n);
      char zero[1001] = "";
      if (field_type(f) == ft_computed) format_number(0.0, zero, f.width, f.colour, f.type);
      ASSERT_EQ(v[size_t(n)], zero) << n;
    }
  }
}

TEST_F(ReportFile, AnOldVersionThatCannotBeReadStops) {
  Header h;
  h.version = 4;
  Bytes damaged = build_report(std::vector<std::string>(100, "x"), h);   // ends early
  h.version = 2;
  Bytes unknown = build_report(std::vector<std::string>(100, "x"), h);
  for (const Bytes* file : {&damaged, &unknown}) {
    write_host(dat / "TEST.FRR", *file);
    EXPECT_EXIT(
        {
          setenv("KAVIR_KEYS", (drive_c / "keys").c_str(), 1);
          plat_init();
          init_work_buffers();
          static_cast<void>(open_report("C:\\DAT\\TEST.FRR"));   // stops the program
        },
        ::testing::ExitedWithCode(1), "");
  }
}

// --- Values that do not fit --------------------------------------------------------------

TEST_F(ReportFile, TooLongValuesAreCutAndNumbersLoseSpacesOrBecomeAsterisks) {
  FieldDef number{}, text{};
  number.type = ft_number;
  number.width = 4;
  text.type = ft_text;
  text.width = 4;
  struct Case { const FieldDef* f; const char* stored; const char* loaded; } cases[] = {
      {&number, "   12345", "****"}, {&number, "  123", "123"}, {&number, "12", "12"},
      {&text, "abcdefgh", "abcd"},    {&text, "  ab", "  ab"},  {&number, "1234", "1234"},
  };
  for (const Case& c : cases) {
    char out[8];
    cut_value(out, c.stored, *c.f);
    EXPECT_STREQ(out, c.loaded) << c.stored;
  }
  // The same through the report file: the grid's room count is a 4-character number.
  init_work_buffers();
  int room_count = screen_first_field(scr_sf_grid_1) + 12;
  ASSERT_EQ(field_type(field_at(room_count)), ft_number);
  ASSERT_EQ(int(field_at(room_count).width), 4);
  std::vector<std::string> values = distinct_values();
  values[size_t(room_count)] = "   12345";
  values[size_t(room_count + 29)] = "  123";
  Bytes file = build_report(values);
  ASSERT_EQ(read_report_bytes(file.data(), file.size()), op_done);
  std::vector<std::string> v = current_values();
  EXPECT_EQ(v[size_t(room_count)], "****");
  EXPECT_EQ(v[size_t(room_count + 29)], "123");
}

// --- Screens between their places ----------------------------------------------------------

struct Screens : ReportFile, ::testing::WithParamInterface<bool> {};

TEST_P(Screens, ValuesSurviveEveryMove) {
  start(GetParam());
  std::vector<std::string> values = distinct_values();
  Bytes file = build_report(values);
  ASSERT_EQ(read_report_bytes(file.data(), file.size()), op_done);
  EXPECT_EQ(resident_count(), form_screen_count);
  unload_all_screens();
  EXPECT_EQ(resident_count(), 0);
  EXPECT_EQ(current_values(), values);

  // A heap too small for all screens: reading sends the rest to their places at once.
  unload_all_screens();
  near_heap_limit = 6000;
  ASSERT_EQ(read_report_bytes(file.data(), file.size()), op_done);
  EXPECT_GT(resident_count(), 0);
  EXPECT_LT(resident_count(), form_screen_count);
  // Saving writes every screen from wherever it is: the same bytes come out.
  write_host(dat / "TEST.FRR", Bytes());
  ASSERT_EQ(save_report("C:\\DAT\\TEST.FRR", 0), op_done);
  Bytes saved = read_host(dat / "TEST.FRR");
  ASSERT_EQ(saved.size(), file.size());
  EXPECT_TRUE(std::equal(saved.begin() + 127, saved.end(), file.begin() + 127));
  EXPECT_EQ(current_values(), values);

  // A new report's initial values in all three places.
  unload_all_screens();
  near_heap_limit = 6000;
  init_all_screens();
  EXPECT_LT(resident_count(), form_screen_count);
  std::vector<std::string> v = current_values();
  int computed = screen_first_field(scr_sf_grid_1);
  while (field_type(field_at(computed)) != ft_computed) computed++;
  const FieldDef& f = field_at(computed);
  char zero[80];
  format_number(0.0, zero, f.width, f.colour, f.type);
  EXPECT_NE(std::string(zero).find("0.00"), std::string::npos);
  EXPECT_EQ(v[size_t(computed)], zero);
  EXPECT_EQ(v[0], "");
}

TEST_P(Screens, MakeRoomEvictsRoundRobinAndSparesTheProtectedAndNeeded) {
  start(GetParam());
  init_all_screens();
  uint8_t needed[] = {3 + 1, 0};
  current_screen = 0;
  // Screen 1 is next after the remembered position, but it is protected; 3 is needed.
  EXPECT_EQ(make_room(needed, 1), 1);
  EXPECT_FALSE(load_table[2].resident);
  EXPECT_EQ(current_screen, 3);
  EXPECT_EQ(make_room(needed, 1), 1);
  EXPECT_FALSE(load_table[4].resident);
  EXPECT_TRUE(load_table[1].resident && load_table[3].resident);

  // Only the protected and needed screens left: everything goes out, the protected
  // screen comes back.
  for (int s = 0; s < form_screen_count; s++) {
    if (s == 1 || s == 3) continue;
    ASSERT_EQ(unload_screen(s), op_done);
  }
  EXPECT_EQ(make_room(needed, 1), 1);
  EXPECT_EQ(resident_count(), 1);
  EXPECT_TRUE(load_table[1].resident);
}

TEST_P(Screens, EnsureScreensMakesRoomUntilTheListIsResident) {
  start(GetParam());
  init_all_screens();
  unload_all_screens();
  // Room for about the two largest grid screens at once.
  near_heap_limit = screen_expanded_size(scr_mf_grid_3) + screen_expanded_size(scr_sf_grid_1);
  uint8_t first[] = {scr_sf_grid_1 + 1, scr_mf_grid_3 + 1, 0};
  ensure_screens(first);
  EXPECT_TRUE(load_table[scr_sf_grid_1].resident && load_table[scr_mf_grid_3].resident);
  uint8_t second[] = {scr_sf_grid_2 + 1, scr_mf_grid_1 + 1, 0};
  ensure_screens(second);
  EXPECT_TRUE(load_table[scr_sf_grid_2].resident && load_table[scr_mf_grid_1].resident);
  EXPECT_LE(near_heap_used(), near_heap_limit);
}

INSTANTIATE_TEST_SUITE_P(Places, Screens, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Expanded" : "SwapFile"; });

TEST_F(ReportFile, ExpandedScreensFitTheWindow) {
  start(true);
  EXPECT_EQ(group_end_offset, 0xFFFF);
  uint8_t* end = load_table[form_screen_count - 1].expanded_address +
                 screen_expanded_size(form_screen_count - 1);
  EXPECT_LE(end - expanded_frame, 0xFFFF);
  EXPECT_EQ(load_table[0].expanded_address, expanded_frame);
  // Too few pages for both kinds: the screens get theirs, the addenda the far heap.
  TearDown();
  setenv("KAVIR_EMS_PAGES", "5", 1);
  ems_shutdown();
  init_work_files(0);
  EXPECT_NE(load_table[0].expanded_handle, -1);
  EXPECT_EQ(addendum_sections[0].expanded_handle, -1);
  EXPECT_NE(pool_block, nullptr);
}

TEST_F(ReportFile, StopsWhenScreensCannotBeKept) {
  setenv("KAVIR_KEYS", (drive_c / "keys").c_str(), 1);
  static const uint8_t needed[] = {scr_sf_grid_1 + 1, 0};
  // No room even for the protected screen.
  EXPECT_EXIT(
      {
        plat_init();
        start(false);
        near_heap_limit = 10;
        ensure_screens(needed);
      },
      ::testing::ExitedWithCode(1), "");
  // The swap file gone while a screen is loaded.
  EXPECT_EXIT(
      {
        plat_init();
        start(false);
        init_all_screens();
        if (unload_screen(5) != op_done) std::exit(0);   // not the case under test
        delete_swap_files();
        static_cast<void>(load_screen(5));   // stops the program
      },
      ::testing::ExitedWithCode(1), "");
}

// --- The scratch area -----------------------------------------------------------------------

TEST_F(ReportFile, GetBufIsAStackOverTheScratchArea) {
  init_work_buffers();
  char* a = get_buf(1000);
  char* b = get_buf(96);
  EXPECT_EQ(b, a + 1000);
  EXPECT_EQ(b[0], 0);
  release_buf(b + 96);          // at the top: nothing
  release_buf(a - 1);           // outside: nothing
  EXPECT_EQ(scratch_free(), size_t(scratch_size - 1096));
  release_buf(b);
  EXPECT_EQ(scratch_free(), size_t(scratch_size - 1000));
  EXPECT_NE(get_buf(scratch_size - 1000), nullptr);   // exactly what is left
  reset_buf();
  EXPECT_EQ(scratch_free(), size_t(scratch_size));
  setenv("KAVIR_KEYS", (drive_c / "keys").c_str(), 1);
  EXPECT_EXIT(
      {
        plat_init();
        get_buf(scratch_size);
        get_buf(1);
      },
      ::testing::ExitedWithCode(8), "");
}

// --- Saving ------------------------------------------------------------------------------------

TEST_F(ReportFile, SaveWritesTheHeaderAndValuesAndKeepsABackup) {
  start(true);
  std::vector<std::string> values = distinct_values();
  Bytes old_file = build_report(values);
  write_host(dat / "TEST.FRR", old_file);
  ASSERT_TRUE(open_report("C:\\DAT\\TEST.FRR"));
  char* v = field_value(form_screens[0].fields[0]);
  strcpy(v, "NEW");
  values[0] = "NEW";
  snprintf(print_stateline, sizeof print_stateline, "%s", "C1~X");
  report_position_services.current = [](ReportPosition* p) { *p = {1, 'E', 3}; };
  test_session.KeepBackup = 1;
  ASSERT_EQ(save_report_with_backup("C:\\DAT\\TEST.FRR", 1), op_done);
  print_stateline[0] = 0;

  Header h;
  h.section = 'E';
  h.page = 3;
  Bytes expected = build_report(values, h);
  memcpy(&expected[33], "C1~X", 5);
  EXPECT_EQ(read_host(dat / "TEST.FRR"), expected);
  EXPECT_EQ(read_host(dat / "TEST.FRK"), old_file);
  EXPECT_FALSE(fs::exists(dat / "TEST.$RR"));
  EXPECT_FALSE(fs::exists(dat / "TEST.$RK"));
  EXPECT_EQ(resident_count(), 0);   // a final save lets the buffers go
  EXPECT_EQ(current_values(), values);
}

// A save that would write the bytes the file holds writes nothing; one that would not is
// written, wherever in the file the difference lies, and also when the file was changed
// behind the program's back after it last wrote it.
TEST_F(ReportFile, ASaveWritesOnlyWhenTheFileDiffersFromTheReport) {
  start(false);
  const fs::path file = dat / "TEST.FRR";
  std::vector<std::string> values = distinct_values();
  for (int n = 0; n < form_field_count; n++) values[size_t(n)].resize(field_at(n).width, '7');
  Bytes old_file = build_report(values);
  ASSERT_GT(old_file.size(), 3u * 4096);   // several pieces of the I/O buffer
  write_host(file, old_file);
  auto inode = [&] {
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  ASSERT_TRUE(open_report("C:\\DAT\\TEST.FRR"));
  ASSERT_EQ(save_report("C:\\DAT\\TEST.FRR", 0), op_done);   // the report as this program writes it
  Bytes saved = read_host(file);
  ASSERT_EQ(saved.size(), old_file.size());
  ino_t first = inode();
  ASSERT_EQ(save_report("C:\\DAT\\TEST.FRR", 0), op_done);
  EXPECT_EQ(inode(), first) << "the same bytes were written again";
  EXPECT_EQ(read_host(file), saved);
  struct Change { size_t at; const char* where; } changes[] = {
      {saved.size() - 2, "in the last piece"}, {5000, "in the second piece"}, {127, "the check byte"}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.where);
    Bytes changed = saved;
    changed[c.at] ^= 0x01;
    fs::remove(file);
    write_host(file, changed);   // a new file: its state is not the one last seen
    ino_t before = inode();
    ASSERT_EQ(save_report("C:\\DAT\\TEST.FRR", 0), op_done);
    EXPECT_NE(inode(), before) << "the changed file was left as it was";
    EXPECT_EQ(read_host(file), saved);
  }
  fs::remove(file);
  write_host(file, saved);   // the same bytes in a new file: nothing to write
  ino_t same = inode();
  ASSERT_EQ(save_report("C:\\DAT\\TEST.FRR", 0), op_done);
  EXPECT_EQ(inode(), same);
  EXPECT_EQ(read_host(file), saved);
}

TEST_F(ReportFile, AFailedSaveLeavesTheOldReport) {
  start(false);
  Bytes old_file = build_report(distinct_values());
  write_host(dat / "TEST.FRR", old_file);
  ASSERT_TRUE(open_report("C:\\DAT\\TEST.FRR"));
  fs::create_directory(dat / "TEST.$RR");   // the temporary file cannot be created
  EXPECT_EQ(save_report("C:\\DAT\\TEST.FRR", 1), op_failed);
  EXPECT_EQ(read_host(dat / "TEST.FRR"), old_file);
  fs::remove(dat / "TEST.$RR");
  EXPECT_EQ(save_report("C:\\DAT\\TEST.FRR", 0), op_done);   // the values were all kept
  Bytes saved = read_host(dat / "TEST.FRR");
  ASSERT_EQ(saved.size(), old_file.size());
  EXPECT_TRUE(std::equal(saved.begin() + 127, saved.end(), old_file.begin() + 127));
}

// --- Work files ---------------------------------------------------------------------------------

TEST_F(ReportFile, SwapFilesGoToTempOrBesideTheReport) {
  fs::create_directories(drive_c / "TMP");
  setenv("TEMP", "  C:\\TMP  ", 1);
  start(false);
  EXPECT_STREQ(screen_swap_path, "C:\\TMP\\TEST.S$$");
  uint32_t total = 0;
  for (int s = 0; s < form_screen_count; s++) total += screen_swap_size(s);
  EXPECT_EQ(fs::file_size(drive_c / "TMP" / "TEST.S$$"), total);
  EXPECT_EQ(fs::file_size(drive_c / "TMP" / "TEST.A$$"), 2u * 32768u);
  TearDown();
  EXPECT_FALSE(fs::exists(drive_c / "TMP" / "TEST.S$$"));
  setenv("TEMP", "Q:\\NOWHERE", 1);   // not usable: beside the report, silently
  start(false);
  EXPECT_TRUE(fs::exists(dat / "TEST.S$$"));
  EXPECT_TRUE(fs::exists(dat / "TEST.A$$"));
  unsetenv("TEMP");
}

// --- Addenda -----------------------------------------------------------------------------------

struct Addenda : ReportFile, ::testing::WithParamInterface<bool> {
  // Replaces a section's lines with the given texts, one paragraph each.
  void set_text(int section, const std::vector<std::string>& lines) {
    make_addenda_resident(section);
    AddendumSection& sec = addendum_sections[section];
    for (int k = pool_line(sec.first_line).next; k != -1;) {   // one line left
      int next = pool_line(k).next;
      free_line(k);
      k = next;
    }
    pool_line(sec.first_line).next = -1;
    int previous = -1;
    int k = sec.first_line;
    for (size_t i = 0; i < lines.size(); i++) {
      if (i > 0) {
        k = alloc_line(section);
        ASSERT_GE(k, 0);
        pool_line(k).previous = int16_t(previous);
        pool_line(previous).next = int16_t(k);
      }
      snprintf(pool_line(k).text, 80, "%s", lines[i].c_str());
      pool_line(k).flags = line_paragraph_end;
      previous = k;
    }
  }

  std::vector<std::string> text_of(int section) {
    make_addenda_resident(section);
    std::vector<std::string> v;
    for (int k = addendum_sections[section].first_line; k != -1; k = pool_line(k).next)
      v.push_back(pool_line(k).text);
    return v;
  }
};

TEST_P(Addenda, SavedAndLoadedBackSectionBySection) {
  start(GetParam());
  load_addenda(0, -1, nullptr);
  set_text(1, {"first line", "second line"});
  set_text(12, {"in the second group"});
  ASSERT_EQ(save_addenda(), op_done);
  Bytes file = read_host(drive_c / "ADD" / "TEST.FRA");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file[0], 2);
  // Section 0 has no text: the empty record.
  EXPECT_EQ(Bytes(file.begin() + 1, file.begin() + 9), (Bytes{7, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
  EXPECT_FALSE(fs::exists(drive_c / "ADD" / "TEST.$RA"));

  TearDown();
  start(GetParam());
  load_addenda(0, -1, nullptr);
  EXPECT_EQ(text_of(1), (std::vector<std::string>{"first line", "second line"}));
  EXPECT_EQ(text_of(12), (std::vector<std::string>{"in the second group"}));
  EXPECT_EQ(text_of(2), (std::vector<std::string>{""}));
  // With no text left the file goes.
  set_text(1, {""});
  set_text(12, {""});
  ASSERT_EQ(save_addenda(), op_done);
  EXPECT_FALSE(fs::exists(drive_c / "ADD" / "TEST.FRA"));
}

TEST_P(Addenda, TheDefaultsAreTheBaseForSectionsStoredEmpty) {
  start(GetParam());
  snprintf(report_file_name, sizeof report_file_name, "DEFAULTS.FRR");
  load_addenda(0, -1, nullptr);
  set_text(3, {"default three"});
  set_text(4, {"default four"});
  ASSERT_EQ(save_addenda(), op_done);
  ASSERT_TRUE(fs::exists(drive_c / "DEF" / "DEFAULTS.FRA"));
  EXPECT_TRUE(defaults_addenda_exist());

  TearDown();
  start(GetParam());
  snprintf(report_file_name, sizeof report_file_name, "TEST.FRR");
  load_addenda(0, -1, nullptr);
  set_text(4, {"own four"});
  ASSERT_EQ(save_addenda(), op_done);   // section 3 holds only defaults text: stored empty

  TearDown();
  start(GetParam());
  load_addenda(0, -1, nullptr);
  EXPECT_EQ(text_of(3), (std::vector<std::string>{"default three"}));
  EXPECT_EQ(pool_line(addendum_sections[3].first_line).flags & 0x0A, 0x0A);
  EXPECT_EQ(text_of(4), (std::vector<std::string>{"own four"}));
  EXPECT_EQ(first_text_line(3, 1), -1);
}

INSTANTIATE_TEST_SUITE_P(Places, Addenda, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Expanded" : "SwapFile"; });

TEST_F(ReportFile, AVersion1AddendumFileGetsTheNewSections) {
  start(true);
  // Version 1 had 16 sections: its section 0 is today's 1, its 15 today's 16.
  Bytes file = {1};
  for (int i = 0; i < 16; i++) {
    std::string text = "old " + std::to_string(i);
    file.push_back(uint8_t(text.size() + 7));
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF}) file.push_back(b);
    file.insert(file.end(), text.begin(), text.end());
    for (uint8_t b : {0, 1, 0}) file.push_back(b);
  }
  write_host(drive_c / "ADD" / "TEST.FRA", file);
  load_addenda(0, -1, nullptr);
  for (int i = 0; i < 20; i++) {
    make_addenda_resident(i);
    std::string first = pool_line(addendum_sections[i].first_line).text;
    bool added = i == 0 || i >= 17;
    EXPECT_EQ(first, added ? "" : "old " + std::to_string(i - 1)) << i;
  }
}

TEST_F(ReportFile, AllocLineFindsEachFreeLineOnce) {
  start(false);
  reset_line_pool();
  make_addenda_resident(0);
  int taken = 0;
  std::vector<bool> seen(line_pool_size);
  int previous = addendum_sections[0].first_line;
  for (;;) {
    int k = alloc_line(0);
    if (k < 0) break;
    ASSERT_FALSE(seen[size_t(k)]);
    seen[size_t(k)] = true;
    pool_line(k).previous = int16_t(previous);   // in use from now on
    pool_line(previous).next = int16_t(k);
    previous = k;
    taken++;
  }
  // Every line but the ten sections' first lines.
  EXPECT_EQ(taken, line_pool_size - 10);
  EXPECT_EQ(alloc_line(0), -1);
}

}  // namespace
