// Device identification and port search against the simulated devices.
#include "device/Identify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "device/Fastcom.h"
#include "device/Usbclass.h"
#include "platform/Clock.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Recordingwindow.h"

namespace {

// Answers nothing at all.
class SilentModel : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view, sim::Line&) override {}
};

// Sends without pause, whatever it is told: the line is kept full, so the
// program finds bytes waiting whenever it looks.
class StreamingModel : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view, sim::Line& line) override { OnIdle(line); }
  void OnIdle(sim::Line& line) override {
    line.Write(std::string(1024, '5'));
    ++writes;
  }
  std::atomic<int> writes{0};
};

// Answers every frame with fixed bytes.
class FixedAnswerModel : public sim::DeviceModel {
 public:
  explicit FixedAnswerModel(std::string answer) : answer_(std::move(answer)) {}
  void OnReceive(std::string_view bytes, sim::Line& line) override {
    if (bytes.find("\x1b\\") != std::string_view::npos) line.Write(answer_);
  }

 private:
  std::string answer_;
};

// The port row of the main window.
class FakeWindow : public testsupport::RecordingWindow {
 public:
  explicit FakeWindow(bool through) : RecordingWindow({"ComboCom", "AktualnyCom", "KEviaDr"}) {
    checked["KEviaDr"] = through;
  }
  std::string& combo = texts["ComboCom"];
  std::string& actual = texts["AktualnyCom"];
};

std::unique_ptr<KolvarPortsType> Record(int com, int vendor, const std::string& description) {
  auto r = std::make_unique<KolvarPortsType>();
  r->instanceId = "USB\\VID_7E13&PID_0003\\1&0000ABCD&0&0";
  char hw[64];
  std::snprintf(hw, sizeof hw, "USB\\VID_%04X&PID_0003&REV_0105", static_cast<unsigned>(vendor));
  r->ParseHardwareId(hw);
  r->ParseFriendlyName(description + " (COM" + std::to_string(com) + ")");
  r->ParseDescription(description);
  return r;
}

class IdentifyTest : public ::testing::Test {
 protected:
  // The probes' waits are seconds each, but an answer is read once, 300 or
  // 500 ms after its request: at half speed a loaded machine still delivers
  // it in time. Devices that never answer run faster.
  platform::ScopedTimeScale pace_{2};
  sim::TempWorkDir work_;
  UsbClass ports_{UsbClass::Roots{"/nonexistent", {}}};

  int Find(FakeWindow* window, std::string& name, std::uint32_t& speed) {
    return FindDevicePort(window, name, speed, ports_);
  }
};

TEST_F(IdentifyTest, FindsEachKindOfDeviceOnANamedPort) {
  struct Case {
    const char* what;
    std::shared_ptr<sim::DeviceModel> model;
    int kind;
  } cases[] = {
      {"printer", std::make_shared<sim::PrinterModel>(), kDeviceFiscalPrinter},
      {"cash register", std::make_shared<sim::CashRegisterModel>(), kDeviceCashRegister},
      {"module", std::make_shared<sim::JournalModel>(), kDeviceJournalModule},
  };
  for (const auto& c : cases) {
    sim::PtyDevice device(c.model, 9);
    FakeWindow window(false);
    std::string name = device.PortName();
    std::uint32_t speed = 0;
    EXPECT_EQ(Find(&window, name, speed), c.kind) << c.what;
    EXPECT_EQ(speed, 9600u) << c.what;
    EXPECT_EQ(name, "COM9") << c.what;
    EXPECT_EQ(window.combo, "COM9") << c.what;
    EXPECT_EQ(window.actual, "COM9") << c.what;
  }
}

TEST_F(IdentifyTest, ModuleBehindAPrinterIsFoundThroughThePrinter) {
  auto module = std::make_shared<sim::JournalModel>();
  auto printer = std::make_shared<sim::PrinterModel>(module);
  sim::PtyDevice device(printer, 9);
  // The device search puts the printer into journal pass-through first.
  ASSERT_TRUE(sim::EnterJournalPassThrough(device.PortName()));

  FakeWindow window(true);
  std::string name = device.PortName();
  std::uint32_t speed = 0;
  EXPECT_EQ(Find(&window, name, speed), kDeviceJournalModule);
  EXPECT_EQ(speed, 9600u);
}

