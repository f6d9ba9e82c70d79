/*
 * Builds a scratch installation and the state a print test starts from. SetUp lays out the
 * folders, and fresh_area then makes a launcher area file naming the program to run and the
 * command to return to. When no report exists yet, formprint_site first has fill_report run
 * formedit, then makes the area again for formprint.
 */
#include "print_site.h"

#include <cstdio>
#include <filesystem>

namespace {
constexpr size_t next_command = 0, return_command = 126;
const std::string formedit_return = "P:\\FORMEDIT.EXE TEST.FRR";
}  // namespace

void PrintSite::SetUp() {
  write_file(dat + ".keep", "");
  write_file(home.file("c/KAVIR/DEF/.keep"), "");
  // The .keep file creates the PAK folder, which must exist before the copies below.
  write_file(pak + ".keep", "");
  for (auto& f : std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/data/pak"))
    std::filesystem::copy_file(f.path(), pak + f.path().filename().string());
}

void PrintSite::fresh_area(const std::string& program) {
  RunResult r = run(KAVIR_BIN, {"area", area}, {{"KAVIR_HOME", home.path}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  poke_text(area, next_command, program + " TEST.FRR");
  poke_text(area, return_command, formedit_return);
}

EnvChanges PrintSite::env() const {
  return {{"KAVIR_AREA", area}, {"KAVIR_DRIVE_C", home.file("c")}, {"KAVIR_HOME", home.path}};
}

void PrintSite::fill_report(const std::string& keys) {
  ASSERT_NO_FATAL_FAILURE(fresh_area("P:\\FORMEDIT.EXE"));
  RunResult r = run(FORMEDIT_BIN, {"TEST.FRR"}, env(), keys);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(file_exists(dat + "TEST.FRR"));
}

void PrintSite::formprint_site(void) {
  if (!file_exists(dat + "TEST.FRR")) {
    ASSERT_NO_FATAL_FAILURE(fill_report("{F3}Y"));
  }
  // Made last, because fill_report leaves the area naming formedit.
  ASSERT_NO_FATAL_FAILURE(fresh_area("P:\\FORMPRINT.EXE"));
}

void PrintSite::set_pdf_paper(const std::string& fourth) {
  std::string table = read_file(pak + "vork.pcd");
  size_t at = table.find("T PDF file\n");
  ASSERT_NE(at, std::string::npos);
  size_t n = table.find("\nN 88 0 1 ", at);
  ASSERT_NE(n, std::string::npos);
  // The pattern is 10 characters long counting its newline, so n + 10 is the number after "1 ";
  // exactly one character is replaced.
  table.replace(n + 10, 1, fourth);
  write_file(pak + "vork.pcd", table);
}

// The pointer goes into r.snapshots, so r must outlive it.
const Snapshot* PrintSite::shown(const RunResult& r, const std::string& text) {
  for (const Snapshot& s : r.snapshots)
    if (s.contains(text)) return &s;
  return nullptr;
}

std::string shell(const std::string& command) { return command_output(command); }
