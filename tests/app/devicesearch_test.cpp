// The main window's port choice and device search against simulated devices
// linked as COM ports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/Forms.h"
#include "app/Inputparam.h"
#include "app/Maindevices.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "device/Fastcom.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Printerprintouts.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

using platform::Answer;

const std::string kPrinterRead = "          Odczytano parametry drukarki.";
const std::string kCopyQuestion =
    "Znaleziono pod\xB3\xB9"
    "czon\xB9 Kopi\xEA Elektroniczn\xB9.\nCzy przej\x9C\xE6 do "
    "odczytania zawarto\x9C"
    "ci?";
const std::string kNoDevice =
    "Nie znaleziono urz\xB9"
    "dzenia KOLVAR pod\xB3\xB9"
    "czonego\ndo portu USB/COM. Prosz\xEA "
    "wybra\xE6 port r\xEA"
    "cznie lub\npod\xB3\xB9"
    "czy\xE6 urz\xB9"
    "dzenie ponownie.";

class DeviceSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
  }
  void TearDown() override {
    w.reset();
    device.reset();
    platform::SetPrompt(nullptr);
    UnattendedMode = false;
    CommandLinePort.clear();
    CommandLineDirectory.clear();
    CommandLineViaPrinter = 0;
  }

  // The device on COM5, then the window with its port list.
  void Start(std::shared_ptr<sim::DeviceModel> model) {
    device = std::make_unique<sim::PtyDevice>(std::move(model), 5);
    w = std::make_unique<TTakroForm>(false);
    w->SeekComClick();
    prompt.ClearEntries();
  }
  // The user picks COM5 in the port combo.
  void ChooseCom5() {
    w->ComboCom->setEditText("COM5 port testowy");
    w->ComboComChange();
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }
  std::string Field(QLineEdit* e) { return app::Cp(e->text()); }

  sim::TempWorkDir work;
  // The probes read an answer once, 300 ms after the request: 60 ms in real
  // time still holds on a loaded machine.
  platform::ScopedTimeScale fast{5};
  platform::ScriptedPrompt prompt;
  StandInWindows windows;
  std::unique_ptr<sim::PtyDevice> device;
  std::unique_ptr<TTakroForm> w;
};

TEST_F(DeviceSearchTest, PrinterGivesThePrinterLayoutAndItsInformation) {
  Start(std::make_shared<sim::PrinterModel>());
  ChooseCom5();
  EXPECT_EQ(w->DeviceKindFound(), 1);
  EXPECT_EQ(w->LayoutMode(), 1);
  EXPECT_FALSE(w->CopyDevice());
  EXPECT_EQ(Field(w->ETypDrukarki), "KOLVAR QM-7");
  EXPECT_EQ(Field(w->EWersjaSoftu), "ver. 3.02");
  EXPECT_EQ(Field(w->EFiskalny), "Tryb fiskalny.");
  EXPECT_EQ(Field(w->EIloscZerowan), "3");
  EXPECT_EQ(Field(w->EVat[0]), "23.00");
  EXPECT_EQ(Field(w->EVat[6]), "zw");
  EXPECT_EQ(Field(w->ECzasDrukarki), "2014-03-05 09:07");
  EXPECT_EQ(Field(w->EDataPierwszegoRD), "2014-02-28");
  EXPECT_EQ(Field(w->EOstatniZapis), "2014-03-05");
  EXPECT_EQ(Field(w->BeginDat), "2014-02-28");
  EXPECT_EQ(Field(w->EndDat), "2014-03-05");
  EXPECT_EQ(Field(w->ENumerPF), "ABC1234567890");
  EXPECT_EQ(w->AktualnyCom->text(), "9600  ");
  EXPECT_EQ(Texts(), std::vector<std::string>{kPrinterRead});
  EXPECT_EQ(w->Job().speed, 9600);
  EXPECT_FALSE(w->DeviceSearchRunning());
}

