// Open, paint and leave: formedit opening an untouched report of about 30 KB in an
// 80 x 25 pseudo-terminal, painting its first page and leaving at once (F3, Y), against
// nano opening a file of the same size and quitting (Ctrl-X), the two run alternately.
// Fails when the leave rewrote the untouched report.
//
//   leave_benchmark FORMEDIT KAVIR [rounds]     (default 40; nano on the PATH)
//   LEAVE_TRACE=1 also prints, per run, when the program was ready for keys and when it ended.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "engine/form_tables.h"
#include "engine/screens.h"


namespace fs = std::filesystem;

namespace {

double now_us(void) {
  return std::chrono::duration<double, std::micro>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs argv in an 80 x 25 pty with env added, types keys once the program's output holds
// ready (it waits for a key then), drains its output and waits for it; the wall time in
// microseconds.
double run_in_pty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& keys, const std::string& ready, size_t* output_bytes,
                  double* cpu_us) {
  struct winsize ws = {25, 80, 0, 0};
  int master = -1;
  double start = now_us();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    perror("forkpty");
    exit(1);
  }
  if (pid == 0) {
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  bool typed = false;
  size_t total = 0;
  std::string seen;
  char buf[65536];
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    int r = poll(&p, 1, 5000);
    if (r <= 0) break;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    total += size_t(n);
    if (!typed) seen.append(buf, size_t(n));
    if (!typed && seen.find(ready) != std::string::npos) {
      if (getenv("LEAVE_TRACE")) fprintf(stderr, "%s: ready after %.0f us\n", argv[0].c_str(), now_us() - start);
      if (write(master, keys.data(), keys.size()) != ssize_t(keys.size())) break;
      typed = true;
    }
  }
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  double t = now_us() - start;
  if (getenv("LEAVE_TRACE"))
    fprintf(stderr, "%s: ended after %.0f us, %ld page faults\n", argv[0].c_str(), t, usage.ru_minflt);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s ended with status %d\n", argv[0].c_str(), status);
    exit(1);
  }
  if (output_bytes) *output_bytes = total;
  if (cpu_us)
    *cpu_us = 1e6 * double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  return t;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: leave_benchmark FORMEDIT KAVIR [rounds]\n");
    return 2;
  }
  const std::string formedit = fs::absolute(argv[1]), kavir = fs::absolute(argv[2]);
  int rounds = argc > 3 ? atoi(argv[3]) : 40;
  const char* tmp = getenv("TMPDIR");
  fs::path home = fs::path(tmp && *tmp ? tmp : "/var/tmp") / ("leave_benchmark." + std::to_string(getpid()));
  for (const char* d : {"DAT", "DEF", "ADD"}) fs::create_directories(home / "c" / "KAVIR" / d);
  std::string area = (home / "area.bin").string();
  if (system(("KAVIR_HOME='" + home.string() + "' '" + kavir + "' area '" + area + "' >/dev/null").c_str()) != 0) {
    fprintf(stderr, "kavir area failed\n");
    return 1;
  }
  const std::vector<std::string> env = {
      "KAVIR_AREA=" + area, "KAVIR_DRIVE_C=" + (home / "c").string(), "KAVIR_HOME=" + home.string(),
      "TERM=xterm", "TEMP=", "KAVIR_KEYS=", "ESCDELAY=25"};
  // The report: every field filled to its width, as a finished report is.
  fs::path report = home / "c" / "KAVIR" / "DAT" / "TEST.FRR";
  {
    std::string values;
    for (int sc = 0; sc < form_screen_count; sc++) {
      const FieldDef* f = form_screens[sc].fields;
      for (int k = 0; !is_field_end(f[k]); k++) {
        int type = field_type(f[k]);
        char fill = type == ft_number || type == ft_computed || type == ft_adjustment ? '7' : char('a' + k % 26);
        values += std::string(f[k].width, fill);
        values += '\0';
      }
    }
    std::string file(128, '\0');
    memcpy(&file[0], "FRR:", 5);
    file[6] = 5;
    uint8_t sum = 0;
    for (char b : values) sum = check_sum_add(sum, uint8_t(b));
    file[127] = char(check_byte_of(sum));
    file += char(0x1A);
    std::ofstream(report, std::ios::binary) << file << values;
  }
  const std::vector<std::string> edit = {formedit, "TEST.FRR"};
  const std::string shown = "\033[?25h";   // formedit shows the cursor when it waits for a key
  run_in_pty(edit, env, "\033OR" "Y", shown, nullptr, nullptr);
  size_t size = fs::file_size(report);
  // nano's file: text of the same size.
  fs::path text = home / "same-size.txt";
  {
    std::ofstream out(text);
    std::string line(79, 'x');
    for (size_t n = 0; n < size; n += 80) out << line << '\n';
  }
  const std::vector<std::string> nano = {"nano", "--ignorercfiles", "--restricted", text.string()};

  std::vector<double> ours, peer, our_cpu, peer_cpu, floor;
  size_t our_bytes = 0, nano_bytes = 0;
  auto before = fs::last_write_time(report);
  for (int r = 0; r < rounds; r++) {
    double cpu = 0;
    ours.push_back(run_in_pty(edit, env, "\033OR" "Y", shown, &our_bytes, &cpu));
    our_cpu.push_back(cpu);
    peer.push_back(run_in_pty(nano, {"TERM=xterm"}, "\x18", "", &nano_bytes, &cpu));
    peer_cpu.push_back(cpu);
    // The floor of any program in this harness: a pty, a fork, an exec and an exit.
    floor.push_back(run_in_pty({"/bin/true"}, {}, "", "", nullptr, nullptr));
  }
  bool untouched = fs::last_write_time(report) == before;
  double o = median(ours), n = median(peer);
  printf("untouched report of %zu bytes, %d rounds each, alternating, medians\n", size, rounds);
  printf("%-36s %12s %12s %8s\n", "", "ours (us)", "nano (us)", "ratio");
  printf("%-36s %12.0f %12.0f %8.2f\n", "open + paint + leave", o, n, o / n);
  printf("%-36s %12.0f %12.0f %8.2f\n", "  CPU time of the program", median(our_cpu),
         median(peer_cpu), median(our_cpu) / median(peer_cpu));
  printf("%-36s %12.0f %12.0f %8.2f\n", "  the same less /bin/true's run", o - median(floor),
         n - median(floor), (o - median(floor)) / (n - median(floor)));
  printf("terminal output: ours %zu bytes, nano %zu bytes\n", our_bytes, nano_bytes);
  printf("report file rewritten by the leave: %s\n", untouched ? "no" : "yes");
  fs::remove_all(home);
  return untouched ? 0 : 1;
}
