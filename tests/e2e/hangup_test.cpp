// A hang-up in the middle of typing: the text being edited goes into its field or
// addendum line, then the report, its addenda and the editing position are saved, and
// the next start comes back to the same page.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "formedit_support.h"

namespace {

struct HangUp : FormeditTest {
  // Types keys, waits until the program shows them, then hangs up (the key typed after
  // the hang-up only wakes the key wait: it is never read).
  RunResult typed_then_hung_up(const std::string& keys) {
    LiveRun live(FORMEDIT_BIN, {"TEST.FRR"}, env());
    live.type(keys + "{dump}");
    live.wait_snapshots(1);
    live.signal(SIGHUP);
    live.type("x");
    return live.finish();
  }
};

TEST_F(HangUp, KeepsTheFieldBeingTypedAndThePage) {
  // The market value page from the section menu: "No", then the explanation typed.
  RunResult r = typed_then_hung_up("ALPHA{Enter}{F1}M2Too high");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  RunResult dump = run(FORMTOOL_BIN, {"dump", report});
  EXPECT_NE(dump.out.find("AA-1-1\tALPHA\n"), std::string::npos);
  EXPECT_NE(dump.out.find("AM-1-3\tToo high\n"), std::string::npos);
  RunResult again = formedit("{dump}{F3}Y");
  ASSERT_FALSE(again.snapshots.empty()) << again.err;
  EXPECT_EQ(indicator(again.snapshots[0]).substr(0, 5), "AM-1-") << again.snapshots[0].screen();
}

TEST_F(HangUp, KeepsTheAddendumLineBeingTyped) {
  RunResult r = typed_then_hung_up("{F1}{Alt-A}a{Enter}one{Enter}two{Ctrl-Y}three");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string saved = read_file(add + "/TEST.FRA");
  EXPECT_NE(saved.find("one"), std::string::npos);
  EXPECT_EQ(saved.find("two"), std::string::npos);
  EXPECT_NE(saved.find("three"), std::string::npos);
}

}  // namespace
