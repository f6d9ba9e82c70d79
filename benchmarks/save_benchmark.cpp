// Report saves against the floor: each save as formedit makes it (F2 and the automatic
// save, the exit save with and without KeepBackup, and an exit save with nothing
// changed), timed in turn with the least a safe save of the same bytes costs: write
// them to a new file, fsync it, rename it onto the report, fsync the directory.
//
//   save_benchmark [rounds]        (default 200; a folder on a real disk: TMPDIR)
//
// Each line gives the median of ours, of the floor and the ratio, from one run, the two
// measured alternately so that the disk's moods fall on both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/save_retry.h"
#include "console/session_block.h"
#include "engine/addenda.h"
#include "engine/form_tables.h"
#include "engine/report_file.h"

namespace fs = std::filesystem;

namespace {

SessionBlock bench_session;
fs::path drive_c;

void set_path(int slot, const char* dir) {
  memcpy(bench_session.paths[slot].drive, "C:", 3);
  snprintf(bench_session.paths[slot].dir, 64, "%s", dir);
}

// A report with every field filled to its width, as a finished report is.
std::vector<uint8_t> full_report(void) {
  std::vector<uint8_t> values;
  for (int s = 0; s < form_screen_count; s++) {
    const FieldDef* f = form_screens[s].fields;
    for (int k = 0; !is_field_end(f[k]); k++) {
      values.insert(values.end(), f[k].width, uint8_t('a' + k % 26));
      values.push_back(0);
    }
  }
  std::vector<uint8_t> file(128, 0);
  memcpy(file.data(), "FRR:", 5);
  file[6] = 5;
  uint8_t sum = 0;
  for (uint8_t b : values) sum = check_sum_add(sum, b);
  file[127] = check_byte_of(sum);
  file.push_back(0x1A);
  file.insert(file.end(), values.begin(), values.end());
  return file;
}

double now_us(void) {
  return std::chrono::duration<double, std::micro>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The floor: the same bytes into a new file, flushed, renamed onto the target, the
// directory flushed.
void floor_save(const std::vector<uint8_t>& bytes, const std::string& dir) {
  std::string temp = dir + "/FLOOR.$RR", target = dir + "/FLOOR.FRR";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || fsync(fd) != 0) {
    perror("floor");
    exit(1);
  }
  close(fd);
  if (rename(temp.c_str(), target.c_str()) != 0) exit(1);
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fsync(d);
  close(d);
}

// Changes one value, so that the next save has something to write.
void touch_a_value(int round) {
  const FieldDef& f = form_screens[0].fields[0];
  char* v = const_cast<char*>(field_value(f));
  if (v && f.width > 0) v[0] = char('A' + round % 26);
}

struct SaveCase {
  const char* name;
  int final_save;
  int keep_backup;
  int change;      // a value changed before the save
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 200;
  const char* tmp = getenv("TMPDIR");
  drive_c = fs::path(tmp && *tmp ? tmp : "/var/tmp") / ("save_benchmark." + std::to_string(getpid()));
  for (const char* d : {"DAT", "DEF", "ADD", "FLOOR"}) fs::create_directories(drive_c / d);
  setenv("KAVIR_DRIVE_C", drive_c.c_str(), 1);
  setenv("KAVIR_EMS_PAGES", "64", 1);
  unsetenv("TEMP");
  session = &bench_session;
  set_path(DATPATH, "\\DAT\\");
  set_path(DEFPATH, "\\DEF\\");
  set_path(ADDPATH, "\\ADD\\");
  memcpy(bench_session.ReportExt, "FRR", 4);
  snprintf(report_file_name, sizeof report_file_name, "TEST.FRR");
  init_work_files(0);

  const std::vector<uint8_t> report = full_report();
  char path[80];
  build_report_path(path);
  if (read_report_bytes(report.data(), report.size()) != op_done) {
    fprintf(stderr, "the report does not read\n");
    return 1;
  }
  report_open = 1;
  if (save_report(path, 0) != op_done || lock_report(path) != 1) {
    fprintf(stderr, "the first save failed\n");
    return 1;
  }
  const std::string floor_dir = (drive_c / "FLOOR").string();
  const std::string host_report = (drive_c / "DAT" / "TEST.FRR").string();

  const SaveCase cases[] = {
      {"F2 / automatic save", 0, 0, 1},
      {"exit save", 1, 0, 1},
      {"exit save, KeepBackup", 1, 1, 1},
      {"exit save, nothing changed", 1, 1, 0},
  };
  printf("report of %zu bytes, %d rounds, medians\n", report.size(), rounds);
  printf("%-28s %12s %12s %8s\n", "save", "ours (us)", "floor (us)", "ratio");
  for (const SaveCase& c : cases) {
    bench_session.KeepBackup = uint8_t(c.keep_backup);
    std::vector<double> ours, floor;
    for (int r = 0; r < rounds; r++) {
      // Back from the last exit: the report read before the first save reads again.
      if (c.final_save && read_report_bytes(report.data(), report.size()) != op_done) return 1;
      if (c.change) touch_a_value(r);
      double t0 = now_us();
      op_result (*saver)(const char*, int) = c.keep_backup ? save_report_with_backup : save_report;
      if (save_report_with_retry(saver, path, c.final_save, save_addenda_named) != op_done) {
        fprintf(stderr, "%s: the save failed\n", c.name);
        return 1;
      }
      double t1 = now_us();
      ours.push_back(t1 - t0);
      std::vector<uint8_t> bytes(report.size());
      FILE* f = fopen(host_report.c_str(), "rb");
      size_t got = f ? fread(bytes.data(), 1, bytes.size() + 1, f) : 0;
      if (f) fclose(f);
      bytes.resize(got);
      double t2 = now_us();
      floor_save(bytes, floor_dir);
      floor.push_back(now_us() - t2);
    }
    double o = median(ours), fl = median(floor);
    printf("%-28s %12.1f %12.1f %8.2f\n", c.name, o, fl, o / fl);
  }
  fs::remove_all(drive_c);
  return 0;
}
