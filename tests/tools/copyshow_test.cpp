// The copy window's show against the simulated module holding a generated
// journal, reached directly and through a fiscal printer: the state of the
// copy, the list and memory figures, the device fields, the closing data of a
// closed copy and the rates of the last day; and range picking by clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/Pturate.h"
#include "device/Controlnames.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Recordingwindow.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Copyshow.h"

namespace {

using testsupport::RecordingWindow;

// These are the main-window controls the show may write: the device fields, the two date ends, the
// range ends Zapis1 and Zapis2 with their RD partners, and one control per rate in ctl::kEVat.
std::set<std::string> MainControls() {
  std::set<std::string> c = {ctl::kETypDrukarki, ctl::kENumerPF,          ctl::kEOstatniZapis,
                             ctl::kEDataPierwszegoRD, ctl::kEFiskalny, ctl::kEWersjaSoftu,
                             ctl::kAktualnyCom,       ctl::kBeginDat,  ctl::kEndDat,
                             "Zapis1",                "Zapis2",        "Zapis1RD",
                             "Zapis2RD"};
  for (const char* v : ctl::kEVat) c.insert(v);
  return c;
}

// These are the copy-window controls: the file list, the four memory figures and the occupancy
// label.
std::set<std::string> CopyControls() {
  return {copyform::kListBox,    copyform::kEFlashCapacity, copyform::kEInvalidBlocks,
          copyform::kEFreeSpace, copyform::kEOcupancy,      copyform::kLabel5};
}

// The fixed seed makes the generated journal the same on every run, so each test can read its
// expected values back from the journal.
fixtures::GeneratedJournal Journal(int days, bool closing) {
  fixtures::JournalOptions o;
  o.days = days;
  o.seed = 24;
  o.closing = closing;
  return fixtures::GenerateJournal(o);
}

// Each test runs twice, with GetParam() false for the module reached directly and true for the
// module behind a simulated fiscal printer.
class CopyShowTest : public ::testing::TestWithParam<bool> {
 protected:
  // Members are initialised in declaration order, so the temporary work directory and the time
  // scale exist before either recording window is built. All three last for the whole test.
  CopyShowTest() : scale_(20), main_(MainControls()), copy_(CopyControls(), "KopiaElektronicznaForm") {}

  bool ViaPrinter() const { return GetParam(); }

  // On the printer road the module is wrapped in a PrinterModel, and the port must be switched
  // into journal pass-through before the job uses it. Calling Start again replaces device_, which
  // lets one test show a second module. The speed 9600 is what the main window's port field shows
  // on the printer road.
  void Start(std::shared_ptr<sim::DeviceModel> module) {
    std::shared_ptr<sim::DeviceModel> front = module;
    if (ViaPrinter()) front = std::make_shared<sim::PrinterModel>(module);
    device_ = std::make_unique<sim::PtyDevice>(front, 12);
    if (ViaPrinter()) {
      EXPECT_TRUE(sim::EnterJournalPassThrough(device_->PortName()));
    }
    job_.SetPortName(device_->PortName());
    job_.viaPrinter = ViaPrinter();
    job_.speed = 9600;
  }
  // This overload keeps the JournalModel in module_ so that tests can read back the commands and
  // requests it received. The other overload leaves module_ as it was.
  void Start(const sim::JournalConfig& config) {
    module_ = std::make_shared<sim::JournalModel>(config);
    Start(std::shared_ptr<sim::DeviceModel>(module_));
  }

  // Each call runs a whole show. The job, both windows, the shared parser and lines_ stay in the
  // fixture between calls, so a second show starts from whatever the first one left in them. On
  // the direct road the type text ends in " EJ1.05", which the tests pair with this usbRevision of
  // 105.
  void Show() {
    copyform::ShowSetup setup;
    setup.usbRevision = 105;
    copyform::RunCopyShow(job_, main_, copy_, parser_, setup, lines_);
  }

  std::string Main(const char* control) { return main_.Text(control); }
  // The list rows come back as character ranges and are copied into strings for comparison.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (const auto& r : copy_.ListRows(copyform::kListBox)) out.emplace_back(r.begin(), r.end());
    return out;
  }
  // This counts the job commands whose prefixA is 3. An open copy expects none of them and a
  // closed copy exactly one.
  int ClosingRequests() {
    int n = 0;
    for (const auto& c : module_->JobCommands()) n += c.prefixA == 3 ? 1 : 0;
    return n;
  }

  testsupport::TempWorkDir dir_;
  platform::ScopedTimeScale scale_;
  std::shared_ptr<sim::JournalModel> module_;
  std::unique_ptr<sim::PtyDevice> device_;
  RecordingWindow main_;
  RecordingWindow copy_;
  DirInterpreter parser_;
  PrinterRDORepType job_;
  std::vector<std::string> lines_;
};

