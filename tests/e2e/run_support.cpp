// Test harness only: it starts the programs as a user's shell would.
#include "run_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Gives one element per character, so that an index into a decoded row is a screen column. The
// lead byte sets the length: E2 94 80 has n = 3 and becomes 2, then 0x94, then 0x2500. A byte that
// cannot lead a sequence counts as one character, and a sequence cut off by the end of the string
// uses the bytes there are.
std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < s.size(); k++) cp = cp << 6 | ((unsigned char)s[i + k] & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

// The inverse of decode_utf8 for well-formed text: 0x2500 is at least 0x800, so it takes three
// bytes, E2 94 80.
std::string encode_utf8(const std::u32string& s) {
  std::string out;
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out += (char)cp;
    } else if (cp < 0x800) {
      out += (char)(0xC0 | cp >> 6);
      out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += (char)(0xE0 | cp >> 12);
      out += (char)(0x80 | (cp >> 6 & 0x3F));
      out += (char)(0x80 | (cp & 0x3F));
    } else {
      out += (char)(0xF0 | cp >> 18);
      out += (char)(0x80 | (cp >> 12 & 0x3F));
      out += (char)(0x80 | (cp >> 6 & 0x3F));
      out += (char)(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Takes both cases, so 'F' and 'f' give 15; -1 marks anything that is no hex digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = (char)std::tolower((unsigned char)c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::string Snapshot::row(int r) const { return encode_utf8(rows[r]); }

// c and n count characters, not bytes. A length past the row's end is cut there, but r must be an
// existing row and c may not exceed the row's length.
std::string Snapshot::text(int r, int c, int n) const {
  return encode_utf8(rows[r].substr((size_t)c, (size_t)n));
}

// Searches from the top row down and gives the leftmost match in the first row that has one, as
// row and character column. Text that runs over from one row to the next is not found.
std::pair<int, int> Snapshot::find(const std::string& utf8) const {
  std::u32string want = decode_utf8(utf8);
  for (int r = 0; r < (int)rows.size(); r++) {
    size_t at = rows[r].find(want);
    if (at != std::u32string::npos) return {r, (int)at};
  }
  return {-1, -1};
}

bool Snapshot::contains(const std::string& utf8) const { return find(utf8).first >= 0; }

std::string Snapshot::screen() const {
  std::string out;
  for (int r = 0; r < (int)rows.size(); r++) out += row(r) + "\n";
  return out;
}

// A snapshot takes 52 lines: 25 rows of text, 25 rows of attributes, the cursor line and a form
// feed. An unfinished block at the end is left alone without a failure, which lets wait_snapshots
// read the file while the program is still writing it.
std::vector<Snapshot> parse_snapshots(const std::string& file_text) {
  std::vector<std::string> lines;
  std::istringstream in(file_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<Snapshot> shots;
  size_t i = 0;
  while (i + 52 <= lines.size()) {
    Snapshot s;
    bool ok = true;
    for (int r = 0; r < 25; r++) {
      s.rows.push_back(decode_utf8(lines[i + r]));
      // The width is counted after decoding, so a row of box characters is 80 long although it has
      // more bytes.
      ok = ok && s.rows.back().size() == 80;
    }
    for (int r = 0; r < 25 && ok; r++) {
      const std::string& hex = lines[i + 25 + r];
      // The length is checked before any digit is indexed; two digits make one cell, so "1f"
      // becomes 0x1F.
      ok = hex.size() == 160;
      std::vector<uint8_t> attrs;
      for (int c = 0; c < 80 && ok; c++) {
        int hi = hex_digit(hex[2 * c]), lo = hex_digit(hex[2 * c + 1]);
        ok = hi >= 0 && lo >= 0;
        attrs.push_back((uint8_t)(hi << 4 | lo));
      }
      s.attrs.push_back(attrs);
    }
    int shown = 0;
    ok = ok && std::sscanf(lines[i + 50].c_str(), "cursor %d %d %d", &s.cursor_row,
                           &s.cursor_col, &shown) == 3;
    ok = ok && lines[i + 51] == "\f";
    // Blocks are found only by counting lines, so after a bad one the next start is unknown:
    // parsing stops and keeps the snapshots before it.
    if (!ok) {
      ADD_FAILURE() << "malformed snapshot at line " << i + 1;
      break;
    }
    s.cursor_shown = shown != 0;
    shots.push_back(std::move(s));
    i += 52;
  }
  return shots;
}

// With no snapshot the test is failed but a blank 25 by 80 screen is returned, so a caller can go
// on to read rows and cells. The screen is static because a reference to it leaves the function.
const Snapshot& RunResult::last() const {
  static const Snapshot empty = [] {
    Snapshot s;
    s.rows.assign(25, std::u32string(80, U' '));
    s.attrs.assign(25, std::vector<uint8_t>(80, 0));
    return s;
  }();
  if (snapshots.empty()) {
    ADD_FAILURE() << "the run left no screen snapshot; stderr:\n" << err;
    return empty;
  }
  return snapshots.back();
}

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char tmpl[] = "/tmp/kavir-test-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  path = tmpl;
}

TempDir::~TempDir() {
  // With an error code remove_all reports trouble there instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path, ec);
}

// A file that cannot be opened reads as empty, so a caller that must tell a missing file from an
// empty one needs file_exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::string s = read_file(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Creates missing parent folders and replaces an existing file. A mode of 0 keeps the permissions
// the file gets by default.
void write_file(const std::string& path, const std::string& text, unsigned mode) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream(path, std::ios::binary) << text;
  if (mode) chmod(path.c_str(), mode);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Keeps the permission bits with set-id and sticky, without the file type; 0 also stands for a
// missing file.
unsigned file_mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 0;
}

// Reads up to a zero byte or the end of the data; an offset past the end gives an empty string.
std::string text_at(const std::vector<uint8_t>& bytes, size_t offset) {
  std::string out;
  for (size_t i = offset; i < bytes.size() && bytes[i]; i++) out += (char)bytes[i];
  return out;
}

// Opening for both reading and writing keeps the rest of the file, and needs the file to exist
// already. Two zero bytes follow the text, so "AB" at offset 126 overwrites bytes 126 to 129.
void poke_text(const std::string& path, size_t offset, const std::string& text) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((std::streamoff)offset);
  f.write(text.c_str(), (std::streamsize)text.size() + 1);
  f.put('\0');
}

void poke_byte(const std::string& path, size_t offset, uint8_t value) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((std::streamoff)offset);
  f.put((char)value);
}

namespace {

// The environment of a run: the test's own without its KAVIR_* variables (unless kept),
// the key script and snapshot file when given, then the changes.
std::vector<std::string> run_environment(const EnvChanges& env, const std::string& keys_path,
                                         const std::string& screen_path,
                                         const RunOptions& options, std::string* screen_file) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; e++) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    std::string name = entry.substr(0, eq);
    // Keeps settings of the shell that started the tests from changing what a program under test
    // does.
    if (!options.keep_kavir_env && name.compare(0, 6, "KAVIR_") == 0) continue;
    vars[name] = entry.substr(eq + 1);
  }
  // Without a key script neither variable is set here, even though a screen path was passed.
  if (!keys_path.empty()) {
    vars["KAVIR_KEYS"] = keys_path;
    vars["KAVIR_SCREEN"] = screen_path;
  }
  // Applied last, so a caller can replace even the key and screen paths set above; an entry
  // without a value removes the variable.
  for (const auto& [name, value] : env) {
    if (value) vars[name] = *value;
    else vars.erase(name);
  }
  // Looked up after the changes, so that snapshots are read from where the program was really told
  // to write them; an empty name means none are collected.
  auto screen = vars.find("KAVIR_SCREEN");
  *screen_file = screen == vars.end() ? "" : screen->second;
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : vars) env_strings.push_back(name + "=" + value);
  return env_strings;
}

