// Child programs: DOS program paths resolved through the drives, the command tail as
// arguments, the exit code, the current directory, and the command interpreter.
#include "platform/dos_files.h"
#include "internal.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void write_host(const std::string& path, const std::string& text, mode_t mode) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fputs(text.c_str(), f);
  fclose(f);
  chmod(path.c_str(), mode);
}

std::string read_host(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  int ch;
  while ((ch = fgetc(f)) != EOF) s += char(ch);
  fclose(f);
  return s;
}

// Each program writes its arguments as "<arg>" to $OUT and exits with its own code.
std::string program(int code) {
  return "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done > \"$OUT\"\nexit " +
         std::to_string(code) + "\n";
}

class Process : public ::testing::Test {
 protected:
  std::string root, c, out;

  void SetUp() override {
    char tmpl[] = "/tmp/process_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath(tmpl, real), nullptr);
    root = real;
    c = root + "/c";
    out = root + "/out.txt";
    mkdir(c.c_str(), 0777);
    mkdir((c + "/Bin").c_str(), 0777);
    mkdir((c + "/Work").c_str(), 0777);
    write_host(c + "/Bin/runme", program(11), 0755);
    write_host(c + "/Bin/Tool.EXE", program(12), 0755);
    write_host(c + "/Bin/prog.com", program(13), 0755);
    write_host(c + "/Bin/noexec", program(14), 0644);
    write_host(c + "/Bin/text.exe", "just words\n", 0755);
    for (char l = 'A'; l <= 'Z'; l++) unsetenv((std::string("KAVIR_DRIVE_") + l).c_str());
    setenv("KAVIR_DRIVE_C", c.c_str(), 1);
    setenv("OUT", out.c_str(), 1);
    ASSERT_EQ(chdir(root.c_str()), 0);
    files_init();
  }

  void TearDown() override {
    if (chdir("/") != 0) {}
    if (system(("rm -rf '" + root + "'").c_str()) != 0) {}
  }
};

TEST_F(Process, ProgramNamesResolveInAnyCaseWithOrWithoutTheirEnding) {
  struct { const char* program; long want; } cases[] = {
    {"C:\\BIN\\RUNME", 11},
    {"C:\\BIN\\runme.exe", 11},   // the host file has no ending
    {"C:\\BIN\\RUNME.COM", 11},
    {"c:/bin/tool", 12},          // ".EXE" added
    {"C:\\BIN\\TOOL.EXE", 12},
    {"C:\\BIN\\PROG", 13},        // ".COM" added
    {"BIN\\RUNME", 11},           // relative to C:\ .
    {"C:\\BIN\\NONE", -dos_err_file_not_found},
    {"C:\\NOPE\\RUNME", -dos_err_path_not_found},
    {"Q:\\RUNME", -dos_err_invalid_drive},
    {"C:\\BIN\\NOEXEC", -dos_err_access_denied},
    {"C:\\BIN\\TEXT.EXE", -dos_err_invalid_format},
  };
  for (const auto& t : cases) EXPECT_EQ(dos_exec(t.program, ""), t.want) << t.program;
}

TEST_F(Process, TheTailBecomesArguments) {
  struct { const char* tail; const char* args; } cases[] = {
    {" first \"two words\" third\r not passed", "<first><two words><third>"},
    {"", ""},
    {"  a\tb  ", "<a><b>"},
    {"\"\" x", "<><x>"},
    {"C:\\DATA\\REPORT.FRR create", "<C:\\DATA\\REPORT.FRR><create>"},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(dos_exec("C:\\BIN\\RUNME", t.tail), 11) << t.tail;
    EXPECT_EQ(read_host(out), t.args) << t.tail;
  }
}

TEST_F(Process, ChildRunsInTheCurrentDosDirectory) {
  write_host(c + "/Bin/where", "#!/bin/sh\npwd > \"$OUT\"\n", 0755);
  ASSERT_EQ(dos_chdir("C:\\WORK"), 0);
  EXPECT_EQ(dos_exec("C:\\BIN\\WHERE", ""), 0);
  EXPECT_EQ(read_host(out), c + "/Work\n");
}

TEST_F(Process, EndBySignalIsTheCtrlCTermination) {
  write_host(c + "/Bin/killme", "#!/bin/sh\nkill -TERM $$\nsleep 5\n", 0755);
  EXPECT_EQ(dos_exec("C:\\BIN\\KILLME", ""), 0x100 | SIGTERM);
}

// The command interpreter reads a line as COMMAND.COM does: DOS paths become host paths,
// the redirections work, and nothing else in the text can start another command.
TEST_F(Process, CommandInterpreterRunsOneCommandWithItsRedirections) {
  unsetenv("COMSPEC");
  EXPECT_EQ(dos_exec_shell("exit 3"), 3);
  struct Case {
    const char* command;
    const char* file;   // under drive C:
    const char* text;
  } cases[] = {
      {"echo hi > C:\\WORK\\HI.TXT", "/Work/HI.TXT", "hi\n"},
      {"echo one two | cat >> C:\\Work\\HI.TXT", "/Work/HI.TXT", "hi\none two\n"},
      {"echo \"a | b > c\" >C:\\Q.TXT", "/Q.TXT", "a | b > c\n"},
      {"echo a;touch C:\\X1 > C:\\S.TXT", "/S.TXT", "a;touch " },
      {"echo $(touch C:\\X2) `touch C:\\X3` & touch C:\\X4 > C:\\D.TXT", "/D.TXT", "$(touch "},
      {"C:\\BIN\\RUNME it's", "/../out.txt", "<it's>"},   // a DOS program, found as dos_exec does
  };
  for (const Case& t : cases) {
    EXPECT_GE(dos_exec_shell(t.command), 0) << t.command;
    std::string got = read_host(c + t.file);
    EXPECT_EQ(got.substr(0, std::string(t.text).size()), t.text) << t.command;
  }
  // The DOS path in the text was a host path for echo, and no other command ran.
  EXPECT_EQ(read_host(c + "/S.TXT"), "a;touch " + c + "/X1\n");
  for (const char* f : {"/X1", "/X2", "/X3", "/X4"}) EXPECT_EQ(read_host(c + f), "<missing>") << f;
  EXPECT_EQ(read_host(c + "/nul"), "<missing>");
  EXPECT_EQ(dos_exec_shell("echo x > NUL"), 0);
  EXPECT_EQ(read_host(c + "/nul"), "<missing>");
}

// COMSPEC names the interpreter: a DOS program that gets /C and the words, translated.
TEST_F(Process, ComspecNamesTheCommandInterpreter) {
  setenv("COMSPEC", "C:\\BIN\\RUNME", 1);
  EXPECT_EQ(dos_exec_shell("copy C:\\Work\\A.TXT \"two words\";x"), 11);
  EXPECT_EQ(read_host(out), "</C><copy><" + c + "/Work/A.TXT><two words;x>");
  setenv("COMSPEC", "C:\\BIN\\MISSING", 1);
  EXPECT_EQ(dos_exec_shell("copy a b"), -dos_err_file_not_found);
  unsetenv("COMSPEC");
}

}  // namespace
