// A generated year of journal, as the module would hold it, passes the block
// checks file after file with one checker, as one archiving run checks it.
#include <gtest/gtest.h>

#include "archive/Archcontrolclass.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"

namespace {

TEST(GeneratedJournal, YearOfFilesIsSound) {
  ArchiveCheckTolerance = false;
  fixtures::JournalOptions o;
  o.days = 370;
  o.closing = true;
  const auto journal = fixtures::GenerateJournal(o);
  const auto config = fixtures::ToJournalConfig(journal);
  sim::JournalModel model(config);
  ArchControlClass checker;
  for (const auto& f : config.files) {
    checker.SetRestartValue(f.first);
    const std::string block = model.BlockReply(f.number);
    const int code = checker.CheckBlock(block);
    EXPECT_TRUE(code == 0 || (f.kind == 'C' && ArchControlClass::IsPlainText(block)))
        << "file " << f.number << " kind " << f.kind << " code " << code;
  }
  EXPECT_EQ(config.uniqueNumber.size(), 13u) << config.uniqueNumber;
}

}  // namespace
