// Printing to system printers through a real CUPS server: Debian's cupsd in the
// foreground with its own configuration and directories, a raw queue on a network
// printer (socket://) whose listener here receives the job's bytes, lp pointed at the
// server through CUPS_SERVER. formprint chooses the printer in its configuration menu.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "print_site.h"
#include "run_support.h"

namespace {

const std::string typed =
    "FR-1234{Enter}123 Main Street{Enter}Springfield{Enter}IL{Enter}62704{Enter}{F3}Y";
// Keys after a print run are typed once the menu waits again, not eaten by its stop key.
const std::string pad = "{idle}";

// A network printer on the raw port protocol: what every connection sends, in order.
struct Listener {
  int fd = -1, port = 0;
  std::thread thread;
  std::mutex lock;
  std::string received;
  int jobs = 0;
  std::atomic<bool> stopping{false};

  void start() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    thread = std::thread([this] {
      for (;;) {
        int c = accept(fd, nullptr, nullptr);
        if (c < 0 || stopping) break;
        char buf[65536];
        ssize_t got;
        std::string job;
        while ((got = read(c, buf, sizeof buf)) > 0) job.append(buf, size_t(got));
        close(c);
        std::lock_guard<std::mutex> g(lock);
        received += job;
        jobs++;
      }
    });
  }
  std::string bytes() {
    std::lock_guard<std::mutex> g(lock);
    return received;
  }
  int job_count() {
    std::lock_guard<std::mutex> g(lock);
    return jobs;
  }
  ~Listener() {
    stopping = true;
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    if (thread.joinable()) thread.join();
    if (fd >= 0) close(fd);
  }
};

