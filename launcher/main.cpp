// kavir: the launcher of the form suite. It keeps the session of formedit and formprint
// in its launcher area, maps the drives and devices, and runs the chain of programs
// that each one names for the next, starting with its own file selector.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/program_info.h"
#include "launcher/config.h"
#include "launcher/install.h"
#include "launcher/launcher.h"

// main turns leading options into a LaunchOptions, looks the next word up in the commands table
// and passes the remaining words to that handler, whose return value is the exit code: 2 for wrong
// usage, 1 when a step fails before the chain starts, 0 for success, or what run_chain gives. The
// area and env handlers only read a configuration, while start, run and install go through
// prepare_installation, which may write files. A chain needs its order kept: installation first,
// then area and environment from the same LauncherConfig, then run_chain.
static const char usage[] =
    "usage: kavir [--config FILE] [COMMAND]\n"
    "  (none)           start the suite at the file selector; the first run creates\n"
    "                   the installation under $KAVIR_HOME (~/.local/share/kavir)\n"
    "  install          create or complete the installation, then stop\n"
    "  run CMD [ARG..]  run the chain from the command line CMD (a DOS program and its\n"
    "                   arguments) instead of the file selector; stop where the chain\n"
    "                   reaches the file selector\n"
    "  area FILE        write a launcher area (4096 bytes, mode 0600) to FILE\n"
    "  config           print the built-in default configuration\n"
    "  env              print the environment kavir gives the programs\n"
    "  --config FILE    use FILE instead of $KAVIR_HOME/kavir.cfg\n"
    "  --help, --version\n";

// Unset or empty gives 3 and "7" gives 7; text that does not start with a number comes out of atoi
// as 0.
static int video_mode_of_environment(void) {
  const char* mode = std::getenv("KAVIR_VIDEO_MODE");
  return mode && *mode ? std::atoi(mode) : 3;
}

// The configuration of this run: the given file, else the installation's file, else
// (for the commands that do not install) the built-in default.
static int load_settings(const LaunchOptions& opt, int need_file, LauncherConfig* cfg) {
  std::string error;
  // The trial read only tells whether the file can be read; its text is dropped. An unreadable
  // file means the default, but a readable one goes on to load_config_file, so its errors are
  // still reported. With --config or need_file there is no fallback.
  if (!opt.config_given && !need_file) {
    std::string text;
    if (!read_text_file(opt.config_path, &text)) {
      default_config(cfg);
      return 1;
    }
  }
  if (!load_config_file(opt.config_path, cfg, &error)) {
    std::fprintf(stderr, "kavir: %s\n", error.c_str());
    return 0;
  }
  return 1;
}

