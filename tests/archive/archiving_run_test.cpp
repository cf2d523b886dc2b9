// The archiving run against the simulated journal module, directly and
// through a printer's pass-through: what lands in the archive directory, what
// the run asks the module for, and the lines it logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "archive/Archcontrolclass.h"
#include "archive/Archdoingclass.h"
#include "archive/Archivefile.h"
#include "device/Fastcom.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "tests/fixtures/JournalFixture.h"
#include "platform/WorkDir.h"
#include "tests/archive/Simulatedrun.h"
#include "tests/fixtures/Signedday.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/sim/DlzRingDecoder.h"
#include "tests/sim/Goesquiet.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCom = 41;

// A small journal whose files pass the block checks: documents numbered on
// across the files, one signed daily report per file (the journal
// generator's days, signed as a device signs them).
sim::JournalConfig SoundJournal(int files) {
  fixtures::JournalOptions o;
  o.days = files;
  o.receiptsMin = 1;
  o.receiptsMax = 3;
  o.itemsMax = 3;
  o.endAfterSignature = true;  // days as the module serves them
  return fixtures::ToJournalConfig(fixtures::GenerateJournal(o));
}

std::string ArchiveName(const sim::JournalFile& f, const std::string& unique) {
  char b[64];
  std::snprintf(b, sizeof b, "Z%04d.%s_%s.ej", f.number, unique.c_str(), f.date.c_str());
  return b;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The block with one literal 'P' of a "PARAGON" turned into 'Q' (one bit of
// the stream): it still decodes, into "QARAGON" there and wherever a later
// copy takes those bytes. Found with the tests' own decoder.
std::string FlipParagonLiteral(const std::string& block) {
  std::string original;
  sim::RingDecode(block, original);
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i] != '\xD0') continue;  // the literal 'P'
    std::string flipped = block;
    flipped[i] = '\xD1';
    std::string text;
    if (sim::RingDecode(flipped, text) == 0 && text.size() == original.size() &&
        text.find("QARAGON") != std::string::npos)
      return flipped;
  }
  return std::string();
}

// The hand-written signed day as the module's file `number`, its printed
// signature changed in its first digit when `changed` is set.
sim::JournalFile HandWrittenFile(int number, bool changed, std::string* printed = nullptr) {
  const fixtures::SignedDaySample day = fixtures::HandWrittenSignedDay();
  std::string text = day.journal;
  const std::size_t digits = text.rfind(day.signature);
  if (changed) text[digits] = text[digits] == '0' ? '1' : '0';
  if (printed != nullptr) *printed = text.substr(digits, 40);
  sim::JournalFile f;
  f.number = number;
  f.date = "2026-03-04";
  f.first = 42;
  f.text = text;
  f.block = sim::DlzEncode(text);
  return f;
}

class ArchivingRun : public ::testing::Test {
 protected:
  // Starts the module (behind a printer when viaPrinter) with the journal.
  void Start(sim::JournalConfig config, bool viaPrinter = false) {
    config_ = config;
    module_ = std::make_shared<sim::JournalModel>(config_);
    std::shared_ptr<sim::DeviceModel> top = module_;
    if (viaPrinter) top = printer_ = std::make_shared<sim::PrinterModel>(module_);
    device_ = std::make_unique<sim::PtyDevice>(top, kCom);
    viaPrinter_ = viaPrinter;
  }

  std::int32_t RunOnce() {
    lines_.clear();
    ArchRunRequest r;
    r.portName = device_ ? device_->PortName() : "COM" + std::to_string(kCom);
    r.viaPrinter = viaPrinter_;
    r.archiveDirectory = archive_.string();
    r.abort = &abort_;
    r.onFinished = [this] { finishedAt_ = static_cast<int>(lines_.size()); };
    ArchDoingClass run;
    const auto result = run.Run(r, [this](const std::string& line) { lines_.push_back(line); });
    reason_ = run.FailureReason();
    notes_ = run.Notes();
    return result;
  }

