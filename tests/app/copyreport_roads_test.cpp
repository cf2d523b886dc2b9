// The period and settlement reports built from the electronic copy, through
// the simulated module, against the same reports built from an archive of
// the same days: both roads read the same daily reports and must show the
// same list, line for line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/archive/Generatedarchive.h"
#include "archive/Archdoingclass.h"
#include "archive/Archivereport.h"
#include "device/Helpers.h"
#include "device/Polish.h"
#include "jobs/Copyreports.h"
#include "jobs/Copyworker.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Jobrecord.h"
#include "jobs/Reportbynumbers.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "device/Sha1.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Signedday.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Tempworkdir.h"
#include "tests/support/Testclock.h"

namespace fs = std::filesystem;

namespace {

platform::LocalTime RunTime() {
  platform::LocalTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 24;
  t.hour = 10;
  t.minute = 17;
  return t;
}

class CopyReportRoads : public ::testing::Test {
 protected:
  ~CopyReportRoads() override {
    platform::SetPrompt(nullptr);
    SettlementRequested = 0;
    ReportByNumbers = 0;
  }

  struct Range {
    bool settlement = false;
    bool byNumbers = false;
    bool full = true;
    int first = 0;  // day indexes
    int last = 0;
  };

  // Both roads run at the same fixed time of the day (the report's footer
  // shows it); a run takes seconds of the clock, not a minute.
  std::vector<std::string> CopyRoad(const fixtures::GeneratedJournal& journal, const Range& r,
                                    const std::function<void(sim::JournalConfig&)>& line) {
    const testsupport::ScopedFixedTime time(RunTime());
    sim::JournalConfig config = fixtures::ToJournalConfig(journal);
    if (line) line(config);
    auto module = std::make_shared<sim::JournalModel>(config);
    sim::PtyDevice device(module, 12);
    platform::ScriptedPrompt prompt;
    platform::SetPrompt(&prompt);
    prompt.QueueAnswer(r.full ? platform::Answer::Yes : platform::Answer::No);
    RecordingWindow window({"ListBox", "Postep", "WydrukL", "Bajty", "IloscStron"});
    PrinterRDORepType job;
    job.SetPortName(device.PortName());
    job.uniqueNumber = journal.uniqueNumber;
    job.copyNumber = "0001";
    job.outputLimit = 20000000;
    job.owner = &window;
    job.operation = 15;
    job.copyTool.copyFileCount = static_cast<int>(journal.days.size());
    job.copyTool.copyState = journal.options.closing ? "Kopia zamkni\xEAta" : "Kopia otwarta";
    const auto& first = journal.days[static_cast<std::size_t>(r.first)];
    const auto& last = journal.days[static_cast<std::size_t>(r.last)];
    job.firstFile = r.first + 1;
    job.lastFile = r.last + 1;
    job.rangeFrom = first.date;
    job.rangeTo = last.date;
    job.copyTool.firstNumberText = std::to_string(first.reportNumber);
    job.copyTool.lastNumberText = std::to_string(last.reportNumber);
    SettlementRequested = r.settlement ? 1 : 0;
    ReportByNumbers = r.byNumbers ? 1 : 0;
    ReportNumberFirst = first.reportNumber;
    ReportNumberLast = last.reportNumber;
    CopyWorker(&job);
    platform::SetPrompt(nullptr);
    std::vector<std::string> out;
    for (const auto& row : window.Rows()) out.push_back(UnicodeTextToCp1250(row));
    return out;
  }