TEST_F(IdentifyTest, SilentDeviceIsNotFoundAtAnySpeed) {
  platform::ScopedTimeScale fast(10);
  sim::PtyDevice device(std::make_shared<SilentModel>(), 9);
  FakeWindow window(false);
  std::string name = device.PortName();
  std::uint32_t speed = 1234;
  EXPECT_EQ(Find(&window, name, speed), kIdentifyNoAnswer);
  EXPECT_EQ(speed, 1234u);
  EXPECT_EQ(name, "COM9");
  EXPECT_EQ(window.actual, "");
  // One status request per speed: 9600, 19200 and 38400.
  const std::string sent = device.Received();
  int statusRequests = 0;
  for (auto at = sent.find("\x10\x1a\x1bS"); at != std::string::npos;
       at = sent.find("\x10\x1a\x1bS", at + 1)) {
    ++statusRequests;
  }
  EXPECT_EQ(statusRequests, 3);
}

TEST_F(IdentifyTest, StreamingDeviceIsReportedAfterTheSettlingTime) {
  // At the fixture's pace: the first look at the line comes 20 ms after the
  // port opens, and the pseudo-terminal hands queued bytes on to the reader
  // through a kernel worker that a loaded machine may hold up for more than
  // a faster scale leaves.
  auto model = std::make_shared<StreamingModel>();
  sim::PtyDevice device(model, 9);
  // It is sending already when the probe starts: more is queued than the
  // settling rounds take.
  for (int i = 0; i < 1000 && model->writes < 2; ++i) platform::Clock::Sleep(10);
  ASSERT_GE(model->writes, 2);
  FastCom port;
  const auto start = platform::Clock::MonotonicMs();
  EXPECT_EQ(IdentifyDevice(port, device.PortName().c_str(), 9600, nullptr, false),
            kIdentifyStreaming);
  EXPECT_GE(platform::Clock::MonotonicMs() - start, 2000);
  EXPECT_FALSE(port.IsOpen());

  // The search tries the other speeds and finds nothing.
  std::string name = device.PortName();
  std::uint32_t speed = 0;
  EXPECT_LT(Find(nullptr, name, speed), 0);
}

TEST_F(IdentifyTest, PortThatCannotBeOpenedGivesNoAnswer) {
  FastCom port;
  EXPECT_EQ(IdentifyDevice(port, "COM77", 9600, nullptr, false), kIdentifyNoAnswer);
  std::string name = "COM77";
  std::uint32_t speed = 0;
  EXPECT_EQ(Find(nullptr, name, speed), kIdentifyNoAnswer);
}

TEST_F(IdentifyTest, WithoutANameOnlyTheMakersPortsAreProbed) {
  // A printer on COM9, but its port is listed with another vendor's id.
  sim::PtyDevice device(std::make_shared<sim::PrinterModel>(), 9);
  ports_.Insert(Record(9, 0x0403, "USB UART"));
  FakeWindow window(false);
  std::string name;
  std::uint32_t speed = 0;
  EXPECT_EQ(Find(&window, name, speed), kIdentifyNoAnswer);
  EXPECT_EQ(name, "com1");
  EXPECT_EQ(device.Received(), "");  // the port was never opened
}

TEST_F(IdentifyTest, WithoutANameTheMakersModuleIsFoundByItsRecord) {
  sim::PtyDevice device(std::make_shared<sim::JournalModel>(), 9);
  ports_.Insert(Record(4, 0x0403, "USB UART"));
  ports_.Insert(Record(9, kMakerVendorId, "KOPIA ELEKTRONICZNA"));
  FakeWindow window(false);
  std::string name;
  std::uint32_t speed = 0;
  EXPECT_EQ(Find(&window, name, speed), kDeviceJournalModule);
  EXPECT_EQ(name, "com9");
  EXPECT_EQ(speed, 9600u);
  EXPECT_EQ(window.combo, "com9 KOPIA ELEKTRONICZNA");
  EXPECT_EQ(window.actual, "com9");
  // The recorded type chose the module's own status request.
  EXPECT_EQ(device.Received(), "\x1a\x1bS");
}

