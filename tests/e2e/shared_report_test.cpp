// One report, two sessions: a report open for editing on a network drive is locked, and
// a second formedit that opens it (or, for a new report, finds its swap files taken) is
// told so and sent back to the file selector without touching any file, while the
// first goes on and saves its own work.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "formedit_support.h"

namespace fs = std::filesystem;

namespace {

// Every file of a folder with its size and a hash of its bytes.
std::map<std::string, std::string> folder(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string bytes = read_file(e.path());
    files[e.path().filename()] =
        std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
  }
  return files;
}

struct TwoSessions : FormeditTest {
  // Drive C: is a network drive; no expanded memory and no TEMP, so that the swap files
  // of both sessions would lie beside the report.
  EnvChanges shared() const {
    EnvChanges e = env();
    e["KAVIR_REMOTE_DRIVES"] = "C";
    e["KAVIR_EMS_PAGES"] = "0";
    return e;
  }
  std::string file_selector() const {
    return area_bytes()[startup_on_exit] ? "starlo.exe" : "fylo.exe";
  }
};

TEST_F(TwoSessions, TheSecondIsRefusedAndTheFirstKeepsItsWork) {
  for (const char* name : {"TEST.FRR", "NEW.FRR"}) {
    bool existing = std::string(name) == "TEST.FRR";
    SCOPED_TRACE(name);
    if (existing) {
      ASSERT_EQ(formedit("{F3}Y", {name}, shared()).exit_code, 0);
    }
    std::string dir = dat, report_file = dat + "/" + name;

    LiveRun first(FORMEDIT_BIN, {name}, shared());
    first.type("ALPHA{Enter}{dump}");
    ASSERT_EQ(first.wait_snapshots(1).at(0).text(3, 12, 5), "ALPHA");
    const auto before = folder(dir);
    ASSERT_TRUE(before.count("NEW.S$$") || before.count("TEST.S$$")) << "swap files beside the report";

    RunResult second = formedit("{dump}BETA{Enter}{F3}Y{Enter}", {name}, shared());
    EXPECT_EQ(second.exit_code, 1) << second.err;
    ASSERT_FALSE(second.snapshots.empty());
    std::string in_use = std::string("Report ") + name + " Is In Use at Another Workstation.";
    EXPECT_TRUE(second.snapshots[0].contains(in_use)) << second.snapshots[0].screen();
    EXPECT_EQ(next(), file_selector());
    EXPECT_EQ(folder(dir), before) << "the second session touched the files";

    first.type("{F3}Y");
    RunResult r = first.finish();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    RunResult dump = run(FORMTOOL_BIN, {"dump", report_file});
    EXPECT_NE(dump.out.find("AA-1-1\tALPHA\n"), std::string::npos) << dump.out.substr(0, 100);
    EXPECT_FALSE(file_exists(dir + "/" + std::string(name).substr(0, std::string(name).find('.')) + ".S$$"));
  }
}

}  // namespace

namespace {

// A name that cannot be a report file as given is refused with a message and the user
// goes back to the file selector: nothing is written, and no device is opened.
TEST_F(FormeditTest, NamesThatAreNoReportFileAreRefused) {
  struct Case { std::vector<std::string> args; std::string said; };
  const std::string long_name(5000, 'L');
  const Case cases[] = {
      {{"PRN.FRR"}, "Report Name PRN.FRR Is a Device Name."},
      {{"lpt1.frr"}, "Report Name lpt1.frr Is a Device Name."},
      {{"CON"}, "Report Name CON Is a Device Name."},
      {{"NUL.FRR"}, "Report Name NUL.FRR Is a Device Name."},
      {{"A", "B.FRR"}, "Report Name A Holds a Blank."},
      {{"A B.FRR"}, "Report Name A B.FRR Holds a Blank."},
      {{long_name + ".FRR"}, "Report Name " + long_name.substr(0, 40) + "... Does Not Fit in a Path."},
  };
  std::string spool = home.file("prn.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    RunResult r = formedit("{dump}{Enter}", c.args,
                           {{"KAVIR_DEV_PRN", spool}, {"TMPDIR", home.path}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    ASSERT_FALSE(r.snapshots.empty());
    EXPECT_EQ(r.snapshots[0].text(23, 0, int(c.said.size())), c.said) << r.snapshots[0].screen();
    EXPECT_EQ(next(), area_bytes()[startup_on_exit] ? "starlo.exe" : "fylo.exe");
    EXPECT_TRUE(std::filesystem::is_empty(dat)) << "a file was written";
    EXPECT_FALSE(file_exists(spool)) << "the printer was written to";
  }
}

}  // namespace
