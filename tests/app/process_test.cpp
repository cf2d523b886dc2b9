// The built program started as a technician or a script would start it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Programstart.h"
#include "device/Fastcom.h"
#include "platform/Clock.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/sim/DlzRingDecoder.h"
#include "tests/sim/Goesquiet.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

// The program as a child process with its stderr read through a pipe.
// Everything the child needs is made before the fork: the test process has
// simulator threads, and between fork and exec the child only duplicates
// descriptors (and runs inChild when a test gives one).
class Program {
 public:
  // env: further NAME=value settings for the program, or a bare NAME the
  // program must not have at all; inChild runs in the child just before the
  // program starts (its user). The program's settings file goes to home,
  // never to the real user's configuration.
  Program(const std::vector<std::string>& params, const std::string& home,
          const std::vector<std::string>& env = {}, const std::function<void()>& inChild = {},
          const std::string& program = ODCZYT_PROGRAM) {
    std::vector<std::string> args = {program};
    args.insert(args.end(), params.begin(), params.end());
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "ODCZYT_HOME=" + home,
                                            "XDG_CONFIG_HOME=" + home};
    std::vector<std::string> removed;
    for (const auto& e : env)
      (e.find('=') == std::string::npos ? removed : environment).push_back(e);
    auto named = [&](const char* entry) {
      const char* eq = std::strchr(entry, '=');
      const std::size_t n = eq != nullptr ? static_cast<std::size_t>(eq - entry) + 1 : 0;
      const std::string name(entry, n > 0 ? n - 1 : 0);
      if (std::find(removed.begin(), removed.end(), name) != removed.end()) return true;
      return std::any_of(environment.begin(), environment.end(),
                         [&](const std::string& e) { return n > 0 && e.compare(0, n, entry, n) == 0; });
    };
    for (char** e = environ; *e != nullptr; ++e)
      if (!named(*e)) environment.emplace_back(*e);
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const std::string& e) {
                                       const std::string name = e.substr(0, e.find('='));
                                       return std::find(removed.begin(), removed.end(), name) !=
                                              removed.end();
                                     }),
                      environment.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 2);
      ::dup2(null, 0);
      ::dup2(null, 1);
      if (inChild) inChild();
      ::execve(argv[0], argv.data(), envp.data());
      static const char kFailed[] = "[test] the program could not be started\n";
      (void)!::write(2, kFailed, sizeof kFailed - 1);
      ::_exit(127);
    }
    ::close(fds[1]);
    if (null >= 0) ::close(null);
    err_ = fds[0];
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) ::close(err_);
  }

  // Reads stderr until it holds text or ms pass; true when it does. A
  // program that has ended (its stderr closed) is not waited for.
  bool WaitForText(const std::string& text, int ms) {
    const std::int64_t end = platform::Clock::MonotonicMs() + ms;
    while (stderr_.find(text) == std::string::npos) {
      const std::int64_t left = end - platform::Clock::MonotonicMs();
      if (left <= 0 || ended_) {
        Diagnose(left <= 0 ? "the text did not come in time" : "the program ended");
        return false;
      }
      ReadSome(static_cast<int>(std::min<std::int64_t>(left, 200)));
    }
    return true;
  }

  // The exit status (or 128 + signal), -1 when it did not end within ms.
  int WaitExit(int ms) {
    const std::int64_t end = platform::Clock::MonotonicMs() + ms;
    while (platform::Clock::MonotonicMs() < end) {
      ReadSome(50);
      if (Reap(WNOHANG)) {
        while (ReadSome(10)) {
        }
        return status_;
      }
    }
    Diagnose("the program did not end in time");
    return -1;
  }

  void Signal(int signo) { ::kill(pid_, signo); }
  // Whoever read stderr has gone (a terminal or ssh session that closed):
  // what the program writes there from now on finds nobody.
  void CloseStderr() {
    if (err_ >= 0) ::close(err_);
    err_ = -1;
    ended_ = true;
  }
  // To the program's process group (a child that made its own group).
  void SignalGroup(int signo) { ::kill(-pid_, signo); }

  // The program's own lines ("odczyt: ..."), without the toolkit's notices.
  std::vector<std::string> OwnLines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < stderr_.size()) {
      std::size_t end = stderr_.find('\n', start);
      if (end == std::string::npos) end = stderr_.size();
      const std::string line = stderr_.substr(start, end - start);
      if (line.rfind("odczyt: ", 0) == 0) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }
  const std::string& Stderr() const { return stderr_; }
  // For a failure message: what the program wrote, and, after a wait that
  // failed, what became of it (its status, or where its threads stood).
  std::string Report() const { return stderr_ + diagnosis_; }

 private:
  bool ReadSome(int ms) {
    if (ended_) {
      ::poll(nullptr, 0, ms);  // nothing to read: just the wait
      return false;
    }
    pollfd p{err_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(err_, buf, sizeof buf);
    if (n <= 0) {
      ended_ = n == 0;
      return false;
    }
    stderr_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  bool Reap(int options) {
    if (exited_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, options) != pid_) return false;
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  static std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    while (!t.empty() && (t.back() == '\n' || t.back() == '\0')) t.pop_back();
    return t;
  }

  // The program's state for the failure message: its exit status, or each
  // thread's state and kernel wait, and the threads' stacks when a debugger
  // is at hand.
  void Diagnose(const char* what) {
    diagnosis_ = std::string("\n[test] ") + what + ": ";
    if (Reap(WNOHANG)) {
      diagnosis_ += "ended with status " + std::to_string(status_) + "\n";
      return;
    }
    diagnosis_ += "still running (pid " + std::to_string(pid_) + ")\n";
    const std::string proc = "/proc/" + std::to_string(pid_);
    diagnosis_ += "[test] command: " + FileText(proc + "/comm") + "\n";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(proc + "/task", ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string task = it->path().string();
      const std::string stat = FileText(task + "/stat");
      const std::size_t paren = stat.rfind(')');
      diagnosis_ += "[test] thread " + it->path().filename().string() + " " +
                    FileText(task + "/comm") + " state " +
                    (paren != std::string::npos ? stat.substr(paren + 2, 1) : "?") + " wait " +
                    FileText(task + "/wchan") + "\n";
    }
    if (::access("/usr/bin/gdb", X_OK) == 0) {
      const std::string command = "timeout 60 /usr/bin/gdb -batch -nx -p " + std::to_string(pid_) +
                                  " -ex 'thread apply all bt 30' 2>&1";
      if (FILE* f = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f) != nullptr) diagnosis_ += std::string("[gdb] ") + line;
        ::pclose(f);
      }
    }
  }

  pid_t pid_ = -1;
  int err_ = -1;
  bool exited_ = false;
  bool ended_ = false;  // stderr closed
  int status_ = -1;
  std::string stderr_;
  std::string diagnosis_;
};

