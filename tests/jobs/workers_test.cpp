// The printer, cash-register and file-reception workers against simulated
// devices on pseudo-terminals.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "device/Ecrclass.h"
#include "device/Helpers.h"
#include "device/Ibuffer.h"
#include "jobs/Fiscalbiblio.h"
#include "platform/Clock.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Printerprintouts.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/sim/SenderModel.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace {

std::vector<std::string> Texts(RecordingWindow& w) {
  std::vector<std::string> out;
  for (const auto& r : w.Rows()) out.push_back(UnicodeTextToCp1250(r));
  return out;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Runs the worker on its own thread; sets abort after `abortAfterMs` clock
// milliseconds (when not negative) and returns the clock milliseconds from
// the abort to the worker's end.
std::int64_t RunAborting(void (*worker)(PrinterRDORepType*), PrinterRDORepType& job,
                         const std::function<bool()>& abortWhen) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    worker(&job);
    done = true;
  });
  while (!done && !abortWhen()) platform::Clock::Sleep(5);
  const std::int64_t at = platform::Clock::MonotonicMs();
  job.abort = true;
  t.join();
  return platform::Clock::MonotonicMs() - at;
}

// ---- Fiscal printer -------------------------------------------------------------

class PrinterWorkerTest : public ::testing::Test {
 protected:
  // The printer's waits (the number's reply, the silence that ends a
  // printout) are a second long; a third of that in real time leaves room for
  // a loaded machine.
  PrinterWorkerTest()
      : scale_(3), printer_(std::make_shared<sim::PrinterModel>()), device_(printer_, 11) {
    fixtures::JournalOptions o;
    o.days = 3;
    journal_ = fixtures::GenerateJournal(o);
    fixtures::ConfigurePrinter(*printer_, journal_);
    job_.owner = &window_;
    job_.SetPortName(device_.PortName());
    job_.speed = 9600;
    job_.uniqueNumber = "ABC1234567890";
    job_.rangeFrom = "2026-11-02";
    job_.rangeTo = "2026-11-04";
    job_.outputDirectory = (dir_.Path() / "wyniki").string() + "/";
  }

  std::filesystem::path OutputFile() const { return dir_.Path() / "wyniki" / "1234567890.ABC"; }
  // The output file as an earlier run left it.
  void StaleOutput() const {
    std::filesystem::create_directories(OutputFile().parent_path());
    std::ofstream(OutputFile(), std::ios::binary) << "RAPORT Z POPRZEDNIEGO ODCZYTU\r\n";
  }

  testsupport::TempWorkDir dir_;
  platform::ScopedTimeScale scale_;
  fixtures::GeneratedJournal journal_;
  std::shared_ptr<sim::PrinterModel> printer_;
  sim::PtyDevice device_;
  RecordingWindow window_;
  PrinterRDORepType job_;
};

TEST_F(PrinterWorkerTest, EveryOperationShowsThePrintoutAndSavesTheSameText) {
  const auto printouts = fixtures::PrinterPrintouts(journal_);
  struct Case {
    int operation;
    const char* command;
    const char* prefix;
  };
  const Case cases[] = {
      {1, "#o", "DR_"}, {2, "&a", "PF_"}, {3, "&b", "CH_"}, {8, "&c", "BT_"}, {0, "#o", "DR_"}};
  for (const auto& c : cases) {
    RecordingWindow window;
    job_.owner = &window;
    job_.operation = c.operation;
    job_.keepDeviceCoding = c.operation == 2;
    job_.toFile = true;
    job_.abort = false;
    // An earlier run's file is replaced, not added to.
    StaleOutput();
    PrinterWorker(&job_);
    ASSERT_EQ(job_.result, 1) << c.operation;
    std::vector<std::string> expected = fixtures::ShownLines(c.command, printouts.at(c.command));
    std::vector<std::string> shown = Texts(window);
    if (c.operation == 2) {
      // The fiscal memory keeps the printer's own coding (shown byte for
      // byte as Windows-1250).
      for (auto& line : expected) {
        iBuffer b(line.c_str());
        b.Cp1250ToMazovia();
        line = b.ToString();
      }
    }
    EXPECT_EQ(shown, expected) << c.operation;
    EXPECT_EQ(job_.lineCount, static_cast<int>(expected.size()));
    EXPECT_EQ(job_.outputPath.rfind(c.prefix, 0), 0u) << job_.outputPath;
    EXPECT_NE(job_.outputPath.find("_ABC1234567890"), std::string::npos);
    EXPECT_EQ(job_.outputName, "1234567890.ABC");
    EXPECT_EQ(testsupport::ReadFile(dir_.Path() / "wyniki" / "1234567890.ABC"), JoinCrLf(expected))
        << c.operation;
  }
}

