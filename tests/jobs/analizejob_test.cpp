// The period report from printed daily reports run for a job: the job
// record's fields in and out, and the job's row sink showing the report in
// the window's list while the daily details go to the report file.
#include "jobs/Analizejob.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/Charbuf.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/ReportLines.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace {

TEST(AnalizeJob, TheReportRunsThroughTheJobRecordAndItsRowSink) {
  testsupport::TempWorkDir dir;
  RecordingWindow window({"ListBox", "Postep", "EFiskalny"});
  SaveRowClass sink(&window);
  PrinterRDORepType job;
  job.owner = &window;
  job.buildPeriodReport = true;
  job.toFile = true;
  job.outputDirectory = (dir.Path() / "out").string() + "/";
  job.outputName = "report.txt";
  job.copyNumber = "000001";

  fixtures::JournalOptions o;
  o.days = 3;
  const auto store = std::make_unique<CharBufClass>();
  for (const auto& line : analizetest::JournalReportLines(fixtures::GenerateJournal(o)))
    ASSERT_TRUE(store->AddLine(line));
  const std::string sig = "89ABCDEF0123456789ABCDEF0123456789ABCDEF";
  store->RawText().Append(
      std::string_view("DATA I CZAS ZAMKNI\xCA"
                       "CIA: 26-12-01 18:45 " +
                       sig));
  store->SetRawTextFlag(1);

  journal::ReportJob report = ReportJobOf(job);
  SaveRowReportSink adapter(sink);
  const auto analize = std::make_unique<AnalizeClass>();
  analize->SetSource(nullptr, store.get(), &report, &adapter);
  ASSERT_EQ(analize->BuildPeriodReport(), 1);
  analize->ReadCopyClosing();
  TakeReportResults(job, report);

  EXPECT_TRUE(sink.fromCp1250);
  EXPECT_FALSE(sink.fromMazovia);
  // The header's Polish letters reach the list converted.
  const auto rows = window.Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows.front().find(u"SPO\u017BYWCZY"), std::u16string::npos);
  EXPECT_EQ(rows.back(), u"");
  // The file holds every line; the list only what is not a daily detail,
  // for which the bar was stepped instead.
  const std::string file = testsupport::ReadFile(dir.Path() / "out" / "report.txt");
  int fileLines = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2))
    ++fileLines;
  EXPECT_LT(static_cast<int>(rows.size()), fileLines);
  EXPECT_GE(window.Steps(), (fileLines - static_cast<int>(rows.size())) / 51);
  EXPECT_EQ(job.charCount, static_cast<int>(file.size()) - 2 * fileLines);
  EXPECT_EQ(job.widestLine, 40);
  EXPECT_EQ(job.dailyReportTitle, "RAPORT FISKALNY DOBOWY");
  EXPECT_EQ(job.lastDailyReportKind, 1);
  EXPECT_EQ(job.closingSignature, sig);
  EXPECT_EQ(job.closingDateTime, (std::array<std::uint16_t, 5>{2026, 12, 1, 18, 45}));
  EXPECT_EQ(window.Text("EFiskalny"), "Kopia zamkni\xEAta");
}

}  // namespace