  std::vector<std::string> ArchiveRoad(const fixtures::GeneratedJournal& journal, const Range& r) {
    const testsupport::ScopedFixedTime time(RunTime());
    const fs::path dir = work_.Path() / "archiwum";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto names = archivetest::WriteArchive(journal, dir);
    if (journal.options.closing) archivetest::WriteBytes(dir / names.back(), journal.closingRecord);
    DynamicPtrArrayClass<FileDirType> records{&FileDirNumberCompare};
    LoadArchiveRecords(dir.string(), records);
    platform::ScriptedPrompt prompt;
    platform::SetPrompt(&prompt);
    prompt.QueueAnswer(r.full ? platform::Answer::Yes : platform::Answer::No);
    RecordingWindow window({"ListBox", "WydrukL"});
    PrinterRDORepType job;
    job.operation = 11;
    job.archiveDirectory = dir.string();
    job.showCollectedLines = true;
    job.outputLimit = 20000000;
    job.uniqueNumber = journal.uniqueNumber;
    job.owner = &window;
    const auto& first = journal.days[static_cast<std::size_t>(r.first)];
    const auto& last = journal.days[static_cast<std::size_t>(r.last)];
    job.firstFile = r.first;
    job.lastFile = r.last;
    job.rangeFrom = first.date;
    job.rangeTo = last.date;
    job.firstReport = first.reportNumber;
    job.lastReport = last.reportNumber;
    SettlementRequested = r.settlement ? 1 : 0;
    ReportByNumbers = r.byNumbers ? 1 : 0;
    RunArchiveJob(&job, true, records);
    platform::SetPrompt(nullptr);
    std::vector<std::string> out;
    for (const auto& row : window.Rows()) out.push_back(UnicodeTextToCp1250(row));
    return out;
  }

