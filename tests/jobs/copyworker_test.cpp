// The electronic-copy worker against the simulated journal module, reached
// directly and through a fiscal printer in journal pass-through.
#include "jobs/Copyworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/Charbuf.h"
#include "device/Helpers.h"
#include "device/Ibuffer.h"
#include "jobs/Fiscalbiblio.h"
#include "platform/Clock.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace {

const std::string kEsc = "\x1B";

// Everything the device model sends, kept beside the line.
class TapModel : public sim::DeviceModel {
 public:
  explicit TapModel(std::shared_ptr<sim::DeviceModel> inner) : inner_(std::move(inner)) {}
  void OnReceive(std::string_view bytes, sim::Line& line) override {
    Tap tap(line, *this);
    inner_->OnReceive(bytes, tap);
  }
  void OnIdle(sim::Line& line) override {
    Tap tap(line, *this);
    inner_->OnIdle(tap);
  }
  std::string Sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    sent_.clear();
  }

 private:
  class Tap : public sim::Line {
   public:
    Tap(sim::Line& line, TapModel& owner) : line_(line), owner_(owner) {}
    void Write(std::string_view bytes) override {
      {
        std::lock_guard lock(owner_.mutex_);
        owner_.sent_.append(bytes);
      }
      line_.Write(bytes);
    }
    void Pause(int ms) override { line_.Pause(ms); }

   private:
    sim::Line& line_;
    TapModel& owner_;
  };
  std::shared_ptr<sim::DeviceModel> inner_;
  std::mutex mutex_;
  std::string sent_;
};

// A line as compared: blanks runs as one blank, no blanks at the ends; the
// logo ("PL" where the paper shows the mark) as blanks.
std::string Normal(std::string line) {
  if (line.compare(0, 12, std::string(10, ' ') + "PL") == 0) line.replace(10, 2, "  ");
  std::string out;
  for (char c : line) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> NormalLines(const std::string& crlfText) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < crlfText.size()) {
    std::size_t end = crlfText.find("\r\n", from);
    if (end == std::string::npos) end = crlfText.size();
    out.push_back(Normal(crlfText.substr(from, end - from)));
    from = end + 2;
  }
  return out;
}

std::vector<std::string> Shown(RecordingWindow& w) {
  std::vector<std::string> out;
  for (const auto& r : w.Rows()) out.push_back(Normal(UnicodeTextToCp1250(r)));
  return out;
}

// One document of the generated journal as display lines, with the file
// (day) it is in.
struct Doc {
  int file = 0;
  std::vector<std::string> lines;
  int Number() const {
    // The line after the NIP line ends with the printout number.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].rfind("NIP ", 0) == 0)
        return std::atoi(lines[i + 1].substr(lines[i + 1].rfind(' ') + 1).c_str());
    }
    return -1;
  }
  std::string Title() const {
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
      if (lines[i].rfind("NIP ", 0) == 0) return lines[i + 2];
    }
    return {};
  }
  bool Has(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  bool Receipt() const { return Has("PARAGON FISKALNY"); }
  bool Sale() const { return Receipt() || Title().rfind("FAKTURA", 0) == 0; }
  bool SoldIn(char letter) const {
    for (const auto& l : lines) {
      if (l.size() > 2 && l[l.size() - 2] == ' ' && l.back() == letter &&
          l.find(" x") != std::string::npos)
        return true;
    }
    return false;
  }
};

const char* const kShop = "SKLEP SPO\xAFYWCZY";

