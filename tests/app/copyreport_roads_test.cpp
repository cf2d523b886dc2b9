// The period and settlement reports built from the electronic copy, through
// the simulated module, against the same reports built from an archive of
// the same days: both roads read the same daily reports and must show the
// same list, line for line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../archive/Generatedarchive.h"
#include "archive/Archdoingclass.h"
#include "archive/Archivereport.h"
#include "device/Helpers.h"
#include "device/Polish.h"
#include "jobs/Copyreports.h"
#include "jobs/Copyworker.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Jobrecord.h"
#include "jobs/Reportbynumbers.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/fixtures/JournalFixture.h"
#include "../jobs/Recordingwindow.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Tempworkdir.h"
#include "tests/support/Testclock.h"

namespace fs = std::filesystem;

namespace {

platform::LocalTime RunTime() {
  platform::LocalTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 24;
  t.hour = 10;
  t.minute = 17;
  return t;
}

class CopyReportRoads : public ::testing::Test {
 protected:
  ~CopyReportRoads() override {
    platform::SetPrompt(nullptr);
    SettlementRequested = 0;
    ReportByNumbers = 0;
  }

  struct Range {
    bool settlement = false;
    bool byNumbers = false;
    bool full = true;
    int first = 0;  // day indexes
    int last = 0;
  };

  // Both roads run at the same fixed time of the day (the report's footer
  // shows it); a run takes seconds of the clock, not a minute.
  std::vector<std::string> CopyRoad(const fixtures::GeneratedJournal& journal, const Range& r,
                                    const std::function<void(sim::JournalConfig&)>& line) {
    const testsupport::ScopedFixedTime time(RunTime());
    sim::JournalConfig config = fixtures::ToJournalConfig(journal);
    if (line) line(config);
    auto module = std::make_shared<sim::JournalModel>(config);
    sim::PtyDevice device(module, 12);
    platform::ScriptedPrompt prompt;
    platform::SetPrompt(&prompt);
    prompt.QueueAnswer(r.full ? platform::Answer::Yes : platform::Answer::No);
    RecordingWindow window({"ListBox", "Postep", "WydrukL", "Bajty", "IloscStron"});
    PrinterRDORepType job;
    job.SetPortName(device.PortName());
    job.uniqueNumber = journal.uniqueNumber;
    job.copyNumber = "0001";
    job.outputLimit = 20000000;
    job.owner = &window;
    job.operation = 15;
    job.copyTool.copyFileCount = static_cast<int>(journal.days.size());
    job.copyTool.copyState = journal.options.closing ? "Kopia zamkni\xEAta" : "Kopia otwarta";
    const auto& first = journal.days[static_cast<std::size_t>(r.first)];
    const auto& last = journal.days[static_cast<std::size_t>(r.last)];
    job.firstFile = r.first + 1;
    job.lastFile = r.last + 1;
    job.rangeFrom = first.date;
    job.rangeTo = last.date;
    job.copyTool.firstNumberText = std::to_string(first.reportNumber);
    job.copyTool.lastNumberText = std::to_string(last.reportNumber);
    SettlementRequested = r.settlement ? 1 : 0;
    ReportByNumbers = r.byNumbers ? 1 : 0;
    ReportNumberFirst = first.reportNumber;
    ReportNumberLast = last.reportNumber;
    CopyWorker(&job);
    platform::SetPrompt(nullptr);
    std::vector<std::string> out;
    for (const auto& row : window.Rows()) out.push_back(UnicodeTextToCp1250(row));
    return out;
  }

  std::vector<std::string> ArchiveRoad(const fixtures::GeneratedJournal& journal, const Range& r) {
    const testsupport::ScopedFixedTime time(RunTime());
    const fs::path dir = work_.Path() / "archiwum";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto names = archivetest::WriteArchive(journal, dir);
    if (journal.options.closing) archivetest::WriteBytes(dir / names.back(), journal.closingRecord);
    DynamicPtrArrayClass<FileDirType> records{&FileDirNumberCompare};
    LoadArchiveRecords(dir.string(), records);
    platform::ScriptedPrompt prompt;
    platform::SetPrompt(&prompt);
    prompt.QueueAnswer(r.full ? platform::Answer::Yes : platform::Answer::No);
    RecordingWindow window({"ListBox", "WydrukL"});
    PrinterRDORepType job;
    job.operation = 11;
    job.archiveDirectory = dir.string();
    job.showCollectedLines = true;
    job.outputLimit = 20000000;
    job.uniqueNumber = journal.uniqueNumber;
    job.owner = &window;
    const auto& first = journal.days[static_cast<std::size_t>(r.first)];
    const auto& last = journal.days[static_cast<std::size_t>(r.last)];
    job.firstFile = r.first;
    job.lastFile = r.last;
    job.rangeFrom = first.date;
    job.rangeTo = last.date;
    job.firstReport = first.reportNumber;
    job.lastReport = last.reportNumber;
    SettlementRequested = r.settlement ? 1 : 0;
    ReportByNumbers = r.byNumbers ? 1 : 0;
    RunArchiveJob(&job, true, records);
    platform::SetPrompt(nullptr);
    std::vector<std::string> out;
    for (const auto& row : window.Rows()) out.push_back(UnicodeTextToCp1250(row));
    return out;
  }

