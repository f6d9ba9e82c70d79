// The help viewer as the user meets it from every place that opens it: formedit's fields,
// grid pages, addendum writer, section menu and end-of-page question, and formprint's
// print menu. Every page of the help file can be reached from each of them by paging, so
// what a page's footer promises must hold wherever the viewer was opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

constexpr int help_pages = 9;

struct Opener {
  const char* what;
  const char* program;     // "formedit" or "formprint"
  const char* keys;        // to the place, ending where Alt-H opens the help
  const char* place;       // how a footer names it: "back to the <place>"
};

// The help page's title, taken from the top line of its frame ("" when none shows).
std::string title_of(const Snapshot& s) {
  const std::string top = s.row(0);
  size_t a = top.find(" HELP: ");
  if (a == std::string::npos) return "";
  size_t b = top.find(" ─", a + 1);
  return top.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// The claims of a footer: "KEY: WHAT" parts separated by runs of blanks, the frame's
// line characters read as blanks.
std::vector<std::pair<std::string, std::string>> claims_of(const Snapshot& s) {
  std::string line;
  for (int c = 0; c < 80; c++) {
    char32_t ch = s.at(24, c);
    line += ch < 128 ? static_cast<char>(ch) : ' ';
  }
  std::vector<std::pair<std::string, std::string>> out;
  size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = line.find("   ", at);
    std::string part = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!part.empty() && part.back() == ' ') part.pop_back();
    size_t colon = part.find(": ");
    if (colon != std::string::npos) out.push_back({part.substr(0, colon), part.substr(colon + 2)});
    if (end == std::string::npos) break;
    at = end;
  }
  return out;
}

bool claims(const std::vector<std::pair<std::string, std::string>>& c, const std::string& key,
            std::string* what) {
  for (const auto& [k, w] : c)
    if (k.find(key) != std::string::npos) {
      *what = w;
      return true;
    }
  return false;
}

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

struct HelpViewer : ::testing::Test {
  TempDir home;
  std::string area = home.file("area.bin");
  EnvChanges env() const {
    return {{"KAVIR_AREA", area}, {"KAVIR_DRIVE_C", home.file("c")}, {"KAVIR_HOME", home.path},
            {"TEMP", std::nullopt}};
  }
  void SetUp() override {
    // The installation puts the help file in the master directory, where both programs
    // look for it, and the stock print scripts that formprint's menu needs.
    ASSERT_EQ(run(KAVIR_BIN, {"install"}, {{"KAVIR_HOME", home.path}}).exit_code, 0);
    ASSERT_EQ(run(KAVIR_BIN, {"area", area}, {{"KAVIR_HOME", home.path}}).exit_code, 0);
    poke_byte(area, 254 + 1496, 0);   // no automatic save
    RunOptions in_mas;
    in_mas.cwd = home.file("c/KAVIR/MAS");
    RunResult made = run(FORMEDIT_BIN, {"TEST.FRR"}, env(), "{F3}Y", in_mas);
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
};

// From each place: every page reached by PgUp and PgDn, each footer's promise about
// PgUp and PgDn kept (a named page is the one reached), the way out named as the place
// the viewer was opened from or as leaving the help, and any other key going back to
// exactly the screen that was there.
TEST_F(HelpViewer, EveryFooterIsTrueFromEveryPlaceThatOpensTheHelp) {
  const Opener openers[] = {
      {"a field", "formedit", "{F1}a", "form"},
      {"a grid page", "formedit", "{F1}{PgDn}b", "grid"},
      {"the addendum writer", "formedit", "{F1}p{Alt-A}", "addendum"},
      {"the section menu", "formedit", "{F1}", "menu"},
      {"the end-of-page question", "formedit", "{F1}a{F10}", "question"},
#ifdef FORMPRINT_BIN
      {"the print menu", "formprint", "", "print menu"},
#endif
  };
  std::string paging = "{dump}{Alt-H}{dump}";
  for (int i = 0; i < help_pages; i++) paging += "{PgUp}{dump}";
  for (int i = 0; i < help_pages; i++) paging += "{PgDn}{dump}";
  paging += "{Esc}{dump}";
  RunOptions in_mas;
  in_mas.cwd = home.file("c/KAVIR/MAS");
  for (const Opener& o : openers) {
    SCOPED_TRACE(o.what);
    std::string program = o.program == std::string("formedit") ? FORMEDIT_BIN : "";
#ifdef FORMPRINT_BIN
    if (program.empty()) program = FORMPRINT_BIN;
#endif
    RunResult r = run(program, {"TEST.FRR"}, env(), std::string(o.keys) + paging, in_mas);
    const size_t help_snaps = 1 + 2 * help_pages;
    ASSERT_GE(r.snapshots.size(), help_snaps + 2) << r.err;
    const Snapshot& before = r.snapshots[0];
    ASSERT_EQ(title_of(before), "") << before.screen();
    std::vector<std::string> seen;
    for (size_t i = 1; i <= help_snaps; i++) {
      const Snapshot& s = r.snapshots[i];
      const std::string title = title_of(s);
      ASSERT_NE(title, "") << s.screen();
      if (std::find(seen.begin(), seen.end(), title) == seen.end()) seen.push_back(title);
      const auto c = claims_of(s);
      std::string back;
      ASSERT_TRUE(claims(c, "any other key", &back)) << s.row(24);
      if (back.rfind("back to the ", 0) == 0) {
        EXPECT_EQ(back.substr(12), o.place) << title << ": " << s.row(24);
      } else {
        EXPECT_EQ(back, "leave the help") << title << ": " << s.row(24);
      }
      if (i == help_snaps) break;
      // The key pressed after this snapshot, and the page it led to.
      const bool up = i <= static_cast<size_t>(help_pages);
      const std::string next = title_of(r.snapshots[i + 1]);
      std::string what;
      const bool promised = claims(c, up ? "PgUp" : "PgDn", &what);
      EXPECT_EQ(promised, next != title) << title << (up ? " PgUp: " : " PgDn: ") << s.row(24);
      if (promised && what != "more help") {
        EXPECT_NE(next.find(upper(what)), std::string::npos) << title << ": " << what << " led to " << next;
      }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(help_pages));
    // Leaving the help puts back the screen it covered.
    EXPECT_EQ(r.snapshots[help_snaps + 1].screen(), before.screen());
  }
}

}  // namespace