  int BlockRequests(int number) const { return archivetest::BlockRequests(*module_, number); }
  int AllBlockRequests() const {
    int n = 0;
    for (const auto& r : module_->Requests()) n += r.rfind("block ", 0) == 0;
    return n;
  }
  bool Logged(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path FileOf(int i) const { return archive_ / ArchiveName(config_.files[static_cast<std::size_t>(i)], config_.uniqueNumber); }
  void ExpectComplete() const {
    for (std::size_t i = 0; i < config_.files.size(); ++i) {
      EXPECT_EQ(ReadAll(FileOf(static_cast<int>(i))), module_->BlockReply(config_.files[i].number))
          << "file " << i;
    }
  }
  // Only the archive files and the log folder: no temporary or stray name.
  void ExpectOnlyArchiveFiles() const {
    for (const auto& e : fs::directory_iterator(archive_)) {
      const std::string name = e.path().filename().string();
      if (name == "log") continue;
      EXPECT_TRUE(name.size() > 3 && name.substr(name.size() - 3) == ".ej") << name;
      EXPECT_EQ(name.find("_.ej"), std::string::npos) << name;
    }
  }

  platform::ScopedTimeScale fast_{10};
  testsupport::TempWorkDir work_;
  fs::path archive_ = work_.Path() / "archiwum";
  sim::JournalConfig config_;
  std::shared_ptr<sim::JournalModel> module_;
  std::shared_ptr<sim::PrinterModel> printer_;
  std::unique_ptr<sim::PtyDevice> device_;
  bool viaPrinter_ = false;
  std::atomic<bool> abort_{false};
  std::vector<std::string> lines_;
  int finishedAt_ = -1;
  std::string reason_;
  std::vector<std::string> notes_;
};

TEST_F(ArchivingRun, EmptyArchiveFillsAndSecondRunReadsNothing) {
  Start(SoundJournal(6));
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  ExpectComplete();
  ExpectOnlyArchiveFiles();
  // The empty folder is the one on disk, named as the start line names it.
  EXPECT_TRUE(Logged("Katalog jest pusty. " + archive_.string() + "/"));
  // Every file twice (the opening file 0 too, as it was missing): two reads
  // the same byte for byte.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(BlockRequests(i), 2) << i;
  // The completion callback runs before the last line, which says how it ended.
  EXPECT_EQ(finishedAt_, static_cast<int>(lines_.size()) - 1);
  EXPECT_EQ(lines_.back(), "Odczyt zako\xF1" "czy\xB3 dzia\xB3" "anie.");

  const int before = AllBlockRequests();
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded);
  EXPECT_EQ(AllBlockRequests(), before);
  EXPECT_FALSE(Logged("Zapisano plik"));
  ExpectComplete();
}

// A port another program holds: the run fails at once and says why, in the
// user's words.
TEST_F(ArchivingRun, APortAnotherProgramHoldsFailsSayingItIsBusy) {
  Start(SoundJournal(3));
  FastCom holder;
  ASSERT_TRUE(holder.Open(device_->PortName()));
  EXPECT_EQ(RunOnce(), ArchDoingClass::kPortNotOpened) << reason_;
  EXPECT_EQ(reason_, "Nie mo\xBFna otworzy\xE6 portu <" + device_->PortName() +
                         ">: port zaj\xEAty przez inny program (Device or resource busy).");
  EXPECT_EQ(AllBlockRequests(), 0);
}

TEST_F(ArchivingRun, ThroughThePrinter) {
  Start(SoundJournal(3), true);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_TRUE(Logged("Logowanie do Kopii poprzez port <"));
  ExpectComplete();
  // Into the pass-through with its framed command, and out again at the end.
  const auto commands = printer_->Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "&d"), commands.end());
  EXPECT_FALSE(printer_->InPassThrough());
}

TEST_F(ArchivingRun, CorruptFileIsReplacedAndLowerCaseNameIsFound) {
  Start(SoundJournal(4));
  fs::create_directories(archive_);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded);
  // File 2 damaged; file 3 renamed to lower case by a copy from elsewhere.
  WriteAll(FileOf(2), "garbage\x01\x02");
  std::string lower = FileOf(3).filename().string();
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  fs::rename(FileOf(3), archive_ / lower);
  const int before3 = BlockRequests(3);

  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_EQ(ReadAll(FileOf(2)), module_->BlockReply(2));
  EXPECT_EQ(BlockRequests(3), before3);
  ExpectOnlyArchiveFiles();
}

TEST_F(ArchivingRun, ShortFirstReplyIsAskedAgain) {
  auto config = SoundJournal(3);
  auto asked = std::make_shared<int>(0);
  config.jobAnswer = [asked](const sim::JobCommand& c) -> std::optional<std::string> {
    if (c.letter == 'F' && c.fields.size() == 1 && c.fields[0] == "1" && (*asked)++ == 0)
      return std::string("\x01\xFF", 2);
    return std::nullopt;
  };
  Start(config);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  // Asked again at once, then once more to confirm.
  EXPECT_EQ(BlockRequests(1), 3);
  ExpectComplete();
}

TEST_F(ArchivingRun, RestOfAStalledReplyStaysOutOfTheNextOne) {
  // The first reply to block 1 stops after a few bytes for longer than the
  // reader waits, so the run asks again; the rest still comes, after the run's
  // pause before asking but before the port has been quiet for a reader's
  // silence. Real time nearly: the margins either side are a quarter second
  // of the device's time.
  platform::ScopedTimeScale nearlyReal{1.5};
  auto config = SoundJournal(3);
  config.stallBlock = 1;
  config.stallAfter = 8;
  config.stallMs = 950;
  Start(config);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  // One clean second request and the one that confirms it, and file 1 saved
  // once: never the stray rest glued to the second reply.
  EXPECT_EQ(BlockRequests(1), 3);
  const std::string saved = "Zapisano plik: " + FileOf(1).filename().string();
  EXPECT_EQ(std::count(lines_.begin(), lines_.end(), saved), 1);
  ExpectComplete();
  ExpectOnlyArchiveFiles();
}