  testsupport::TempWorkDir work_;
  platform::ScopedTimeScale scale_{20};
};

// The first line at which two lists differ, for a readable failure.
std::string FirstDifference(const std::vector<std::string>& copy,
                            const std::vector<std::string>& archive) {
  for (std::size_t i = 0; i < archive.size(); ++i) {
    if (i >= copy.size()) return "the copy's list ends at line " + std::to_string(i + 1);
    if (copy[i] != archive[i])
      return "line " + std::to_string(i + 1) + ": copy [" + copy[i] + "] archive [" + archive[i] +
             "]";
  }
  return {};
}

TEST_F(CopyReportRoads, EveryReportOfTheCopyReadsAsTheArchivesOfTheSameDays) {
  struct Journal {
    const char* what;
    fixtures::JournalOptions options;
    // Days shaped otherwise than the generator writes them.
    std::function<void(fixtures::GeneratedJournal&)> reshape;
    // The module's line: how its answers reach the program.
    std::function<void(sim::JournalConfig&)> line;
  };
  std::vector<Journal> journals;
  {
    fixtures::JournalOptions o;
    o.days = 7;
    o.seed = 21;
    o.ratesFirstEvery = 2;  // the VAT table before and after the number line
    o.ramResetDay = 2;
    o.currencyChangeDay = 4;
    journals.push_back({"open copy, both table orders, a RAM reset, a currency change", o, {}, {}});
  }
  {
    fixtures::JournalOptions o;
    o.days = 6;
    o.seed = 15;
    o.closing = true;
    o.ratesFirstEvery = 0;
    o.endAfterSignature = true;  // each day's data ends with its signature line
    journals.push_back({"closed copy, days that end after their signature", o, {}, {}});
  }
  {
    fixtures::JournalOptions o;
    o.days = 5;
    o.seed = 33;
    o.closing = true;
    o.ratesFirstEvery = 1;
    o.invoiceEvery = 3;
    o.currencyChangeDay = 2;
    o.thousandsSeparator = '.';
    journals.push_back({"closed copy, the VAT table first, a currency change", o, {}, {}});
  }
  {
    fixtures::JournalOptions o;
    o.days = 5;
    o.seed = 41;
    o.closing = true;
    o.invoiceEvery = 0;
    // No filler lines between a report's unique number and its signature
    // title, and a module that answers in pieces cut mid-line, ending its
    // lines of the daily reports with CR alone.
    const auto reshape = [](fixtures::GeneratedJournal& journal) {
      const std::string filler = "Kasa nr 1   Kasjer: KIEROWNIK ZMIANY   .";
      int removed = 0;
      for (fixtures::GeneratedDay& day : journal.days) {
        for (auto [text, end] : {std::pair{&day.journal, '\r'}, {&day.printer[0], '\n'}}) {
          for (std::size_t at = text->find(filler + end); at != std::string::npos;
               at = text->find(filler + end), ++removed)
            text->erase(at, filler.size() + 1);
        }
      }
      EXPECT_GE(removed, 2 * static_cast<int>(journal.days.size()));
    };
    const auto line = [](sim::JournalConfig& config) {
      config.pieceBytes = 61;
      config.pauseMs = 1;
      std::string reports;
      for (const sim::JournalFile& f : config.files) {
        if (f.kind == 'D') reports += f.printed.substr(f.printed.rfind("\x1B\x0C"));
      }
      std::string answer = sim::JournalModel::PrintedAnswer(reports, 3);
      for (std::size_t at = answer.find("\r\n"); at != std::string::npos;
           at = answer.find("\r\n", at + 1))
        answer.erase(at + 1, 1);
      config.jobAnswer = [answer](const sim::JobCommand& c) -> std::optional<std::string> {
        if (c.letter != 'T') return std::nullopt;
        return answer + "\x1A";
      };
    };
    journals.push_back({"pieces cut mid-line, CR-only line ends, no filler lines", o, reshape, line});
  }
  for (const Journal& j : journals) {
    SCOPED_TRACE(j.what);
    fixtures::GeneratedJournal journal = fixtures::GenerateJournal(j.options);
    if (j.reshape) j.reshape(journal);
    const int last = static_cast<int>(journal.days.size()) - 1;
    std::vector<std::pair<const char*, Range>> ranges = {
        {"period by dates, full", {false, false, true, 1, last - 1}},
        {"period by dates, summary", {false, false, false, 0, last}},
        {"period by numbers, full", {false, true, true, 0, last}},
        {"period by numbers, summary", {false, true, false, 2, last}},
    };
    if (j.options.closing) {
      ranges.push_back({"settlement by dates", {true, false, true, 0, last}});
      ranges.push_back({"settlement by numbers", {true, true, true, 1, last}});
    }
    for (const auto& [what, range] : ranges) {
      SCOPED_TRACE(what);
      const std::vector<std::string> archive = ArchiveRoad(journal, range);
      const std::vector<std::string> copy = CopyRoad(journal, range, j.line);
      ASSERT_GT(archive.size(), 20u);
      EXPECT_EQ(FirstDifference(copy, archive), "");
      // The copy's job then shows the report built from the printed daily
      // reports it read: a list of its own after the same lines.
      if (copy.size() > archive.size()) {
        EXPECT_EQ(copy[archive.size()], archive.front());
      }
    }
  }
}

// ---- Days written by hand ------------------------------------------------------
//
// Daily reports written out by hand in both forms at once: the journal form
// the module stores (and an archive holds) and the printed form the module
// answers a text request with. Nothing here comes from the journal generator
// or from the program's converters; the lines also differ from the
// generator's where a device may: rate lines whose fields do not fill the
// line, a one-blank gap between two fields, off-centre header lines, other
// filler lines, a logo line of its own.

// The Polish letters in Windows-1250, with their device codes 0x0E.. in this
// order, and the same letters in the Mazovia code page.
constexpr char kLetters1250[] =
    "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF";
constexpr char kLettersMazovia[] =
    "\x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1\x86\x8D\x91\x92\xA4\xA2\x9E\xA6\xA7";

// How the module's printed answer ends its lines and spells its letters.
struct PrintedShape {
  bool alternate = false;        // separators of '-', the logo as 11 + ESC X + 1, LF in the header
  std::string headerEnd = "\r";  // a header line's end in the normal layout
  std::string bodyEnd = "\n";    // every other line end (the layout's LF)
  bool windows1250 = false;      // letters as the code page asked for (else Mazovia)
};

class HandWriter {
 public:
  explicit HandWriter(PrintedShape shape) : s_(std::move(shape)) {}
  std::string j;  // journal form
  std::string p;  // printed form

