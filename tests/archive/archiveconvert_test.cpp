// The archive window's conversions: 40-column text of every archive file and
// the signed daily data of every day, checked against what the journal
// generator wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/Archiveconvert.h"
#include "jobs/Workfiles.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/fixtures/Signedday.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(LayoutArchiveTextTest, PrintTextBecomesFortyColumnLines) {
  const std::string dashes(40, '-');
  struct Case {
    std::string print;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"abc\r", "abc\r\n"},
      // Three one-character fields.
      {"\x09" "A\x08 B\x08 C\r", "A B" + Blanks(36) + "C\r\n"},
      // One field of ten characters is centred.
      {"\x0A" "0123456789\r", Blanks(15) + "0123456789\r\n"},
      // Two fields at the edges.
      {"\x0B" "abcde\x08 fghijkl\r", "abcde" + Blanks(28) + "fghijkl\r\n"},
      // Only a second field: centred.
      {"\x09\x08 xy\r", Blanks(19) + "xy\r\n"},
      // A blank run of 40 - 32 = 8; none for a count of 32 or less.
      {"a\x08(b\x08 c\x08\x10" "d\r", "a" + Blanks(8) + "bcd\r\n"},
      // Separator line, marks and form feeds, device letters.
      {std::string("\x0C\x00\x01\x07\x02\x0E\x1F\r", 8), dashes + "\r\n\xA5\xBF\r\n"},
      // The field flag ends with its line.
      {"\x09" "a\x08 b\rc\x08\x2A" "d\r", "a" + Blanks(38) + "b\r\nc" + Blanks(10) + "d\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.print);
    EXPECT_EQ(LayoutArchiveText(c.print), c.text);
  }
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::JournalOptions o;
    o.days = 4;
    o.seed = 23;
    o.firstReportNumber = 82;
    journal = fixtures::GenerateJournal(o);
    archive = work.Path() / "archiwum";
    fs::create_directories(archive);
    names = archivetest::WriteArchive(journal, archive);
  }
  testsupport::TempWorkDir work;
  fixtures::GeneratedJournal journal;
  fs::path archive;
  std::vector<std::string> names;
};

TEST_F(ConvertTest, EveryFileIsDecodedOrTakenAsPlainTextByWhatTheDecoderSays) {
  // A closing printout as the module keeps it: plain text in Mazovia.
  const std::string closing = "ZAMKNI\x90" "CIE KOPII\r";
  archivetest::WriteBytes(archive / "Z0009.ABC1234567890_2026-12-01.ej", closing);
  std::vector<ArchiveFileRef> files;
  for (const std::string& n : names) files.push_back({n, static_cast<int>(files.size())});
  files.push_back({"Z0009.ABC1234567890_2026-12-01.ej", static_cast<int>(files.size())});
  files.push_back({"Z0010.missing_2026-12-02.ej", static_cast<int>(files.size())});
  const fs::path text = work.Path() / "tekst";
  std::vector<std::int64_t> sizes;
  int failures = 0;
  const std::uint64_t total = ConvertArchiveToText(
      archive.string(), files, text.string(),
      [&](int index, std::int64_t size) {
        EXPECT_EQ(index, static_cast<int>(sizes.size()));
        sizes.push_back(size);
      },
      nullptr, &failures);
  ASSERT_EQ(sizes.size(), files.size());
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(sizes.back(), -1);
  std::uint64_t sum = 0;
  for (std::size_t d = 0; d < journal.days.size(); ++d) {
    SCOPED_TRACE(d);
    // File 0 too is a compressed day and is decoded first.
    const std::string expected = LayoutArchiveText(journal.days[d].journal);
    const fs::path written = text / (fs::path(names[d]).stem().string() + ".txt");
    EXPECT_EQ(testsupport::ReadFile(written), expected);
    EXPECT_EQ(sizes[d], static_cast<std::int64_t>(expected.size()));
    EXPECT_NE(expected.find(journal.days[d].date), std::string::npos);
    sum += expected.size();
  }
  EXPECT_EQ(testsupport::ReadFile(text / "Z0009.ABC1234567890_2026-12-01.txt"), "ZAMKNI\xCA" "CIE KOPII\r\n");
  EXPECT_EQ(total, sum + sizes[sizes.size() - 2]);
}