TEST_F(ArchivingRun, LostLinkWhileReplacingLeavesTheOldFile) {
  auto config = SoundJournal(5);
  Start(config);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded);
  const std::string damaged = "Z-damaged\x01";
  WriteAll(FileOf(3), damaged);

  // The module goes while it sends block 3: half of it, then the line is gone.
  auto cut = std::make_shared<std::atomic<bool>>(false);
  config.jobAnswer = [cut, this](const sim::JobCommand& c) -> std::optional<std::string> {
    if (c.letter == 'F' && c.fields.size() == 1 && c.fields[0] == "3") {
      cut->store(true);
      const std::string block = module_->BlockReply(3);
      return block.substr(0, block.size() / 2);
    }
    return std::nullopt;
  };
  device_.reset();
  Start(config);
  std::thread killer([&] {
    while (!cut->load()) platform::Clock::Sleep(5);
    platform::Clock::Sleep(50);
    device_.reset();
  });
  const auto started = platform::Clock::MonotonicMs();
  const auto result = RunOnce();
  killer.join();
  EXPECT_EQ(result, ArchDoingClass::kPortNotOpened) << reason_;
  EXPECT_LT(platform::Clock::MonotonicMs() - started, 30000);
  EXPECT_EQ(ReadAll(FileOf(3)), damaged);
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(ReadAll(FileOf(i)), module_->BlockReply(i)) << i;
  EXPECT_TRUE(Logged("Utracono po\xB3\xB9" "czenie"));
  ExpectOnlyArchiveFiles();
}

TEST_F(ArchivingRun, AbortDuringABlockReadStopsCleanly) {
  auto config = SoundJournal(6);
  // The module starts block 2 and then takes its time with the rest.
  auto abortedAt = std::make_shared<std::atomic<std::int64_t>>(0);
  config.jobAnswer = [this, abortedAt](const sim::JobCommand& c) -> std::optional<std::string> {
    if (c.letter == 'F' && c.fields.size() == 1 && c.fields[0] == "2") {
      // A slow clock from here on (a quarter of real time): the rest of the
      // block takes well over a minute of real time, far more than a loaded
      // machine takes to leave at the abort.
      platform::Clock::SetTimeScale(0.25);
      abortedAt->store(platform::Clock::MonotonicMs());
      abort_ = true;
    }
    return std::nullopt;
  };
  // Only block 2 comes slowly: the blocks before it come whole, so no
  // scheduling delay can stretch their pieces' pauses past the reader's
  // silence and make it ask again.
  config.pieceBytes = 16;
  config.pauseMs = 400;
  config.piecesFromBlock = 2;
  Start(config);
  EXPECT_EQ(RunOnce(), ArchDoingClass::kAborted);
  // The abort, not the end of the block, ended the run: within half the
  // time the rest of the block takes.
  const std::int64_t blockMs = static_cast<std::int64_t>(module_->BlockReply(2).size() / 16) * 400;
  EXPECT_GE(blockMs, 20000);
  EXPECT_LT(platform::Clock::MonotonicMs() - abortedAt->load(), blockMs / 2);
  EXPECT_FALSE(fs::exists(FileOf(2)));
  EXPECT_EQ(ReadAll(FileOf(1)), module_->BlockReply(1));
  EXPECT_EQ(BlockRequests(3), 0);
  EXPECT_FALSE(fs::exists(FileOf(3)));
  EXPECT_EQ(lines_.back(), "Przerwano dzia\xB3" "anie przez u\xBFytkownika.");
  ExpectOnlyArchiveFiles();
}

TEST_F(ArchivingRun, StatusAndDirectoryFaults) {
  struct Case {
    const char* what;
    std::function<void(sim::JournalConfig&)> change;
    std::string line;
    std::int32_t result;
  };
  const std::vector<Case> cases = {
      {"a 5-character serial number",
       [](sim::JournalConfig& c) { c.serialNumber = "EJ001"; },
       "EJ001 Nie mo\xBFna odczyta\xE6 numeru seryjnego", ArchDoingClass::kDeviceFailed},
      {"an empty copy",
       [](sim::JournalConfig& c) { c.files.clear(); },
       "Kopia elektroniczna jest pusta.", ArchDoingClass::kSucceeded},
      {"a Directory that never comes",
       [](sim::JournalConfig& c) { c.directoryReply = std::string(); },
       "Nie mo\xBFna odczyta\xE6 zestawu plik\xF3w", ArchDoingClass::kDeviceFailed},
  };
  for (const auto& c : cases) {
    auto config = SoundJournal(2);
    c.change(config);
    device_.reset();
    Start(config);
    EXPECT_EQ(RunOnce(), c.result) << c.what;
    EXPECT_TRUE(Logged(c.line)) << c.what;
    EXPECT_EQ(AllBlockRequests(), 0) << c.what;
    if (c.result != ArchDoingClass::kSucceeded) {
      EXPECT_EQ(reason_.find(c.line) != std::string::npos, true) << c.what;
      EXPECT_NE(lines_.back().find("z b\xB3\xEA" "dem"), std::string::npos) << c.what;
    }
  }
}