  void FormFeed() {
    j += '\x0C';
    p += "\x1B\x0C";
    header_ = true;
    mark2_ = false;
  }
  void Text(std::string_view text) {
    for (const char c : text) {
      const char* at = std::strchr(kLetters1250, c);
      if (c != '\0' && at != nullptr) {
        const auto k = static_cast<std::size_t>(at - kLetters1250);
        j += static_cast<char>(0x0E + k);
        p += s_.windows1250 ? c : kLettersMazovia[k];
      } else {
        j += c;
        p += c;
      }
    }
  }
  void Run(int n) {
    j += '\x08';
    j += static_cast<char>(0x20 + n);
    if (mark2_ && n == 12) {
      p += s_.alternate ? std::string(11, ' ') + "\x1BX " : std::string(10, ' ') + "\x1BX  ";
    } else {
      p.append(static_cast<std::size_t>(n), ' ');
    }
  }
  void Wide(bool nip) {
    j += '\x0A';
    if (nip) p += '\x14';
    p += '\x0E';
    wide_ = true;
  }
  void Columns() {
    j += '\x0A';
    p += '\x0A';
  }
  void End(bool beforeMark1 = false) {
    j += '\r';
    if (!header_) {
      p += s_.bodyEnd;
      return;
    }
    if (wide_) p += '\x14';
    p += s_.alternate || (wide_ && beforeMark1) ? s_.bodyEnd : s_.headerEnd;
    wide_ = false;
  }
  void Mark(int k) {
    j += static_cast<char>(k);
    p += '\x1B';
    p += static_cast<char>(k);
    if (k == 1) header_ = false;
    if (k == 2) mark2_ = true;
  }
  void Separator() {
    j += '\x07';
    p += "\x1B\x07" + std::string(40, s_.alternate ? '-' : '\xC4') + s_.bodyEnd;
  }
  void Justify(std::string_view left, std::string_view right) {
    Text(left);
    Run(40 - static_cast<int>(left.size() + right.size()));
    Text(right);
    End();
  }

 private:
  PrintedShape s_;
  bool header_ = false;
  bool wide_ = false;
  bool mark2_ = false;
};

struct HandDay {
  int number;
  const char* date;
  const char* salesA;
  const char* salesB;
  const char* taxA;
  const char* taxB;
  const char* tax;
  const char* due;
  const char* cancelled;
  const char* cancelledAmount;
  const char* receipts;
  const char* runningA;
  const char* runningDue;
  bool uniqueAfterSignature;  // else the day ends as the module ends it
};

// Three consecutive days 0001..0003; the hand-written signed day follows as
// 0004 (a report by numbers takes numbers up to the count of reports found).
// Counters as a device prints them, six digits.
const HandDay kHandDays[] = {
    {1, "2026-03-01", "100,00", "50,00", "18,70", "3,70", "22,40", "150,00", "000001", "5,00",
     "000012", "5 100,00", "8 150,00", true},
    {2, "2026-03-02", "1 234,56", "10,80", "230,85", "0,80", "231,65", "1 245,36", "000000", "0,00",
     "000030", "6 334,56", "9 395,36", false},
    {3, "2026-03-03", "0,99", "200,00", "0,19", "14,81", "15,00", "200,99", "000002", "12,50",
     "000007", "6 335,55", "9 596,35", true},
};

// A section's sums as the period report's summary of it shows them: each
// label and its value on one 40-column line.
std::vector<std::string> SectionSums(const std::vector<const char*>& values) {
  static const char* const kLabels[] = {
      "SPRZED. OPODATK. PTU A",
      "SPRZED. OPODATK. PTU B",
      "KWOTA PTU A",
      "KWOTA PTU B",
      "\xA3\xA5"
      "CZNA KWOTA PTU",
      "\xA3\xA5"
      "CZNA NALE\xAFNO\x8C\xC6",
      "ILO\x8C\xC6 PARAGON\xD3W",
      "ILO\x8C\xC6 ANULOWANYCH PARAGON\xD3W",
      "KW. ANUL. PARAGON\xD3W",
  };
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string label = kLabels[i];
    lines.push_back(label + std::string(40 - label.size() - std::strlen(values[i]), ' ') +
                    values[i]);
  }
  return lines;
}

// The sums of the days above, added up by hand, per section of one
// accounting currency (the signed day adds nothing: it holds no sales lines).
// PLN, the first and the second day:
//   100,00 + 1 234,56; 50,00 + 10,80; 18,70 + 230,85; 3,70 + 0,80;
//   22,40 + 231,65; 150,00 + 1 245,36; 12 + 30; 1 + 0; 5,00 + 0,00.
const std::vector<std::string> kPlnFromFirst = SectionSums(
    {"1334,56", "60,80", "249,55", "4,50", "254,05", "1395,36", "000042", "000001", "5,00"});