// Every expected value comes from the generated journal and its config. The file list must match
// EntryLine for each file, in order. Occupancy is usableCapacity minus freeSpace, and the seven
// rates are the last day's. The port field differs by road: "9600  " through the printer and "USB
// " directly.
TEST_P(CopyShowTest, OpenCopyListsItsFilesAndShowsTheLastDaysRates) {
  const auto journal = Journal(4, false);
  const sim::JournalConfig config = fixtures::ToJournalConfig(journal);
  Start(config);
  Show();
  EXPECT_EQ(Main(ctl::kEFiskalny), copyform::kOpen);
  EXPECT_EQ(Main(ctl::kENumerPF), config.uniqueNumber);
  EXPECT_EQ(Main(ctl::kETypDrukarki), "Kopia Elektroniczna " + config.serialNumber + " " +
                                          config.version + (ViaPrinter() ? " EJ via DR" : " EJ1.05"));
  EXPECT_EQ(Main(ctl::kAktualnyCom), ViaPrinter() ? "9600  " : "USB  ");
  EXPECT_EQ(Main(ctl::kEOstatniZapis), journal.days.back().date);
  EXPECT_EQ(Main(ctl::kEDataPierwszegoRD), journal.days.front().date);
  EXPECT_EQ(job_.outputName, "1234567890.ABC");
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), journal.days.size());
  for (std::size_t i = 0; i < listed.size(); ++i)
    EXPECT_EQ(listed[i], sim::JournalModel::EntryLine(config.files[i], config.uniqueNumber));
  EXPECT_EQ(copy_.Text(copyform::kEFlashCapacity), std::to_string(config.flashCapacity));
  EXPECT_EQ(copy_.Text(copyform::kEFreeSpace), std::to_string(config.freeSpace));
  const std::uint32_t occupied = config.usableCapacity - config.freeSpace;
  EXPECT_EQ(copy_.Text(copyform::kEOcupancy), std::to_string(occupied));
  EXPECT_EQ(copy_.Text(copyform::kEInvalidBlocks),
            std::to_string(config.flashCapacity - config.freeSpace - occupied));
  char percent[32];
  // The percentage is rebuilt with the same "%.2f" format and trailing blank that the
  // FormatCapacity test expects.
  std::snprintf(percent, sizeof percent, "(%.2f%%) ", occupied * 100.0 / config.usableCapacity);
  EXPECT_EQ(copy_.Text(copyform::kLabel5), std::string("Zaj\xEAto\x9C\xE6 dysku ") + percent);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Main(ctl::kEVat[i]), FormatPtuRate(journal.days.back().rates[static_cast<std::size_t>(i)]))
        << i;
  EXPECT_EQ(ClosingRequests(), 0);
}

// The closed journal must cost exactly one closing-data request. The signature is the closing
// record from position 40 on. The date and time are the 14 characters at position 23, with the
// two-digit year counted from 2000.
TEST_P(CopyShowTest, ClosedCopyFetchesItsClosingDataOnce) {
  const auto journal = Journal(3, true);
  const sim::JournalConfig config = fixtures::ToJournalConfig(journal);
  Start(config);
  Show();
  EXPECT_EQ(Main(ctl::kEFiskalny), copyform::kClosed);
  EXPECT_EQ(ClosingRequests(), 1);
  const std::string& record = journal.closingRecord;
  EXPECT_EQ(job_.closingSignature, record.substr(40));
  const std::string when = record.substr(23, 14);  // "YY-MM-DD hh:mm"
  EXPECT_EQ(job_.closingDateTime[0], 2000 + std::stoi(when.substr(0, 2)));
  EXPECT_EQ(job_.closingDateTime[1], std::stoi(when.substr(3, 2)));
  EXPECT_EQ(job_.closingDateTime[2], std::stoi(when.substr(6, 2)));
  EXPECT_EQ(job_.closingDateTime[3], std::stoi(when.substr(9, 2)));
  EXPECT_EQ(job_.closingDateTime[4], std::stoi(when.substr(12, 2)));
  const auto listed = Listed();
  EXPECT_EQ(listed.size(), journal.days.size());
  // No listed line may carry "  C  " in the place where an entry line carries its kind between two
  // pairs of blanks.
  for (const auto& line : listed) EXPECT_EQ(line.find("  C  "), std::string::npos) << line;
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Main(ctl::kEVat[i]), FormatPtuRate(journal.days.back().rates[static_cast<std::size_t>(i)]));
}