TEST_F(ArchivingRun, UnparsableLineIsSkippedAndNoStaleEntryIsFetched) {
  auto config = SoundJournal(3);
  sim::JournalModel plain(config);
  std::string listing = plain.DirectoryReply();
  // A damaged line between files 1 and 2, and one with a name that is no
  // archive name.
  const std::string entry2 = sim::JournalModel::EntryLine(config.files[2], config.uniqueNumber);
  const auto at = listing.find(entry2);
  ASSERT_NE(at, std::string::npos);
  listing.insert(at, "Z00#1.???????????? D 2026-01-02 xx                           \r\n"
                     "Z0009.../../etc/pa  D  2026-01-02      9      9  OK          \r\n");
  config.directoryReply = listing;
  Start(config);
  EXPECT_EQ(RunOnce(), ArchDoingClass::kDeviceFailed);
  EXPECT_TRUE(Logged("Pomini\xEAto nieczytelny wiersz katalogu Kopii: Z00#1"));
  EXPECT_TRUE(Logged("Pomini\xEAto nieczytelny wiersz katalogu Kopii: Z0009"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BlockRequests(i), 2) << i;
  EXPECT_EQ(BlockRequests(9), 0);
  ExpectComplete();
  ExpectOnlyArchiveFiles();
}

TEST_F(ArchivingRun, SoundClosingFileIsKept) {
  auto config = SoundJournal(3);
  sim::JournalFile closing;
  closing.number = 3;
  closing.kind = 'C';
  closing.date = "2026-02-01";
  closing.first = 3;
  closing.block = "ZAMKNI\x98" "CIE KOPII ELEKTRONICZNEJ\r\n" + std::string(150, '=') + "\r\n\x1A";
  config.files.push_back(closing);
  Start(config);
  // It carries no signature: taken when two reads are the same, and kept as
  // it is every time after, when one read of the module gives its bytes.
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_EQ(BlockRequests(3), 2);
  EXPECT_EQ(ReadAll(FileOf(3)), module_->BlockReply(3));
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_EQ(BlockRequests(3), 3);
  EXPECT_FALSE(Logged("Zapisano plik"));
  EXPECT_EQ(ReadAll(FileOf(3)), module_->BlockReply(3));
}

TEST_F(ArchivingRun, UnsoundBlockIsNeverWritten) {
  // The module keeps sending a damaged block 1: nothing is written for it,
  // the log says why, the run says the file was left, the next run asks
  // again.
  auto config = SoundJournal(3);
  std::string longLine;  // too long for a printed line, and not compressible
  for (unsigned v = 7; longLine.size() < 120; v = v * 1103515245u + 12345u)
    longLine += static_cast<char>('a' + (v >> 16) % 26);
  config.jobAnswer = [longLine](const sim::JobCommand& c) -> std::optional<std::string> {
    if (c.letter == 'F' && c.fields.size() == 1 && c.fields[0] == "1")
      return sim::DlzEncode(longLine + "\r");
    return std::nullopt;
  };
  Start(config);
  EXPECT_EQ(RunOnce(), ArchDoingClass::kDeviceFailed);
  EXPECT_EQ(BlockRequests(1), ArchDoingClass::kMaxReads);
  EXPECT_FALSE(fs::exists(FileOf(1)));
  EXPECT_TRUE(Logged(FileOf(1).filename().string() + " odczytany z b\xB3\xEA" "dem (kod kontroli 6)"));
  EXPECT_FALSE(Logged("Zapisano plik: " + FileOf(1).filename().string()));
  EXPECT_NE(reason_.find(FileOf(1).filename().string()), std::string::npos);
  EXPECT_EQ(ReadAll(FileOf(2)), module_->BlockReply(2));
  ExpectOnlyArchiveFiles();
  EXPECT_EQ(RunOnce(), ArchDoingClass::kDeviceFailed);
  EXPECT_EQ(BlockRequests(1), 2 * ArchDoingClass::kMaxReads);
}

// The opening file and the closing printout are plain text; everything else
// is compressed. A line that mixes noise into the module's replies leaves no
// wrong file behind (what it could not read stays missing), and a clean run
// afterwards completes the archive byte for byte. A wrong opening or closing
// file already on disk (left by an older version) is found and replaced.
TEST_F(ArchivingRun, NoisyLineLeavesNothingWrongAndACleanRunCompletes) {
  const std::string opening = "KOPIA ELEKTRONICZNA\r\nOTWARCIE KOPII NR: 000001\r\n2026-01-01\r\x1A";
  ASSERT_EQ(opening.size(), 60u);  // 61 bytes as sent, with the end byte
  auto config = SoundJournal(5);
  config.files[0].block = opening;
  sim::JournalFile closing;
  closing.number = 5;
  closing.kind = 'C';
  closing.date = config.files[4].date;
  closing.first = 5;
  closing.block = "ZAMKNI\x98" "CIE KOPII ELEKTRONICZNEJ\r\n" + std::string(40, '-') +
                  "\r\nDATA I CZAS ZAMKNI\x90" "CIA:\r\n26-01-05 21:30\r\n" +
                  std::string(40, '0') + "\r\n\x1A";
  config.files.push_back(closing);
  config.noiseEvery = 20;
  config.noiseBytes = 8;

  struct Case {
    const char* name;
    bool wrongFilesOnDisk;
  };
  for (const Case c : {Case{"noisy run first", false}, Case{"wrong files left by an older run", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(archive_);
    Start(config);
    if (c.wrongFilesOnDisk) {
      // What a noisy run of an older version left: noise under the final names.
      fs::create_directories(archive_);
      std::string noise;
      for (unsigned v = 3; noise.size() < 4605; v = v * 1103515245u + 12345u)
        noise += static_cast<char>((v >> 16) % 255);
      WriteAll(FileOf(0), noise);
      WriteAll(FileOf(5), closing.block + noise.substr(0, 7));
    } else {
      EXPECT_NE(RunOnce(), ArchDoingClass::kSucceeded);
      EXPECT_NE(reason_.find("Nie zarchiwizowano"), std::string::npos) << reason_;
      int kept = 0;
      for (std::size_t i = 0; i < config.files.size(); ++i) {
        if (!fs::exists(FileOf(static_cast<int>(i)))) continue;
        ++kept;
        EXPECT_EQ(ReadAll(FileOf(static_cast<int>(i))), module_->BlockReply(config.files[i].number))
            << "file " << i;
      }
      EXPECT_LT(kept, static_cast<int>(config.files.size()));
      EXPECT_TRUE(Logged("odczytany z b\xB3\xEA" "dem (kod kontroli "));
    }
    module_->SetNoise(0);
    ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
    ExpectComplete();
    ExpectOnlyArchiveFiles();
    // Complete and sound: the next run reads only the two files without a
    // signature, once each, to find them the same as on disk, and writes
    // nothing.
    const int before = AllBlockRequests();
    const int unsigned0 = BlockRequests(0), unsigned5 = BlockRequests(5);
    ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
    EXPECT_EQ(AllBlockRequests(), before + 2);
    EXPECT_EQ(BlockRequests(0), unsigned0 + 1);
    EXPECT_EQ(BlockRequests(5), unsigned5 + 1);
    EXPECT_FALSE(Logged("Zapisano plik"));
  }
}

// A file named like an archive file but larger than any journal file is not
// read and is replaced by the module's file: a sparse file of 3 GB, and
// plain text (sound whatever its length) one byte over a lowered bound.
TEST_F(ArchivingRun, HugeFileUnderAnArchiveNameIsReplaced) {
  Start(SoundJournal(3));
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  const std::string good = ReadAll(FileOf(1));
  std::int64_t largest = 0;
  for (int i = 0; i < 3; ++i) largest = std::max<std::int64_t>(largest, fs::file_size(FileOf(i)));
  std::string text;
  while (static_cast<std::int64_t>(text.size()) <= largest) text += "PARAGON FISKALNY\r\n";
  text.resize(static_cast<std::size_t>(largest) + 1);
  ASSERT_TRUE(ArchControlClass::IsPlainText(text));
  struct Case {
    const char* name;
    std::int64_t limit;  // 0: the program's own
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"sparse 3 GB", 0, [](const fs::path& p) { fs::resize_file(p, std::uintmax_t{3} << 30); }},
      {"plain text over a lowered bound", largest, [&](const fs::path& p) { WriteAll(p, text); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetArchiveFileLimit(c.limit);
    c.make(FileOf(1));
    const int before = BlockRequests(1);
    ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
    EXPECT_EQ(BlockRequests(1), before + 2);
    EXPECT_EQ(ReadAll(FileOf(1)), good);
  }
  SetArchiveFileLimit(0);
}
// Wrong files under the module's names, each of which passes the block
// checks: one clean run leaves every file equal to the module's.
TEST_F(ArchivingRun, WrongFilesUnderTheModulesNamesAreReplaced) {
  fixtures::JournalOptions o;
  o.days = 4;
  o.receiptsMin = 1;
  o.receiptsMax = 3;
  o.closing = true;
  const sim::JournalConfig config = fixtures::ToJournalConfig(fixtures::GenerateJournal(o));
  Start(config);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  ExpectComplete();
  const std::string flipped = FlipParagonLiteral(module_->BlockReply(3));
  ASSERT_FALSE(flipped.empty());
  struct Case {
    const char* name;
    int file;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"one byte 'x' under a day's name", 1, "x"},
      {"another day's bytes under a day's name", 2, module_->BlockReply(1)},
      {"a changed literal that still decodes, left by an older version", 3, flipped},
      {"a short plain text under the opening file's name", 0, "KOPIA\r\n"},
      {"a short plain text under the closing file's name", 4, "ZAMKNI\x98" "CIE\r\n\x1A\xFF"},
      {"another day's bytes under the closing file's name", 4, module_->BlockReply(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchControlClass checker;
    ASSERT_EQ(checker.CheckBlock(c.bytes) == ArchControlClass::kSound ||
                  ArchControlClass::IsPlainText(c.bytes),
              true);
    WriteAll(FileOf(c.file), c.bytes);
    ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
    ExpectComplete();
    ExpectOnlyArchiveFiles();
    EXPECT_TRUE(Logged("Zapisano plik: " + FileOf(c.file).filename().string()));
  }
}

// A block whose literal changed on the line so that it still decodes passes
// every block check; no second read brings it again, so the run keeps only
// the module's day (two reads alike), and no line calls the first read
// unsaved before the file's outcome.
TEST_F(ArchivingRun, AChangedLiteralThatDecodesIsCaughtByTheSignature) {
  auto config = SoundJournal(3);
  const std::string flipped = FlipParagonLiteral(sim::JournalModel(config).BlockReply(1));
  ASSERT_FALSE(flipped.empty());
  ArchControlClass checker;
  ASSERT_EQ(checker.CheckBlock(flipped), ArchControlClass::kSound);
  archivetest::AnswerFirstRequestWith(config, 1, flipped);
  Start(config);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_EQ(BlockRequests(1), 3);
  ExpectComplete();
  EXPECT_FALSE(Logged("nie zapisano"));
  EXPECT_TRUE(notes_.empty());
}

// A request changed on the way asks for another file: the module answers
// with another day, sound and signed. Its signature verifies, but it is not
// the day the Directory lists under the name, so it is never kept as that
// file.
TEST_F(ArchivingRun, AnotherSoundDayAnsweredForAFileIsNotTakenForIt) {
  auto config = SoundJournal(3);
  const std::string other = sim::JournalModel(config).BlockReply(2);
  archivetest::AnswerFirstRequestWith(config, 1, other);
  Start(config);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_EQ(BlockRequests(1), 3);
  ExpectComplete();
  ExpectOnlyArchiveFiles();
}

// A day the journal generator did not write: the hand-written signed day,
// served as a block, is taken from two equal reads, and a later run takes
// it from disk without asking the module: its signature and the device's
// layout settle every byte of it.
TEST_F(ArchivingRun, AHandWrittenSignedDayStaysOnDiskWithoutARead) {
  auto config = SoundJournal(2);
  config.files.push_back(HandWrittenFile(2, false));
  Start(config);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_EQ(BlockRequests(2), 2);
  ExpectComplete();
  EXPECT_TRUE(notes_.empty());
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_EQ(BlockRequests(2), 2);
}

// The module holds a day whose printed signature does not match its data:
// two reads the same byte for byte keep it; the run says so once, with both
// signatures, and succeeds.
TEST_F(ArchivingRun, ADayWhoseSignatureDiffersIsKeptAndReported) {
  auto config = SoundJournal(2);
  std::string printed;
  config.files.push_back(HandWrittenFile(2, true, &printed));
  const std::string computed = fixtures::HandWrittenSignedDay().signature;
  ASSERT_NE(printed, computed);
  Start(config);
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  EXPECT_EQ(BlockRequests(2), 2);
  ExpectComplete();
  const std::string name = FileOf(2).filename().string();
  std::vector<std::string> said;
  for (const auto& l : lines_)
    if (l.find(printed) != std::string::npos && l.find(computed) != std::string::npos) said.push_back(l);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(name), std::string::npos);
  EXPECT_EQ(notes_, said);
  EXPECT_TRUE(reason_.empty());
}

// A Directory entry is taken only when two reads give its line alike: a
// changed digit in one read never names a file; an entry no two reads agree
// on is left and named, and the run fails.
TEST_F(ArchivingRun, TheDirectoryIsTakenOnlyWhenTwoReadsAgree) {
  const sim::JournalConfig config = SoundJournal(3);
  const std::string listing = sim::JournalModel(config).DirectoryReply();
  const std::string entry = sim::JournalModel::EntryLine(config.files[2], config.uniqueNumber);
  const auto changed = [&](const std::string& from, const std::string& to) {
    std::string line = entry;
    line.replace(line.find(from), from.size(), to);
    std::string l = listing;
    l.replace(l.find(entry), entry.size(), line);
    return l;
  };
  const std::string otherUnique = changed("7890", "7891");
  const std::string otherFile = changed("Z0002", "Z0006");
  const std::string otherDate = changed(config.files[2].date, "2026-12-31");
  struct Case {
    const char* name;
    std::vector<std::string> listings;
    bool agrees;
  };
  const std::vector<Case> cases = {
      {"another unique number in the first read", {otherUnique, listing}, true},
      {"another file number in the first read", {otherFile, listing}, true},
      {"another date in the second read", {listing, otherDate, listing}, true},
      {"no two reads alike", {otherUnique, otherFile, otherDate, changed(config.files[2].date, "2026-12-30")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(archive_);
    device_.reset();
    config_ = config;
    module_ = std::make_shared<sim::JournalModel>(config_);
    device_ = std::make_unique<sim::PtyDevice>(std::make_shared<archivetest::ScriptedReplies>(module_, "\x1b" "D\r", c.listings),
                                               kCom);
    const auto result = RunOnce();
    if (c.agrees) {
      ASSERT_EQ(result, ArchDoingClass::kSucceeded) << reason_;
      ExpectComplete();
    } else {
      EXPECT_EQ(result, ArchDoingClass::kDeviceFailed);
      const std::string line = "Z0002: nie potwierdzono wiersza katalogu";
      EXPECT_TRUE(Logged(line));
      EXPECT_NE(reason_.find(line), std::string::npos) << reason_;
      // The other entries agree in every read: their files are archived.
      EXPECT_EQ(BlockRequests(2), 0);
      EXPECT_EQ(ReadAll(FileOf(1)), module_->BlockReply(1));
    }
    // Only names the module lists.
    for (const auto& e : fs::directory_iterator(archive_)) {
      const std::string name = e.path().filename().string();
      if (name == "log") continue;
      bool listed = false;
      for (int i = 0; i < 3; ++i) listed = listed || FileOf(i).filename() == name;
      EXPECT_TRUE(listed) << name;
    }
  }
}

// A file whose reads never agree is not confirmed after the bound of reads:
// it stays missing (a wrong file under its name stays as it was, never
// deleted), the run names it and fails, and the next run reads it again.
TEST_F(ArchivingRun, AFileThatCannotBeConfirmedStaysMissing) {
  auto config = SoundJournal(2);
  sim::JournalFile closing;
  closing.number = 2;
  closing.kind = 'C';
  closing.date = config.files[1].date;
  closing.first = 2;
  closing.block = "ZAMKNI\x98" "CIE KOPII\r\n\x1A";
  config.files.push_back(closing);
  auto asked = std::make_shared<int>(0);
  config.jobAnswer = [asked](const sim::JobCommand& c) -> std::optional<std::string> {
    if (c.letter == 'F' && c.fields.size() == 1 && c.fields[0] == "2")
      return "ZAMKNI\x98" "CIE KOPII ELEKTRONICZNEJ NR " + std::to_string((*asked)++) +
             "\r\n\x1A\xFF";
    return std::nullopt;
  };
  Start(config);
  const std::string name = FileOf(2).filename().string();
  for (const bool wrongOnDisk : {false, true}) {
    SCOPED_TRACE(wrongOnDisk ? "a wrong file on disk" : "missing");
    if (wrongOnDisk) WriteAll(FileOf(2), "x");
    const int before = BlockRequests(2);
    EXPECT_EQ(RunOnce(), ArchDoingClass::kDeviceFailed);
    EXPECT_EQ(BlockRequests(2), before + ArchDoingClass::kMaxReads);
    EXPECT_TRUE(Logged(name + (wrongOnDisk ? ": nie potwierdzono w 6 odczytach"
                                           : " nie zosta\xB3 potwierdzony w 6 odczytach")));
    EXPECT_NE(reason_.find(name), std::string::npos) << reason_;
    if (wrongOnDisk) {
      EXPECT_EQ(ReadAll(FileOf(2)), "x");
    } else {
      EXPECT_FALSE(fs::exists(FileOf(2)));
    }
    ExpectOnlyArchiveFiles();
  }
}

// After the first "No space left on device" the run reads no more blocks,
// says so once and fails; a later run with room completes the archive.
TEST_F(ArchivingRun, AFullDiskStopsTheReads) {
  Start(SoundJournal(5));
  const fs::path full = FileOf(2).filename();
  platform::SetReplaceFileFault(
      [full](const fs::path& p) { return p.filename() == full ? ENOSPC : 0; });
  const auto result = RunOnce();
  platform::SetReplaceFileFault({});
  EXPECT_EQ(result, ArchDoingClass::kWriteFailed);
  for (int i : {0, 1}) EXPECT_EQ(ReadAll(FileOf(i)), module_->BlockReply(i)) << i;
  EXPECT_FALSE(fs::exists(FileOf(2)));
  EXPECT_EQ(BlockRequests(3) + BlockRequests(4), 0);
  const std::string line = "Brak miejsca na dysku: nie zapisano " + full.string();
  // One line says so (the end line repeats it as the run's reason).
  EXPECT_EQ(std::count_if(lines_.begin(), lines_.end(),
                          [&](const std::string& l) { return l.rfind(line, 0) == 0; }),
            1);
  EXPECT_EQ(reason_.rfind(line, 0), 0u) << reason_;
  ExpectOnlyArchiveFiles();
  ASSERT_EQ(RunOnce(), ArchDoingClass::kSucceeded) << reason_;
  ExpectComplete();
}

TEST_F(ArchivingRun, ArchiveDirectoryThatCannotBeMade) {
  Start(SoundJournal(2));
  WriteAll(archive_, "a file where the folder should be");
  EXPECT_EQ(RunOnce(), ArchDoingClass::kWriteFailed);
  EXPECT_NE(reason_.find("archiwum"), std::string::npos);
  EXPECT_EQ(AllBlockRequests(), 0);
}

// A job without an archive directory fails and leaves no log behind in the
// directory the program runs in.
TEST_F(ArchivingRun, JobWithoutAnArchiveDirectoryWritesNoLog) {
  Start(SoundJournal(2));
  const fs::path before = fs::current_path();
  const fs::path here = work_.Path() / "cwd";
  fs::create_directories(here);
  fs::current_path(here);
  PrinterRDORepType job;
  job.SetPortName(device_->PortName());
  job.busy = true;
  RunArchivingJob(&job);
  fs::current_path(before);
  EXPECT_EQ(job.result, ArchDoingClass::kWriteFailed);
  EXPECT_TRUE(fs::is_empty(here));
  EXPECT_EQ(AllBlockRequests(), 0);
}

// The whole job: the job record's fields and the log file.
TEST_F(ArchivingRun, JobWritesItsLogInOrder) {
  Start(SoundJournal(2));
  PrinterRDORepType job;
  job.SetPortName(device_->PortName());
  job.archiveDirectory = archive_.string();
  bool busyInCallback = false;
  job.onFinished = [&](PrinterRDORepType* j) { busyInCallback = j->busy; };
  job.busy = true;
  RunArchivingJob(&job);
  EXPECT_EQ(job.result, ArchDoingClass::kSucceeded);
  EXPECT_EQ(job.workerKind, 4);
  EXPECT_TRUE(busyInCallback);
  EXPECT_FALSE(job.busy);
  EXPECT_TRUE(job.abort);
  EXPECT_EQ(LastArchivingOutcome().result, ArchDoingClass::kSucceeded);

  const std::string log = ReadAll(ArchiveLogPath(job.archiveDirectory));
  const std::vector<std::string> order = {
      "> Rozpocz\xEA" "cie odczytu z <",
      "> Odczyt katalogu w Kopii Elektronicznej.\r\n",
      "> Katalog jest pusty. " + archive_.string() + "/\r\n",
      "> Weryfikacja plik\xF3w na dysku i odczyt brakuj\xB9" "cych.\r\n",
      "> Zapisano plik: Z0000.",
      "> Zapisano plik: Z0001.",
      "> Odczyt zako\xF1" "czy\xB3 dzia\xB3" "anie.\r\n",
  };
  std::size_t at = 0;
  for (const auto& piece : order) {
    const auto found = log.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + piece.size();
  }
  EXPECT_EQ(log.substr(4, 1), ".");  // "YYYY.MM.DD hh:mm:ss.mmm> "
}

// A run that runs out of memory ends like any failed run: the completion
// call, the reason in its outcome and its last log line, nothing written.
TEST_F(ArchivingRun, OutOfMemoryEndsTheRunWithItsReason) {
  Start(SoundJournal(3));
  ArchRunRequest r;
  r.portName = device_->PortName();
  r.archiveDirectory = archive_.string();
  r.abort = &abort_;
  bool finished = false;
  r.onFinished = [&] { finished = true; };
  ArchDoingClass run;
  const auto result = run.Run(
      r, [this](const std::string& line) { lines_.push_back(line); },
      [](int) { throw std::bad_alloc(); });
  EXPECT_EQ(result, ArchDoingClass::kDeviceFailed);
  EXPECT_TRUE(finished);
  EXPECT_EQ(run.FailureReason(), kJobOutOfMemory);
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back(), std::string("Odczyt zako\xF1" "czy\xB3 dzia\xB3" "anie z b\xB3\xEA" "dem: ") +
                               kJobOutOfMemory);
  EXPECT_EQ(AllBlockRequests(), 0);
}

}  // namespace

namespace {

// The module goes away while the run waits for its status or its
// directory: the run ends at once saying so, not later with a complaint
// about the answer, and nothing is written.
TEST_F(ArchivingRun, ModuleGoneBeforeTheBlocksEndsTheRunSayingSo) {
  struct Case {
    const char* step;
    const char* request;
  };
  const Case cases[] = {{"status", "\x1bS"}, {"directory", "\x1b" "D"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    config_ = SoundJournal(3);
    module_ = std::make_shared<sim::JournalModel>(config_);
    auto quiet = std::make_shared<sim::GoesQuietModel>(module_, c.request);
    quiet->Arm();
    device_ = std::make_unique<sim::PtyDevice>(quiet, kCom);
    std::thread killer([&] {
      const auto until = platform::Clock::MonotonicMs() + 600000;
      while (!quiet->Quiet() && platform::Clock::MonotonicMs() < until) platform::Clock::Sleep(5);
      platform::Clock::Sleep(50);
      device_.reset();
    });
    const auto result = RunOnce();
    killer.join();
    EXPECT_EQ(result, ArchDoingClass::kPortNotOpened) << reason_;
    EXPECT_EQ(reason_, "Utracono po\xB3\xB9" "czenie z Kopi\xB9 Elektroniczn\xB9.");
    EXPECT_TRUE(Logged("Utracono po\xB3\xB9" "czenie"));
    EXPECT_FALSE(Logged("numeru seryjnego"));
    EXPECT_EQ(AllBlockRequests(), 0);
  }
}

}  // namespace