// A printer tells one story: its first daily report, the last record of
// its fiscal memory and its clock come in that order, so the range the
// window fills in for the printer's reports runs forwards. Both the plain
// printer and the printer holding two weeks of a journal (as the simulator
// plays it).
TEST_F(DeviceSearchTest, APrintersDatesComeInOrderAndFillTheRangeForwards) {
  fixtures::JournalOptions o;
  o.days = 14;
  const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<sim::PrinterModel>()> make;
    std::string first, last;
  };
  const Case cases[] = {
      {"plain", [] { return std::make_shared<sim::PrinterModel>(); }, "2014-02-28", "2014-03-05"},
      {"two weeks",
       [&journal] {
         auto printer = std::make_shared<sim::PrinterModel>();
         fixtures::ConfigurePrinter(*printer, journal);
         return printer;
       },
       journal.days.front().date, journal.days.back().date},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.make());
    ChooseCom5();
    ASSERT_EQ(w->LayoutMode(), 1);
    EXPECT_EQ(Field(w->EDataPierwszegoRD), c.first);
    EXPECT_EQ(Field(w->EOstatniZapis), c.last);
    EXPECT_EQ(Field(w->BeginDat), c.first);
    EXPECT_EQ(Field(w->EndDat), c.last);
    EXPECT_LE(Field(w->BeginDat), Field(w->EndDat));
    // The clock ("yyyy-mm-dd hh:mm") reads after the last record.
    EXPECT_LT(Field(w->EOstatniZapis), Field(w->ECzasDrukarki));
    w.reset();
    device.reset();
  }
}

TEST_F(DeviceSearchTest, ModuleAsksAndTheAnswerChoosesTheLayout) {
  struct Case {
    Answer answer;
    int layout;
    bool copyDevice;
  };
  for (const Case& c : {Case{Answer::Yes, 2, true}, Case{Answer::No, 1, false}}) {
    SCOPED_TRACE(c.layout);
    Start(std::make_shared<sim::JournalModel>(sim::SampleJournal()));
    prompt.QueueAnswer(c.answer);
    ChooseCom5();
    EXPECT_EQ(w->DeviceKindFound(), 2);
    EXPECT_EQ(w->LayoutMode(), c.layout);
    EXPECT_EQ(w->CopyDevice(), c.copyDevice);
    EXPECT_EQ(Texts(), std::vector<std::string>{kCopyQuestion});
    EXPECT_EQ(KopiaElektronicznaForm->isVisible(), c.copyDevice);
    EXPECT_EQ(w->AktualnyCom->text(), c.copyDevice ? "USB  " : "");
    windows.copy.hide();
    w.reset();
    device.reset();
    prompt.ClearEntries();
  }
}

TEST_F(DeviceSearchTest, UnattendedModuleTakesTheArchiveLayoutWithoutABox) {
  UnattendedMode = true;
  Start(std::make_shared<sim::JournalModel>(sim::SampleJournal()));
  prompt.QueueAnswer(Answer::Yes);  // must not be asked
  ChooseCom5();
  EXPECT_EQ(w->DeviceKindFound(), 2);
  EXPECT_EQ(w->LayoutMode(), 3);
  EXPECT_TRUE(prompt.Entries().empty());
}

TEST_F(DeviceSearchTest, CashRegisterLayoutAndFields) {
  Start(std::make_shared<sim::CashRegisterModel>());
  prompt.QueueAnswer(Answer::Yes);
  ChooseCom5();
  EXPECT_EQ(w->DeviceKindFound(), 3);
  EXPECT_EQ(w->LayoutMode(), 4);
  EXPECT_EQ(Field(w->ETypDrukarki), "DRAVON MINI 5 Nr. seryjny 78563412");
  EXPECT_EQ(Field(w->EWersjaSoftu), "Wersja 5.1");
  EXPECT_EQ(Field(w->ENumerPF), "ABC12345678");
  EXPECT_EQ(Field(w->EVat[0]), "23.00");
  EXPECT_EQ(Field(w->EVat[4]), "nakt");
  EXPECT_EQ(Field(w->EVat[5]), "zw");
  EXPECT_EQ(Field(w->ECzasDrukarki), "2014.03.15 12:45");
  EXPECT_EQ(w->AktualnyCom->text(), "USB  ");
  EXPECT_EQ(w->Job().cashRegister, w->Devices().CashRegister());
  ASSERT_EQ(prompt.Entries().size(), 1u);
  EXPECT_TRUE(prompt.Entries()[0].question);
}

TEST_F(DeviceSearchTest, CashRegisterDeclinedGivesThePrinterLayout) {
  Start(std::make_shared<sim::CashRegisterModel>());
  prompt.QueueAnswer(Answer::No);
  ChooseCom5();
  EXPECT_EQ(w->DeviceKindFound(), 0);
  EXPECT_EQ(w->LayoutMode(), 1);
  EXPECT_TRUE(Field(w->ETypDrukarki).empty());
}

TEST_F(DeviceSearchTest, SilentPortGivesThePrinterLayoutAndTheMessage) {
  platform::ScopedTimeScale faster(100);
  auto printer = std::make_shared<sim::PrinterModel>();
  printer->SetSilent(true);
  Start(printer);
  ChooseCom5();
  EXPECT_LE(w->DeviceKindFound(), 0);
  EXPECT_EQ(w->LayoutMode(), 1);
  EXPECT_TRUE(w->AktualnyCom->text().isEmpty());
  EXPECT_TRUE(Field(w->ETypDrukarki).empty());
  EXPECT_EQ(Texts(), std::vector<std::string>{kNoDevice});
}

