// The document check through the main window's devices, against the printer
// and cash-register simulators: the window's set-up by the device found and
// the request as each device receives it.
#include "app/Documentcheck.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Forms.h"
#include "app/Maindevices.h"
#include "app/Takro_main.h"
#include "app/Texts.h"
#include "device/Drukarka.h"
#include "device/Ecrclass.h"
#include "device/Frame.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/Goesquiet.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tools/Documentexamples.h"
#include "tools/Documenttexts.h"

namespace {

namespace text = doccheck::text;

// Example row 2's body as each device receives it after the control number; the printer test ends
// it with 0xFF inside a frame, the register test with 0x1A.
const std::string kRowTwoRequest =
    "ABC00000000\r\n2012-06-19\r\nBurak czerwony\r\nA\r\n0,00\r\n10,00\r\n14:31\r\n";

// While true, HoldingWorker keeps its job busy; TearDown clears it before EndJobs so the worker
// can return.
std::atomic<bool> g_holdJob{false};

void HoldingWorker(PrinterRDORepType*) {
  while (g_holdJob) platform::Clock::Sleep(5);
}

class DocumentCheckTest : public ::testing::Test {
 protected:
  // The prompt is installed before the window exists so that every message is recorded; the menu
  // action reaches the form only through the DocumentControl_Form global.
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    w = std::make_unique<TTakroForm>(false);
    form = std::make_unique<TDocumentControl_Form>();
    DocumentControl_Form = form.get();
  }
  // The held job is released before EndJobs, the global is cleared before the form is destroyed,
  // and the ports go after the window that talks to them.
  void TearDown() override {
    g_holdJob = false;
    w->EndJobs();
    DocumentControl_Form = nullptr;
    form.reset();
    w.reset();
    printerPort.reset();
    registerPort.reset();
    platform::SetPrompt(nullptr);
  }

  // A printer of that model name on COM5, known to the main window's driver.
  std::shared_ptr<sim::PrinterModel> Printer(const std::string& model) {
    auto p = std::make_shared<sim::PrinterModel>();
    p->SetModel(model, "ver. 1.00", 1);
    printerPort = std::make_unique<sim::PtyDevice>(p, 5);
    // The driver is pointed at the port directly, without a device search, so the menu's own model
    // read is the first talk with the printer.
    w->Devices().Printer()->SetPort("COM5", 9600);
    return p;
  }
  // A cash register on COM6, identified as the device search does.
  std::shared_ptr<sim::CashRegisterModel> Register() {
    auto r = std::make_shared<sim::CashRegisterModel>();
    registerPort = std::make_unique<sim::PtyDevice>(r, 6);
    ECRClass& ecr = *w->Devices().CashRegister();
    ecr.SetPort("COM6", 9600);
    EcrIdentRecord ident;
    // Opening and reading the ident makes the driver know the register as a search would; the
    // requests are cleared afterwards so that the tests count only later ones.
    EXPECT_TRUE(ecr.Open() && ecr.ReadIdent(ident));
    ecr.Close();
    r->ClearRequests();
    return r;
  }
  void OpenFromMenu() {
    QAction* item = w->findChild<QAction*>("WeryfikacjadokumentuKOLVAR1");
    ASSERT_NE(item, nullptr);
    item->trigger();
  }
  // Example row 2 in the window, then "Sprawdź".
  void CheckRowTwo() {
    // Each click of Przyklad moves to another example; up to 20 clicks are tried, and the assert
    // fails if row 2 is never reached.
    for (int i = 0; i < 20 && form->ExampleIndex() != 2; ++i) form->Przyklad->click();
    ASSERT_EQ(form->ExampleIndex(), 2);
    form->BWykonaj->click();
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }

  sim::TempWorkDir work;
  platform::ScopedTimeScale fast{20};
  platform::ScriptedPrompt prompt;
  StandInWindows windows;
  std::unique_ptr<TTakroForm> w;
  std::unique_ptr<TDocumentControl_Form> form;
  std::unique_ptr<sim::PtyDevice> printerPort;
  std::unique_ptr<sim::PtyDevice> registerPort;
};

