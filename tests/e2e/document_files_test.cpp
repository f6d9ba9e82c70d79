// Documents and scraps through the real formedit where text could be lost or a file
// damaged: a recall when the near heap is short, saving a new document, a damaged
// document file, and two workstations sharing the document folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formedit_support.h"

namespace {

std::string document_bytes(const std::vector<std::string>& docs) {
  std::string b{char(0xFF), char(0x01), char(docs.size()), 0};
  for (const std::string& d : docs) b += d + std::string(1, '\0') + "\x1A";
  return b;
}

struct DocumentFiles : FormeditTest {
  std::string work = home.file("c/WORK");
  std::string docs = drive_c + "/KAVIR/DOC";
  std::string lender_docs = docs + "/BQ-1-1.FRD";

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormeditTest::SetUp());
    poke_byte(area, auto_save_interval, 0);
    poke_byte(area, keep_backup, 0);
    std::filesystem::create_directories(docs);
    // The custom page, started in its folder: Lender is the text field BQ-1-1.
    write_file(work + "/2000.FRM", "\"Lender\",20\r\n\"Loan Amount\",12,NUMBER\r\n");
  }

  // formedit on a new report from the custom page's folder.
  RunResult on_custom_page(const std::string& keys, const EnvChanges& extra = {}) {
    RunOptions options;
    options.cwd = work;
    return formedit(to_lender + keys, {"TEST.FRR", "create"}, extra, options);
  }
  static inline const std::string to_lender = "{F1}{PgDn}q";

  std::string dumped(const std::string& identity) const {
    RunResult dump = run(FORMTOOL_BIN, {"dump", report});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    std::string key = identity + "\t";
    size_t at = dump.out.find("\n" + key);
    if (at == std::string::npos) return "<missing>";
    at += 1 + key.size();
    return dump.out.substr(at, dump.out.find('\n', at) - at);
  }
};

// A scrap recalled while the near heap is short must not evict the page being edited:
// the text typed before the recall is saved with it. The budgets are ones where the
// recall's allocations have to make room.
TEST_F(DocumentFiles, ARecallWithLittleMemoryKeepsTheTypedText) {
  write_file(docs + "/SCRAP.FRD", document_bytes({"SCRAPTEXT"}));
  for (const char* heap : {"20000", "2056", "2600"}) {
    SCOPED_TRACE(heap);
    std::filesystem::remove(report);
    RunResult r = formedit("{F1}bABC{Shift-F6}1{Enter}{dump}{Enter}{F3}y", {"TEST.FRR", "create"},
                           {{"KAVIR_NEAR_HEAP", heap}});
    const auto& s = snaps(r, 1);
    ASSERT_GE(s.size(), 1u) << r.err;
    EXPECT_TRUE(s[0].contains("ABCSCRAP")) << s[0].screen();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dumped("AB-1-1"), "ABCSCRAP");
  }
}

// F6 F6 starts a save; F6 again saves a new document, whatever number was typed in
// between, and the documents already stored stay as they were.
TEST_F(DocumentFiles, F6AfterANumberSavesANewDocument) {
  write_file(lender_docs, document_bytes({"Alpha", "Beta"}));
  RunResult r = on_custom_page("Gamma{F6}{F6}1{F6}{dump}{F3}Y");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u) << r.err;
  EXPECT_EQ(s[0].text(24, 50, 16), "<Doc saved as 3>") << s[0].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(lender_docs), document_bytes({"Alpha", "Beta", "Gamma"}));
}

// Alphabetizing a damaged file (its second document has lost its end mark) shows the
// error with the bad-format code and leaves the file as it was.
TEST_F(DocumentFiles, AlphabetizingADamagedFileIsRefused) {
  const std::string nul(1, '\0');
  const std::string damaged = std::string{char(0xFF), 1, 2, 0} + "zeta" + nul + "\x1A" + "alpha" + nul;
  write_file(lender_docs, damaged);
  RunResult r = on_custom_page("{F6}{Enter}AY{dump} {Esc}{F3}Y");
  const auto& s = snaps(r, 1);
  ASSERT_GE(s.size(), 1u) << r.err;
  EXPECT_TRUE(s[0].contains("Alphabetizing, Error.........(  11)")) << s[0].screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(lender_docs), damaged);
}

// Documents on a network drive where the field's document file does not exist yet: F6
// shows none and F6 F6 starts a save. While this workstation waits for the last F6 (the
// print-screen device runs a command), the other one may save first, creating the file
// locked. Then this save finds it in use and leaves it alone; otherwise it creates it.
TEST_F(DocumentFiles, ASaveOnANetworkDriveClaimsTheNewFile) {
  std::string net = home.file("net");
  std::filesystem::create_directories(net + "/DOC");
  poke_text(area, session_block + 202, "F:");
  poke_text(area, session_block + 205, "\\DOC\\");
  const std::string shared_file = net + "/DOC/BQ-1-1.FRD";
  const std::string others = document_bytes({"Other"});
  write_file(home.file("others.frd"), others);
  // The other workstation's save: its file, hidden (its lock).
  write_file(home.file("other_saves.sh"),
             "cat >/dev/null\ncp '" + home.file("others.frd") + "' '" + shared_file + "'\n"
             "printf 0x22 > '" + net + "/DOC/.BQ-1-1.FRD.dosattr'\n");
  write_file(home.file("nothing.sh"), "cat >/dev/null\n");
  struct Case {
    const char* meanwhile;
    std::string status, file;
  } cases[] = {
      {"other_saves.sh", "Documents in use      ", others},
      {"nothing.sh", "<Doc saved as 1>      ", document_bytes({"Gamma"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    std::filesystem::remove(shared_file);
    std::filesystem::remove(net + "/DOC/.BQ-1-1.FRD.dosattr");
    std::filesystem::remove(report);
    RunResult r = on_custom_page("Gamma{F6}{dump}{F6}{prtsc}{F6}{dump}{F3}Y",
                                 {{"KAVIR_DRIVE_F", net}, {"KAVIR_REMOTE_DRIVES", "F"},
                                  {"KAVIR_DEV_PRN", "|sh '" + home.file(c.meanwhile) + "'"}});
    const auto& s = snaps(r, 2);
    ASSERT_GE(s.size(), 2u) << r.err;
    EXPECT_EQ(s[0].text(24, 50, 22), "No documents available") << s[0].screen();
    EXPECT_EQ(s[1].text(24, 50, 22), c.status) << s[1].screen();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(shared_file), c.file);
  }
}

}  // namespace
