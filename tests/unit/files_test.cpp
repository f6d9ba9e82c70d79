// Paths, the file-handle family, find first/next, shared drives and the shared-file lock
// (with a second process), free disk space and the expanded-memory services.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "console/expanded.h"
#include "console/files.h"
#include "console/session_block.h"
#include "platform/dos_files.h"
#include "platform/ems.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Drive C: is local, N: a network drive; Q: is not mapped. A second run of this program
// with KAVIR_LOCK_PROBE set is the other workstation: it runs one lock call on the same
// drives and ends with 0 when the answer is KAVIR_LOCK_EXPECT.
fs::path root;
// Stays false in a process that was handed its root through KAVIR_TEST_ROOT, so the directory tree
// is removed by the process that made it.
bool owns_root = false;

// Runs before the first test in both roles. The main run creates the directories and exports their
// location; a probe run takes over that location, makes its one lock call and exits here, so it
// reaches no test.
class Drives : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* given = std::getenv("KAVIR_TEST_ROOT")) {
      root = given;
    } else {
      root = fs::temp_directory_path() / ("files_test." + std::to_string(std::random_device()()));
      fs::remove_all(root);
      fs::create_directories(root / "c" / "reports");
      fs::create_directories(root / "n" / "docs" / "sub");
      std::ofstream(root / "keys.txt");
      // Exported because the child started by other_process inherits the environment: without it
      // the child would make a root of its own, and the two would not compete for the same files.
      setenv("KAVIR_TEST_ROOT", root.c_str(), 1);
      owns_root = true;
    }
    setenv("KAVIR_DRIVE_C", (root / "c").c_str(), 1);
    setenv("KAVIR_DRIVE_N", (root / "n").c_str(), 1);
    // A mapping of Q: inherited from the caller's shell would break the tests that count on an
    // unmapped drive.
    unsetenv("KAVIR_DRIVE_Q");
    setenv("KAVIR_REMOTE_DRIVES", "N", 1);
    setenv("KAVIR_EMS_PAGES", "64", 1);
    setenv("KAVIR_KEYS", (root / "keys.txt").c_str(), 1);
    unsetenv("KAVIR_SCREEN");
    plat_init();
    if (const char* probe = std::getenv("KAVIR_LOCK_PROBE")) {
      const char* expect = std::getenv("KAVIR_LOCK_EXPECT");
      // The prefix "unlock:" has 7 characters, so probe + 7 is the DOS path behind it.
      const op_result result = std::strncmp(probe, "unlock:", 7) == 0
                                   ? unlock_shared_file(probe + 7)
                                   : lock_shared_file(probe);
      const int answer = result == op_done ? 1 : 0;
      // Exit 0 means the answer was the expected one, otherwise the code is 10 plus the answer.
      // With 1 expected, a refused lock exits with 10. The offset keeps these codes apart from 1,
      // the usual code of a failed test run.
      std::exit(expect != nullptr && answer == std::atoi(expect) ? 0 : 10 + answer);
    }
  }
  void TearDown() override {
    if (owns_root) fs::remove_all(root);
  }
};
::testing::Environment* const drives = ::testing::AddGlobalTestEnvironment(new Drives);

// The other workstation's answer to lock_shared_file (or unlock_shared_file with
// "unlock:" before the path), or -1 when it did not run.
int other_process(const std::string& probe) {
  // The filter must name a test, or the environment that runs the probe is not set up.
  static const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The assignments in front of the command hold for the child alone, so this process never
  // becomes a probe itself. The single quotes keep the shell from treating the backslashes of a
  // DOS path as escapes.
  const std::string command = "KAVIR_LOCK_PROBE='" + probe + "' KAVIR_LOCK_EXPECT=1 '" + self +
                              "' --gtest_filter=Drives.FreeDiskBytes >/dev/null 2>&1";
  // The result is a wait status with the exit code in its second byte: exit 10 arrives as 2560,
  // and 2560 >> 8 is 10.
  const int status = std::system(command.c_str());
  if (status == 0) return 1;
  // A probe answering 0 exits with 10.
  if (status != -1 && (status >> 8) == 10) return 0;
  // A child that could not start or ended in some other way must not pass for a refused lock; -1
  // matches neither answer a test expects.
  return -1;
}

