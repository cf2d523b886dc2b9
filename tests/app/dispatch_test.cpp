// "Wykonaj" from the main window against simulated devices: the dispatch
// rules, the jobs' lines in the list and in the output file, "Przerwij", the
// report-number dialog and the refresh timer's CD staging.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Forms.h"
#include "app/Prnumber.h"
#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "device/Ibuffer.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Workerslots.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Chooseoperation.h"
#include "tests/app/Qtapp.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Printerprintouts.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/Goesquiet.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/sim/SenderModel.h"
#include "tests/support/Readfile.h"

namespace {

using platform::Answer;

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    pr = std::make_unique<TPR_number>();
    PR_number = pr.get();
    fixtures::JournalOptions o;
    o.days = 2;
    journal = fixtures::GenerateJournal(o);
  }
  void TearDown() override {
    if (w) {
      w->Job().abort = true;
      w->EndJobs();
    }
    w.reset();
    device.reset();
    PR_number = nullptr;
    pr.reset();
    platform::SetPrompt(nullptr);
    ReportNumbersEntered = false;
  }

  // The device on COM5 and the window, which finds it.
  void Start(std::shared_ptr<sim::DeviceModel> model, Answer answer = Answer::Yes) {
    device = std::make_unique<sim::PtyDevice>(std::move(model), 5);
    w = std::make_unique<TTakroForm>(false);
    w->SeekComClick();
    prompt.QueueAnswer(answer);
    w->ComboCom->setEditText("COM5 port testowy");
    w->ComboComChange();
    prompt.ClearEntries();
  }

  bool Choose(int code) { return ChooseOperation(*w, code); }

  void SaveTo(const std::string& name) {
    w->ZapisRaportow->setChecked(true);
    w->DoPliku->setText(QString::fromStdString((work.Path() / "wyniki" / name).string()));
  }

  bool WaitIdle() {
    return SpinUntil([&] { return !w->Job().busy; }, 60000) && RunQueuedWindowCalls();
  }

  std::vector<std::string> ListTexts() {
    std::vector<std::string> out;
    for (const auto& r : w->ListBox->texts()) out.push_back(app::Cp(r));
    return out;
  }
  std::vector<std::string> Said() {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }

  static std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }

  sim::TempWorkDir work;
  // The printer's waits (the reply to the number request, the silence that
  // ends a printout) are a second long: a quarter of that in real time still
  // holds on a loaded machine.
  platform::ScopedTimeScale fast{4};
  platform::ScriptedPrompt prompt;
  StandInWindows windows;
  std::unique_ptr<TPR_number> pr;
  fixtures::GeneratedJournal journal;
  std::unique_ptr<sim::PtyDevice> device;
  std::unique_ptr<TTakroForm> w;
};

TEST_F(DispatchTest, EveryPrinterRowShowsItsPrintoutAndSavesTheListText) {
  auto printer = std::make_shared<sim::PrinterModel>();
  fixtures::ConfigurePrinter(*printer, journal);
  const auto printouts = fixtures::PrinterPrintouts(journal);
  Start(printer);
  ASSERT_EQ(w->LayoutMode(), 1);
  struct Case {
    int code;
    const char* command;
    const char* prefix;
  };
  for (const Case c : {Case{1, "#o", "DR_"}, Case{2, "&a", "PF_"}, Case{3, "&b", "CH_"},
                       Case{7, "#o", "DR_"}, Case{8, "&c", "BT_"}}) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(Choose(c.code));
    if (c.code == 7) w->EFiskalny->setText("Tryb szkoleniowy.");
    SaveTo("stary.txt");
    w->WykonajClick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(w->Job().result, 1);
    const std::vector<std::string> shown = ListTexts();
    std::vector<std::string> expected = fixtures::ShownLines(c.command, printouts.at(c.command));
    if (c.code == 2) {
      // The fiscal memory keeps the printer's coding: its Mazovia bytes show as
      // they are.
      for (auto& l : expected) {
        iBuffer b(l.c_str());
        b.Cp1250ToMazovia();
        l = b.ToString();
      }
    }
    if (c.code == 7) {
      // The period report the printer printed, relabelled.
      ASSERT_EQ(shown.size(), expected.size());
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (expected[i].find("RAPORT OKRESOWY") != std::string::npos) {
          EXPECT_EQ(shown[i], "           RAPORT ROZLICZENIOWY");
        }
      }
    } else {
      EXPECT_EQ(shown, expected);
    }
    // Polish letters reach the list as letters.
    if (c.code != 2) {
      bool polish = false;
      for (const auto& r : w->ListBox->texts())
        for (QChar ch : r) polish = polish || ch == QChar(0x0142) || ch == QChar(0x0104);
      EXPECT_TRUE(polish);
    }
    EXPECT_EQ(w->Job().outputPath.rfind(c.prefix, 0), 0u) << w->Job().outputPath;
    EXPECT_EQ(testsupport::ReadFile(work.Path() / "wyniki" / "1234567890.ABC"), JoinCrLf(shown));
    EXPECT_EQ(w->CurrentOperation(), c.code);
  }
  EXPECT_TRUE(Said().empty());
}

