// Running the real programs in end-to-end tests: a program with arguments, an
// environment and a key script (the headless console), its exit code, its output and
// the screen snapshots it left; scratch folders and the launcher area file.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One screen snapshot of the headless console.
struct Snapshot {
  std::vector<std::u32string> rows;          // 25 rows of 80 characters (Unicode)
  std::vector<std::vector<uint8_t>> attrs;   // 25 rows of 80 attribute bytes
  int cursor_row = 0, cursor_col = 0;
  bool cursor_shown = false;

  std::string row(int r) const;              // UTF-8, trailing blanks kept
  std::string text(int r, int c, int n) const;   // n cells from (r, c), UTF-8
  char32_t at(int r, int c) const { return rows[r][c]; }
  uint8_t attr(int r, int c) const { return attrs[r][c]; }
  bool contains(const std::string& utf8) const;  // on any one row
  // Row and column of the first cell of text, or {-1, -1}.
  std::pair<int, int> find(const std::string& utf8) const;
  std::string screen() const;                // the 25 rows joined by newlines
};

// Parses a KAVIR_SCREEN file; a torn last snapshot is left out.
std::vector<Snapshot> parse_snapshots(const std::string& file_text);

// Environment changes for a run: a value sets the variable, std::nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct RunOptions {
  int timeout_seconds = 30;     // the process group is killed after this
  std::string cwd;              // working directory; empty: the test's
  bool keep_kavir_env = false;  // keep KAVIR_* variables of the test's own environment
};

struct RunResult {
  int exit_code = -1;           // 128 + signal when killed by one
  bool timed_out = false;
  std::string out, err;
  std::vector<Snapshot> snapshots;
  std::string screen_file;      // the KAVIR_SCREEN file of the run
  const Snapshot& last() const; // the last snapshot (fails the test when there is none)
};

// Runs program with args. The environment is the test's, without its KAVIR_* variables
// (unless kept), with env applied. With keys, the key script is written to a file named
// by KAVIR_KEYS and KAVIR_SCREEN names a fresh snapshot file (unless env sets either);
// the snapshots are parsed into the result. Standard input is /dev/null.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const EnvChanges& env = {}, const std::optional<std::string>& keys = std::nullopt,
              const RunOptions& options = {});

// A scratch folder, removed with everything in it at the end of its scope.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// A shell command line's standard output (empty when it cannot be started).
std::string command_output(const std::string& command);

std::string read_file(const std::string& path);          // empty when missing
std::vector<uint8_t> read_bytes(const std::string& path);
// Writes the file, making its folders; mode is applied when not 0 (e.g. 0755).
void write_file(const std::string& path, const std::string& text, unsigned mode = 0);
bool file_exists(const std::string& path);
unsigned file_mode(const std::string& path);              // permission bits

// The NUL-terminated text at offset of a launcher area (or any byte buffer).
std::string text_at(const std::vector<uint8_t>& bytes, size_t offset);
// Writes the text, its NUL and one more NUL at offset of the file (as a program leaves
// a command line).
void poke_text(const std::string& path, size_t offset, const std::string& text);
void poke_byte(const std::string& path, size_t offset, uint8_t value);

// A program that keeps running while the test goes on: its key script is a pipe, so it
// waits at each key until the test types it; two of them can work on one report at
// once. The environment is made as for run.
class LiveRun {
 public:
  LiveRun(const std::string& program, const std::vector<std::string>& args,
          const EnvChanges& env = {}, const RunOptions& options = {});
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;
  void type(const std::string& keys);   // appended to the key script
  // The snapshots so far, once there are count of them (a failure after the timeout or
  // when the program ended first).
  std::vector<Snapshot> wait_snapshots(size_t count, int timeout_seconds = 20);
  void signal(int sig);                 // sent to the program
  // Ends the key script and waits for the program to end.
  RunResult finish();

 private:
  TempDir scratch_;
  std::string program_, screen_file_;
  RunOptions options_;
  int pid_ = -1, keys_fd_ = -1;
};