// The ASSERT macros return from this helper only, so after a failure here the calling test still
// goes on. The terminating zero is not written: "hello world" gives a file of 11 bytes.
void make_file(const char* dos_path, const char* text) {
  int handle = -1;
  ASSERT_EQ(file_create(dos_path, &handle), op_done) << dos_path;
  ASSERT_EQ(file_write(handle, text, static_cast<unsigned>(std::strlen(text))), op_done);
  ASSERT_EQ(file_close(handle), op_done);
}

bool hidden(const char* dos_path) { return (dos_get_attr(dos_path) & dos_attr_hidden) != 0; }

// Swaps a block of its own into the global session pointer. TearDown puts the old pointer back
// before the fixture is destroyed, so session never refers to the freed block.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = session;
    block_ = std::make_unique<SessionBlock>();
    std::memset(block_.get(), 0, sizeof(SessionBlock));
    std::strcpy(block_->paths[MASPATH].drive, "N:");
    std::strcpy(block_->paths[MASPATH].dir, "\\MASTER\\");
    session = block_.get();
  }
  void TearDown() override { session = saved_; }

  SessionBlock* saved_ = nullptr;
  std::unique_ptr<SessionBlock> block_;
};

TEST_F(Session, BuildPath) {
  // Drives count from A: as 0, so 2 is C:. The two dos_chdir calls below set the current directory
  // of each named drive and leave C: current, which the cases with an empty drive rely on.
  set_drive(2);
  ASSERT_EQ(get_drive(), 2);
  ASSERT_EQ(dos_chdir("C:\\REPORTS"), 0);
  ASSERT_EQ(dos_chdir("N:\\DOCS\\SUB"), 0);
  struct Case {
    const char *drive, *directory, *name, *result;
  };
  // Drive and directory are filled in independently: "0:" takes that part from the MASPATH entry,
  // and an empty string takes the current one. Thus "C:" with "0:" gives C:\MASTER\, and "0:" with
  // "" gives the current directory of N:.
  const Case cases[] = {
      {"", "", "SMITH.FRR", "C:\\REPORTS\\SMITH.FRR"},
      {"0:", "0:", "SMITH.FRR", "N:\\MASTER\\SMITH.FRR"},
      {"N:", "", "X", "N:\\DOCS\\SUB\\X"},        // the named drive's current directory
      {"n:", "", "X", "n:\\DOCS\\SUB\\X"},
      {"0:", "", "X", "N:\\DOCS\\SUB\\X"},
      {"C:", "0:", "X", "C:\\MASTER\\X"},
      {"", "\\DATA\\", "X", "C:\\DATA\\X"},
      {"D:", "\\", "", "D:\\"},
  };
  char result[path_size];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.drive) + "|" + c.directory + "|" + c.name);
    EXPECT_STREQ(build_path(result, c.drive, c.directory, c.name), c.result);
    EXPECT_EQ(get_drive(), 2) << "the current drive is kept";
  }
  ASSERT_EQ(dos_chdir("C:\\"), 0);
  EXPECT_STREQ(build_path(result, "", "", "X"), "C:\\X");   // the root has its backslash

  // The whole path would be 3 + 100 = 103 characters; it is cut so that the terminating zero still
  // fits into path_size.
  const std::string long_name(100, 'L');
  build_path(result, "C:", "\\", long_name.c_str());
  EXPECT_EQ(std::strlen(result), static_cast<size_t>(path_size - 1));
  // Current directories outlast the test, so N: goes back to its root as C: did above.
  ASSERT_EQ(dos_chdir("N:\\"), 0);
}

TEST_F(Session, BuildPathWithoutAMasterDriveUsesTheCurrentDrive) {
  // With the drive part empty, "0:" falls back to the current drive, while the directory still
  // comes from MASPATH.
  block_->paths[MASPATH].drive[0] = '\0';
  char result[path_size];
  EXPECT_STREQ(build_path(result, "0:", "0:", "X"), "C:\\MASTER\\X");
}

