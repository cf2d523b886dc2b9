// The journal-module driver against the simulated module on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "device/Dlz_decomp.h"
#include "device/Ibuffer.h"
#include "device/Kolvarcopy.h"
#include "platform/Clock.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

const std::string kEsc = "\x1b";

sim::JournalConfig Journal() {
  sim::JournalConfig c;
  c.files.push_back({0, 'D', "2026-11-02", 1, 1200, "ZEROWANIE RAM\r", "", ""});
  c.files.push_back({12, 'D', "2026-11-30", 1234, 56789, sim::SampleJournalText(6000, 3), "", ""});
  return c;
}

int Count(const std::vector<std::string>& v, const std::string& what) {
  return static_cast<int>(std::count(v.begin(), v.end(), what));
}

// How often the module has understood a request, once it has understood it
// at least `least` times or a generous while has passed: the module's thread
// may read the line a moment after the driver is done with it.
int CountOnceSeen(const sim::JournalModel& model, const std::string& what, int least) {
  for (const platform::Deadline deadline(60000); !deadline.Passed();) {
    if (Count(model.Requests(), what) >= least) break;
    platform::Clock::Sleep(10);
  }
  return Count(model.Requests(), what);
}

class KolvarCopyTest : public ::testing::Test {
 protected:
  // Device waits of 10 to 30 s run in well under a second.
  platform::ScopedTimeScale fast_{10};
  sim::TempWorkDir work_;

  struct Rig {
    std::shared_ptr<sim::JournalModel> model;
    std::unique_ptr<sim::PtyDevice> device;
  };
  Rig Start(sim::JournalConfig config, int com = 7) {
    Rig r;
    r.model = std::make_shared<sim::JournalModel>(std::move(config));
    r.device = std::make_unique<sim::PtyDevice>(r.model, com);
    return r;
  }
};

TEST_F(KolvarCopyTest, BlockRequestsCarryModeAndSubDigits) {
  Rig rig = Start(Journal());
  struct Case {
    int sub, mode;  // -1: as constructed
    int number;
    std::string request;
  } cases[] = {
      {-1, -1, 0, kEsc + "0;3;0000F"},  {-1, -1, -5, kEsc + "0;3;0000F"},
      {-1, -1, 12, kEsc + "0;3;12F"},   {0, 3, 12, kEsc + "3;0;12F"},
      {5, 3, 7, kEsc + "3;0;7F"},  // with mode 3 the sub digit is 0
      {3, 0, 1234, kEsc + "0;3;1234F"}, {5, 1, 7, kEsc + "1;5;7F"},
  };
  for (const auto& c : cases) {
    KolvarCopyClass link(rig.device->PortName());
    ASSERT_TRUE(link.Port().IsOpen());
    if (c.sub >= 0) link.SetParams("", c.sub, c.mode);
    rig.device->ClearReceived();
    iBuffer block;
    link.ReadBlock(block, c.number);
    EXPECT_EQ(rig.device->Received(), c.request) << c.number;
  }
}

TEST_F(KolvarCopyTest, IdentifySetsTheModuleKind) {
  struct Case {
    int generation;
    std::string line;
    int kind;
    std::string identification;
  } cases[] = {
      {2, "EJ2 V2.10\r", KolvarCopyClass::kEj2, "EJ2 V2"},
      {3, "EJ3 V1.05\n", KolvarCopyClass::kEj3, "EJ3 V1"},
      {3, "MODUL EJ3\r", KolvarCopyClass::kEj3, "MODUL "},
      {0, "", KolvarCopyClass::kOther, ""},             // no answer within 2 s
      {0, "EJ1 V1.00\r", KolvarCopyClass::kOther, ""},  // neither EJ2 nor EJ3
  };
  for (const auto& c : cases) {
    sim::JournalConfig config = Journal();
    config.generation = c.generation;
    config.identification = c.line;
    Rig rig = Start(config);
    KolvarCopyClass link(rig.device->PortName());
    EXPECT_EQ(link.ModuleKind(), KolvarCopyClass::kUnknown);
    EXPECT_EQ(link.Identify(), c.identification) << c.line;
    EXPECT_EQ(link.ModuleKind(), c.kind) << c.line;
  }
}

