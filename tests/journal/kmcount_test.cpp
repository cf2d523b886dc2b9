// The paper counter's passes and the paper-length formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "journal/Convertcodepagesk.h"
#include "tests/journal/JournalTestSupport.h"

namespace {

using journal::ConvertCodePage_SK;
using journal::PaperCounts;

// Records what a pass reports.
class RecordingProgress : public journal::CountProgress {
 public:
  void PassStarted(std::int64_t size) override { sizes.push_back(size); }
  void PassStep(std::int64_t bytes) override { stepped += bytes; }
  void PassEnded(bool resetPassBar) override { ends.push_back(resetPassBar); }
  std::vector<std::int64_t> sizes;
  std::int64_t stepped = 0;
  std::vector<bool> ends;
};

class PaperCountTest : public journaltest::FileTest {};

const std::string kInvoiceTitle = std::string("\x00\x08\x2A", 3) + "FAKTURA VAT 1/2026";

TEST_F(PaperCountTest, PassesCountByTheirOwnRules) {
  struct Case {
    const char* what;
    std::string text;
    PaperCounts expected;  // invoice lines counted whatever the invoices
  };
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"three documents, the last byte a form feed", "\x0C" "a\r\x0C" "b\r\x0C" "c\r\x0C",
       {3, 3, 0, 0, 0, 0}},
      {"separators are printed lines; the last line end is not examined", "\x0C\x07x\r\x07\r",
       {1, 3, 0, 0, 0, 0}},
      // A line end that is the last byte is not examined, but an invoice
      // runs to the end of the file.
      {"a second P ends the receipt match", "PPARAGON FISKALNY\r", {0, 0, 0, 0, 0, 0}},
      {"a blank before the receipt", " PARAGON FISKALNY\r", {0, 0, 1, 0, 0, 0}},
      {"fiscal reports need the trailing blank",
       "RAPORT FISKALNY DOBOWY\rRAPORT FISKALNY ZMIAN\rRAPORT DOBOWY\r", {0, 2, 0, 0, 0, 2}},
      {"an invoice without its mark 0 is none", "\x0C" "FAKTURA\ra\rb\r\x0C", {1, 3, 0, 0, 0, 0}},
      {"invoice directly after mark 0, lines to the next document",
       "\x0C" + nul + "FAKTURA\ra\r\x07\x0C" "x\r\r\x0C", {2, 5, 0, 1, 3, 0}},
      {"invoice after its blank run, last in the file",
       "\x0C\r" + kInvoiceTitle + "\r1\r2\r3\r", {1, 4, 0, 1, 4, 0}},
      {"an empty file", "", {0, 0, 0, 0, 0, 0}},
  };
  const ConvertCodePage_SK tools;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("KeAllData.txt", c.text);
    EXPECT_EQ(tools.CountCopyDocuments(path), c.expected.documents);
    EXPECT_EQ(tools.CountCopyLines(path), c.expected.lines);
    EXPECT_EQ(tools.CountReceipts(path), c.expected.receipts);
    EXPECT_EQ(tools.CountInvoices(path), c.expected.invoices);
    EXPECT_EQ(tools.CountInvoiceLines(path), c.expected.invoiceLines);
    EXPECT_EQ(tools.CountFiscalReports(path), c.expected.fiscalReports);
  }
}