// In DOS a write of 0 bytes cuts the file at the current position. file_write must not pass that
// effect on to a caller with nothing to write; file_truncate is the call that shortens.
TEST(FileHandles, WriteOfNothingDoesNotCutButTruncateDoes) {
  make_file("C:\\CUT.TXT", "hello world");
  int handle = -1;
  ASSERT_EQ(file_open("C:\\CUT.TXT", &handle), op_done);
  long at = -1;
  EXPECT_EQ(file_seek(handle, 5, 0, &at), op_done);
  EXPECT_EQ(at, 5);
  EXPECT_EQ(file_write(handle, "", 0), op_done);
  // Seeking 0 bytes from the end (origin 2) reports the file's length.
  EXPECT_EQ(file_seek(handle, 0, 2, &at), op_done);
  EXPECT_EQ(at, 11) << "a write of 0 bytes left the length";
  EXPECT_EQ(file_truncate(handle, 5), op_done);
  EXPECT_EQ(file_seek(handle, 0, 2, &at), op_done);
  EXPECT_EQ(at, 5);
  char buffer[16] = {};
  unsigned got = 0;
  EXPECT_EQ(file_seek(handle, 0, 0, nullptr), op_done);
  // Asking for 16 bytes of a 5-byte file still succeeds; the count tells how many arrived. The
  // zeroed buffer supplies the end of the string for the comparison below.
  EXPECT_EQ(file_read_far(handle, buffer, sizeof buffer, &got), op_done);
  EXPECT_EQ(got, 5u);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(file_close(handle), op_done);
  EXPECT_EQ(file_delete("C:\\CUT.TXT"), op_done);
}

// Each failure is op_failed, leaving what the pointer names as it was.
TEST(FileHandles, FailuresAreOpFailed) {
  int handle = 1234;
  EXPECT_EQ(file_open("C:\\MISSING.TXT", &handle), op_failed);
  EXPECT_EQ(file_create("C:\\NO\\SUCH\\DIR.TXT", &handle), op_failed);
  EXPECT_EQ(handle, 1234);
  EXPECT_EQ(file_close(77), op_failed);
  EXPECT_EQ(file_delete("Q:\\X.TXT"), op_failed);
  EXPECT_EQ(file_write(77, "x", 1), op_failed);
}

TEST(FindFiles, FindsHiddenFilesToo) {
  ASSERT_EQ(dos_mkdir("C:\\FIND"), 0);
  make_file("C:\\FIND\\A.TXT", "a");
  make_file("C:\\FIND\\B.TXT", "b");
  make_file("C:\\FIND\\H.TXT", "h");
  make_file("C:\\FIND\\OTHER.DOC", "o");
  ASSERT_EQ(dos_set_attr("C:\\FIND\\H.TXT", dos_attr_hidden), 0);
  char name[13];
  std::string found;
  // Both calls fill name, and find_next_file gets nothing else, so the place in the search is kept
  // outside the caller.
  for (int more = find_first_file("C:\\FIND\\*.TXT", name); more; more = find_next_file(name))
    found += std::string(name) + " ";
  // The order of the matches is left open, so the total length is compared: three names of 5
  // characters with a blank each make 18.
  EXPECT_EQ(found.size(), std::string("A.TXT B.TXT H.TXT ").size()) << found;
  EXPECT_NE(found.find("H.TXT"), std::string::npos) << found;
  EXPECT_EQ(name[0], '\0');
  // A search without a single match must empty the buffer too, not just one that runs out.
  std::strcpy(name, "junk");
  EXPECT_EQ(find_first_file("C:\\FIND\\*.XYZ", name), 0);
  EXPECT_EQ(name[0], '\0');
}

TEST(Drives, FreeDiskBytes) {
  EXPECT_NE(free_disk_bytes('c'), free_disk_unknown);
  EXPECT_GT(free_disk_bytes('C'), 0u);
  EXPECT_EQ(free_disk_bytes('Q'), free_disk_unknown);   // not mapped
  EXPECT_EQ(free_disk_bytes('1'), free_disk_unknown);
}

