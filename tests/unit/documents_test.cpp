// Document and scrap files: names, files built byte by byte and read back, the version
// check, replacing and appending, the safe write under failures and kills, and the lock
// status on a local and a network drive with a second process as the other workstation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_block.h"
#include "formedit/documents.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using Strings = std::vector<std::string>;

// C: is a local drive, N: a network drive; DOCPATH is \DOCS\ on the drive a test picks.
// A second run of this program with KAVIR_DOC_PROBE set is the other workstation (or a
// process that fails or is killed in the middle of a write): it runs one call and ends
// with its answer in the exit code.
fs::path root;
bool owns_root = false;
SessionBlock block;

void use_docpath(const char* drive) {
  std::strcpy(block.paths[DOCPATH].drive, drive);
  std::strcpy(block.paths[DOCPATH].dir, "\\DOCS\\");
}

int run_probe(const char* probe) {
  const char* colon = std::strchr(probe, ':');
  const std::string verb(probe, colon ? size_t(colon - probe) : std::strlen(probe));
  const char* arg = colon ? colon + 1 : "";
  if (verb == "lock") return lock_shared_file(arg) == op_done ? 1 : 0;
  if (verb == "unlock") return unlock_shared_file(arg) == op_done ? 1 : 0;
  if (verb == "write") {   // write:<path>|<text>: appended as a new document
    const char* bar = std::strchr(arg, '|');
    const std::string path(arg, size_t(bar - arg));
    std::string text(bar + 1);
    char* strings[] = {text.data(), nullptr};
    int position = -1;
    return write_doc(path.c_str(), strings, 0, &position) == op_done ? position + 2 : 1;
  }
  return 99;
}

class Drives : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* given = std::getenv("KAVIR_TEST_ROOT")) {
      root = given;
    } else {
      root = fs::temp_directory_path() / ("documents_test." + std::to_string(std::random_device()()));
      fs::remove_all(root);
      fs::create_directories(root / "c" / "docs");
      fs::create_directories(root / "n" / "docs");
      std::ofstream(root / "keys.txt");
      setenv("KAVIR_TEST_ROOT", root.c_str(), 1);
      owns_root = true;
    }
    setenv("KAVIR_DRIVE_C", (root / "c").c_str(), 1);
    setenv("KAVIR_DRIVE_N", (root / "n").c_str(), 1);
    setenv("KAVIR_REMOTE_DRIVES", "N", 1);
    setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    plat_init();
    std::memset(&block, 0, sizeof block);
    std::memcpy(block.ReportExt, "FRR", 4);
    use_docpath("C:");
    session = &block;
    if (const char* probe = std::getenv("KAVIR_DOC_PROBE")) std::exit(run_probe(probe));
  }
  void TearDown() override {
    if (owns_root) fs::remove_all(root);
  }
};
::testing::Environment* const drives = ::testing::AddGlobalTestEnvironment(new Drives);

// The exit code of a second process running probe, with extra environment settings
// before it; -1 when it did not end normally.
int other_process(const std::string& probe, const std::string& env = "") {
  // The filter must name a test, or the environment that runs the probe is not set up.
  static const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = env + " KAVIR_DOC_PROBE='" + probe + "' '" + self +
                              "' --gtest_filter=Documents.Names >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (status == -1 || (status & 0x7F) != 0) return -1;   // not started, or killed
  return (status >> 8) & 0xFF;
}

fs::path host(const char* dos_path) {
  std::string h;
  EXPECT_GE(dos_host_path(dos_path, &h), 0) << dos_path;
  return h;
}

