// formedit from the launcher's side: the stops of start-up, the exit keys and the
// command lines they leave in the launcher area.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formedit_support.h"

namespace {

using Formedit = FormeditTest;

// The stops before the session block is known: the message, the wait for Enter (other
// keys do not end it), and the exit code.
TEST_F(Formedit, StartUpStopsNameTheirReason) {
  struct Case {
    const char* what;
    std::function<void(Formedit&)> spoil;
    EnvChanges env;
    const char* message;
    int code;
  };
  std::vector<Case> cases = {
      {"no area", [](Formedit&) {}, {{"KAVIR_AREA", std::nullopt}}, "MUST RUN WITH KAVIR", 1},
      {"missing file", [](Formedit&) {}, {{"KAVIR_AREA", "/nonexistent/area"}}, "MUST RUN WITH KAVIR", 1},
      {"short file", [](Formedit& f) { write_file(f.area, std::string(300, '\xAA')); }, {},
       "MUST RUN WITH KAVIR", 1},
      {"bad marker", [](Formedit& f) { poke_byte(f.area, marker, 0xAB); }, {}, "MUST RUN WITH KAVIR", 1},
      {"wrong program", [](Formedit& f) { poke_byte(f.area, program_id, 0xAC); }, {}, "Improper Logon", 1},
      {"no rights", [](Formedit& f) { poke_byte(f.area, user_rights, 0x02); }, {}, "Access Denied", 255},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult fresh = make_area();
    ASSERT_EQ(fresh.exit_code, 0);
    c.spoil(*this);
    RunResult r = formedit("x{Esc}{Enter}", {"TEST.FRR"}, c.env);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    ASSERT_FALSE(r.snapshots.empty());
    const Snapshot& s = r.last();
    EXPECT_EQ(s.text(23, 0, static_cast<int>(std::string(c.message).size())), c.message);
    EXPECT_EQ(s.text(24, 0, 21), "Hit RETURN when ready");
    // Only Enter ends the wait: the script ran out of keys exactly then, not before.
    EXPECT_EQ(r.err.find("key script exhausted"), std::string::npos);
  }
}

TEST_F(Formedit, TheStopWaitsForEnterOnly) {
  RunResult r = formedit("xy{Esc}", {"TEST.FRR"}, {{"KAVIR_AREA", std::nullopt}});
  EXPECT_EQ(r.exit_code, 3);   // still waiting when the keys ran out
  EXPECT_NE(r.err.find("key script exhausted"), std::string::npos);
}

TEST_F(Formedit, EitherRightLetsTheProgramRun) {
  for (uint8_t rights : {0x01, 0x04, 0x05}) {
    poke_byte(area, user_rights, rights);
    RunResult r = formedit("{F3}Y", {"TEST.FRR"});
    EXPECT_EQ(r.exit_code, 0) << int(rights) << r.err;
  }
}

TEST_F(Formedit, WithoutAReportNameItGoesBack) {
  poke_text(area, next_command, "SOMETHING.EXE X");
  RunResult r = formedit("", {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.last().contains("Loading Previous Program..."));
  EXPECT_EQ(next(), "SOMETHING.EXE X");
}

// Each exit key, pressed where it acts (F3 and Esc on a page, answered at their prompts;
// the comparables and listing keys on a grid page, confirmed; Alt-P on the section
// menu), leaves its command lines and its message.
TEST_F(Formedit, ExitKeysChainToTheirPrograms) {
  struct Case {
    const char* keys;
    const char* next;
    const char* ret;   // nullptr: the return command stays as it was
    const char* message;
  };
  const std::string own = "P:\\FORMEDIT.EXE TEST.FRR";
  Case cases[] = {
      {"{F3}Y", "fylo.exe", nullptr, "Loading File Selector..."},
      {"{Esc}Y", "fylo.exe", nullptr, "Loading File Selector..."},
      {"{F1}{PgDn}b{Alt-C}Y", "P:\\GRADO.EXE TEST.FRR", "own", "Loading Comps Import Program..."},
      {"{F1}{PgDn}b{Alt-E}Y", "P:\\GRADO.EXE TEST.FRR -A", "own", "Loading Comps Export Program..."},
      {"{F1}{Alt-P}", "P:\\FORMPRINT.EXE TEST.FRR", "own", "Loading Print Program..."},
      {"{F1}{PgDn}b{Alt-M}Y", "P:\\LISTO.EXE TEST.FRR", "own", "Loading MLS Program..."},
  };
  poke_byte(area, startup_on_exit, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each case starts from a new report (the previous case's exit saved one).
    std::filesystem::remove(report);
    // A longer command of the previous program leaves no trace within the new one.
    poke_text(area, next_command, std::string(124, 'N'));
    poke_text(area, return_command, "PREVIOUS RETURN");
    RunResult r = formedit(c.keys, {"TEST.FRR"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<uint8_t> a = area_bytes();
    std::string next = text_at(a, next_command);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(a[next_command + next.size()], 0);
    EXPECT_EQ(a[next_command + next.size() + 1], 0);
    std::string ret = text_at(a, return_command);
    EXPECT_EQ(ret, c.ret ? own : "PREVIOUS RETURN");
    if (c.ret) {
      EXPECT_EQ(a[return_command + ret.size() + 1], 0);
    }
    EXPECT_TRUE(r.last().contains(c.message)) << r.last().screen();
  }
}

TEST_F(Formedit, StartupOnExitChoosesTheFileSelector) {
  poke_byte(area, startup_on_exit, 1);
  RunResult r = formedit("{F3}Y", {"TEST.FRR"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(next(), "starlo.exe");
}

// The section menu opens from a page, a section key walks there, and the exit keys work
// from the menu as from a page.
TEST_F(Formedit, SectionMenuLeadsToASectionAndOut) {
  RunResult r = formedit("{dump}{F1}{dump}c{dump}{F1}{Alt-P}", {"TEST.FRR"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.snapshots.size(), 4u);
  EXPECT_TRUE(r.snapshots[0].contains("*** Subject ***"));
  EXPECT_TRUE(r.snapshots[1].contains("Menu A"));
  EXPECT_TRUE(r.snapshots[2].contains("*** 2. Description of Neighborhood ***"));
  EXPECT_TRUE(r.snapshots[2].contains("MENU"));   // walked from the menu
  EXPECT_EQ(next(), "P:\\FORMPRINT.EXE TEST.FRR");
}

}  // namespace
