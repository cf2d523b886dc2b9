// Loading an archive directory for the archive window, and the texts the
// window shows for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/Archdoingclass.h"
#include "archive/Archiveloader.h"
#include "archive/Archivereport.h"
#include "archive/Pturate.h"
#include "jobs/Jobrecord.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

TEST(FormatPtuRateTest, RatesInHundredthsOfAPercent) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {2300, "23,00"}, {800, "8,00"}, {5, "0,05"}, {0, "0,00"},
      {-2, "zw"},      {-1, "nakt"},  {-150, "-1,50"},
  };
  for (const auto& [rate, text] : cases) EXPECT_EQ(FormatPtuRate(rate), text) << rate;
}

TEST(ArchiveLoaderTest, AGeneratedArchiveGivesItsCountSizesDatesAndLines) {
  testsupport::TempWorkDir work;
  fixtures::JournalOptions o;
  o.days = 6;
  o.seed = 9;
  o.rateChangeDay = 3;
  const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);
  const fs::path dir = work.Path() / "archiwum";
  fs::create_directories(dir);
  const std::vector<std::string> names = archivetest::WriteArchive(journal, dir);
  // Names that only look like archive files, and a folder.
  for (const char* odd : {"Z0001.ej", "Z12.ABC1234567890_2026-11-02.ej",
                          "Z0003.ABC1234567890_2026-13-02.ej", "Z0004ABC1234567890.ej"})
    archivetest::WriteBytes(dir / odd, "x");
  fs::create_directories(dir / "Z0005.ABC1234567890_2026-11-02.ej");

  PrinterRDORepType job;
  job.archiveDirectory = dir.string();
  job.toFile = true;
  DynamicPtrArrayClass<FileDirType> list(&FileDirNumberCompare);
  int steps = 0;
  const ArchiveDirectoryView view = LoadArchiveDirectoryView(job, list, [&] { ++steps; });

  ASSERT_EQ(view.count, static_cast<int>(names.size()));
  std::uint64_t total = 0;
  for (const std::string& n : names) total += fs::file_size(dir / n);
  EXPECT_EQ(view.totalSize, total);
  EXPECT_EQ(steps, view.count / 5);
  EXPECT_EQ(view.uniqueNumber, "ABC1234567890");
  EXPECT_EQ(view.firstDate, journal.days[1].date);
  EXPECT_EQ(view.lastDate, journal.days.back().date);
  EXPECT_EQ(view.lastNumber, static_cast<int>(names.size()) - 1);
  EXPECT_TRUE(view.closingLoaded);
  // The rates of the archive's last daily report.
  ASSERT_TRUE(view.ratesKnown);
  for (std::size_t r = 0; r < 7; ++r) EXPECT_EQ(view.rates[r], journal.days.back().rates[r]) << r;
  // The load writes no file and leaves the run's choice as it was.
  EXPECT_TRUE(job.toFile);
  ASSERT_EQ(view.lines.size(), names.size());
  EXPECT_EQ(view.lines[2], "Z0002   ABC1234567890" + FormatFileSize(static_cast<std::int64_t>(fs::file_size(dir / names[2]))));
  EXPECT_EQ(FormatFileSize(123), "       123");

  // One file: its date is the first and the last.
  for (std::size_t i = 1; i < names.size(); ++i) fs::remove(dir / names[i]);
  const ArchiveDirectoryView one = LoadArchiveDirectoryView(job, list);
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.firstDate, journal.days[0].date);
  EXPECT_EQ(one.lastDate, journal.days[0].date);

  // No files: nothing loaded, no engine run.
  fs::remove(dir / names[0]);
  job.result = 77;
  const ArchiveDirectoryView none = LoadArchiveDirectoryView(job, list);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.totalSize, 0u);
  EXPECT_FALSE(none.closingLoaded);
  EXPECT_EQ(job.result, 77);
  EXPECT_TRUE(list.Empty());
}

}  // namespace