// VerificationModelFor maps a printer code and a register family to a verification model. The
// printer code decides when it is non-zero, e.g. printer 5 with family 2 gives 3. With printer 0,
// family 2 gives 5, and family 1 or 0 gives 0.
TEST(VerificationModel, ByPrinterModelAndRegisterFamily) {
  struct Case {
    int printer, family, model;
  };
  const Case cases[] = {{3, 0, 2}, {8, 0, 2}, {4, 0, 3}, {5, 2, 3}, {6, 0, 4}, {7, 0, 6},
                        {9, 0, 8}, {2, 2, 5}, {0, 2, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(VerificationModelFor(c.printer, c.family), c.model) << c.printer << " " << c.family;
}

TEST_F(DocumentCheckTest, PrinterModelChoosesTheSetupAndASecondOpenDoesNothing) {
  Printer("KOLVAR QM-7FV");
  OpenFromMenu();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->ModelCode(), doccheck::kModelQM7FV);
  EXPECT_EQ(form->InstalledSendOperation(), &SendToDevice);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(w->Job().busy);

  printerPort->ClearReceived();
  // A second open while the window shows sends nothing to the printer.
  OpenFromMenu();
  EXPECT_TRUE(printerPort->Received().empty());

  // Back to the device's own model after the any-device mode and a close.
  form->GTypDokumentuDblClick();
  EXPECT_EQ(form->ModelCode(), doccheck::kModelAny);
  form->close();
  OpenFromMenu();
  EXPECT_EQ(form->ModelCode(), doccheck::kModelQM7FV);
}

TEST_F(DocumentCheckTest, NoDeviceGivesTheMessageListingTheDevices) {
  OpenFromMenu();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Messages(), std::vector<std::string>{text::kNoDevice});
  EXPECT_EQ(prompt.Entries()[0].caption, app::text::kMainCaption);
}

TEST_F(DocumentCheckTest, RegisterOfTheDravonFamilySetsUpTheWindow) {
  Register();
  OpenFromMenu();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->ModelCode(), doccheck::kModelDravon);
}

// The first read leaves the driver at model code 6; once the printer is silent, the menu must find
// no device rather than reuse that code.
TEST_F(DocumentCheckTest, SilentPrinterDoesNotKeepTheModelOfAnEarlierRead) {
  auto printer = Printer("KOLVAR QM-7FV");
  ASSERT_TRUE(w->Devices().Printer()->Open());
  w->Devices().Printer()->ReadModel(0);
  w->Devices().Printer()->Close();
  ASSERT_EQ(w->Devices().Printer()->ModelCode(), 6);
  printer->SetSilent(true);
  OpenFromMenu();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Messages(), std::vector<std::string>{text::kNoDevice});
}

TEST_F(DocumentCheckTest, PrinterReceivesTheFramedRequest) {
  auto printer = Printer("KOLVAR QM-7");
  auto cashRegister = Register();
  OpenFromMenu();
  ASSERT_EQ(form->ModelCode(), doccheck::kModelQM7);
  printerPort->ClearReceived();
  CheckRowTwo();
  // The printer's request is "$q", the control number, CR, the row's lines and 0xFF, wrapped by
  // frame::Build; the wait is for exactly that frame's length.
  const std::string body = "$q" + std::string(doccheck::DocumentExamples[2].controlNumber) + "\r" +
                           kRowTwoRequest + "\xFF";
  ASSERT_TRUE(printerPort->WaitReceived(frame::Build(body).size(), 20000));
  EXPECT_EQ(printerPort->Received(), frame::Build(body));
  EXPECT_EQ(printer->LastDocumentCheck(), body);
  EXPECT_TRUE(cashRegister->Requests().empty());
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(w->Job().busy);
  EXPECT_TRUE(form->BWykonaj->isEnabled());
}

TEST_F(DocumentCheckTest, WithoutAPrinterTheRegisterReceivesTheRequest) {
  auto cashRegister = Register();
  form->SetSendOperation(&SendToDevice);
  form->SetupForQM7();
  form->show();
  // COM7 has no device behind it, so the printer send fails and the request falls to the register.
  w->Devices().Printer()->SetPort("COM7", 9600);  // nothing there
  CheckRowTwo();
  // The register's request is "c", the control number, CRLF, the lines and 0x1A. It is searched
  // for among all requests, since the register may receive others as well.
  const std::string expected = "c" + std::string(doccheck::DocumentExamples[2].controlNumber) +
                               "\r\n" + kRowTwoRequest + "\x1A";
  bool found = false;
  for (const std::string& r : cashRegister->Requests()) found = found || r == expected;
  EXPECT_TRUE(found);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DocumentCheckTest, NeitherDeviceTakesItAndTheUserIsTold) {
  form->SetSendOperation(&SendToDevice);
  form->SetupForQM7();
  form->show();
  CheckRowTwo();
  EXPECT_EQ(Messages(), std::vector<std::string>{text::kNoCommunication});

  // A register that refuses the check took nothing either.
  prompt.ClearEntries();
  auto cashRegister = Register();
  // A register that answers the check with result 7 counts as not taking it, and the same
  // no-communication message follows.
  cashRegister->SetDocumentResult(7);
  form->BWykonaj->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{text::kNoCommunication});
}

