// The market grids' arithmetic: rounding of automatic adjustments, reading adjustment
// texts, the totals with their percentages and limits, and the area adjustment.
#include <gtest/gtest.h>

#include "formedit/grid_calc.h"

namespace {

// One rounding case: x is brought to the nearest multiple of unit.
struct RoundCase {
  double x, unit, expected;
};

// The quotient x / unit is what gets rounded, then multiplied back: -250 / 100 = -2.5 goes to -3
// and so to -300, while -249 / 100 = -2.49 goes to -2 and so to -200.
TEST(GridCalc, RoundToUnitRoundsHalvesAwayFromZero) {
  const RoundCase cases[] = {
      {5000, 100, 5000},   {5000, 1000, 5000}, {5000, 3000, 6000},  // 1.67 rounds to 2
      {-250, 100, -300},   {250, 100, 300},    {249, 100, 200},
      {-249, 100, -200},   {0, 100, 0},        {-4500, 3000, -6000},  // 1.5 away from zero
      {1234.5, 1, 1235},
  };
  for (const RoundCase& c : cases)
    EXPECT_DOUBLE_EQ(round_to_unit(c.x, c.unit), c.expected) << c.x << " to " << c.unit;
}

struct AreaCase {
  double subject, comparable, factor, unit, expected;
};

// The subject's area less the comparable's, times the factor, is rounded to the unit last: (1800 -
// 1775) * 25 = 625 gives 600 at the unit 100 that 0 stands for, and 200 * 25 = 5000 gives 6000 at
// unit 3000.
TEST(GridCalc, AreaAdjustmentIsTheDifferenceTimesTheFactorRounded) {
  const AreaCase cases[] = {
      {1800, 1600, 25, 0, 5000},      // rounding 0 means 100
      {1800, 1600, 25, 1000, 5000},
      {1800, 1600, 25, 3000, 6000},
      {1600, 1800, 25, 0, -5000},     // a larger comparable is adjusted down
      {1800, 1600, 30, 0, 6000},      // the factor shortcut "x30"
      {1800, 1775, 25, 0, 600},       // 625 rounds to 600
      {1800, 1770, 25, 0, 800},       // 750 rounds away from zero
      {1800, 1800, 25, 0, 0},
  };
  for (const AreaCase& c : cases)
    EXPECT_DOUBLE_EQ(area_adjustment(c.subject, c.comparable, c.factor, c.unit), c.expected)
        << c.subject << "/" << c.comparable << " x" << c.factor << " unit " << c.unit;
}

// The text and sales price go in; amount is the adjustment in money, percent its share of the
// price, and is_percent tells which of the two the text stated.
struct AdjustmentCase {
  const char* text;
  double price;
  double amount, percent;
  int is_percent;
};

// A percentage is turned into money and an amount into a percentage: "10%" of 150000 is 15000, and
// "3,500" of 100000 is 3.5. With a price of 0 the stated side survives and the derived one is 0.
TEST(GridCalc, ParseAdjustmentReadsAmountsAndPercentages) {
  const AdjustmentCase cases[] = {
      {"-5%", 100000, -5000, -5, 1},
      {"10%", 150000, 15000, 10, 1},
      {"  +2.5%", 200000, 5000, 2.5, 1},
      {"3,500", 100000, 3500, 3.5, 0},
      {"-1500", 150000, -1500, -1, 0},
      {"", 100000, 0, 0, 0},
      {"2000", 0, 2000, 0, 0},       // no sales price: no percentage
      {"5%", 0, 0, 5, 1},
      {"-2K", 100000, -2000, -2, 0},
  };
  for (const AdjustmentCase& c : cases) {
    AdjustmentValue a = parse_adjustment(c.text, c.price);
    EXPECT_DOUBLE_EQ(a.amount, c.amount) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(a.percent, c.percent) << '"' << c.text << '"';
    EXPECT_EQ(a.is_percent, c.is_percent) << '"' << c.text << '"';
  }
}

TEST(GridCalc, ParseAdjustmentLooksForThePercentSignOnlyInTheNumber) {
  // A '%' in words after the number does not make it a percentage.
  AdjustmentValue a = parse_adjustment("1500 view 5%", 100000);
  // Just the flag is checked here; the amount read from this text is not pinned down.
  EXPECT_EQ(a.is_percent, 0);
}

// The flags are expected values of their own because the percentages cannot give them at a zero
// price, where both percentages are 0 and yet an adjustment of 100 sets both flags.
struct TotalsCase {
  double net, gross, price;
  double gross_percent, net_percent, adjusted;
  int gross_flag, net_flag;
};

TEST(GridCalc, ColumnTotalsAndTheirLimits) {
  // Limits: gross 25 %, net 15 %.
  const TotalsCase cases[] = {
      {-16000, 16000, 100000, 16, -16, 84000, 0, 1},
      {16000, 16000, 100000, 16, 16, 116000, 0, 1},
      {15000, 15000, 100000, 15, 15, 115000, 0, 0},   // exactly at the limit passes
      {0, 25001, 100000, 25.001, 0, 100000, 1, 0},
      {5000, 30000, 100000, 30, 5, 105000, 1, 0},
      {100, 100, 0, 0, 0, 100, 1, 1},                // a zero price flags any adjustment
      {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const TotalsCase& c : cases) {
    // The gross limit comes before the net limit. A net and gross of 16000 on 100000 tells them
    // apart: 16 passes the 25 and exceeds the 15.
    ColumnTotals t = column_totals(c.net, c.gross, c.price, 25, 15);
    EXPECT_DOUBLE_EQ(t.net, c.net);
    EXPECT_DOUBLE_EQ(t.gross_percent, c.gross_percent) << c.net << "/" << c.gross;
    EXPECT_DOUBLE_EQ(t.net_percent, c.net_percent) << c.net << "/" << c.gross;
    EXPECT_DOUBLE_EQ(t.adjusted_price, c.adjusted) << c.net << "/" << c.gross;
    EXPECT_EQ(t.gross_flag, c.gross_flag) << c.net << "/" << c.gross;
    EXPECT_EQ(t.net_flag, c.net_flag) << c.net << "/" << c.gross;
  }
}

// The limit is 10 percent of the price, compared without the sign: -10001 on 100000 is over,
// -10000 is not. At a price of 0 an amount of 1 is over and 0 is not.
TEST(GridCalc, SingleAdjustmentLimit) {
  struct {
    double amount, price;
    int over;
  } cases[] = {
      {10001, 100000, 1}, {10000, 100000, 0}, {-10001, 100000, 1}, {-10000, 100000, 0},
      {1, 0, 1}, {0, 0, 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(over_single_limit(c.amount, c.price, 10), c.over) << c.amount << " of " << c.price;
}

TEST(GridCalc, RatioOfZeroDivisorIsZero) {
  EXPECT_DOUBLE_EQ(ratio_or_zero(150000, 1500), 100);
  EXPECT_DOUBLE_EQ(ratio_or_zero(150000, 0), 0);
}

}  // namespace
