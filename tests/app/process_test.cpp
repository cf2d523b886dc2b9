// The built program started as a technician or a script would start it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

// The program as a child process with its stderr read through a pipe.
class Program {
 public:
  // env: further NAME=value settings for the program.
  Program(const std::vector<std::string>& params, const std::string& home,
          const std::vector<std::string>& env = {}) {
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
  Program p({}, home.Path().string(),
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