// PLN, the second day alone.
const std::vector<std::string> kPlnSecond = SectionSums(
    {"1234,56", "10,80", "230,85", "0,80", "231,65", "1245,36", "000030", "000000", "0,00"});
// EUR, the third day (and the signed day).
const std::vector<std::string> kEur = SectionSums(
    {"0,99", "200,00", "0,19", "14,81", "15,00", "200,99", "000007", "000002", "12,50"});

void WriteHandReport(HandWriter& w, const HandDay& d) {
  char nr[8];
  std::snprintf(nr, sizeof nr, "%04d", d.number);
  // The taxpayer header as the signed day prints it (a device prints the
  // same header on every document).
  w.FormFeed();
  w.Wide(false);
  w.Run(5);
  w.Text("SKLEP");
  w.End();
  w.Text("ul. D\xB3uga 5");
  w.End();
  w.Wide(true);
  w.Text(" NIP 525-000-00-00");
  w.End(true);
  w.Mark(1);
  w.Justify(d.date, std::to_string(d.number + 100));
  w.Mark(0);
  w.Run(2);
  w.Text("RAPORT FISKALNY DOBOWY");
  w.End();
  if (d.number == 1) {
    // The first report of a new copy: the opening's line, its date and time,
    // and a full line under them.
    w.Text("OTWARCIE KOPII ELEKTRONICZNEJ NR:");
    w.Run(1);
    w.Text("000001");
    w.End();
    w.Justify(d.date, "08:05");
    w.Text(std::string(40, '='));
    w.End();
  }
  w.Text(d.date);
  w.Run(23);
  w.Text(std::string("Nr ") + nr);
  w.End();
  w.Separator();
  // Rate lines whose fields do not fill the line. (A gap of one blank run of
  // one blank cannot be told from a blank inside a field once printed.)
  w.Columns();
  w.Text("PTU A");
  w.Run(26);
  w.Text("23,00 %");
  w.End();
  w.Columns();
  w.Text("PTU B");
  w.Run(2);
  w.Text("8,00 %");
  w.End();
  w.Separator();
  w.Justify("SPRZED. OPODATK. PTU A", d.salesA);
  w.Justify("SPRZED. OPODATK. PTU B", d.salesB);
  w.Justify("KWOTA PTU A", d.taxA);
  w.Justify("KWOTA PTU B", d.taxB);
  w.Justify(
      "\xA3\xA5"
      "CZNA KWOTA PTU",
      d.tax);
  w.Justify(
      "\xA3\xA5"
      "CZNA NALE\xAFNO\x8C\xC6",
      d.due);
  if (d.number == 2) w.End();  // an empty line
  w.Justify("ANULOWANE PARAGONY", d.cancelled);
  w.Run(40 - static_cast<int>(std::strlen(d.cancelledAmount)));
  w.Text(d.cancelledAmount);
  w.End();
  w.Justify("ILO\x8C\xC6 PARAGON\xD3W", d.receipts);
  w.Justify(
      "NARASTAJ\xA5"
      "CO PTU A",
      d.runningA);
  w.Justify(
      "SUMA NALE\xAFNO\x8C"
      "CI",
      d.runningDue);
  w.Justify("WALUTA EWIDENCYJNA", d.number >= 3 ? "EUR" : "PLN");
  w.Text("ILO\x8C\xC6 POZYCJI 25");
  w.End();
  w.Justify("#7 J.NOWAK", "21:4" + std::to_string(d.number % 10));
  const std::size_t mark2 = w.j.size();
  w.Mark(2);
  w.Run(12);  // the logo, on a line of its own
  w.End();
  w.Run(13);
  w.Text("ABC 12345678");
  w.End();
  w.Text("Kasa nr 2  Kasjer 7");
  w.End();
  // The last line before the signature title fills up to 109 bytes after
  // the mark.
  std::string filler;
  while (filler.size() < mark2 + 109 - w.j.size() - 2) filler += "Dzi\xEAkujemy ";
  filler.resize(mark2 + 109 - w.j.size() - 2);
  w.Text(filler + "#");
  w.End();
  if (w.j.size() != mark2 + 109) throw std::logic_error("hand-written report misplaced");
  w.Text("SHA1 DANYCH DOBOWYCH");
  w.End();
  std::string signature = Sha1HexOfBytes(w.j);
  for (char& c : signature) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  w.Text(signature);
  w.End();
  if (d.uniqueAfterSignature) {
    w.Run(14);
    w.Text("ABC 12345678");
    w.End();
  } else {
    w.End();
  }
}

