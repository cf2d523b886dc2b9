#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "journal/Convertcodepagesk.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Signedday.h"
#include "tests/journal/JournalTestSupport.h"

namespace {

using journaltest::ReadFile;

class SignatureFormTest : public journaltest::FileTest {
 protected:
  // The steps every builder of a day's signed stream takes, on the day's
  // journal text; returns the stream's digest.
  std::string SignDay(const std::string& dayText) {
    const std::string digest = journal::BuildSignedStream(
        Write("day.txt", dayText), Path("DailyDataConverted.txt"), Path("DailyReportFile.txt"));
    // The same steps in memory (the archiving run's road) give the same.
    const journal::DaySignature day = journal::SignDay(dayText);
    EXPECT_EQ(day.digest, digest);
    EXPECT_EQ(day.stream, ReadFile(Path("DailyDataConverted.txt")));
    EXPECT_EQ(day.printed, std::string(journal::PrintedSignatureText));
    if (!day.reportNumber.empty()) {
      EXPECT_EQ(day.reportNumber, std::string(journal::DailyReportNumberText));
    }
    return digest;
  }

  journal::ConvertCodePage_SK tools_;
};

TEST_F(SignatureFormTest, GeneratedDaysVerifyAgainstTheirPrintedSignature) {
  fixtures::JournalOptions o;
  o.days = 8;
  o.seed = 11;
  o.currencyChangeDay = 6;
  for (const bool ending : {false, true}) {
    // Days as the module serves them end with their signature line.
    o.endAfterSignature = ending;
    const auto j = fixtures::GenerateJournal(o);
    for (const auto& day : j.days) {
      SCOPED_TRACE(::testing::Message()
                   << "day " << day.index << (ending ? ", ends the data" : ""));
      EXPECT_EQ(SignDay(day.journal), day.digest);
      EXPECT_EQ(ReadFile(Path("DailyDataConverted.txt")), day.signedStream);
      char nr[8];
      std::snprintf(nr, sizeof nr, "%04d", day.reportNumber);
      EXPECT_STREQ(journal::DailyReportNumberText, nr);
      EXPECT_EQ(std::string(journal::PrintedSignatureText), day.signature);

      // One changed byte, in the head or in the signed part of the report,
      // breaks the signature; a change after the cut does not.
      std::string changed = day.journal;
      const std::size_t inHead = changed.find("SUMA PTU");
      ASSERT_NE(inHead, std::string::npos);
      changed[inHead + 1] = 'O';
      EXPECT_NE(SignDay(changed), day.digest);
      changed = day.journal;
      changed[day.head.size() + day.report.find("KWOTA PTU") + 2] = 'V';
      EXPECT_NE(SignDay(changed), day.digest);
      changed = day.journal;
      changed[changed.size() - 3] = '9';  // after the signed part
      EXPECT_EQ(SignDay(changed), day.digest);
    }
  }
}

// A day written out by hand, its signed stream too, from the rules of the
// signed form: the digest the device printed comes out whatever follows the
// signature digits, and the stream is the alternate layout byte for byte.
TEST_F(SignatureFormTest, AHandWrittenDayVerifiesInTheAlternateLayout) {
  const struct {
    const char* name;
    fixtures::DayEnd end;
  } ends[] = {{"CR CR after the digits", fixtures::DayEnd::kModule},
              {"the digits end the text", fixtures::DayEnd::kDigits},
              {"a unique-number line after the digits", fixtures::DayEnd::kUniqueLine}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    const fixtures::SignedDaySample day = fixtures::HandWrittenSignedDay(e.end);
    EXPECT_EQ(SignDay(day.journal), day.digest);
    EXPECT_EQ(ReadFile(Path("DailyDataConverted.txt")), day.signedStream);
    EXPECT_STREQ(journal::DailyReportNumberText, day.reportNumber.c_str());
    EXPECT_EQ(std::string(journal::PrintedSignatureText), day.signature);
  }
  // The layout is chosen from the report, not forced: the normal layout of
  // the same bytes gives another stream.
  const fixtures::SignedDaySample day = fixtures::HandWrittenSignedDay();
  const std::string doc = Write("doc.txt", day.journal.substr(day.journal.rfind('\x0C')));
  std::remove(Path("normal.txt").c_str());
  tools_.ConvertForSignature(doc, Path("normal.txt"), 0);
  const std::string normal = ReadFile(Path("normal.txt"));
  EXPECT_NE(normal.find(std::string(40, '\xC4')), std::string::npos);
  EXPECT_NE(day.signedStream.substr(day.signedStream.size() - normal.size()), normal);
}

TEST_F(SignatureFormTest, PrinterFormsMatchTheGeneratorsInBothLayouts) {
  fixtures::JournalOptions o;
  o.days = 4;
  o.closing = true;
  const auto j = fixtures::GenerateJournal(o);
  for (const auto& day : j.days) {
    SCOPED_TRACE(day.index);
    const std::string doc = Write("doc.txt", day.report);
    for (int alt = 0; alt < 2; ++alt) {
      const std::string out = Path("out" + std::to_string(alt));
      std::remove(out.c_str());
      tools_.ConvertForSignature(doc, out, alt);
      EXPECT_EQ(ReadFile(out), day.reportPrinter[static_cast<std::size_t>(alt)]) << alt;
      // The whole day, every document, converted without a cut.
      EXPECT_EQ(journal::ConvertCodePage_SK::ToPrinterForm(day.journal, alt),
                day.printer[static_cast<std::size_t>(alt)]);
    }
  }
  EXPECT_EQ(journal::ConvertCodePage_SK::ToPrinterForm(j.closingJournal, 1), j.closingPrinter[1]);
}

TEST_F(SignatureFormTest, ConversionTableAndCut) {
  // A report whose mode mark 2 stands `gap` bytes before "SHA1".
  const auto report = [](const std::string& body, std::size_t gap) {
    std::string r = std::string("\x0C\x0A NIP 1\x0D\x01\x00\x08\x22RAPORT FISKALNY DOBOWY\x0D", 36);
    r += "2026-01-02\x08\x37Nr 0042\x0D";
    r += body;
    r += '\x02';
    r += std::string(gap - 1, 'x');
    r += "SHA1 DANYCH DOBOWYCH\x0D" + std::string(40, 'F') + "\x0D";
    return r;
  };
  const std::string head = std::string("\x1B\x0C\x14\x0E NIP 1\x14\n\x1B\x01\x1B\x00", 16) +
                           std::string(2, ' ') + "RAPORT FISKALNY DOBOWY\n" + "2026-01-02" +
                           std::string(23, ' ') + "Nr 0042\n";
  struct Case {
    const char* name;
    std::string body;
    std::size_t gap;
    int alt;
    std::string converted;  // after the head; "-" for nothing at all
  } cases[] = {
      {"separator", "\x07", 109, 0,
       "\x1B\x07" + std::string(40, '\xC4') + "\n\x1B\x02" + std::string(106, 'x')},
      {"separator, alternate", "\x07", 109, 1,
       "\x1B\x07" + std::string(40, '-') + "\n\x1B\x02" + std::string(106, 'x')},
      {"marks, letters, pass-through bytes",
       std::string("\x03\x04\x05\x06\x09\x0A\x0B\x0E\x1F~", 10), 109, 0,
       "\x1B\x03\x04\x05\x06\x09\x0A\x0B\x8F\xA7~\x1B\x02" + std::string(106, 'x')},
      {"short blank run counts", std::string("\x08\x20|\x08\x21|\x08\x48|", 9), 109, 0,
       "| |" + std::string(40, ' ') + "|\x1B\x02" + std::string(106, 'x')},
      // 56 bytes of head before the body: the blank run is bytes 1999 and 2000.
      {"report past 1999 bytes, a blank run across the 2000th",
       std::string(1942, 'y') + "\x08\x25" + std::string(600, 'z'), 109, 0,
       std::string(1942, 'y') + std::string(5, ' ') + std::string(600, 'z') + "\x1B\x02" +
           std::string(106, 'x')},
      {"mark 2 at 108 bytes: no cut", "", 108, 0, "-"},
      {"mark 2 at 110 bytes: no cut", "", 110, 0, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doc = Write("doc.txt", report(c.body, c.gap));
    const std::string out = Path("out.txt");
    std::remove(out.c_str());
    std::memset(journal::DailyReportNumberText, 0, sizeof journal::DailyReportNumberText);
    EXPECT_STREQ(tools_.ConvertForSignature(doc, out, c.alt), "0042");
    EXPECT_EQ(ReadFile(out), c.converted == "-" ? "" : head + c.converted);
    EXPECT_EQ(std::string(journal::PrintedSignatureText),
              c.converted == "-" ? "" : std::string(40, 'F'));
  }
  // The logo after mode mark 2, in both layouts.
  std::string withLogo = report("", 109);
  withLogo.replace(withLogo.find('\x02') + 1, 2, "\x08,");
  const std::string doc = Write("logo.txt", withLogo);
  for (int alt = 0; alt < 2; ++alt) {
    const std::string out = Path("logo" + std::to_string(alt));
    tools_.ConvertForSignature(doc, out, alt);
    EXPECT_NE(ReadFile(out).find(alt ? std::string(11, ' ') + "\x1BX "
                                     : std::string(10, ' ') + "\x1BX  "),
              std::string::npos);
  }
  // A document without a title keeps the number of the one before and adds
  // nothing.
  const std::string plain = Write("plain.txt", "\x0C\x01PARAGON\x0D");
  EXPECT_STREQ(tools_.ConvertForSignature(plain, Path("none.txt"), 0), "0042");
  EXPECT_EQ(ReadFile(Path("none.txt")), "");
}

// A day's signature matches only the data it was printed for: every day a
// device signed (generated, or written out by hand) matches; one byte
// changed in the signed data or in the printed digits does not; a day whose
// last document is no signed report has nothing to match.
TEST_F(SignatureFormTest, ADaysSignatureMatchesOnlyItsOwnData) {
  fixtures::JournalOptions o;
  o.days = 3;
  const auto j = fixtures::GenerateJournal(o);
  const fixtures::SignedDaySample hand = fixtures::HandWrittenSignedDay();
  const auto change = [](std::string text, std::size_t at) {
    text[at] = text[at] == 'A' ? 'B' : 'A';
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    bool isSigned;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"generated day without invoices", j.days[0].journal, true, true},
      {"generated day with invoices", j.days[1].journal, true, true},
      {"hand-written day", hand.journal, true, true},
      {"a changed byte of the receipt before the report",
       change(hand.journal, hand.journal.find("Chleb")), true, false},
      {"a changed printed digit", change(hand.journal, hand.journal.rfind(hand.signature) + 5),
       true, false},
      {"a receipt without a report", j.days[0].head, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const journal::DaySignature day = journal::SignDay(c.text);
    EXPECT_EQ(day.Signed(), c.isSigned);
    EXPECT_EQ(day.Matches(), c.matches);
  }
  EXPECT_EQ(journal::SignDay(hand.journal).reportNumber, "0042");
}

}  // namespace
