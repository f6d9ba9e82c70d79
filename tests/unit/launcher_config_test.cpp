// The launcher's configuration file: defaults, every setting landing at its session
// block offset, errors naming file and line, and the misc data block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// The launcher is a program, not a library: its configuration and installation code is
// compiled in here.
#include "launcher/config.cpp"
#include "launcher/install.cpp"

namespace {

// Viewing the area as raw bytes lets the tests check the stored layout itself: a field that moved
// would go unnoticed through member access but fails here.
const uint8_t* bytes(const LauncherArea& a) { return reinterpret_cast<const uint8_t*>(&a); }
// The session block begins 254 bytes into the area, straight after the bytes 0xAA and 0xAB at 252
// and 253. Offsets used with block() and text_at() count from here, while those used with bytes()
// count from the start of the area.
const uint8_t* block(const LauncherArea& a) { return bytes(a) + 254; }
// Copies up to the first NUL, so the offset must be the start of a terminated field. Text that
// filled its field without a terminator would run on into the next one and fail the comparison.
std::string text_at(const LauncherArea& a, int offset) {
  return reinterpret_cast<const char*>(block(a) + offset);
}

// Lays the text over the defaults, so a test names just the settings it cares about and an empty
// text gives the default area. EXPECT_TRUE does not stop on a failed parse: the area is still
// built, and the checks that follow may fail as well.
LauncherArea area_of(const char* text, int video_mode = 3) {
  LauncherConfig cfg;
  default_config(&cfg);
  std::string error;
  EXPECT_TRUE(parse_config(text, "t.cfg", &cfg, &error)) << error;
  LauncherArea a;
  build_area(cfg, video_mode, &a);
  return a;
}

// Counterpart of area_of for text that must be refused. If the text is accepted after all, the
// failure is recorded and the caller still gets a string to compare.
std::string error_of(const char* text) {
  LauncherConfig cfg;
  default_config(&cfg);
  std::string error;
  EXPECT_FALSE(parse_config(text, "t.cfg", &cfg, &error)) << text;
  return error;
}

TEST(LauncherConfig, DefaultTextParsesAndGivesAWorkingSession) {
  // The configuration starts zeroed, without default_config, so the default text has to parse with
  // no values set beforehand.
  LauncherConfig cfg{};
  std::string error;
  ASSERT_TRUE(parse_config(default_config_text(), "default", &cfg, &error)) << error;
  // This area comes from default_config with nothing laid over it, not from the text parsed above.
  LauncherArea a = area_of("");
  EXPECT_EQ(bytes(a)[0], 0);
  EXPECT_EQ(bytes(a)[126], 0);
  EXPECT_EQ(bytes(a)[252], 0xAA);
  EXPECT_EQ(bytes(a)[253], 0xAB);
  // A path slot takes 67 bytes: 3 for the drive with its NUL and 64 for the directory with its
  // NUL. Slot n therefore starts at 1 + 67 * n, which puts the second at 68 and the eleventh at
  // 671.
  EXPECT_EQ(text_at(a, 1), "C:");
  EXPECT_EQ(text_at(a, 4), "\\KAVIR\\MAS\\");
  // The drive is stored as the text "0:" and not as a letter; the loop at the end of this test
  // shows that slot_dos_path turns it into C:.
  EXPECT_EQ(text_at(a, 68), "0:");
  EXPECT_EQ(text_at(a, 71), "\\KAVIR\\DAT\\");
  EXPECT_EQ(text_at(a, 671 + 3), "\\KAVIR\\ARC\\");
  EXPECT_EQ(text_at(a, 819), "FRR");
  // A program entry takes 101 bytes: 3 for the drive, 64 for the directory and 34 for the file
  // name. The entry at 924 has its name at 991, and the next entry starts at 1025 with its name at
  // 1092.
  EXPECT_EQ(text_at(a, 924), "P:");
  EXPECT_EQ(text_at(a, 927), "\\");
  EXPECT_EQ(text_at(a, 991), "FORMEDIT.EXE");
  EXPECT_EQ(text_at(a, 1092), "FORMPRINT.EXE");
  // The mask 0x05 covers bits 0 and 2, and either one set is enough to pass.
  EXPECT_NE(block(a)[1508] & 0x05, 0);          // formedit may run
  // An abbreviation is stored as its key character directly followed by its text, so key "A" with
  // the text "Average" reads as one string.
  EXPECT_EQ(text_at(a, 1243), "AAverage");
  EXPECT_EQ(text_at(a, 1431), "0");
  // Every slot resolves to a full DOS directory on the master's drive.
  for (int slot = 0; slot < path_slot_count; slot++)
    EXPECT_EQ(slot_dos_path(a.session, slot).substr(0, 9), "C:\\KAVIR\\") << slot;
}

TEST(LauncherConfig, MiscDataBlockIsWhatFormprintChecks) {
  LauncherArea a = area_of("[misc]\nsize = 300\nfirst_byte = 7\n");
  // The misc data sits 1536 bytes into the session block: the marker with its NUL, a two-byte
  // size, that many data bytes, then ":END:" with its NUL.
  const uint8_t* m = block(a) + 1536;
  ASSERT_STREQ(reinterpret_cast<const char*>(m), ":VORK:022792");
  // The marker has 12 characters and a NUL, so the size field begins at 13. It is stored low byte
  // first: 300 is 0x012C, which gives 0x2C at 13 and 0x01 at 14. The data starts at 15 and ":END:"
  // at 315.
  int at = 13;
  EXPECT_EQ(m[at] | m[at + 1] << 8, 300);
  EXPECT_EQ(m[at + 2], 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(m + at + 2 + 300), ":END:");
  EXPECT_EQ(m[at + 2 + 300 + 5], 0);

  // The result is the number of bytes used, or 0 when the block does not fit. With an 8-byte
  // marker, 20 data bytes need 36 of the 40 available, while 30 would need 46. The lower limit of
  // 212 on the size setting belongs to the parser, as build_misc_data takes 20 here.
  uint8_t small[40];
  EXPECT_EQ(build_misc_data(":VORK:1", 20, 0, small, 40), 8 + 2 + 20 + 6);
  EXPECT_EQ(build_misc_data(":VORK:1", 30, 0, small, 40), 0);   // does not fit
}

// Each setting lands at its session block offset with its stored form.
TEST(LauncherConfig, SettingsLandAtTheirOffsets) {
  // The size is given explicitly because many expected values hold NUL bytes, where a string
  // comparison would stop early.
  struct Case { const char* text; int offset; const char* expected; int size; };
  // Several stored forms differ from what is typed. The print offset 3 becomes 0x30, in the high
  // nibble; the zero texts of screen n and print n share 16 bytes, 8 for each; abbreviation slot n
  // starts at 1243 + 15 * (n - 1); and a path given as ". ." is stored as empty strings. The
  // literal "0:\0" "0:" is split on purpose, since "\00" would be read as a single octal escape
  // and lose a character.
  const Case cases[] = {
    {"[options]\nstartup_on_exit = 0", 818, "\x00", 1},
    {"[options]\nreport_ext = frx", 819, "FRX", 4},
    {"[options]\nkeep_backup = no", 1423, "\x00", 1},
    {"[options]\ncarry_forward = 2", 1429, "\x02", 1},
    {"[options]\nprint_offset_lines = 3", 1430, "\x30", 1},
    {"[options]\ninsert_mode = off", 1495, "\x00", 1},
    {"[options]\nauto_save_interval = 255", 1496, "\xFF", 1},
    {"[options]\nupper_case = yes", 1499, "\x01", 1},
    {"[options]\nexplicit_sign = 0", 1500, "\x00", 1},
    {"[options]\nuser_rights = 0x04", 1508, "\x04", 1},
    {"[options]\nfield_overflow = 0", 1510, "\x00", 1},
    {"[options]\naddendum_import = 1", 1511, "\x01", 1},
    {"[options]\ncomparables_as_child = true", 1513, "\x01", 1},
    {"[adjustment_limits]\ngross = 30\nnet = 20\nsingle = 100", 1426, "\x1E\x14\x64", 3},
    {"[zero_texts]\nscreen2 = \"  -0- \"\nprint2 = nil", 1431 + 32, "  -0- \0\0nil\0\0\0\0\0", 16},
    {"[abbreviations]\nslot12 = X  Extra Large", 1243 + 11 * 15, "XExtra Large\0", 13},
    {"[abbreviations]\nslot1 = \"\"", 1243, "\0\0", 2},
    {"[paths]\nDATPATH = d: \\reports\\", 68, "D:\0\\REPORTS\\", 13},
    {"[paths]\nDOCPATH = . .", 202, "\0\0\0\0", 4},
    {"[paths]\nMASPATH = E: \\\nPIMPATH = 0: 0:", 269, "0:\0" "0:", 5},
    {"[programs]\nprint_program = . PRINT\\ fp.exe", 1025 + 3, "PRINT\\", 7},
    {"paths.ARCPATH = C: \\OLD\\   # section given in the key", 671 + 3, "\\OLD\\", 6},
  };
  for (const Case& c : cases) {
    // A fresh area per case keeps one setting from hiding or causing a difference in the next.
    LauncherArea a = area_of(c.text);
    EXPECT_EQ(std::memcmp(block(a) + c.offset, c.expected, c.size), 0) << c.text;
  }
}

// The sixteen attribute bytes lie at 1227 to 1242, just before the abbreviations. The two tables
// differ at every index probed here, so one byte tells which of them was stored.
TEST(LauncherConfig, ColourSchemeFollowsTheSettingAndTheVideoMode) {
  const char* tables =
      "[colours]\ncolour = 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n"
      "mono = 07 07 07 07 07 07 07 07 70 70 70 70 70 70 70 70\n";
  // With no scheme given, the video mode decides: mode 3 takes the colour table, whose index 9 is
  // 0x19, and mode 7 takes the mono table, whose index 9 is 0x70.
  std::string auto_text = tables;
  EXPECT_EQ(block(area_of(auto_text.c_str(), 3))[1227 + 9], 0x19);
  EXPECT_EQ(block(area_of(auto_text.c_str(), 7))[1227 + 9], 0x70);
  // The tables end inside [colours], so the appended line still belongs to that section. A named
  // scheme overrides the video mode, which is why mono is tried with mode 3 and colour with mode
  // 7.
  std::string mono = auto_text + "scheme = mono\n";
  EXPECT_EQ(block(area_of(mono.c_str(), 3))[1227 + 0], 0x07);
  std::string colour = auto_text + "scheme = colour\n";
  EXPECT_EQ(block(area_of(colour.c_str(), 7))[1227 + 15], 0x1F);
}

TEST(LauncherConfig, DrivesDevicesAndMemoryAreKept) {
  LauncherConfig cfg;
  default_config(&cfg);
  std::string error;
  // Drive letters are given in lower case here and are expected back in upper case, both in the
  // drive list and in the remote drives.
  ASSERT_TRUE(parse_config("[drives]\nd = /srv/share\nP = \"\"\nremote = df\n"
                           "[devices]\nPRN = \"|lp -d office\"\n[memory]\nems_pages = 0\n",
                           "t.cfg", &cfg, &error)) << error;
  bool have_d = false, have_p = false;
  for (const DriveSetting& d : cfg.drives) {
    have_d |= d.letter == 'D' && d.host == "/srv/share";
    have_p |= d.letter == 'P';
  }
  EXPECT_TRUE(have_d);
  EXPECT_FALSE(have_p);   // an empty value unmaps the drive
  EXPECT_EQ(cfg.remote_drives, "DF");
  EXPECT_EQ(cfg.ems_pages, 0);
  // Counting the entries shows that a configured device replaces the default of the same name; a
  // second PRN entry would leave it open which target applies.
  int prn = 0;
  for (const DeviceSetting& d : cfg.devices)
    if (d.name == "PRN") { prn++; EXPECT_EQ(d.target, "|lp -d office"); }
  EXPECT_EQ(prn, 1);
}

// Every error names the file and the line, and says what is wrong.
TEST(LauncherConfig, ErrorsNameFileLineAndProblem) {
  // The expected text is the beginning of the message, so a case may leave out the tail, such as
  // an upper limit computed elsewhere.
  struct Case { const char* text; const char* expected; };
  const Case cases[] = {
    {"[options]\n\ncarry_forward = 3", "t.cfg:3: carry_forward: must be a number from 0 to 2"},
    {"[adjustment_limits]\ngross = 101", "t.cfg:2: gross: must be a number from 0 to 100"},
    {"[options]\nuser_rights = 256", "t.cfg:2: user_rights: must be a number from 0 to 255"},
    {"[options]\nauto_save_interval = -1", "t.cfg:2: auto_save_interval: must be a number"},
    {"[options]\nkeep_backup = maybe", "t.cfg:2: keep_backup: must be 0 or 1"},
    {"[options]\nprint_offset_lines = 16", "t.cfg:2: print_offset_lines: must be a number from 0 to 15"},
    {"[options]\nreport_ext = FR", "t.cfg:2: report_ext: must be three letters"},
    {"[options]\nreport_ext = F.R", "t.cfg:2: report_ext: must be three letters"},
    {"[options]\nfoo = 1", "t.cfg:2: unknown setting \"foo\" in [options]"},
    {"# a comment\n[nothing]", "t.cfg:2: unknown section [nothing]"},
    {"[options\n", "t.cfg:1: a section is written [name]"},
    {"keep_backup = 1", "t.cfg:1: setting \"keep_backup\" outside a section"},
    {"[options]\nkeep_backup", "t.cfg:2: \"key = value\" expected"},
    {"[options]\nkeep_backup = 1\nKEEP_BACKUP = 0", "t.cfg:3: KEEP_BACKUP is set twice (first on line 2)"},
    {"[paths]\nDATPATH = C: \\DAT", "t.cfg:2: DATPATH: directory must end with a backslash"},
    {"[paths]\nDATPATH = C:\\DAT\\", "t.cfg:2: DATPATH: drive and directory expected"},
    {"[paths]\nDATPATH = CC: \\DAT\\", "t.cfg:2: DATPATH: drive must be"},
    {"[paths]\nDATPATH = C: \\A\\\\B\\", "t.cfg:2: DATPATH: empty directory name"},
    {"[paths]\nDATPATH = C: \\A*\\", "t.cfg:2: DATPATH: directory holds a character"},
    {"[paths]\nMASPATH = 0: \\M\\", "t.cfg:2: MASPATH: drive must be a letter and a colon or \".\""},
    {"[paths]\nDATPATH = C: \\0123456789\\0123456789\\0123456789\\0123456789\\0123456789\\0123456789\\",
     "t.cfg:2: DATPATH: directory longer than 63 characters"},
    {"[programs]\nthis_program = 0: \\ FORMEDIT.EXE", "t.cfg:2: this_program: drive must be a letter"},
    {"[programs]\nthis_program = P: 0: FORMEDIT.EXE", "t.cfg:2: this_program: directory must end"},
    {"[programs]\nprint_program = P: \\ \"\"", "t.cfg:2: print_program: a program file is needed"},
    {"[programs]\nprint_program = P: \\", "t.cfg:2: print_program: drive, directory and program file expected"},
    {"[zero_texts]\nscreen0 = 12345678", "t.cfg:2: screen0: at most 7 characters"},
    {"[zero_texts]\nprint1 = \"open", "t.cfg:2: print1: missing closing quote"},
    {"[abbreviations]\nslot3 = A Abcdefghijklmn", "t.cfg:2: slot3: text longer than 13 characters"},
    {"[abbreviations]\nslot3 = Average", "t.cfg:2: slot3: a key character, a space and the text"},
    {"[abbreviations]\nslot3 = = Same", "t.cfg:2: slot3: \"=\" is the copy shortcut"},
    {"[abbreviations]\nslot13 = A Average", "t.cfg:2: unknown setting \"slot13\""},
    {"[colours]\ncolour = 1F 1F", "t.cfg:2: colour: sixteen hex attribute bytes expected"},
    {"[colours]\nmono = 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 G7", "t.cfg:2: mono: not a hex attribute byte: G7"},
    {"[colours]\nscheme = grey", "t.cfg:2: scheme: must be auto, colour or mono"},
    {"[misc]\nmarker = VORK:1", "t.cfg:2: marker: must begin \":VORK:\""},
    {"[misc]\nmarker = :VORK:01234567890123456789012", "t.cfg:2: marker: must begin \":VORK:\" and be at most 28"},
    {"[misc]\nsize = 211", "t.cfg:2: size: must be a number from 212 to"},
    {"[misc]\nsize = 5000", "t.cfg:2: size: must be a number from 212 to"},
    {"[drives]\nremote = D1", "t.cfg:2: remote: drive letters expected"},
    {"[devices]\nLPT9 = x", "t.cfg:2: unknown setting \"LPT9\" in [devices]"},
    {"[memory]\nems_pages = 4096", "t.cfg:2: ems_pages: must be a number of pages"},
  };
  for (const Case& c : cases) {
    std::string error = error_of(c.text);
    // Comparing over the expected length makes this a prefix check; a message shorter than that
    // counts as different.
    EXPECT_EQ(error.compare(0, std::strlen(c.expected), c.expected), 0)
        << "text: " << c.text << "\nerror: " << error;
  }
}

TEST(LauncherConfig, ARejectedValueIsNotStored) {
  LauncherConfig cfg;
  default_config(&cfg);
  std::string error;
  EXPECT_FALSE(parse_config("[options]\ncarry_forward = 9\n", "t.cfg", &cfg, &error));
  // The default is 1 and the highest accepted value is 2, so finding 1 shows that the 9 was
  // neither stored nor cut down to the limit.
  EXPECT_EQ(cfg.session.carry_forward_mode, 1);
}

TEST(LauncherConfig, CommentsAndQuotes) {
  // Also covers a comment after a section header, an indented key, an equals sign without spaces
  // and a CR before the line end, which must not become part of the value.
  LauncherArea a = area_of("[zero_texts]   # the zero texts\n"
                           "screen3 = \"#1\"  # a '#' inside quotes is text\n"
                           "  print3=x\r\n");
  // Entry 3 starts 3 * 16 = 48 bytes into the zero texts; its screen text comes first and its
  // print text 8 bytes later.
  EXPECT_EQ(text_at(a, 1431 + 48), "#1");
  EXPECT_EQ(text_at(a, 1439 + 48), "x");
}

// A scratch installation folder, removed afterwards; no KAVIR_ variable of the test's
// own environment leaks in.
struct Installation : ::testing::Test {
  fs::path home;
  void SetUp() override {
    // mkdtemp writes the generated name into this buffer, so it has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/kavir-install-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home = tmpl;
    for (const char* v : {"KAVIR_DRIVE_C", "KAVIR_DRIVE_D", "KAVIR_DEV_PRN", "KAVIR_DATA_DIR",
                          "KAVIR_EMS_PAGES", "KAVIR_REMOTE_DRIVES"})
      unsetenv(v);
  }
  // Clears the variables that the tests of this fixture set. A test that sets another one should
  // add it here, or it stays in the process for whatever runs next.
  void TearDown() override {
    fs::remove_all(home);
    unsetenv("KAVIR_DRIVE_C");
    unsetenv("KAVIR_DEV_PRN");
    unsetenv("KAVIR_DATA_DIR");
  }
  // Creates missing parent folders and replaces an existing file. The temporary stream closes at
  // the end of its statement, so the text is on disk before the next step reads it.
  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // The result of read_text_file is ignored, so a file that cannot be read shows up as a text
  // mismatch in the calling test.
  static std::string read(const fs::path& p) {
    std::string text;
    read_text_file(p.string(), &text);
    return text;
  }
};

TEST_F(Installation, DefaultInstallationHasTheElevenDirectoriesAndTheConfiguration) {
  LauncherConfig cfg;
  default_config(&cfg);
  std::string error;
  fs::path config = home / "kavir.cfg";
  ASSERT_TRUE(create_installation(home.string(), config.string(), cfg, &error)) << error;
  // The directories are expected below home/c because that is where drive C: points by default.
  for (const char* dir : {"MAS", "DAT", "DEF", "DOC", "PIM", "ADD", "TEXT", "PAK", "COM",
                          "COPY", "ARC"})
    EXPECT_TRUE(fs::is_directory(home / "c" / "KAVIR" / dir)) << dir;
  EXPECT_EQ(read(config), default_config_text());
  EXPECT_TRUE(fs::is_directory(home / "spool"));

  // A second run keeps what the user changed.
  write(config, "[options]\nkeep_backup = 0\n");
  ASSERT_TRUE(create_installation(home.string(), config.string(), cfg, &error)) << error;
  EXPECT_EQ(read(config), "[options]\nkeep_backup = 0\n");
}

TEST_F(Installation, DosDirectoriesMatchExistingNamesInAnyCase) {
  LauncherConfig cfg;
  default_config(&cfg);
  // The existing folders differ from the DOS names in case alone. They must be found and reused,
  // since a second KAVIR beside Kavir would split the installation on a case-sensitive file
  // system.
  fs::create_directories(home / "c" / "Kavir" / "dat");
  std::string host, error;
  ASSERT_TRUE(dos_dir_to_host(cfg, home.string(), "C:\\KAVIR\\DAT\\", 1, &host, &error)) << error;
  EXPECT_EQ(host, (home / "c" / "Kavir" / "dat").string());
  // With 1 as the fourth argument a missing directory is accepted: NEW keeps the spelling asked
  // for, below the existing Kavir. With 0 a missing directory is an error, and an unmapped drive
  // is one even with 1.
  ASSERT_TRUE(dos_dir_to_host(cfg, home.string(), "C:\\KAVIR\\NEW\\", 1, &host, &error));
  EXPECT_EQ(host, (home / "c" / "Kavir" / "NEW").string());
  EXPECT_FALSE(dos_dir_to_host(cfg, home.string(), "C:\\NONE\\", 0, &host, &error));
  EXPECT_FALSE(dos_dir_to_host(cfg, home.string(), "Q:\\", 1, &host, &error));
  EXPECT_NE(error.find("drive Q: is not mapped"), std::string::npos) << error;

  // A drive mapped in the environment wins over the configuration.
  setenv("KAVIR_DRIVE_C", (home / "elsewhere").c_str(), 1);
  ASSERT_TRUE(dos_dir_to_host(cfg, home.string(), "C:\\X\\", 1, &host, &error)) << error;
  EXPECT_EQ(host, (home / "elsewhere" / "X").string());
}

TEST_F(Installation, DataFilesGoToTheirDirectoriesWithoutReplacingTheUsersCopies) {
  fs::path data = home / "data";
  write(data / "pak" / "2000-A.PAK", "new pak");
  write(data / "def" / "2000.FRM", "form");
  write(data / "mas" / "FORM.HLP", "help");
  // This differs from the supplied 2000-A.PAK in case alone, which is the same name to DOS. It has
  // to exist before create_installation runs, so that the copy step meets it and leaves it in
  // place.
  write(home / "c" / "KAVIR" / "PAK" / "2000-a.pak", "user's pak");
  setenv("KAVIR_DATA_DIR", data.c_str(), 1);
  LauncherConfig cfg;
  default_config(&cfg);
  std::string error;
  ASSERT_TRUE(create_installation(home.string(), (home / "kavir.cfg").string(), cfg, &error))
      << error;
  EXPECT_EQ(read(home / "c" / "KAVIR" / "DEF" / "2000.FRM"), "form");
  EXPECT_EQ(read(home / "c" / "KAVIR" / "MAS" / "FORM.HLP"), "help");
  EXPECT_EQ(read(home / "c" / "KAVIR" / "PAK" / "2000-a.pak"), "user's pak");
  // Checks that the supplied file was not put beside the user's under its own spelling, which
  // would leave two files with one DOS name.
  EXPECT_FALSE(fs::exists(home / "c" / "KAVIR" / "PAK" / "2000-A.PAK"));
}

TEST_F(Installation, ChildEnvironmentMapsDrivesAndDevicesUnlessAlreadySet) {
  LauncherConfig cfg;
  default_config(&cfg);
  std::string error;
  ASSERT_TRUE(parse_config("[drives]\nD = /srv/d\nremote = D\n[memory]\nems_pages = 8\n",
                           "t.cfg", &cfg, &error)) << error;
  // Must be set before child_environment is called, which leaves out a variable that the
  // environment already holds.
  setenv("KAVIR_DEV_PRN", "|lp", 1);
  std::vector<EnvSetting> env = child_environment(cfg, home.string());
  // Looks a name up in the returned list, not in the process environment, so "(unset)" means the
  // list has no entry for it.
  auto value = [&](const char* name) {
    for (const EnvSetting& e : env)
      if (e.name == name) return e.value;
    return std::string("(unset)");
  };
  EXPECT_EQ(value("KAVIR_DRIVE_C"), (home / "c").string());
  EXPECT_EQ(value("KAVIR_DRIVE_D"), "/srv/d");
  EXPECT_EQ(value("KAVIR_DRIVE_P"), program_dir());
  EXPECT_EQ(value("KAVIR_REMOTE_DRIVES"), "D");
  EXPECT_EQ(value("KAVIR_EMS_PAGES"), "8");
  EXPECT_EQ(value("KAVIR_DEV_PRN"), "(unset)");   // the environment's "|lp" stays
  EXPECT_EQ(value("KAVIR_DEV_LPT2"), (home / "spool/lpt2.txt").string());
}

TEST_F(Installation, AreaFileIsPrivateAndWhole) {
  LauncherConfig cfg;
  default_config(&cfg);
  LauncherArea area;
  build_area(cfg, 3, &area);
  std::string path, error;
  ASSERT_TRUE(create_area_file(home.string(), area, &path, &error)) << error;
  // The masks compare the nine permission bits: 0600 for the file and 0700 for the run folder,
  // which keeps other users out of both.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(home / "run").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::file_size(path), 4096u);
  std::string second;
  ASSERT_TRUE(create_area_file(home.string(), area, &second, &error)) << error;
  EXPECT_NE(second, path);   // two kavir sessions do not share an area
  LauncherArea back;
  ASSERT_TRUE(read_area_file(path, &back));
  EXPECT_EQ(std::memcmp(&back, &area, sizeof area), 0);
}

}  // namespace
