// The register's text reports and the document check.
#include <string>
#include <vector>

#include "device/Frame.h"
#include "tests/device/ecr_fixture.h"

namespace {

// Report lines reach this vector through Collect; it outlives each test, so SetUp empties it
// first.
std::vector<std::string> g_lines;
void Collect(const char* line) { g_lines.emplace_back(line); }

class EcrTextTest : public EcrTest {
 protected:
  void SetUp() override {
    g_lines.clear();
    // Giving Collect along with the port makes it the line sink for report calls that name none of
    // their own.
    ecr_->SetPort(device_.PortName().c_str(), 9600, &Collect);
  }
};

TEST_F(EcrTextTest, LongLinesAreCutIntoPiecesOfForty) {
  OpenClean();
  const std::string a42(42, 'A'), b43(43, 'B'), c85(85, 'C');
  model_->SetReport('a', a42 + "\r\n" + b43 + "\r\n" + c85 + "\r\n\r\n\x1a");
  const int before = ecr_->SequenceNumber();
  // Lines of up to 42 characters pass whole and longer ones are cut into forties: 42 A stay one
  // line, 43 B give 40 and 3, 85 C give 40, 40 and 5, and the blank line before 0x1A counts too, 7
  // in all.
  EXPECT_EQ(ecr_->ReadPeriodReport(), 7);
  const std::vector<std::string> expected = {
      a42, std::string(40, 'B'), "BBB", std::string(40, 'C'), std::string(40, 'C'), "CCCCC", ""};
  EXPECT_EQ(g_lines, expected);
  // The report request is the bare letter in a frame, outside the numbering.
  EXPECT_EQ(device_.Received(), frame::Build("a"));
  EXPECT_EQ(ecr_->SequenceNumber(), before);
}

TEST_F(EcrTextTest, EndOfReportKeepsOrDropsThePendingLine) {
  struct Case {
    std::string report;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ONE\r\nPENDING\x1b", {"ONE"}},             // ESC drops it
      {"ONE\r\nPENDING\x1a", {"ONE", "PENDING"}},  // 0x1A keeps it
      {"ONE\n\r\nTWO\xff", {"ONE", "TWO"}},        // LF is ignored; 0xFF ends too
      {"ONE\r\nPENDING", {"ONE", "PENDING"}},      // silence ends and keeps it
  };
  OpenClean();
  for (const Case& c : cases) {
    g_lines.clear();
    model_->SetReport('b', c.report);
    // The return value is the number of lines handed to the callback.
    EXPECT_EQ(ecr_->ReadJournalBuffer(), static_cast<int>(c.lines.size()));
    EXPECT_EQ(g_lines, c.lines);
  }
}

TEST_F(EcrTextTest, NoAnswerIsToldFromAnEmptyReport) {
  OpenClean();
  model_->SetReport('a', "\x1a");
  EXPECT_EQ(ecr_->ReadPeriodReport(), 0);
  {
    platform::ScopedTimeScale faster(100);  // the first byte is awaited 30 s
    model_->InjectFault(Fault::kSilence);
    // -1 means no byte came at all, while a report holding only its end byte gives 0.
    EXPECT_EQ(ecr_->ReadPeriodReport(), -1);
  }
  EXPECT_TRUE(g_lines.empty());
  // The report ends without disturbing the reply wait of the numbered commands.
  EXPECT_EQ(ecr_->ReplyWait(), 5000);
}

TEST_F(EcrTextTest, OverlongLineWithoutLineEndIsDiscarded) {
  OpenClean();
  // The 511 X with no line end before TAIL are dropped rather than delivered or cut, and TAIL
  // still arrives as the one line.
  model_->SetReport('a', std::string(511, 'X') + "TAIL\r\n\x1a");
  EXPECT_EQ(ecr_->ReadPeriodReport(), 1);
  EXPECT_EQ(g_lines, std::vector<std::string>{"TAIL"});
}

TEST_F(EcrTextTest, LinesGoToAnExplicitCallbackOrTarget) {
  OpenClean();
  model_->SetReport('a', "L1\r\nL2\r\n\x1a");
  iBuffer target;
  // With no callback and a target buffer, each line lands in the buffer followed by CR LF, and the
  // port's callback stays silent.
  EXPECT_EQ(ecr_->ReadPeriodReport(nullptr, &target), 2);
  EXPECT_EQ(target.ToString(), "L1\r\nL2\r\n");
  EXPECT_TRUE(g_lines.empty());
}

TEST_F(EcrTextTest, TrailingBytesDoNotReachTheNextCommand) {
  OpenClean();
  // The bytes after 0x1A look like a status reply; the report must drop them, or ReadStatus would
  // take them and miss the mode 3 set at open.
  model_->SetReport('a',
                    "L1\x1a"
                    "0n0201");
  EXPECT_EQ(ecr_->ReadPeriodReport(), 1);
  EcrStatusRecord status;
  EXPECT_TRUE(ecr_->ReadStatus(status));
  EXPECT_EQ(status.modeWord, 3);
}

TEST_F(EcrTextTest, DocumentCheck) {
  struct Case {
    Fault fault;
    int verdict;
    int expected;
  };
  const Case cases[] = {
      {Fault::kNone, 0, 3},         {Fault::kNone, 2, -1},  // the register refused the document
      {Fault::kBadChecksum, 0, -1},                         // a damaged reply is no acceptance
      {Fault::kSplitReply, 0, 3},   {Fault::kSilence, 0, -1},
  };
  OpenClean();
  const int sequence = ecr_->SequenceNumber();
  for (const Case& c : cases) {
    model_->ClearRequests();
    model_->SetDocumentResult(c.verdict);
    model_->InjectFault(c.fault);
    // Each case sends one request, c plus the second argument, CR LF and then the text, whether or
    // not the reply is good.
    EXPECT_EQ(ecr_->SendRawLine("DOC TEXT\x1a", "0123"), c.expected) << static_cast<int>(c.fault);
    EXPECT_EQ(model_->Requests(), std::vector<std::string>{"c0123\r\nDOC TEXT\x1a"});
  }
  // Five document checks leave the sequence number where it was.
  EXPECT_EQ(ecr_->SequenceNumber(), sequence);
}

}  // namespace