// "Zapis do pliku" without a file chosen: the printer's output goes to the
// user's documents, not among the program's work files.
TEST_F(DispatchTest, AnOutputFileWithoutAFolderGoesToTheUsersDocuments) {
  auto printer = std::make_shared<sim::PrinterModel>();
  fixtures::ConfigurePrinter(*printer, journal);
  Start(printer);
  ASSERT_TRUE(Choose(1));
  w->ZapisRaportow->setChecked(true);
  w->DoPliku->clear();
  w->WykonajClick();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(w->Job().result, 1);
  const std::vector<std::string> shown = ListTexts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(testsupport::ReadFile(work.UserFiles() / "1234567890.ABC"), JoinCrLf(shown));
  EXPECT_FALSE(std::filesystem::exists(work.Path() / "1234567890.ABC"));
}

TEST_F(DispatchTest, PrinterRowsTheModelDoesNotOfferAreRefused) {
  auto printer = std::make_shared<sim::PrinterModel>();
  printer->SetModel("KOLVAR ALFA", "ver. 1.00", 1);
  Start(printer);
  for (int code : {2, 3, 7}) {
    ASSERT_TRUE(Choose(code));
    w->WykonajClick();
    EXPECT_FALSE(w->Job().busy);
  }
  const std::string refused = app::text::kNotForPrinter;
  EXPECT_EQ(Said(), (std::vector<std::string>{refused, refused, refused}));
}

TEST_F(DispatchTest, BothCashRegisterRowsShowTheReportAndSaveIt) {
  auto ecr = std::make_shared<sim::CashRegisterModel>();
  std::vector<std::string> lines;
  for (const auto& l : fixtures::SplitLines(fixtures::DailyReportsText(journal, 0, 0)))
    if (l.size() <= 40) lines.push_back(l);
  iBuffer mazovia(JoinCrLf(lines).c_str());
  mazovia.Cp1250ToMazovia();
  ecr->SetReport('a', mazovia.ToString() + "\x1A");
  ecr->SetReport('b', mazovia.ToString() + "\x1A");
  Start(ecr);
  ASSERT_EQ(w->LayoutMode(), 4);
  for (int code : {101, 102}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(Choose(code));
    SaveTo("kasa.txt");
    w->WykonajClick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(w->Job().result, 1);
    EXPECT_EQ(ListTexts(), lines);
    EXPECT_EQ(testsupport::ReadFile(work.Path() / "wyniki" / "kasa.txt"), JoinCrLf(lines));
    EXPECT_EQ(w->Job().outputPath.rfind("DRAVON_", 0), 0u);
  }
}

