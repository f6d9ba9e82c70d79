// A site for printing with the stock PAKs and the sample printer table: a scratch home
// with drive C: (KAVIR\DAT, DEF, PAK), a launcher area naming formprint, a report that
// formedit fills in from a key script, and shell commands for poppler's and CUPS's tools.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_support.h"

struct PrintSite : ::testing::Test {
  TempDir home;
  std::string area = home.file("area.bin");
  std::string dat = home.file("c/KAVIR/DAT/"), pak = home.file("c/KAVIR/PAK/");

  void SetUp() override;
  // Makes TEST.FRR with formedit typing keys (which end by saving).
  void fill_report(const std::string& keys);
  EnvChanges env() const;
  // formprint (FORMPRINT_BIN, defined for the tests that print) on TEST.FRR as the
  // launcher starts it; a report that formedit made empty when none was filled in.
  RunResult formprint(const std::vector<std::string>& args, const std::string& keys,
                      const EnvChanges& extra = {}) {
    formprint_site();
    EnvChanges e = env();
    for (auto& [k, v] : extra) e[k] = v;
    return run(FORMPRINT_BIN, args, e, keys);
  }
  void formprint_site(void);
  // The fourth number of the PDF printer's definition: 1 Letter, 2 A4.
  void set_pdf_paper(const std::string& fourth);
  // The first snapshot showing text, or nullptr.
  static const Snapshot* shown(const RunResult& r, const std::string& text);
  void fresh_area(const std::string& program);
};

// Runs a shell command; its standard output (the test fails when it cannot start).
std::string shell(const std::string& command);