TEST(Process, ParametersWithoutAUsablePortEndAtOnceSayingWhy) {
  sim::TempWorkDir home;
  const std::vector<std::vector<std::string>> cases = {
      {"COMPUTER"}, {"/tmp/x"}, {"COM", "/tmp/x"}, {"/dev/odczyt-no-such-port"}};
  for (const auto& params : cases) {
    SCOPED_TRACE(params[0]);
    Program p(params, home.Path().string());
    EXPECT_EQ(p.WaitExit(60000), 2);
    const auto lines = p.OwnLines();
    ASSERT_EQ(lines.size(), 1u) << p.Report();
    EXPECT_NE(lines[0].find("port"), std::string::npos);
  }
}

struct UnattendedCase {
  const char* name;
  std::function<std::shared_ptr<sim::DeviceModel>()> device;
  const char* found;
};
void PrintTo(const UnattendedCase& c, std::ostream* os) { *os << c.name; }

class UnattendedProcess : public ::testing::TestWithParam<UnattendedCase> {};

// An unattended archiving start reaches the archive layout without any box
// (a box would hold the first show, and no line would follow it); SIGTERM
// then ends it in order, with a status that is not success.
TEST_P(UnattendedProcess, ReachesTheArchiveLayoutAndEndsOnSigterm) {
  sim::TempWorkDir home;
  sim::PtyDevice device(GetParam().device(), 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({"COM5", archive.string(), "1"}, home.Path().string());
  const std::string started =
      "odczyt: archiwizacja: odczyt z portu com5 do katalogu " + archive.string() + "/";
  ASSERT_TRUE(p.WaitForText(started, 240000)) << p.Report();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(120000), 128 + SIGTERM) << p.Report();
  const auto lines = p.OwnLines();
  int found = 0;
  for (const auto& l : lines) {
    if (l.find(GetParam().found) != std::string::npos) ++found;
    // Only the run's own notes: no message or question was raised.
    EXPECT_TRUE(l.find("wynik wyszukiwania") != std::string::npos ||
                l.find("archiwizacja: odczyt") != std::string::npos ||
                l.find("archiwizacja: Przerwano") != std::string::npos ||
                l.find("przerwano") != std::string::npos)
        << l;
  }
  // The search that takes the command line's port finds the same again and
  // says nothing new.
  EXPECT_EQ(found, 1) << p.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnattendedProcess,
    ::testing::Values(
        UnattendedCase{"ModuleAlone",
                       [] { return std::make_shared<sim::JournalModel>(sim::SampleJournal()); },
                       "Kopia Elektroniczna, port com5"},
        UnattendedCase{"PrinterRelayingAModule",
                       [] {
                         return std::make_shared<sim::PrinterModel>(
                             std::make_shared<sim::JournalModel>(sim::SampleJournal()));
                       },
                       "Kopia Elektroniczna, port com5 (przez drukark\xC4\x99)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A signal while the first show still searches ends the run at the search's
// next step, and a printer put into journal pass-through on the way is back
// in normal mode.
TEST(Process, SigtermDuringTheSearchEndsTheRunInOrder) {
  sim::TempWorkDir home;
  auto printer = std::make_shared<sim::PrinterModel>(
      std::make_shared<sim::JournalModel>(sim::SampleJournal()));
  sim::PtyDevice device(printer, 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({"COM5", archive.string()}, home.Path().string());
  // Wait until the printer has been identified and is being read.
  const std::int64_t end = platform::Clock::MonotonicMs() + 120000;
  bool reading = false;
  while (!reading && platform::Clock::MonotonicMs() < end) {
    for (const auto& c : printer->Commands())
      if (c.find("#v") != std::string::npos) reading = true;
    platform::Clock::Sleep(20);
  }
  ASSERT_TRUE(reading);
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(120000), 128 + SIGTERM) << p.Report();
  EXPECT_EQ(p.Stderr().find("archiwizacja: odczyt"), std::string::npos) << p.Report();
  EXPECT_FALSE(printer->InPassThrough());
}

// Started by hand with no update address, the program shows the welcome
// window, makes no update request and shows the main window.
TEST(Process, StartsThroughTheWelcomeWindowWithoutAnUpdateCheck) {
  sim::TempWorkDir home;
  ::unsetenv("ODCZYT_UPDATE_URL");
  Program p(
      {}, home.Path().string(),
      {"QT_LOGGING_RULES=odczyt.start.debug=true", "XDG_CONFIG_HOME=" + home.Path().string()});
  ASSERT_TRUE(p.WaitForText("odczyt.start: main window shown", 60000)) << p.Report();
  const std::string& err = p.Stderr();
  const std::size_t welcome = err.find("odczyt.start: welcome window shown");
  const std::size_t skipped = err.find("odczyt.start: update: no address, no check");
  ASSERT_NE(welcome, std::string::npos) << err;
  ASSERT_NE(skipped, std::string::npos) << err;
  EXPECT_LT(welcome, skipped);
  EXPECT_LT(skipped, err.find("odczyt.start: main window shown"));
  EXPECT_EQ(err.find("update: fetching"), std::string::npos) << err;
}

}  // namespace

namespace {

// The program's clock runs this much faster in the tests that wait for its
// own time limits.
constexpr int kProgramTimeScale = 20;
const std::string kFastProgramClock = "ODCZYT_TIME_SCALE=" + std::to_string(kProgramTimeScale);

// Stops reading the line once anything arrives: nothing listens there.
class DeafDevice : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view, sim::Line& line) override { line.Pause(INT32_MAX); }
};

struct EndingCase {
  const char* name;
  std::function<std::shared_ptr<sim::DeviceModel>()> device;
  int status;  // 0 only when the archive was brought up to date
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class UnattendedEnding : public ::testing::TestWithParam<EndingCase> {};

// Whatever answers on the port, an unattended run ends by itself, with a
// line saying why: a module is archived and the run ends with success; with
// nothing that answers as a module the archiving run fails, or none starts
// and the watchdog ends the program once its wait for the run is over (300 s
// of the program's clock); either way with a status that is not success.
TEST_P(UnattendedEnding, EndsByItselfSayingWhy) {
  sim::TempWorkDir home;
  sim::PtyDevice device(GetParam().device(), 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({"COM5", archive.string(), "1"}, home.Path().string(), {kFastProgramClock});
  // The wait for the run and the grace, on the program's clock, and the
  // searches on top.
  const int limitMs = (300000 + 60000) / kProgramTimeScale + 60000;
  EXPECT_EQ(p.WaitExit(limitMs), GetParam().status) << p.Report();
  const auto lines = p.OwnLines();
  ASSERT_FALSE(lines.empty()) << p.Report();
  EXPECT_NE(lines.back().find("koniec pracy"), std::string::npos) << p.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnattendedEnding,
    ::testing::Values(
        EndingCase{"ModuleAlone",
                   [] { return std::make_shared<sim::JournalModel>(sim::SampleJournal()); }, 0},
        EndingCase{"NothingListening", [] { return std::make_shared<DeafDevice>(); }, 1},
        EndingCase{"SilentDevice", [] { return std::make_shared<sim::SilentModel>(); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGTERM ends a run within 5 s while it searches: a silent device (every
// probe waits for an answer that never comes) and a printer being asked
// through its journal pass-through for a module that is not there. The
// printer is left in normal mode.
TEST(Process, SigtermDuringASearchEndsTheRunWithinFiveSeconds) {
  for (bool printer : {false, true}) {
    SCOPED_TRACE(printer ? "printer" : "silent device");
    sim::TempWorkDir home;
    auto model = std::make_shared<sim::PrinterModel>();
    std::shared_ptr<sim::DeviceModel> device = model;
    if (!printer) device = std::make_shared<sim::SilentModel>();
    sim::PtyDevice pty(device, 5);
    const std::filesystem::path archive = home.Path() / "archiwum";
    std::filesystem::create_directories(archive);
    Program p({"COM5", archive.string()}, home.Path().string());
    if (printer) {
      const std::int64_t end = platform::Clock::MonotonicMs() + 120000;
      while (!model->InPassThrough() && platform::Clock::MonotonicMs() < end)
        platform::Clock::Sleep(10);
      ASSERT_TRUE(model->InPassThrough()) << p.Report();
    } else {
      ASSERT_TRUE(pty.WaitReceived(2, 60000));
      platform::Clock::Sleep(500);
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(5000), 128 + SIGTERM) << p.Report();
    if (printer) {
      EXPECT_FALSE(model->InPassThrough());
    }
  }
}

// A port that cannot be a serial line, or may not be opened, ends the
// program at once, saying why.
TEST(Process, APortThatCannotServeEndsAtOnceWithItsReason) {
  sim::TempWorkDir home;
  const std::filesystem::path ports = home.Path() / "ports";
  std::filesystem::create_directories(ports);
  std::ofstream(home.Path() / "plain.txt") << "x";
  struct Case {
    const char* what;
    std::filesystem::path target;
    const char* reason;
  };
  const Case cases[] = {
      {"regular file", home.Path() / "plain.txt", "to nie jest port szeregowy"},
      {"null device", "/dev/null", "to nie jest port szeregowy"},
      {"dangling link", home.Path() / "nothing", "brak takiego portu (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(ports / "com5");
    std::filesystem::create_symlink(c.target, ports / "com5");
    Program p({"COM5", (home.Path() / "archiwum").string()}, home.Path().string());
    EXPECT_EQ(p.WaitExit(10000), 2);
    const auto lines = p.OwnLines();
    ASSERT_EQ(lines.size(), 1u) << p.Report();
    EXPECT_NE(lines[0].find("COM5"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
}

// A port the user may not open: the reason and what to do about it.
TEST(Process, APortWithoutPermissionSaysSo) {
  sim::TempWorkDir home;
  sim::PtyDevice device(std::make_shared<sim::SilentModel>(), 5);
  std::function<void()> asOtherUser;
  std::string program = ODCZYT_PROGRAM;
  if (::geteuid() == 0) {
    // The superuser opens anything: the program runs as nobody, who may
    // read the work directory but not open the line. The build may lie
    // where nobody cannot go (a private home or temporary folder), so
    // nobody runs a copy from the work directory.
    std::filesystem::permissions(
        home.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                         std::filesystem::perms::others_exec);
    ASSERT_EQ(::chmod((home.Path() / "ports").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(device.DevicePath().c_str(), 0600), 0);
    const std::filesystem::path copy = home.Path() / "odczyt";
    std::filesystem::copy_file(ODCZYT_PROGRAM, copy);
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    program = copy.string();
    const std::string cwd = home.Path().string();
    asOtherUser = [cwd] {
      if (::chdir(cwd.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    };
  } else {
    ASSERT_EQ(::chmod(device.DevicePath().c_str(), 0), 0);
  }
  Program p({"COM5", (home.Path() / "archiwum").string()}, home.Path().string(), {}, asOtherUser,
            program);
  EXPECT_EQ(p.WaitExit(10000), 2) << p.Report();
  const auto lines = p.OwnLines();
  ASSERT_FALSE(lines.empty()) << p.Report();
  EXPECT_NE(lines.back().find("brak uprawnie\xC5\x84 do portu (Permission denied)"),
            std::string::npos)
      << p.Report();
  EXPECT_NE(lines.back().find("dialout"), std::string::npos) << p.Report();
}

// A port another program holds: the search says that it is busy.
TEST(Process, ABusyPortIsReportedAsBusy) {
  sim::TempWorkDir home;
  sim::PtyDevice device(std::make_shared<sim::SilentModel>(), 5);
  FastCom holder;
  ASSERT_TRUE(holder.Open("COM5"));
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({"COM5", archive.string()}, home.Path().string());
  EXPECT_TRUE(p.WaitForText("wynik wyszukiwania", 60000)) << p.Report();
  bool inResult = false;
  for (const auto& l : p.OwnLines()) {
    if (l.find("wynik wyszukiwania") != std::string::npos &&
        l.find("port zaj\xC4\x99ty przez inny program (Device or resource busy)") !=
            std::string::npos) {
      inResult = true;
    }
  }
  EXPECT_TRUE(inResult) << p.Report();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(10000), 128 + SIGTERM) << p.Report();
}

}  // namespace

namespace {

// A work directory that takes no files is said once, and the run goes on.
TEST(Process, AWorkDirectoryThatCannotBeWrittenIsSaidOnce) {
  sim::TempWorkDir scratch;
  sim::PtyDevice device(std::make_shared<sim::SilentModel>(), 5);
  const std::filesystem::path notADirectory = scratch.Path() / "plik";
  std::ofstream(notADirectory) << "x";
  const std::filesystem::path archive = scratch.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({device.DevicePath(), archive.string()}, notADirectory.string());
  ASSERT_TRUE(p.WaitForText("wynik wyszukiwania", 60000)) << p.Report();
  int said = 0;
  for (const auto& l : p.OwnLines()) {
    if (l.find(notADirectory.string()) != std::string::npos) {
      ++said;
      EXPECT_NE(l.find("Not a directory"), std::string::npos) << l;
    }
  }
  EXPECT_EQ(said, 1) << p.Report();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(10000), 128 + SIGTERM) << p.Report();
}

}  // namespace

// ---- Unattended archiving runs, end to end ------------------------------------------

namespace {

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path ArchiveFile(const std::filesystem::path& dir, const sim::JournalConfig& c,
                                  const sim::JournalFile& f) {
  char name[64];
  std::snprintf(name, sizeof name, "Z%04d.%s_%s.ej", f.number, c.uniqueNumber.c_str(),
                f.date.c_str());
  return dir / name;
}

// Every name in the archive is a whole archive file equal to the module's
// block: nothing half-written, no temporary name left. Returns how many.
int ExpectOnlySoundFiles(const std::filesystem::path& dir, const sim::JournalConfig& c,
                         const sim::JournalModel& module) {
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "log") continue;
    bool known = false;
    for (const auto& f : c.files) {
      if (ArchiveFile(dir, c, f) != e.path()) continue;
      known = true;
      EXPECT_EQ(FileBytes(e.path()), module.BlockReply(f.number)) << name;
    }
    EXPECT_TRUE(known) << "stray file " << name;
    files += known;
  }
  return files;
}

struct ArchivingSetup {
  explicit ArchivingSetup(bool throughPrinter, int days = 12,
                          const std::function<void(sim::JournalConfig&)>& change = {}) {
    fixtures::JournalOptions o;
    o.days = days;
    o.closing = true;
    config = fixtures::ToJournalConfig(fixtures::GenerateJournal(o));
    if (change) change(config);
    config.jobAnswer = [this](const sim::JobCommand& c) -> std::optional<std::string> {
      if (c.letter == 'F' && c.fields.size() == 1) blocksAsked.fetch_add(1);
      return std::nullopt;
    };
    module = std::make_shared<sim::JournalModel>(config);
    std::shared_ptr<sim::DeviceModel> top = module;
    if (throughPrinter) top = std::make_shared<sim::PrinterModel>(module);
    device = std::make_unique<sim::PtyDevice>(top, 5);
    std::filesystem::create_directories(archive);
  }
  bool WaitForBlocks(int n, int ms) const {
    const std::int64_t end = platform::Clock::MonotonicMs() + ms;
    while (blocksAsked.load() < n) {
      if (platform::Clock::MonotonicMs() > end) return false;
      platform::Clock::Sleep(5);
    }
    return true;
  }

  sim::TempWorkDir home;
  std::filesystem::path archive = home.Path() / "archiwum";
  sim::JournalConfig config;
  std::atomic<int> blocksAsked{0};
  std::shared_ptr<sim::JournalModel> module;
  std::unique_ptr<sim::PtyDevice> device;
};

class ArchivingProcess : public ::testing::TestWithParam<bool> {};

TEST_P(ArchivingProcess, FillsTheArchiveAndExitsZero) {
  ArchivingSetup s(GetParam());
  Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string());
  EXPECT_EQ(p.WaitExit(240000), 0) << p.Report();
  EXPECT_EQ(ExpectOnlySoundFiles(s.archive, s.config, *s.module),
            static_cast<int>(s.config.files.size()));

  const std::string log = FileBytes(s.archive / "log" / "log.txt");
  std::vector<std::string> order = {"> Rozpocz\xEA" "cie odczytu z <"};
  if (GetParam()) order.push_back("> Logowanie do Kopii poprzez port <");
  for (const std::string& line :
       {std::string("> Odczyt katalogu w Kopii Elektronicznej.\r\n"),
        "> Katalog jest pusty. " + s.archive.string() + "/\r\n",
        std::string("> Weryfikacja plik\xF3w na dysku i odczyt brakuj\xB9" "cych.\r\n"),
        std::string("> Zapisano plik: Z0000."), std::string("> Zapisano plik: Z0001."),
        std::string("> Odczyt zako\xF1" "czy\xB3 dzia\xB3" "anie.\r\n")})
    order.push_back(line);
  std::size_t at = 0;
  for (const auto& piece : order) {
    const auto found = log.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << log;
    at = found + piece.size();
  }
  EXPECT_EQ(log.size(), at) << "the end line is the last";
}

INSTANTIATE_TEST_SUITE_P(Roads, ArchivingProcess, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "ThroughThePrinter" : "Directly");
                         });

// Started from cron: no display, no platform chosen, no runtime folder. The
// run draws off screen by itself, archives everything, and its stderr holds
// the program's own lines only, each once.
TEST(Process, AnUnattendedRunNeedsNoDisplay) {
  ArchivingSetup s(false, 4);
  Program p({"COM5", s.archive.string(), "30"}, s.home.Path().string(),
            {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"});
  EXPECT_EQ(p.WaitExit(240000), 0) << p.Report();
  EXPECT_EQ(ExpectOnlySoundFiles(s.archive, s.config, *s.module),
            static_cast<int>(s.config.files.size()));
  std::vector<std::string> all;
  std::istringstream err(p.Stderr());
  for (std::string line; std::getline(err, line);) all.push_back(line);
  EXPECT_EQ(all, p.OwnLines()) << p.Report();
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << p.Report();
  EXPECT_NE(p.Stderr().find("odczyt: archiwizacja: odczyt z portu com5 do katalogu " +
                            s.archive.string() + "/\n"),
            std::string::npos)
      << p.Report();
}

// The module holds a day whose printed signature differs from its data:
// the run keeps it, exits 0, and its stderr names the file with both
// signatures.
TEST(Process, AKeptDayWhoseSignatureDiffersIsNamedOnStderr) {
  std::string printed, computed;
  ArchivingSetup s(false, 3, [&](sim::JournalConfig& c) {
    sim::JournalFile& day = c.files[1];
    std::string text;
    sim::RingDecode(day.block, text);
    const std::size_t digits = text.find("SHA1 DANYCH DOBOWYCH");
    ASSERT_NE(digits, std::string::npos);
    const std::size_t at = text.find_first_of("0123456789ABCDEF", digits + 20);
    computed = text.substr(at, 40);
    text[at] = text[at] == '0' ? '1' : '0';
    printed = text.substr(at, 40);
    day.block = sim::DlzEncode(text);
  });
  Program p({"COM5", s.archive.string(), "30"}, s.home.Path().string());
  EXPECT_EQ(p.WaitExit(240000), 0) << p.Report();
  EXPECT_EQ(ExpectOnlySoundFiles(s.archive, s.config, *s.module),
            static_cast<int>(s.config.files.size()));
  const std::string name = ArchiveFile(s.archive, s.config, s.config.files[1]).filename().string();
  std::istringstream err(p.Stderr());
  int said = 0;
  for (std::string line; std::getline(err, line);) {
    said += line.find(name) != std::string::npos && line.find(printed) != std::string::npos &&
            line.find(computed) != std::string::npos;
  }
  EXPECT_EQ(said, 1) << p.Report();
}

// Started by hand without a display (also with nothing but the toolkit's
// own options, or with the display of a session that has ended): one line
// saying a display is needed, status 2, no abort.
TEST(Process, AnInteractiveStartWithoutADisplayEndsSayingSo) {
  sim::TempWorkDir home;
  int ended = 90;
  while (LocalSocketAnswers("@/tmp/.X11-unix/X" + std::to_string(ended)) ||
         LocalSocketAnswers("/tmp/.X11-unix/X" + std::to_string(ended)))
    ++ended;
  const std::string endedDisplay = "DISPLAY=:" + std::to_string(ended);
  struct Case {
    std::vector<std::string> params;
    std::string display;
  };
  const Case cases[] = {{{}, "DISPLAY"}, {{"-style", "fusion"}, "DISPLAY"}, {{}, endedDisplay}};
  for (const auto& c : cases) {
    const auto& params = c.params;
    SCOPED_TRACE((params.empty() ? "no parameters" : params[0]) + ", " + c.display);
    Program p(params, home.Path().string(), {c.display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(p.WaitExit(60000), 2) << p.Report();
    const std::string& err = p.Stderr();
    ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("odczyt: brak ekranu", 0), 0u) << err;
    EXPECT_NE(err.find("DISPLAY"), std::string::npos) << err;
  }
}

TEST(Process, ModuleGoneMidRunEndsNonZeroKeepingWhatWasArchived) {
  ArchivingSetup s(false);
  Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string());
  ASSERT_TRUE(s.WaitForBlocks(7, 240000)) << p.Report();  // three files, two reads each
  const auto gone = platform::Clock::MonotonicMs();
  s.device.reset();
  const int status = p.WaitExit(60000);
  EXPECT_NE(status, 0) << p.Report();
  EXPECT_NE(status, -1) << p.Report();
  EXPECT_LT(platform::Clock::MonotonicMs() - gone, 20000);
  EXPECT_GE(ExpectOnlySoundFiles(s.archive, s.config, *s.module), 3);
  EXPECT_NE(p.Stderr().find("archiwizacja nieudana"), std::string::npos) << p.Report();
}

TEST(Process, SigtermMidRunLeavesNothingHalfWritten) {
  ArchivingSetup s(false);
  Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string());
  ASSERT_TRUE(s.WaitForBlocks(7, 240000)) << p.Report();  // three files, two reads each
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(60000), 128 + SIGTERM) << p.Report();
  EXPECT_GE(ExpectOnlySoundFiles(s.archive, s.config, *s.module), 3);
  EXPECT_NE(FileBytes(s.archive / "log" / "log.txt").find("Przerwano dzia\xB3" "anie"),
            std::string::npos);
}

}  // namespace

namespace {

// An archive directory that cannot be made (a file stands at its path) ends
// the run at once, saying so on stderr; the status is not success.
TEST(Process, ArchiveDirectoryThatCannotBeMadeIsReported) {
  ArchivingSetup s(false, 2);
  std::filesystem::remove_all(s.archive);
  std::ofstream(s.archive) << "not a folder";
  Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string());
  EXPECT_EQ(p.WaitExit(240000), 1) << p.Report();
  EXPECT_NE(p.Stderr().find("archiwizacja nieudana: Nie mo\xC5\xBCna utworzy\xC4\x87 katalogu archiwum"),
            std::string::npos)
      << p.Report();
  EXPECT_EQ(s.blocksAsked.load(), 0);
}

}  // namespace

namespace {

// A run that outlives its time limit (1 minute on the program's clock,
// 15 seconds here) is stopped: a status that is not success, the
// watchdog's line, and every file written so far whole.
TEST(Process, TimeLimitStopsTheRunKeepingWhatWasArchived) {
  ArchivingSetup s(false, 240);  // far more than fits in the limit
  s.device->SetLineRate(115200);
  // A slower clock than the other process tests: the block reader's silence
  // must stay well above what a loaded machine may stall the simulator.
  Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string(),
            {"ODCZYT_TIME_SCALE=4"});
  const int status = p.WaitExit(120000);
  EXPECT_NE(status, 0) << p.Report();
  EXPECT_NE(status, -1) << p.Report();
  EXPECT_NE(p.Stderr().find("up\xC5\x82yn\xC4\x85\xC5\x82 limit czasu"), std::string::npos) << p.Report();
  const int files = ExpectOnlySoundFiles(s.archive, s.config, *s.module);
  EXPECT_LT(files, static_cast<int>(s.config.files.size()));
  // The end line names the time limit, in the log and on stderr; nobody
  // pressed anything.
  const std::string log = FileBytes(s.archive / "log" / "log.txt");
  const std::string last = "> Przerwano dzia\xB3" "anie: up\xB3yn\xB9\xB3 limit czasu.\r\n";
  ASSERT_GE(log.size(), last.size()) << log;
  EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
  EXPECT_NE(p.Stderr().find("odczyt: archiwizacja: Przerwano dzia\xC5\x82" "anie: up\xC5\x82yn\xC4\x85\xC5\x82 limit czasu.\n"),
            std::string::npos)
      << p.Report();
}

}  // namespace

namespace {

// A signal passed on twice (as service managers and `timeout` do), to the
// program or to its whole process group, ends a run in order: the status of
// the signal, every thread stopped, and the run's log ending with the line
// that says it was stopped.
TEST(Process, SignalsInQuickSuccessionEndTheRunInOrder) {
  struct Case {
    const char* what;
    int signo;
    const char* name;
    int count;
    bool group;
  };
  const Case cases[] = {
      {"SIGTERM twice", SIGTERM, "SIGTERM", 2, false},
      {"SIGTERM twice to the group", SIGTERM, "SIGTERM", 2, true},
      {"SIGINT twice to the group", SIGINT, "SIGINT", 2, true},
      {"SIGTERM five times", SIGTERM, "SIGTERM", 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchivingSetup s(false);
    Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string(), {},
              [] { ::setpgid(0, 0); });
    ASSERT_TRUE(s.WaitForBlocks(5, 240000)) << p.Report();  // two files, two reads each
    for (int i = 0; i < c.count; ++i) {
      if (c.group) {
        p.SignalGroup(c.signo);
      } else {
        p.Signal(c.signo);
      }
      ::usleep(1000);
    }
    EXPECT_EQ(p.WaitExit(60000), 128 + c.signo) << p.Report();
    const std::string log = FileBytes(s.archive / "log" / "log.txt");
    const std::string last =
        std::string("> Przerwano dzia\xB3" "anie sygna\xB3" "em ") + c.name + ".\r\n";
    ASSERT_GE(log.size(), last.size()) << log;
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    EXPECT_EQ(p.Stderr().find("nie zako\xC5\x84" "czy\xC5\x82"), std::string::npos) << p.Report();
    EXPECT_GE(ExpectOnlySoundFiles(s.archive, s.config, *s.module), 2);
  }
  // The same while the first show still searches a device that never answers.
  sim::TempWorkDir home;
  sim::PtyDevice pty(std::make_shared<sim::SilentModel>(), 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({"COM5", archive.string()}, home.Path().string(), {}, [] { ::setpgid(0, 0); });
  ASSERT_TRUE(pty.WaitReceived(2, 60000));
  p.SignalGroup(SIGTERM);
  ::usleep(1000);
  p.SignalGroup(SIGTERM);
  EXPECT_EQ(p.WaitExit(60000), 128 + SIGTERM) << p.Report();
}

}  // namespace

namespace {

// The module goes away while the unattended run reads its directory: the
// run ends by itself at once, saying the connection was lost, with a status
// that is not success and the log's last line saying why.
TEST(Process, ModuleGoneDuringTheDirectoryReadEndsTheRunSayingSo) {
  sim::TempWorkDir home;
  fixtures::JournalOptions o;
  o.days = 3;
  auto module =
      std::make_shared<sim::JournalModel>(fixtures::ToJournalConfig(fixtures::GenerateJournal(o)));
  auto quiet = std::make_shared<sim::GoesQuietModel>(module, "\x1b" "D");
  quiet->Arm();
  auto device = std::make_unique<sim::PtyDevice>(quiet, 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({"COM5", archive.string(), "1"}, home.Path().string());
  const std::int64_t until = platform::Clock::MonotonicMs() + 240000;
  while (!quiet->Quiet() && platform::Clock::MonotonicMs() < until) platform::Clock::Sleep(5);
  ASSERT_TRUE(quiet->Quiet()) << p.Report();
  platform::Clock::Sleep(100);
  device.reset();
  const int status = p.WaitExit(120000);
  EXPECT_NE(status, 0) << p.Report();
  EXPECT_NE(status, -1) << p.Report();
  EXPECT_NE(p.Stderr().find("archiwizacja nieudana: Utracono po\xC5\x82\xC4\x85" "czenie"),
            std::string::npos)
      << p.Report();
  const std::string log = FileBytes(archive / "log" / "log.txt");
  const std::string last =
      "z b\xB3\xEA" "dem: Utracono po\xB3\xB9" "czenie z Kopi\xB9 Elektroniczn\xB9.\r\n";
  ASSERT_GE(log.size(), last.size()) << log;
  EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
}

// A line that mixes noise into the module's files: the unattended run
// writes no file that fails its check and ends saying which files it left;
// the next run on a clean line completes the archive and ends with 0.
TEST(Process, NoisyLineLeavesNothingWrongAndTheNextRunCompletes) {
  ArchivingSetup s(false, 5);
  s.module->SetNoise(20, 8);
  {
    Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string());
    EXPECT_EQ(p.WaitExit(240000), 1) << p.Report();
    EXPECT_NE(p.Stderr().find("archiwizacja nieudana: Nie zarchiwizowano plik"), std::string::npos)
        << p.Report();
    EXPECT_LT(ExpectOnlySoundFiles(s.archive, s.config, *s.module),
              static_cast<int>(s.config.files.size()));
  }
  s.module->SetNoise(0);
  Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string());
  EXPECT_EQ(p.WaitExit(240000), 0) << p.Report();
  EXPECT_EQ(ExpectOnlySoundFiles(s.archive, s.config, *s.module),
            static_cast<int>(s.config.files.size()));
}

}  // namespace

namespace {

// A closing terminal or ssh session sends SIGHUP: after two files the run
// ends in order as on SIGTERM, with status 129, its end line in the log and
// on stderr, and no temporary file; also when the session took the reader
// of stderr with it.
TEST(Process, SighupEndsTheRunInOrder) {
  for (const bool stderrGone : {false, true}) {
    SCOPED_TRACE(stderrGone ? "stderr gone" : "stderr read");
    ArchivingSetup s(false);
    // Started from a shell: a write to a pipe nobody reads ends the program
    // unless it sees to that itself.
    Program p({"COM5", s.archive.string(), "1"}, s.home.Path().string(), {},
              [] { ::signal(SIGPIPE, SIG_DFL); });
    ASSERT_TRUE(s.WaitForBlocks(5, 240000)) << p.Report();  // two files, two reads each
    if (stderrGone) p.CloseStderr();
    p.Signal(SIGHUP);
    EXPECT_EQ(p.WaitExit(60000), 128 + SIGHUP) << p.Report();
    const std::string log = FileBytes(s.archive / "log" / "log.txt");
    const std::string last = "> Przerwano dzia\xB3" "anie sygna\xB3" "em SIGHUP.\r\n";
    ASSERT_GE(log.size(), last.size()) << log;
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    if (!stderrGone) {
      EXPECT_NE(p.Stderr().find("odczyt: archiwizacja: Przerwano dzia\xC5\x82" "anie sygna\xC5\x82"
                                "em SIGHUP.\n"),
                std::string::npos)
          << p.Report();
    }
    EXPECT_GE(ExpectOnlySoundFiles(s.archive, s.config, *s.module), 2);
  }
}

// When the stop signal comes.
enum class StopMoment {
  // The search for the device: the module holds its answer to the search's
  // status probe.
  Search,
  // The archiving run's status read: the module holds its reply to the run's
  // second status request, the one after the run has asked who it is (the
  // search never asks that).
  StatusRead,
};
struct StopCase {
  int signo;
  const char* name;
  StopMoment moment;
};
void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name << (c.moment == StopMoment::Search ? " during the search" : " during the status read");
}

class StopSignal : public ::testing::TestWithParam<StopCase> {};

// A stop signal while the program searches for the device or while the
// archiving run reads the module's status: the program ends with the
// signal's status, and after the signal stderr holds one line only, the end
// line naming the signal; no search result, no device error, no watchdog
// line. Before any run the program says it in its own words and no run log
// is made; a run that was going says it as its end line, and its log ends
// with the same.
TEST_P(StopSignal, LeavesOnlyTheEndLine) {
  const StopCase& c = GetParam();
  const bool running = c.moment == StopMoment::StatusRead;
  sim::TempWorkDir home;
  fixtures::JournalOptions o;
  o.days = 3;
  auto module =
      std::make_shared<sim::JournalModel>(fixtures::ToJournalConfig(fixtures::GenerateJournal(o)));
  const std::vector<std::string> held =
      running ? std::vector<std::string>{"\x1b" "Y", "\x1b" "S"} : std::vector<std::string>{"\x1b" "S"};
  auto holding = std::make_shared<sim::GoesQuietModel>(module, held);
  holding->Arm();
  sim::PtyDevice device(holding, 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({"COM5", archive.string(), "1"}, home.Path().string());
  const std::int64_t until = platform::Clock::MonotonicMs() + 240000;
  while (!holding->Quiet() && platform::Clock::MonotonicMs() < until) platform::Clock::Sleep(5);
  ASSERT_TRUE(holding->Quiet()) << p.Report();
  // What the program said before the signal: the search's result and the
  // run's start when the run is going, nothing while it searches.
  if (running) {
    ASSERT_TRUE(p.WaitForText("odczyt: archiwizacja: odczyt z portu com5", 60000)) << p.Report();
  }
  const std::size_t before = p.OwnLines().size();
  EXPECT_EQ(before, running ? 2u : 0u) << p.Report();
  p.Signal(c.signo);
  EXPECT_EQ(p.WaitExit(120000), 128 + c.signo) << p.Report();

  const std::string stopped =
      std::string("Przerwano dzia\xC5\x82" "anie sygna\xC5\x82" "em ") + c.name + ".";
  const auto lines = p.OwnLines();
  ASSERT_EQ(lines.size(), before + 1) << p.Report();
  // (A run's end line may add how long the module has been silent.)
  EXPECT_EQ(lines.back().rfind((running ? "odczyt: archiwizacja: " : "odczyt: ") + stopped, 0), 0u)
      << p.Report();
  const std::filesystem::path logFile = archive / "log" / "log.txt";
  if (!running) {
    EXPECT_FALSE(std::filesystem::exists(logFile));
    return;
  }
  const std::string log = FileBytes(logFile);
  ASSERT_GT(log.size(), 2u);
  const std::size_t at = log.rfind("\r\n", log.size() - 3);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(
      log.find(std::string("> Przerwano dzia\xB3" "anie sygna\xB3" "em ") + c.name + ".", at + 2),
      std::string::npos)
      << log;
  EXPECT_EQ(log.find("Nie mo\xBFna"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Process, StopSignal,
    ::testing::Values(StopCase{SIGTERM, "SIGTERM", StopMoment::Search},
                      StopCase{SIGHUP, "SIGHUP", StopMoment::Search},
                      StopCase{SIGTERM, "SIGTERM", StopMoment::StatusRead},
                      StopCase{SIGHUP, "SIGHUP", StopMoment::StatusRead}),
    [](const auto& info) {
      return std::string(info.param.name) +
             (info.param.moment == StopMoment::Search ? "DuringTheSearch" : "DuringTheStatusRead");
    });

// A module that stops answering after three files without hanging up: the
// run ends at its time limit (1 minute on the program's clock), and the end
// line in the log and on stderr says so and that the module has stopped
// answering; never that the user stopped it. Status 1.
TEST(Process, ASilentModuleEndsAtTheTimeLimitSayingSo) {
  sim::TempWorkDir home;
  fixtures::JournalOptions o;
  o.days = 12;
  o.closing = true;
  const sim::JournalConfig config = fixtures::ToJournalConfig(fixtures::GenerateJournal(o));
  auto module = std::make_shared<sim::JournalModel>(config);
  auto quiet = std::make_shared<sim::GoesQuietModel>(module, "\x1b" "0;3;3F");
  quiet->Arm();
  sim::PtyDevice device(quiet, 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  // The block reader's silence stays well above what a loaded machine may
  // stall the simulator (as in the time-limit test).
  constexpr int kScale = 4;
  Program p({"COM5", archive.string(), "1"}, home.Path().string(),
            {"ODCZYT_TIME_SCALE=" + std::to_string(kScale)});
  EXPECT_EQ(p.WaitExit((60000 + 60000) / kScale + 120000), 1) << p.Report();
  EXPECT_TRUE(quiet->Quiet());

  const std::string log = FileBytes(archive / "log" / "log.txt");
  const std::string end =
      "> Przerwano dzia\xB3" "anie: up\xB3yn\xB9\xB3 limit czasu. Kopia Elektroniczna nie "
      "odpowiada od ";
  const std::size_t at = log.rfind("\r\n", log.size() - 3);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string lastLine = log.substr(at + 2);
  EXPECT_NE(lastLine.find(end), std::string::npos) << log;
  EXPECT_EQ(log.find("przez u\xBFytkownika"), std::string::npos) << log;
  EXPECT_NE(p.Stderr().find("odczyt: archiwizacja: Przerwano dzia\xC5\x82" "anie: up\xC5\x82yn\xC4\x85\xC5\x82"
                            " limit czasu. Kopia Elektroniczna nie odpowiada od "),
            std::string::npos)
      << p.Report();
  EXPECT_EQ(p.Stderr().find("przez u\xC5\xBCytkownika"), std::string::npos) << p.Report();
  for (int i = 0; i < 3; ++i) {
    const auto& f = config.files[static_cast<std::size_t>(i)];
    EXPECT_EQ(FileBytes(ArchiveFile(archive, config, f)), module->BlockReply(f.number)) << i;
  }
}

// With nothing on the port that answers, or a port another program holds,
// an unattended run says each thing once in its own words: no text of the
// windows' message boxes, no line twice.
TEST(Process, AnUnattendedRunWithoutADeviceSaysEachThingOnce) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "busy port" : "silent port");
    sim::TempWorkDir home;
    sim::PtyDevice device(std::make_shared<sim::SilentModel>(), 5);
    FastCom holder;
    if (held) {
      ASSERT_TRUE(holder.Open("COM5"));
    }
    const std::filesystem::path archive = home.Path() / "archiwum";
    std::filesystem::create_directories(archive);
    Program p({"COM5", archive.string(), "1"}, home.Path().string(), {kFastProgramClock});
    EXPECT_NE(p.WaitExit(240000), -1) << p.Report();
    const auto lines = p.OwnLines();
    ASSERT_FALSE(lines.empty()) << p.Report();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].find("Prosz\xC4\x99 wybra\xC4\x87 port r\xC4\x99" "cznie"), std::string::npos)
          << lines[i];
      EXPECT_EQ(lines[i].find("Program do odczytu Pami\xC4\x99" "ci Fiskalnej..."),
                std::string::npos)
          << lines[i];
      EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[i]), 1) << lines[i];
    }
  }
}

}  // namespace