TEST(Drives, RemoteAndSharedDrives) {
  EXPECT_FALSE(is_remote_drive('C'));
  EXPECT_TRUE(is_remote_drive('n'));
  EXPECT_TRUE(is_remote_drive('Q'));   // a rejected query counts as remote
  EXPECT_TRUE(drive_supports_locking('C'));
  EXPECT_TRUE(drive_supports_locking('n'));
  EXPECT_FALSE(drive_supports_locking('Q'));
  // Shared means both remote and able to lock: C: locks but is local, Q: counts as remote but
  // cannot lock, and N: meets both conditions.
  EXPECT_FALSE(is_shared_drive('C'));
  EXPECT_TRUE(is_shared_drive('N'));
  EXPECT_FALSE(is_shared_drive('Q'));
  // The lock test leaves no temporary file behind.
  EXPECT_TRUE(fs::is_empty(root / "n" / "docs" / "sub"));
  int entries = 0;
  // Adds one for each entry other than docs, so tests that create files in the root of N: have to
  // delete them again.
  for (const auto& entry : fs::directory_iterator(root / "n")) entries += entry.path().filename() != "docs";
  EXPECT_EQ(entries, 0);
}

TEST(Drives, CreateSharedIsHiddenOnlyOnASharedDrive) {
  int handle = -1;
  ASSERT_EQ(file_create_shared("N:\\NEW.DOC", &handle), op_done);
  EXPECT_EQ(file_close(handle), op_done);
  // The hidden attribute is the same mark that lock_shared_file leaves on a file in use.
  EXPECT_TRUE(hidden("N:\\NEW.DOC"));
  ASSERT_EQ(file_create_shared("C:\\NEW.DOC", &handle), op_done);
  EXPECT_EQ(file_close(handle), op_done);
  EXPECT_FALSE(hidden("C:\\NEW.DOC"));
  dos_delete("N:\\NEW.DOC");
  dos_delete("C:\\NEW.DOC");
}

TEST(SharedLock, LocalDriveOnlyTestsThatTheFileExists) {
  make_file("C:\\LOCAL.DOC", "x");
  const long attributes = dos_get_attr("C:\\LOCAL.DOC");
  EXPECT_EQ(lock_shared_file("C:\\LOCAL.DOC"), op_done);
  EXPECT_EQ(other_process("C:\\LOCAL.DOC"), 1) << "a local file is never in use";
  EXPECT_EQ(dos_get_attr("C:\\LOCAL.DOC"), attributes);
  EXPECT_EQ(unlock_shared_file("C:\\LOCAL.DOC"), op_done);
  EXPECT_EQ(lock_shared_file("C:\\MISSING.DOC"), op_failed);
  EXPECT_EQ(unlock_shared_file("C:\\MISSING.DOC"), op_failed);
  dos_delete("C:\\LOCAL.DOC");
}

TEST(SharedLock, NetworkDriveTheSecondWorkstationSeesTheFileInUse) {
  make_file("N:\\DOCS\\SHARED.DOC", "x");
  // Sets a known attribute value, so that the exact comparison after locking can show that just
  // the hidden bit was added.
  ASSERT_EQ(dos_set_attr("N:\\DOCS\\SHARED.DOC", dos_attr_archive), 0);
  EXPECT_EQ(lock_shared_file("N:\\DOCS\\SHARED.DOC"), op_done);
  EXPECT_TRUE(hidden("N:\\DOCS\\SHARED.DOC"));
  EXPECT_EQ(dos_get_attr("N:\\DOCS\\SHARED.DOC"), dos_attr_archive | dos_attr_hidden)
      << "other bits are kept";
  EXPECT_EQ(other_process("N:\\DOCS\\SHARED.DOC"), 0) << "in use by the first";
  EXPECT_EQ(lock_shared_file("N:\\DOCS\\SHARED.DOC"), op_failed) << "held already";

  EXPECT_EQ(unlock_shared_file("N:\\DOCS\\SHARED.DOC"), op_done);
  EXPECT_FALSE(hidden("N:\\DOCS\\SHARED.DOC"));
  EXPECT_EQ(other_process("N:\\DOCS\\SHARED.DOC"), 1) << "free again: the second takes it";
  // The second process has already ended, yet its lock remains: it lives in the file's attribute,
  // not in an open handle, and lasts until an unlock call clears it.
  EXPECT_EQ(lock_shared_file("N:\\DOCS\\SHARED.DOC"), op_failed) << "now the first sees it in use";
  EXPECT_EQ(other_process("unlock:N:\\DOCS\\SHARED.DOC"), 1);
  EXPECT_EQ(lock_shared_file("N:\\DOCS\\SHARED.DOC"), op_done);
  EXPECT_EQ(unlock_shared_file("N:\\DOCS\\SHARED.DOC"), op_done);
  EXPECT_EQ(lock_shared_file("N:\\DOCS\\MISSING.DOC"), op_failed);
  dos_delete("N:\\DOCS\\SHARED.DOC");
}