// Starts program in a process group of its own, standard input /dev/null, its output
// into the two files; -1 when it cannot be started.
pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            std::vector<std::string> env_strings, const std::string& out_path,
            const std::string& err_path, const RunOptions& options) {
  // These hold pointers into the strings, so each string list must be complete before its pointers
  // are taken and must stay unchanged until posix_spawn returns.
  std::vector<char*> envp, argv;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings{program};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added, so the output files are opened before the
  // folder changes.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose id is its own pid; that is what lets
  // kill(-pid) reach its children too.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid;
  // The program is started by path, without a PATH search, and an error comes back as the return
  // value, not in errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
    return -1;
  }
  return pid;
}

// Waits for the process to end (killing its group after the timeout) and collects what
// it left.
void collect(pid_t pid, const std::string& program, int timeout_seconds,
             const std::string& out_path, const std::string& err_path, RunResult* result) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  for (;;) {
    // Polled without blocking, so that the deadline can be checked between tries.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result->timed_out = true;
      kill(-pid, SIGKILL);
      // The killed process still has to be reaped; this wait also fills in the status used for the
      // exit code.
      waitpid(pid, &status, 0);
      ADD_FAILURE() << program << " did not end within " << timeout_seconds << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Follows the shell's convention: a process ended by SIGKILL, signal 9, gives 137.
  result->exit_code = WIFEXITED(status) ? WEXITSTATUS(status)
                      : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  result->out = read_file(out_path);
  result->err = read_file(err_path);
  if (!result->screen_file.empty())
    result->snapshots = parse_snapshots(read_file(result->screen_file));
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const EnvChanges& env, const std::optional<std::string>& keys,
              const RunOptions& options) {
  RunResult result;
  // Removed when run returns, so collect has to copy output and snapshots into the result before
  // then.
  TempDir scratch;
  if (keys) write_file(scratch.file("keys.txt"), *keys);
  std::vector<std::string> env_strings =
      run_environment(env, keys ? scratch.file("keys.txt") : "", scratch.file("screen.txt"),
                      options, &result.screen_file);
  std::string out_path = scratch.file("stdout.txt"), err_path = scratch.file("stderr.txt");
  pid_t pid = spawn(program, args, env_strings, out_path, err_path, options);
  if (pid < 0) return result;
  collect(pid, program, options.timeout_seconds, out_path, err_path, &result);
  return result;
}

