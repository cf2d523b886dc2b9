// A generated journal served by the simulated module over a pseudo-terminal:
// every day's block read through the module driver decodes to the day's text,
// and the day's signature verifies on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/Dlz_decomp.h"
#include "device/Ibuffer.h"
#include "device/Kolvarcopy.h"
#include "journal/Convertcodepagesk.h"
#include "platform/Clock.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/journal/JournalTestSupport.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

class SimulatedModuleTest : public journaltest::FileTest {
 protected:
  platform::ScopedTimeScale fast_{10};
};

TEST_F(SimulatedModuleTest, BlocksOfGeneratedDaysVerify) {
  fixtures::JournalOptions o;
  o.days = 5;
  o.closing = true;
  for (const bool ending : {false, true}) {
    // As the module serves them, days end with their signature line.
    o.endAfterSignature = ending;
    const auto j = fixtures::GenerateJournal(o);
    auto model = std::make_shared<sim::JournalModel>(fixtures::ToJournalConfig(j));
    sim::PtyDevice device(model, 7);
    KolvarCopyClass link(device.PortName());
    link.Identify();
    for (const auto& day : j.days) {
      SCOPED_TRACE(::testing::Message()
                   << "day " << day.index << (ending ? ", ends the data" : ""));
      iBuffer block;
      ASSERT_TRUE(link.ReadBlock(block, day.index));
      std::string text;
      ASSERT_EQ(dlz::Decode(block.View(), text), dlz::kOk);
      EXPECT_EQ(text, day.journal);
      EXPECT_EQ(journal::BuildSignedStream(Write("day.txt", text), Path("stream.txt"),
                                           Path("report.txt")),
                day.digest);
    }
    iBuffer directory;
    ASSERT_TRUE(link.ReadDirectory(directory));
    EXPECT_NE(directory.View().find(j.days.back().date), std::string_view::npos);
  }
}

}  // namespace