std::vector<Doc> Docs(const fixtures::GeneratedJournal& j) {
  std::vector<Doc> out;
  for (const auto& day : j.days) {
    for (const auto& line : NormalLines(day.display)) {
      if (line == kShop) out.push_back(Doc{day.index, {}});
      if (!out.empty()) out.back().lines.push_back(line);
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::vector<Doc>& docs,
                               const std::function<bool(const Doc&)>& pick) {
  std::vector<std::string> out;
  for (const auto& d : docs) {
    if (pick(d)) out.insert(out.end(), d.lines.begin(), d.lines.end());
  }
  return out;
}

std::string Six(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", n);
  return text;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out = NormalLines(text);
  return out;
}

class CopyWorkerTest : public ::testing::TestWithParam<bool> {
 protected:
  CopyWorkerTest() : scale_(10) {
    fixtures::JournalOptions o;
    o.days = 4;
    o.invoiceEvery = 2;
    journal_ = fixtures::GenerateJournal(o);
    job_.owner = window_.get();
    job_.uniqueNumber = "ABC1234567890";
    job_.copyNumber = "0001";
    job_.outputDirectory = (dir_.Path() / "wyniki").string() + "/";
    job_.outputName = "kopia.txt";
    job_.outputLimit = 20000000;
  }
  bool ViaPrinter() const { return GetParam(); }

  // The directory listing asked of a module that takes the request and never
  // answers, not even ENQ; the worker runs on the thread returned.
  std::thread ListingFromASilentModule(std::atomic<bool>& done) {
    auto config = fixtures::ToJournalConfig(journal_);
    config.answerEnq = false;
    config.jobAnswer = [](const sim::JobCommand&) { return std::optional<std::string>(""); };
    Start(config);
    job_.operation = 2;
    device_->ClearReceived();
    return std::thread([this, &done] {
      CopyWorker(&job_);
      done = true;
    });
  }

  // The module holding the journal, on its own port or behind the printer.
  void Start(const sim::JournalConfig& config) {
    module_ = std::make_shared<sim::JournalModel>(config);
    std::shared_ptr<sim::DeviceModel> front = module_;
    if (ViaPrinter()) {
      printer_ = std::make_shared<sim::PrinterModel>(module_);
      front = printer_;
    }
    tap_ = std::make_shared<TapModel>(front);
    device_ = std::make_unique<sim::PtyDevice>(tap_, 12);
    if (ViaPrinter()) {
      EXPECT_TRUE(sim::EnterJournalPassThrough(device_->PortName()));
    }
    job_.SetPortName(device_->PortName());
  }

  // Runs one job; returns what the program wrote to the line.
  std::string Run() {
    device_->ClearReceived();
    tap_->Clear();
    window_ = std::make_unique<RecordingWindow>();
    job_.owner = window_.get();
    job_.abort = false;
    CopyWorker(&job_);
    return device_->Received();
  }

  testsupport::TempWorkDir dir_;
  platform::ScopedTimeScale scale_;
  fixtures::GeneratedJournal journal_;
  std::shared_ptr<sim::JournalModel> module_;
  std::shared_ptr<sim::PrinterModel> printer_;
  std::shared_ptr<TapModel> tap_;
  std::unique_ptr<sim::PtyDevice> device_;
  std::unique_ptr<RecordingWindow> window_ = std::make_unique<RecordingWindow>();
  PrinterRDORepType job_;
};

TEST_P(CopyWorkerTest, EveryReadingAndSearchSendsItsCommandShowsItsLinesAndWritesItsFile) {
  Start(fixtures::ToJournalConfig(journal_));
  const std::vector<Doc> docs = Docs(journal_);
  const std::string chleb = "Chleb \xBFytni";  // ż
  std::string chlebMazovia = fixtures::ToDeviceLetters(chleb);
  {
    iBuffer b(chleb.c_str());
    b.Cp1250ToMazovia();
    chlebMazovia = b.ToString();
  }
  ASSERT_NE(chlebMazovia, chleb);
  const int number = docs[5].Number();
  ASSERT_GT(number, 0);
  // A document and a receipt of the files searched in ranges.
  int inRange = -1, sale = -1;
  for (const auto& d : docs) {
    if (d.file == 2 && inRange < 0) inRange = d.Number();
    if (d.file == 1 && d.Sale() && sale < 0) sale = d.Number();
  }
  ASSERT_GT(inRange, 0);
  ASSERT_GT(sale, 0);
  const auto all = [](const Doc&) { return true; };
  const auto inFiles = [](const Doc& d) { return d.file >= 1 && d.file <= 2; };

  struct Case {
    int op;
    std::function<void(PrinterRDORepType&)> request;
    std::string wire;
    std::string suffix;
    // The lines shown; empty: the module's own text (listing, status).
    std::function<bool(const Doc&)> pick;
    bool userFile = true;
  };
  const Case cases[] = {
      {1, {}, kEsc + "0;3A", "Calosc.txt", all},
      {2, {}, kEsc + "0;3D", "Spis.txt", {}},
      {3,
       [](PrinterRDORepType& j) {
         j.firstReport = 2;
         j.lastReport = 3;
       },
       kEsc + "0;3;2;0;2;3O", "Pliki_z_zakresu_2026-11-03_2026-11-04.txt", inFiles},
      {4, [&](PrinterRDORepType& j) { j.documentNumber = number; },
       kEsc + "0;3;0;" + Six(number) + "L", "Dokument_" + std::to_string(number) + ".txt",
       [&](const Doc& d) { return d.Number() == number; }},
      {5, [&](PrinterRDORepType& j) { j.documentNumber = inRange; },
       kEsc + "0;3;2;" + Six(inRange) + ";1;2L",
       "Dokument_" + std::to_string(inRange) + "_2026-11-03_2026-11-04.txt",
       [&](const Doc& d) { return inFiles(d) && d.Number() == inRange; }},
      {6, [&](PrinterRDORepType& j) { j.documentNumber = sale; },
       kEsc + "0;3;2;" + Six(sale) + ";1;2P",
       "Paragon_" + std::to_string(sale) + "_2026-11-03_2026-11-04.txt",
       [&](const Doc& d) { return inFiles(d) && d.Sale() && d.Number() == sale; }},
      {7, [](PrinterRDORepType& j) { j.firstFile = 2; }, kEsc + "0;3;2F\r",
       "_Raport_2026-11-03.txt", [](const Doc& d) { return d.file == 2; }, false},
      {8, {}, kEsc + "0;3S\r", "_Status.txt", {}},
      {9, [&](PrinterRDORepType& j) { j.SetName(chleb); }, kEsc + "0;3;0;2N" + chlebMazovia + "\r",
       "Nazwa_Chleb \xC5\xBCytni.txt", [&](const Doc& d) { return d.Receipt() && d.Has(chleb); }},
      {10, [&](PrinterRDORepType& j) { j.SetName(chleb); },
       kEsc + "0;3;2;2;1;2N" + chlebMazovia + "\r", "Nazwa_0_2026-11-03_2026-11-04.txt",
       [&](const Doc& d) { return inFiles(d) && d.Receipt() && d.Has(chleb); }},
      {11, [](PrinterRDORepType& j) { j.vatLetter = 'B'; }, kEsc + "0;3;0;2VB\r", "VAT_.txt",
       [](const Doc& d) { return d.Sale() && d.SoldIn('B'); }},
      {12, [](PrinterRDORepType& j) { j.vatLetter = 'C'; }, kEsc + "0;3;2;2;1;2VC\r",
       "Nazwa__2026-11-03_2026-11-04.txt",
       [&](const Doc& d) { return inFiles(d) && d.Sale() && d.SoldIn('C'); }},
      {13, [](PrinterRDORepType& j) { j.SetName("FAKTURA"); }, kEsc + "0;3;0;2TFAKTURA\r",
       "Tytu\xC5\x82_FAKTURA.txt", [](const Doc& d) { return d.Title().find("FAKTURA") == 0; }},
      {14,
       [](PrinterRDORepType& j) {
         j.SetName(
             "ZEROWANIE PAMI\xCA"
             "CI");
       },
       kEsc + "0;3;2;2;1;2TZEROWANIE PAMI\x90"
              "CI\r",
       "Tytu\xC5\x82_ZEROWANIE PAMI\xC4\x98"
       "CI_2026-11-03_2026-11-04.txt",
       [&](const Doc& d) { return inFiles(d) && d.Title().find("ZEROWANIE") == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("operation " + std::to_string(c.op));
    for (bool toFile : {false, true}) {
      job_.operation = c.op;
      job_.nameFormat = 2;
      job_.name.clear();
      job_.documentNumber = 0;
      job_.rangeFrom = "2026-11-03";
      job_.rangeTo = "2026-11-04";
      job_.firstFile = 1;
      job_.lastFile = 2;
      job_.toFile = toFile;
      if (c.request) c.request(job_);
      // An earlier result under the same name.
      const auto file = dir_.Path() / "wyniki" / "kopia.txt";
      const std::string earlier = "wynik poprzedniego zadania\r\n";
      std::filesystem::create_directories(file.parent_path());
      fixtures::WriteFile(file.string(), earlier);
      const std::string wire = Run();
      ASSERT_EQ(job_.result, 1);
      EXPECT_EQ(wire, c.wire);
      EXPECT_EQ(job_.outputPath.rfind("EJ_", 0), 0u);
      EXPECT_EQ(job_.outputPath.substr(job_.outputPath.size() - c.suffix.size()), c.suffix)
          << job_.outputPath;
      EXPECT_NE(job_.outputPath.find("_0001_ABC1234567890_"), std::string::npos);
      const std::string sent = tap_->Sent();
      if (toFile && c.userFile) {
        // The file holds this answer byte for byte and nothing before it; the
        // list shows no text.
        EXPECT_EQ(testsupport::ReadFile(file), sent);
        EXPECT_TRUE(window_->Rows().empty());
        continue;
      }
      EXPECT_EQ(testsupport::ReadFile(file), earlier);
      std::vector<std::string> expected;
      if (c.pick) {
        expected = Lines(docs, c.pick);
      } else {
        std::string text = sent.substr(0, sent.find('\x1A'));
        expected = Split(text);
        if (!expected.empty() && expected.back().empty()) expected.pop_back();
      }
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(Shown(*window_), expected);
      if (c.op == 7) {
        // The file read is kept in the line store too.
        ASSERT_EQ(GlobalCharBuf().Count(), static_cast<int>(expected.size()));
        EXPECT_EQ(Normal(GlobalCharBuf().Line(0)), kShop);
      }
    }
  }
}

TEST_P(CopyWorkerTest, ASilentModuleIsRemindedEveryPeriodUntilAbortThenCancelled) {
  // Asked into a file an earlier job wrote: the abort leaves none behind.
  const auto file = dir_.Path() / "wyniki" / "kopia.txt";
  std::filesystem::create_directories(file.parent_path());
  fixtures::WriteFile(file.string(), "wynik poprzedniego zadania\r\n");
  job_.toFile = true;
  std::atomic<bool> done{false};
  std::thread worker = ListingFromASilentModule(done);
  // 1500 ms before the first read, then one ENQ every 10 s of silence.
  const std::string command = kEsc + "0;3D";
  ASSERT_TRUE(device_->WaitReceived(command.size() + 3, 40000));
  // From here on in real time: the next reminder is some ten seconds away,
  // far more than a loaded machine takes to leave at the abort.
  platform::ScopedTimeScale realTime(1);
  const std::int64_t abortAt = platform::Clock::MonotonicMs();
  job_.abort = true;
  worker.join();
  const std::int64_t ended = platform::Clock::MonotonicMs();
  device_->WaitReceived(command.size() + 5, 2000);
  EXPECT_EQ(device_->Received(), command + "\x05\x05\x05\x18\x18");
  EXPECT_EQ(job_.result, -512);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_GE(ended - abortAt, 400);  // the two CAN 200 ms apart, and time for the second
  EXPECT_LT(ended - abortAt, 6000);  // the abort ended the wait, not the reminder's time
}

TEST_P(CopyWorkerTest, AModuleThatVanishesDuringTheWaitFailsTheJob) {
  std::atomic<bool> done{false};
  std::thread worker = ListingFromASilentModule(done);
  // Gone after the first reminder.
  ASSERT_TRUE(device_->WaitReceived(kEsc.size() + 4, 40000));
  device_.reset();
  const std::int64_t gone = platform::Clock::MonotonicMs();
  while (!done && platform::Clock::MonotonicMs() - gone < 60000) platform::Clock::Sleep(50);
  const bool ended = done;
  if (!ended) job_.abort = true;
  worker.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(job_.result, -204);
}

TEST_P(CopyWorkerTest, BeyondTheOutputLimitStarsAreShownAndAFullLineStartsANewOne) {
  // The whole copy ends after a second of silence on the program's clock:
  // in real time, so that a simulator kept off the processor for a while on
  // a loaded machine is not taken for the end of the copy.
  platform::ScopedTimeScale realTime(1);
  fixtures::JournalOptions o;
  o.days = 30;
  Start(fixtures::ToJournalConfig(fixtures::GenerateJournal(o)));
  // Written to the file, so no text is shown before the limit either; no
  // directory given: the file goes to the user's files folder.
  job_.toFile = true;
  job_.outputDirectory.clear();
  job_.operation = 1;
  job_.outputLimit = 100;
  Run();
  ASSERT_EQ(job_.result, 1);
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(dir_.UserFiles() / "kopia.txt")),
            job_.charCount.load());
  const std::int64_t beyondKb = (job_.charCount - 100) / 1024;
  ASSERT_GT(beyondKb, 50);
  const auto rows = window_->Rows();
  ASSERT_FALSE(rows.empty());
  // One star per kilobyte beyond the limit; a line of 41 stars is shown
  // when the next star comes, which begins a new line.
  for (const auto& row : rows) EXPECT_EQ(UnicodeTextToCp1250(row), std::string(41, '*'));
  EXPECT_EQ(static_cast<std::int64_t>(rows.size()), (beyondKb - 1) / 41);
}

// The frame the report operations build on: an internal request keeps its
// lines in the line store, shows none, writes its work file without 0xFF,
// and hands the stored lines to the period report at the end.
TEST_P(CopyWorkerTest, AnInternalRequestStoresItsLinesAndHandsThemOn) {
  auto config = fixtures::ToJournalConfig(journal_);
  config.jobAnswer = [](const sim::JobCommand& c) -> std::optional<std::string> {
    if (c.letter != 'T') return std::nullopt;
    return std::string("a\r\nb\r\n\x1A\xFF\xFF");
  };
  Start(config);
  GlobalCharBuf().AddLine("an earlier job's line");
  {
    window_ = std::make_unique<RecordingWindow>();
    job_.owner = window_.get();
    job_.showCollectedLines = false;
    job_.buildPeriodReport = false;
    CopyJobClass run(job_);
    run.internal = true;
    ASSERT_TRUE(run.OpenPort());
    ASSERT_TRUE(run.OpenWorkFile("C:\\CopyDecodeFile.txt"));
    iBuffer command((kEsc + "0;3;0;0TRAPORT FISKALNY DOBOWY\r").c_str());
    ASSERT_TRUE(run.Send(command));
    run.BindSink(3);
    run.Read(-10000, 0x1A);
    run.CloseWorkFile();
    EXPECT_EQ(testsupport::ReadFile(job_.workFiles.Path("C:\\CopyDecodeFile.txt")),
              "a\r\nb\r\n\x1A");
    // A job's first stored line empties what an earlier job left.
    ASSERT_EQ(GlobalCharBuf().Count(), 2);
    EXPECT_STREQ(GlobalCharBuf().Line(1), "b");
    run.End();
  }
  EXPECT_TRUE(window_->Rows().empty());
  // No report asked for: the stored lines are only parsed.
  EXPECT_EQ(job_.result, 0);
}

INSTANTIATE_TEST_SUITE_P(DirectAndThroughThePrinter, CopyWorkerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThroughPrinter" : "Direct";
                         });

}  // namespace