  testsupport::TempWorkDir work_;
  platform::ScopedTimeScale scale_{20};
};

// The first line at which two lists differ, for a readable failure.
std::string FirstDifference(const std::vector<std::string>& copy,
                            const std::vector<std::string>& archive) {
  for (std::size_t i = 0; i < archive.size(); ++i) {
    if (i >= copy.size()) return "the copy's list ends at line " + std::to_string(i + 1);
    if (copy[i] != archive[i])
      return "line " + std::to_string(i + 1) + ": copy [" + copy[i] + "] archive [" + archive[i] +
             "]";
  }
  return {};
}

TEST_F(CopyReportRoads, EveryReportOfTheCopyReadsAsTheArchivesOfTheSameDays) {
  struct Journal {
    const char* what;
    fixtures::JournalOptions options;
    // Days shaped otherwise than the generator writes them.
    std::function<void(fixtures::GeneratedJournal&)> reshape;
    // The module's line: how its answers reach the program.
    std::function<void(sim::JournalConfig&)> line;
  };
  std::vector<Journal> journals;
  {
    fixtures::JournalOptions o;
    o.days = 7;
    o.seed = 21;
    o.ratesFirstEvery = 2;  // the VAT table before and after the number line
    o.ramResetDay = 2;
    o.currencyChangeDay = 4;
    journals.push_back({"open copy, both table orders, a RAM reset, a currency change", o, {}, {}});
  }
  {
    fixtures::JournalOptions o;
    o.days = 6;
    o.seed = 15;
    o.closing = true;
    o.ratesFirstEvery = 0;
    o.endAfterSignature = true;  // each day's data ends with its signature line
    journals.push_back({"closed copy, days that end after their signature", o, {}, {}});
  }
  {
    fixtures::JournalOptions o;
    o.days = 5;
    o.seed = 33;
    o.closing = true;
    o.ratesFirstEvery = 1;
    o.invoiceEvery = 3;
    o.currencyChangeDay = 2;
    o.thousandsSeparator = '.';
    journals.push_back({"closed copy, the VAT table first, a currency change", o, {}, {}});
  }
  {
    fixtures::JournalOptions o;
    o.days = 5;
    o.seed = 41;
    o.closing = true;
    o.invoiceEvery = 0;
    // No filler lines between a report's unique number and its signature
    // title, and a module that answers in pieces cut mid-line, ending its
    // lines of the daily reports with CR alone.
    const auto reshape = [](fixtures::GeneratedJournal& journal) {
      const std::string filler = "Kasa nr 1   Kasjer: KIEROWNIK ZMIANY   .";
      int removed = 0;
      for (fixtures::GeneratedDay& day : journal.days) {
        for (auto [text, end] : {std::pair{&day.journal, '\r'}, {&day.printer[0], '\n'}}) {
          for (std::size_t at = text->find(filler + end); at != std::string::npos;
               at = text->find(filler + end), ++removed)
            text->erase(at, filler.size() + 1);
        }
      }
      EXPECT_GE(removed, 2 * static_cast<int>(journal.days.size()));
    };
    const auto line = [](sim::JournalConfig& config) {
      config.pieceBytes = 61;
      config.pauseMs = 1;
      std::string reports;
      for (const sim::JournalFile& f : config.files) {
        if (f.kind == 'D') reports += f.printed.substr(f.printed.rfind("\x1B\x0C"));
      }
      std::string answer = sim::JournalModel::PrintedAnswer(reports, 3);
      for (std::size_t at = answer.find("\r\n"); at != std::string::npos;
           at = answer.find("\r\n", at + 1))
        answer.erase(at + 1, 1);
      config.jobAnswer = [answer](const sim::JobCommand& c) -> std::optional<std::string> {
        if (c.letter != 'T') return std::nullopt;
        return answer + "\x1A";
      };
    };
    journals.push_back({"pieces cut mid-line, CR-only line ends, no filler lines", o, reshape, line});
  }
  for (const Journal& j : journals) {
    SCOPED_TRACE(j.what);
    fixtures::GeneratedJournal journal = fixtures::GenerateJournal(j.options);
    if (j.reshape) j.reshape(journal);
    const int last = static_cast<int>(journal.days.size()) - 1;
    std::vector<std::pair<const char*, Range>> ranges = {
        {"period by dates, full", {false, false, true, 1, last - 1}},
        {"period by dates, summary", {false, false, false, 0, last}},
        {"period by numbers, full", {false, true, true, 0, last}},
        {"period by numbers, summary", {false, true, false, 2, last}},
    };
    if (j.options.closing) {
      ranges.push_back({"settlement by dates", {true, false, true, 0, last}});
      ranges.push_back({"settlement by numbers", {true, true, true, 1, last}});
    }
    for (const auto& [what, range] : ranges) {
      SCOPED_TRACE(what);
      const std::vector<std::string> archive = ArchiveRoad(journal, range);
      const std::vector<std::string> copy = CopyRoad(journal, range, j.line);
      ASSERT_GT(archive.size(), 20u);
      EXPECT_EQ(FirstDifference(copy, archive), "");
      // The copy's job then shows the report built from the printed daily
      // reports it read: a list of its own after the same lines.
      if (copy.size() > archive.size()) {
        EXPECT_EQ(copy[archive.size()], archive.front());
      }
    }
  }
}

}  // namespace