struct CupsPrinter : PrintSite {
  TempDir cups;
  std::string socket_path = cups.file("cups.sock");
  pid_t cupsd = -1;
  Listener printer;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrintSite::SetUp());
    if (geteuid() != 0) GTEST_SKIP() << "cupsd runs its jobs as lp: the test needs root";
    ASSERT_TRUE(file_exists("/usr/sbin/cupsd")) << "cups-daemon is not installed";
    const std::string d = cups.path;
    chmod(d.c_str(), 0755);   // lp reaches its spool through here
    for (const char* sub : {"etc", "spool", "cache", "state", "tmp", "log"})
      std::filesystem::create_directories(d + "/" + sub);
    ASSERT_EQ(system(("chown lp:lp '" + d + "/spool' '" + d + "/tmp'").c_str()), 0);
    write_file(d + "/etc/cups-files.conf",
               "User lp\nGroup lp\nServerRoot " + d + "/etc\nRequestRoot " + d + "/spool\n" +
                   "CacheDir " + d + "/cache\nStateDir " + d + "/state\nTempDir " + d + "/tmp\n" +
                   "ErrorLog " + d + "/log/error_log\nAccessLog " + d + "/log/access_log\n" +
                   "PageLog " + d + "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n");
    write_file(d + "/etc/cupsd.conf",
               "Listen " + socket_path + "\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
               "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n");
    cupsd = fork();
    if (cupsd == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (d + "/etc/cupsd.conf").c_str(), "-s",
            (d + "/etc/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(cupsd, 0);
    bool up = false;
    for (int i = 0; i < 100 && !up; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      up = shell(server() + "lpstat -r 2>&1").find("scheduler is running") != std::string::npos;
    }
    ASSERT_TRUE(up) << read_file(d + "/log/error_log");
    ASSERT_NO_FATAL_FAILURE(printer.start());
    ASSERT_EQ(system((server() + "lpadmin -p office -E -v socket://127.0.0.1:" +
                      std::to_string(printer.port) + " && " + server() + "lpadmin -d office")
                         .c_str()),
              0);
  }
  void TearDown() override {
    if (cupsd > 0) {
      kill(cupsd, SIGTERM);
      waitpid(cupsd, nullptr, 0);
    }
  }
  std::string server() const { return "CUPS_SERVER='" + socket_path + "' "; }
  EnvChanges cups_env() const { return {{"CUPS_SERVER", socket_path}}; }

  // The job's bytes once the server says it completed.
  std::string completed(const std::string& id) {
    for (int i = 0; i < 100; i++) {
      if (shell(server() + "lpstat -W completed -o").find(id) != std::string::npos && printer.job_count())
        return printer.bytes();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << id << " did not complete: " << shell(server() + "lpstat -W all -o");
    return printer.bytes();
  }
};

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST_F(CupsPrinter, AReportPrintsThroughTheDefaultQueue) {
  ASSERT_NO_FATAL_FAILURE(fill_report(typed));
  RunResult text = formprint({"TEST.FRR"}, "{Enter}" + pad + "{F3}Y");
  ASSERT_EQ(text.exit_code, 0) << text.err;
  const std::string pages = read_file(dat + "TEST.TXT");
  ASSERT_NE(pages.find("123 Main Street"), std::string::npos);

  // Printer 4: the text printer's pages, lines ended by CR LF, as one job.
  RunResult r = formprint({"TEST.FRR"}, "SP4{Esc}{Enter}" + pad + "{dump}{F3}Y", cups_env());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Snapshot* note = shown(r, "Printed to lp (request id is office-1");
  ASSERT_NE(note, nullptr) << r.last().screen();
  EXPECT_EQ(completed("office-1"), crlf(pages));
  EXPECT_EQ(printer.job_count(), 1);

  // Printer 5: the PDF printer's PDF, whole, as the second job.
  size_t before = printer.bytes().size();
  r = formprint({"TEST.FRR"}, "SP5{Esc}{Enter}" + pad + "{dump}{F3}Y", cups_env());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(shown(r, "Printed to lp (request id is office-2"), nullptr) << r.last().screen();
  std::string pdf = completed("office-2").substr(before);
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  write_file(dat + "GOT.PDF", pdf);
  std::string info = shell("pdfinfo '" + dat + "GOT.PDF'");
  size_t sheets = 0;
  for (char c : pages) sheets += c == '\f';
  EXPECT_NE(info.find("Pages:           " + std::to_string(sheets) + "\n"), std::string::npos) << info;
  EXPECT_NE(shell("pdftotext -layout '" + dat + "GOT.PDF' -").find("Property Address: 123 Main Street"),
            std::string::npos);
}

// A queue that is not there, and a server that is not running: the critical-error box
// with lp's reason; Fail ends in the error box with it, and nothing was printed.
TEST_F(CupsPrinter, LpsFailureComesUpInTheCriticalErrorBox) {
  std::string table = read_file(pak + "vork.pcd");
  size_t at = table.find("T System printer\nT |lp\n");
  ASSERT_NE(at, std::string::npos);
  struct Case {
    const char* what;
    const char* device;
    std::string server;
    const char* reason;
  } cases[] = {
      {"no such queue", "T |lp -d nowhere\n", socket_path, "lp: Error - The printer or class does not exist."},
      {"no server", "T |lp\n", cups.file("stopped.sock"), "lp: Error - No default destination."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string t = table;
    t.replace(at + 17, 6, c.device);
    write_file(pak + "vork.pcd", t);
    RunResult r = formprint({"TEST.FRR"}, "SP4{Esc}{Enter}" + pad + "{dump}R" + pad + "{dump}F{dump}{Enter}",
                            {{"CUPS_SERVER", c.server}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GE(r.snapshots.size(), 3u);
    // The box, and after Retry the box again: lp was run once more and failed again.
    int boxes = 0;
    for (const Snapshot& s : r.snapshots)
      if (s.contains("(R)etry (F)ail (Q)uit?")) {
        boxes++;
        std::string reason = s.text(5, 20, 37) + " " + s.text(6, 20, 37);
        std::string squeezed;
        for (char ch : reason)
          if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
        EXPECT_NE(squeezed.find(c.reason), std::string::npos) << s.screen();
      }
    EXPECT_EQ(boxes, 2);
    const Snapshot* error = shown(r, "ERROR: prtclose() close error.");
    ASSERT_NE(error, nullptr) << r.last().screen();
    EXPECT_TRUE(error->contains("lp: Error")) << error->screen();
  }
  EXPECT_EQ(printer.job_count(), 0);
}

}  // namespace