TEST_F(IdentifyTest, RecordedTypeChoosesTheProbe) {
  const std::string ecrShort = "\x1bP0~DRAVON MINI/15\x1b\\";  // 20 bytes: too short
  ASSERT_EQ(ecrShort.size(), 20u);
  struct Case {
    const char* description;  // gives the type code
    std::shared_ptr<sim::DeviceModel> model;
    int result;
  } cases[] = {
      {"BORVEL USB", std::make_shared<sim::PrinterModel>(), kDeviceFiscalPrinter},
      {"QM-7 COM0", std::make_shared<sim::PrinterModel>(), kDeviceFiscalPrinter},
      {"QM-7 COM0", std::make_shared<SilentModel>(), kIdentifyRecordNoAnswer},
      {"KOPIA ELEKTRONICZNA", std::make_shared<sim::JournalModel>(), kDeviceJournalModule},
      {"QM-7 COM1", std::make_shared<sim::JournalModel>(), kDeviceJournalModule},
      {"KOPIA ELEKTRONICZNA", std::make_shared<SilentModel>(), kIdentifyRecordNoAnswer},
      {"DRAVON COM0", std::make_shared<sim::CashRegisterModel>(), kDeviceCashRegister},
      {"DRAVON COM0", std::make_shared<FixedAnswerModel>(ecrShort), kIdentifyRecordNoAnswer},
      // Another type: the printer's model request decides.
      {"USB UART", std::make_shared<sim::PrinterModel>(), kDeviceFiscalPrinter},
      {"USB UART", std::make_shared<sim::JournalModel>(), kIdentifyRecordNoAnswer},
  };
  for (const auto& c : cases) {
    // A device that answers keeps the fixture's pace; the rest run fast.
    platform::ScopedTimeScale pace(c.result == kIdentifyRecordNoAnswer ? 10 : 2);
    sim::PtyDevice device(c.model, 9);
    auto record = Record(9, kMakerVendorId, c.description);
    FastCom port;
    EXPECT_EQ(IdentifyDevice(port, "ignored", 9600, record.get(), false), c.result)
        << c.description;
    EXPECT_FALSE(port.IsOpen());
  }
}

// The general probe takes a reply whose last byte has the high nibble 6 or
// 7 for a printer's status. A module's and a cash register's own replies
// must never end up read that way.
TEST_F(IdentifyTest, ModuleAndCashRegisterRepliesAreNotTakenForAPrinter) {
  auto module = [](const std::string& firstLine, bool answerEnq) {
    sim::JournalConfig c;
    c.answerEnq = answerEnq;
    std::string status = sim::JournalModel(c).StatusReply();
    status.replace(0, status.find("\r\n"), firstLine);
    c.statusReply = status;
    return std::make_shared<sim::JournalModel>(c);
  };
  struct Case {
    const char* what;
    std::shared_ptr<sim::DeviceModel> model;
    int speed;
    int result;
  } cases[] = {
      {"module", module("STATUS KOPII ELEKTRONICZNEJ", true), 9600, kDeviceJournalModule},
      {"module, ENQ unanswered", module("STATUS KOPII ELEKTRONICZNEJ", false), 9600,
       kDeviceJournalModule},
      {"module at 38400", module("STATUS KOPII ELEKTRONICZNEJ", true), 38400, kDeviceJournalModule},
      {"module, short first line", module("STATUS", true), 9600, kDeviceJournalModule},
      {"module, version first", module("STATUS EJ3 V1.05 2026-11-30", true), 9600,
       kDeviceJournalModule},
      {"cash register", std::make_shared<sim::CashRegisterModel>(), 9600, kDeviceCashRegister},
      {"cash register at 19200", std::make_shared<sim::CashRegisterModel>(), 19200,
       kIdentifyNoAnswer},
  };
  for (const auto& c : cases) {
    sim::PtyDevice device(c.model, 9);
    FastCom port;
    EXPECT_EQ(IdentifyDevice(port, device.PortName().c_str(), c.speed, nullptr, false), c.result)
        << c.what;
  }
}

}  // namespace
