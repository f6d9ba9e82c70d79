// Only standard C++ (files, folders, the environment) here: kavir stands where the DOS
// launcher stood, on the host side, but needs nothing of the host beyond that.
#include "launcher/install.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Turns a launcher configuration into a usable installation on the host: folders, configuration
// file, data files, child environment and launcher area file. Path work runs through
// drive_host_dir, which picks the host folder of a drive, and dos_dir_to_host, which walks a DOS
// path below it with find_nocase. create_installation builds on both and ends by handing over to
// install_data_files. No state is kept between calls apart from the process environment, which
// overrides the configuration for drives and devices. Failures come back as 0 with a reason in
// *error where the function takes one.
std::string kavir_home(void) {
  const char* home = std::getenv("KAVIR_HOME");
  if (home && *home) return home;
  // An empty variable counts as unset. With neither variable usable the result is
  // "./.local/share/kavir", which depends on the current directory.
  const char* user = std::getenv("HOME");
  return std::string(user && *user ? user : ".") + "/.local/share/kavir";
}

std::string program_dir(void) {
  std::error_code ec;
  // The link names the running executable whatever argv[0] or PATH said; if it cannot be read, the
  // current directory stands in.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec).string();
  return exe.parent_path().string();
}

int read_text_file(const std::string& path, std::string* text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  text->clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  // Must be read before fclose. On Linux a directory can be opened for reading and fails only at
  // fread, so this is where it is noticed.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

static int write_new_file(const std::string& path, const char* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wbx");   // never replaces a file
  if (!f) return 0;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose flushes the buffer, so a full disk may show only here. It stands left of && so that the
  // file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

int load_config_file(const std::string& path, LauncherConfig* cfg, std::string* error) {
  // Resets all of cfg first, so settings the file leaves out have their defaults, and cfg holds
  // the defaults even when the file cannot be read.
  default_config(cfg);
  std::string text;
  if (!read_text_file(path, &text)) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return 0;
  }
  // parse_config takes a C string and would stop at the first NUL, silently dropping the settings
  // after it.
  if (text.find('\0') != std::string::npos) {
    *error = path + ": not a text file";
    return 0;
  }
  return parse_config(text.c_str(), path.c_str(), cfg, error);
}

std::string drive_host_dir(const LauncherConfig& cfg, char letter, const std::string& home) {
  char name[] = "KAVIR_DRIVE_?";
  // Index 12 is the '?' after the twelve characters of "KAVIR_DRIVE_". The upper-case letter is
  // also what the configured drives are compared with, so their letters must be stored in upper
  // case.
  name[12] = (char)std::toupper((unsigned char)letter);
  const char* env = std::getenv(name);
  if (env && *env) return env;
  for (const DriveSetting& d : cfg.drives) {
    if (d.letter != name[12]) continue;
    if (d.host == "@bin") return program_dir();
    // substr(4) keeps the slash: "@bin/x" gives the program folder plus "/x".
    if (d.host.compare(0, 5, "@bin/") == 0) return program_dir() + d.host.substr(4);
    if (!d.host.empty() && d.host[0] == '/') return d.host;
    return home + "/" + d.host;
  }
  return "";
}

// An existing entry of dir whose name matches name case-insensitively.
static std::string find_nocase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // The exact spelling wins when entries differ only in case; without it, the first match in
  // directory order is taken.
  if (fs::exists(dir / name, ec)) return name;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (entry.size() != name.size()) continue;
    size_t i = 0;
    while (i < name.size() &&
           std::tolower((unsigned char)entry[i]) == std::tolower((unsigned char)name[i]))
      i++;
    if (i == name.size()) return entry;
  }
  return "";
}