// The accounting currency changed to EUR from the third day on: the change's
// own document, printed that day before the daily report.
void WriteHandCurrencyChange(HandWriter& w) {
  w.FormFeed();
  w.Wide(false);
  w.Run(5);
  w.Text("SKLEP");
  w.End();
  w.Text("ul. D\xB3uga 5");
  w.End();
  w.Wide(true);
  w.Text(" NIP 525-000-00-00");
  w.End(true);
  w.Mark(1);
  w.Justify("2026-03-03", "131");
  w.Mark(0);
  w.Run(7);
  w.Text("ZMIANA WALUTY EWIDENCYJNEJ");
  w.End();
  w.Justify("Nr", "0003");
  w.Justify("Waluta poprzednia:", "PLN");
  w.Justify("Waluta nowa:", "EUR");
  w.Justify("Data aktywacji", "2026-03-03 00:00");
}

// The closing file and the record the module answers the closing request with.
void WriteHandClosing(HandWriter& w) {
  w.FormFeed();
  w.Wide(false);
  w.Run(5);
  w.Text("SKLEP");
  w.End();
  w.Text("ul. D\xB3uga 5");
  w.End();
  w.Wide(true);
  w.Text(" NIP 525-000-00-00");
  w.End(true);
  w.Mark(1);
  w.Justify("2026-03-05", "150");
  w.Mark(0);
  w.Run(2);
  w.Text(
      "ZAMKNI\xCA"
      "CIE KOPII ELEKTRONICZNEJ");
  w.End();
  w.Text(
      "DATA I CZAS ZAMKNI\xCA"
      "CIA");
  w.Run(1);
  w.Text("26-03-05 18:02");
  w.End();
}

const char kClosingSignature[] = "0123456789ABCDEF0123456789ABCDEF01234567";

// The hand-written signed day's report in printed form: its signed part as
// written by hand (the alternate layout), then the signature lines as the
// module ends the day. Line ends and letters as `shape` asks.
std::string SignedDayPrinted(const fixtures::SignedDaySample& s, const PrintedShape& shape,
                             fixtures::DayEnd end) {
  const std::string signedPart = s.signedStream.substr(s.signedStream.find("\x1B\x0C"));
  std::string printed;
  for (std::size_t i = 0; i < signedPart.size(); ++i) {
    const char c = signedPart[i];
    const char* at = c != '\0' ? std::strchr(kLettersMazovia, c) : nullptr;
    if (at != nullptr && static_cast<unsigned char>(c) >= 0x80) {
      printed += shape.windows1250 ? kLetters1250[at - kLettersMazovia] : c;
    } else if (c == '\n' && i > 0 && signedPart[i - 1] == '\n') {
      printed += c;  // the column-layout byte after a line end
    } else if (c == '\n') {
      printed += shape.bodyEnd;
    } else {
      printed += c;
    }
  }
  // The signed part stops before the last character of its last line.
  const std::size_t sha = s.journal.find("SHA1 DANYCH DOBOWYCH");
  printed += s.journal.substr(sha - 2, 1) + shape.bodyEnd + "SHA1 DANYCH DOBOWYCH" + shape.bodyEnd +
             s.signature;
  if (end == fixtures::DayEnd::kModule) printed += shape.bodyEnd + shape.bodyEnd;
  if (end == fixtures::DayEnd::kUniqueLine)
    printed += shape.bodyEnd + std::string(14, ' ') + "ABC 12345678" + shape.bodyEnd;
  return printed;
}

