// The fiscal-printer link: frames, status byte, journal pass-through and the
// document check, against the simulated printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/Frame.h"
#include "platform/Clock.h"
#include "tests/device/drukarka_test_support.h"

namespace {

using drukarka_test::PrinterTest;
using drukarka_test::RelayTarget;

std::string Bytes(const iBuffer& b) { return std::string(b.Data(), b.Length()); }

TEST_F(PrinterTest, PassThroughRequestGoesOutAsItsFixedFrame) {
  ASSERT_TRUE(driver_.EnterJournalPassThrough());
  const std::string sent = device_.Received();
  EXPECT_EQ(sent.substr(0, 8), std::string("\x1b\x50\x26\x64\x42\x44\x1b\x5c", 8));
  EXPECT_TRUE(printer_->InPassThrough());
}

TEST_F(PrinterTest, PolishLetterIsSentInMazoviaWithChecksumOverTheConvertedByte) {
  iBuffer body("x\xB9y");  // a Windows-1250 letter between two ASCII ones
  ASSERT_TRUE(driver_.SendFramed(body));
  WaitSent(9);
  // Mazovia puts that letter at 0x86; 0xFF ^ 'x' ^ 0x86 ^ 'y' = 0x78.
  EXPECT_EQ(device_.Received(), std::string("\x1bPx\x86y78\x1b\\"));
}

TEST_F(PrinterTest, PlainFrameHasNoChecksum) {
  iBuffer body("#v");
  ASSERT_TRUE(driver_.SendPlain(body));
  WaitSent(6);
  EXPECT_EQ(device_.Received().substr(0, 6), std::string("\x1bP#v\x1b\\"));
}

TEST_F(PrinterTest, StatusByteShowsNormalModeAndPassThrough) {
  EXPECT_EQ(driver_.ReadStatusByte(), sim::PrinterModel::kStatusNormal);
  ASSERT_TRUE(driver_.EnterJournalPassThrough());
  EXPECT_EQ(driver_.ReadStatusByte(), sim::PrinterModel::kStatusPassThrough);
}

TEST_F(PrinterTest, StatusByteIsNotTakenFromQueuedPrintout) {
  ASSERT_TRUE(driver_.RequestFiscalMemory());
  // Let the printout reach the port's input queue unread.
  for (const platform::Deadline d(60000); driver_.Port().InQueue() == 0 && !d.Passed();)
    platform::Clock::Sleep(10);
  ASSERT_GT(driver_.Port().InQueue(), 0u);
  printer_->SetStatusDelay(50);
  EXPECT_EQ(driver_.ReadStatusByte(), sim::PrinterModel::kStatusNormal);
}

TEST_F(PrinterTest, PassThroughRelaysAllButDleAndSubUntilALoneSub) {
  ASSERT_TRUE(driver_.EnterJournalPassThrough());

  // The status request of the probe: DLE for the printer, SUB dropped, the
  // rest for the module.
  iBuffer request;
  request.AppendBytes("\x10\x1a\x1bS", 4);
  ASSERT_TRUE(driver_.Port().Write(request));
  iBuffer reply;
  driver_.Port().ReadUntil(reply, 2000, "\x1a");
  std::string answer = Bytes(reply);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(static_cast<unsigned char>(answer[0]), sim::PrinterModel::kStatusPassThrough);
  EXPECT_EQ(answer.substr(1), RelayTarget::kStatusText);
  EXPECT_EQ(relay_->Received(), "\x1bS");
  EXPECT_TRUE(printer_->InPassThrough());

  ASSERT_TRUE(driver_.LeaveJournalPassThrough());
  EXPECT_FALSE(printer_->InPassThrough());
  EXPECT_EQ(driver_.ReadStatusByte(), sim::PrinterModel::kStatusNormal);

  // Back in normal mode nothing reaches the module any more.
  iBuffer after;
  after.AppendBytes("\x1bS", 2);
  ASSERT_TRUE(driver_.Port().Write(after));
  platform::Clock::Sleep(200);
  EXPECT_EQ(relay_->Received(), "\x1bS");
}

TEST_F(PrinterTest, LeavingWhenNotInPassThroughSendsNoSub) {
  EXPECT_FALSE(driver_.LeaveJournalPassThrough());
  const std::string sent = device_.Received();
  EXPECT_EQ(sent.find('\x1a'), std::string::npos);
  EXPECT_EQ(sent, "\x10");
}

TEST_F(PrinterTest, SilentPrinterGivesNoStatusAndNoPassThrough) {
  printer_->SetSilent(true);
  platform::ScopedTimeScale fast(200);
  EXPECT_EQ(driver_.ReadStatusByte(), DrukarkaClass::kNoStatus);

  const auto start = platform::Clock::MonotonicMs();
  EXPECT_FALSE(driver_.EnterJournalPassThrough());
  // The printer was asked once a second for about a minute: one DLE for the
  // status above, the "&d" frame, then sixty DLEs.
  EXPECT_GE(platform::Clock::MonotonicMs() - start, 59000);
  ASSERT_TRUE(device_.WaitReceived(1 + 8 + 60, 600000));
  const std::string sent = device_.Received();
  EXPECT_EQ(sent.substr(0, 9), std::string("\x10\x1bP&dBD\x1b\\"));
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\x10'), 61);
}

TEST_F(PrinterTest, DocumentCheckEndsWithOneFfAndKeepsPrinterCoding) {
  // Goods names come in Mazovia; Mazovia's A-ogonek, L-stroke, N-acute and
  // O-acute are other Polish letters in Windows-1250 and must stay as they are.
  const std::string mazoviaName = "\x8F\x9C\xA5\xA3";
  struct Case {
    std::string request;
    std::string body;  // what the printer must receive, checksum removed
  };
  const Case cases[] = {
      {"TOWAR " + mazoviaName + "\r\n\x1a", "$q12\rTOWAR " + mazoviaName + "\r\n\xFF"},
      {"A\r\n\xFF", "$q12\rA\r\n\xFF"},
      {"A\r\n", "$q12\rA\r\n\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ASSERT_TRUE(driver_.SendDocumentCheck(c.request.c_str(), "12"));
    const std::string frameBytes = frame::Build(c.body);
    ASSERT_TRUE(device_.WaitReceived(frameBytes.size(), 5000));
    EXPECT_EQ(device_.Received(), frameBytes);
    device_.ClearReceived();
  }
  // The printer takes the last frame a moment after the line has carried it.
  const std::string last = "$q12\rA\r\n\xFF";
  for (const platform::Deadline d(60000); printer_->LastDocumentCheck() != last && !d.Passed();)
    platform::Clock::Sleep(10);
  EXPECT_EQ(printer_->BadChecksums(), 0);
  EXPECT_EQ(printer_->LastDocumentCheck(), last);
}

TEST(PrinterLinkClosed, ClosedOrUnnamedPortFailsQuietly) {
  DrukarkaClass driver;
  EXPECT_FALSE(driver.Open());  // no port name
  EXPECT_FALSE(driver.SendText("3&a"));
  EXPECT_EQ(driver.ReadStatusByte(), DrukarkaClass::kNoStatus);
  EXPECT_FALSE(driver.EnterJournalPassThrough());
  EXPECT_STREQ(driver.ReadClock(), "");
  EXPECT_EQ(driver.ReadDailyReportDate(1), kReportNotSent);
  EXPECT_EQ(driver.ReadDailyReportRates(1), kReportNotSent);
}

TEST(PrinterLinkClosed, ResetForgetsPortAndSpeed) {
  DrukarkaClass driver;
  driver.SetPort("COM3", 19200);
  EXPECT_STREQ(driver.PortName(), "COM3");
  EXPECT_EQ(driver.Speed(), 19200);
  driver.Reset();
  EXPECT_STREQ(driver.PortName(), "");
  EXPECT_EQ(driver.Speed(), 9600);
  EXPECT_EQ(driver.ModelCode(), 0);
}

}  // namespace