int dos_dir_to_host(const LauncherConfig& cfg, const std::string& home,
                    const std::string& dos_dir, int create, std::string* host,
                    std::string* error) {
  // "C:\" is the shortest path accepted and gives the drive folder itself.
  if (dos_dir.size() < 3 || dos_dir[1] != ':' || dos_dir[2] != '\\') {
    *error = dos_dir + ": not a full DOS path (drive and directory from the root)";
    return 0;
  }
  std::string root = drive_host_dir(cfg, dos_dir[0], home);
  if (root.empty()) {
    *error = dos_dir + ": drive " + dos_dir.substr(0, 2) + " is not mapped";
    return 0;
  }
  std::error_code ec;
  fs::path path = root;
  // The error code is not looked at because the directory test that follows catches a failed
  // creation too.
  if (create) fs::create_directories(path, ec);
  if (!fs::is_directory(path, ec)) {
    *error = dos_dir + ": drive folder " + root + " is missing";
    return 0;
  }
  // Parts start after "C:\". For "C:\KAVIR\DAT\" the loop takes KAVIR at 3, DAT at 9, then i is
  // 13, the length, and it ends. If "kavir" already exists it is used, and only DAT is created.
  size_t i = 3;
  while (i < dos_dir.size()) {
    size_t end = dos_dir.find('\\', i);
    if (end == std::string::npos) end = dos_dir.size();
    std::string part = dos_dir.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") { path = path.parent_path(); continue; }
    std::string found = find_nocase(path, part);
    if (found.empty()) {
      if (!create) { *error = dos_dir + ": " + (path / part).string() + " is missing"; return 0; }
      fs::create_directory(path / part, ec);
      if (ec) {
        *error = (path / part).string() + ": cannot be created: " + ec.message();
        return 0;
      }
      found = part;
    }
    path /= found;
  }
  *host = path.string();
  return 1;
}

// Looked for beside the program, never at a path fixed when it was built, so that an
// installed tree (or a build folder) can be moved as a whole.
std::string find_data_dir(void) {
  std::vector<std::string> places;
  // A KAVIR_DATA_DIR that is not a directory is passed over and the next place is tried.
  if (const char* env = std::getenv("KAVIR_DATA_DIR")) places.push_back(env);
  std::string bin = program_dir();
  places.push_back(bin + "/data");   // the build folder
  // KAVIR_DATA_FROM_BIN must be a string literal macro, since it is joined to "/" at compile time.
  places.push_back(bin + "/" KAVIR_DATA_FROM_BIN);
  std::error_code ec;
  for (const std::string& p : places)
    if (!p.empty() && fs::is_directory(p, ec)) return p;
  return "";
}

