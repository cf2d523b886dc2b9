// Archiving over a line that flips single bits of what the module sends: the
// archive never holds a file that differs from the module's (byte for byte,
// as the simulator serves it), nor a name the module never listed; a run
// succeeds only with the whole archive in place; and a run on a clean line
// afterwards completes it byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "platform/Clock.h"
#include "tests/archive/Simulatedrun.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/Bitfliprelay.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCom = 43;

// Sixty signed days of a small shop as the module serves them, the opening
// document and the closing file: blocks of every kind, some 120 kilobytes as
// the module sends them, so that the rarest flips of the table still hit
// every run.
sim::JournalConfig SixtyDays() {
  fixtures::JournalOptions o;
  o.days = 60;
  o.receiptsMin = 5;
  o.receiptsMax = 12;
  o.itemsMax = 4;
  o.closing = true;
  o.endAfterSignature = true;
  return fixtures::ToJournalConfig(fixtures::GenerateJournal(o));
}

struct Line {
  std::uint32_t flipEvery;
  std::uint32_t seed;
};

void PrintTo(const Line& line, std::ostream* os) {
  *os << "one flip per " << line.flipEvery << " bytes, seed " << line.seed;
}

std::string PrintLine(const ::testing::TestParamInfo<Line>& info) {
  return "every" + std::to_string(info.param.flipEvery) + "bytes_seed" +
         std::to_string(info.param.seed);
}

class NoisyLine : public ::testing::TestWithParam<Line> {
 protected:
  platform::ScopedTimeScale fast_{10};
  testsupport::TempWorkDir work_;
};

TEST_P(NoisyLine, ArchiveHoldsOnlyTheModulesFilesAndACleanRunCompletesIt) {
  const sim::JournalConfig config = SixtyDays();
  auto module = std::make_shared<sim::JournalModel>(config);
  auto relay = std::make_shared<sim::BitFlipRelay>(module, GetParam().seed, GetParam().flipEvery);
  sim::PtyDevice device(relay, kCom);
  const fs::path archive = work_.Path() / "archiwum";
  const std::atomic<bool> abort{false};
  const int files = static_cast<int>(config.files.size());

  const archivetest::RunEnd noisy = archivetest::RunArchiving(device.PortName(), archive, abort);
  const auto why = [&] { return "\nlog:\n" + noisy.Log() + "flips:\n" + relay->FlipLog(); };
  const archivetest::ArchiveAudit afterNoise = archivetest::Audit(archive, config, *module);
  EXPECT_TRUE(afterNoise.wrong.empty()) << ::testing::PrintToString(afterNoise.wrong) << why();
  EXPECT_TRUE(afterNoise.unlisted.empty()) << ::testing::PrintToString(afterNoise.unlisted) << why();
  EXPECT_EQ(noisy.result == ArchDoingClass::kSucceeded, afterNoise.equal == files)
      << noisy.result << " " << noisy.reason << why();

  relay->SetLine(GetParam().seed, 0);
  const archivetest::RunEnd clean = archivetest::RunArchiving(device.PortName(), archive, abort);
  EXPECT_EQ(clean.result, ArchDoingClass::kSucceeded) << clean.reason << "\n" << clean.Log() << why();
  const archivetest::ArchiveAudit afterClean = archivetest::Audit(archive, config, *module);
  EXPECT_EQ(afterClean.equal, files) << ::testing::PrintToString(afterClean.wrong) << why();
  EXPECT_TRUE(afterClean.unlisted.empty()) << ::testing::PrintToString(afterClean.unlisted);
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndSeeds, NoisyLine,
    ::testing::Values(Line{2000, 1}, Line{2000, 2}, Line{2000, 3}, Line{5000, 1}, Line{5000, 2},
                      Line{5000, 3}, Line{20000, 1}, Line{20000, 2}, Line{20000, 3},
                      Line{50000, 1}, Line{50000, 2}, Line{50000, 3}),
    PrintLine);

}  // namespace