// The last day's rates come from that day's own reading, whatever the jobs
// before it counted: a long answer to the closing-data request, or an
// earlier job's large output, leaves the rates of both states shown.
TEST_P(CopyShowTest, LastDaysRatesWhateverTheJobsBeforeCounted) {
  // endAfterSignature defaults to false, so only the last case sets it.
  const struct {
    const char* what;
    bool closed;
    bool longClosingAnswer;
    std::int64_t countBefore;
    bool endAfterSignature = false;
  } cases[] = {
      {"closed copy, a long answer to the closing-data request", true, true, 0},
      {"closed copy after a large job", true, false, 5000000},
      {"open copy after a large job", false, false, 5000000},
      {"closed copy whose days end with their signature line", true, false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the direct road runs the long-answer case; both roads run the other three.
    if (c.longClosingAnswer && ViaPrinter()) continue;  // a megabyte through the printer is slow
    fixtures::JournalOptions o;
    o.days = 3;
    o.seed = 24;
    o.closing = c.closed;
    o.endAfterSignature = c.endAfterSignature;
    const auto journal = fixtures::GenerateJournal(o);
    sim::JournalConfig config = fixtures::ToJournalConfig(journal);
    if (c.longClosingAnswer) {
      // The closing record (Mazovia), then over a megabyte of further lines.
      std::string record = journal.closingRecord;
      // Each 0xCA byte of the record is swapped for 0x90 to match the coding named above. The
      // added lines use the same byte.
      for (char& ch : record)
        if (ch == '\xCA') ch = '\x90';
      // Only commands whose prefixA is 3 get this answer; all others get std::nullopt. The loop
      // keeps adding numbered lines until the extra text passes 1,100,000 characters, and the
      // answer ends with an 0xFF byte.
      config.jobAnswer = [record](const sim::JobCommand& command) -> std::optional<std::string> {
        if (command.prefixA != 3) return std::nullopt;
        std::string more;
        for (int i = 0; more.size() <= 1100000; ++i)
          more += "Wiersz wydruku zamkni\x90" "cia kopii nr " + std::to_string(i) + "\r\n";
        return record + "\r\n" + more + "\xFF";
      };
    }
    // The main window's texts are cleared between cases, so a field that the next show leaves
    // unwritten cannot pass on the previous case's value.
    main_.texts.clear();
    Start(config);
    // charCount starts at the case's countBefore, as an earlier job would leave it. The rates must
    // still match the last day's.
    job_.charCount = c.countBefore;
    Show();
    EXPECT_EQ(Main(ctl::kEFiskalny), c.closed ? copyform::kClosed : copyform::kOpen);
    if (c.closed) {
      EXPECT_EQ(job_.closingSignature, journal.closingRecord.substr(40));
    }
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(Main(ctl::kEVat[i]), FormatPtuRate(journal.days.back().rates[static_cast<std::size_t>(i)])) << i;
  }
}

// A last day whose daily report cannot be read: the window says what the
// load noted, and the rates come from the day before it.
TEST_P(CopyShowTest, AnUnreadableLastDayIsReportedAndTheDayBeforeGivesTheRates) {
  const auto journal = Journal(3, false);
  sim::JournalConfig config = fixtures::ToJournalConfig(journal);
  // The first six characters of the last "WALUTA EWIDENCYJNA" in the last file become "KASA: ".
  // That leaves the last day's daily report unreadable to the show.
  std::string& printed = config.files.back().printed;
  const std::size_t currency = printed.rfind("WALUTA EWIDENCYJNA");
  ASSERT_NE(currency, std::string::npos);
  printed.replace(currency, 6, "KASA: ");
  Start(config);
  platform::ScriptedPrompt prompt;
  // The scripted prompt is installed only for this show. The scope's destructor removes it even
  // when an ASSERT returns early, so later tests never reach it.
  struct PromptScope {
    explicit PromptScope(platform::ScriptedPrompt* p) { platform::SetPrompt(p); }
    ~PromptScope() { platform::SetPrompt(nullptr); }
  } scope(&prompt);
  Show();
  const auto entries = prompt.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].caption, copyform::kCaption);
  const std::string noted =
      "Nie mo\xBFna wczyta\xE6 RD RD:" + std::to_string(journal.days[2].reportNumber) + " Numer:";
  // A result of 0 from rfind(noted, 0) means the text begins with the noted prefix. Beyond
  // "Numer:" only the final line feed is checked.
  EXPECT_EQ(entries[0].text.rfind(noted, 0), 0u) << entries[0].text;
  EXPECT_EQ(entries[0].text.back(), '\n');
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Main(ctl::kEVat[i]), FormatPtuRate(journal.days[1].rates[static_cast<std::size_t>(i)])) << i;
}