TEST_F(ConvertTest, DailyDataIsTheSignedStreamOfEachDayAndIsNeverWrittenTwice) {
  // A day without any form feed, a day whose last document is a receipt and
  // a closing printout: no daily data.
  archivetest::WriteBytes(archive / "Z0006.ABC1234567890_2026-11-30.ej",
                          sim::DlzEncode(std::string("\x0C\x00PARAGON FISKALNY\r", 20)));
  archivetest::WriteBytes(archive / "Z0007.ABC1234567890_2026-12-01.ej",
                          sim::DlzEncode("tylko tekst\r"));
  archivetest::WriteBytes(archive / "Z0008.ABC1234567890_2026-12-02.ej", "ZAMKNIECIE KOPII\r");
  const WorkFilesType workFiles(work.Path() / "work");
  fs::create_directories(workFiles.Root());
  std::vector<std::string> lines;
  auto run = [&] {
    lines.clear();
    return ConvertDailyData(archive.string(), workFiles,
                            [&](const std::string& l) { lines.push_back(l); }, {}, nullptr);
  };
  const DailyDataOutcome first = run();
  EXPECT_EQ(first.written, static_cast<int>(journal.days.size()));
  EXPECT_EQ(first.failed, 0);
  EXPECT_EQ(first.existing, 0);
  const fs::path daily = archive / "dane_dobowe";
  std::vector<std::string> rdNames;
  for (const auto& day : journal.days) {
    char name[32];
    std::snprintf(name, sizeof name, "RD_%04d.txt", day.reportNumber);
    rdNames.push_back(name);
    SCOPED_TRACE(name);
    EXPECT_EQ(testsupport::ReadFile(daily / name), day.signedStream);
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("Zapisano plik:   ") + name),
              lines.end());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(daily), fs::directory_iterator()),
            static_cast<long>(journal.days.size()));

  // Again: every file is there already and is said to be.
  std::ofstream(daily / rdNames[0], std::ios::binary) << "kept";
  const DailyDataOutcome second = run();
  EXPECT_EQ(second.written, 0);
  EXPECT_EQ(second.existing, static_cast<int>(journal.days.size()));
  EXPECT_EQ(testsupport::ReadFile(daily / rdNames[0]), "kept");
  for (const std::string& l : lines) EXPECT_EQ(l.find("Zapisano"), std::string::npos) << l;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Plik ju\xBF istnieje:   " + rdNames[1]),
            lines.end());
  // Nothing of the work is left behind.
  EXPECT_TRUE(fs::is_empty(archive / "doc"));
  EXPECT_FALSE(fs::exists(workFiles.Path(WorkFilesType::kDailyData)));
  EXPECT_FALSE(fs::exists(workFiles.Path(WorkFilesType::kDailyReport)));
}

// Days as the module serves them end right after their signature line; a
// day written out by hand (filler lines and blank runs of other lengths)
// under a lower-case name: each day's daily data are the stream the device
// signs.
TEST_F(ConvertTest, DailyDataOfDaysEndingWithTheirSignatureLine) {
  fs::remove_all(archive);
  fs::create_directories(archive);
  fixtures::JournalOptions o = journal.options;
  o.endAfterSignature = true;
  const fixtures::GeneratedJournal ending = fixtures::GenerateJournal(o);
  archivetest::WriteArchive(ending, archive);
  const fixtures::SignedDaySample day = fixtures::HandWrittenSignedDay();
  archivetest::WriteBytes(archive / "z0009.abc1234567890_2026-03-04.ej", sim::DlzEncode(day.journal));
  const WorkFilesType workFiles(work.Path() / "work");
  fs::create_directories(workFiles.Root());
  const DailyDataOutcome outcome = ConvertDailyData(archive.string(), workFiles, {}, {}, nullptr);
  EXPECT_EQ(outcome.written, static_cast<int>(ending.days.size()) + 1);
  EXPECT_EQ(outcome.failed, 0);
  const fs::path daily = archive / "dane_dobowe";
  for (const auto& d : ending.days) {
    char name[32];
    std::snprintf(name, sizeof name, "RD_%04d.txt", d.reportNumber);
    SCOPED_TRACE(name);
    EXPECT_EQ(testsupport::ReadFile(daily / name), d.signedStream);
  }
  EXPECT_EQ(testsupport::ReadFile(daily / ("RD_" + day.reportNumber + ".txt")), day.signedStream);
}

}  // namespace
