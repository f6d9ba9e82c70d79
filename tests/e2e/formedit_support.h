// A site for running formedit in end-to-end tests: a scratch home with a fresh launcher
// area file and drive C: holding the data, defaults and addendum folders; the offsets of
// the area that tests change; reading what a run left; reading its screen snapshots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/form_tables.h"
#include "run_support.h"

// Offsets in the launcher area file. They are the launcher's contract, written out here
// rather than taken from the programs' own layout, so that the tests check it.
constexpr size_t next_command = 0, return_command = 126, marker = 252, program_id = 253;
constexpr size_t session_block = 254;   // the session block's offsets count from here
constexpr size_t add_path = session_block + 336;   // a path entry: drive, then directory at +3
constexpr size_t startup_on_exit = session_block + 818;
constexpr size_t keep_backup = session_block + 1423;
constexpr size_t auto_save_interval = session_block + 1496;
constexpr size_t explicit_sign = session_block + 1500;
constexpr size_t user_rights = session_block + 1508;
constexpr size_t comparables_as_child = session_block + 1513;

// The site as the launcher leaves it: the area made by "kavir area" (its defaults
// untouched), drive C: with KAVIR/DAT, DEF and ADD. Fixtures derive from it and change
// what their tests need in their own SetUp (after ASSERT_NO_FATAL_FAILURE of this one).
struct FormeditTest : ::testing::Test {
  TempDir home;
  std::string area = home.file("area.bin");
  std::string drive_c = home.file("c");
  std::string dat = drive_c + "/KAVIR/DAT";
  std::string add = drive_c + "/KAVIR/ADD";
  std::string report = dat + "/TEST.FRR";

  void SetUp() override;

  // Writes a new launcher area file with the launcher's defaults.
  RunResult make_area() const;
  // The area, drive C: and home; TEMP removed, so that the swap files lie beside the
  // report whatever the test's own environment holds.
  EnvChanges env() const;
  // formedit with args under the key script, env() with extra applied over it.
  RunResult formedit(const std::string& keys, const std::vector<std::string>& args = {"TEST.FRR"},
                     const EnvChanges& extra = {}, const RunOptions& options = {}) const;
  std::vector<uint8_t> area_bytes() const { return read_bytes(area); }
  // The command line the run left for the launcher.
  std::string next() const { return text_at(area_bytes(), next_command); }
};

// The position indicator at the top left: "AB-1-3".
std::string indicator(const Snapshot& s);
// The end-of-page prompt on the status row.
bool prompt_shown(const Snapshot& s);
// The run's snapshots, expecting (not asserting) at least count of them.
const std::vector<Snapshot>& snaps(const RunResult& r, size_t count);
// A field's text without the blanks and underscores around it.
std::string trim(const std::string& s);
// The value shown in a field of a page.
std::string shown(const Snapshot& s, const FieldDef& f);
// n presses of Enter, for a key script.
std::string enters(int n);