Bytes file_bytes(const char* dos_path) {
  std::ifstream in(host(dos_path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_file(const char* dos_path, const Bytes& bytes) {
  std::ofstream(host(dos_path), std::ios::binary | std::ios::trunc) << bytes;
}

Bytes header(int version, int count) {
  return Bytes{char(version & 0xFF), char(version >> 8), char(count & 0xFF), char(count >> 8)};
}

// One document: its strings with terminators and the end mark.
Bytes doc(const Strings& strings) {
  Bytes b;
  for (const std::string& s : strings) b += s + '\0';
  return b + '\x1A';
}

Bytes file_of(const std::vector<Strings>& docs) {
  Bytes b = header(511, int(docs.size()));
  for (const Strings& d : docs) b += doc(d);
  return b;
}

// read_doc as a vector; "null" stands for a null answer.
Strings read(const char* path, int number) {
  char** got = read_doc(path, number);
  if (!got) return {"null"};
  Strings out;
  for (char** s = got; *s; s++) out.push_back(*s);
  free_doc(got);
  return out;
}

// The 0-based position written, -1 when nothing was.
int write(const char* path, Strings strings, int number) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  int position = -1;
  return write_doc(path, pointers.data(), number, &position) == op_done ? position : -1;
}

std::string screen_text(int row, int col, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char(video_memory[(row * 80 + col + i) * 2]);
  return s;
}

class Documents : public ::testing::Test {
 protected:
  void SetUp() override {
    use_docpath("C:");
    session = &block;
    release_document_lock();
    release_scrap_lock();
    clear_keys();
    for (const char* d : {"c", "n"}) {
      fs::remove_all(root / d / "docs");
      fs::create_directories(root / d / "docs");
    }
  }
};

TEST_F(Documents, Names) {
  char path[80];
  build_document_path(path, "AQ-1-1");
  EXPECT_STREQ(path, "C:\\DOCS\\AQ-1-1.FRD");
  build_scrap_path(path);
  EXPECT_STREQ(path, "C:\\DOCS\\SCRAP.FRD");
}

TEST_F(Documents, ReadsFilesBuiltByteByByte) {
  const char* path = "C:\\DOCS\\AA-1-3.FRD";
  const std::string long_text(1200, 'x');
  struct Case {
    const char* what;
    Bytes file;
    int number;
    Strings expected;
  };
  const Case cases[] = {
      {"second of three", file_of({{"a"}, {"b1", "b2"}, {"c"}}), 2, {"b1", "b2"}},
      {"last", file_of({{"a"}, {"b1", "b2"}, {"c"}}), 3, {"c"}},
      {"number 0", file_of({{"a"}}), 0, {"null"}},
      {"beyond the count", file_of({{"a"}, {"b"}}), 3, {"null"}},
      {"empty strings", file_of({{"", "", "z"}}), 1, {"", "", "z"}},
      {"short header", Bytes("\xFF\x01\x01", 3), 1, {"null"}},
      {"at most ten strings", header(511, 1) + doc({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}),
       1, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"cut off in a string", header(511, 1) + Bytes("one\0tw", 6), 1, {"one", "tw"}},
      {"no end mark after the last terminator", header(511, 1) + Bytes("one\0", 4), 1, {"one"}},
      {"count beyond the documents", header(511, 3) + doc({"a"}), 2, {}},
      {"a string without terminator before the mark", header(511, 2) + Bytes("ab\x1A", 3) + doc({"c"}),
       1, {"ab"}},
      {"a string longer than any field", header(511, 2) + doc({long_text, "y"}) + doc({"z"}), 1,
       {long_text.substr(0, max_document_string), "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(path, c.file);
    EXPECT_EQ(read(path, c.number), c.expected);
  }
  EXPECT_EQ(read("C:\\DOCS\\MISSING.FRD", 1), Strings{"null"});
}

TEST_F(Documents, AnotherVersionIsNeverReadNorModified) {
  const char* path = "C:\\DOCS\\AQ-1-1.FRD";
  const Bytes file = header(510, 1) + doc({"old"});
  put_file(path, file);
  push_key('x');   // the message box waits for a key
  EXPECT_EQ(read(path, 1), Strings{"null"});
  EXPECT_EQ(peek_key(), 0) << "the message box was not shown";
  for (int number : {0, 1}) {
    push_key('x');
    EXPECT_EQ(write(path, {"new"}, number), -1);
    EXPECT_EQ(peek_key(), 0);
  }
  EXPECT_EQ(file_bytes(path), file);
}

TEST_F(Documents, TheFirstSaveCreatesTheFile) {
  const char* path = "C:\\DOCS\\AQ-1-1.FRD";
  EXPECT_EQ(write(path, {"Main St", "Springfield"}, 0), 0);
  EXPECT_EQ(file_bytes(path), Bytes("\xFF\x01\x01\x00Main St\0Springfield\0\x1A", 25));
  EXPECT_EQ(read(path, 1), (Strings{"Main St", "Springfield"}));
  EXPECT_FALSE(fs::exists(root / "c" / "docs" / "AQ-1-1.$RD")) << "no temporary file is left";
}

TEST_F(Documents, ReplacingAndAppending) {
  const char* path = "C:\\DOCS\\BL-1-3.FRD";
  const std::vector<Strings> three = {{"one"}, {"two", "2"}, {"three"}};
  struct Case {
    const char* what;
    Strings strings;
    int number;
    int position;
    std::vector<Strings> after;
  };
  const Case cases[] = {
      {"longer second", {"second, longer", "22", "x"}, 2, 1, {{"one"}, {"second, longer", "22", "x"}, {"three"}}},
      {"shorter second", {"2"}, 2, 1, {{"one"}, {"2"}, {"three"}}},
      {"first", {"uno"}, 1, 0, {{"uno"}, {"two", "2"}, {"three"}}},
      {"last", {"3", "4", "5", "6"}, 3, 2, {{"one"}, {"two", "2"}, {"3", "4", "5", "6"}}},
      {"new", {"four"}, 0, 3, {{"one"}, {"two", "2"}, {"three"}, {"four"}}},
      {"beyond the count", {"four"}, 9, 3, {{"one"}, {"two", "2"}, {"three"}, {"four"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(path, file_of(three));
    EXPECT_EQ(write(path, c.strings, c.number), c.position);
    EXPECT_EQ(file_bytes(path), file_of(c.after));
    EXPECT_EQ(read(path, c.position + 1), c.strings);
  }
}

TEST_F(Documents, AtMostTenStringsAreWritten) {
  const char* path = "C:\\DOCS\\AQ-1-1.FRD";
  Strings eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back(std::to_string(i));
  ASSERT_EQ(write(path, eleven, 0), 0);
  eleven.pop_back();
  EXPECT_EQ(file_bytes(path), file_of({eleven}));
}

TEST_F(Documents, AFullFileTakesNoMoreDocuments) {
  const char* path = "C:\\DOCS\\AQ-1-1.FRD";
  std::vector<Strings> full(max_documents, Strings{"d"});
  put_file(path, file_of(full));
  EXPECT_EQ(write(path, {"more"}, 0), -1);
  EXPECT_EQ(file_bytes(path), file_of(full));
  EXPECT_EQ(write(path, {"last"}, max_documents), max_documents - 1);   // replacing still works
  full.back() = {"last"};
  EXPECT_EQ(file_bytes(path), file_of(full));
}

TEST_F(Documents, OpenAndCreateFailures) {
  // DOCPATH's directory is missing: the open fails with "path not found", which is
  // reported and nothing is saved, and the program goes on.
  push_key('x');
  EXPECT_EQ(write("C:\\NODIR\\AQ-1-1.FRD", {"a"}, 0), -1);
  EXPECT_EQ(peek_key(), 0) << "the error was not shown";
  // A directory in the temporary file's place: the new file cannot be created.
  fs::create_directories(root / "c" / "docs" / "AQ-1-1.$RD");
  EXPECT_EQ(write("C:\\DOCS\\AQ-1-1.FRD", {"a"}, 0), -1);
  EXPECT_FALSE(fs::exists(root / "c" / "docs" / "AQ-1-1.FRD"));
  // The same for an existing file: nothing written, the file as it was.
  put_file("C:\\DOCS\\AQ-1-1.FRD", file_of({{"old"}}));
  EXPECT_EQ(write("C:\\DOCS\\AQ-1-1.FRD", {"a"}, 0), -1);
  EXPECT_EQ(file_bytes("C:\\DOCS\\AQ-1-1.FRD"), file_of({{"old"}}));
}

// A write that fails or is killed at any of its file-changing steps leaves the old file
// whole (or, killed after the last step, the new one), never a damaged or short one.
TEST_F(Documents, AWriteNeverLeavesADamagedFile) {
  const char* path = "C:\\DOCS\\AQ-1-1.FRD";
  const std::string big(5000, 'b');   // more than one buffer of the old file to copy
  const Bytes old_file = file_of({{"one"}, {big}});
  const Bytes new_file = file_of({{"one"}, {big}, {"new"}});
  for (const char* knob : {"KAVIR_FAIL_AT", "KAVIR_KILL_AT"}) {
    int completed = 0;
    for (int step = 1; step <= 12 && !completed; ++step) {
      SCOPED_TRACE(std::string(knob) + "=" + std::to_string(step));
      put_file(path, old_file);
      const int code = other_process(std::string("write:") + path + "|new",
                                     std::string(knob) + "=" + std::to_string(step));
      const Bytes now = file_bytes(path);
      if (code == 2 + 2) {   // position 2 written
        EXPECT_EQ(now, new_file);
        completed = step;
      } else {
        EXPECT_EQ(now, old_file);
        if (std::string(knob) == "KAVIR_FAIL_AT") {
          EXPECT_EQ(code, 2 - 1);
        }
      }
    }
    EXPECT_GT(completed, 2) << knob << ": the write took too few steps";
  }
}

TEST_F(Documents, StatusOnALocalDrive) {
  const char* path = "C:\\DOCS\\AQ-1-1.FRD";
  set_cursor(5, 7);
  EXPECT_TRUE(document_status("AQ-1-1"));
  EXPECT_EQ(screen_text(24, 50, 22), "No documents available");
  int row = 0, col = 0;
  read_cursor(&row, &col);
  EXPECT_EQ(row * 100 + col, 507) << "the cursor is put back";
  EXPECT_EQ(lock_for_save(path, 0), op_done) << "usable for the first save";
  ASSERT_EQ(write(path, {"a"}, 0), 0);
  EXPECT_FALSE(dos_get_attr(path) & dos_attr_hidden);
  EXPECT_TRUE(document_status("AQ-1-1"));
  EXPECT_EQ(screen_text(24, 50, 22), "Documents available   ");
  // On a local drive the other workstation's lock only asks whether the file exists.
  EXPECT_EQ(other_process(std::string("lock:") + path), 1);
  EXPECT_TRUE(document_status("AQ-1-1"));

  EXPECT_TRUE(scrap_status());
  EXPECT_EQ(screen_text(24, 50, 22), "No scraps available   ");
  ASSERT_EQ(lock_for_save("C:\\DOCS\\SCRAP.FRD", 1), op_done);
  ASSERT_EQ(write("C:\\DOCS\\SCRAP.FRD", {"piece"}, 0), 0);
  EXPECT_TRUE(scrap_status());
  EXPECT_EQ(screen_text(24, 50, 22), "Scraps available      ");
  EXPECT_STREQ(held_scrap_path, "C:\\DOCS\\SCRAP.FRD");
}

TEST_F(Documents, LocksOnANetworkDrive) {
  use_docpath("N:");
  const char* path = "N:\\DOCS\\AQ-1-1.FRD";
  const std::string lock = std::string("lock:") + path;
  const std::string unlock = std::string("unlock:") + path;
  ASSERT_TRUE(document_status("AQ-1-1"));
  // The first save claims the file, creating it already marked in use by this
  // workstation, and replacing it keeps the mark.
  ASSERT_EQ(lock_for_save(path, 0), op_done);
  EXPECT_TRUE(dos_get_attr(path) & dos_attr_hidden);
  ASSERT_EQ(write(path, {"a"}, 0), 0);
  EXPECT_TRUE(dos_get_attr(path) & dos_attr_hidden);
  EXPECT_EQ(write(path, {"b"}, 1), 0);
  EXPECT_TRUE(dos_get_attr(path) & dos_attr_hidden);
  EXPECT_EQ(other_process(lock), 0) << "in use here";
  EXPECT_TRUE(document_status("AQ-1-1")) << "still held here";
  EXPECT_EQ(screen_text(24, 50, 22), "Documents available   ");

  release_document_lock();
  EXPECT_EQ(documents_held, 0);
  EXPECT_FALSE(dos_get_attr(path) & dos_attr_hidden);
  EXPECT_EQ(other_process(lock), 1) << "the other workstation takes it";
  EXPECT_FALSE(document_status("AQ-1-1"));
  EXPECT_EQ(screen_text(24, 50, 22), "Documents in use      ");
  EXPECT_EQ(documents_held, 0);
  EXPECT_EQ(other_process(unlock), 1);
  EXPECT_TRUE(document_status("AQ-1-1"));
  EXPECT_EQ(documents_held, 1);
  EXPECT_TRUE(dos_get_attr(path) & dos_attr_hidden);

  // Another field's file: the lock on the first one is let go.
  EXPECT_TRUE(document_status("AQ-1-2"));
  EXPECT_FALSE(dos_get_attr(path) & dos_attr_hidden);
  release_document_lock();
}

}  // namespace
