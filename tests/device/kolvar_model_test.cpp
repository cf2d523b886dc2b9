// The simulated journal module on its own: what it answers to each request
// the program sends (driver, reading jobs, identification probes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/Dlz_decomp.h"
#include "platform/Clock.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/sim/JournalModel.h"

namespace {

const std::string kEsc = "\x1b";

// Gathers every byte the model writes into `sent`. Pause sleeps on the platform clock, so the
// model's pauses take clock time, scaled by any ScopedTimeScale in force.
class CollectingLine : public sim::Line {
 public:
  void Write(std::string_view bytes) override { sent.append(bytes); }
  void Pause(int ms) override { platform::Clock::Sleep(ms); }
  std::string sent;
};

// File 0 holds a one-line text and file 12 holds two receipts. The range requests below return
// both texts for 1 to 1234 and only file 12's text for 2 to 1234.
sim::JournalConfig TwoFiles() {
  sim::JournalConfig c;
  c.files.push_back({0, 'D', "2026-11-02", 1, 1200, "ZEROWANIE RAM\r", "", ""});
  c.files.push_back({12, 'D', "2026-11-30", 1234, 56789,
                     "PARAGON FISKALNY\rSUMA PLN 12,30\rPARAGON FISKALNY\rSUMA PLN 4,00\r", "",
                     ""});
  return c;
}

// Feeds the request, then lets the model finish (as the harness does when
// the line goes quiet) and returns what it sent.
std::string Exchange(sim::JournalModel& model, const std::string& request) {
  CollectingLine line;
  model.OnReceive(request, line);
  // At most 50 idle turns of 10 ms each. A model that is still busy after that returns only what
  // it has sent so far, so the comparison fails instead of hanging.
  for (int i = 0; i < 50 && model.Busy(); ++i) {
    platform::Clock::Sleep(10);
    model.OnIdle(line);
  }
  return line.sent;
}

TEST(JournalModel, StatusTextHasTheFieldsTheProgramReads) {
  sim::JournalModel model(TwoFiles());
  const std::string s = model.StatusReply();
  // These are the three rules a status reply must meet: more than 250 bytes, "STATUS" at offset 0
  // and 0x1A as the last byte.
  EXPECT_GT(s.size(), 250u);
  EXPECT_EQ(s.rfind("STATUS", 0), 0u);
  EXPECT_EQ(s.back(), '\x1a');
  const auto label = s.find("NUMER_UNIKATOWY");
  ASSERT_NE(label, std::string::npos);
  // The label is 15 characters long, so this requires it to end within the first 120 bytes.
  EXPECT_LT(label + 15, 120u);
  // Lines 3, 5, 7 and 9: unique number, serial number, version, last record.
  std::vector<std::string> lines;
  // Only text closed by CR LF counts as a line, so the trailing 0x1A is dropped. The third line is
  // lines[2].
  for (std::size_t at = 0; at < s.size();) {
    auto end = s.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(s.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[2], "ABC1234567890");
  EXPECT_EQ(lines[4], "EJ00012345");
  EXPECT_EQ(lines[6], "EJ3 V1.05");
  EXPECT_NE(lines[8].find("2026-11-30"), std::string::npos);
}

TEST(JournalModel, DirectoryListsEntriesAndCapacity) {
  sim::JournalModel model(TwoFiles());
  const std::string d = model.DirectoryReply();
  EXPECT_EQ(d.back(), '\x1a');
  const std::string entry = sim::JournalModel::EntryLine(TwoFiles().files[1], "ABC1234567890");
  EXPECT_GE(entry.size(), 50u);
  // The file number is zero-padded to four digits ahead of the dot, so 12 becomes "0012".
  EXPECT_EQ(entry.rfind("Z0012.ABC1234567890  D  2026-11-30", 0), 0u);
  EXPECT_NE(entry.find("1 234"), std::string::npos);  // numbers in digit groups
  EXPECT_EQ(entry.substr(entry.size() - 4), "  OK");
  EXPECT_NE(d.find("Z0000."), std::string::npos);
  EXPECT_NE(d.find(entry + "\r\n"), std::string::npos);
  EXPECT_NE(d.find("FREE SPACE:      1 000 000\r\n"), std::string::npos);
  EXPECT_EQ(d.find("NO FILES"), std::string::npos);

  // A default-built model has no files, and its listing says so instead of giving the capacity
  // lines only.
  sim::JournalModel empty;
  EXPECT_NE(empty.DirectoryReply().find("NO FILES\r\n"), std::string::npos);
}

TEST(JournalModel, BlockDecodesToTheFileText) {
  sim::JournalModel model(TwoFiles());
  const std::string block = model.BlockReply(12);
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(static_cast<unsigned char>(block.back()), 0xFF);
  std::string text;
  EXPECT_EQ(dlz::Decode(block, text), dlz::kOk);
  EXPECT_EQ(text, TwoFiles().files[1].text);
  // An unknown file number gets only the 0xFF end byte, with no compressed data.
  EXPECT_EQ(model.BlockReply(77), "\xff");
}

// The same file request gives a compressed block when bare and plain text ending in 0x1A when
// followed by CR.
TEST(JournalModel, AnswersEachRequestForm) {
  sim::JournalModel model(TwoFiles());
  const std::string status = model.StatusReply();
  const std::string dir = model.DirectoryReply();
  const std::string text12 = TwoFiles().files[1].text;
  struct Case {
    std::string request;
    std::string answer;
  } cases[] = {
      {kEsc + "Y", "EJ3 V1.05\r"},
      {kEsc + "S", status},
      {"\x1a" + kEsc + "S", status},      // module status probe
      {"\x10\x1a" + kEsc + "S", status},  // status probe
      {kEsc + "D\r", dir},
      {kEsc + "0;3D", dir},
      {kEsc + "0;3S\r", status},
      {kEsc + "0;3;12F", model.BlockReply(12)},  // block request
      {kEsc + "0;3;0000F", model.BlockReply(0)},
      {kEsc + "0;3;12F\r", text12 + "\x1a"},     // a file read as text
      {kEsc + "2;0;12F", text12 + "\xff"},       // stored text
      {kEsc + "3;0;0000012F", text12 + "\xff"},  // closing data
      {kEsc + "0;3A", TwoFiles().files[0].text + text12},
      // Every file whose daily reports lie in the range.
      {kEsc + "0;3;2;0;1;1234O", TwoFiles().files[0].text + text12 + "\x1a"},
      {kEsc + "0;3;2;0;2;1234O", text12 + "\x1a"},
      {"\x10\x05", "\x06"},  // wake: ENQ answered with one byte
      {"\n\x05", "\x06"},
      {"\x05", "\x06"},
      // Printer and cash-register frames are not for the module.
      {kEsc + "P0^91" + kEsc + "\\", ""},
      {"\x10" + kEsc + "P#v" + kEsc + "\\", ""},
      {"&d" + kEsc + "P&dBD" + kEsc + "\\", ""},
      // Printer and module probe: only the final ESC 'S' is for the module.
      {"\x18" + kEsc + "P0#e89" + kEsc + "\\ " + kEsc + "P0$e8E" + kEsc + "\\ " + kEsc + "P#v" +
           kEsc + "\\ " + kEsc + "S",
       status},
  };
  // One model serves every case, so each exchange must end with the model idle, or the next answer
  // would carry leftovers.
  for (const auto& c : cases) {
    EXPECT_EQ(Exchange(model, c.request), c.answer) << "request " << c.request;
  }
}

TEST(JournalModel, ParsesJobCommandsOfTheReadingJobs) {
  std::vector<sim::JobCommand> seen;
  sim::JournalConfig config = TwoFiles();
  // Returning nullopt leaves the answer to the model and only records how each command was split.
  config.jobAnswer = [&seen](const sim::JobCommand& c) -> std::optional<std::string> {
    seen.push_back(c);
    return std::nullopt;
  };
  sim::JournalModel model(config);
  struct Case {
    std::string request;
    int a, b;
    std::vector<std::string> fields;
    char letter;
    std::string text;
  } cases[] = {
      {kEsc + "0;3;0;000123L", 0, 3, {"0", "000123"}, 'L', ""},
      {kEsc + "0;3;2;000123;5;9P", 0, 3, {"2", "000123", "5", "9"}, 'P', ""},
      {kEsc + "0;3;2;1;5;9NMleko\r", 0, 3, {"2", "1", "5", "9"}, 'N', "Mleko"},
      {kEsc + "0;0;0;1VA\r", 0, 0, {"0", "1"}, 'V', "A"},
      {kEsc + "0;3;0;0TRAPORT FISKALNY DOBOWY\r", 0, 3, {"0", "0"}, 'T', "RAPORT FISKALNY DOBOWY"},
      {kEsc + "3;0;7;FTZAMKNIECIE\r", 3, 0, {"7", ""}, 'F', "ZAMKNIECIE"},
      {kEsc + "2;1;A", 2, 1, {""}, 'A', ""},
  };
  // The fields between the two prefix numbers and the letter are split at ';', and an empty last
  // field is kept. For example, "7;F" gives {"7", ""}. The text runs from the letter up to CR.
  for (const auto& c : cases) {
    seen.clear();
    Exchange(model, c.request);
    ASSERT_EQ(seen.size(), 1u) << c.request;
    EXPECT_EQ(seen[0].prefixA, c.a) << c.request;
    EXPECT_EQ(seen[0].prefixB, c.b) << c.request;
    EXPECT_EQ(seen[0].fields, c.fields) << c.request;
    EXPECT_EQ(seen[0].letter, c.letter) << c.request;
    EXPECT_EQ(seen[0].text, c.text) << c.request;
    EXPECT_EQ(seen[0].raw, c.request) << c.request;
  }
}

TEST(JournalModel, CanStopsATransferInProgress) {
  platform::ScopedTimeScale fast(20);
  sim::JournalConfig config = TwoFiles();
  // 20000 characters sent in 100-byte pieces with 200 ms pauses make the transfer span many idle
  // turns, so it is still running when CAN arrives.
  config.files[1].text = sim::SampleJournalText(20000, 7);
  config.pieceBytes = 100;
  config.pauseMs = 200;
  sim::JournalModel model(config);
  CollectingLine line;
  model.OnReceive(kEsc + "0;3;12F", line);
  // Waits until at least one piece has gone out, so the cancel cuts a transfer that has really
  // started.
  for (int i = 0; i < 20 && line.sent.empty(); ++i) {
    platform::Clock::Sleep(50);
    model.OnIdle(line);
  }
  ASSERT_FALSE(line.sent.empty());
  ASSERT_TRUE(model.Busy());
  model.OnReceive("\x18", line);
  const std::size_t atCancel = line.sent.size();
  EXPECT_FALSE(model.Busy());
  // Ten more idle turns, about 2.5 s of scaled time, must add no byte after CAN (0x18).
  for (int i = 0; i < 10; ++i) {
    platform::Clock::Sleep(250);
    model.OnIdle(line);
  }
  EXPECT_EQ(line.sent.size(), atCancel);
  EXPECT_LT(atCancel, model.BlockReply(12).size());
}

}  // namespace
