/*
 * Drives a program in a real terminal by running tmux command lines through the shell, with a
 * separate tmux server for each session. tmux_start must come first: it fills in the socket,
 * config and status paths through which the later calls reach that server. Input goes in as key
 * names, literal text, a paste or raw bytes, while the screen and the exit status are polled until
 * a time limit. tmux_kill, which the destructor also calls, stops the server and removes both
 * files.
 */
#include "tmux_support.h"

#include "run_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {


// The session's own socket and config keep the test apart from a tmux server and settings the user
// may have.
std::string tmux(const TmuxSession& s, const std::string& args) {
  return "tmux -u -L " + shell_quote(s.socket) + " -f " + shell_quote(s.config) + " " + args;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// Inside single quotes the shell expands nothing; a quote in the text closes them, adds an escaped
// quote and reopens them, so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TmuxSession::~TmuxSession() { tmux_kill(*this); }

bool tmux_start(TmuxSession& s, const std::string& command, const EnvChanges& env, int cols,
                int rows) {
  std::random_device random;
  std::string id = std::to_string(random()) + std::to_string(random());
  s.socket = "kavir-test-" + id;
  s.config = (std::filesystem::temp_directory_path() / ("kavir-tmux-" + id + ".conf")).string();
  s.status = (std::filesystem::temp_directory_path() / ("kavir-tmux-" + id + ".status")).string();
  // remain-on-exit keeps the pane after the command ends, so its last screen can still be
  // captured.
  std::ofstream(s.config) << "set -g status off\n"
                             "set -g remain-on-exit on\n"
                             "set -g history-limit 0\n";
  // The server's environment is what the pane gets: keep it small and known.
  std::string clean = "env -i HOME=" + shell_quote(getenv("HOME") ? getenv("HOME") : "/") +
                      " PATH=" + shell_quote(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin") +
                      " LANG=C.UTF-8 ";
  std::string vars;
  // A variable without a value is simply skipped, as env -i has already emptied the environment.
  for (const auto& [name, value] : env)
    if (value) vars += " " + shell_quote(name + "=" + *value);
  // Each nested shell strips one level of quoting, hence the three nested calls.
  std::string line = clean + tmux(s, "new-session -d -s main -x " + std::to_string(cols) + " -y " +
                                         std::to_string(rows) + " " +
                                         shell_quote("exec env" + vars + " sh -c " +
                                                     shell_quote(command + "\necho $? > " +
                                                                 shell_quote(s.status))));
  s.running = system(line.c_str()) == 0;
  return s.running;
}

void tmux_send_keys(const TmuxSession& s, const std::vector<std::string>& keys) {
  std::string args = "send-keys -t main";
  for (const std::string& k : keys) args += " " + shell_quote(k);
  if (system(tmux(s, args).c_str()) != 0) {}
}

// With -l the text "Enter" is typed as five letters, not pressed as a key.
void tmux_send_text(const TmuxSession& s, const std::string& text) {
  if (system(tmux(s, "send-keys -t main -l " + shell_quote(text)).c_str()) != 0) {}
}

void tmux_paste(const TmuxSession& s, const std::string& text) {
  if (system(tmux(s, "set-buffer -b paste -- " + shell_quote(text)).c_str()) != 0) {}
  if (system(tmux(s, "paste-buffer -p -d -b paste -t main").c_str()) != 0) {}
}

void tmux_send_bytes(const TmuxSession& s, const std::string& bytes) {
  std::string args = "send-keys -t main -H";
  char hex[4];
  for (unsigned char c : bytes) {
    snprintf(hex, sizeof hex, "%02x", c);
    args += std::string(" ") + hex;
  }
  if (system(tmux(s, args).c_str()) != 0) {}
}

std::string tmux_capture(const TmuxSession& s, bool escapes) {
  return command_output(tmux(s, std::string("capture-pane -p -t main") + (escapes ? " -e" : "")));
}

bool tmux_wait_for(const TmuxSession& s, const std::string& text, int timeout_ms) {
  // The screen is checked before the limit, so a timeout of 0 still looks once.
  for (int waited = 0;; waited += 25) {
    if (tmux_capture(s).find(text) != std::string::npos) return true;
    if (waited >= timeout_ms) return false;
    sleep_ms(25);
  }
}

int tmux_wait_exit(const TmuxSession& s, int timeout_ms) {
  // The pane's shell records the status: tmux itself may show a pane dead before it has
  // collected the status, and under load has been seen not to collect it at all.
  for (int waited = 0;; waited += 25) {
    std::string text = read_file(s.status);
    // The redirection creates the file before echo fills it; the final newline shows that the
    // number is complete.
    if (!text.empty() && text.back() == '\n') return atoi(text.c_str());
    if (waited >= timeout_ms) return -1;
    sleep_ms(25);
  }
}

void tmux_resize(const TmuxSession& s, int cols, int rows) {
  std::string args = "resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows);
  if (system(tmux(s, args).c_str()) != 0) {}
}

void tmux_kill(TmuxSession& s) {
  // Makes a second call harmless, such as the destructor's after an explicit kill.
  if (!s.running) return;
  s.running = false;
  if (system((tmux(s, "kill-server") + " 2>/dev/null").c_str()) != 0) {}
  std::error_code ignored;
  std::filesystem::remove(s.config, ignored);
  std::filesystem::remove(s.status, ignored);
}
