// What the archiving run takes as the module's own bytes: a block fetched
// only after two reads the same byte for byte, a file on disk without a read
// only when its signature and the device's layout settle every byte of it,
// the listing entry by entry, the status when two reads agree. Changes a
// noisy line makes that leave a day's signature true are the cases that
// matter: the signature covers only part of a block.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archdoingclass.h"
#include "device/Dlz_decomp.h"
#include "journal/Convertcodepagesk.h"
#include "platform/Clock.h"
#include "tests/archive/Simulatedrun.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Signedday.h"
#include "tests/sim/Bitfliprelay.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCom = 44;

// Small days as the module serves them: each ends right after its
// signature line.
sim::JournalConfig ServedDays(int days, int receipts = 3) {
  fixtures::JournalOptions o;
  o.days = days;
  o.receiptsMin = 1;
  o.receiptsMax = receipts;
  o.itemsMax = 3;
  o.endAfterSignature = true;
  return fixtures::ToJournalConfig(fixtures::GenerateJournal(o));
}

std::string Decoded(const std::string& block) {
  std::string text;
  dlz::Decode(block, text);
  return text;
}

// The day still verifies against its own printed signature, under the same
// report number.
bool StillSigned(const std::string& text, const std::string& number) {
  const journal::DaySignature day = journal::SignDay(text);
  return day.Signed() && day.Matches() && day.reportNumber == number;
}

// The positions where two texts of one length differ; empty for texts of
// different lengths.
std::vector<std::size_t> Differences(const std::string& a, const std::string& b) {
  std::vector<std::size_t> at;
  if (a.size() != b.size()) return at;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

// A block with one bit of one byte flipped whose decoded text `wanted`
// accepts (given the flipped block's text); empty when no flip does.
std::string FindFlip(const std::string& block,
                     const std::function<bool(const std::string& flipped, const std::string& text)>& wanted,
                     std::size_t from = 0) {
  for (std::size_t i = from; i < block.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = block;
      flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
      std::string text;
      dlz::Decode(flipped, text);
      if (wanted(flipped, text)) return flipped;
    }
  }
  return std::string();
}

// The single flips of a signed day's block that leave its signature true,
// by where they change it.
struct FlipKind {
  const char* name;
  std::function<std::string(const std::string& block, const std::string& number)> make;
};

std::vector<FlipKind> FlipKinds() {
  // The decoded text changes only at positions `where` accepts, and the day
  // still verifies.
  const auto onlyAt = [](std::function<bool(const std::string& text, std::size_t at)> where) {
    return [where](const std::string& block, const std::string& number) {
      const std::string original = Decoded(block);
      return FindFlip(block, [&](const std::string&, const std::string& text) {
        const std::vector<std::size_t> at = Differences(original, text);
        if (at.empty()) return false;
        for (std::size_t p : at)
          if (!where(original, p)) return false;
        return StillSigned(text, number);
      }, block.size() > 160 ? block.size() - 160 : 0);  // the signature line is at the end
    };
  };
  const auto phrase = [](const std::string& text) { return text.rfind("SHA1 DANYCH DOBOWYCH"); };
  return {
      {"the same text from a bit the decoder ignores",
       [](const std::string& block, const std::string&) {
         const std::string original = Decoded(block);
         return FindFlip(block, [&](const std::string& flipped, const std::string& text) {
           return flipped != block && text == original && flipped.back() == '\xFF';
         });
       }},
      {"the blank-run mark before SHA1",
       onlyAt([phrase](const std::string& t, std::size_t p) {
         return p + 2 >= phrase(t) && p < phrase(t);
       })},
      {"a line end after the digits",
       onlyAt([phrase](const std::string& t, std::size_t p) { return p >= phrase(t) + 61; })},
      {"the line end after the phrase",
       onlyAt([phrase](const std::string& t, std::size_t p) { return p == phrase(t) + 20; })},
      {"the end byte",
       [](const std::string& block, const std::string&) {
         std::string flipped = block;
         flipped.back() = '\x7F';  // bit 7: the end byte is a literal now
         return flipped;
       }},
  };
}

class Confirmation : public ::testing::Test {
 protected:
  void Start(sim::JournalConfig config) {
    config_ = std::move(config);
    module_ = std::make_shared<sim::JournalModel>(config_);
    device_ = std::make_unique<sim::PtyDevice>(module_, kCom);
  }
  archivetest::RunEnd Run() {
    return archivetest::RunArchiving(device_->PortName(), archive_, abort_);
  }
  fs::path FileOf(int i) const {
    const sim::JournalFile& f = config_.files[static_cast<std::size_t>(i)];
    return archive_ / archivetest::ArchiveFileName(f.number, config_.uniqueNumber, f.date);
  }
  int BlockRequests(int number) const { return archivetest::BlockRequests(*module_, number); }
  void ExpectComplete() const {
    const archivetest::ArchiveAudit audit = archivetest::Audit(archive_, config_, *module_);
    EXPECT_EQ(audit.equal, static_cast<int>(config_.files.size()));
    EXPECT_TRUE(audit.wrong.empty()) << ::testing::PrintToString(audit.wrong);
    EXPECT_TRUE(audit.unlisted.empty()) << ::testing::PrintToString(audit.unlisted);
  }