TEST_F(PrinterWorkerTest, APeriodReportPrintedAsASettlementReportIsRelabelled) {
  printer_->SetPrintout("#o",
                        "   RAPORT OKRESOWY\n"
                        "    FISKALNY\n"
                        "x\n"
                        "  \xA3\xA5"
                        "CZNY OBR\xD3T\n"
                        "ABC1234567890 ko\xF1"
                        "cowy\n");
  job_.operation = 7;
  job_.toFile = true;
  StaleOutput();
  PrinterWorker(&job_);
  EXPECT_EQ(job_.result, 1);
  const std::vector<std::string> relabelled{"           RAPORT ROZLICZENIOWY",
                                            "                FISKALNY", "x",
                                            "                 \xA3\xA5"
                                            "CZNY",
                                            "         ESCX  ABC1234567890"};
  EXPECT_EQ(Texts(window_), relabelled);
  // The file gets the settlement report as shown, not the printed one.
  EXPECT_EQ(testsupport::ReadFile(OutputFile()), JoinCrLf(relabelled));
  EXPECT_EQ(SettlementRequested, 0);
  EXPECT_EQ(SettlementPrintSeen, 1);

  // Without a unique number no line is taken for the number's line.
  RecordingWindow other;
  job_.owner = &other;
  job_.uniqueNumber.clear();
  job_.abort = false;  // the worker leaves it set at its end
  PrinterWorker(&job_);
  ASSERT_FALSE(Texts(other).empty());
  EXPECT_EQ(Texts(other).back(),
            "ABC1234567890 ko\xF1"
            "cowy");
}

TEST_F(PrinterWorkerTest, ANumberOfTheWrongLengthSendsNoRequest) {
  printer_->SetInformation(
      "0;1;0;0;0;3;14;3;5;23.00;8.00;5.00;0.00;101.00;101.00;100.00;1;"
      "1234.56;78.90;0.05;12.50;1325.01;99.99;ABC123456789");
  job_.operation = 1;
  job_.toFile = true;
  PrinterWorker(&job_);
  EXPECT_EQ(job_.result, -203);
  for (const auto& c : printer_->Commands()) EXPECT_EQ(c.find("#o"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "wyniki" / "1234567890.ABC"));
}

TEST_F(PrinterWorkerTest, AbortDuringTheFirstWaitOrMidPrintoutEndsTheJob) {
  // A printer that prints nothing: the first wait, which by itself lasts over
  // a minute and a half; the abort ends it long before (how soon: the abort
  // benchmark).
  printer_->SetPrintout("#o", "");
  job_.operation = 1;
  job_.toFile = true;
  StaleOutput();
  const auto waited = RunAborting(&PrinterWorker, job_, [&] {
    for (const auto& c : printer_->Commands())
      if (c.find("#o") != std::string::npos) return true;
    return false;
  });
  EXPECT_EQ(job_.result, -512);
  EXPECT_LT(waited, 30000);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "wyniki" / "1234567890.ABC"));

  // A long printout at a slow line: abort in the middle of it. The lines not
  // yet taken stay untaken.
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += "LINIA " + std::to_string(i) + "\n";
  printer_->SetPrintout("#o", longText);
  device_.SetLineRate(9600);
  job_.abort = false;
  StaleOutput();
  RunAborting(&PrinterWorker, job_, [&] { return job_.lineCount > 20; });
  EXPECT_EQ(job_.result, -512);
  EXPECT_LT(job_.lineCount, 400);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "wyniki" / "1234567890.ABC"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path() / "wyniki"));
}

// ---- Cash register --------------------------------------------------------------

class CashRegisterWorkerTest : public ::testing::Test {
 protected:
  CashRegisterWorkerTest()
      : scale_(10), model_(std::make_shared<sim::CashRegisterModel>()), device_(model_, 12) {
    job_.owner = &window_;
    job_.SetPortName(device_.PortName());
    job_.speed = 9600;
    job_.uniqueNumber = "ABC12345678";
    job_.cashRegister = &ecr_;
    job_.outputDirectory = (dir_.Path() / "kasa").string() + "/";
    job_.outputName = "raport.txt";
  }