TEST_F(DispatchTest, FileReceptionRunsWithoutADeviceAndRefusesTheFile) {
  w = std::make_unique<TTakroForm>(false);
  w->LayoutPrinterMode();
  const std::string text = "Za\xBF\xF3\xB3\xE6 g\xEA\x9C\xB3\xB9 ja\x9F\xF1\r\nKONIEC\r\n";
  iBuffer mazovia(text.c_str());
  mazovia.Cp1250ToMazovia();
  auto sender = std::make_shared<sim::SenderModel>(mazovia.ToString() + "\x1A", 200);
  device = std::make_unique<sim::PtyDevice>(sender, 6);
  sender->StartWhen([d = device.get()] { return d->OpenedByTheProgram(); });
  w->Job().SetPortName(device->PortName());
  ASSERT_TRUE(Choose(6));
  SaveTo("odbior.txt");
  w->WykonajClick();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Said(), std::vector<std::string>{app::text::kReceiveNoFile});
  EXPECT_EQ(w->Job().speed, 38400);
  EXPECT_FALSE(w->Job().toFile);
  EXPECT_EQ(w->Job().result, 1);
  EXPECT_EQ(ListTexts(), (std::vector<std::string>{
                             "Za\xBF\xF3\xB3\xE6 g\xEA\x9C\xB3\xB9 ja\x9F\xF1", "KONIEC"}));
  // The printer rows need a device.
  prompt.ClearEntries();
  ASSERT_TRUE(Choose(2));
  w->WykonajClick();
  EXPECT_EQ(Said(), std::vector<std::string>{app::text::kNoDevice});
}

TEST_F(DispatchTest, PrzerwijStopsEveryWorkerWhileItWaits) {
  // A printer that prints nothing, a silent cash register, a silent sender:
  // each worker waits at least half a minute of the clock by itself; the
  // stop ends the wait long before (how soon: the abort benchmark).
  struct Case {
    const char* what;
    std::function<std::shared_ptr<sim::DeviceModel>()> model;
    int code;
  };
  const Case cases[] = {
      {"printer",
       [] {
         auto p = std::make_shared<sim::PrinterModel>();
         p->SetPrintout("#o", "");
         return p;
       },
       1},
      {"cash register",
       [] {
         auto e = std::make_shared<sim::CashRegisterModel>();
         e->SetReport('a', "");
         return e;
       },
       101},
      {"file reception", [] { return std::make_shared<sim::PrinterModel>(); }, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.model());
    ASSERT_TRUE(Choose(c.code));
    if (c.code == 1) SaveTo("przerwany.txt");
    device->ClearReceived();
    w->WykonajClick();
    ASSERT_TRUE(w->Job().busy);
    // The job has reached its device (the file reception only listens).
    if (c.code != 4) {
      ASSERT_TRUE(SpinUntil([&] { return !device->Received().empty(); }, 60000));
    }
    prompt.QueueAnswer(Answer::Yes);
    const auto at = platform::Clock::MonotonicMs();
    w->PrzerwijClick();
    ASSERT_TRUE(SpinUntil([&] { return !w->Job().busy; }, 60000));
    EXPECT_LT(platform::Clock::MonotonicMs() - at, 15000);
    EXPECT_EQ(w->Job().result, -512);
    if (c.code == 1) {
      EXPECT_FALSE(std::filesystem::exists(work.Path() / "wyniki" / "1234567890.ABC"));
    }
    w.reset();
    device.reset();
  }
}

