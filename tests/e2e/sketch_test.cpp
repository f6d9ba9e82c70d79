// The sketch menu under key scripts: Alt-D in the section menu, the hand-over to FIGRA
// and to VERTA II through the launcher (the command lines left in the launcher area, the
// VERTA II exchange file), the error boxes of a missing sketch program and the return
// from a sketch program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formedit_support.h"

namespace {

constexpr size_t sketch_drive = session_block + 823, sketch_dir = session_block + 826;

// Saves only where a test asks for them, no backup, and the sketch programs' directory
// on drive C:.
struct Sketch : FormeditTest {
  RunOptions in_c;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
    poke_byte(area, keep_backup, 0);
    poke_text(area, sketch_drive, "C:");
    poke_text(area, sketch_dir, "\\SKETCH\\");
    in_c.cwd = drive_c;
  }
  // A stand-in sketch program: it records its arguments when the launcher runs it.
  void sketch_program(const std::string& path) {
    write_file(path, "#!/bin/sh\necho \"$@\" > args.txt\n", 0755);
  }
  std::string return_line() const { return text_at(area_bytes(), return_command); }
};

// Typed on the Subject page (File No., address, city, state, zip, legal description, then
// past the county, census tract and map reference to the borrower) and on the letter of
// transmittal (past the date to the client); ends in Menu B's section menu.
const std::string subject_and_letter =
    "F123{Enter}12 MAIN ST{Enter}SPRINGFIELD{Enter}IL{Enter}62701{Enter}LOT 4"
    "{Enter}{Enter}{Enter}{Enter}BORROWER{F1}{PgDn}l{Enter}CLIENT CO{F1}";

TEST_F(Sketch, FigraIsLeftAsTheNextProgramAndComesBack) {
  sketch_program(drive_c + "/SKETCH/FIGRA.EXE");
  RunResult r = formedit("F123{F1}{Alt-D}{dump}1{Enter}", {"TEST.FRR"}, {}, in_c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(s[0].text(10, 35, 10), "FIGRA MENU");
  EXPECT_EQ(s[0].text(12, 33, 8), "1. Figra");
  EXPECT_EQ(s[0].text(13, 33, 11), "2. VERTA II");
  EXPECT_EQ(s[0].text(9, 31, 1), "┌");
  EXPECT_EQ(s[0].text(15, 48, 1), "┘");
  EXPECT_TRUE(r.last().contains("Loading Figra Program..."));
  EXPECT_EQ(next(), "C:\\SKETCH\\FIGRA.EXE C:\\KAVIR\\PIM\\TEST.FRP C:\\KAVIR\\PIM\\DEFAULTS.FRP -KAVIR");
  EXPECT_EQ(return_line(), "P:\\FORMEDIT.EXE TEST.FRR FIGRA");
  // The sketch program gets the report as typed.
  EXPECT_NE(read_file(report).find("F123"), std::string::npos);

  // The launcher runs the return command: the report opens as usual.
  RunResult back = formedit("{dump}{F3}Y", {"TEST.FRR", "FIGRA"}, {}, in_c);
  EXPECT_EQ(back.exit_code, 0) << back.err;
  const auto& b = snaps(back, 1);
  ASSERT_GE(b.size(), 1u);
  EXPECT_EQ(indicator(b[0]), "AA-1-1");
  EXPECT_EQ(b[0].text(3, 12, 4), "F123");
}

// The picture lies with the report's pictures (the defaults report's with the defaults);
// the template is the defaults picture where one has been drawn, else in PIMPATH.
TEST_F(Sketch, FigraPictureAndTemplate) {
  sketch_program(drive_c + "/SKETCH/FIGRA.EXE");
  struct Case {
    const char* report;
    bool defaults_picture;
    const char* arguments;
  };
  const Case cases[] = {
      {"TEST.FRR", true, "C:\\KAVIR\\PIM\\TEST.FRP C:\\KAVIR\\DEF\\DEFAULTS.FRP"},
      {"DEFAULTS.FRR", false, "C:\\KAVIR\\DEF\\DEFAULTS.FRP C:\\KAVIR\\PIM\\DEFAULTS.FRP"},
      {"DEFAULTS.FRR", true, "C:\\KAVIR\\DEF\\DEFAULTS.FRP C:\\KAVIR\\DEF\\DEFAULTS.FRP"},
  };
  const std::string picture = drive_c + "/KAVIR/DEF/DEFAULTS.FRP";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report) + (c.defaults_picture ? " with" : " without"));
    std::remove(picture.c_str());
    if (c.defaults_picture) write_file(picture, "picture");
    RunResult r = formedit("{F1}{Alt-D}1{Enter}", {c.report}, {}, in_c);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(next(), std::string("C:\\SKETCH\\FIGRA.EXE ") + c.arguments + " -KAVIR");
    EXPECT_EQ(return_line(), std::string("P:\\FORMEDIT.EXE ") + c.report + " FIGRA");
  }
}