  platform::ScopedTimeScale fast_{10};
  testsupport::TempWorkDir work_;
  fs::path archive_ = work_.Path() / "archiwum";
  sim::JournalConfig config_;
  std::shared_ptr<sim::JournalModel> module_;
  std::unique_ptr<sim::PtyDevice> device_;
  std::atomic<bool> abort_{false};
};

// Each kind of flip, once as the module's first answer for the day and once
// in a file already on disk: after one run every file is the module's.
TEST_F(Confirmation, SingleFlipsThatKeepTheSignatureTrueNeverStay) {
  const sim::JournalConfig clean = ServedDays(4);
  const int day = 2;
  const sim::JournalFile& file = clean.files[day];
  char number[8];
  std::snprintf(number, sizeof number, "%04lld", static_cast<long long>(file.first));
  ASSERT_TRUE(StillSigned(Decoded(file.block), number));
  for (const FlipKind& kind : FlipKinds()) {
    const std::string flipped = kind.make(file.block, number);
    ASSERT_FALSE(flipped.empty()) << "no such flip: " << kind.name;
    for (const bool onDisk : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (onDisk ? ", on disk" : ", on the line"));
      fs::remove_all(archive_);
      sim::JournalConfig config = clean;
      if (onDisk) {
        // Every file in place, this one as the flip left it.
        fs::create_directories(archive_);
        for (const auto& f : config.files)
          archivetest::WriteBytes(
              archive_ / archivetest::ArchiveFileName(f.number, config.uniqueNumber, f.date),
              f.number == file.number ? flipped : sim::JournalModel(config).BlockReply(f.number));
      } else {
        archivetest::AnswerFirstRequestWith(config, file.number, flipped);
      }
      Start(config);
      const archivetest::RunEnd end = Run();
      EXPECT_EQ(end.result, ArchDoingClass::kSucceeded) << end.reason << "\n" << end.Log();
      ExpectComplete();
      EXPECT_EQ(testsupport::ReadFile(FileOf(day)), module_->BlockReply(file.number));
    }
  }
}

// Files the module serves, written on disk as it serves them, stay without
// a read: the generator's days and a day written out by hand.
TEST_F(Confirmation, SoundSignedDaysOnDiskStayWithoutARead) {
  sim::JournalConfig config = ServedDays(4);
  const fixtures::SignedDaySample sample = fixtures::HandWrittenSignedDay();
  sim::JournalFile hand;
  hand.number = static_cast<int>(config.files.size());
  hand.date = "2026-03-04";
  hand.first = 42;
  hand.text = sample.journal;
  hand.block = sim::DlzEncode(sample.journal);
  config.files.push_back(hand);
  ASSERT_TRUE(dlz::EveryBitCounts(hand.block));
  Start(config);
  ASSERT_EQ(Run().result, ArchDoingClass::kSucceeded);
  ExpectComplete();
  const std::size_t before = module_->Requests().size();
  const archivetest::RunEnd second = Run();
  ASSERT_EQ(second.result, ArchDoingClass::kSucceeded) << second.reason;
  ExpectComplete();
  // Only a file without a signed day (the opening file) is read again.
  const auto requests = module_->Requests();
  for (std::size_t i = before; i < requests.size(); ++i) {
    if (requests[i].rfind("block ", 0) != 0) continue;
    const int n = std::stoi(requests[i].substr(6));
    const journal::DaySignature signedDay =
        journal::SignDay(Decoded(config.files[static_cast<std::size_t>(n)].block));
    EXPECT_FALSE(signedDay.Signed()) << requests[i];
  }
}

// A file of the module that no read confirms leaves the files after it as
// they are judged on their own: a correct file on disk stays without a read.
TEST_F(Confirmation, AFileOnDiskDoesNotDependOnTheFileBeforeIt) {
  sim::JournalConfig config = ServedDays(5);
  const sim::JournalModel plain(config);
  fs::create_directories(archive_);
  for (const auto& f : config.files) {
    if (f.number == 2) continue;
    archivetest::WriteBytes(
        archive_ / archivetest::ArchiveFileName(f.number, config.uniqueNumber, f.date),
        plain.BlockReply(f.number));
  }
  // Every answer for file 2 decodes and carries document number 1, but a
  // line too long for a printout: the check sees the number, then fails.
  config.jobAnswer = [](const sim::JobCommand& c) -> std::optional<std::string> {
    if (c.letter == 'F' && c.fields.size() == 1 && c.fields[0] == "2")
      return sim::DlzEncode("\x03" "000001\r" + std::string(80, 'x') + "\r");
    return std::nullopt;
  };
  Start(config);
  const archivetest::RunEnd end = Run();
  EXPECT_EQ(end.result, ArchDoingClass::kDeviceFailed);
  EXPECT_EQ(BlockRequests(3), 0) << end.Log();
  EXPECT_NE(end.reason.find(FileOf(2).filename().string()), std::string::npos) << end.reason;
  EXPECT_EQ(end.reason.find(FileOf(3).filename().string()), std::string::npos) << end.reason;
  EXPECT_FALSE(fs::exists(FileOf(2)));
}