// ---- The command line's usage ------------------------------------------------------

namespace {

// The program's stdout, written to a file of the test's own.
class StdoutFile {
 public:
  explicit StdoutFile(const std::filesystem::path& path)
      : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
  ~StdoutFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ready() const { return fd_ >= 0; }
  // For Program's inChild: the program writes its stdout there.
  std::function<void()> Redirect() const {
    const int fd = fd_;
    return [fd] { ::dup2(fd, 1); };
  }
  std::string Text() const { return FileBytes(path_); }

 private:
  std::filesystem::path path_;
  int fd_;
};

// --help and -h print the command line's forms in Polish and end with 0,
// wherever they stand among the parameters, without a display and without
// touching a port: a module waits on the port the parameters name, and it
// hears nothing.
TEST(Process, HelpPrintsTheUsageAndEndsWithoutTouchingAPort) {
  sim::TempWorkDir home;
  sim::PtyDevice device(std::make_shared<sim::JournalModel>(sim::SampleJournal()), 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"-h"}, {"COM5", archive.string(), "--help"}, {"-h", "COM5", "1"}};
  for (const auto& params : cases) {
    std::string shown;
    for (const auto& word : params) shown += word + " ";
    SCOPED_TRACE(shown);
    StdoutFile out(home.Path() / "stdout.txt");
    ASSERT_TRUE(out.Ready());
    Program p(params, home.Path().string(), {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"},
              out.Redirect());
    EXPECT_EQ(p.WaitExit(30000), 0) << p.Report();
    const std::string usage = out.Text();
    for (const char* part :
         {"U\xC5\xBCycie:", "odczyt PORT [KATALOG] [MINUTY]", "odczyt [KATALOG] [MINUTY]",
          "odczyt --help", "-h", "COMn", "/dev/ttyUSB0", "MINUTY   liczba: limit czasu",
          "bez obs\xC5\x82ugi"}) {
      EXPECT_NE(usage.find(part), std::string::npos) << part << "\n" << usage;
    }
    // Nothing searched, nothing said on stderr, nothing sent to the port.
    EXPECT_TRUE(p.OwnLines().empty()) << p.Report();
    EXPECT_EQ(device.Received(), "");
  }
}

#ifdef ODCZYT_SIM_PROGRAM
// The simulator's --help lists its devices on stdout and ends with 0; a
// command line it cannot use still ends with 2.
TEST(Process, TheSimulatorsHelpListsItsDevices) {
  sim::TempWorkDir home;
  for (const char* word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    StdoutFile out(home.Path() / "stdout.txt");
    ASSERT_TRUE(out.Ready());
    Program p({word}, home.Path().string(), {}, out.Redirect(), ODCZYT_SIM_PROGRAM);
    EXPECT_EQ(p.WaitExit(30000), 0) << p.Report();
    const std::string list = out.Text();
    for (const char* model : {"\n  journal-days ", "\n  printer ", "\n  ecr "})
      EXPECT_NE(list.find(model), std::string::npos) << model << "\n" << list;
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "ports" / "com9"));
  }
  Program unusable({"no-such-device"}, home.Path().string(), {}, {}, ODCZYT_SIM_PROGRAM);
  EXPECT_EQ(unusable.WaitExit(30000), 2) << unusable.Report();
}
#endif

}  // namespace