TEST_F(DeviceSearchTest, ModuleThroughThePrinter) {
  platform::ScopedTimeScale slower(2);  // the module answers through the printer
  auto printer = std::make_shared<sim::PrinterModel>(
      std::make_shared<sim::JournalModel>(sim::SampleJournal()));
  Start(printer);
  w->KEviaDr->setChecked(true);
  prompt.QueueAnswer(Answer::Yes);
  ChooseCom5();
  EXPECT_EQ(w->DeviceKindFound(), 2);
  EXPECT_EQ(w->LayoutMode(), 2);
  EXPECT_TRUE(w->Job().viaPrinter);
  EXPECT_TRUE(printer->InPassThrough());
  EXPECT_EQ(w->AktualnyCom->text(), "9600  ");
  EXPECT_EQ(Texts(), std::vector<std::string>{kCopyQuestion});
}

TEST_F(DeviceSearchTest, NoModuleBehindThePrinterTakesItOutOfPassThrough) {
  auto printer = std::make_shared<sim::PrinterModel>();  // nothing behind it
  Start(printer);
  w->KEviaDr->setChecked(true);
  ChooseCom5();
  // The probe through the printer finds nothing behind it.
  EXPECT_LE(w->DeviceKindFound(), 0);
  EXPECT_EQ(w->LayoutMode(), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{kNoDevice});
  // The printer takes the byte that ends its pass-through on its own thread.
  for (int i = 0; i < 1000 && printer->InPassThrough(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(printer->InPassThrough());
  EXPECT_FALSE(w->Job().viaPrinter);
}

TEST_F(DeviceSearchTest, UnattendedPortUnknownToTheScanPrinterIsReadThroughItself) {
  platform::ScopedTimeScale slower(2);  // the module answers through the printer
  UnattendedMode = true;
  CommandLinePort = "com5";
  CommandLineViaPrinter = -1;
  auto printer = std::make_shared<sim::PrinterModel>(
      std::make_shared<sim::JournalModel>(sim::SampleJournal()));
  Start(printer);
  w->Job().SetPortName(CommandLinePort);
  w->SeekPrinterClick();
  EXPECT_EQ(w->DeviceKindFound(), 2);
  EXPECT_EQ(w->LayoutMode(), 3);
  EXPECT_TRUE(w->KEviaDr->isChecked());
  // Declined unattended: the printer is back in normal mode, the box stays
  // ticked for the archiving start.
  EXPECT_FALSE(printer->InPassThrough());
  EXPECT_TRUE(prompt.Entries().empty());
}

TEST_F(DeviceSearchTest, WindowAnswersDuringTheSearchAndRefusesASecondOne) {
  auto printer = std::make_shared<sim::PrinterModel>();
  printer->SetSilent(true);
  platform::ScopedTimeScale slower(5);  // the search takes a while in real time
  Start(printer);
  // The clicks are handed to the window thread before the search begins:
  // the window runs them while the search waits for the silent printer.
  bool clicked = false;
  bool searchRunning = false;
  bool jobStarted = true;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    clicked = true;
    searchRunning = w->DeviceSearchRunning();
    w->SeekPrinterClick();
    w->Button1Click();
    jobStarted = w->StartJob(+[](PrinterRDORepType*) {});
  });
  timer.start(0);
  ChooseCom5();
  timer.stop();
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(searchRunning);
  EXPECT_FALSE(jobStarted);
  const auto texts = Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0],
            "Wywo\xB3"
            "anie ponowne procedury przeszukuj\xB9"
            "cej drukarki.");
  EXPECT_EQ(texts[1],
            "Ponowne w\xB3\xB9"
            "czenie odczytu drukarki.");
  EXPECT_EQ(texts[2],
            "Wywo\xB3"
            "anie ponowne procedury przeszukuj\xB9"
            "cej drukarki.");
  EXPECT_FALSE(w->DeviceSearchRunning());
}

