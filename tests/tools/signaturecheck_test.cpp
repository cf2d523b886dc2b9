// The signature of an archive day: the generator's signature and digest from
// its archive file, a changed byte seen, and no digest from a file that is
// no signed day.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "jobs/Workfiles.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Signedday.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Signaturecheck.h"

namespace {

// Each test gets a new working directory, a WorkFilesType rooted in it, a three-day journal built
// from fixed options, and that journal's DLZ-encoded blocks, one per file.
class ArchiveSignatureTest : public ::testing::Test {
 protected:
  // files_ can take dir_.Path() here only because dir_ is declared before files_, and members are
  // built in declaration order.
  ArchiveSignatureTest() : files_(dir_.Path()) {
    fixtures::JournalOptions o;
    o.days = 3;
    o.seed = 7;
    o.firstReportNumber = 83;
    // With closing set, the last block is the closing file that NoDigestFromWhatIsNoSignedDay
    // expects to be refused.
    o.closing = true;
    o.invoiceEvery = 2;
    journal_ = fixtures::GenerateJournal(o);
    blocks_ = fixtures::DlzBlocks(journal_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_.Path() / name).string();
    fixtures::WriteFile(path, bytes);
    return path;
  }
  // Tells whether any of the three signature work files is still on disk, to show that
  // RemoveSignatureWorkFiles deleted them.
  bool WorkFilesLeft() const {
    for (const char* n : {WorkFilesType::kCopyDecode, WorkFilesType::kDailyData, WorkFilesType::kDailyReport})
      if (std::filesystem::exists(files_.Path(n))) return true;
    return false;
  }

  testsupport::TempWorkDir dir_;
  WorkFilesType files_;
  fixtures::GeneratedJournal journal_;
  std::vector<std::string> blocks_;
};

TEST_F(ArchiveSignatureTest, EveryDayGivesTheGeneratorsSignature) {
  fixtures::JournalOptions o = journal_.options;
  o.endAfterSignature = true;  // as the module serves a day
  const fixtures::GeneratedJournal ending = fixtures::GenerateJournal(o);
  // The cast gives both addresses the same const pointer type, so the braced list deduces a single
  // element type.
  for (const fixtures::GeneratedJournal* j : {static_cast<const fixtures::GeneratedJournal*>(&journal_), &ending}) {
    const std::vector<std::string> blocks = fixtures::DlzBlocks(*j);
    for (std::size_t i = 0; i < j->days.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "day " << i << (j == &ending ? ", ends the data" : ""));
      const auto& day = j->days[i];
      // Each day is written under its own Z000<i>.ej name in the working directory.
      const DaySignatureType s =
          ArchiveDaySignature(Write("Z000" + std::to_string(i) + ".ej", blocks[i]), files_);
      // ASSERT leaves the test at the first failing day, before its empty fields are compared.
      ASSERT_EQ(s.failure, "");
      EXPECT_EQ(s.digest, day.signature);
      EXPECT_EQ(s.printed, day.signature);
      EXPECT_EQ(std::stoi(s.reportNumber), day.reportNumber);
      // The daily-data work file must hold exactly the day's signed stream, byte for byte.
      std::ifstream saved(files_.Path(WorkFilesType::kDailyData), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), day.signedStream);
      // Deleting the work files after each day means the next day's check can only read files that
      // day produced.
      RemoveSignatureWorkFiles(files_);
    }
  }
  EXPECT_FALSE(WorkFilesLeft());
}

// Days the generator never writes: a day written out by hand, with filler
// lines and blank runs of other lengths, ending as the module ends it or
// right after its digits, under a lower-case name; and a file cut in the
// middle of the line before the signature.
TEST_F(ArchiveSignatureTest, HandWrittenDaysAndCutFiles) {
  const fixtures::SignedDaySample day = fixtures::HandWrittenSignedDay();
  // Keeps the journal up to five bytes before the last "SHA1", so the signature line and the end
  // of the line before it are gone.
  const std::string cut = day.journal.substr(0, day.journal.rfind("SHA1") - 5);
  const struct {
    const char* what;
    std::string name;
    fixtures::SignedDaySample day;
    const char* failure;
  } cases[] = {
      {"CR CR after the digits", "Z0004.ABC1234567890_2026-03-04.ej", day, ""},
      {"the digits end the day", "Z0004.ABC1234567890_2026-03-04.ej",
       fixtures::HandWrittenSignedDay(fixtures::DayEnd::kDigits), ""},
      {"a lower-case name", "z0004.abc1234567890_2026-03-04.ej", day, ""},
      {"cut in the line before the signature", "Z0004.ABC1234567890_2026-03-04.ej",
       fixtures::SignedDaySample{cut, "", "", "", ""}, kSignatureNoDailyReport},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The hand-written journals are encoded here with sim::DlzEncode, since they have no generated
    // blocks.
    const DaySignatureType s = ArchiveDaySignature(Write(c.name, sim::DlzEncode(c.day.journal)), files_);
    EXPECT_EQ(s.failure, c.failure);
    EXPECT_EQ(s.digest, c.day.signature);
    EXPECT_EQ(s.printed, c.day.signature);
    EXPECT_EQ(s.reportNumber, c.day.reportNumber);
    // Only a parsed day leaves a daily-data work file to compare.
    if (s.failure.empty()) {
      std::ifstream saved(files_.Path(WorkFilesType::kDailyData), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), c.day.signedStream);
    }
    RemoveSignatureWorkFiles(files_);
  }
}

TEST_F(ArchiveSignatureTest, NoDigestFromWhatIsNoSignedDay) {
  // A good day first: its texts must not stand for the failures after it.
  ASSERT_EQ(ArchiveDaySignature(Write("Z0000.ej", blocks_[0]), files_).failure, "");
  const struct {
    const char* what;
    std::string bytes;
    const char* failure;
  } cases[] = {
      {"the closing file", blocks_.back(), kSignatureNoDailyReport},
      {"a block cut short", blocks_[1].substr(0, blocks_[1].size() / 2), kSignatureNotDecoded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DaySignatureType s = ArchiveDaySignature(Write("Zbad.ej", c.bytes), files_);
    // A failing file still gives a non-empty result that carries its failure text.
    ASSERT_FALSE(s.empty);
    EXPECT_EQ(s.failure, c.failure);
    EXPECT_TRUE(s.digest.empty());
    EXPECT_TRUE(s.reportNumber.empty());
  }
  // A missing file must fail too; its failure text is not pinned to one constant.
  EXPECT_NE(ArchiveDaySignature(dir_.Path().string() + "/missing.ej", files_).failure, "");
}

TEST_F(ArchiveSignatureTest, SavedCopyNeverOverwrites) {
  ASSERT_EQ(ArchiveDaySignature(Write("Z0001.ej", blocks_[1]), files_).failure, "");
  const std::string target = (dir_.Path() / "RD_0084.txt").string();
  // The first save copies the daily-data work file left by the call above; the second must refuse
  // an existing target and leave its four bytes alone.
  ASSERT_TRUE(SaveDailyDataCopy(files_, target));
  EXPECT_EQ(journal_.days[1].signedStream.size(), std::filesystem::file_size(target));
  fixtures::WriteFile(target, "mine");
  EXPECT_FALSE(SaveDailyDataCopy(files_, target));
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
}

}  // namespace