// A one-day journal holds just its opening file, which lists one line and gives the clean state.
TEST_P(CopyShowTest, CopyWithOnlyItsOpeningFileIsClean) {
  Start(fixtures::ToJournalConfig(Journal(1, false)));
  Show();
  EXPECT_EQ(Main(ctl::kEFiskalny), copyform::kClean);
  EXPECT_EQ(Listed().size(), 1u);
}

// There are two ways to an uninitialised copy. A module that never answers leaves the list empty.
// A unique number of 9 characters still lets the listing and the memory figures through.
TEST_P(CopyShowTest, UninitialisedCopies) {
  {
    SCOPED_TRACE("silent module");
    // This faster scale holds only inside this block, for the module that never answers.
    platform::ScopedTimeScale fast(100);
    Start(std::make_shared<sim::SilentModel>());
    Show();
    EXPECT_EQ(Main(ctl::kEFiskalny), copyform::kUninitialised);
    EXPECT_TRUE(Listed().empty());
  }
  {
    SCOPED_TRACE("a unique number of 9 characters");
    sim::JournalConfig config = fixtures::ToJournalConfig(Journal(3, false));
    config.uniqueNumber = "ABC123456";
    Start(config);
    Show();
    EXPECT_EQ(Main(ctl::kEFiskalny), copyform::kUninitialised);
    EXPECT_EQ(Listed().size(), 3u);
    EXPECT_EQ(copy_.Text(copyform::kEFlashCapacity), std::to_string(config.flashCapacity));
  }
}

// In each case the status text "DATA " + lastRecord is replaced by the case's text. Only "D
// 2015-03-12" fills the last-record field. The next two texts still lead to one directory request.
// "brak zapisu" leads to none, an empty list and the uninitialised state.
TEST_P(CopyShowTest, LastRecordDateFromTheFifthStatusText) {
  struct Case {
    const char* fifth;
    const char* shown;
    bool directory;
  } cases[] = {
      {"D 2015-03-12", "2015-03-12", true},
      {"2015-03-12 10:00", "", true},
      {"AB-CDEFG", "", true},
      {"brak zapisu", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifth);
    sim::JournalConfig config = fixtures::ToJournalConfig(Journal(2, false));
    std::string status = sim::JournalModel(config).StatusReply();
    const std::string from = "DATA " + config.lastRecord;
    status.replace(status.find(from), from.size(), c.fifth);
    config.statusReply = status;
    main_.texts.clear();
    Start(config);
    Show();
    EXPECT_EQ(Main(ctl::kEOstatniZapis), c.shown);
    const auto requests = module_->Requests();
    // Requests are counted by the name "directory": one for each case that lists, and none for the
    // last case.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "directory"), c.directory ? 1 : 0);
    if (!c.directory) {
      EXPECT_TRUE(Listed().empty());
      EXPECT_EQ(Main(ctl::kEFiskalny), copyform::kUninitialised);
    }
  }
}

// Every CR is removed from the listing. The second file's entry gets letters in its daily-report
// number. The show must still list all three lines, report an open copy, keep the port field and
// fill the rates.
TEST_P(CopyShowTest, LineFeedOnlyListingAndABadLineEndNoShow) {
  sim::JournalConfig config = fixtures::ToJournalConfig(Journal(3, false));
  std::string reply = sim::JournalModel(config).DirectoryReply();
  reply.erase(std::remove(reply.begin(), reply.end(), '\r'), reply.end());
  // A line whose daily-report number is not a number, above the last.
  std::string bad = sim::JournalModel::EntryLine(config.files[1], config.uniqueNumber);
  // The five characters 17 places past "  D  " become "   xx", which puts letters where the
  // entry's report number stands.
  bad.replace(bad.find("  D  ") + 17, 5, "   xx");
  const std::string second = sim::JournalModel::EntryLine(config.files[1], config.uniqueNumber);
  reply.replace(reply.find(second), second.size(), bad);
  config.directoryReply = reply;
  Start(config);
  Show();
  EXPECT_EQ(Main(ctl::kEFiskalny), copyform::kOpen);
  EXPECT_EQ(Listed().size(), 3u);
  EXPECT_EQ(Main(ctl::kAktualnyCom), ViaPrinter() ? "9600  " : "USB  ");
  EXPECT_FALSE(Main(ctl::kEVat[0]).empty());
}