TEST_F(PaperCountTest, GeneratedJournalCountsWhatTheGeneratorWrote) {
  fixtures::JournalOptions o;
  o.days = 30;
  o.seed = 19;
  o.receiptsMax = 40;
  const fixtures::GeneratedJournal j = fixtures::GenerateJournal(o);
  const std::string text = fixtures::JournalText(j);
  const std::string path = Write("KeAllData.txt", text);
  int receipts = 0;
  int invoices = 0;
  for (const auto& d : j.days) {
    receipts += d.tally.receipts + d.tally.cancelled;
    invoices += d.tally.invoices;
  }
  ASSERT_GT(invoices, 0);
  ASSERT_GT(text.size(), 200000u);  // the passes step their bar

  RecordingProgress progress;
  const std::optional<PaperCounts> counted = journal::CountPaper(path, &progress);
  ASSERT_TRUE(counted);
  const PaperCounts& c = *counted;
  const std::string examined = text.substr(0, text.size() - 1);
  EXPECT_EQ(c.documents, std::count(examined.begin(), examined.end(), '\x0C'));
  EXPECT_EQ(c.lines, std::count(examined.begin(), examined.end(), '\r') +
                         std::count(examined.begin(), examined.end(), '\x07'));
  EXPECT_EQ(c.receipts, receipts);
  EXPECT_EQ(c.invoices, invoices);
  EXPECT_EQ(c.fiscalReports, static_cast<int>(j.days.size()));
  EXPECT_GT(c.invoiceLines, 0);
  EXPECT_LT(c.invoiceLines, c.lines);

  // Six passes over the whole file, each stepping its bar by less than the
  // file; only the report pass puts its bar back.
  EXPECT_EQ(progress.sizes, std::vector<std::int64_t>(6, static_cast<std::int64_t>(text.size())));
  EXPECT_GT(progress.stepped, 0);
  EXPECT_LE(progress.stepped, 6 * static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(progress.ends, (std::vector<bool>{false, false, false, false, true, false}));
}

TEST_F(PaperCountTest, NoInvoicesSkipsTheInvoiceLinePass) {
  RecordingProgress progress;
  const PaperCounts c =
      journal::CountPaper(Write("KeAllData.txt", "\x0C" "a\r PARAGON FISKALNY\rb\r\x0C"), &progress)
          .value();
  EXPECT_EQ(progress.sizes.size(), 5u);
  EXPECT_EQ(c.invoiceLines, 0);
  EXPECT_EQ(c.receipts, 1);
}

TEST(PaperLengthTest, EveryCountCostsItsShareOfPaper) {
  const journal::PaperParameters defaults{3, 6, 16, 6, 15};
  struct Case {
    PaperCounts counts;
    journal::PaperParameters p;
    double km;
  };
  const std::vector<Case> cases = {
      // 1000 lines + 40 invoice lines, 100 documents + 10 invoices, 50
      // receipts, 10 invoices, 5 reports.
      {{100, 1000, 50, 10, 40, 5}, defaults,
       (1040 * 3 + 110 * 16 + 50 * 3 + 20 * 3 + 5 * 6) * 0.000001 + 15 * 0.001},
      {{}, defaults, 0.015},  // an empty journal: the additional length
      {{0, 0, 0, 0, 0, 0}, {3, 4.5, 13.2, 6, 0}, 0.0},
      {{2, 10, 1, 0, 0, 1}, {3, 4.5, 13.2, 6, 0}, (30 + 26.4 + 1.5 + 6) * 0.000001},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(journal::PaperLengthKm(c.counts, c.p), c.km, 1e-12);
  }
}

// A work file that is missing or cannot be read is no count at all (not
// a journal of nothing); the bars still hear of every pass.
TEST_F(PaperCountTest, AFileThatCannotBeReadIsNoCount) {
  for (const std::string& path : {Path("missing.txt"), Path("")}) {  // Path(""): the folder
    SCOPED_TRACE(path);
    RecordingProgress progress;
    EXPECT_FALSE(journal::CountPaper(path, &progress));
    EXPECT_EQ(progress.ends.size(), 5u);
    EXPECT_EQ(ConvertCodePage_SK().CountCopyLines(path), -1);
  }
}

// The pass bar moves every 100000 bytes read, in 64-bit steps.
TEST_F(PaperCountTest, PassesStepEveryHundredThousandBytes) {
  class Steps : public RecordingProgress {
   public:
    void PassStep(std::int64_t bytes) override { steps.push_back(bytes); }
    std::vector<std::int64_t> steps;
  } progress;
  const std::string path = Write("KeAllData.txt", std::string(250001, 'x'));
  EXPECT_EQ(ConvertCodePage_SK().CountCopyDocuments(path, &progress), 0);
  EXPECT_EQ(progress.steps, (std::vector<std::int64_t>{100000, 100000}));
}

}  // namespace
