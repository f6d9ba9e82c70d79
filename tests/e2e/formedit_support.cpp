/*
 * Sets up a scratch site for each test, runs formedit there on scripted keys, and cuts its screen
 * snapshots down to strings that tests can compare.
 */
#include "formedit_support.h"

#include <filesystem>

void FormeditTest::SetUp() {
  RunResult r = make_area();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* d : {"DAT", "DEF", "ADD"}) std::filesystem::create_directories(drive_c + "/KAVIR/" + d);
}

RunResult FormeditTest::make_area() const {
  return run(KAVIR_BIN, {"area", area}, {{"KAVIR_HOME", home.path}});
}

EnvChanges FormeditTest::env() const {
  return {{"KAVIR_AREA", area}, {"KAVIR_DRIVE_C", drive_c}, {"KAVIR_HOME", home.path},
          {"TEMP", std::nullopt}};
}

RunResult FormeditTest::formedit(const std::string& keys, const std::vector<std::string>& args,
                                 const EnvChanges& extra, const RunOptions& options) const {
  EnvChanges e = env();
  // Assigning by key lets extra win over env(): a KAVIR_AREA given by the test replaces the
  // fixture's path.
  for (const auto& [k, v] : extra) e[k] = v;
  return run(FORMEDIT_BIN, args, e, keys, options);
}

std::string indicator(const Snapshot& s) {
  std::string row = s.text(0, 0, 10);
  return row.substr(0, row.find(' '));
}

bool prompt_shown(const Snapshot& s) { return s.text(24, 0, 21) == "Are these OK <Y/N>? Y"; }

const std::vector<Snapshot>& snaps(const RunResult& r, size_t count) {
  // ASSERT_GE cannot stand in a function that returns a value, so a short vector still reaches the
  // caller.
  EXPECT_GE(r.snapshots.size(), count) << r.err;
  return r.snapshots;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" _");
  // With only blanks and underscores a is npos, and substr would throw.
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" _");
  // "_IL__" gives a = 1 and b = 2, so two characters stay.
  return s.substr(a, b - a + 1);
}

std::string shown(const Snapshot& s, const FieldDef& f) {
  return trim(s.text(f.data_row, f.data_col, f.width));
}

std::string enters(int n) {
  std::string k;
  for (int i = 0; i < n; ++i) k += "{Enter}";
  return k;
}