// The second module's listing loses everything from "FLASH CAPACITY" up to its 0x1A end, so no
// capacity line is left. Although parser_ is shared between the two shows, each figure must then
// read "0", never the first show's value.
TEST_P(CopyShowTest, EveryShowStartsFromNoMemoryFigures) {
  sim::JournalConfig config = fixtures::ToJournalConfig(Journal(2, false));
  Start(config);
  Show();
  ASSERT_EQ(copy_.Text(copyform::kEFlashCapacity), std::to_string(config.flashCapacity));
  // Another module whose listing has no capacity lines.
  std::string reply = sim::JournalModel(config).DirectoryReply();
  reply.erase(reply.find("FLASH CAPACITY"), reply.find('\x1A') - reply.find("FLASH CAPACITY"));
  config.directoryReply = reply;
  Start(config);
  Show();
  EXPECT_EQ(Listed().size(), 2u);
  for (const char* e : {copyform::kEFlashCapacity, copyform::kEFreeSpace, copyform::kEOcupancy,
                        copyform::kEInvalidBlocks})
    EXPECT_EQ(copy_.Text(e), "0") << e;
}

// The two instances are named "Direct" and "ThroughPrinter" in the test output.
INSTANTIATE_TEST_SUITE_P(Road, CopyShowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughPrinter" : "Direct"; });

// ---- Range picking -------------------------------------------------------------

std::string Entry(int file, int report) {
  // The file number becomes a zero-padded day of the month, so file 7 gives "2026-01-07". Every
  // entry carries the same second number and the same unique number.
  sim::JournalFile f;
  f.number = file;
  f.kind = 'D';
  f.date = "2026-01-" + std::string(file < 10 ? "0" : "") + std::to_string(file);
  f.first = report;
  f.second = 1000;
  return sim::JournalModel::EntryLine(f, "ABC1234567890");
}

// SelectLine fills the range ends in turn: 12 goes into Zapis1, 20 into Zapis2, then 15 back into
// Zapis1, which leaves Zapis2 at 20. Each end's RD field gets the report number, which is the file
// number plus 100.
TEST(CopyRangePicking, ClicksFillTheEndsInTurn) {
  RecordingWindow main(MainControls());
  DirInterpreter parser;
  const std::pair<int, const char*> clicks[] = {{12, "from"}, {20, "to"}, {15, "from"}};
  for (const auto& [file, end] : clicks) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(copyform::SelectLine(main, parser, Entry(file, file + 100)));
    const bool from = std::string(end) == "from";
    EXPECT_EQ(main.Text(from ? "Zapis1" : "Zapis2"), std::to_string(file));
    EXPECT_EQ(main.Text(from ? "Zapis1RD" : "Zapis2RD"), std::to_string(file + 100));
  }
  EXPECT_EQ(main.Text("Zapis2"), "20");
}

// A double click puts file 7 in both ends and report 84 in both RD fields. It also puts the line's
// date into kBeginDat and fills the signature window's Edit1 and Edit3.
TEST(CopyRangePicking, DoubleClickFillsBothEndsAndTheSignatureWindowOnlyForAParsedLine) {
  RecordingWindow main(MainControls());
  RecordingWindow signature({"Edit1", "Edit3"}, "Signature_form");
  DirInterpreter parser;
  ASSERT_TRUE(copyform::PickBothEnds(main, &signature, parser, Entry(7, 84)));
  for (const char* f : {"Zapis1", "Zapis2"}) EXPECT_EQ(main.Text(f), "7");
  for (const char* f : {"Zapis1RD", "Zapis2RD"}) EXPECT_EQ(main.Text(f), "84");
  EXPECT_EQ(main.Text(ctl::kBeginDat), "2026-01-07");
  EXPECT_EQ(signature.Text("Edit3"), "84");
  EXPECT_EQ(signature.Text("Edit1"), "7");
  // A line that does not parse leaves everything: never the previous
  // line's numbers.
  std::string bad = Entry(9, 90);
  // This is the same replacement as in the listing test: letters go into the report number.
  bad.replace(bad.find("  D  ") + 17, 5, "   xx");
  EXPECT_FALSE(copyform::PickBothEnds(main, &signature, parser, bad));
  EXPECT_EQ(signature.Text("Edit1"), "7");
  EXPECT_EQ(main.Text("Zapis2"), "7");
}

// PickRun takes its start from the first line and its end from the last line. File 3 becomes
// Zapis1 and report 53 becomes Zapis2RD.
TEST(CopyRangePicking, KeyRunTakesItsFirstAndLastLines) {
  RecordingWindow main(MainControls());
  copyform::PickRun(main, Entry(3, 50), Entry(6, 53));
  EXPECT_EQ(main.Text("Zapis1"), "3");
  EXPECT_EQ(main.Text("Zapis2RD"), "53");
}

}  // namespace