// A long listing on a noisy line: every entry is confirmed and the run goes
// on to the files (stopped there: the files are not the point).
TEST_F(Confirmation, ALongListingOnANoisyLineIsConfirmedEntryByEntry) {
  const sim::JournalConfig config = ServedDays(120, 1);
  std::size_t flips = 0;
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    auto module = std::make_shared<sim::JournalModel>(config);
    auto relay = std::make_shared<sim::BitFlipRelay>(module, seed, 10000);
    sim::PtyDevice device(relay, kCom);
    std::atomic<bool> stop{false};
    std::vector<std::string> lines;
    ArchRunRequest r;
    r.portName = device.PortName();
    r.archiveDirectory = (work_.Path() / ("listing" + std::to_string(seed))).string();
    r.abort = &stop;
    ArchDoingClass run;
    run.Run(r, [&](const std::string& line) {
      lines.push_back(line);
      if (line.rfind("Weryfikacja plik", 0) == 0) stop = true;
    });
    std::string log;
    for (const auto& l : lines) log += l + "\n";
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(log.find("Weryfikacja plik"), std::string::npos) << log << relay->FlipLog();
    EXPECT_EQ(log.find("nie potwierdzono wiersza"), std::string::npos) << log << relay->FlipLog();
    EXPECT_EQ(log.find("Pomini"), std::string::npos) << log << relay->FlipLog();
    flips += relay->Flips().size();
  }
  // The line did flip bits of the listings.
  EXPECT_GE(flips, 3u);
}

// A listing line that differs in every read is left for the next run and
// named; the other files are archived.
TEST_F(Confirmation, AnEntryNoTwoReadsAgreeOnIsLeftAndNamed) {
  sim::JournalConfig config = ServedDays(3);
  sim::JournalModel plain(config);
  const std::string listing = plain.DirectoryReply();
  const std::string entry = sim::JournalModel::EntryLine(config.files[2], config.uniqueNumber);
  const std::size_t at = listing.find(entry);
  ASSERT_NE(at, std::string::npos);
  // Each read changes another digit of the entry's second number column.
  std::vector<std::string> listings;
  for (int read = 0; read < ArchDoingClass::kListingReads; ++read) {
    std::string l = listing;
    const std::size_t digit = l.find_last_of("0123456789", at + entry.size() - 3);
    l[digit] = static_cast<char>('0' + (l[digit] - '0' + 1 + read) % 10);
    listings.push_back(l);
  }
  config_ = config;
  module_ = std::make_shared<sim::JournalModel>(config);
  device_ = std::make_unique<sim::PtyDevice>(
      std::make_shared<archivetest::ScriptedReplies>(module_, "\x1b" "D\r", listings), kCom);
  const archivetest::RunEnd end = Run();
  EXPECT_EQ(end.result, ArchDoingClass::kDeviceFailed);
  EXPECT_NE(end.Log().find("Z0002: nie potwierdzono wiersza katalogu"), std::string::npos)
      << end.Log();
  EXPECT_EQ(BlockRequests(2), 0);
  EXPECT_EQ(testsupport::ReadFile(FileOf(1)), module_->BlockReply(1));
  EXPECT_EQ(testsupport::ReadFile(FileOf(0)), module_->BlockReply(0));
  EXPECT_FALSE(fs::exists(FileOf(2)));
}

// One flipped bit in the first status reply does not stop the run: the
// numbers are taken when two reads agree.
TEST_F(Confirmation, AStatusReplyWithOneFlippedBitDoesNotStopTheRun) {
  const sim::JournalConfig config = ServedDays(2);
  const std::string status = sim::JournalModel(config).StatusReply();
  struct Case {
    const char* name;
    std::string what;  // the flip lands on the first byte of this text
  };
  const std::vector<Case> cases = {
      {"the unique number", config.uniqueNumber},
      {"the serial number", config.serialNumber},
      {"the reply's first word", "STATUS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t at = status.find(c.what);
    ASSERT_NE(at, std::string::npos);
    fs::remove_all(archive_);
    config_ = config;
    module_ = std::make_shared<sim::JournalModel>(config);
    device_.reset();
    std::string flipped = status;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x02);
    device_ = std::make_unique<sim::PtyDevice>(
        std::make_shared<archivetest::ScriptedReplies>(module_, "\x1b" "S",
                                                       std::vector<std::string>{flipped, status}),
        kCom);
    const archivetest::RunEnd end = Run();
    EXPECT_EQ(end.result, ArchDoingClass::kSucceeded) << end.reason << "\n" << end.Log();
    ExpectComplete();
  }
}

}  // namespace
