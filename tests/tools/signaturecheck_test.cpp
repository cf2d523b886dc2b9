// The signature of an archive day: the generator's signature and digest from
// its archive file, a changed byte seen, and no digest from a file that is
// no signed day.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jobs/Workfiles.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Signaturecheck.h"

namespace {

class ArchiveSignatureTest : public ::testing::Test {
 protected:
  ArchiveSignatureTest() : files_(dir_.Path()) {
    fixtures::JournalOptions o;
    o.days = 3;
    o.seed = 7;
    o.firstReportNumber = 83;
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
  for (std::size_t i = 0; i < journal_.days.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& day = journal_.days[i];
    const DaySignatureType s = ArchiveDaySignature(Write("Z000" + std::to_string(i) + ".ej", blocks_[i]), files_);
    ASSERT_EQ(s.failure, "");
    EXPECT_EQ(s.digest, day.signature);
    EXPECT_EQ(s.printed, day.signature);
    EXPECT_EQ(std::stoi(s.reportNumber), day.reportNumber);
    RemoveSignatureWorkFiles(files_);
  }
  EXPECT_FALSE(WorkFilesLeft());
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
    ASSERT_FALSE(s.empty);
    EXPECT_EQ(s.failure, c.failure);
    EXPECT_TRUE(s.digest.empty());
    EXPECT_TRUE(s.reportNumber.empty());
  }
  EXPECT_NE(ArchiveDaySignature(dir_.Path().string() + "/missing.ej", files_).failure, "");
}

TEST_F(ArchiveSignatureTest, SavedCopyNeverOverwrites) {
  ASSERT_EQ(ArchiveDaySignature(Write("Z0001.ej", blocks_[1]), files_).failure, "");
  const std::string target = (dir_.Path() / "RD_0084.txt").string();
  ASSERT_TRUE(SaveDailyDataCopy(files_, target));
  EXPECT_EQ(journal_.days[1].signedStream.size(), std::filesystem::file_size(target));
  fixtures::WriteFile(target, "mine");
  EXPECT_FALSE(SaveDailyDataCopy(files_, target));
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
}

}  // namespace
