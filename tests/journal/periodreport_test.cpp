#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/Periodreportclass.h"
#include "platform/WorkDir.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/journal/JournalTestSupport.h"

namespace {

using journaltest::ReadFile;

// The daily report of one day as decoded text, up to `tail` bytes after its
// signature phrase (npos: whole).
std::string ReportText(const fixtures::GeneratedJournal& j, int day,
                       std::size_t tail = std::string::npos) {
  std::string r = fixtures::DailyReportsText(j, day, day);
  if (tail != std::string::npos) r.resize(r.find("SHA1 DANYCH DOBOWYCH") + 20 + tail);
  return r;
}

class PeriodReportTest : public journaltest::FileTest {
 protected:
  std::string WorkFile() const { return platform::WorkFile("C:\\PR_Work_File.txt").string(); }

  PeriodReport scanner_;
};

TEST_F(PeriodReportTest, ClassifiesGeneratedDaysByLayoutAndSignature) {
  fixtures::JournalOptions o;
  o.days = 6;
  for (const bool ending : {false, true}) {
    o.endAfterSignature = ending;
    const auto j = fixtures::GenerateJournal(o);
    for (const auto& day : j.days) {
      SCOPED_TRACE(::testing::Message() << "day " << day.index << (ending ? ", ends the data" : ""));
      const int layout = day.withInvoices ? 4 : 5;
      // Signed, whole day and report alone, decoded and journal form.
      EXPECT_EQ(scanner_.ClassifyDailyReport(Write("day.txt", day.display)), layout);
      EXPECT_EQ(scanner_.ClassifyDailyReport(Write("rep.txt", ReportText(j, day.index))), layout);
      EXPECT_EQ(scanner_.ClassifyDailyReportAlt(Write("doc.txt", day.report)), layout);
      // The file ends after the phrase: signed while the line end and the 40
      // digits are all there, not with a digit missing.
      const std::string display = ReportText(j, day.index);
      const std::size_t inDisplay = display.rfind("SHA1 DANYCH DOBOWYCH") + 20;
      const std::size_t inJournal = day.report.rfind("SHA1 DANYCH DOBOWYCH") + 20;
      const struct {
        std::size_t display, journal;  // bytes kept after the phrase
        bool signedReport;
      } cuts[] = {{46, 43, true}, {42, 41, true}, {41, 40, false}, {1, 1, false}, {0, 0, false}};
      for (const auto& c : cuts) {
        SCOPED_TRACE(c.journal);
        EXPECT_EQ(scanner_.ClassifyDailyReport(Write("cut.txt", display.substr(0, inDisplay + c.display))),
                  c.signedReport ? layout : (day.withInvoices ? 2 : 1));
        EXPECT_EQ(
            scanner_.ClassifyDailyReportAlt(Write("cut.txt", day.report.substr(0, inJournal + c.journal))),
            c.signedReport ? layout : 0);
      }
    }
  }
}

TEST_F(PeriodReportTest, ClassifiesHandWrittenTexts) {
  const std::string title = "RAPORT FISKALNY DOBOWY\r\n";
  const std::string digits = "0123456789ABCDEF0123456789ABCDEF01234567";
  const std::string sig = "SHA1 DANYCH DOBOWYCH\r\n" + digits + "\r\n" + "ABCD";
  const std::string sum =
      "SUMA NALE\xAFNO\x8C"
      "CI" +
      std::string(17, ' ') + "1 234,56\r\n";
  const std::string sumDevice =
      "SUMA NALE\x16NO\x14"
      "CI" +
      std::string(10, ' ') + "1,00\r";
  struct Case {
    const char* name;
    std::string text;
    int kind;
    int alt;
  } cases[] = {
      {"nothing", "PARAGON FISKALNY\r\n", 0, 0},
      {"invoice counter only", "ILO\x8C\xC6 FAKTUR   2\r\n", 2, 0},
      {"invoice counter past 4000 bytes", std::string(4000, 'x') + "ILO\x8C\xC6 FAKTUR", 0, 0},
      {"signed, no sum line", title + std::string(300, 'x') + sig, 4, 4},
      // A file that ends within the 46 bytes after the phrase: what is past
      // its end counts as filler, so only the signature itself must be there.
      {"signature line ends the file", title + sig.substr(0, 20 + 44), 4, 4},
      {"the digits end the file", title + sig.substr(0, 20 + 42), 4, 4},
      {"CR-only line ends, the digits end the file",
       title + "SHA1 DANYCH DOBOWYCH\r" + digits, 4, 4},
      {"a digit missing at the end of the file", title + sig.substr(0, 20 + 41), 1, 0},
      {"the phrase ends the file", title + sig.substr(0, 20), 1, 0},
      {"filler in place of the last digit",
       title + sig.substr(0, 20 + 41) + "\xFF", 1, 0},
      {"signature beyond reach", title + std::string(6000, 'x') + sig, 1, 0},
      {"device letters, mark after first line end",
       title + sumDevice +
           "\x02"
           "abc\r" +
           sig,
       4, 4},
      {"device letters, mark after third line end", title + sumDevice + "a\rb\r\x02" + sig, 4, 5},
      {"two short lines in the window",
       title + std::string(40, '-') + "\r\n" + sum + std::string(40, 'W') +
           "\r\nILO\x8C\xC6 POZYCJI 7\r\n" + std::string(40, 'T') + "\r\n" + sig,
       5, 5},
      // A title that a fixed block of the file would cut in two.
      {"title across 1300 bytes", std::string(1290, 'x') + title + sig, 4, 4},
      {"title across 600 bytes", std::string(590, 'x') + title + sig, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("c.txt", c.text);
    EXPECT_EQ(scanner_.ClassifyDailyReport(path), c.kind);
    EXPECT_EQ(scanner_.ClassifyDailyReportAlt(path), c.alt);
  }
  EXPECT_EQ(scanner_.ClassifyDailyReport((dir_.Path() / "missing").string()), 0);
  EXPECT_EQ(scanner_.ClassifyDailyReportAlt((dir_.Path() / "missing").string()), 0);
}

// The passes of an extraction: each from the end of the one before to 46
// bytes after the next signature phrase; the rest of the text last.
std::vector<std::string> Passes(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at = text.find("SHA1 DANYCH DOBOWYCH"); at != std::string::npos;
       at = text.find("SHA1 DANYCH DOBOWYCH", at + 1)) {
    const std::size_t end = std::min(text.size(), at + 20 + 46);
    out.push_back(text.substr(start, end - start));
    start = end;
  }
  out.push_back(text.substr(start));
  return out;
}

TEST_F(PeriodReportTest, ExtractsConsecutiveSignedReports) {
  fixtures::JournalOptions o;
  o.days = 4;
  const auto j = fixtures::GenerateJournal(o);
  o.seed = 2;
  const auto other = fixtures::GenerateJournal(o);  // other copies of the same numbers
  const auto r = [&](int day) { return ReportText(j, day); };
  o.seed = 1;
  o.endAfterSignature = true;
  const auto ending = fixtures::GenerateJournal(o);  // days that end with their signature line
  const auto e = [&](int day) { return ReportText(ending, day); };
  // The last report's signature digits end the file.
  const std::string digitsLast = e(2).substr(0, e(2).size() - 4);
  const std::string junk = "PARAGON FISKALNY\r\n" + std::string(80, 'z');
  struct Case {
    const char* name;
    std::string text;
    bool result;
    std::vector<int> written;  // the passes written, in order
  } cases[] = {
      {"1 2 3", r(0) + r(1) + r(2), true, {0, 1, 2}},
      {"1 2 4", r(0) + r(1) + r(3), false, {0, 1}},
      {"first is 2", r(1) + r(2), false, {}},
      {"1 2 2: the later copy", r(0) + r(1) + ReportText(other, 1), true, {0, 2}},
      {"1 2 2 3", r(0) + ReportText(other, 1) + r(1) + r(2), true, {0, 2, 3}},
      {"1 alone", r(0), true, {0}},
      {"1 2 3, each ending with its signature line", e(0) + e(1) + e(2), true, {0, 1, 2}},
      {"the digits of report 3 end the file", e(0) + e(1) + digitsLast, true, {0, 1, 2}},
      {"1 2 4, report 4's digits end the file",
       e(0) + e(1) + ReportText(ending, 3).substr(0, ReportText(ending, 3).size() - 4), false, {0, 1}},
      {"text after the last report", r(0) + r(1) + junk, true, {0, 1}},
      {"no report", junk, false, {}},
      {"a report without its number line",
       r(0) + "RAPORT FISKALNY DOBOWY\r\nSHA1 DANYCH DOBOWYCH\r\n" + std::string(50, '0'),
       false,
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scanner_.ExtractLastReports(Write("in.txt", c.text)), c.result);
    const auto passes = Passes(c.text);
    std::string expected;
    for (int i : c.written) expected += passes[static_cast<std::size_t>(i)];
    EXPECT_EQ(ReadFile(WorkFile()), expected);
  }
  // Filler bytes are left out; a generated journal in journal form comes out
  // whole up to 46 bytes after its last signature phrase.
  std::string journal = fixtures::JournalText(j);
  journal.insert(journal.find('\x0C', 10), "\xFF\xFF");
  EXPECT_TRUE(scanner_.ExtractLastReports(Write("j.txt", journal)));
  const std::string kept = journal.substr(0, journal.rfind("SHA1 DANYCH DOBOWYCH") + 66);
  EXPECT_EQ(ReadFile(WorkFile()),
            kept.substr(0, kept.find('\xFF')) + kept.substr(kept.find('\xFF') + 2));
  // Days served by the module end 43 bytes after the phrase: every report,
  // the last one up to the end of the file, comes out.
  EXPECT_TRUE(scanner_.ExtractLastReports(Write("j.txt", fixtures::JournalText(ending))));
  EXPECT_EQ(ReadFile(WorkFile()), fixtures::JournalText(ending));
}

}  // namespace
