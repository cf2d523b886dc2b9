// The journal text of a day read back from the module's printed answer: laid
// out into lines, it reads exactly as the journal form the day was stored in.
#include "journal/Documentlines.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"

namespace {

// The printed text as the module answers a reading job in Windows-1250: its
// letters converted, a CR before every LF that ends a line.
std::string Answer(const std::string& printed) {
  // Ends the answer with the byte JournalFormOfPrintedText drops as the answer's end, as the last
  // piece cases show.
  return sim::JournalModel::PrintedAnswer(printed, 3) + "\x1A";
}

// The first line in which two texts differ, or empty when they are equal.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t from = 0;
  for (int line = 1;; ++line) {
    const std::size_t ea = a.find('\n', from);
    const std::size_t eb = b.find('\n', from);
    // With no newline left, substr takes the rest of the text as the last line.
    const std::string la = a.substr(from, ea == std::string::npos ? ea : ea - from);
    const std::string lb = b.substr(from, eb == std::string::npos ? eb : eb - from);
    // Also differs when only one text ends here, which catches a trailing newline that one text
    // lacks.
    if (la != lb || (ea == std::string::npos) != (eb == std::string::npos))
      return "line " + std::to_string(line) + ": [" + la + "] != [" + lb + "]";
    if (ea == std::string::npos) return {};
    from = ea + 1;
  }
}

TEST(DocumentLinesTest, EveryGeneratedDayPrintedReadsAsItsJournal) {
  struct Case {
    const char* what;
    fixtures::JournalOptions options;
  };
  fixtures::JournalOptions plain;
  plain.days = 4;
  plain.seed = 3;
  plain.invoiceEvery = 0;
  plain.closing = true;
  fixtures::JournalOptions mixed;
  mixed.days = 6;
  mixed.seed = 8;
  mixed.currencyChangeDay = 3;
  mixed.ramResetDay = 2;
  mixed.ratesFirstEvery = 3;
  fixtures::JournalOptions grouped = mixed;
  grouped.thousandsSeparator = '.';
  grouped.seed = 11;
  const Case cases[] = {{"plain days, closed copy", plain},
                        {"invoices, a currency change, a RAM reset", mixed},
                        {"'.' grouping", grouped}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(c.options);
    for (const fixtures::GeneratedDay& day : journal.days) {
      SCOPED_TRACE(day.index);
      const std::string expected = journal::RenderJournalText(day.journal);
      // Guards against a day whose rendering lacks the daily report heading passing as equal.
      ASSERT_NE(expected.find("RAPORT FISKALNY DOBOWY"), std::string::npos);
      // Each day was printed in two layouts; both must convert to the journal form the day was
      // stored in.
      for (int layout : {0, 1}) {
        // The alternate layout: dash separators, LF after the header lines.
        EXPECT_EQ(FirstDifference(journal::RenderJournalText(journal::JournalFormOfPrintedText(
                                      Answer(day.printer[static_cast<std::size_t>(layout)]))),
                                  expected),
                  "")
            << "layout " << layout;
      }
    }
    // Only the plain case generates a closed copy, whose closing printout must read the same way.
    if (!journal.closingJournal.empty()) {
      EXPECT_EQ(FirstDifference(journal::RenderJournalText(journal::JournalFormOfPrintedText(
                                    Answer(journal.closingPrinter[0]))),
                                journal::RenderJournalText(journal.closingJournal)),
                "");
    }
  }
}

// Pieces of printed text and the journal bytes they stand for.
TEST(DocumentLinesTest, PrintedPiecesBecomeTheirJournalBytes) {
  struct Case {
    const char* what;
    std::string printed;
    std::string journal;
  };
  // Control marks lose their escape, separators become a single mark whatever their bytes, runs of
  // two or more blanks inside a line become a two-byte code while single and trailing blanks stay,
  // and line ends become CR; an LF right after a line end is the column byte before text but an
  // empty line before another line end.
  const Case cases[] = {
      {"marks and a form feed", "\x1B\x0C\x1B\x01" "AB\r\n", std::string("\x0C\x01" "AB\r")},
      {"a separator of box bytes and its line end",
       "\x1B\x07" + std::string(40, '\xC4') + "\r\nX\r\n", "\x07X\r"},
      {"a separator of dashes", "\x1B\x07" + std::string(40, '-') + "\nX\n", "\x07X\r"},
      {"blank runs; a single blank inside a line stays", "A B    C\r\n", "A B\x08\x24" "C\r"},
      {"leading blanks are a run", "  A\r\n", "\x08\x22" "A\r"},
      {"blanks that end a line stay blanks", "A   \r\n", "A   \r"},
      {"the logo among its blanks is twelve blanks", "          \x1BX  \r\n",
       std::string(12, ' ') + "\r"},
      {"the logo in the other layout", std::string(11, ' ') + "\x1BX \nA\n",
       std::string(12, ' ') + "\rA\r"},
      {"an LF after a line end before text is the column byte", "A\r\n\nPTU A\r\n",
       "A\r\x0APTU A\r"},
      {"an LF after a line end before a line end is an empty line", "A\r\n\n\r\n", "A\r\r\r"},
      {"lines ended by CR alone: an LF after a line end is the column byte",
       "\x1B\x01" "A\r\nPTU A  1\r\x1B\x07" + std::string(40, '-') + "\r\nB  2\r",
       "\x01" "A\r\x0APTU A\x08\x22" "1\r\x07\x0A" "B\x08\x22" "2\r"},
      {"CR alone in a header only: the body's CR LF is one line end",
       "\x1B\x0C" "H\r\x1B\x01" "A\r\n\nPTU A\r\nB\r\n",
       "\x0C" "H\r\x01" "A\r\x0APTU A\rB\r"},
      {"a double-width line", "\x14\x0E  NIP 1\x14\r", "\x0A\x08\x22NIP 1\r"},
      {"filler and the answer's end byte go", "A\xFF\r\n\x1A", "A\r"},
      {"letters stay Windows-1250", "\xA3\xA5" "CZNA\r\n", "\xA3\xA5" "CZNA\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(journal::JournalFormOfPrintedText(c.printed), c.journal);
  }
}

}  // namespace
