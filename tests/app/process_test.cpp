// The built program started as a technician or a script would start it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/Fastcom.h"
#include "platform/Clock.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

// The program as a child process with its stderr read through a pipe.
class Program {
 public:
  // env: further NAME=value settings for the program; inChild runs in the
  // child just before the program starts (its user).
  Program(const std::vector<std::string>& params, const std::string& home,
          const std::vector<std::string>& env = {}, const std::function<void()>& inChild = {}) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 2);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("ODCZYT_HOME", home.c_str(), 1);
      for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
      if (inChild) inChild();
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(ODCZYT_PROGRAM));
      for (const auto& p : params) argv.push_back(const_cast<char*>(p.c_str()));
      argv.push_back(nullptr);
      ::execv(ODCZYT_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    err_ = fds[0];
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) ::close(err_);
  }

  // Reads stderr until it holds text or ms pass; true when it does.
  bool WaitForText(const std::string& text, int ms) {
    const std::int64_t end = platform::Clock::MonotonicMs() + ms;
    while (stderr_.find(text) == std::string::npos) {
      const std::int64_t left = end - platform::Clock::MonotonicMs();
      if (left <= 0 || !ReadSome(static_cast<int>(std::min<std::int64_t>(left, 200)))) {
        if (left <= 0) return false;
      }
    }
    return true;
  }

  // The exit status (or 128 + signal), -1 when it did not end within ms.
  int WaitExit(int ms) {
    const std::int64_t end = platform::Clock::MonotonicMs() + ms;
    while (platform::Clock::MonotonicMs() < end) {
      ReadSome(50);
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        while (ReadSome(10)) {
        }
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

  void Signal(int signo) { ::kill(pid_, signo); }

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

 private:
  bool ReadSome(int ms) {
    pollfd p{err_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(err_, buf, sizeof buf);
    if (n <= 0) return false;
    stderr_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int err_ = -1;
  bool exited_ = false;
  std::string stderr_;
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
    ASSERT_EQ(lines.size(), 1u) << p.Stderr();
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
  const std::string layout = "odczyt: okno g\xC5\x82\xC3\xB3wne: archiwum";
  ASSERT_TRUE(p.WaitForText(layout, 240000)) << p.Stderr();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(120000), 128 + SIGTERM) << p.Stderr();
  const auto lines = p.OwnLines();
  bool found = false;
  for (const auto& l : lines) {
    if (l.find(GetParam().found) != std::string::npos) found = true;
    // Only the run's own notes: no message or question was raised.
    EXPECT_TRUE(l.find("wynik wyszukiwania") != std::string::npos ||
                l.find("okno g") != std::string::npos || l.find("przerwano") != std::string::npos)
        << l;
  }
  EXPECT_TRUE(found) << p.Stderr();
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
  EXPECT_EQ(p.WaitExit(120000), 128 + SIGTERM) << p.Stderr();
  EXPECT_EQ(p.Stderr().find("okno g\xC5\x82\xC3\xB3wne: archiwum"), std::string::npos)
      << p.Stderr();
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
  ASSERT_TRUE(p.WaitForText("odczyt.start: main window shown", 60000)) << p.Stderr();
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
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class UnattendedEnding : public ::testing::TestWithParam<EndingCase> {};

// Whatever answers on the port, an unattended run ends by itself: here no
// archiving run ever starts, so the watchdog ends it once its wait for the
// run is over (300 s of the program's clock), with a status that is not
// success and a line saying why.
TEST_P(UnattendedEnding, EndsByItselfSayingWhy) {
  sim::TempWorkDir home;
  sim::PtyDevice device(GetParam().device(), 5);
  const std::filesystem::path archive = home.Path() / "archiwum";
  std::filesystem::create_directories(archive);
  Program p({"COM5", archive.string(), "1"}, home.Path().string(), {kFastProgramClock});
  // The wait for the run and the grace, on the program's clock, and the
  // searches on top.
  const int limitMs = (300000 + 60000) / kProgramTimeScale + 60000;
  EXPECT_EQ(p.WaitExit(limitMs), 1) << p.Stderr();
  const auto lines = p.OwnLines();
  ASSERT_FALSE(lines.empty()) << p.Stderr();
  EXPECT_NE(lines.back().find("koniec pracy"), std::string::npos) << p.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnattendedEnding,
    ::testing::Values(
        EndingCase{"ModuleAlone",
                   [] { return std::make_shared<sim::JournalModel>(sim::SampleJournal()); }},
        EndingCase{"NothingListening", [] { return std::make_shared<DeafDevice>(); }},
        EndingCase{"SilentDevice", [] { return std::make_shared<sim::SilentModel>(); }}),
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
      ASSERT_TRUE(model->InPassThrough()) << p.Stderr();
    } else {
      ASSERT_TRUE(pty.WaitReceived(2, 60000));
      platform::Clock::Sleep(500);
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(5000), 128 + SIGTERM) << p.Stderr();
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
      {"regular file", home.Path() / "plain.txt", "not a serial port"},
      {"null device", "/dev/null", "not a serial port"},
      {"dangling link", home.Path() / "nothing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(ports / "com5");
    std::filesystem::create_symlink(c.target, ports / "com5");
    Program p({"COM5", (home.Path() / "archiwum").string()}, home.Path().string());
    EXPECT_EQ(p.WaitExit(10000), 2);
    const auto lines = p.OwnLines();
    ASSERT_EQ(lines.size(), 1u) << p.Stderr();
    EXPECT_NE(lines[0].find("COM5"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
}

// A port the user may not open: the reason and what to do about it.
TEST(Process, APortWithoutPermissionSaysSo) {
  sim::TempWorkDir home;
  sim::PtyDevice device(std::make_shared<sim::SilentModel>(), 5);
  std::function<void()> asOtherUser;
  if (::geteuid() == 0) {
    // The superuser opens anything: the program runs as nobody, who may
    // read the work directory but not open the line.
    std::filesystem::permissions(
        home.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                         std::filesystem::perms::others_exec);
    ASSERT_EQ(::chmod((home.Path() / "ports").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(device.DevicePath().c_str(), 0600), 0);
    asOtherUser = [] {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    };
  } else {
    ASSERT_EQ(::chmod(device.DevicePath().c_str(), 0), 0);
  }
  Program p({"COM5", (home.Path() / "archiwum").string()}, home.Path().string(), {}, asOtherUser);
  EXPECT_EQ(p.WaitExit(10000), 2) << p.Stderr();
  const auto lines = p.OwnLines();
  ASSERT_FALSE(lines.empty()) << p.Stderr();
  EXPECT_NE(lines.back().find("Permission denied"), std::string::npos) << p.Stderr();
  EXPECT_NE(lines.back().find("dialout"), std::string::npos) << p.Stderr();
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
  EXPECT_TRUE(p.WaitForText("wynik wyszukiwania", 60000)) << p.Stderr();
  bool inResult = false;
  for (const auto& l : p.OwnLines()) {
    if (l.find("wynik wyszukiwania") != std::string::npos &&
        l.find("Device or resource busy") != std::string::npos) {
      inResult = true;
    }
  }
  EXPECT_TRUE(inResult) << p.Stderr();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(10000), 128 + SIGTERM) << p.Stderr();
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
  ASSERT_TRUE(p.WaitForText("wynik wyszukiwania", 60000)) << p.Stderr();
  int said = 0;
  for (const auto& l : p.OwnLines()) {
    if (l.find(notADirectory.string()) != std::string::npos) {
      ++said;
      EXPECT_NE(l.find("Not a directory"), std::string::npos) << l;
    }
  }
  EXPECT_EQ(said, 1) << p.Stderr();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(10000), 128 + SIGTERM) << p.Stderr();
}

}  // namespace