TEST_F(DispatchTest, TheNumberDialogLeadsToAReportByNumbersAndTheChoiceStays) {
  Start(std::make_shared<sim::PrinterModel>());
  ASSERT_TRUE(Choose(45));
  w->WykonajClick();
  EXPECT_TRUE(PR_number->isVisible());
  // An empty number is refused with a message; the dialog stays.
  pr->Edit1->setText("");
  pr->Edit2->setText("9");
  pr->Button1Click();
  EXPECT_TRUE(PR_number->isVisible());
  EXPECT_FALSE(ReportNumbersEntered);
  EXPECT_EQ(Said().size(), 1u);
  // A bad range: the message, and the next "Wykonaj" opens the dialog again.
  prompt.ClearEntries();
  pr->Edit1->setText("0");
  pr->Button1Click();
  EXPECT_EQ(Said(), std::vector<std::string>{app::text::kBadRange});
  EXPECT_FALSE(w->Job().busy);
  w->WykonajClick();
  EXPECT_TRUE(PR_number->isVisible());
  // A good range starts the printer job with operation 9; the window keeps 45.
  pr->Edit1->setText("5");
  pr->Button1Click();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(w->Job().operation, 9);
  EXPECT_EQ(w->Job().firstReport, 5);
  EXPECT_EQ(w->Job().lastReport, 9);
  EXPECT_EQ(w->Job().rangeFrom, "1000-01-01");
  EXPECT_EQ(ReportByNumbers, 1);
  EXPECT_EQ(SettlementRequested, 0);
  EXPECT_EQ(w->CurrentOperation(), 45);
  w->WykonajClick();
  EXPECT_TRUE(PR_number->isVisible());
}

TEST_F(DispatchTest, PeriodAndSettlementReportsByNumbersFromThePrinter) {
  fixtures::JournalOptions o;
  o.days = 6;
  o.seed = 31;
  journal = fixtures::GenerateJournal(o);
  auto printer = std::make_shared<sim::PrinterModel>();
  // Two daily reports a day: reports 1 and 2 share a date, so do 3 and 4.
  fixtures::ConfigurePrinter(*printer, journal, 2);
  Start(printer);
  // Saved to a file the user chose: it holds the report the list shows.
  const auto file = work.Path() / "wyniki" / "1234567890.ABC";
  const auto run = [&](int code, const char* first, const char* last) {
    EXPECT_TRUE(Choose(code));
    SaveTo("raport.txt");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "RAPORT Z POPRZEDNIEGO ODCZYTU\r\n";
    w->WykonajClick();
    EXPECT_TRUE(PR_number->isVisible());
    pr->Edit1->setText(first);
    pr->Edit2->setText(last);
    pr->Button1Click();
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(w->Job().result, 1);
    const std::vector<std::string> shown = ListTexts();
    EXPECT_EQ(testsupport::ReadFile(file), JoinCrLf(shown));
    return shown;
  };
  // 2..3: the printer's report over their dates holds 1..4; the report is
  // built for 2..3 alone.
  const std::vector<std::string> built = run(45, "2", "3");
  const fixtures::DayTally sum = fixtures::SumTallies(journal, 1, 2);
  const auto due = [](std::int64_t hundredths) {
    const std::string amount = std::to_string(hundredths / 100) + "," +
                               std::to_string(hundredths % 100 / 10) +
                               std::to_string(hundredths % 10);
    const std::string label =
        "\xA3\xA5"
        "CZNA NALE\xAFNO\x8C\xC6";
    return label + std::string(40 - label.size() - amount.size(), ' ') + amount;
  };
  EXPECT_NE(std::find(built.begin(), built.end(), due(sum.totalDue)), built.end());
  EXPECT_NE(std::find(built.begin(), built.end(), "Nr. raportu od:  0002  do: 0003"), built.end());
  // 3..4: exactly what the printer printed, relabelled as a settlement (which
  // a printer in training mode offers).
  w->EFiskalny->setText("Tryb szkoleniowy.");
  const std::vector<std::string> settlement = run(46, "3", "4");
  const std::vector<std::string> printed =
      fixtures::SplitLines(fixtures::PeriodReportCapture(journal, 2, 3));
  ASSERT_EQ(settlement.size(), printed.size());
  EXPECT_EQ(settlement[7], "Nr. raportu od:  0003  do: 0004");
  EXPECT_NE(std::find(settlement.begin(), settlement.end(), "           RAPORT ROZLICZENIOWY"),
            settlement.end());
  EXPECT_EQ(SettlementRequested, 0);
  EXPECT_TRUE(Said().empty());
}