TEST_F(KolvarCopyTest, StatusFillsTheStatusStrings) {
  sim::JournalConfig config = Journal();
  Rig rig = Start(config);
  KolvarCopyClass link(rig.device->PortName());
  iBuffer reply;
  const auto& s = link.ReadStatus(reply);
  EXPECT_EQ(reply.ToString(), rig.model->StatusReply());
  EXPECT_EQ(s[0], rig.model->StatusReply());
  EXPECT_EQ(s[1], "EJ00012345");
  EXPECT_EQ(s[2], "ABC1234567890");
  EXPECT_EQ(s[3], "EJ3 V1.05");
  EXPECT_EQ(s[4], "DATA 2026-11-30 18:45");
  // A valid answer ends the attempts; the module was then identified.
  EXPECT_EQ(rig.model->Requests(), (std::vector<std::string>{"status", "ident"}));
  EXPECT_EQ(link.ModuleKind(), KolvarCopyClass::kEj3);
}

TEST_F(KolvarCopyTest, StatusMustBeLongerThan250BytesAndBeginWithStatus) {
  auto text = [](std::size_t total, const std::string& start) {
    std::string t = start + "\r\n\r\nABC1234567890\r\n\r\nEJ00012345\r\n";
    t.resize(total - 1, '.');
    return t + "\x1a";
  };
  struct Case {
    std::string reply;
    bool accepted;
  } cases[] = {
      {text(251, "STATUS"), true},
      {text(250, "STATUS"), false},
      {text(400, " STATUS"), false},
      {text(400, "status"), false},
  };
  for (const auto& c : cases) {
    sim::JournalConfig config = Journal();
    config.statusReply = c.reply;
    Rig rig = Start(config);
    KolvarCopyClass link(rig.device->PortName());
    iBuffer reply;
    const auto& s = link.ReadStatus(reply);
    EXPECT_EQ(reply.ToString(), c.reply);
    EXPECT_EQ(s[0], c.accepted ? c.reply : "") << c.reply.size();
    EXPECT_EQ(s[2], c.accepted ? "ABC1234567890" : "") << c.reply.size();
    // A refused answer is asked for once more.
    EXPECT_EQ(Count(rig.model->Requests(), "status"), c.accepted ? 1 : 2);
  }
}

TEST_F(KolvarCopyTest, DirectoryIsReadWholeAcrossPauses) {
  // Pauses shorter than the silence allowed, and one longer than the first
  // allowance (the driver then reads on with the allowance for the length).
  for (int pause : {0, 3000, 15000}) {
    sim::JournalConfig config = Journal();
    config.pieceBytes = 120;
    config.pauseMs = pause;
    Rig rig = Start(config);
    KolvarCopyClass link(rig.device->PortName());
    iBuffer listing;
    EXPECT_TRUE(link.ReadDirectory(listing)) << pause;
    EXPECT_EQ(listing.ToString(), rig.model->DirectoryReply()) << pause;
    // An unidentified module is identified first.
    EXPECT_EQ(rig.model->Requests(), (std::vector<std::string>{"ident", "directory"}));
  }
}

TEST_F(KolvarCopyTest, SilentModuleGivesNothing) {
  sim::JournalConfig config = Journal();
  config.generation = 0;
  config.directoryReply = "";
  config.statusReply = "";
  config.files.clear();
  config.answerEnq = false;
  Rig rig = Start(config);
  KolvarCopyClass link(rig.device->PortName());
  iBuffer buffer;
  EXPECT_FALSE(link.ReadDirectory(buffer));
  EXPECT_EQ(link.ModuleKind(), KolvarCopyClass::kOther);
  EXPECT_EQ(link.ReadStatus(buffer)[2], "");
  // Unknown block: the module sends only its end byte.
  EXPECT_TRUE(link.ReadBlock(buffer, 3));
  EXPECT_EQ(buffer.ToString(), "\xff");
}

TEST_F(KolvarCopyTest, ReadsAWholeBlock) {
  Rig rig = Start(Journal());
  KolvarCopyClass link(rig.device->PortName());
  link.Identify();
  iBuffer block;
  ASSERT_TRUE(link.ReadBlock(block, 12));
  EXPECT_EQ(block.ToString(), rig.model->BlockReply(12));
  std::string text;
  EXPECT_EQ(dlz::Decode(block.View(), text), dlz::kOk);
  EXPECT_EQ(text, Journal().files[1].text);
  EXPECT_EQ(Count(rig.model->Requests(), "enq"), 0);
}