static int command_area(const LaunchOptions& opt, int argc, char** argv) {
  // argc no longer counts the command word: "kavir area out.bin" arrives here with argc 1 and
  // argv[0] "out.bin".
  if (argc != 1) { std::fputs(usage, stderr); return 2; }
  LauncherConfig cfg;
  if (!load_settings(opt, 0, &cfg)) return 1;
  LauncherArea area;
  build_area(cfg, video_mode_of_environment(), &area);
  std::string error;
  if (!write_area_file(argv[0], area, &error)) {
    std::fprintf(stderr, "kavir: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

static int command_config(const LaunchOptions&, int argc, char**) {
  if (argc != 0) { std::fputs(usage, stderr); return 2; }
  std::fputs(default_config_text(), stdout);
  return 0;
}

// Shell lines, so that a script can take over the mapping: eval "$(kavir env)".
static int command_env(const LaunchOptions& opt, int argc, char**) {
  if (argc != 0) { std::fputs(usage, stderr); return 2; }
  LauncherConfig cfg;
  if (!load_settings(opt, 0, &cfg)) return 1;
  for (const EnvSetting& e : child_environment(cfg, opt.home)) {
    std::string quoted;
    // Nothing can be escaped inside single quotes, so each quote in the value closes the string,
    // adds an escaped quote and opens it again: it's is printed as 'it'\''s'.
    for (char c : e.value) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    std::printf("export %s='%s'\n", e.name.c_str(), quoted.c_str());
  }
  return 0;
}

// On 1 *cfg is filled and the installation is complete; on 0 the reason is already on stderr, so
// callers just return 1. installed may be null when the caller has no use for the list.
static int prepare_installation(const LaunchOptions& opt, LauncherConfig* cfg,
                                std::vector<std::string>* installed = nullptr) {
  std::string error;
  if (!opt.config_given) {
    std::string text;
    // First run: the default configuration decides where everything goes.
    if (!read_text_file(opt.config_path, &text)) default_config(cfg);
    else if (!load_settings(opt, 1, cfg)) return 0;
  } else if (!load_settings(opt, 1, cfg)) {
    return 0;
  }
  // With --config an empty path is passed, so the user's own file is not named as part of the
  // installation.
  if (!create_installation(opt.home, opt.config_given ? "" : opt.config_path, *cfg, &error,
                           installed)) {
    std::fprintf(stderr, "kavir: %s\n", error.c_str());
    return 0;
  }
  return 1;
}

static int command_install(const LaunchOptions& opt, int argc, char**) {
  if (argc != 0) { std::fputs(usage, stderr); return 2; }
  LauncherConfig cfg;
  std::vector<std::string> installed;
  if (!prepare_installation(opt, &cfg, &installed)) return 1;
  // A file already there (perhaps changed by the user) is left alone and not listed.
  for (const std::string& f : installed) std::printf("installed %s\n", f.c_str());
  if (installed.empty()) std::printf("nothing to install: every data file is in place\n");
  return 0;
}

// Word boundaries from the shell are lost: run "A B" C and run A B C give the same line.
static std::string join_words(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; i++) {
    if (i) line += ' ';
    line += argv[i];
  }
  return line;
}

static int start_chain(const LaunchOptions& opt, const std::string& first_command) {
  LauncherConfig cfg;
  if (!prepare_installation(opt, &cfg)) return 1;
  LauncherArea area;
  build_area(cfg, video_mode_of_environment(), &area);
  // This must come before run_chain, since the programs are started in there.
  export_environment(child_environment(cfg, opt.home));
  return run_chain(opt, area, first_command);
}

static int command_start(const LaunchOptions& opt, int argc, char**) {
  if (argc != 0) { std::fputs(usage, stderr); return 2; }
  return start_chain(opt, "");
}

static int command_run(const LaunchOptions& opt, int argc, char** argv) {
  if (argc < 1) { std::fputs(usage, stderr); return 2; }
  std::string line = join_words(argc, argv);
  // The joining spaces count too: two words of 62 characters make 125 and are refused. The test
  // comes before start_chain, so a refused line installs nothing.
  if (line.size() > 124) {
    std::fprintf(stderr, "kavir: a command line holds at most 124 characters\n");
    return 2;
  }
  return start_chain(opt, line);
}

struct Command {
  const char* name;
  int (*run)(const LaunchOptions& opt, int argc, char** argv);
};
static const Command commands[] = {
  {"", command_start},
  {"install", command_install},
  {"run", command_run},
  {"area", command_area},
  {"config", command_config},
  {"env", command_env},
};

int main(int argc, char** argv) {
  LaunchOptions opt;
  opt.home = kavir_home();
  opt.config_path = opt.home + "/kavir.cfg";
  opt.config_given = 0;
  int i = 1;
  // Options are taken only before the command word, so a word such as -x after "run CMD" reaches
  // the program. A --config with no file behind it matches no branch and ends in the usage text;
  // when it is repeated, the last file counts.
  while (i < argc && argv[i][0] == '-') {
    if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
      opt.config_path = argv[i + 1];
      opt.config_given = 1;
      i += 2;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      print_version("kavir");
      return 0;
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  // Without a command word the name is "", which matches the first table entry, command_start. For
  // "kavir run A B" the handler gets argc 2 and argv[0] "A".
  const char* name = i < argc ? argv[i++] : "";
  for (const Command& c : commands)
    if (std::strcmp(c.name, name) == 0) return c.run(opt, argc - i, argv + i);
  std::fputs(usage, stderr);
  return 2;
}
