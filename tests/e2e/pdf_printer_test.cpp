// The PDF printer as the user meets it: a filled-in report printed from formprint's
// main menu after choosing the printer in the configuration menu, read back with
// poppler's tools (pdfinfo, pdftotext, pdftoppm, pdffonts).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "print_site.h"
#include "run_support.h"

namespace {

// The report's values on page 1 as formedit's user types them (the file number heads
// every page).
const std::string typed =
    "FR-1234{Enter}123 Main Street{Enter}Springfield{Enter}IL{Enter}62704{Enter}"
    "Lot 7 Block 3{Enter}Sangamon{Enter}0021.00{Enter}MAP 12{Enter}John Q Borrower{Enter}"
    "Ann Reviewer{Enter}{F3}Y";

// Keys for the stop key check of every printed row to take (it reads one waiting key
// each time); the menu beeps at those left over.
// Keys after a print run are typed once the menu waits again, not eaten by its stop key.
const std::string pad = "{idle}";

struct PdfPrinter : PrintSite {
  std::string pdf = dat + "TEST.PDF", txt = dat + "TEST.TXT";
};

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The words in this order on the line, each after the one before.
bool in_order(const std::string& line, const std::vector<std::string>& ws) {
  size_t at = 0;
  for (const std::string& w : ws) {
    at = line.find(w, at);
    if (at == std::string::npos) return false;
    at += w.size();
  }
  return true;
}

// The share of a PGM page's pixels that are not white.
double inked(const std::string& pgm) {
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P5" || w <= 0 || h <= 0) return -1;
  size_t start = size_t(in.tellg()), ink = 0;
  for (size_t i = start; i < pgm.size(); i++)
    if (static_cast<unsigned char>(pgm[i]) < 200) ink++;
  return double(ink) / (double(w) * h);
}

TEST_F(PdfPrinter, AFilledReportPrintsAsTheWholeFormOnPlainPaper) {
  ASSERT_NO_FATAL_FAILURE(fill_report(typed));
  // The text printer (printer 1) gives the values alone, row by row: what must be on
  // the PDF's lines.
  RunResult text = formprint({"TEST.FRR"}, "{Enter}" + pad + "{F3}Y");
  ASSERT_EQ(text.exit_code, 0) << text.err;
  RunResult r = formprint({"TEST.FRR"}, "SP3{Esc}{Enter}" + pad + "{dump}{F3}Y");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(file_exists(pdf));
  EXPECT_NE(shown(r, "Printed to C:\\KAVIR\\DAT\\TEST.PDF"), nullptr) << r.last().screen();

  std::vector<std::string> pages = split(read_file(txt), '\f');
  pages.pop_back();   // after the last form feed
  ASSERT_GE(pages.size(), 2u);
  std::string info = shell("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           " + std::to_string(pages.size()) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;

  for (size_t k = 1; k <= pages.size(); k++) {
    SCOPED_TRACE("page " + std::to_string(k));
    std::string n = std::to_string(k);
    std::vector<std::string> lines =
        split(shell("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' -"), '\n');
    // Every row of values is on one line of the sheet, the rows in reading order.
    size_t next = 0;
    for (const std::string& row : split(pages[k - 1], '\n')) {
      std::vector<std::string> ws = words(row);
      if (ws.empty()) continue;
      size_t i = next;
      while (i < lines.size() && !in_order(lines[i], ws)) i++;
      ASSERT_LT(i, lines.size()) << "row \"" << row << "\" not on a line after line " << next;
      next = i + 1;
    }
    // The form is there beneath the values: each page names its file number.
    EXPECT_NE(shell("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' -").find("File No. FR-1234"),
              std::string::npos);
    // And the sheet is drawn, not blank.
    std::string pgm = shell("pdftoppm -r 30 -gray -f " + n + " -l " + n + " '" + pdf + "'");
    EXPECT_GT(inked(pgm), 0.001);   // a blank sheet has none
  }
  // Each value of page 1 stands on its label's line.
  std::string first = shell("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
  for (const char* line : {"Property Address: 123 Main Street", "City: Springfield",
                           "State: IL Zip Code: 62704", "Legal Description: Lot 7 Block 3",
                           "County: Sangamon", "Census Tract: 0021.00", "Map Reference: MAP 12",
                           "Borrower: John Q Borrower", "Review Appraiser: Ann Reviewer"}) {
    bool found = false;
    for (const std::string& l : split(first, '\n')) found = found || in_order(l, words(line));
    EXPECT_TRUE(found) << line << "\n" << first;
  }
}

// A PAK that uses the printer's commands for bold, pitch and form feed.
const std::string commands_pak =
    "V 071387\nT Commands\nN 1 1 0 0 0\n"
    "C \"PLAIN\" 13 10\n"
    "C 27 69 \"BOLD\" 27 70 13 10\n"
    "C 27 80 \"WIDE\" 13 10\n"
    "C 27 103 \"NARROW\" 12\n"
    "C \"SECOND\" 12 12\n*\n";

// Word and width (points) from pdftotext -bbox.
std::vector<std::pair<std::string, double>> boxes(const std::string& html) {
  std::vector<std::pair<std::string, double>> out;
  for (const std::string& l : split(html, '\n')) {
    double x0, x1;
    size_t a = l.find("xMin=\""), b = l.find("xMax=\""), e = l.find("\">"), f = l.find("</word>");
    if (a == std::string::npos || b == std::string::npos || f == std::string::npos) continue;
    x0 = std::stod(l.substr(a + 6));
    x1 = std::stod(l.substr(b + 6));
    out.push_back({l.substr(e + 2, f - e - 2), x1 - x0});
  }
  return out;
}

TEST_F(PdfPrinter, PrinterCommandsAreObeyedNotPrinted) {
  struct Case {
    const char* fourth;
    const char* size;
  } cases[] = {{"1", "612 x 792 pts (letter)"}, {"2", "595.276 x 841.89 pts (A4)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    write_file(pak + "2000-A.PAK", commands_pak);
    set_pdf_paper(c.fourth);
    RunResult r = formprint({"TEST.FRR"}, "SP3{Esc}{Enter}" + pad + "{F3}Y");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string info = shell("pdfinfo '" + pdf + "'");
    // Two form feeds in a row give one sheet: an empty one is not given.
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find(c.size), std::string::npos) << info;
    auto words_on = boxes(shell("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -"));
    ASSERT_EQ(words_on.size(), 4u) << shell("pdftotext -layout '" + pdf + "' -");
    const char* want[] = {"PLAIN", "BOLD", "WIDE", "NARROW"};
    for (int i = 0; i < 4; i++) EXPECT_EQ(words_on[size_t(i)].first, want[i]);
    // 15 characters per inch at first, 10 after ESC P, 15 again after ESC g.
    EXPECT_NEAR(words_on[0].second, 5 * 72.0 / 15, 1.5);
    EXPECT_NEAR(words_on[2].second, 4 * 72.0 / 10, 1.5);
    EXPECT_NEAR(words_on[3].second, 6 * 72.0 / 15, 1.5);
    EXPECT_NE(shell("pdffonts '" + pdf + "'").find("DejaVuSansMono-Bold"), std::string::npos);
    EXPECT_NE(shell("pdftotext -f 2 -l 2 '" + pdf + "' -").find("SECOND"), std::string::npos);
  }
}

}  // namespace
