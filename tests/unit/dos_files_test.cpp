// The DOS file namespace over host directories: paths, handles, sharing, record locks,
// find first/next, attributes, devices, disk queries and the launcher area.
#include "platform/dos_files.h"
#include "dos_host.h"
#include "internal.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// The CON device until the terminal is linked in: what was written, kept for the test.
static std::string con_output;
// The weak definition gives way to a strong terminal_write linked into the same program, with no
// duplicate symbol error. con_output fills only while this one is in use, and
// ConsoleWritesReachTheTerminal depends on that.
__attribute__((weak)) void terminal_write(const char* bytes, int count) {
  con_output.append(bytes, size_t(count));
}

namespace {

// Reads through the host's stdio, not through the DOS calls under test. A file that cannot be
// opened gives "<missing>", so a comparison with "" proves that the file exists and is empty.
std::string read_host(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// ASSERT_NE needs a function that returns void, and a failure leaves only this helper: the calling
// test goes on.
void write_host(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// lstat looks at the name itself, so a link counts as present even when its target does not exist.
// The link test relies on this to see that the link has gone.
bool host_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Drives C: and D: over fresh temporary directories, nothing else mapped; the host
// working directory outside both, so C:\ is current.
class DosFiles : public ::testing::Test {
 protected:
  // Host paths without a trailing slash: the test directory and the folders behind C: and D:.
  // Tests append "/name" to them.
  std::string root, c, d;

  void SetUp() override {
    // mkdtemp writes the unique part over the X's in place, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/dos_files_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    c = root + "/c";
    d = root + "/d";
    mkdir(c.c_str(), 0777);
    mkdir(d.c_str(), 0777);
    // Clears every letter, so that a mapping from the caller's environment or from an earlier
    // test, such as R: in the lookup test, does not reach this one. The settings and the working
    // directory must be in place before files_init, which starts from them; a test that changes
    // them later calls files_init again.
    for (char l = 'A'; l <= 'Z'; l++) unsetenv((std::string("KAVIR_DRIVE_") + l).c_str());
    unsetenv("KAVIR_REMOTE_DRIVES");
    setenv("KAVIR_DRIVE_C", c.c_str(), 1);
    setenv("KAVIR_DRIVE_D", d.c_str(), 1);
    ASSERT_EQ(chdir(root.c_str()), 0);
    files_init();
    dos_attr_force_sidecar(0);
  }

  void TearDown() override {
    // The file layer is shut down while its directories still exist; only then is the tree
    // removed.
    files_shutdown();
    dos_attr_force_sidecar(0);
    // The process must not stay in a directory that is about to be deleted. The empty if only
    // consumes the result.
    if (chdir("/") != 0) {}
    // Some tests take write permission away. Giving it back to the owner first lets rm empty any
    // folder that lost it.
    std::string cmd = "chmod -R u+w '" + root + "' && rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0) {}
  }
};

// Runs body in a child process that reports through its exit code.
pid_t in_child(const std::function<int()>& body) {
  // The child starts with a copy of the parent's drive tables and handles. _exit skips the exit
  // handlers and the stdio flush, which would otherwise repeat the parent's pending output. Only
  // the low 8 bits of the answer survive: 0x22 arrives whole, but -5 would arrive as 251.
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// A child ended by a signal gives 255, the same value as one that returned -1, so 255 cannot be
// told apart from that answer.
int wait_child(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// host is the part after root, or nullptr where the lookup must fail. result is 0 or a negated DOS
// error.
struct path_case { const char* dos; const char* host; long result; };

// The folder and file have mixed case on the host while the DOS paths use other cases, so a
// matching result shows that the host's spelling was found and not just the text passed through.
// Only a last component that does not exist keeps the caller's spelling.
TEST_F(DosFiles, PathsResolveCaseInsensitivelyThroughDrives) {
  mkdir((c + "/Reports").c_str(), 0777);
  write_host(c + "/Reports/Data.TXT", "x");
  write_host(d + "/x.txt", "y");
  const path_case from_root[] = {
    {"C:\\REPORTS\\DATA.TXT", "/c/Reports/Data.TXT", 0},
    {"c:/reports/data.txt", "/c/Reports/Data.TXT", 0},
    {"C:\\REPORTS\\.\\..\\Reports\\DATA.txt", "/c/Reports/Data.TXT", 0},
    {"C:\\..\\..\\REPORTS\\DATA.TXT", "/c/Reports/Data.TXT", 0},   // stays at the root
    {"REPORTS\\DATA.TXT", "/c/Reports/Data.TXT", 0},               // current drive C:
    {"\\reports\\NEW.TXT", "/c/Reports/NEW.TXT", 0},               // a new name as given
    {"D:X.TXT", "/d/x.txt", 0},
    {"C:\\", "/c", 0},
    {"C:\\REPORTS.\\DATA.TXT", "/c/Reports/Data.TXT", 0},     // "NAME." is NAME
    {"C:\\REPORTS\\NEWFILE.", "/c/Reports/NEWFILE", 0},
    {"Q:\\X.TXT", nullptr, -dos_err_invalid_drive},
    {"C:\\NOPE\\DATA.TXT", nullptr, -dos_err_path_not_found},
    {"C:\\REPORTS\\DATA.TXT\\X", nullptr, -dos_err_path_not_found},   // a file is no dir
    {"C:\\REPORTS\\\\DATA.TXT", nullptr, -dos_err_path_not_found},
    {"C:\\RE*\\DATA.TXT", nullptr, -dos_err_path_not_found},
  };
  for (const path_case& t : from_root) {
    std::string host;
    EXPECT_EQ(dos_host_path(t.dos, &host), t.result) << t.dos;
    // On a failed lookup only the error code is checked; nothing is expected of the output string.
    if (t.host) {
      EXPECT_EQ(host, root + t.host) << t.dos;
    }
  }
  // The next table resolves from C:\REPORTS. There "..\..\X" climbs one level to the root, stays
  // there for the second "..", and gives /c/X.
  ASSERT_EQ(dos_chdir("c:\\reports"), 0);
  const path_case from_reports[] = {
    {"DATA.TXT", "/c/Reports/Data.TXT", 0},
    {"..\\REPORTS\\data.txt", "/c/Reports/Data.TXT", 0},
    {"C:DATA.TXT", "/c/Reports/Data.TXT", 0},
    {"..\\..\\X", "/c/X", 0},
    {"D:X.TXT", "/d/x.txt", 0},   // D: keeps its own current directory
  };
  for (const path_case& t : from_reports) {
    std::string host;
    EXPECT_EQ(dos_host_path(t.dos, &host), t.result) << t.dos;
    EXPECT_EQ(host, root + t.host) << t.dos;
  }
  // dos_host_path accepts a missing last name, because a create needs it, so it is the open that
  // reports "file not found". A missing folder on the way is "path not found", and an unmapped
  // letter "invalid drive".
  EXPECT_EQ(dos_open("C:\\REPORTS\\NOPE.TXT", dos_open_read), -dos_err_file_not_found);
  EXPECT_EQ(dos_open("C:\\NOPE\\DATA.TXT", dos_open_read), -dos_err_path_not_found);
  EXPECT_EQ(dos_open("Q:\\DATA.TXT", dos_open_read), -dos_err_invalid_drive);
}

// A name looked up and missed, then made by another program in another case, is found
// by the next lookup: when the folder has long been unchanged (its listing is kept and
// the new file changes its time), when it changed a moment ago (no listing is kept, even
// should the new file leave the folder's time as it was), and on a remote drive.
TEST_F(DosFiles, AFileMadeByAnotherProgramAfterALookupMissedItIsFound) {
  // old sets the folder's time 60 seconds back before the first lookup. time_kept puts that time
  // back after the new file appears, so the folder's time no longer shows the change. remote
  // reaches the folder as drive R:.
  struct folder_case { const char* name; bool old; bool time_kept; bool remote; };
  const folder_case cases[] = {
    {"Old", true, false, false},
    {"Fresh", false, true, false},
    {"Remote", true, true, true},
  };
  for (const folder_case& t : cases) {
    std::string dir = c + "/" + t.name;
    mkdir(dir.c_str(), 0777);
    if (t.remote) {
      // R: is mapped straight onto the case's folder, so the file is R:\NEW.TXT there. The new
      // letter takes effect only with the files_init that follows.
      setenv("KAVIR_DRIVE_R", dir.c_str(), 1);
      setenv("KAVIR_REMOTE_DRIVES", "R", 1);
      files_init();
    }
    // The first entry is the access time, left alone; the second is the modification time, either
    // now or, for an old folder, a minute ago.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (t.old) {
      clock_gettime(CLOCK_REALTIME, &times[1]);
      times[1].tv_sec -= 60;
    }
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
    struct stat before;
    ASSERT_EQ(stat(dir.c_str(), &before), 0);
    std::string dos = t.remote ? std::string("R:\\NEW.TXT") : "C:\\" + std::string(t.name) + "\\NEW.TXT";
    std::string host;
    // This lookup has to come before the file is made: it is the miss whose result could be
    // remembered. A miss is not an error here and returns 0.
    ASSERT_EQ(dos_host_path(dos.c_str(), &host), 0);
    EXPECT_EQ(host, dir + "/NEW.TXT") << t.name;   // missing: the name as given
    write_host(dir + "/new.txt", "made elsewhere");
    if (t.time_kept) {
      // Creating new.txt moved the folder's modification time; this sets it back to the value
      // saved in before.
      struct timespec same[2] = {{0, UTIME_OMIT}, before.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), same, 0), 0);
    }
    ASSERT_EQ(dos_host_path(dos.c_str(), &host), 0);
    EXPECT_EQ(host, dir + "/new.txt") << t.name;
    int h = int(dos_open(dos.c_str(), dos_open_read));
    EXPECT_GE(h, 0) << t.name;
    if (h >= 0) dos_close(h);
    // Removed by the other program, it is missing again.
    ASSERT_EQ(unlink((dir + "/new.txt").c_str()), 0);
    EXPECT_EQ(dos_open(dos.c_str(), dos_open_read), -dos_err_file_not_found) << t.name;
  }
}

// Two numberings meet here. dos_get_drive and dos_set_drive count from 0, so C: is 2 and D: is 3;
// dos_get_cwd counts from 1 with 0 for the current drive, so C: is 3.
TEST_F(DosFiles, CurrentDriveAndDirectories) {
  mkdir((c + "/Reports").c_str(), 0777);
  mkdir((c + "/Reports/2000").c_str(), 0777);
  char buf[64];
  EXPECT_EQ(dos_get_drive(), 2);
  EXPECT_EQ(dos_get_cwd(0, buf, sizeof buf), 0);
  // The directory comes back without drive letter or leading backslash, so the root is an empty
  // string.
  EXPECT_STREQ(buf, "");
  // dos_set_drive answers with the number of drives and not with success or failure. A caller
  // learns whether the change was made by asking dos_get_drive, as the lines after the unmapped Q:
  // do.
  EXPECT_EQ(dos_set_drive(3), dos_drive_count);
  EXPECT_EQ(dos_get_drive(), 3);
  dos_set_drive(16);   // Q: is not mapped: the current drive stays
  EXPECT_EQ(dos_get_drive(), 3);
  // Changing C:'s directory from D: leaves the current drive and D:'s directory alone.
  EXPECT_EQ(dos_chdir("C:\\REPORTS\\2000"), 0);
  EXPECT_EQ(dos_get_drive(), 3);
  EXPECT_EQ(dos_get_cwd(3, buf, sizeof buf), 0);
  // The answer is in upper case although the host folder is "Reports".
  EXPECT_STREQ(buf, "REPORTS\\2000");
  EXPECT_EQ(dos_get_cwd(0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  // "C:.." is relative to C:'s own directory even while D: is current: REPORTS\2000 becomes
  // REPORTS.
  EXPECT_EQ(dos_chdir("C:.."), 0);
  EXPECT_EQ(dos_get_cwd(3, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "REPORTS");
  EXPECT_EQ(dos_chdir("C:\\NOPE"), -dos_err_path_not_found);
  EXPECT_EQ(dos_chdir("Q:\\"), -dos_err_invalid_drive);
  // Q: again, but 17 in this one-based numbering, where dos_set_drive above took 16.
  EXPECT_EQ(dos_get_cwd(17, buf, sizeof buf), -dos_err_invalid_drive);
}

TEST_F(DosFiles, StartsInTheHostDirectoryWhenItIsOnADrive) {
  mkdir((d + "/Work").c_str(), 0777);
  mkdir((d + "/Work/Sub").c_str(), 0777);
  ASSERT_EQ(chdir((d + "/Work/Sub").c_str()), 0);
  files_init();
  char buf[64];
  EXPECT_EQ(dos_get_drive(), 3);
  EXPECT_EQ(dos_get_cwd(0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "WORK\\SUB");
  ASSERT_EQ(chdir(root.c_str()), 0);
  files_init();
  EXPECT_EQ(dos_get_drive(), 2);
  EXPECT_EQ(dos_get_cwd(0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(DosFiles, CreateKeepsTheCaseGivenAndFindsItInAnyCase) {
  long h = dos_create("C:\\NewFile.Txt", 0);
  ASSERT_GE(h, 5);   // 0-4 are the standard handles
  EXPECT_EQ(dos_write(int(h), "abc", 3), 3);
  EXPECT_EQ(dos_close(int(h)), 0);
  EXPECT_EQ(read_host(c + "/NewFile.Txt"), "abc");
  // Created again in other case: the same host file is cut, no second one appears.
  h = dos_create("c:\\NEWFILE.TXT", 0);
  ASSERT_GE(h, 0);
  dos_close(int(h));
  EXPECT_EQ(read_host(c + "/NewFile.Txt"), "");
  EXPECT_FALSE(host_exists(c + "/NEWFILE.TXT"));
  // dos_create cuts an existing file, while dos_create_new refuses it, and the match ignores case
  // for both. For a folder that exists, dos_mkdir reports "access denied" and not "file exists".
  EXPECT_EQ(dos_create_new("C:\\newfile.txt", 0), -dos_err_file_exists);
  EXPECT_EQ(dos_mkdir("C:\\MixedDir"), 0);
  EXPECT_TRUE(host_exists(c + "/MixedDir"));
  EXPECT_EQ(dos_mkdir("C:\\MIXEDDIR"), -dos_err_access_denied);
}

TEST_F(DosFiles, ErrorsAreTheDosOnes) {
  mkdir((c + "/Dir").c_str(), 0777);
  write_host(c + "/Dir/inner", "x");
  write_host(c + "/ro.txt", "r");
  // Mode 0444 has no owner write permission, which is how the DOS read-only attribute is kept on
  // the host.
  chmod((c + "/ro.txt").c_str(), 0444);
  write_host(d + "/other.txt", "o");
  write_host(c + "/taken.txt", "t");
  // The calls run while the table is being built, from top to bottom, before the loop compares
  // anything. Order matters: taken.txt must still be there for both rename rows. The plain numbers
  // pin the DOS codes themselves, such as 2 for file not found, 3 for path not found, 5 for access
  // denied and 17 for another device.
  struct { const char* what; long got, want; } cases[] = {
    {"open read-only file for writing", dos_open("C:\\RO.TXT", dos_open_write), -5},
    {"open read-only file read-write", dos_open("C:\\RO.TXT", dos_open_read_write), -5},
    {"create over a read-only file", dos_create("C:\\RO.TXT", 0), -5},
    {"delete a read-only file", dos_delete("C:\\RO.TXT"), -5},
    {"delete a directory", dos_delete("C:\\DIR"), -5},
    {"delete a missing file", dos_delete("C:\\NONE.TXT"), -2},
    {"delete in a missing directory", dos_delete("C:\\NONE\\X.TXT"), -3},
    {"open a directory", dos_open("C:\\DIR", dos_open_read), -5},
    {"open with a bad access code", dos_open("C:\\TAKEN.TXT", 0x03), -12},
    {"rename across drives", dos_rename("C:\\TAKEN.TXT", "D:\\T.TXT"), -17},
    {"rename onto an existing file", dos_rename("C:\\TAKEN.TXT", "C:\\RO.TXT"), -5},
    {"rename a missing file", dos_rename("C:\\NONE.TXT", "C:\\N2.TXT"), -2},
    {"remove a directory that is not empty", dos_rmdir("C:\\DIR"), -5},
    {"remove a missing directory", dos_rmdir("C:\\NONE"), -3},
    {"remove the root", dos_rmdir("C:\\"), -16},
    {"close a handle never opened", dos_close(19), -6},
    {"close a handle out of range", dos_close(-1), -6},
    {"read a handle never opened", dos_read(17, nullptr, 1), -6},
    {"create with the directory bit", dos_create("C:\\X.TXT", dos_attr_directory), -5},
  };
  for (const auto& t : cases) EXPECT_EQ(t.got, t.want) << t.what;
  mkdir((c + "/Here").c_str(), 0777);
  ASSERT_EQ(dos_chdir("C:\\HERE"), 0);
  EXPECT_EQ(dos_rmdir("C:\\HERE"), -dos_err_current_directory);
  ASSERT_EQ(dos_chdir("C:\\"), 0);
  EXPECT_EQ(dos_rmdir("C:\\HERE"), 0);
  long h = dos_open("C:\\RO.TXT", dos_open_read);
  ASSERT_GE(h, 0);
  char ch;
  EXPECT_EQ(dos_read(int(h), &ch, 1), 1);
  EXPECT_EQ(dos_write(int(h), "z", 1), -dos_err_access_denied);   // opened for reading
  dos_close(int(h));
}

TEST_F(DosFiles, RenameMovesWithinADriveAndChangesCase) {
  mkdir((c + "/A").c_str(), 0777);
  mkdir((c + "/B").c_str(), 0777);
  write_host(c + "/A/one.txt", "1");
  EXPECT_EQ(dos_rename("C:\\A\\ONE.TXT", "C:\\B\\Two.Txt"), 0);
  EXPECT_EQ(read_host(c + "/B/Two.Txt"), "1");
  // The target name already matches a file, the source itself. It must be recognised as the same
  // file, or the rename would be refused like the one onto an existing file in
  // ErrorsAreTheDosOnes.
  EXPECT_EQ(dos_rename("C:\\B\\TWO.TXT", "C:\\B\\TWO.TXT"), 0);   // case change only
  EXPECT_EQ(read_host(c + "/B/TWO.TXT"), "1");
  EXPECT_FALSE(host_exists(c + "/B/Two.Txt"));
  EXPECT_EQ(dos_rename("C:\\A", "C:\\B\\A"), -dos_err_access_denied);   // no moving dirs
}

TEST_F(DosFiles, ReadWriteSeekAndWriteOfZeroCuts) {
  long h = dos_create("C:\\DATA.BIN", 0);
  ASSERT_GE(h, 0);
  int fh = int(h);
  EXPECT_EQ(dos_write(fh, "hello world", 11), 11);
  EXPECT_EQ(dos_seek(fh, 5, 0), 5);
  // Writing zero bytes cuts the file at the current position. At 5, "hello world" becomes "hello",
  // and the seek to the end below returns the new size, 5.
  EXPECT_EQ(dos_write(fh, "", 0), 0);
  EXPECT_EQ(dos_seek(fh, 0, 2), 5);
  // Origin 1 counts from the current position, so 5 - 2 = 3. The read then gets only the two bytes
  // left, "lo", and buf's zero fill ends the string.
  EXPECT_EQ(dos_seek(fh, -2, 1), 3);
  char buf[16] = {};
  EXPECT_EQ(dos_read(fh, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "lo");
  EXPECT_EQ(dos_read(fh, buf, sizeof buf), 0);   // end of file
  EXPECT_EQ(dos_seek(fh, 0, 3), -dos_err_invalid_function);
  EXPECT_EQ(dos_commit(fh), 0);
  // The date is in the high word and the time in the low word. The year since 1980 starts at bit
  // 9, so the bound is 40 << 9 = 20480; the month and day bits take even the first day of 2020
  // above it.
  long t = dos_get_file_time(fh);
  EXPECT_GT(t >> 16, (2020 - 1980) << 9);   // a date after 2020
  EXPECT_EQ(dos_close(fh), 0);
  EXPECT_EQ(read_host(c + "/DATA.BIN"), "hello");
  EXPECT_EQ(dos_close(fh), -dos_err_invalid_handle);   // closed twice
}

TEST_F(DosFiles, TemporaryFilesGetUniqueNames) {
  // dos_create_temp appends an eight-character name to the path in place, so the buffers need room
  // beyond the prefix: "C:\" grows from 3 to 11 characters. Both files stay open together while
  // the names are compared.
  char a[80] = "C:\\", b[80] = "C:";
  long ha = dos_create_temp(a, 0), hb = dos_create_temp(b, 0);
  ASSERT_GE(ha, 0);
  ASSERT_GE(hb, 0);
  EXPECT_EQ(strlen(a), 3u + 8u);
  EXPECT_EQ(strlen(b), 2u + 8u);   // appended to "C:": relative to the current directory
  EXPECT_STRNE(a + 3, b + 2);
  std::string host;
  ASSERT_EQ(dos_host_path(b, &host), 0);
  EXPECT_TRUE(host_exists(host));
  dos_close(int(ha));
  dos_close(int(hb));
  EXPECT_EQ(dos_delete(a), 0);
  EXPECT_EQ(dos_delete(b), 0);
  char missing[80] = "C:\\NOPE\\";
  EXPECT_EQ(dos_create_temp(missing, 0), -dos_err_path_not_found);
}

// Collects the names in the order the search returns them, so callers also check the sorting. The
// result of the first call goes to first; on failure the list is empty.
std::vector<std::string> find_all(const char* pattern, uint8_t mask, long* first) {
  std::vector<std::string> names;
  dos_find_data dta;
  *first = dos_find_first(pattern, mask, &dta);
  if (*first != 0) return names;
  do names.push_back(dta.name);
  while (dos_find_next(&dta) == 0);
  // The loop has already met the end once. Asking again must give the same answer and not restart
  // the search.
  EXPECT_EQ(dos_find_next(&dta), -dos_err_no_more_files);
  return names;
}

TEST_F(DosFiles, FindMatchesDosWildcardsAndTheAttributeMask) {
  mkdir((c + "/Find").c_str(), 0777);
  mkdir((c + "/Find/sub").c_str(), 0777);
  for (const char* n : {"REPORT1.FRR", "report2.frr", "NOEXT", "a.txt", "ab.txt",
                        "longfilename.txt", "two.dots.txt", "hidden.frr", "sys.frr"})
    write_host(c + "/Find/" + n, "12345");
  // The attributes are set through the DOS layer because the host files have no such bits of their
  // own.
  ASSERT_EQ(dos_set_attr("C:\\FIND\\HIDDEN.FRR", dos_attr_hidden), 0);
  ASSERT_EQ(dos_set_attr("C:\\FIND\\SYS.FRR", dos_attr_system), 0);
  using names = std::vector<std::string>;
  // The mask only adds entries: plain files match in any case, and hidden, system or directory
  // entries need their bit. Thus 0x02 with *.FRR brings in HIDDEN.FRR but not SYS.FRR, while 0x27
  // admits both and still no folder. The two names that do not fit 8.3 appear in no result.
  struct { const char* pattern; uint8_t mask; long result; names want; } cases[] = {
    {"C:\\FIND\\*.*", 0x00, 0, {"A.TXT", "AB.TXT", "NOEXT", "REPORT1.FRR", "REPORT2.FRR"}},
    {"C:\\FIND\\*.*", 0x27, 0,
     {"A.TXT", "AB.TXT", "HIDDEN.FRR", "NOEXT", "REPORT1.FRR", "REPORT2.FRR", "SYS.FRR"}},
    {"C:\\FIND\\*.FRR", 0x02, 0, {"HIDDEN.FRR", "REPORT1.FRR", "REPORT2.FRR"}},
    {"C:\\FIND\\*.*", 0x10, 0,
     {".", "..", "A.TXT", "AB.TXT", "NOEXT", "REPORT1.FRR", "REPORT2.FRR", "SUB"}},
    {"C:\\FIND\\*", 0x00, 0, {"NOEXT"}},   // "*" is "*.": no extension
    {"C:\\FIND\\*.", 0x00, 0, {"NOEXT"}},
    {"c:/find/report?.frr", 0x00, 0, {"REPORT1.FRR", "REPORT2.FRR"}},
    {"C:\\FIND\\A?.TXT", 0x00, 0, {"A.TXT", "AB.TXT"}},   // '?' also fits no character
    {"C:\\FIND\\?.TXT", 0x00, 0, {"A.TXT"}},
    {"C:\\FIND\\*.TX", 0x00, -dos_err_no_more_files, {}},
    {"C:\\FIND\\LONGFILE.TXT", 0x00, -dos_err_no_more_files, {}},   // not an 8.3 name
    {"C:\\FIND\\REPORT1.FRR", 0x00, 0, {"REPORT1.FRR"}},
    {"C:\\FIND\\REPORT1.FRRX", 0x00, 0, {"REPORT1.FRR"}},   // DOS cuts at 8.3
    {"C:\\*.*", 0x10, 0, {"FIND"}},                        // the root has no "." and ".."
    {"C:\\NOPE\\*.*", 0x00, -dos_err_path_not_found, {}},
    {"Q:*.*", 0x00, -dos_err_invalid_drive, {}},
  };
  for (const auto& t : cases) {
    long first;
    names got = find_all(t.pattern, t.mask, &first);
    EXPECT_EQ(first, t.result) << t.pattern;
    EXPECT_EQ(got, t.want) << t.pattern << " mask " << int(t.mask);
  }
  dos_find_data dta;
  ASSERT_EQ(dos_find_first("C:\\FIND\\HIDDEN.FRR", 0x27, &dta), 0);
  uint32_t size = dta.size;   // packed members: copied before comparing
  uint16_t date = dta.date;
  EXPECT_EQ(dta.attr, dos_attr_hidden);
  EXPECT_EQ(size, 5u);
  EXPECT_GT(date, (2020 - 1980) << 9);
}

// The two searches take turns, so each position must belong to its own dos_find_data. A single
// position shared by all searches would fail here.
TEST_F(DosFiles, SearchesCanInterleave) {
  for (const char* n : {"a1.x", "a2.x", "b1.y", "b2.y"}) write_host(c + "/" + n, "");
  dos_find_data a, b;
  ASSERT_EQ(dos_find_first("C:\\*.X", 0, &a), 0);
  ASSERT_EQ(dos_find_first("C:\\*.Y", 0, &b), 0);
  EXPECT_STREQ(a.name, "A1.X");
  EXPECT_STREQ(b.name, "B1.Y");
  ASSERT_EQ(dos_find_next(&a), 0);
  ASSERT_EQ(dos_find_next(&b), 0);
  EXPECT_STREQ(a.name, "A2.X");
  EXPECT_STREQ(b.name, "B2.Y");
  EXPECT_EQ(dos_find_next(&a), -dos_err_no_more_files);
}

TEST_F(DosFiles, ReadOnlyIsTheWritePermission) {
  write_host(c + "/f.txt", "x");
  // A file made by the host without stored attributes reads as archive. Setting only read-only
  // below turns archive off as well, so once the host makes the file writable again the attribute
  // is 0 and not archive.
  EXPECT_EQ(dos_get_attr("C:\\F.TXT"), dos_attr_archive);
  ASSERT_EQ(dos_set_attr("C:\\F.TXT", dos_attr_readonly), 0);
  struct stat st;
  stat((c + "/f.txt").c_str(), &st);
  EXPECT_FALSE(st.st_mode & S_IWUSR);
  EXPECT_EQ(dos_get_attr("C:\\F.TXT"), dos_attr_readonly);
  EXPECT_EQ(dos_open("C:\\F.TXT", dos_open_read_write), -dos_err_access_denied);
  chmod((c + "/f.txt").c_str(), 0644);   // another host tool makes it writable
  EXPECT_EQ(dos_get_attr("C:\\F.TXT"), 0);
  EXPECT_EQ(dos_get_attr("C:\\"), dos_attr_directory);
  EXPECT_EQ(dos_get_attr("C:\\NONE"), -dos_err_file_not_found);
  // The volume bit cannot be given to a file; the request is refused.
  EXPECT_EQ(dos_set_attr("C:\\F.TXT", dos_attr_volume), -dos_err_access_denied);
  // A file created read-only is read-only on disk but the creating handle writes.
  long h = dos_create("C:\\RO.TXT", dos_attr_readonly);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(int(h), "ok", 2), 2);
  dos_close(int(h));
  EXPECT_EQ(dos_get_attr("C:\\RO.TXT"), dos_attr_readonly | dos_attr_archive);
  EXPECT_EQ(read_host(c + "/RO.TXT"), "ok");
}

TEST_F(DosFiles, HiddenBitIsSeenByAnotherProcess) {
  write_host(c + "/doc.txt", "x");
  // Hidden is 0x02 and archive 0x20, so the stored text is "0x22".
  ASSERT_EQ(dos_set_attr("C:\\DOC.TXT", dos_attr_hidden | dos_attr_archive), 0);
  char value[32] = {};
  // getxattr adds no terminator. Reading one byte less than the zeroed buffer holds keeps the
  // value a proper string.
  ssize_t n = getxattr((c + "/doc.txt").c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  ASSERT_GT(n, 0) << "extended attributes are expected on the test filesystem";
  EXPECT_STREQ(value, "0x22");
  // The child sets up its file layer anew, so the hidden bit has to come from the disk.
  pid_t pid = in_child([] {
    files_init();
    return int(dos_get_attr("C:\\DOC.TXT"));
  });
  EXPECT_EQ(wait_child(pid), dos_attr_hidden | dos_attr_archive);
  ASSERT_EQ(dos_set_attr("C:\\DOC.TXT", dos_attr_archive), 0);
  // Archive alone is what a file without the extended attribute reads as, so setting it removes
  // the stored value.
  EXPECT_LT(getxattr((c + "/doc.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
  pid = in_child([] { return int(dos_get_attr("C:\\DOC.TXT")); });
  EXPECT_EQ(wait_child(pid), dos_attr_archive);
}

TEST_F(DosFiles, HiddenBitFallsBackToASidecarFile) {
  // Makes the layer use sidecar files even where the filesystem has extended attributes, so this
  // path can be tested on the same disk as the other one.
  dos_attr_force_sidecar(1);
  write_host(c + "/doc.txt", "x");
  ASSERT_EQ(dos_set_attr("C:\\DOC.TXT", dos_attr_hidden), 0);
  // The sidecar is named after the host spelling of the file, with a dot in front and ".dosattr"
  // behind, and holds the bits as text.
  EXPECT_EQ(read_host(c + "/.doc.txt.dosattr"), "0x2");
  EXPECT_EQ(dos_get_attr("c:\\doc.txt"), dos_attr_hidden);
  long first;
  // Only DOC.TXT is listed although the mask admits hidden files: the sidecar is never an entry
  // itself. It cannot be opened by name either, as the check below shows.
  EXPECT_EQ(find_all("C:\\*.*", 0x27, &first), std::vector<std::string>{"DOC.TXT"});
  EXPECT_EQ(find_all("C:\\*.*", 0x00, &first), std::vector<std::string>{});
  EXPECT_EQ(dos_open("C:\\.DOC.TXT.DOSATTR", dos_open_read), -dos_err_path_not_found);
  // The sidecar follows a rename and goes with a delete.
  ASSERT_EQ(dos_rename("C:\\DOC.TXT", "C:\\MOVED.TXT"), 0);
  EXPECT_FALSE(host_exists(c + "/.doc.txt.dosattr"));
  EXPECT_EQ(dos_get_attr("C:\\MOVED.TXT"), dos_attr_hidden);
  ASSERT_EQ(dos_delete("C:\\MOVED.TXT"), 0);
  EXPECT_FALSE(host_exists(c + "/.MOVED.TXT.dosattr"));
  // A new file of that name does not inherit a stale sidecar.
  write_host(c + "/.NEW.TXT.dosattr", "0x2");
  // The leftover sidecar says hidden. A create starts the file with its own attributes, so the
  // result is archive alone.
  long h = dos_create("C:\\NEW.TXT", 0);
  ASSERT_GE(h, 0);
  dos_close(int(h));
  EXPECT_EQ(dos_get_attr("C:\\NEW.TXT"), dos_attr_archive);
}

TEST_F(DosFiles, WritingSetsTheArchiveBitAgain) {
  write_host(c + "/f.txt", "x");
  ASSERT_EQ(dos_set_attr("C:\\F.TXT", dos_attr_hidden), 0);
  // Opening for read and write is not yet a change: closed without a write, the file keeps its
  // attributes. The single byte written through the next handle is what brings archive back.
  long h = dos_open("C:\\F.TXT", dos_open_read_write);
  ASSERT_GE(h, 0);
  dos_close(int(h));
  EXPECT_EQ(dos_get_attr("C:\\F.TXT"), dos_attr_hidden);   // not written: unchanged
  h = dos_open("C:\\F.TXT", dos_open_write);
  ASSERT_GE(h, 0);
  dos_write(int(h), "y", 1);
  dos_close(int(h));
  EXPECT_EQ(dos_get_attr("C:\\F.TXT"), dos_attr_hidden | dos_attr_archive);
}

// The holder opens the file in a child and keeps it open while the parent acts.
long while_held(const std::string& dos, uint8_t held_mode, const std::function<long()>& act) {
  // ready carries the child's report to the parent and done carries the release back. -999 for a
  // failed pipe and -998 for a holder that could not open are not DOS results, so neither can pass
  // for an expected answer.
  int ready[2], done[2];
  if (pipe(ready) != 0 || pipe(done) != 0) return -999;
  pid_t pid = fork();
  // The open happens after the fork, so the handle belongs to the child alone and the parent acts
  // as a true second process.
  if (pid == 0) {
    long h = dos_open(dos.c_str(), held_mode);
    char ok = h >= 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1 || read(done[0], &ok, 1) != 1) {}
    _exit(0);
  }
  char ok = 0;
  // act runs only after the child has reported 'y', and the child stays blocked in its read until
  // done is written, so the file is held for the whole call.
  long r = read(ready[0], &ok, 1) == 1 && ok == 'y' ? act() : -998;
  if (write(done[1], "x", 1) != 1) {}
  // Waiting for the child's end ensures that its hold on the file is gone before the next case
  // starts.
  waitpid(pid, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  return r;
}

// Gives 0 for success in place of a handle number and closes the handle at once, so rows of a
// table leave nothing open that could affect the next row.
long try_open(const char* dos, uint8_t mode) {
  long h = dos_open(dos, mode);
  if (h >= 0) dos_close(int(h));
  return h >= 0 ? 0 : h;
}

TEST_F(DosFiles, SharingModesHoldAcrossProcesses) {
  write_host(c + "/shared.dat", "data");
  const char* f = "C:\\SHARED.DAT";
  // Sharing is checked in both directions: the new access against what the holder denies, and the
  // holder's access against what the newcomer denies. A reader that denies writing is therefore
  // refused while a writer is there, even though that writer denies nothing. Modes without a deny
  // flag have no sharing bits set.
  struct { const char* what; uint8_t held, mode; long want; } cases[] = {
    {"deny-all holder, reader", dos_open_read | dos_deny_all, dos_open_read, -5},
    {"reader, deny-all opener", dos_open_read, dos_open_read_write | dos_deny_all, -5},
    {"writer, deny-all opener", dos_open_write | dos_deny_none, dos_open_read | dos_deny_all,
     -5},
    {"reader, deny-write opener", dos_open_read | dos_deny_none,
     dos_open_read | dos_deny_write, 0},
    {"writer, deny-write opener", dos_open_write | dos_deny_none,
     dos_open_read | dos_deny_write, -5},
    {"deny-write holder, writer", dos_open_read | dos_deny_write, dos_open_write, -5},
    {"deny-write holder, reader", dos_open_read | dos_deny_write, dos_open_read, 0},
    {"deny-read holder, reader", dos_open_read | dos_deny_read, dos_open_read, -5},
    {"deny-read holder, writer", dos_open_read | dos_deny_read, dos_open_write, 0},
    {"deny-none holder, reader and writer", dos_open_read_write | dos_deny_none,
     dos_open_read_write, 0},
  };
  for (const auto& t : cases)
    EXPECT_EQ(while_held(f, t.held, [&] { return try_open(f, t.mode); }), t.want) << t.what;
  // Create cuts a file only when no other handle denies writing.
  EXPECT_EQ(while_held(f, dos_open_read | dos_deny_write, [&] { return dos_create(f, 0); }),
            -dos_err_access_denied);
  // The refused create must fail before it cuts anything.
  EXPECT_EQ(read_host(c + "/shared.dat"), "data");
  // Once the holder is gone the exclusive open succeeds.
  long h = dos_open(f, dos_open_read_write | dos_deny_all);
  EXPECT_GE(h, 0);
  // Handles of one process exclude each other too.
  EXPECT_EQ(dos_open(f, dos_open_read), -dos_err_access_denied);
  dos_close(int(h));
  EXPECT_EQ(try_open(f, dos_open_read), 0);
}

TEST_F(DosFiles, RecordLocksConflictBetweenProcesses) {
  // Long enough for every offset used below. The child locks bytes 0-9, and this process then
  // locks 10-14.
  write_host(c + "/locks.dat", std::string(64, 'x'));
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  if (pid == 0) {
    long h = dos_open("C:\\LOCKS.DAT", dos_open_read_write | dos_deny_none);
    char ok = h >= 0 && dos_lock(int(h), 0, 10) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1 || read(done[0], &ok, 1) != 1) {}
    _exit(0);
  }
  char ok = 0;
  // Nothing may be tried before the child has its lock, or the conflicts below would depend on
  // timing.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  long h = dos_open("C:\\LOCKS.DAT", dos_open_read_write | dos_deny_none);
  ASSERT_GE(h, 0);
  int fh = int(h);
  // Byte 5 lies inside the child's range. Bytes 10-14 only touch its end, so the next lock is
  // granted.
  EXPECT_EQ(dos_lock(fh, 5, 1), -dos_err_lock_violation);
  EXPECT_EQ(dos_lock(fh, 10, 5), 0);
  char buf[8];
  EXPECT_EQ(dos_read(fh, buf, 4), -dos_err_lock_violation);   // the range is someone's
  EXPECT_EQ(dos_seek(fh, 10, 0), 10);
  // A process's own lock does not stop its own reads: 10-13 are locked by this handle.
  EXPECT_EQ(dos_read(fh, buf, 4), 4);
  // Reads and writes are checked from where the handle is, not from the start.
  EXPECT_EQ(dos_seek(fh, 8, 0), 8);
  EXPECT_EQ(dos_write(fh, "abcd", 4), -dos_err_lock_violation);   // 8-9 are someone's
  // Still refused, which shows that the failed write left the handle at 8. Had it moved on to 12,
  // this read would have met only our own lock and succeeded.
  EXPECT_EQ(dos_read(fh, buf, 4), -dos_err_lock_violation);
  EXPECT_EQ(dos_seek(fh, 20, 0), 20);
  EXPECT_EQ(dos_write(fh, "abcd", 4), 4);
  // The write at 20 ended at 24, and two more make 26.
  EXPECT_EQ(dos_seek(fh, 2, 1), 26);
  EXPECT_EQ(dos_read(fh, buf, 4), 4);
  EXPECT_EQ(dos_lock(fh, 12, 1), -dos_err_lock_violation);   // overlaps our own
  // An unlock must name exactly the range that was locked: 10-13 is inside 10-14 but does not
  // match it, and the lock stays until the next line.
  EXPECT_EQ(dos_unlock(fh, 10, 4), -dos_err_lock_violation); // not the range locked
  EXPECT_EQ(dos_unlock(fh, 10, 5), 0);
  if (write(done[1], "x", 1) != 1) {}
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(dos_lock(fh, 0, 1), 0);   // the holder ended: its locks went with it
  EXPECT_EQ(dos_close(fh), 0);
}

TEST_F(DosFiles, LockingTestOnATemporaryFile) {
  // The shared-drive test: create a temporary file, lock and unlock a byte, delete it.
  char name[80] = "C:";
  long h = dos_create_temp(name, 0);
  ASSERT_GE(h, 0);
  // The new file is empty, so byte 0 is already past its end; the lock must work there too.
  EXPECT_EQ(dos_lock(int(h), 0, 1), 0);
  EXPECT_EQ(dos_unlock(int(h), 0, 1), 0);
  EXPECT_EQ(dos_close(int(h)), 0);
  EXPECT_EQ(dos_delete(name), 0);
}

TEST_F(DosFiles, DevicesGoToHostFilesAndCommands) {
  std::string prn = root + "/printer.out", lpt2 = root + "/lpt2.out";
  // A KAVIR_DEV_ setting names a host file that collects the output or, with "|" in front, a shell
  // command that receives it. COM2 is left unset to test the default, kavir-COM2.txt in TMPDIR.
  setenv("KAVIR_DEV_PRN", prn.c_str(), 1);
  setenv("KAVIR_DEV_LPT2", ("|cat >> '" + lpt2 + "'").c_str(), 1);
  unsetenv("KAVIR_DEV_COM2");
  unsetenv("KAVIR_DEV_LPT1");
  setenv("TMPDIR", root.c_str(), 1);
  mkdir((c + "/Dir").c_str(), 0777);
  // A device name counts in any case, behind a folder and with an extension: C:\DIR\prn.txt goes
  // to the printer and creates no file in Dir. The folder must exist all the same, as the check
  // with C:\NOPE\PRN shows.
  struct { const char* path; const char* text; } writes[] = {
    {"PRN", "one "}, {"C:\\DIR\\prn.txt", "two "}, {"lpt1", "three "},   // PRN is LPT1
    {"LPT2", "piped"}, {"COM2.DAT", "serial"}, {"NUL", "nothing"},
  };
  for (const auto& w : writes) {
    long h = dos_open(w.path, dos_open_write);
    ASSERT_GE(h, 0) << w.path;
    EXPECT_EQ(dos_write(int(h), w.text, unsigned(strlen(w.text))), long(strlen(w.text)));
    EXPECT_EQ(dos_close(int(h)), 0);   // a command is waited for
  }
  long h = dos_create("PRN", 0);   // create opens the device too, it does not cut
  ASSERT_GE(h, 0);
  dos_write(int(h), "four", 4);
  dos_close(int(h));
  EXPECT_EQ(dos_write(4, "!", 1), 1);   // the standard printer handle
  // Handle 4 is never closed by the test, so the layer is shut down before the printer file is
  // read.
  files_shutdown();
  EXPECT_EQ(read_host(prn), "one two three four!");
  EXPECT_EQ(read_host(lpt2), "piped");
  EXPECT_EQ(read_host(root + "/kavir-COM2.txt"), "serial");   // the default
  EXPECT_EQ(dos_open("C:\\NOPE\\PRN", dos_open_write), -dos_err_path_not_found);
  EXPECT_FALSE(host_exists(c + "/Dir/prn.txt"));
  // A command that ends early does not kill the writer.
  setenv("KAVIR_DEV_LPT3", "|true", 1);
  h = dos_open("LPT3", dos_open_write);
  ASSERT_GE(h, 0);
  // Gives the command time to end, so the pipe has no reader left when the write starts.
  usleep(200000);
  // 128 KiB is more than a Linux pipe holds by default, so the write cannot succeed by fitting
  // into the pipe's buffer. The result must be an error code, where an unhandled SIGPIPE would end
  // the test program.
  std::string big(1 << 17, 'x');
  EXPECT_EQ(dos_write(int(h), big.data(), unsigned(big.size())), -dos_err_write_fault);
  dos_close(int(h));
  unsetenv("KAVIR_DEV_PRN");
  unsetenv("KAVIR_DEV_LPT2");
  unsetenv("KAVIR_DEV_LPT3");
}

TEST_F(DosFiles, ConsoleWritesReachTheTerminal) {
  con_output.clear();
  // Handle 1 and a newly opened CON lead to the same terminal_write, so the two pieces arrive in
  // the order written.
  EXPECT_EQ(dos_write(1, "hi", 2), 2);
  long h = dos_open("CON", dos_open_write);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(int(h), "!", 1), 1);
  dos_close(int(h));
  EXPECT_EQ(con_output, "hi!");
}

TEST_F(DosFiles, HandleTableHoldsTwentyAsDos) {
  write_host(c + "/f.txt", "x");
  std::vector<long> open;
  long h;
  while ((h = dos_open("C:\\F.TXT", dos_open_read)) >= 0) open.push_back(h);
  EXPECT_EQ(h, -dos_err_too_many_files);
  EXPECT_EQ(open.size(), 15u);   // 20 less the five standard handles
  EXPECT_EQ(open.front(), 5);
  // Handles are given out from 5 upwards, so open[3] is 8. It is the only free slot, and the next
  // open must return it.
  dos_close(int(open[3]));
  EXPECT_EQ(dos_open("C:\\F.TXT", dos_open_read), open[3]);   // the lowest free one
}

TEST_F(DosFiles, DiskFreeSpaceInDosTerms) {
  dos_disk_free f;
  dos_get_disk_free(3, &f);   // C:
  EXPECT_EQ(f.bytes_per_sector, 512);
  // A power of two has a single bit set, so x & (x - 1) is 0: 8 & 7 is 0, while 6 & 5 is 4.
  EXPECT_TRUE(f.sectors_per_cluster >= 1 && f.sectors_per_cluster <= 64 &&
              (f.sectors_per_cluster & (f.sectors_per_cluster - 1)) == 0);
  EXPECT_LE(f.available_clusters, f.total_clusters);
  struct statvfs vfs;
  ASSERT_EQ(statvfs(c.c_str(), &vfs), 0);
  // f_bavail counts only what an ordinary user may fill, in units of f_frsize. The cast makes the
  // product 64 bits wide.
  unsigned long long host_free = (unsigned long long)vfs.f_bavail * vfs.f_frsize;
  unsigned long long dos_free =
      (unsigned long long)f.sectors_per_cluster * f.available_clusters * f.bytes_per_sector;
  unsigned long long cluster = f.sectors_per_cluster * 512ull;
  // The largest product the fields allow is 64 * 65535 * 512 = 2,147,450,880, just under 2^31 =
  // 2,147,483,648.
  EXPECT_LT(dos_free, 1ull << 31);   // fits the 32-bit product, even a signed one
  // The cluster count has 16 bits. Below that limit the two figures must agree to within one
  // cluster of rounding, plus about a megabyte for other programs using the disk between the two
  // calls; above it the count stops at 65535.
  if (host_free < 65535 * cluster) {
    EXPECT_NEAR(double(dos_free), double(host_free), double(cluster) + 1e6);
  } else {
    EXPECT_EQ(f.available_clusters, 65535);
  }
  dos_get_disk_free(17, &f);   // Q: is not mapped
  // 0xFFFF sectors per cluster is the mark of an invalid drive; the call returns no error code
  // here, so callers must check this field.
  EXPECT_EQ(f.sectors_per_cluster, 0xFFFF);
}

TEST_F(DosFiles, RemoteDrivesAndVersion) {
  // The drive list is accepted in lower case as well.
  setenv("KAVIR_REMOTE_DRIVES", "d", 1);
  files_init();
  EXPECT_EQ(dos_ioctl_remote(4) & 0x1000, 0x1000);   // D:
  EXPECT_EQ(dos_ioctl_remote(3) & 0x1000, 0);        // C:
  EXPECT_EQ(dos_ioctl_remote(0) & 0x1000, 0);        // the current drive, C:
  // Check the sign before testing the remote bit: the error is -15, and a negative number that
  // small also has bit 0x1000 set, so it would look like a remote drive.
  EXPECT_EQ(dos_ioctl_remote(17), -dos_err_invalid_drive);
  // The major version is in the low byte and the minor in the high byte, so 5.0 is 0x0005 and not
  // 0x0500.
  EXPECT_EQ(dos_version(), 0x0005);   // 5.0
}

TEST(DosClock, FixedDateAndTimeForTests) {
  setenv("KAVIR_DATE", "2024-02-29", 1);
  setenv("KAVIR_TIME", "13:45:07", 1);
  int y, m, d, wd, h, mi, s, hs;
  dos_get_date(&y, &m, &d, &wd);
  dos_get_time(&h, &mi, &s, &hs);
  // Packing the three parts into one decimal number compares them at once: 2024, 2, 29 gives
  // 20240229.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  // Weekdays count from 0 for Sunday.
  EXPECT_EQ(wd, 4);   // a Thursday
  EXPECT_EQ(h * 10000 + mi * 100 + s, 134507);
  EXPECT_EQ(hs, 0);
  setenv("KAVIR_DATE", "2023-02-30", 1);   // no such day: the clock's date
  dos_get_date(&y, &m, &d, &wd);
  EXPECT_NE(y * 10000 + m * 100 + d, 20230230);
  // The fallback is the machine's real clock, so this assumes a clock that is set to 2024 or
  // later.
  EXPECT_GE(y, 2024);
  unsetenv("KAVIR_DATE");
  unsetenv("KAVIR_TIME");
}

TEST(DosClock, PackedFileTimes) {
  // The packed time is local time, so the zone is fixed and tzset applies it before the
  // conversion.
  setenv("TZ", "UTC", 1);
  tzset();
  uint16_t date, time;
  dos_pack_time(1700000000, &date, &time);   // 2023-11-14 22:13:20 UTC
  // The year is stored as 2023 - 1980 = 43. Seconds are kept in steps of two, so 20 becomes 10.
  EXPECT_EQ(date, (43 << 9) | (11 << 5) | 14);
  EXPECT_EQ(time, (22 << 11) | (13 << 5) | 10);
  // 1970 cannot be expressed with a year counted from 1980, so the result is held at 1 January
  // 1980, which packs to 33.
  dos_pack_time(0, &date, &time);            // before 1980: the first DOS day
  EXPECT_EQ(date, (1 << 5) | 1);
  EXPECT_EQ(time, 0);
}

// Needs only a folder for the area file: no drives are mapped and files_init is not called.
// KAVIR_AREA is cleared afterwards so that later tests do not find a path to a deleted file.
class LauncherArea : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/launcher_area_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    unsetenv("KAVIR_AREA");
    if (system(("rm -rf '" + dir + "'").c_str()) != 0) {}
  }
};

TEST_F(LauncherArea, MissingOrShortFilesGiveNone) {
  unsetenv("KAVIR_AREA");
  EXPECT_EQ(plat_launcher_area(), nullptr);
  setenv("KAVIR_AREA", (dir + "/none").c_str(), 1);
  EXPECT_EQ(plat_launcher_area(), nullptr);
  // One byte short of the 4096 that the area needs: a file of the wrong size is refused and not
  // padded.
  write_host(dir + "/short", std::string(4095, '\0'));
  setenv("KAVIR_AREA", (dir + "/short").c_str(), 1);
  EXPECT_EQ(plat_launcher_area(), nullptr);
}

TEST_F(LauncherArea, WritesReachTheFile) {
  std::string file = dir + "/area";
  std::string bytes(4096, '\0');
  // A marker in the file beforehand shows that the area begins with the file's contents.
  bytes[252] = char(0xAA);
  write_host(file, bytes);
  setenv("KAVIR_AREA", file.c_str(), 1);
  EXPECT_STREQ(plat_getenv("KAVIR_AREA"), file.c_str());
  uint8_t* area = plat_launcher_area();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area[252], 0xAA);
  // Five bytes, so the terminator is written too; the comparison below uses a sized string to
  // include it.
  memcpy(area, "NEXT", 5);
  area[4095] = 0x55;
  EXPECT_EQ(plat_launcher_area(), area);   // the same mapping again
  // Read back with ordinary file calls and without unmapping: writes to the area must reach the
  // file itself and not a private copy. The size must stay 4096.
  std::string now = read_host(file);
  EXPECT_EQ(now.size(), 4096u);
  EXPECT_EQ(now.substr(0, 5), std::string("NEXT\0", 5));
  EXPECT_EQ(uint8_t(now[4095]), 0x55);
}

// Links: one that leads out of every mapped drive (or nowhere) is access denied, for
// reading too and through a folder link on the way; one inside the drives is followed for
// reading; a file created at a link's name never writes through it; deleting or renaming
// a link moves the link, never its target.
TEST_F(DosFiles, LinksOutOfTheDrivesAreRefusedAndNoneIsWrittenThrough) {
  // Inside the temporary root but under neither c nor d, so no mapped drive leads here.
  const std::string out = root + "/outside";
  mkdir(out.c_str(), 0777);
  write_host(out + "/victim.txt", "precious");
  write_host(d + "/inside.txt", "inside");
  ASSERT_EQ(symlink((out + "/victim.txt").c_str(), (c + "/OUT.TXT").c_str()), 0);
  ASSERT_EQ(symlink(out.c_str(), (c + "/OUTDIR").c_str()), 0);
  ASSERT_EQ(symlink((d + "/inside.txt").c_str(), (c + "/IN.TXT").c_str()), 0);
  ASSERT_EQ(symlink((root + "/nowhere").c_str(), (c + "/DANGLING.TXT").c_str()), 0);

  for (const char* path : {"C:\\OUT.TXT", "C:\\OUTDIR\\VICTIM.TXT", "C:\\DANGLING.TXT"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(dos_open(path, dos_open_read), -dos_err_access_denied);
    EXPECT_EQ(dos_get_attr(path), -dos_err_access_denied);
  }
  EXPECT_EQ(dos_create("C:\\OUTDIR\\VICTIM.TXT", 0), -dos_err_access_denied);
  EXPECT_EQ(dos_create_new("C:\\OUTDIR\\NEW.TXT", 0), -dos_err_access_denied);
  EXPECT_FALSE(host_exists(out + "/NEW.TXT"));
  // The name is taken by the link itself, so this is "file exists" even though the target lies
  // outside the drives.
  EXPECT_EQ(dos_create_new("C:\\OUT.TXT", 0), -dos_err_file_exists);
  // A create at a link's name, wherever it leads, puts a new file there.
  for (const char* path : {"C:\\OUT.TXT", "C:\\DANGLING.TXT"}) {
    SCOPED_TRACE(path);
    long h = dos_create(path, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(int(h), "new", 3), 3);
    dos_close(int(h));
    EXPECT_EQ(dos_is_link(path), 0);
  }
  EXPECT_EQ(read_host(out + "/victim.txt"), "precious") << "written through the link";
  // Creating through the dangling link would have made this file.
  EXPECT_FALSE(host_exists(root + "/nowhere"));
  EXPECT_EQ(read_host(c + "/OUT.TXT"), "new");
  // The create above turned OUT.TXT into an ordinary file; the link is made again for the checks
  // below.
  ASSERT_EQ(unlink((c + "/OUT.TXT").c_str()), 0);
  ASSERT_EQ(symlink((out + "/victim.txt").c_str(), (c + "/OUT.TXT").c_str()), 0);

  // Inside the drives: read through; a create at its name puts a new file there.
  long h = dos_open("C:\\IN.TXT", dos_open_read);
  ASSERT_GE(h, 0);
  char buf[16] = {};
  EXPECT_EQ(dos_read(int(h), buf, sizeof buf), 6);
  dos_close(int(h));
  EXPECT_EQ(dos_is_link("C:\\IN.TXT"), 1);
  // dos_is_link looks at the name and not at the target, so it answers even for a link that
  // dos_open and dos_get_attr refuse.
  EXPECT_EQ(dos_is_link("C:\\OUT.TXT"), 1);
  h = dos_create("C:\\IN.TXT", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(int(h), "new", 3), 3);
  dos_close(int(h));
  EXPECT_EQ(read_host(d + "/inside.txt"), "inside") << "written through the link";
  EXPECT_EQ(read_host(c + "/IN.TXT"), "new");
  EXPECT_EQ(dos_is_link("C:\\IN.TXT"), 0);

  // The link itself can go, and a file can take its place; the target stays.
  EXPECT_EQ(dos_delete("C:\\OUT.TXT"), 0);
  EXPECT_FALSE(host_exists(c + "/OUT.TXT"));
  ASSERT_EQ(symlink((out + "/victim.txt").c_str(), (c + "/OUT.TXT").c_str()), 0);
  h = dos_create_new("C:\\NEW.$$$", 0);
  ASSERT_GE(h, 0);
  dos_close(int(h));
  // Unlike dos_rename, which refuses an existing target, dos_replace takes over the name: the link
  // is dropped and the new file stands in its place.
  EXPECT_EQ(dos_replace("C:\\NEW.$$$", "C:\\OUT.TXT"), 0);
  EXPECT_EQ(dos_is_link("C:\\OUT.TXT"), 0);
  EXPECT_EQ(read_host(out + "/victim.txt"), "precious");
}

}  // namespace