// Unticking the box leaves the pass-through that a search through the
// printer began; ticking it does nothing by itself.
TEST_F(DeviceSearchTest, UntickingThroughThePrinterLeavesThePassThrough) {
  platform::ScopedTimeScale slower(2);  // the module answers through the printer
  auto printer = std::make_shared<sim::PrinterModel>(
      std::make_shared<sim::JournalModel>(sim::SampleJournal()));
  Start(printer);
  w->KEviaDr->setChecked(true);
  prompt.QueueAnswer(Answer::Yes);
  ChooseCom5();
  ASSERT_EQ(w->LayoutMode(), 2);
  ASSERT_TRUE(printer->InPassThrough());
  w->KEviaDr->setChecked(false);
  w->KEviaDrClick();
  EXPECT_FALSE(printer->InPassThrough());
  EXPECT_FALSE(w->Job().viaPrinter);
  EXPECT_EQ(w->LayoutMode(), 1);
  EXPECT_FALSE(KopiaElektronicznaForm->isVisible());
  const int before = w->Devices().LeaveRequests();
  w->KEviaDr->setChecked(true);
  w->KEviaDrClick();
  EXPECT_EQ(w->Devices().LeaveRequests(), before);
}

TEST_F(DeviceSearchTest, PortTextRules) {
  platform::ScopedTimeScale faster(100);
  w = std::make_unique<TTakroForm>(false);
  w->show();  // nothing on the empty port: the printer layout
  EXPECT_EQ(w->LayoutMode(), 1);
  // A combo item gives the port name alone.
  w->ComboCom->setEditText("com7 Port szeregowy (COM7)");
  w->ComboComChange();
  EXPECT_EQ(w->Job().portName, "com7");
  // A manual entry is taken whole.
  w->ComboCom->hide();
  w->EComboCom->show();
  w->EComboCom->setText("/dev/moj port");
  w->ComboComChange();
  EXPECT_EQ(w->Job().portName, "/dev/moj port");
  // The command-line port goes before both.
  CommandLinePort = "com9";
  w->ComboComChange();
  EXPECT_EQ(w->Job().portName, "com9");
  // A running job keeps the record and its port.
  CommandLinePort.clear();
  prompt.ClearEntries();
  w->Job().busy = true;
  w->EComboCom->setText("com3");
  w->ComboComChange();
  w->Job().busy = false;
  EXPECT_EQ(w->Job().portName, "com9");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Nie wolno czyta\xE6 parametr\xF3w drukarki\nprzy "
                                              "otwartym w\xB9tku odczytu."});
}

}  // namespace

namespace {

// While the search runs, the window shows it (the wait cursor and the port
// caption), and the last device's values are gone from the start.
TEST_F(DeviceSearchTest, TheWindowShowsThatASearchRuns) {
  Start(std::make_shared<sim::SilentModel>());
  w->ETypDrukarki->setText("KOLVAR QM-7");
  w->EVat[0]->setText("23.00");
  bool seen = false;
  QString caption;
  QString type = "x";
  QString vat = "x";
  QTimer::singleShot(200, [&] {
    seen = w->DeviceSearchRunning();
    caption = w->AktualnyCom->text();
    type = w->ETypDrukarki->text();
    vat = w->EVat[0]->text();
    seen = seen && QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  });
  ChooseCom5();
  EXPECT_TRUE(seen);
  EXPECT_EQ(caption, QString::fromUtf8("Wyszukiwanie urz\u0105dzenia..."));
  EXPECT_TRUE(type.isEmpty());
  EXPECT_TRUE(vat.isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

namespace {

// An unattended search shows nothing and asks nothing, whatever it finds or
// fails to find; the same searches by hand tell the user.
TEST_F(DeviceSearchTest, UnattendedSearchShowsNoMessage) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<sim::DeviceModel>()> device;
    bool portHeld;  // another program holds the port
    double timeScale;  // probes that get no answer wait their whole time
  };
  const Case cases[] = {
      {"silent port", [] { return std::make_shared<sim::SilentModel>(); }, false, 100},
      {"busy port", [] { return std::make_shared<sim::SilentModel>(); }, true, 100},
      {"printer", [] { return std::make_shared<sim::PrinterModel>(); }, false, 5},
  };
  for (const auto& c : cases) {
    for (bool unattended : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (unattended ? ", unattended" : ", by hand"));
      platform::ScopedTimeScale scale(c.timeScale);
      UnattendedMode = unattended;
      Start(c.device());
      FastCom holder;
      if (c.portHeld) {
        ASSERT_TRUE(holder.Open("COM5"));
      }
      ChooseCom5();
      if (unattended) {
        EXPECT_TRUE(prompt.Entries().empty()) << (Texts().empty() ? "" : Texts()[0]);
      } else {
        EXPECT_EQ(prompt.Entries().size(), 1u);
        // A held port is named busy in the user's words.
        if (c.portHeld && !Texts().empty()) {
          EXPECT_NE(Texts()[0].find("port zaj\xEAty przez inny program (Device or resource busy)"),
                    std::string::npos)
              << Texts()[0];
        }
      }
      w.reset();
      device.reset();
    }
  }
}

}  // namespace
