// The printer, cash-register and file-reception workers against simulated
// devices on pseudo-terminals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "device/Ecrclass.h"
#include "device/Helpers.h"
#include "jobs/Fiscalbiblio.h"
#include "platform/Clock.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Tempworkdir.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Cp(const std::u16string& s) { return UnicodeTextToCp1250(s); }

std::vector<std::string> Texts(RecordingWindow& w) {
  std::vector<std::string> out;
  for (const auto& r : w.Rows()) out.push_back(Cp(r));
  return out;
}

class PrinterWorkerTest : public ::testing::Test {
 protected:
  PrinterWorkerTest() : printer_(std::make_shared<sim::PrinterModel>()), device_(printer_, 11) {
    job_.owner = &window_;
    job_.SetPortName(device_.PortName());
    job_.speed = 9600;
    job_.uniqueNumber = "ABC1234567890";
    job_.rangeFrom = "2014-03-01";
    job_.rangeTo = "2014-03-31";
    job_.outputDirectory = (dir_.Path() / "wyniki").string() + "/";
  }

  testsupport::TempWorkDir dir_;
  std::shared_ptr<sim::PrinterModel> printer_;
  sim::PtyDevice device_;
  RecordingWindow window_;
  PrinterRDORepType job_;
};

TEST_F(PrinterWorkerTest, PrintoutReachesListAndFile) {
  printer_->SetPrintout("#o", "   RAPORT OKRESOWY\nZA\xA3\xA5" "CZNIK\n\nKONIEC\n");
  job_.operation = 1;
  job_.toFile = true;
  PrinterWorker(&job_);
  EXPECT_EQ(job_.result, 1);
  EXPECT_EQ(Texts(window_), (std::vector<std::string>{"   RAPORT OKRESOWY", "ZA\xA3\xA5" "CZNIK", "KONIEC"}));
  EXPECT_EQ(job_.outputName, "1234567890.ABC");
  const std::string file = ReadAll(dir_.Path() / "wyniki" / "1234567890.ABC");
  EXPECT_EQ(file, "   RAPORT OKRESOWY\r\nZA\xA3\xA5" "CZNIK\r\nKONIEC\r\n");
}

}  // namespace