TEST_F(DispatchTest, RefusalsChangeNothingAndOnlyAStartedJobIsStagedForTheCd) {
  Start(std::make_shared<sim::PrinterModel>());
  int stagedFiles = 0;
  int stagedLists = 0;
  w->stageFileForCd = [&](const std::string&, const std::string&) { ++stagedFiles; };
  w->stageListForCd = [&] { ++stagedLists; };
  w->CD->setChecked(true);

  // No operation chosen.
  w->FillOperationMenu(PrinterOperations);
  w->SelectOperation(PrinterOperations, 99);
  w->WykonajClick();
  EXPECT_EQ(Said(), std::vector<std::string>{app::text::kNoOperation});
  EXPECT_FALSE(w->CdStagingPending());

  // A refused operation is not staged.
  prompt.ClearEntries();
  ASSERT_TRUE(Choose(7));
  w->WykonajClick();
  EXPECT_EQ(Said(), std::vector<std::string>{app::text::kNotForPrinter});
  EXPECT_FALSE(w->CdStagingPending());

  // A job: "Wykonaj" again while it runs is refused and changes nothing.
  ASSERT_TRUE(Choose(1));
  w->WykonajClick();
  ASSERT_TRUE(w->Job().busy);
  EXPECT_TRUE(w->CdStagingPending());
  prompt.ClearEntries();
  ASSERT_TRUE(Choose(3));
  w->WykonajClick();
  EXPECT_EQ(Said(), std::vector<std::string>{app::text::kJobBusy});
  EXPECT_EQ(w->Job().operation, 1);
  w->Timer1Timer();  // still running: nothing staged yet
  EXPECT_EQ(stagedLists + stagedFiles, 0);
  ASSERT_TRUE(WaitIdle());
  // Ticking the file box after the job does not make a file appear.
  w->ZapisRaportow->setChecked(true);
  w->Timer1Timer();
  w->Timer1Timer();
  EXPECT_EQ(stagedLists, 1);
  EXPECT_EQ(stagedFiles, 0);
}

}  // namespace

namespace {

std::atomic<int> g_toolRuns{0};
std::atomic<bool> g_release{false};
std::atomic<int> g_rowsAtStart{-1};

// The copy worker slot replaced for one test, put back however it ends.
struct CopyWorkerSwap {
  explicit CopyWorkerSwap(WorkerFunction worker) : saved(Workers().copy) { Workers().copy = worker; }
  ~CopyWorkerSwap() { Workers().copy = saved; }
  CopyWorkerSwap(const CopyWorkerSwap&) = delete;
  CopyWorkerSwap& operator=(const CopyWorkerSwap&) = delete;
  WorkerFunction saved;
};

void HoldingCopyWorker(PrinterRDORepType* job) {
  g_rowsAtStart = job->owner->ListCount("ListBox");
  g_toolRuns++;
  job->workerKind = 2;
  while (!g_release && !job->abort) platform::Clock::Sleep(5);
  job->result = 1;
}

TEST_F(DispatchTest, TheHiddenToolJobsRefuseWhileBusyAndClearTheListFirst) {
  w = std::make_unique<TTakroForm>(false);
  CopyWorkerSwap swap(&HoldingCopyWorker);
  g_toolRuns = 0;
  g_release = false;
  w->ListBox->addItem("stary wiersz");
  w->Button2Click();
  ASSERT_TRUE(SpinUntil([] { return g_toolRuns == 1; }));
  EXPECT_EQ(w->Job().operation, 60);
  EXPECT_EQ(g_rowsAtStart, 0);  // emptied before the job started
  // Both hidden jobs are refused while one runs, and leave the record alone.
  w->Button3Click();
  w->Button2Click();
  EXPECT_EQ(Said(), (std::vector<std::string>{app::text::kJobBusy, app::text::kJobBusy}));
  EXPECT_EQ(w->Job().operation, 60);
  g_release = true;
  ASSERT_TRUE(WaitIdle());
  w->Button3Click();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(g_toolRuns, 2);
  EXPECT_EQ(w->Job().operation, 61);
}

}  // namespace