// The hand-written days as a journal the roads' helpers take: days 0001..0004
// (the last one the signed day), each in journal form and, for the module,
// printed as `shape` says; with a closing file when `closed`.
// `mazovia` receives each day as the module prints it in its own code page
// (the currency-change request asks for that one).
fixtures::GeneratedJournal HandJournal(const PrintedShape& shape, bool closed, fixtures::DayEnd end,
                                       std::vector<std::string>* mazovia = nullptr) {
  fixtures::GeneratedJournal journal;
  journal.options.closing = closed;
  journal.options.days = 4;
  int index = 0;
  PrintedShape ownCodePage = shape;
  ownCodePage.windows1250 = false;
  for (const HandDay& d : kHandDays) {
    HandWriter w(shape);
    HandWriter m(ownCodePage);
    for (HandWriter* form : {&w, &m}) {
      if (d.number == 3) WriteHandCurrencyChange(*form);
      WriteHandReport(*form, d);
    }
    if (mazovia != nullptr) mazovia->push_back(m.p);
    fixtures::GeneratedDay day;
    day.index = index++;
    day.reportNumber = d.number;
    day.date = d.date;
    day.currency = d.number >= 3 ? "EUR" : "PLN";
    day.journal = w.j;
    day.printer[0] = w.p;
    journal.days.push_back(std::move(day));
  }
  // The signed day with its number changed by hand in both forms, and its
  // receipt under the same taxpayer header as its report (as a device prints
  // every document).
  fixtures::SignedDaySample s = fixtures::HandWrittenSignedDay(end);
  {
    const std::string shortHeader = "\x0C\x0ASKLEP\x0D\x01";
    const std::string header = s.journal.substr(s.journal.find('\x0C', 1));
    const std::string full = header.substr(0, header.find('\x01') + 1);
    if (s.journal.compare(0, shortHeader.size(), shortHeader) != 0)
      throw std::logic_error("the signed day's receipt has another header");
    s.journal.replace(0, shortHeader.size(), full);
  }
  for (std::string* text : {&s.journal, &s.signedStream}) {
    const std::size_t at = text->find("Nr 0042");
    if (at == std::string::npos) throw std::logic_error("the signed day has no number line");
    text->replace(at, 7, "Nr 0004");
    // Its currency is the one changed to on the day before.
    const std::size_t currency = text->find("PLN", text->find("WALUTA EWIDENCYJNA"));
    if (currency == std::string::npos) throw std::logic_error("the signed day has no currency");
    text->replace(currency, 3, "EUR");
  }
  fixtures::GeneratedDay last;
  last.index = index;
  last.reportNumber = 4;
  last.date = "2026-03-04";
  last.currency = "EUR";
  last.withInvoices = true;
  last.journal = s.journal;
  last.printer[0] = SignedDayPrinted(s, shape, end);
  if (mazovia != nullptr) mazovia->push_back(SignedDayPrinted(s, ownCodePage, end));
  journal.days.push_back(std::move(last));
  if (closed) {
    HandWriter w(shape);
    WriteHandClosing(w);
    journal.closingJournal = w.j;
    journal.closingPrinter[0] = w.p;
    journal.closingRecord = std::string(
                                "DATA I CZAS ZAMKNI\xCA"
                                "CIA:") +
                            "26-03-05 18:02 \r\n" + kClosingSignature;
  }
  return journal;
}

