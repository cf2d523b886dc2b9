// The cash-register link: frames, sequence numbers, records, start-up and
// the mode kept across the driver's life.
#include <string>
#include <vector>

#include "tests/device/ecr_fixture.h"

namespace {

using Requests = std::vector<std::string>;

TEST_F(EcrTest, FirstOpenSendsStatusModeAndInformationOnce) {
  ASSERT_TRUE(ecr_->Open());
  // The very first frame on the wire is the status request of exchange 0.
  const std::string wire = device_.Received();
  EXPECT_EQ(wire.substr(0, 8), std::string("\x1b\x50\x30\x4e\x38\x31\x1b\x5c", 8));
  EXPECT_EQ(model_->Requests(), (Requests{"0N", "1;3P", "2I"}));
  EXPECT_EQ(ecr_->SequenceNumber(), 3);
  EXPECT_EQ(ecr_->SavedMode(), 2);
  EXPECT_EQ(model_->Mode(), 3);

  ASSERT_TRUE(ecr_->Close());
  ASSERT_TRUE(ecr_->Open());
  EXPECT_EQ(model_->Requests().size(), 3u);

  // After a reset the driver starts over, numbering from 0.
  ecr_->Close();
  ecr_->ResetSettings();
  ecr_->SetPort(device_.PortName().c_str(), 9600);
  model_->ClearRequests();
  ASSERT_TRUE(ecr_->Open());
  EXPECT_EQ(model_->Requests(), (Requests{"0N", "1;3P", "2I"}));
}

TEST_F(EcrTest, OpenWithoutPortNameFails) {
  ECRClass ecr;
  EXPECT_FALSE(ecr.Open());
  ecr.SetPort("COM77", 9600);  // no such port
  EXPECT_FALSE(ecr.Open());
}

TEST_F(EcrTest, SequenceNumberWrapsAfter255) {
  OpenClean();
  for (int i = ecr_->SequenceNumber(); i < 256; ++i) ASSERT_TRUE(ecr_->SetMode(3)) << i;
  EXPECT_EQ(ecr_->SequenceNumber(), 0);
  EcrStatusRecord status;
  ASSERT_TRUE(ecr_->ReadStatus(status));
  const Requests sent = model_->Requests();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], "255;3P");
  EXPECT_EQ(sent.back(), "0N");
  EXPECT_EQ(ecr_->SequenceNumber(), 1);
}

// Every kind of damaged, late or odd reply to a status request: whether the
// exchange succeeds, whether the sequence number moves on, and that a
// success carries the register's real data.
TEST_F(EcrTest, StatusRequestAgainstEachReplyFault) {
  struct Case {
    Fault fault;
    bool ok;
    int advance;
  };
  const Case cases[] = {
      {Fault::kNone, true, 1},
      {Fault::kBadChecksum, false, 0},
      {Fault::kSilence, false, 0},
      {Fault::kStatusOnly, false, 1},     // the register refused: no data
      {Fault::kShortRecord, false, 1},    // "0n0201" is a short data record, not a status
      {Fault::kStaleRecord, true, 1},     // late data and status of the previous number
      {Fault::kStaleStatus, true, 1},     // a lone late status must not swallow the data
      {Fault::kStaleThenPause, true, 1},  // this reply comes after the late one, later
      {Fault::kSplitReply, true, 1},
      {Fault::kStrayEndMarker, true, 1},  // an end marker before the frame start
      {Fault::kMissingStatus, true, 1},
  };
  OpenClean();
  model_->SetSplitPause(1000);  // well inside the reply wait
  int mode = 10;
  for (const Case& c : cases) {
    model_->SetMode(++mode);
    model_->InjectFault(c.fault);
    const int before = ecr_->SequenceNumber();
    EcrStatusRecord status;
    status.modeWord = -7;
    const bool ok = ecr_->ReadStatus(status);
    EXPECT_EQ(ok, c.ok) << static_cast<int>(c.fault);
    EXPECT_EQ((ecr_->SequenceNumber() - before + 256) % 256, c.advance)
        << static_cast<int>(c.fault);
    EXPECT_EQ(status.modeWord, c.ok ? mode : -7) << static_cast<int>(c.fault);
  }
}

