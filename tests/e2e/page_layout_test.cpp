// The layout of pages and windows as the user sees them: no label or heading runs into
// the next text or the value beside it, and no text of a window touches its frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formedit_support.h"

namespace {

struct PageLayout : FormeditTest {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
  }
};

// The sales history's column headings stand apart: "Recording" and "Sales" are two
// words, and each amount's heading ends where its right-aligned amounts end.
TEST_F(PageLayout, SalesHistoryHeadingsStandApart) {
  RunResult r = formedit("{F1}b010592{Enter}185000{Enter}{dump}");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  const Snapshot& page = s[0];
  ASSERT_EQ(indicator(page).substr(0, 4), "AB-1") << page.screen();
  EXPECT_EQ(page.text(7, 2, 9), "Recording");
  EXPECT_EQ(page.text(7, 11, 1), " ") << page.row(7);
  EXPECT_NE(page.row(7).find(" Sales "), std::string::npos) << page.row(7);
  // The price typed into the first row ends in the same column as its heading.
  auto price = page.find("185000");
  ASSERT_GE(price.first, 0) << page.screen();
  EXPECT_EQ(page.text(7, price.second + 1, 5), "Sales") << page.screen();
  EXPECT_EQ(page.text(8, price.second + 1, 5), "Price");
}

// Every explanation label of the question pages ends one blank before its value.
TEST_F(PageLayout, ExplanationLabelsStandClearOfTheirValues) {
  struct Page { const char* keys; const char* id; const char* label; };
  const Page pages[] = {
      {"c", "AC", "If No, explain:"},  {"d", "AD", "If No, explain:"},
      {"e", "AE", "If No, explain:"},  {"f", "AF", "If No, explain:"},
      {"g", "AG", "Explanation:"},     {"h", "AH", "If No, explain:"},
      {"i", "AI", "If No, explain:"},  {"j", "AJ", "If No, explain:"},
      {"k", "AK", "If No, explain:"},  {"l", "AL", "If No, explain:"},
      {"m", "AM", "Explanation:"},     {"o", "AO", "If Yes, explain:"},
      {"p", "AP", "Comments:"},
  };
  std::string keys;
  for (const Page& p : pages) keys += std::string("{F1}") + p.keys + "{dump}";
  RunResult r = formedit(keys);
  const auto& s = snaps(r, std::size(pages));
  ASSERT_GE(s.size(), std::size(pages));
  for (size_t i = 0; i < std::size(pages); i++) {
    SCOPED_TRACE(pages[i].id);
    const Snapshot& page = s[i];
    EXPECT_EQ(indicator(page).substr(0, 2), pages[i].id) << page.screen();
    auto at = page.find(pages[i].label);
    ASSERT_GE(at.first, 0) << page.screen();
    const int after = at.second + static_cast<int>(std::string(pages[i].label).size());
    EXPECT_EQ(page.text(at.first, after, 2), " _") << page.row(at.first);
  }
}

// On the multi-family grid's first page each comparable's column is as wide as its
// fields: a full address fills the column from its divider to the next divider or the
// frame, and the rules cross the dividers there.
TEST_F(PageLayout, MultiFamilyColumnsFitTheirFields) {
  const char* sections[3] = {"g", "h", "i"};
  const char* addresses[3] = {"1111111111111111", "2222222222222222", "3333333333333333"};
  std::string keys = "{F1}{PgDn}";
  for (int k = 0; k < 3; k++) keys += std::string(k ? "{F1}" : "") + sections[k] + addresses[k] + "{dump}";
  RunResult r = formedit(keys + "{F3}Y");
  const auto& s = snaps(r, 3);
  ASSERT_GE(s.size(), 3u);
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k + 1);
    const Snapshot& page = s[k];
    EXPECT_EQ(indicator(page).substr(0, 2), std::string("B") + char('G' + k)) << page.screen();
    auto at = page.find(addresses[k]);
    ASSERT_GE(at.first, 0) << page.screen();
    EXPECT_EQ(page.text(at.first, at.second - 1, 1), "│") << page.row(at.first);
    EXPECT_EQ(page.text(at.first, at.second + 16, 1), "│") << page.row(at.first);
    EXPECT_EQ(page.text(6, at.second - 1, 1), "┼") << page.screen();
    EXPECT_EQ(page.text(1, at.second, 16), "COMPARABLE NO. " + std::to_string(k + 1));
  }
}

// A text moved into an addendum leaves nothing of itself beside the reference that
// replaces it: the field is shown whole, as it is now stored, also where a word of the
// old text ran past the end of the explanation's first line.
TEST_F(PageLayout, ReferenceToTheAddendumReplacesTheWholeText) {
  const std::string old = "The original report omits the neighborhood boundaries";
  RunResult r = formedit("{F1}cN" + old + "{dump}{Alt-A}{F3}N{dump}{F3}Y");
  const auto& s = snaps(r, 2);
  ASSERT_GE(s.size(), 2u);
  // While typed, "neighborhood" runs past the first line's 36 cells, broken at the wrap column.
  auto typed = s[0].find("The original report omits the neighborhoo-");
  ASSERT_GE(typed.first, 0) << s[0].screen();
  const Snapshot& page = s[1];
  EXPECT_EQ(indicator(page).substr(0, 2), "AC") << page.screen();
  auto at = page.find("See Attached Addendum.");
  ASSERT_EQ(at, typed) << page.screen();
  // From the reference to the frame: only the field's empty cells and blanks.
  const std::string rest = page.text(at.first, at.second + 22, 78 - (at.second + 22));
  EXPECT_EQ(rest.find_first_not_of("_ "), std::string::npos) << page.row(at.first);
}

// The addendum writer's block prefix stands on the window's top line with a blank on
// each side, clear of the corner and of the column readout, and the line is whole again
// once the command is done.
TEST_F(PageLayout, BlockPrefixStandsClearOnTheWindowsTopLine) {
  RunResult r = formedit("{F1}{Alt-A}a{Enter}one{dump}{Ctrl-K}{dump}R{dump}{Esc}{dump}{Esc}{Esc}{F3}Y");
  const auto& s = snaps(r, 4);
  ASSERT_GE(s.size(), 4u);
  const std::string top = s[0].row(12);
  ASSERT_EQ(s[0].text(12, 5, 10), "Column:  3") << s[0].screen();
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    const Snapshot& w = s[i];
    auto at = w.find(i == 1 ? "^K" : "^KR");
    ASSERT_EQ(at.first, 12) << w.screen();
    EXPECT_EQ(w.text(12, at.second - 2, 2), "─ ") << w.row(12);
    // The typed key's cell (blank until the key comes), then a blank before the line.
    EXPECT_EQ(w.text(12, at.second + 3, 2), " ─") << w.row(12);
    EXPECT_EQ(w.text(12, 0, 15), "┌────Column:  3") << w.row(12);
  }
  EXPECT_EQ(s[3].row(12), top) << s[3].screen();
}

// The calculator's help line ends clear of the window's frame.
TEST_F(PageLayout, CalculatorHelpLineStandsClearOfTheFrame) {
  RunResult r = formedit("{Alt-=}{dump}{Esc}");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u);
  const Snapshot& w = s[0];
  auto at = w.find("F3 return with value");
  ASSERT_GE(at.first, 0) << w.screen();
  EXPECT_EQ(w.text(at.first, at.second + 20, 2), " │") << w.row(at.first);
  auto title = w.find("QEX CALCULATOR");
  ASSERT_GE(title.first, 0);
  EXPECT_EQ(w.text(title.first - 1, at.second + 21, 1), "┐") << w.screen();
}

}  // namespace
