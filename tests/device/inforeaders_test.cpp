/*
 * Drives the information readers against simulated devices on pseudo-terminal ports and checks the
 * text each field of a fake window panel receives. A printer model answers ReadPrinterInfo
 * directly, while a cash register model answers ReadCashRegisterInfo through an ECRClass bound to
 * the port with SetPort. FakePanel records every SetText and fails at once on a field it was not
 * given, so each test chooses the panel's names to check both filling and skipping. A full read
 * returns 1, and the failure cases expect -14, -12, -3, -1 or 0.
 */
#include "device/Inforeaders.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "device/Ecrclass.h"
#include "platform/Clock.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Recordingwindow.h"

namespace {

// The information panel of the main window (it has no ETot fields).
const char* const kPanel[] = {
    "ETypDrukarki", "EWersjaSoftu", "EFiskalny", "EIloscZerowan", "EOstatniZapis",
    "EVatA",        "EVatB",        "EVatC",     "EVatD",         "EVatE",
    "EVatF",        "EVatG",        "ENumerPF",  "ECzasDrukarki", "EDataPierwszegoRD"};

// The default set of fields: the fifteen names of kPanel.
std::set<std::string> PanelNames() { return {std::begin(kPanel), std::end(kPanel)}; }

// The panel; a reader must never write a field the window does not have.
class FakePanel : public testsupport::RecordingWindow {
 public:
  explicit FakePanel(std::set<std::string> names = PanelNames())
      : RecordingWindow(std::move(names)) {}
  // Writing a name the panel lacks fails the test at once; the other names go to the recorded
  // texts.
  void SetText(const std::string& name, const std::string& text) override {
    ASSERT_TRUE(HasControl(name)) << name;
    RecordingWindow::SetText(name, text);
  }
  // An alias of the recorded texts, so tests compare either the whole map or single fields.
  std::map<std::string, std::string>& fields = texts;
};

// Expected texts, compared byte for byte with what the readers write for an undefined value and
// for a communication error.
const std::string kUndefined = "Nieokre\x9Clony";
const std::string kCommError =
    "B\xB3\xB9"
    "d komunikacji.";

class InfoReaders : public ::testing::Test {
 protected:
  sim::TempWorkDir work_;
  platform::ScopedTimeScale fast_{10};
};

TEST_F(InfoReaders, PrinterFillsEveryField) {
  auto printer = std::make_shared<sim::PrinterModel>();
  // The record is a semicolon-separated list; per the expected panel below, 23.00;8.00;5.00;0.00
  // fill EVatA to EVatD and each 101.00 shows as an inactive rate.
  printer->SetInformation(
      "0;1;0;0;0;3;14;3;5;23.00;8.00;5.00;0.00;101.00;101.00;101.00;1;"
      "1234.56;78.90;0.05;12.50;1325.01;ABC1234567890;");
  sim::PtyDevice port(printer, 5);
  FakePanel panel;
  EXPECT_EQ(ReadPrinterInfo(&panel, port.PortName().c_str(), 9600), 1);
  const std::map<std::string, std::string> want = {
      {"ETypDrukarki", "KOLVAR QM-7"},
      {"EWersjaSoftu", "ver. 3.02"},
      {"EFiskalny", "Tryb fiskalny."},
      {"EIloscZerowan", "3"},
      {"EOstatniZapis", "2014-03-05"},
      {"EVatA", "23.00"},
      {"EVatB", "8.00"},
      {"EVatC", "5.00"},
      {"EVatD", "0.00"},
      {"EVatE", "nakt"},
      {"EVatF", "nakt"},
      {"EVatG", "nakt"},
      {"ENumerPF", "ABC1234567890"},
      {"ECzasDrukarki", "2014-03-05 09:07"},
      {"EDataPierwszegoRD", "2014-02-28"},
  };
  EXPECT_EQ(panel.fields, want);
}

TEST_F(InfoReaders, SilentPrinterCostsOneQuestionAndShowsNoZeros) {
  auto printer = std::make_shared<sim::PrinterModel>();
  printer->SetSilent(true);
  sim::PtyDevice port(printer, 5);
  FakePanel panel;
  // Every field but the first daily report's date counts.
  EXPECT_EQ(ReadPrinterInfo(&panel, port.PortName().c_str(), 9600), -14);
  EXPECT_EQ(panel.fields["ETypDrukarki"], kUndefined);
  EXPECT_EQ(panel.fields["EWersjaSoftu"], kUndefined);
  EXPECT_EQ(panel.fields["EFiskalny"], kCommError);
  EXPECT_EQ(panel.fields["ECzasDrukarki"], "Brak");
  EXPECT_EQ(panel.fields["EDataPierwszegoRD"], "Brak");
  EXPECT_EQ(panel.fields["EVatA"],
            "B\xB3\xB9"
            "d");
  // Only the model question went out.
  const std::string sent = port.Received();
  // Only the model question appears among the received bytes, so the reader asks nothing more
  // after that first silence.
  EXPECT_NE(sent.find("#v"), std::string::npos);
  EXPECT_EQ(sent.find("#s"), std::string::npos);
  EXPECT_EQ(sent.find("#c"), std::string::npos);
}

TEST_F(InfoReaders, PrinterThatStopsAnsweringKeepsWhatItSaid) {
  auto printer = std::make_shared<sim::PrinterModel>();
  printer->SetReply("#s", "");  // the information record never comes
  sim::PtyDevice port(printer, 5);
  FakePanel panel;
  // -12 against the silent printer's -14: two fields were counted as read before the information
  // record went missing.
  EXPECT_EQ(ReadPrinterInfo(&panel, port.PortName().c_str(), 9600), -12);
  EXPECT_EQ(panel.fields["ETypDrukarki"], "KOLVAR QM-7");
  EXPECT_EQ(panel.fields["EFiskalny"], kCommError);
  EXPECT_EQ(panel.fields["EIloscZerowan"], "Brak");
  EXPECT_EQ(panel.fields["EOstatniZapis"], "Brak");
  EXPECT_EQ(panel.fields["ENumerPF"], "Brak");
  // The clock was never asked, so no "2000-00-00 00:00" of an empty reply.
  EXPECT_EQ(panel.fields["ECzasDrukarki"], "Brak");
  EXPECT_EQ(port.Received().find("#c"), std::string::npos);
}

TEST_F(InfoReaders, PrinterWithoutDailyReportIsStillFound) {
  auto printer = std::make_shared<sim::PrinterModel>();
  // A daily-report answer that carries no report still gives 1, and only the first report's date
  // shows Brak.
  printer->SetReply("#r", std::string("\x1BP0000#R\x1B\\"));
  sim::PtyDevice port(printer, 5);
  FakePanel panel;
  EXPECT_EQ(ReadPrinterInfo(&panel, port.PortName().c_str(), 9600), 1);
  EXPECT_EQ(panel.fields["EDataPierwszegoRD"], "Brak");
}

TEST_F(InfoReaders, EmptyPortNameIsAFailure) {
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    FakePanel panel({"ETypDrukarki", "EVatA", "ECzasDrukarki"});
    // A null or empty name fails with -3 before any port is used, yet the fields still get the
    // undefined and missing texts.
    EXPECT_EQ(ReadPrinterInfo(&panel, name, 9600), -3);
    EXPECT_EQ(panel.fields["ETypDrukarki"], kUndefined);
    EXPECT_EQ(panel.fields["ECzasDrukarki"], "Brak");
  }
  ECRClass ecr;
  FakePanel panel;
  // An ECRClass that was never given a port yields -1 and writes no field at all.
  EXPECT_EQ(ReadCashRegisterInfo(&ecr, &panel), -1);
  EXPECT_EQ(panel.writes, 0);
}