TEST_F(EcrTest, StatusOnlyReplyFailsWithTheRegistersCode) {
  OpenClean();
  double rates[7] = {};
  ASSERT_TRUE(ecr_->ReadRates(rates));
  EXPECT_EQ(ecr_->ReplyLetter(), 'o');
  // The letter of the previous reply must not make the refusal look like data.
  model_->SetErrorCode(17);
  model_->InjectFault(Fault::kStatusOnly);
  double again[7] = {1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(ecr_->ReadRates(again));
  EXPECT_EQ(ecr_->StatusCode(), 17);
  EXPECT_EQ(again[0], 1.0);
}

TEST_F(EcrTest, ShortDataRecordsAreRefusedForEachCommand) {
  OpenClean();
  model_->SetShortLength(2);  // e.g. "5l30": looks like a status code by its shape
  EcrStatusRecord status;
  EcrInfoRecord info;
  double rates[7];
  std::uint16_t clock[6];
  model_->InjectFault(Fault::kShortRecord, 4);
  EXPECT_FALSE(ecr_->ReadStatus(status));
  EXPECT_FALSE(ecr_->ReadInfo(info));
  EXPECT_FALSE(ecr_->ReadRates(rates));
  EXPECT_FALSE(ecr_->ReadClock(clock));
  // The register's status is the one of its status record, not the digits
  // of the short data record.
  EXPECT_EQ(ecr_->StatusCode(), 0);
  EXPECT_TRUE(ecr_->ReadClock(clock));
}

TEST_F(EcrTest, ReplyLaterThanTheReplyWaitIsMissed) {
  OpenClean();
  // A slow clock: the late reply comes three real seconds after the wait's
  // end, which a loaded machine does not take to see that end.
  platform::ScopedTimeScale slow(0.25);
  ecr_->SetReplyWait(1000);
  model_->SetSplitPause(1800);  // past one reply wait of silence, within two
  model_->InjectFault(Fault::kLateReply);
  const int before = ecr_->SequenceNumber();
  EcrStatusRecord status;
  EXPECT_FALSE(ecr_->ReadStatus(status));
  EXPECT_EQ(ecr_->SequenceNumber(), before);
  // The late reply does not answer the next exchange either.
  ecr_->SetReplyWait(5000);
  EXPECT_TRUE(ecr_->ReadStatus(status));
  EXPECT_EQ(ecr_->SequenceNumber(), (before + 1) % 256);
}

// Noise in place of a reply fails the exchange after the one reply wait.
TEST_F(EcrTest, GarbageFailsTheExchangeAfterOneReplyWait) {
  OpenClean();
  // A slow clock: one reply wait is four real seconds, and the margin to a
  // second one more than three, which a loaded machine does not take.
  platform::ScopedTimeScale slow(0.25);
  ecr_->SetReplyWait(1000);
  model_->InjectFault(Fault::kGarbage);
  EcrStatusRecord status;
  const std::int64_t start = platform::Clock::MonotonicMs();
  EXPECT_FALSE(ecr_->ReadStatus(status));
  EXPECT_LT(platform::Clock::MonotonicMs() - start, 1800);
  EXPECT_TRUE(ecr_->ReadStatus(status));
}

TEST_F(EcrTest, DamagedReplyLeavesNothingForTheNextExchange) {
  OpenClean();
  model_->InjectFault(Fault::kBadChecksum);
  std::uint16_t clock[6] = {};
  EXPECT_FALSE(ecr_->ReadClock(clock));
  // The good status record of the damaged reply carries the number the next
  // exchange uses again; it must not be taken as that exchange's answer.
  EXPECT_TRUE(ecr_->ReadClock(clock));
  EXPECT_EQ(clock[0], 2014);
}

TEST_F(EcrTest, ModeIsRestoredWhenTheDriverGoes) {
  model_->SetMode(6);
  ASSERT_TRUE(ecr_->Open());
  EXPECT_EQ(model_->Mode(), 3);
  ecr_->Close();
  ecr_.reset();  // reopens the port to restore the mode
  EXPECT_EQ(model_->Mode(), 6);
  EXPECT_EQ(model_->Requests().back(), "3;6P");
}

TEST_F(EcrTest, ResetGivesTheModeBackBeforeForgettingIt) {
  model_->SetMode(6);
  ASSERT_TRUE(ecr_->Open());
  ecr_->Close();
  // A second device search resets the driver and opens it again.
  ecr_->ResetSettings();
  EXPECT_EQ(model_->Mode(), 6);
  ecr_->SetPort(device_.PortName().c_str(), 9600);
  ASSERT_TRUE(ecr_->Open());
  EXPECT_EQ(ecr_->SavedMode(), 6);
  ecr_.reset();
  EXPECT_EQ(model_->Mode(), 6);
}

TEST_F(EcrTest, ModeIsNotTouchedWithoutAStatusAnswer) {
  for (const Fault fault : {Fault::kStatusOnly, Fault::kSilence, Fault::kBadChecksum}) {
    model_->SetMode(6);
    model_->ClearRequests();
    model_->InjectFault(fault);
    auto ecr = NewDriver();
    ASSERT_TRUE(ecr->Open());  // the port is open whatever the register said
    EXPECT_EQ(ecr->SavedMode(), -1);
    ecr->Close();
    ecr.reset();
    for (const std::string& r : model_->Requests()) EXPECT_EQ(r.find('P'), std::string::npos) << r;
    EXPECT_EQ(model_->Mode(), 6) << static_cast<int>(fault);
  }
  // The next open, with the register answering, saves the real mode.
  auto ecr = NewDriver();
  ASSERT_TRUE(ecr->Open());
  EXPECT_EQ(ecr->SavedMode(), 6);
}

std::vector<std::string> g_log;
void CollectLog(const char* line) { g_log.emplace_back(line); }

TEST_F(EcrTest, TraceShowsQueriesRepliesAndRecordErrors) {
  OpenClean();
  g_log.clear();
  ecr_->SetLogCallback(&CollectLog);
  model_->InjectFault(Fault::kBadChecksum);
  EcrStatusRecord status;
  EXPECT_FALSE(ecr_->ReadStatus(status));
  ecr_->SetLogCallback(nullptr);
  ASSERT_EQ(g_log.size(), 3u);
  EXPECT_EQ(g_log[0], "<COM5,> > Zapytanie: 3N");
  EXPECT_EQ(g_log[1],
            "<COM5,> Z\xB3"
            "a suma kontrolna.");
  EXPECT_EQ(g_log[2].rfind("<COM5,> > Odpowied\x9F: [x1B]P3n", 0), 0u) << g_log[2];
}

}  // namespace