  testsupport::TempWorkDir dir_;
  platform::ScopedTimeScale scale_;
  std::shared_ptr<sim::CashRegisterModel> model_;
  sim::PtyDevice device_;
  ECRClass ecr_;
  RecordingWindow window_;
  PrinterRDORepType job_;
};

TEST_F(CashRegisterWorkerTest, BothReportsReachListAndFile) {
  fixtures::JournalOptions o;
  o.days = 2;
  const auto journal = fixtures::GenerateJournal(o);
  const std::vector<std::string> lines =
      fixtures::SplitLines(fixtures::DailyReportsText(journal, 0, 1));
  std::vector<std::string> shortLines;
  for (const auto& l : lines)
    if (l.size() <= 40) shortLines.push_back(l);
  iBuffer mazovia(JoinCrLf(shortLines).c_str());
  mazovia.Cp1250ToMazovia();
  struct Case {
    int operation;
    char letter;
    const char* name;
  };
  for (const Case c : {Case{101, 'a', "DRAVON_"}, Case{102, 'b', "DRAVON_"}}) {
    model_->SetReport(c.letter, mazovia.ToString() + "\x1A");
    RecordingWindow window;
    job_.owner = &window;
    job_.operation = c.operation;
    job_.toFile = true;
    job_.abort = false;
    CashRegisterWorker(&job_);
    EXPECT_EQ(job_.result, 1);
    EXPECT_EQ(Texts(window), shortLines);
    EXPECT_EQ(job_.lineCount, static_cast<int>(shortLines.size()));
    EXPECT_EQ(testsupport::ReadFile(dir_.Path() / "kasa" / "raport.txt"), JoinCrLf(shortLines));
    EXPECT_EQ(job_.outputPath.rfind(c.name, 0), 0u);
    EXPECT_EQ(job_.outputPath.find("ABC12345678") != std::string::npos, c.operation == 101);
    EXPECT_EQ(CurrentRowSink, nullptr);
    EXPECT_EQ(CurrentLineJob, nullptr);
  }
}

TEST_F(CashRegisterWorkerTest, AnOutputFileThatCannotBeMadeOrWrittenIsReported) {
  job_.operation = 101;
  job_.toFile = true;
  // A directory that cannot be made: refused before anything is read.
  std::filesystem::create_directories(dir_.Path() / "kasa");
  std::ofstream(dir_.Path() / "kasa" / "plik") << "a file";
  job_.outputDirectory = (dir_.Path() / "kasa" / "plik").string() + "/";
  CashRegisterWorker(&job_);
  EXPECT_EQ(job_.result, -205);
  for (const auto& r : model_->Requests()) EXPECT_NE(r, "a");
  EXPECT_EQ(CurrentRowSink, nullptr);
  EXPECT_EQ(CurrentLineJob, nullptr);

  // The file is made, but while the report comes something takes its place:
  // the write at the end fails and says so.
  job_.outputDirectory = (dir_.Path() / "kasa").string() + "/";
  model_->SetReport('a', std::string(40, 'x') + "\r\nKONIEC\r\n\x1A");
  device_.SetLineRate(300);
  std::thread worker([&] { CashRegisterWorker(&job_); });
  const auto file = dir_.Path() / "kasa" / "raport.txt";
  ASSERT_TRUE(device_.WaitReceived(1, 5000));
  platform::Clock::Sleep(200);
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "zajete");
  worker.join();
  EXPECT_EQ(job_.result, -205);
  EXPECT_EQ(CurrentRowSink, nullptr);
  EXPECT_EQ(CurrentLineJob, nullptr);
}

TEST_F(CashRegisterWorkerTest, AbortStopsASilentRegister) {
  // The register's wait for its first byte is half a minute; real time, so
  // that the abort is seen to end it long before (how soon: the abort
  // benchmark).
  platform::ScopedTimeScale realTime(1);
  model_->SetReport('a', "");
  job_.operation = 101;
  const auto waited = RunAborting(&CashRegisterWorker, job_, [&] {
    for (const auto& r : model_->Requests())
      if (r == "a") return true;
    return false;
  });
  EXPECT_EQ(job_.result, -512);
  EXPECT_LT(waited, 15000);
  EXPECT_EQ(CurrentRowSink, nullptr);
}

// ---- File reception -------------------------------------------------------------