// Without the program an error box; the report has been saved all the same, and the
// section menu comes back untouched.
TEST_F(Sketch, MissingFigraShowsTheErrorBox) {
  const std::string before = next();
  RunResult r = formedit("F123{F1}{dump}{Alt-D}1{Enter}{dump}x{dump}", {"TEST.FRR"}, {}, in_c);
  EXPECT_EQ(r.exit_code, 3);   // still in the section menu when the keys ran out
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[1].text(12, 24, 33), "Error...Cannot find Figra program");
  EXPECT_EQ(s[1].text(10, 22, 1), "┌");
  EXPECT_EQ(s[1].text(14, 58, 1), "┘");
  for (int row = 9; row <= 16; ++row) EXPECT_EQ(s[2].row(row), s[0].row(row)) << row;
  // The save blanked the start of the status row.
  EXPECT_EQ(s[0].text(24, 2, 15), "<Alt> P - PRINT");
  EXPECT_EQ(s[2].text(24, 0, 22), std::string(22, ' '));
  EXPECT_NE(read_file(report).find("F123"), std::string::npos);
  EXPECT_EQ(next(), before);
}

// With long folders FIGRA's command line would not fit the launcher's area: cut, it
// would name another picture. The hand-over is refused with an error box, the report
// saved and the launcher's command left as it was.
TEST_F(Sketch, ACommandLineTooLongForTheLauncherIsRefused) {
  const std::string sketch = "\\SKETCH\\PROGRAMS\\DRAWING\\FIGRAVER\\CURRENT\\";
  const std::string pictures = "\\KAVIR\\PICTURES\\SKETCHES\\ARCHIVED\\CURRENT\\";
  poke_text(area, sketch_dir, sketch);
  poke_text(area, session_block + 269, "C:");   // PIMPATH
  poke_text(area, session_block + 272, pictures);
  sketch_program(drive_c + "/SKETCH/PROGRAMS/DRAWING/FIGRAVER/CURRENT/FIGRA.EXE");
  const std::string before = next(), before_return = return_line();
  RunResult r = formedit("F123{F1}{Alt-D}1{Enter}{dump}x{dump}", {"TEST.FRR"}, {}, in_c);
  EXPECT_EQ(r.exit_code, 3);   // back in the section menu when the keys ran out
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0].text(12, 24, 29), "Error...Command Line Too Long") << s[0].screen();
  EXPECT_FALSE(s[1].contains("Command Line Too Long"));
  EXPECT_FALSE(r.last().contains("Loading Figra Program..."));
  EXPECT_EQ(next(), before);
  EXPECT_EQ(return_line(), before_return);
  EXPECT_NE(read_file(report).find("F123"), std::string::npos);
}