namespace {

TEST_F(DispatchTest, ASettlementByDatesRunsAsItsReportAndTheChoiceStays) {
  Start(std::make_shared<sim::JournalModel>(sim::SampleJournal()), Answer::Yes);
  ASSERT_TRUE(w->CopyDevice());
  CopyWorkerSwap swap(&HoldingCopyWorker);
  g_release = true;
  ASSERT_TRUE(Choose(43));
  for (int round = 0; round < 2; ++round) {  // the second press runs the same
    g_toolRuns = 0;
    w->WykonajClick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(g_toolRuns, 1);
    EXPECT_EQ(w->Job().operation, 15);
    EXPECT_EQ(SettlementRequested, 1);
    EXPECT_EQ(ReportByNumbers, 0);
    EXPECT_EQ(w->CurrentOperation(), 43);
  }
}

}  // namespace

namespace {

// A device that goes away in the middle of a job, on every road: the job
// stops waiting for it, ends with the lost-line result, and the user is told
// the connection was lost.
TEST_F(DispatchTest, ADeviceGoneMidJobEndsTheJobAndSaysSo) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<sim::DeviceModel>()> model;
    int code;
    int layout;
    const char* quietFrom;  // the request from which on it is silent
  };
  const Case cases[] = {
      {"printer", [] { return std::make_shared<sim::PrinterModel>(); }, 1, 1, ""},
      {"printer while it prints", [] { return std::make_shared<sim::PrinterModel>(); }, 1, 1, "#o"},
      {"module", [] { return std::make_shared<sim::JournalModel>(sim::SampleJournal()); }, 8, 2,
       ""},
      {"cash register", [] { return std::make_shared<sim::CashRegisterModel>(); }, 101, 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Found as usual; silent from the job's request on.
    auto quiet = std::make_shared<sim::GoesQuietModel>(c.model(), c.quietFrom);
    Start(quiet);
    ASSERT_EQ(w->LayoutMode(), c.layout);
    ASSERT_TRUE(Choose(c.code));
    quiet->Arm();
    w->WykonajClick();
    ASSERT_TRUE(w->Job().busy);
    ASSERT_TRUE(SpinUntil([&] { return quiet->Quiet(); }, 60000));
    SpinUntil([] { return false; }, 100);
    device.reset();
    ASSERT_TRUE(SpinUntil([&] { return !w->Job().busy; }, 60000));
    EXPECT_EQ(w->Job().result, kJobLineLost);
    ASSERT_TRUE(SpinUntil([&] { return !Said().empty(); }, 10000));
    EXPECT_EQ(Said(), std::vector<std::string>{kLineLostText});
    w.reset();
    prompt.ClearEntries();
  }
}

}  // namespace

namespace {

// The sender's line goes away while the file reception waits for it.
TEST_F(DispatchTest, AFileReceptionWhoseLineGoesEndsAndSaysSo) {
  w = std::make_unique<TTakroForm>(false);
  w->LayoutPrinterMode();
  device = std::make_unique<sim::PtyDevice>(std::make_shared<sim::SilentModel>(), 6);
  w->Job().SetPortName(device->PortName());
  ASSERT_TRUE(Choose(6));
  w->WykonajClick();
  ASSERT_TRUE(w->Job().busy);
  // The reception shows its caption once its port is open and set up (the
  // descriptor alone shows before the setting up, and a line that goes then
  // is a port that could not be opened).
  ASSERT_TRUE(SpinUntil([&] { return w->WydrukL->text().startsWith(QStringLiteral("Odbi")); }, 60000));
  device.reset();
  ASSERT_TRUE(SpinUntil([&] { return !w->Job().busy; }, 60000));
  EXPECT_EQ(w->Job().result, kJobLineLost);
  ASSERT_TRUE(SpinUntil([&] { return !Said().empty(); }, 10000));
  EXPECT_EQ(Said().back(), kLineLostText);
}

}  // namespace