class ReceiveFileTest : public ::testing::Test {
 protected:
  ReceiveFileTest() {
    fixtures::JournalOptions o;
    o.days = 1;
    const auto journal = fixtures::GenerateJournal(o);
    for (const auto& l : fixtures::SplitLines(journal.days[0].display)) {
      if (l.size() <= 40) lines_.push_back(l);
    }
    job_.owner = &window_;
    job_.outputLimit = 20000000;
  }

  testsupport::TempWorkDir dir_;
  std::vector<std::string> lines_;
  RecordingWindow window_;
  PrinterRDORepType job_;
};

TEST_F(ReceiveFileTest, BothCodingsAtEverySpeedEndAtOnceOnTheEndByte) {
  platform::ScopedTimeScale scale(10);
  struct Coding {
    const char* name;
    std::string bytes;
  };
  const Coding codings[] = {{"EJ", fixtures::DeviceCodedText(lines_) + "rest"},
                            {"Mazovia", fixtures::MazoviaText(lines_) + "rest"}};
  for (int operation : {4, 5, 6}) {
    for (const auto& c : codings) {
      auto sender = std::make_shared<sim::SenderModel>(c.bytes, 1000, 64);
      sim::PtyDevice device(sender, 13);
      sender->StartWhen([&device] { return device.OpenedByTheProgram(); });
      const int baud = operation == 4 ? 9600 : operation == 5 ? 19200 : 38400;
      device.SetLineRate(baud);
      RecordingWindow window;
      job_.owner = &window;
      job_.SetPortName(device.PortName());
      job_.speed = baud;
      job_.operation = operation;
      job_.abort = false;
      ReceiveFileWorker(&job_);
      EXPECT_EQ(job_.result, 1);
      EXPECT_EQ(Texts(window), lines_) << c.name << " " << baud;
      EXPECT_EQ(window.Text("WydrukL"), std::string("Odbi\xF3r pliku.  PL: ") + c.name);
      EXPECT_EQ(job_.outputPath.rfind("RS_", 0), 0u);
      EXPECT_EQ(job_.workerKind, 5);
    }
  }
}

TEST_F(ReceiveFileTest, SplitLayoutBytesLongLinesAndAPendingLineAreKept) {
  platform::ScopedTimeScale scale(10);
  // 0x08 at the end of one write and its count in the next; a line of 700
  // characters; a last line without CR before the end byte.
  const std::string longLine(700, 'z');
  const std::string first = fixtures::ToDeviceLetters(
                                "\xA3\xD3"
                                "D\x8F") +
                            "\r" + "A\x08";
  const std::string second = std::string("\x28") + "B\r" + longLine + "\r" + "KONIEC\xFF";
  auto sender = std::make_shared<sim::SenderModel>(first + second, 1000, first.size());
  sim::PtyDevice device(sender, 14);
  sender->StartWhen([&device] { return device.OpenedByTheProgram(); });
  device.SetLineRate(9600);
  job_.SetPortName(device.PortName());
  job_.speed = 9600;
  job_.operation = 4;
  ReceiveFileWorker(&job_);
  EXPECT_EQ(job_.result, 1);
  std::vector<std::string> expected{
      "\xA3\xD3"
      "D\x8F",
      "A        B", longLine.substr(0, 501), longLine.substr(501), "KONIEC"};
  EXPECT_EQ(Texts(window_), expected);
}

TEST_F(ReceiveFileTest, SilenceEndsAfterItsBudgetAndAbortEndsAtOnce) {
  {
    platform::ScopedTimeScale scale(2000);
    sim::PtyDevice device(std::make_shared<sim::SenderModel>("", 0), 15);
    job_.SetPortName(device.PortName());
    job_.speed = 9600;
    job_.operation = 4;
    const auto clockStart = platform::Clock::MonotonicMs();
    ReceiveFileWorker(&job_);
    EXPECT_EQ(job_.result, 1);
    EXPECT_GE(platform::Clock::MonotonicMs() - clockStart, 300000);
    EXPECT_TRUE(window_.Rows().empty());
  }
  platform::ScopedTimeScale scale(10);
  sim::PtyDevice device(std::make_shared<sim::SenderModel>("", 0), 15);
  job_.SetPortName(device.PortName());
  job_.abort = false;
  const auto waited =
      RunAborting(&ReceiveFileWorker, job_, [&] { return window_.Text("WydrukL").size() > 0; });
  EXPECT_EQ(job_.result, -512);
  EXPECT_LT(waited, 300000);  // the abort, not the silence, ended it
}

}  // namespace