// A block that stops without its 0xFF end is not a good block, whatever the
// module's kind (an unidentified module is reminded with ENQ first).
TEST_F(KolvarCopyTest, BlockCutOffBySilenceIsIncomplete) {
  for (bool identify : {true, false}) {
    // The silence and the reminder in real time: a busy machine does not
    // make the module late for them.
    platform::ScopedTimeScale realTime(1);
    sim::JournalConfig config = Journal();
    config.dropBlockEnd = true;
    Rig rig = Start(config);
    KolvarCopyClass link(rig.device->PortName());
    if (identify) link.Identify();
    iBuffer block;
    EXPECT_FALSE(link.ReadBlock(block, 12)) << identify;
    std::string cut = rig.model->BlockReply(12);
    cut.pop_back();
    // What came is kept for inspection; no byte of it is taken away.
    EXPECT_EQ(block.ToString().substr(0, cut.size()), cut) << identify;
    EXPECT_EQ(CountOnceSeen(*rig.model, "enq", identify ? 0 : 1), identify ? 0 : 1);
  }
}

// A block cut short from an unidentified module: the module's answer to the
// reminder is not left at the end of what came; without an answer nothing
// is taken away.
TEST_F(KolvarCopyTest, EnqAnswerIsRemovedFromACutBlock) {
  for (bool answerEnq : {true, false}) {
    // The reminder and its answer in real time (see above).
    platform::ScopedTimeScale realTime(1);
    sim::JournalConfig config = Journal();
    config.generation = 0;
    config.dropBlockEnd = true;
    config.answerEnq = answerEnq;
    Rig rig = Start(config);
    KolvarCopyClass link(rig.device->PortName());
    iBuffer block;
    EXPECT_FALSE(link.ReadBlock(block, 12)) << answerEnq;
    std::string cut = rig.model->BlockReply(12);
    cut.pop_back();
    EXPECT_EQ(block.Length(), static_cast<int>(cut.size())) << answerEnq;
    EXPECT_TRUE(block.ToString() == cut) << answerEnq;
    EXPECT_EQ(CountOnceSeen(*rig.model, "enq", 1), 1);
  }
}

// An unidentified module is reminded with ENQ when it goes quiet. Its
// one-byte answer is dropped where it follows the block's end; a module that
// does not answer keeps every byte of its block, the end included.
TEST_F(KolvarCopyTest, EnqAnswerIsRemovedOnlyAfterTheBlockEnd) {
  struct Case {
    bool answerEnq;
    int holdAt;  // the module waits for the reminder after this many bytes
  } cases[] = {
      {true, 0},    // nothing sent before the reminder
      {true, 300},  // quiet inside the block
      {false, 0},
      {false, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.answerEnq) + " " + std::to_string(c.holdAt));
    platform::ScopedTimeScale fast(10);
    sim::JournalConfig config = Journal();
    config.generation = 0;
    config.answerEnq = c.answerEnq;
    config.holdAt = c.holdAt;
    // The long waits run fast; the reminder and its answer run in real time,
    // so a busy machine that is slow to run the module does not make the
    // module late. Without data the first wait is mostly skipped.
    config.onHold = [holdAt = c.holdAt] {
      if (holdAt == 0) platform::Clock::Advance(KolvarCopyClass::kFirstWaitUnidentifiedMs - 1000);
      platform::Clock::SetTimeScale(1);
    };
    Rig rig = Start(config);
    KolvarCopyClass link(rig.device->PortName());
    iBuffer block;
    EXPECT_TRUE(link.ReadBlock(block, 12));
    EXPECT_EQ(block.ToString(), rig.model->BlockReply(12));
    EXPECT_EQ(CountOnceSeen(*rig.model, "enq", 1), 1);
    // Nothing is left on the line for the next request.
    platform::Clock::Sleep(300);
    EXPECT_EQ(link.Port().InQueue(), 0u);
  }
}