int install_data_files(const std::string& data_dir, const std::string& home,
                       const LauncherConfig& cfg, std::string* error,
                       std::vector<std::string>* installed) {
  std::error_code ec;
  for (int slot = 0; slot < path_slot_count; slot++) {
    std::string folder = find_nocase(data_dir, path_slot_short_names[slot]);
    // Slots without a data folder are skipped before their DOS path is resolved, so only slots
    // with data need a full path here.
    if (folder.empty() || !fs::is_directory(fs::path(data_dir) / folder, ec)) continue;
    std::string dos_dir = slot_dos_path(cfg.session, slot);
    std::string target;
    if (!dos_dir_to_host(cfg, home, dos_dir, 1, &target, error)) return 0;
    for (fs::directory_iterator it(fs::path(data_dir) / folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      // Subfolders are not descended into.
      if (!it->is_regular_file(ec)) continue;
      std::string name = it->path().filename().string();
      // Compared without case, so "form.dat" in the target keeps "FORM.DAT" from being copied
      // beside it.
      if (!find_nocase(target, name).empty()) continue;   // the user's copy stays
      fs::copy_file(it->path(), fs::path(target) / name, ec);
      if (ec) {
        *error = (fs::path(target) / name).string() + ": cannot be installed: " + ec.message();
        return 0;
      }
      if (installed) installed->push_back(dos_dir + name);
    }
  }
  return 1;
}

static bool absolute_or_pipe(const std::string& target) {
  return !target.empty() && (target[0] == '/' || target[0] == '|');
}

int create_installation(const std::string& home, const std::string& config_path,
                        const LauncherConfig& cfg, std::string* error,
                        std::vector<std::string>* installed) {
  std::error_code ec;
  fs::create_directories(home, ec);
  if (!fs::is_directory(home, ec)) {
    *error = home + ": the installation folder cannot be created";
    return 0;
  }
  // An empty config_path means no configuration file is written.
  if (!config_path.empty() && !fs::exists(config_path, ec)) {
    const char* text = default_config_text();
    // The file may appear between the test and the exclusive open; the second exists call accepts
    // that instead of failing.
    if (!write_new_file(config_path, text, std::strlen(text)) && !fs::exists(config_path, ec)) {
      *error = config_path + ": cannot be written";
      return 0;
    }
  }
  for (int slot = 0; slot < path_slot_count; slot++) {
    std::string dos_dir = slot_dos_path(cfg.session, slot);
    // dos_dir_to_host refuses such paths, so they are left out rather than ending the
    // installation.
    if (dos_dir.size() < 3 || dos_dir[1] != ':' || dos_dir[2] != '\\') continue;   // relative
    std::string host;
    if (!dos_dir_to_host(cfg, home, dos_dir, 1, &host, error)) {
      *error = std::string(path_slot_names[slot]) + " " + *error;
      return 0;
    }
  }
  for (const DeviceSetting& d : cfg.devices) {
    if (absolute_or_pipe(d.target)) continue;
    // Only the folder is made: "spool/lpt1" creates home/spool and leaves lpt1 to whoever writes
    // it.
    fs::create_directories((fs::path(home) / d.target).parent_path(), ec);
  }
  std::string data = find_data_dir();
  if (!data.empty() && !install_data_files(data, home, cfg, error, installed)) return 0;
  return 1;
}

std::vector<EnvSetting> child_environment(const LauncherConfig& cfg, const std::string& home) {
  std::vector<EnvSetting> env;
  auto add = [&](const std::string& name, const std::string& value) {
    const char* have = std::getenv(name.c_str());
    // A variable that is set but empty is still listed, matching how drive_host_dir treats it.
    if (have && *have) return;
    env.push_back({name, value});
  };
  for (const DriveSetting& d : cfg.drives)
    add(std::string("KAVIR_DRIVE_") + d.letter, drive_host_dir(cfg, d.letter, home));
  if (!cfg.remote_drives.empty()) add("KAVIR_REMOTE_DRIVES", cfg.remote_drives);
  // Zero is a real setting and is passed on; only negative values mean not set.
  if (cfg.ems_pages >= 0) add("KAVIR_EMS_PAGES", std::to_string(cfg.ems_pages));
  for (const DeviceSetting& d : cfg.devices)
    add("KAVIR_DEV_" + d.name, absolute_or_pipe(d.target) ? d.target : home + "/" + d.target);
  return env;
}

void set_environment(const char* name, const std::string& value) {
  // The 1 replaces an existing value, including the empty ones child_environment lists.
  setenv(name, value.c_str(), 1);
}

void export_environment(const std::vector<EnvSetting>& env) {
  for (const EnvSetting& e : env) set_environment(e.name.c_str(), e.value);
}

int write_area_file(const std::string& path, const LauncherArea& area, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = path + ": cannot be written: " + std::strerror(errno);
    return 0;
  }
  std::error_code ec;
  // Done before any byte is written, so the contents never sit under the wider mode fopen may have
  // given. If it fails, nothing is written.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, ec);
  // The file is the raw memory image of LauncherArea, so writer and reader must agree on its
  // layout.
  bool ok = !ec && std::fwrite(&area, 1, sizeof area, f) == sizeof area;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) *error = path + ": cannot be written" + (ec ? ": " + ec.message() : "");
  return ok;
}

int read_area_file(const std::string& path, LauncherArea* area) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  // A file shorter than the structure fails, and area may then be partly overwritten.
  bool ok = std::fread(area, 1, sizeof *area, f) == sizeof *area;
  std::fclose(f);
  return ok;
}

int create_area_file(const std::string& home, const LauncherArea& area, std::string* path,
                     std::string* error) {
  std::error_code ec;
  fs::path run = fs::path(home) / "run";
  fs::create_directories(run, ec);
  // This call overwrites the error from create_directories, but it fails itself when the folder is
  // missing.
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) {
    *error = run.string() + ": cannot be made private: " + ec.message();
    return 0;
  }
  for (int n = 1; n < 1000; n++) {
    std::string candidate = (run / ("area-" + std::to_string(n) + ".bin")).string();
    // The exclusive open keeps two launchers from taking the same name: if area-1.bin exists,
    // area-2.bin is tried, up to 999. The empty file holds the name while write_area_file reopens
    // it.
    std::FILE* f = std::fopen(candidate.c_str(), "wbx");   // claims the name
    if (!f) continue;
    std::fclose(f);
    *path = candidate;
    return write_area_file(candidate, area, error);
  }
  *error = run.string() + ": no free launcher area file name";
  return 0;
}

void remove_file(const std::string& path) {
  std::error_code ec;
  // A file that is already gone is no error, and other failures are ignored.
  fs::remove(path, ec);
}
