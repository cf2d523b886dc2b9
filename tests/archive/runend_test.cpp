// The line an archiving run ends with says why it ended: the user's stop,
// the time limit, a signal, and a module that stopped answering (which is
// nobody's stop), in the log and in the run's outcome alike.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "archive/Archdoingclass.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/Goesquiet.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCom = 44;

const std::string kUserLine = "Przerwano dzia\xB3" "anie przez u\xBFytkownika.";
const std::string kTimeLimitLine = "Przerwano dzia\xB3" "anie: up\xB3yn\xB9\xB3 limit czasu.";
const std::string kSilent = "Kopia Elektroniczna nie odpowiada od ";

// The last line of the run log (without its time stamp and CR LF).
std::string LastLogLine(const fs::path& archive) {
  const std::string log = testsupport::ReadFile(archive / "log" / "log.txt");
  const std::size_t end = log.rfind("\r\n");
  if (end == std::string::npos) return std::string();
  const std::size_t start = log.rfind("\r\n", end - 1);
  const std::string line = log.substr(start == std::string::npos ? 0 : start + 2,
                                      end - (start == std::string::npos ? 0 : start + 2));
  const std::size_t text = line.find("> ");
  return text == std::string::npos ? line : line.substr(text + 2);
}

struct Case {
  const char* what;
  std::optional<StopCause> cause;  // none: nobody stops the run
  int signo;
  bool moduleGoesSilent;  // at the request for file 2, and stays so
  std::string lineStart;  // the run's last line starts so
  std::string lineEnd;    // ... and ends so
};

class ArchivingRunEnd : public ::testing::TestWithParam<Case> {
 protected:
  platform::ScopedTimeScale fast_{10};
  testsupport::TempWorkDir work_;
};

TEST_P(ArchivingRunEnd, LastLineSaysWhyTheRunEnded) {
  const Case& c = GetParam();
  fixtures::JournalOptions o;
  o.days = 3;
  sim::JournalConfig config = fixtures::ToJournalConfig(fixtures::GenerateJournal(o));
  PrinterRDORepType job;
  // Without silence the stop comes while the module sends file 2.
  config.jobAnswer = [&job, &c](const sim::JobCommand& command) -> std::optional<std::string> {
    if (c.cause && !c.moduleGoesSilent && command.letter == 'F' && command.fields.size() == 1 &&
        command.fields[0] == "2")
      RequestStop(job, *c.cause, c.signo);
    return std::nullopt;
  };
  auto module = std::make_shared<sim::JournalModel>(config);
  auto quiet = std::make_shared<sim::GoesQuietModel>(module, "\x1b" "0;3;2F");
  if (c.moduleGoesSilent) quiet->Arm();
  sim::PtyDevice device(quiet, kCom);

  // With silence the stop comes once the module has said nothing for longer
  // than the run waits for any answer.
  std::thread stopper([&] {
    if (!c.cause || !c.moduleGoesSilent) return;
    const std::int64_t until = platform::Clock::MonotonicMs() + 600000;
    while (!quiet->Quiet() && platform::Clock::MonotonicMs() < until) platform::Clock::Sleep(5);
    const std::int64_t silentFrom = platform::Clock::MonotonicMs();
    while (platform::Clock::MonotonicMs() - silentFrom < 25000) platform::Clock::Sleep(50);
    RequestStop(job, *c.cause, c.signo);
  });
  const fs::path archive = work_.Path() / "archiwum";
  job.SetPortName(device.PortName());
  job.archiveDirectory = archive.string();
  job.busy = true;
  RunArchivingJob(&job);
  stopper.join();

  const std::string last = LastLogLine(archive);
  EXPECT_EQ(last.rfind(c.lineStart, 0), 0u) << last;
  ASSERT_GE(last.size(), c.lineEnd.size()) << last;
  EXPECT_EQ(last.substr(last.size() - c.lineEnd.size()), c.lineEnd) << last;
  // Nobody's stop is the user's: that line is only for "Przerwij".
  if (c.cause != StopCause::User) {
    EXPECT_EQ(last.find(kUserLine), std::string::npos) << last;
  }
  // The outcome carries the same reason (stderr repeats it).
  EXPECT_NE(last.find(LastArchivingOutcome().reason), std::string::npos) << last;
  EXPECT_EQ(job.result, c.cause ? ArchDoingClass::kAborted : ArchDoingClass::kDeviceFailed);
  // What came before the stop is archived.
  EXPECT_EQ(testsupport::ReadFile(archive / archivetest::ArchiveFileName(
                                                 1, config.uniqueNumber, config.files[1].date)),
            module->BlockReply(1));
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

INSTANTIATE_TEST_SUITE_P(
    Causes, ArchivingRunEnd,
    ::testing::Values(
        Case{"Przerwij", StopCause::User, 0, false, kUserLine, kUserLine},
        Case{"the time limit", StopCause::TimeLimit, 0, false, kTimeLimitLine, kTimeLimitLine},
        Case{"SIGHUP", StopCause::Signal, SIGHUP, false,
             "Przerwano dzia\xB3" "anie sygna\xB3" "em SIGHUP.", "SIGHUP."},
        Case{"SIGTERM", StopCause::Signal, SIGTERM, false,
             "Przerwano dzia\xB3" "anie sygna\xB3" "em SIGTERM.", "SIGTERM."},
        Case{"the time limit, the module silent", StopCause::TimeLimit, 0, true,
             kTimeLimitLine + " " + kSilent, " s."},
        Case{"the module silent, nobody stops the run", std::nullopt, 0, true,
             "Odczyt zako\xF1" "czy\xB3 dzia\xB3" "anie z b\xB3\xEA" "dem: " + kSilent,
             "Nie zarchiwizowano plik\xF3w: Z0002.ABC1234567890_2026-11-04.ej (1)"}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

}  // namespace
