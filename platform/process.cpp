// Child programs: DOS program execution with a command tail, and the command
// interpreter, both on the host.
#include "platform/dos_files.h"
#include "dos_host.h"
#include "internal.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The command tail split into arguments at blanks; double quotes group blanks into an
// argument and are dropped. A carriage return ends the tail, as in DOS.
std::vector<std::string> split_tail(const char* tail) {
  std::vector<std::string> args;
  if (!tail) return args;
  const char* s = tail;
  for (;;) {
    while (*s == ' ' || *s == '\t') s++;
    if (!*s || *s == '\r') break;
    std::string arg;
    bool quoted = false;
    for (; *s && *s != '\r' && (quoted || (*s != ' ' && *s != '\t')); s++) {
      if (*s == '"')
        quoted = !quoted;
      else
        arg += *s;
    }
    args.push_back(arg);
  }
  return args;
}

long exec_errno(int err) {
  switch (err) {
    case ENOENT: return -dos_err_file_not_found;
    case ENOTDIR: return -dos_err_path_not_found;
    case ENOEXEC: return -dos_err_invalid_format;
    case ENOMEM: case E2BIG: case EAGAIN: return -dos_err_not_enough_memory;
    default: return -dos_err_access_denied;
  }
}

// Runs the host program in the current DOS directory with the terminal handed over,
// and waits. A child ended by a signal answers 0x100 + the signal: the high byte is
// DOS's termination type, 1 for an end by Ctrl-C.
long run(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string cwd = dos_host_cwd(dos_get_drive());
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -dos_err_not_enough_memory;
  fflush(nullptr);
  terminal_suspend();
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {}   // the host's own directory, then
    dos_child_signals();
    execv(path.c_str(), argv.data());
    int err = errno;
    if (write(report[1], &err, sizeof err) < 0) {}
    _exit(127);
  }
  close(report[1]);
  long result;
  if (pid < 0) {
    result = -dos_err_not_enough_memory;
  } else {
    int err = 0;
    ssize_t n;
    while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (n == ssize_t(sizeof err))
      result = exec_errno(err);
    else if (WIFEXITED(status))
      result = WEXITSTATUS(status);
    else
      result = 0x100 | (WIFSIGNALED(status) ? WTERMSIG(status) & 0xFF : 0);
  }
  close(report[0]);
  terminal_resume();
  return result;
}

bool is_regular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The host program a DOS program path names: the DOS ending in any case or none at all,
// "GRADO.EXE" finds "grado.exe" or "grado"; "GRADO" finds "grado", "GRADO.COM" or
// "GRADO.EXE". 0 or the negated DOS error.
long find_program(const char* program, std::string* host) {
  dos_path p;
  long r = dos_resolve(program, &p);
  if (r < 0) return r;
  if (p.name.empty()) return -dos_err_file_not_found;
  std::string dir = dos_host_dir(p), name = p.name;
  std::vector<std::string> candidates{name};
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    candidates.push_back(name + ".COM");
    candidates.push_back(name + ".EXE");
  } else {
    std::string ext = name.substr(dot);
    if (dos_name_equal(ext, ".EXE") || dos_name_equal(ext, ".COM"))
      candidates.push_back(name.substr(0, dot));
  }
  for (const std::string& c : candidates) {
    std::string m = dos_lookup(dir, c);
    if (!m.empty() && is_regular(dir + "/" + m)) {
      *host = dir + "/" + m;
      return access(host->c_str(), X_OK) == 0 ? 0 : -dos_err_access_denied;
    }
  }
  return -dos_err_file_not_found;
}

// One piece of a command line as the command interpreter reads it: a word (its quotes
// taken off) or one of the redirections DOS knows, "|", "<", ">" and ">>".
struct ShellPiece {
  std::string text;
  bool op;
};

// Blanks separate words; double quotes group blanks and operator characters into a
// word and are dropped. Nothing else is special: ";", "&", "$", backquotes and the like
// are plain characters of a word, as they are to COMMAND.COM.
std::vector<ShellPiece> shell_pieces(const char* command) {
  std::vector<ShellPiece> pieces;
  std::string word;
  bool in_word = false, quoted = false;
  auto end_word = [&] {
    if (in_word) pieces.push_back({word, false});
    word.clear();
    in_word = false;
  };
  for (const char* s = command; *s && *s != '\r'; s++) {
    char c = *s;
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      end_word();
    } else if (!quoted && (c == '|' || c == '<' || c == '>')) {
      end_word();
      std::string op(1, c);
      if (c == '>' && s[1] == '>') op += *++s;
      pieces.push_back({op, true});
    } else {
      word += c;
      in_word = true;
    }
  }
  end_word();
  return pieces;
}

// A word that names a DOS path (a drive, or a backslash in it) becomes the host path
// it stands for; NUL is the host's null device. Other words stay as they are.
std::string host_word(const std::string& word) {
  if (dos_name_equal(word, "NUL")) return "/dev/null";
  bool dos_path = (word.size() >= 2 && word[1] == ':' && std::isalpha((unsigned char)word[0])) ||
                  word.find('\\') != std::string::npos;
  if (!dos_path) return word;
  std::string host;
  return dos_host_path(word.c_str(), &host) >= 0 ? host : word;
}

std::string sh_quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

// A program run from here may move folders about: what was resolved is forgotten.
static long run_and_forget(const std::string& host, const std::vector<std::string>& args) {
  long code = run(host, args);
  dos_forget_resolved();
  return code;
}

long dos_exec(const char* program, const char* tail) {
  std::string host;
  long r = find_program(program, &host);
  if (r < 0) return r;
  std::vector<std::string> args{host};
  for (std::string& a : split_tail(tail)) args.push_back(std::move(a));
  return run_and_forget(host, args);
}

long dos_exec_shell(const char* command) {
  const char* c = command ? command : "";
  while (*c == ' ' || *c == '\t') c++;
  if (!*c) {
    const char* shell = getenv("SHELL");
    std::string sh = shell && *shell ? shell : "/bin/sh";
    return run_and_forget(sh, {sh});
  }
  std::vector<ShellPiece> pieces = shell_pieces(c);
  if (pieces.empty()) return 0;   // only quotes: nothing to run
  for (size_t i = 0; i < pieces.size(); i++) {
    ShellPiece& p = pieces[i];
    if (p.op) continue;
    // A program named by its DOS path is looked for as dos_exec does (any ending).
    bool program = i == 0 || (pieces[i - 1].op && pieces[i - 1].text == "|");
    std::string host;
    if (program && host_word(p.text) != p.text && find_program(p.text.c_str(), &host) == 0)
      p.text = host;
    else
      p.text = host_word(p.text);
  }

  // COMSPEC names another command interpreter: it gets "/C" and the words, no shell.
  const char* comspec = getenv("COMSPEC");
  if (comspec && *comspec) {
    std::string host;
    long r = find_program(comspec, &host);
    if (r < 0) return r;
    std::vector<std::string> args{host, "/C"};
    for (const ShellPiece& p : pieces) args.push_back(p.text);
    return run_and_forget(host, args);
  }

  // The built-in interpreter: the host shell, given every word quoted, so that only the
  // redirections are read as such.
  std::string script;
  for (size_t i = 0; i < pieces.size(); i++) {
    if (i) script += ' ';
    script += pieces[i].op ? pieces[i].text : sh_quoted(pieces[i].text);
  }
  return run_and_forget("/bin/sh", {"sh", "-c", script});
}