TEST_F(KolvarCopyTest, ClosedPortReadsNothingAndReopensAtAnotherSpeed) {
  Rig rig = Start(Journal());
  KolvarCopyClass link(rig.device->PortName());
  ASSERT_TRUE(link.Port().IsOpen());
  EXPECT_TRUE(link.Open());  // already open
  link.Close();
  iBuffer buffer;
  EXPECT_FALSE(link.ReadBlock(buffer, 12));
  EXPECT_FALSE(link.ReadDirectory(buffer));
  link.Port().SetBaudRate(9600);
  ASSERT_TRUE(link.Open());
  EXPECT_TRUE(link.ReadDirectory(buffer));

  KolvarCopyClass nowhere("COM77");
  EXPECT_FALSE(nowhere.Port().IsOpen());
  EXPECT_FALSE(nowhere.Open());
  EXPECT_FALSE(nowhere.ReadBlock(buffer, 1));
}

// Through a fiscal printer in journal pass-through the link works unchanged.
TEST_F(KolvarCopyTest, WorksThroughAPrinterInPassThrough) {
  auto module = std::make_shared<sim::JournalModel>(Journal());
  auto printer = std::make_shared<sim::PrinterModel>(module);
  sim::PtyDevice device(printer, 8);
  KolvarCopyClass link(device.PortName());
  iBuffer enter;
  enter.Append(std::string_view(kEsc + "P&dBD" + kEsc + "\\"));
  ASSERT_TRUE(link.Port().Write(enter));
  for (const platform::Deadline d(600000); !printer->InPassThrough() && !d.Passed();)
    platform::Clock::Sleep(10);
  ASSERT_TRUE(printer->InPassThrough());

  iBuffer buffer;
  EXPECT_EQ(link.ReadStatus(buffer)[2], "ABC1234567890");
  EXPECT_TRUE(link.ReadDirectory(buffer));
  EXPECT_EQ(buffer.ToString(), module->DirectoryReply());
  link.SetParams("", 3, 0);
  EXPECT_TRUE(link.ReadBlock(buffer, 12));
  EXPECT_EQ(buffer.ToString(), module->BlockReply(12));
}

}  // namespace

namespace {

// Identifies itself, then answers every other request with bytes that
// never end.
class EndlessModule : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view bytes, sim::Line& line) override {
    if (bytes.find("\x1bY") != std::string_view::npos) {
      line.Write("EJ3 1.0\r\n");
      return;
    }
    streaming_ = true;
    OnIdle(line);
  }
  void OnIdle(sim::Line& line) override {
    if (streaming_) line.Write(std::string(64 * 1024, 'A'));
  }

 private:
  bool streaming_ = false;
};

// A line that never stops sending holds no read of the module for good nor
// fills the memory: each read stops at the bound of what it reads, and
// reports no valid reply.
TEST_F(KolvarCopyTest, AnEndlessReplyStopsAtTheBoundOfWhatIsRead) {
  struct Case {
    const char* what;
    std::function<bool(KolvarCopyClass&, iBuffer&)> read;
    int bound;
  };
  const Case cases[] = {
      {"block", [](KolvarCopyClass& l, iBuffer& b) { return l.ReadBlock(b, 12); },
       KolvarCopyClass::kBlockMaxBytes},
      {"status", [](KolvarCopyClass& l, iBuffer& b) { return !l.ReadStatus(b)[1].empty(); },
       KolvarCopyClass::kStatusMaxBytes},
      {"directory", [](KolvarCopyClass& l, iBuffer& b) { return l.ReadDirectory(b); },
       KolvarCopyClass::kDirectoryMaxBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto device = std::make_unique<sim::PtyDevice>(std::make_shared<EndlessModule>(), 7);
    KolvarCopyClass link(device->PortName());
    link.Identify();
    ASSERT_EQ(link.ModuleKind(), KolvarCopyClass::kEj3);
    iBuffer buffer;
    auto read = std::async(std::launch::async, [&] { return c.read(link, buffer); });
    // A read that does not end is shown up by taking the line away.
    if (read.wait_for(std::chrono::seconds(120)) != std::future_status::ready) device.reset();
    EXPECT_FALSE(read.get());
    EXPECT_GT(buffer.Length(), 0);
    EXPECT_LE(buffer.Length(), c.bound);
  }
}

}  // namespace