TEST_F(InfoReaders, FieldsTheWindowLacksAreSkippedButRatesStillAsked) {
  auto printer = std::make_shared<sim::PrinterModel>();
  sim::PtyDevice port(printer, 5);
  // ETotA and ETotG are not in kPanel; with only these three names the reader writes exactly three
  // fields.
  FakePanel panel({"ENumerPF", "ETotA", "ETotG"});
  EXPECT_EQ(ReadPrinterInfo(&panel, port.PortName().c_str(), 9600), 1);
  EXPECT_EQ(panel.fields.size(), 3u);
  EXPECT_EQ(panel.fields["ENumerPF"], "ABC1234567890");
  EXPECT_EQ(panel.fields["ETotA"], "1234.56");
  EXPECT_EQ(printer->Commands().size(), 3u);  // rates, totals, number
}

TEST_F(InfoReaders, CashRegisterFillsEveryField) {
  auto model = std::make_shared<sim::CashRegisterModel>();
  sim::PtyDevice port(model, 6);
  ECRClass ecr;
  ecr.SetPort(port.PortName().c_str(), 9600);
  std::set<std::string> names(std::begin(kPanel), std::end(kPanel));
  // The cash register reader writes ETotA when the panel has it, so this panel is kPanel plus
  // ETotA.
  names.insert("ETotA");
  FakePanel panel(names);
  EXPECT_EQ(ReadCashRegisterInfo(&ecr, &panel), 1);
  EXPECT_EQ(panel.fields["ETypDrukarki"], "DRAVON MINI 5 Nr. seryjny 78563412");
  EXPECT_EQ(panel.fields["EWersjaSoftu"], "Wersja 5.1");
  EXPECT_EQ(panel.fields["ENumerPF"], "ABC12345678");
  EXPECT_EQ(panel.fields["EFiskalny"], "Tryb fiskalny.");
  EXPECT_EQ(panel.fields["EOstatniZapis"], "2014.03.15");
  const char* rates[7] = {"23.00", "8.00", "5.00", "0.00", "nakt", "zw", "nakt"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(panel.fields[std::string("EVat") + char('A' + i)], rates[i]) << i;
  EXPECT_EQ(panel.fields["ETotA"], "1234.50");
  EXPECT_EQ(panel.fields["ECzasDrukarki"], "2014.03.15 12:45");
  // The cash register reader leaves these two fields unwritten.
  EXPECT_EQ(panel.fields.count("EDataPierwszegoRD"), 0u);
  EXPECT_EQ(panel.fields.count("EIloscZerowan"), 0u);
}

TEST_F(InfoReaders, SilentCashRegisterShowsMissingValuesNotZeros) {
  auto model = std::make_shared<sim::CashRegisterModel>();
  platform::ScopedTimeScale faster(50);
  // With the model silenced, the result is 0 rather than a negative count like the printer's.
  model->InjectFault(sim::CashRegisterModel::Fault::kSilence, 100);
  sim::PtyDevice port(model, 6);
  ECRClass ecr;
  ecr.SetPort(port.PortName().c_str(), 9600);
  FakePanel panel;
  EXPECT_EQ(ReadCashRegisterInfo(&ecr, &panel), 0);
  EXPECT_EQ(panel.fields["ETypDrukarki"], kUndefined);
  EXPECT_EQ(panel.fields["EFiskalny"], kCommError);
  EXPECT_EQ(panel.fields["EVatA"],
            "B\xB3\xB9"
            "d");
  EXPECT_EQ(panel.fields["ECzasDrukarki"], "Brak");
  EXPECT_EQ(panel.fields["EOstatniZapis"], "Brak");
}

}  // namespace
