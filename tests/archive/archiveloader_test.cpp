// Loading an archive directory for the archive window, and the texts the
// window shows for it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/Archdoingclass.h"
#include "archive/Archiveloader.h"
#include "archive/Archivereport.h"
#include "archive/Pturate.h"
#include "jobs/Jobrecord.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/sim/DlzEncoder.h"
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

// Archives the generator does not write by itself: days that end right
// after their signature digits, lower-case names, a last day cut in the
// middle of a line, a daily report with other blank-run and filler lengths,
// and the copy's closing printout with CR-only line ends. The load takes the
// rates of the newest file's daily report and the closing data as they
// stand; a newest report cut short gives no rates (no older day stands in
// for it) and spoils nothing else.
TEST(ArchiveLoaderTest, ShapesOfFilesTheGeneratorDoesNotWrite) {
  fixtures::JournalOptions o;
  o.days = 4;
  o.seed = 31;
  o.rateChangeDay = 3;  // the last day's rates differ from the day before
  o.endAfterSignature = true;
  const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);
  const std::string unique = "ABC1234567890";
  const auto name = [&](int i) {
    return archivetest::ArchiveFileName(i, unique, journal.days[static_cast<std::size_t>(i)].date);
  };
  const auto lower = [](std::string n) {
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
  };
  // Every blank run of four or more blanks split in two; the line before
  // the signature made longer.
  const auto otherLengths = [](const std::string& day) {
    std::string out;
    for (std::size_t i = 0; i < day.size(); ++i) {
      const auto n = static_cast<unsigned char>(i + 1 < day.size() ? day[i + 1] : 0);
      if (day[i] == '\x08' && n >= 32 + 4 && n != ',') {
        const int blanks = n - 32;
        out += '\x08';
        out += static_cast<char>(32 + blanks / 2);
        out += '\x08';
        out += static_cast<char>(32 + blanks - blanks / 2);
        ++i;
        continue;
      }
      out += day[i];
    }
    const std::size_t sha = out.rfind("SHA1 DANYCH DOBOWYCH");
    out.insert(out.rfind('\x0D', sha - 2) + 1, "Dodatkowy wiersz stopki\x0D");
    return out;
  };
  const std::string last = journal.days.back().journal;
  const std::string closing = "ZAMKNI\x90" "CIE KOPII ELEKTRONICZNEJ\rDATA I CZAS ZAMKNI\x90" "CIA 26-11-06 21:30\r" +
                              std::string(40, '7') + "\r";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::size_t ratesOfDay;  // npos: no rates
    std::string closingSignature;
  };
  std::vector<Case> cases;
  {
    Case c{"the last day ends right after its signature digits", {}, 3, ""};
    for (int i = 0; i < 3; ++i) c.files.push_back({name(i), sim::DlzEncode(journal.days[static_cast<std::size_t>(i)].journal)});
    c.files.push_back({name(3), sim::DlzEncode(last.substr(0, last.size() - 2))});
    cases.push_back(c);
  }
  {
    Case c{"lower-case names", {}, 3, ""};
    for (int i = 0; i < 4; ++i) c.files.push_back({lower(name(i)), sim::DlzEncode(journal.days[static_cast<std::size_t>(i)].journal)});
    cases.push_back(c);
  }
  {
    Case c{"other blank-run and filler lengths", {}, 3, ""};
    for (int i = 0; i < 4; ++i) c.files.push_back({name(i), sim::DlzEncode(otherLengths(journal.days[static_cast<std::size_t>(i)].journal))});
    cases.push_back(c);
  }
  {
    Case c{"the last day cut in the middle of a line", {}, std::string::npos, ""};
    for (int i = 0; i < 3; ++i) c.files.push_back({name(i), sim::DlzEncode(journal.days[static_cast<std::size_t>(i)].journal)});
    c.files.push_back({name(3), sim::DlzEncode(last.substr(0, last.rfind("KWOTA PTU") + 4))});
    cases.push_back(c);
  }
  {
    Case c{"a closing printout with CR-only line ends", {}, 3, std::string(40, '7')};
    for (int i = 0; i < 4; ++i) c.files.push_back({name(i), sim::DlzEncode(journal.days[static_cast<std::size_t>(i)].journal)});
    c.files.push_back({archivetest::ArchiveFileName(4, unique, journal.days.back().date), closing});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempWorkDir work;
    const fs::path dir = work.Path() / "archiwum";
    fs::create_directories(dir);
    for (const auto& [file, bytes] : c.files) archivetest::WriteBytes(dir / file, bytes);
    PrinterRDORepType job;
    job.archiveDirectory = dir.string();
    DynamicPtrArrayClass<FileDirType> list(&FileDirNumberCompare);
    const ArchiveDirectoryView view = LoadArchiveDirectoryView(job, list);
    EXPECT_EQ(view.count, static_cast<int>(c.files.size()));
    EXPECT_EQ(view.lastDate, journal.days.back().date);
    EXPECT_TRUE(view.closingLoaded);
    ASSERT_EQ(view.ratesKnown, c.ratesOfDay != std::string::npos);
    for (std::size_t r = 0; view.ratesKnown && r < 7; ++r)
      EXPECT_EQ(view.rates[r], journal.days[c.ratesOfDay].rates[r]) << r;
    EXPECT_EQ(job.closingSignature, c.closingSignature);
    if (!c.closingSignature.empty()) {
      EXPECT_EQ(job.closingDateTime[0], 2026);
      EXPECT_EQ(job.closingDateTime[2], 6);
      EXPECT_EQ(job.closingDateTime[4], 30);
    }
  }
}

}  // namespace