TEST_F(DocumentCheckTest, NothingReachesTheDevicesWhileAJobRuns) {
  Printer("KOLVAR QM-7");
  auto cashRegister = Register();
  form->SetSendOperation(&SendToDevice);
  form->SetupForQM7();
  form->show();
  g_holdJob = true;
  ASSERT_TRUE(w->StartJob(&HoldingWorker));
  printerPort->ClearReceived();

  CheckRowTwo();
  form->close();
  OpenFromMenu();
  EXPECT_FALSE(form->isVisible());

  // The pause lets any stray request reach the simulators before they are checked. Both refusals,
  // from the check and from the reopened menu, give the same message, which differs from the
  // no-communication one.
  platform::Clock::Sleep(200);
  EXPECT_TRUE(printerPort->Received().empty());
  EXPECT_TRUE(cashRegister->Requests().empty());
  const std::vector<std::string> m = Messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], m[1]);
  EXPECT_NE(m[0], text::kNoCommunication);
  g_holdJob = false;
  ASSERT_TRUE(SpinUntil([&] { return !w->Job().busy; }));
}

TEST_F(DocumentCheckTest, NothingReachesTheDevicesDuringADeviceSearch) {
  // A larger time scale makes the silent printer's waits during the search pass quickly.
  platform::ScopedTimeScale faster(100);
  auto printer = Printer("KOLVAR QM-7");
  printer->SetSilent(true);  // the search takes its time
  auto cashRegister = Register();
  form->SetSendOperation(&SendToDevice);
  form->SetupForQM7();
  bool askedDuringSearch = false;
  // The zero-delay timer runs while ComboComChange's search is still going; askedDuringSearch
  // confirms that. Meanwhile SendToDevice returns -1 for a null request and 0 for a real one, and
  // the menu open is refused.
  QTimer::singleShot(0, w.get(), [&] {
    askedDuringSearch = w->DeviceSearchRunning();
    OpenFromMenu();
    EXPECT_EQ(SendToDevice(nullptr, ""), -1);
    iBuffer request("X\r\n\x1A");
    EXPECT_EQ(SendToDevice(&request, "1234"), 0);
  });
  w->ComboCom->setEditText("COM5 port testowy");
  w->ComboComChange();
  ASSERT_TRUE(askedDuringSearch);
  EXPECT_FALSE(form->isVisible());
  // The search itself asks around; no document check went anywhere.
  for (const std::string& r : cashRegister->Requests()) EXPECT_NE(r[0], 'c');
  for (const std::string& c : printer->Commands()) EXPECT_NE(c.rfind("$q", 0), 0u);
  const std::vector<std::string> m = Messages();
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[0], m[1]);
  EXPECT_NE(m[0], text::kNoDevice);
}

}  // namespace

namespace {

// The printer goes away while the window asks for its model: the user is
// told the connection was lost, and the devices are free again.
TEST_F(DocumentCheckTest, APrinterGoneDuringItsReadIsSaid) {
  auto printer = std::make_shared<sim::PrinterModel>();
  printer->SetModel("KOLVAR QM-7", "ver. 1.00", 1);
  // Armed with an empty request before the port exists, the model goes quiet from its first
  // request on, that is, from the model read the menu starts.
  auto quiet = std::make_shared<sim::GoesQuietModel>(printer, "");
  quiet->Arm();
  printerPort = std::make_unique<sim::PtyDevice>(quiet, 5);
  w->Devices().Printer()->SetPort("COM5", 9600);
  // OpenFromMenu blocks the test thread on the read, so a second thread removes the port once the
  // model is quiet, giving up after 600000 ms of the clock.
  std::thread killer([&] {
    const auto until = platform::Clock::MonotonicMs() + 600000;
    while (!quiet->Quiet() && platform::Clock::MonotonicMs() < until) platform::Clock::Sleep(5);
    platform::Clock::Sleep(20);
    printerPort.reset();
  });
  OpenFromMenu();
  killer.join();
  const auto said = Messages();
  EXPECT_NE(std::find(said.begin(), said.end(), kLineLostText), said.end());
  EXPECT_FALSE(w->Job().busy);
}

}  // namespace
