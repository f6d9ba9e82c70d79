// Child programs: DOS program execution with a command tail, and the command
// interpreter, both on the host.
#include "platform/dos_files.h"
#include "platform/dos_host.h"
#include "platform/internal.h"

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

}  // namespace

// The host file may carry the DOS ending in any case or none at all: "GRADO.EXE" runs
// "grado.exe" or "grado"; "GRADO" runs "grado", "GRADO.COM" or "GRADO.EXE".
long dos_exec(const char* program, const char* tail) {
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
  std::string host;
  for (const std::string& c : candidates) {
    std::string m = dos_lookup(dir, c);
    if (!m.empty() && is_regular(dir + "/" + m)) {
      host = dir + "/" + m;
      break;
    }
  }
  if (host.empty()) return -dos_err_file_not_found;
  if (access(host.c_str(), X_OK) != 0) return -dos_err_access_denied;
  std::vector<std::string> args{host};
  for (std::string& a : split_tail(tail)) args.push_back(std::move(a));
  return run(host, args);
}

// COMSPEC is the host shell: "/bin/sh -c command", or with no command an interactive
// shell ($SHELL, else /bin/sh) until the user types exit.
long dos_exec_shell(const char* command) {
  const char* c = command ? command : "";
  while (*c == ' ' || *c == '\t') c++;
  if (!*c) {
    const char* shell = getenv("SHELL");
    std::string sh = shell && *shell ? shell : "/bin/sh";
    return run(sh, {sh});
  }
  return run("/bin/sh", {"sh", "-c", c});
}