// VERTA II from the directory the VERTA3 setting names: the exchange file beside it, the
// command line naming the report and the working directory, the return with VERTA.
TEST_F(Sketch, VertaGetsTheExchangeFileAndComesBack) {
  sketch_program(drive_c + "/SKETCH2/VERTA.EXE");
  RunOptions in_dat;
  in_dat.cwd = dat;
  const EnvChanges verta3 = {{"VERTA3", "path=x;dir:c:\\sketch2;more"}};
  RunResult r = formedit(subject_and_letter + "{Alt-D}2{Enter}", {"TEST.FRR"}, verta3, in_dat);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.last().contains("Loading VERTA II Program..."));
  EXPECT_EQ(read_file(drive_c + "/SKETCH2/TEST.VRT"),
            "F123\r\nBORROWER\r\n12 MAIN ST\r\nSPRINGFIELD\r\n\r\nIL\r\n62701\r\nCLIENT CO\r\n"
            "LOT 4\r\n");
  EXPECT_EQ(next(), "C:\\SKETCH2\\VERTA.EXE TEST._FR -x C:\\KAVIR\\DAT NUL TEST");
  EXPECT_EQ(return_line(), "P:\\FORMEDIT.EXE TEST.FRR VERTA");
  std::string saved = read_file(report);
  EXPECT_NE(saved.find("CLIENT CO"), std::string::npos);
  EXPECT_NE(saved.find("BORROWER"), std::string::npos);

  RunResult back = formedit("{dump}{F3}Y", {"TEST.FRR", "VERTA"}, {}, in_c);
  EXPECT_EQ(back.exit_code, 0) << back.err;
  const auto& b = snaps(back, 1);
  ASSERT_GE(b.size(), 1u);
  EXPECT_EQ(indicator(b[0]), "BL-1-1");
  EXPECT_EQ(b[0].text(5, 21, 9), "CLIENT CO");
}

// The directory after "DIR:" up to a semicolon or the end, with its backslash; a setting
// without "DIR:" leaves \VERTA\.
TEST_F(Sketch, VertaDirectoryFromTheSetting) {
  sketch_program(drive_c + "/SKETCH2/VERTA.EXE");
  sketch_program(drive_c + "/VERTA/VERTA.EXE");
  struct Case {
    const char* setting;
    const char* program;
  };
  const Case cases[] = {
      {"dir:c:\\sketch2\\", "C:\\SKETCH2\\VERTA.EXE"},
      {"x=1;DIR:C:\\SKETCH2", "C:\\SKETCH2\\VERTA.EXE"},
      {"path=c:\\sketch2", "\\VERTA\\VERTA.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    RunResult r = formedit("{F1}{Alt-D}2{Enter}", {"TEST.FRR"}, {{"VERTA3", c.setting}}, in_c);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(next(), std::string(c.program) + " TEST._FR -x C:\\ NUL TEST");
  }
}

// Without VERTA3 the program is looked for in \VERTA\ of the current drive. Missing, the
// box names the path tried; the pages keep their values, and Esc leaves the menu.
TEST_F(Sketch, MissingVertaShowsThePathTried) {
  const std::string before = next();
  RunResult r = formedit("F123{F1}{Alt-D}2{Enter}{dump}x{Alt-D}{Esc}{dump}a{dump}", {"TEST.FRR"},
                         {{"VERTA3", std::nullopt}}, in_c);
  EXPECT_EQ(r.exit_code, 3);
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0].text(12, 22, 36), "Error...Cannot find VERTA II program");
  EXPECT_EQ(s[0].text(13, 22, 16), "\\VERTA\\VERTA.EXE");
  EXPECT_EQ(s[0].text(10, 20, 1), "┌");
  EXPECT_EQ(s[0].text(15, 59, 1), "┘");
  EXPECT_TRUE(s[1].contains("Menu A"));
  EXPECT_FALSE(s[1].contains("FIGRA MENU"));
  EXPECT_FALSE(s[1].contains("Error..."));
  EXPECT_EQ(indicator(s[2]), "AA-1-1");
  EXPECT_EQ(s[2].text(3, 12, 4), "F123");
  EXPECT_FALSE(file_exists(drive_c + "/VERTA/TEST.VRT"));
  EXPECT_EQ(next(), before);
}

}  // namespace