TEST(SharedLock, AFileHeldOpenExclusivelyCountsAsTaken) {
  make_file("N:\\HELD.DOC", "x");
  // The result stays a long because negative values report errors; only a valid handle is narrowed
  // to int.
  const long handle = dos_open("N:\\HELD.DOC", dos_open_read_write | dos_deny_all);
  ASSERT_GE(handle, 0);
  // The exclusive open of the second workstation is refused with access denied, which
  // the lock answers with 1 at once, without looking at the attribute.
  EXPECT_EQ(other_process("N:\\HELD.DOC"), 1);
  dos_close(static_cast<int>(handle));
  EXPECT_FALSE(hidden("N:\\HELD.DOC"));
  dos_delete("N:\\HELD.DOC");
}

TEST(ExpandedMemory, AllocateMapRelease) {
  ASSERT_EQ(detect_expanded_memory(), 1);   // the emulated manager, 64 pages unless told
  uint16_t unallocated = 0, total = 0;
  ASSERT_EQ(ems_page_counts(&unallocated, &total), 0);
  // Answers whether at least that many pages are free, not how many there are.
  EXPECT_EQ(free_page_count(unallocated), 1);
  EXPECT_EQ(free_page_count(unallocated + 1u), 0);
  int handle = 0;
  ASSERT_EQ(allocate_pages(4, &handle), 1);
  EXPECT_GE(handle, 0);
  // Four pages are taken, so a request for all but three is one too many: of 64 free pages 60
  // remain, and 61 are refused.
  EXPECT_EQ(free_page_count(unallocated - 3u), 0);
  uint8_t* frame = nullptr;
  ASSERT_EQ(page_frame_address(&frame), 1);
  ASSERT_NE(frame, nullptr);
  for (int page = 0; page < 4; ++page) ASSERT_EQ(map_page(handle, page, page), 1);
  frame[0] = 'A';
  // Pages are 16384 bytes, so this is the first byte of physical page 3, where the loop mapped
  // logical page 3. Mapping that logical page to physical page 0 as well must show the 'D' in
  // place of the 'A'.
  frame[3 * 16384] = 'D';
  EXPECT_EQ(map_page(handle, 0, 3), 1);
  EXPECT_EQ(frame[0], 'D') << "logical page 3 seen through physical page 0";
  EXPECT_EQ(map_page(handle, 0, 4), 0) << "no logical page 4";
  EXPECT_EQ(map_page(handle, 4, 0), 0) << "no physical page 4";
  EXPECT_EQ(release_pages(handle), 1);
  EXPECT_EQ(release_pages(handle), 0);
  EXPECT_EQ(map_page(handle, 0, 0), 0);
  EXPECT_EQ(free_page_count(unallocated), 1);
  int none = 0;
  EXPECT_EQ(allocate_pages(unallocated + 1u, &none), 0);
  // A refused allocation overwrites the handle with -1, unlike file_open and file_create, which
  // leave it as it was.
  EXPECT_EQ(none, -1);
}

}  // namespace