TEST_F(CopyReportRoads, HandWrittenDaysReadTheSameFromTheModuleAndFromTheArchive) {
  struct Module {
    const char* what;
    PrintedShape shape;
    bool closed;
    // The module answers the daily-report request with its own bytes.
    bool ownAnswer;
    int pieceBytes;
    fixtures::DayEnd end;  // how the last day ends after its signature
  };
  using fixtures::DayEnd;
  const Module modules[] = {
      {"normal layout, as the simulator sends it",
       {false, "\r", "\n", false},
       true,
       false,
       0,
       DayEnd::kModule},
      {"alternate layout, as the simulator sends it, the data ends with the digits",
       {true, "\r", "\n", false},
       false,
       false,
       0,
       DayEnd::kDigits},
      {"normal layout, the printer form as is (LF line ends)",
       {false, "\r", "\n", true},
       true,
       true,
       0,
       DayEnd::kUniqueLine},
      {"alternate layout, CR LF line ends, pieces of 7",
       {true, "\r\n", "\r\n", true},
       true,
       true,
       7,
       DayEnd::kModule},
      {"normal layout, CR-only line ends, pieces of 43",
       {false, "\r", "\r", true},
       false,
       true,
       43,
       DayEnd::kDigits},
      {"normal layout, CR LF line ends in the header too",
       {false, "\r\n", "\r\n", true},
       false,
       true,
       0,
       DayEnd::kUniqueLine},
      {"alternate layout, CR-only line ends, pieces of 1",
       {true, "\r", "\r", true},
       true,
       true,
       1,
       DayEnd::kModule},
  };
  for (const Module& m : modules) {
    SCOPED_TRACE(m.what);
    std::vector<std::string> mazovia;
    const fixtures::GeneratedJournal journal = HandJournal(m.shape, m.closed, m.end, &mazovia);
    const auto line = [&](sim::JournalConfig& config) {
      config.pieceBytes = m.pieceBytes;
      config.pauseMs = m.pieceBytes > 0 ? 1 : 0;
      if (!m.ownAnswer) return;
      // The daily reports for the title search; whole days, in the module's
      // code page, for the range of report numbers.
      std::string reports;
      for (const fixtures::GeneratedDay& d : journal.days)
        reports += d.printer[0].substr(d.printer[0].rfind("\x1B\x0C"));
      config.jobAnswer = [reports,
                          mazovia](const sim::JobCommand& c) -> std::optional<std::string> {
        if (c.letter == 'T') return reports + "\x1A";
        if (c.letter != 'O' || c.fields.size() < 4) return std::nullopt;
        std::string days;
        for (std::size_t i = 0; i < mazovia.size(); ++i) {
          const int number = static_cast<int>(i) + 1;
          if (number >= std::atoi(c.fields[2].c_str()) && number <= std::atoi(c.fields[3].c_str()))
            days += mazovia[i];
        }
        return days + "\x1A";
      };
    };
    const int last = static_cast<int>(journal.days.size()) - 1;
    std::vector<std::pair<const char*, Range>> ranges = {
        {"period by dates, full", {false, false, true, 0, last}},
        {"period by dates, summary", {false, false, false, 1, last}},
        {"period by numbers, full", {false, true, true, 0, last - 1}},
        {"period by numbers, summary", {false, true, false, 0, last}},
    };
    if (m.closed) {
      ranges.push_back({"settlement by dates", {true, false, true, 0, last}});
      ranges.push_back({"settlement by numbers", {true, true, true, 1, last}});
    }
    for (const auto& [what, range] : ranges) {
      SCOPED_TRACE(what);
      const std::vector<std::string> archive = ArchiveRoad(journal, range);
      const std::vector<std::string> copy = CopyRoad(journal, range, line);
      ASSERT_GT(archive.size(), 20u);
      EXPECT_EQ(FirstDifference(copy, archive), "");
      // Both roads show the sections' sums added up by hand, the currency
      // change between them and, in the full report of a closed copy, the
      // closing record and the opening of the first day.
      std::vector<std::string> expected = range.first == 0 ? kPlnFromFirst : kPlnSecond;
      expected.insert(expected.end(), kEur.begin(), kEur.end());
      if (range.full) expected.push_back("ZMIANA WALUTY EWIDENCYJNEJ    2026-03-03");
      if (m.closed && range.full) {
        expected.push_back("TYLKO DO ODCZYTU:      2026-03-05 18:02 ");
        expected.push_back(kClosingSignature);
        expected.push_back(
            "ZAMKNI\xCA"
            "CIE KOPII ELEKTRONICZ. NR: 000001");
        if (range.first == 0) expected.push_back("Od 2026-03-01 08:05 do 2026-03-05 18:02 ");
      }
      for (const std::string& line : expected) {
        EXPECT_NE(std::find(archive.begin(), archive.end(), line), archive.end())
            << "archive: " << line;
        EXPECT_NE(std::find(copy.begin(), copy.end(), line), copy.end()) << "copy: " << line;
      }
    }
  }
}

}  // namespace
