// Driving a program on a real terminal: a detached tmux session on a private server
// (its own socket, so tests running side by side never meet), keys sent the way a
// terminal sends them, and the pane read back as text or with its colours.
#pragma once
#include <string>
#include <vector>

#include "run_support.h"

struct TmuxSession {
  std::string socket;   // tmux -L name
  std::string config;   // the server's configuration file
  std::string status;   // where the pane's shell writes the command's exit status
  bool running = false;
  ~TmuxSession();
};

// Starts command (a shell command line) in a pane of cols x rows with a clean
// environment (HOME, PATH, LANG=C.UTF-8, the pane's own TERM) plus env. The pane stays
// after the command ends so that its exit status and last screen can be read.
bool tmux_start(TmuxSession& s, const std::string& command, const EnvChanges& env = {},
                int cols = 80, int rows = 25);
// tmux key names, one key each: "F1", "S-F1", "C-F1", "M-p", "NPage", "Escape", "BTab".
void tmux_send_keys(const TmuxSession& s, const std::vector<std::string>& keys);
void tmux_send_text(const TmuxSession& s, const std::string& text);   // typed literally
void tmux_send_bytes(const TmuxSession& s, const std::string& bytes); // raw (send-keys -H)
// Pastes text as a terminal does: bracketed when the program asked for it.
void tmux_paste(const TmuxSession& s, const std::string& text);
// The pane's lines; with escapes, the SGR colour changes are kept (capture-pane -e).
std::string tmux_capture(const TmuxSession& s, bool escapes = false);
// Waits until text shows in the pane; false after timeout_ms.
bool tmux_wait_for(const TmuxSession& s, const std::string& text, int timeout_ms = 5000);
// Waits until the command has ended; its exit status (128 + the signal for one killed
// by a signal), or -1 after timeout_ms.
int tmux_wait_exit(const TmuxSession& s, int timeout_ms = 5000);
void tmux_resize(const TmuxSession& s, int cols, int rows);
// Ends the session and its server: the command gets SIGHUP, as when a terminal closes.
void tmux_kill(TmuxSession& s);
// Single-quoted for the shell.
std::string shell_quote(const std::string& text);