// Starts the program with a named pipe as its key script. While this object holds the pipe open,
// the program waits for more keys instead of reaching the end of the script.
LiveRun::LiveRun(const std::string& program, const std::vector<std::string>& args,
                 const EnvChanges& env, const RunOptions& options)
    : program_(program), options_(options) {
  std::string keys = scratch_.file("keys.fifo");
  if (mkfifo(keys.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    return;
  }
  // Read and write, so that opening it waits for no one.
  keys_fd_ = open(keys.c_str(), O_RDWR | O_CLOEXEC);
  std::vector<std::string> env_strings =
      run_environment(env, keys, scratch_.file("screen.txt"), options, &screen_file_);
  pid_ = spawn(program, args, env_strings, scratch_.file("stdout.txt"), scratch_.file("stderr.txt"),
               options);
}

LiveRun::~LiveRun() {
  // After finish pid_ is -1, and negating that would send the signal to process 1.
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (keys_fd_ >= 0) close(keys_fd_);
}

// Successive calls add to one stream of keys; a partial write counts as a failure.
void LiveRun::type(const std::string& keys) {
  if (keys_fd_ < 0 || write(keys_fd_, keys.data(), keys.size()) != ssize_t(keys.size()))
    ADD_FAILURE() << "the keys could not be typed";
}

// The count runs from the start of the program, not from the last call. On a timeout or an early
// end the test is failed and the snapshots so far are returned, so callers check the size before
// indexing.
std::vector<Snapshot> LiveRun::wait_snapshots(size_t count, int timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    std::vector<Snapshot> shots = parse_snapshots(read_file(screen_file_));
    if (shots.size() >= count) return shots;
    int status;
    if (std::chrono::steady_clock::now() > deadline || waitpid(pid_, &status, WNOHANG) == pid_) {
      ADD_FAILURE() << program_ << " left " << shots.size() << " snapshots, not " << count;
      return shots;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Signals the program alone, not its group as the destructor does.
void LiveRun::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

// The pipe must be closed before collect, or a program waiting for keys would run into the
// timeout.
RunResult LiveRun::finish() {
  RunResult result;
  result.screen_file = screen_file_;
  if (keys_fd_ >= 0) close(keys_fd_);   // the script ends where the keys typed so far end
  keys_fd_ = -1;
  if (pid_ > 0)
    collect(pid_, program_, options_.timeout_seconds, scratch_.file("stdout.txt"),
            scratch_.file("stderr.txt"), &result);
  // The process has been reaped, so the destructor must not signal a pid the system may have given
  // to another process.
  pid_ = -1;
  return result;
}

// Captures standard output only and does not return the exit status; a command that cannot be
// started gives an empty string.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
