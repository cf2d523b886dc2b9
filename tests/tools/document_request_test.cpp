// The document check request, the example walk and the grid keys, without
// any window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/Documentexamples.h"
#include "tools/Documentlayout.h"
#include "tools/Documentrequest.h"

namespace {

using namespace doccheck;

// Builds the request, checks its status (kReady unless another status is passed), and returns the
// buffer's text whatever the status was.
std::string Request(const DocumentFields& f, RequestStatus expected = RequestStatus::kReady) {
  iBuffer b;
  const RequestOutcome o = BuildRequest(f, b);
  EXPECT_EQ(o.status, expected);
  return b.ToString();
}

// Builds a QM7 receipt with fixed header fields; only its grid rows vary between tests.
DocumentFields Receipt(std::vector<std::pair<std::u16string, std::u16string>> rows) {
  DocumentFields f;
  f.type = kReceipt;
  f.model = kModelQM7;
  f.uniqueNumber = u"ABC00000000";
  f.date = u"2012-06-19";
  f.time = u"14:31";
  f.sumaPtu = u"0,00";
  f.total = u"10,00";
  f.rows = std::move(rows);
  return f;
}

// Builds a QM7 daily report whose grid rows each pair the label "SPRZED." with one amount.
DocumentFields Report(std::vector<std::u16string> amounts) {
  DocumentFields f;
  f.type = kDailyReport;
  f.model = kModelQM7;
  f.uniqueNumber = u"ABC00000000";
  f.date = u"2012-06-19";
  f.time = u"14:25";
  f.total = u"0.02";
  for (auto& a : amounts) f.rows.emplace_back(u"SPRZED.", a);
  return f;
}

// A receipt request is CRLF-separated fields in this order: unique number, date, each named row's
// name and letter, sumaPtu, total and time, ending in 0x1A. The empty second row sends nothing.
TEST(DocumentRequest, ReceiptOfExampleRowTwo) {
  EXPECT_EQ(Request(Receipt({{u"Burak czerwony", u"A"}, {u"", u""}})),
            "ABC00000000\r\n2012-06-19\r\nBurak czerwony\r\nA\r\n0,00\r\n10,00\r\n14:31\r\n\x1A");
}

// Amounts go to grosze and back with a comma and two decimals. A point or a comma is accepted, and
// an empty amount becomes 0,00. A third decimal rounds, so 1,005 gives 1,01 and 0.004 gives 0,00.
// Negatives keep their sign, and text after the number is dropped.
TEST(DocumentRequest, Amounts) {
  struct Case {
    std::u16string typed;
    std::string sent;
  };
  const Case cases[] = {
      {u"24574.85", "24574,85"}, {u"0,01", "0,01"},           {u"", "0,00"},
      {u"1,005", "1,01"},        {u"0.004", "0,00"},          {u"-0,50", "-0,50"},
      {u"-12,30", "-12,30"},     {u"399999,96", "399999,96"}, {u"12,5 PLN", "12,50"},
  };
  for (const Case& c : cases) {
    std::int64_t grosze = 0;
    ASSERT_TRUE(AmountToGrosze(c.typed, grosze));
    char out[32];
    FormatGroszeAmount(out, sizeof out, grosze);
    EXPECT_EQ(std::string(out), c.sent) << std::string(c.typed.begin(), c.typed.end());
  }
}

// An amount beyond what int64 holds refuses the whole request, writes nothing to the buffer and
// names its field. A grid row is numbered from 1, so the third amount, "-1e30", is row 3.
TEST(DocumentRequest, AmountBeyondSixtyFourBitsIsRefusedNamingItsField) {
  std::int64_t grosze = 0;
  EXPECT_FALSE(AmountToGrosze(u"1e20", grosze));

  DocumentFields f = Receipt({{u"Burak", u"A"}});
  f.total = u"1e20";
  iBuffer b;
  RequestOutcome o = BuildRequest(f, b);
  EXPECT_EQ(o.status, RequestStatus::kAmountTooLarge);
  EXPECT_EQ(o.field, AmountField::kTotal);
  EXPECT_EQ(b.Length(), 0);

  DocumentFields r = Report({u"1,00", u"", u"-1e30"});
  o = BuildRequest(r, b);
  EXPECT_EQ(o.status, RequestStatus::kAmountTooLarge);
  EXPECT_EQ(o.field, AmountField::kGridRow);
  EXPECT_EQ(o.gridRow, 3);
  EXPECT_EQ(b.Length(), 0);
}

// Document numbers are padded with zeros to six characters and report numbers to four; longer
// input is left as it is. Receipt counts depend on the model: "2" becomes "0002" on Dravon and
// "000002" on QM7, while "02" and "12345" stay unchanged on Dravon and RK560 pads "12345" to six.
TEST(DocumentRequest, NumberRules) {
  EXPECT_EQ(NormaliseDocumentNumber(u""), u"000000");
  EXPECT_EQ(NormaliseDocumentNumber(u"0069"), u"0069");
  EXPECT_EQ(NormaliseDocumentNumber(u"69"), u"000069");
  EXPECT_EQ(NormaliseReportNumber(u""), u"0000");
  EXPECT_EQ(NormaliseReportNumber(u"84"), u"0084");
  EXPECT_EQ(NormaliseReportNumber(u"0084"), u"0084");
  struct Case {
    std::u16string typed;
    int model;
    std::u16string sent;
  };
  const Case counts[] = {
      {u"2", kModelDravon, u"0002"},       {u"2", kModelQM7, u"000002"},
      {u"1234567", kModelQM7, u"1234567"}, {u"", kModelQM7, u""},
      {u"02", kModelDravon, u"02"},        {u"12345", kModelDravon, u"12345"},
      {u"12345", kModelRK560, u"012345"},  {u"123456", kModelRK560, u"123456"},
  };
  for (const Case& c : counts) EXPECT_EQ(NormaliseReceiptCount(c.typed, c.model), c.sent);

  // A report request sends unique number, date, document number, report number, each non-empty
  // amount, total, receipt count and time. An empty receipt count goes out as an empty line.
  DocumentFields r = Report({u"0,02"});
  r.receiptCount = u"";
  EXPECT_EQ(Request(r),
            "ABC00000000\r\n2012-06-19\r\n000000\r\n0000\r\n0,02\r\n0,02\r\n\r\n14:25\r\n\x1A");
}

TEST(DocumentRequest, GridRows) {
  // A name without its letter gives an empty letter line; a letter without a
  // name gives nothing.
  EXPECT_EQ(Request(Receipt({{u"Burak", u""}, {u"", u"B"}})),
            "ABC00000000\r\n2012-06-19\r\nBurak\r\n\r\n0,00\r\n10,00\r\n14:31\r\n\x1A");
  // A row with a letter but no name counts as empty. A grid without a named row, or a report of
  // only empty amounts, is refused with kEmptyTable and writes nothing.
  EXPECT_EQ(Request(Receipt({{u"", u"A"}}), RequestStatus::kEmptyTable), "");
  EXPECT_EQ(Request(Report({u"", u""}), RequestStatus::kEmptyTable), "");

  // The empty rows in between are skipped, so only 0,02 and the last row's 0.00, sent as 0,00,
  // come before the total.
  DocumentFields r = Report({u"0,02", u"", u"", u"", u"", u"", u"", u"0.00"});
  r.documentNumber = u"0069";
  r.reportNumber = u"0084";
  r.receiptCount = u"000002";
  EXPECT_EQ(Request(r),
            "ABC00000000\r\n2012-06-19\r\n0069\r\n0084\r\n0,02\r\n0,00\r\n0,02\r\n000002\r\n"
            "14:25\r\n\x1A");

  // Default fields carry no document type and are refused with kNoDocument.
  DocumentFields none;
  iBuffer b;
  EXPECT_EQ(BuildRequest(none, b).status, RequestStatus::kNoDocument);
}

// Blanks inside the unique number are removed: "ABC 12345678" goes out as 11 characters followed
// by CRLF.
TEST(DocumentRequest, UniqueNumberWithoutItsBlanks) {
  DocumentFields f = Receipt({{u"Towar testowy A", u"A"}});
  f.uniqueNumber = u"ABC 12345678";
  EXPECT_EQ(Request(f).substr(0, 13), "ABC12345678\r\n");
}

TEST(DocumentRequest, PolishLettersInNamesAreMazoviaElsewhereWindows1250) {
  DocumentFields f = Receipt({{u"\u017B\u00F3\u0142w \u0105\u0119", u"A"}});
  f.date = u"\u017B\u00F3\u0142w \u0105\u0119";
  const std::string r = Request(f);
  EXPECT_EQ(r.substr(13), std::string("\xAF\xF3\xB3w \xB9\xEA\r\n"  // date, Windows-1250
                                      "\xA1\xA2\x92w \x86\x91\r\n"  // name, Mazovia
                                      "A\r\n0,00\r\n10,00\r\n14:31\r\n\x1A"));
}

TEST(DocumentRequest, NoFieldBecomesAControlByteOr0xFF) {
  // Characters with no code in the coding would otherwise keep their low
  // byte: a CR, the 0x1A end, an ESC inside the printer's frame, an 0xFF.
  const std::u16string unsafe = u"\u010D\u011A\u011B\u00FF\u20AC";
  DocumentFields f = Receipt({{u"a" + unsafe, u"A\t"}});
  f.date = u"2012\r\n-06-19" + unsafe;
  f.time = u"14:\t31";
  EXPECT_EQ(Request(f),
            "ABC00000000\r\n2012-06-19?????\r\na?????\r\nA\r\n0,00\r\n10,00\r\n14:31\r\n\x1A");
  // ToRequestText turns ESC and 0xFF into '?' as well, while letters and digits pass unchanged.
  EXPECT_EQ(ToRequestText(u"E9BF\x1B\u00FF"), "E9BF??");
}

// The example table ends at its first row of type 0. Eighteen rows come before that row, and no
// two of them share a picture name.
TEST(DocumentExamples, TableHoldsEighteenRowsAndItsEnd) {
  int rows = 0;
  while (DocumentExamples[rows].type != 0) ++rows;
  EXPECT_EQ(rows, 18);
  // Every row names its own picture.
  std::vector<std::string> pictures;
  for (int i = 0; i < rows; ++i) pictures.emplace_back(DocumentExamples[i].picture);
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(std::unique(pictures.begin(), pictures.end()), pictures.end());
}

// NextExample is called repeatedly, starting at index -1 and passing back the index it last
// returned. After the last fitting example it answers -1, and the next press starts over: the
// RK560 receipt gives 7, 8, 9, -1, 7. Without a model or a document it answers -2.
TEST(DocumentExamples, Walk) {
  struct Case {
    int model;
    int type;
    std::vector<int> results;  // what successive presses answer
  };
  const Case cases[] = {
      {kModelRK560, kReceipt, {7, 8, 9, -1, 7}},
      {kModelMarlok, kDailyReport, {10, -1, 10}},
      {kModelAny, kInvoice, {0, 1, 16, -1, 0}},
      {kModelAny, kDailyReportWithInvoices, {12, 13, 14, 17, -1}},
      {kModelQM7FV, kDailyReportWithInvoices, {12, 14, -1}},
      {kModelDravon, kReceipt, {3, 4, 5, -1}},
      {kModelDravon, kInvoice, {-1, -1}},  // nothing fits: nothing changes
      {kModelNone, kReceipt, {-2}},
      {kModelQM7, kNoDocument, {-2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " type " << c.type);
    int index = -1;
    std::vector<int> got;
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      const ExampleStep s = NextExample(c.model, c.type, index);
      got.push_back(s.result);
      index = s.index;
      // The action for -1 depends on whether the walk found anything at all, which is read from
      // the case's first result: kNothing if nothing fits, kEmptyForm otherwise.
      if (s.result == -1) {
        EXPECT_EQ(s.action, c.results[0] == -1 ? ExampleStep::kNothing : ExampleStep::kEmptyForm);
      }
      if (s.result == -2) {
        EXPECT_EQ(s.action, ExampleStep::kClearSetup);
      }
    }
    EXPECT_EQ(got, c.results);
  }
}

// GridKey applies one key to the grid state. Backspace (8) drops the cell's last character, 3
// copies the cell to the clipboard and 22 pastes over it. Enter (13), line feed (10) and Tab (9)
// move to the next cell, appending a row from the last cell. Escape (27) changes nothing.
// cellChanged is set only when the cell's text actually changes.
TEST(DocumentGrid, Keys) {
  struct Case {
    const char* what;
    int rows, row, col;
    std::u16string cell, clipboard;
    char16_t key;
    int rowsAfter, rowAfter, colAfter;
    std::u16string cellAfter, clipboardAfter;
    bool changed, appended;
  };
  const Case cases[] = {
      {"typed", 3, 1, 0, u"Bura", u"", u'k', 3, 1, 0, u"Burak", u"", true, false},
      {"backspace", 3, 1, 0, u"ab", u"", 8, 3, 1, 0, u"a", u"", true, false},
      {"backspace on empty", 3, 1, 0, u"", u"", 8, 3, 1, 0, u"", u"", false, false},
      {"copy", 3, 1, 0, u"Burak", u"x", 3, 3, 1, 0, u"Burak", u"Burak", false, false},
      {"paste", 3, 2, 1, u"old", u"Burak", 22, 3, 2, 1, u"Burak", u"Burak", true, false},
      {"enter first column", 3, 2, 0, u"a", u"", 13, 3, 2, 1, u"a", u"", false, false},
      {"enter last column", 3, 1, 1, u"a", u"", 13, 3, 2, 0, u"a", u"", false, false},
      {"enter last cell", 3, 2, 1, u"A", u"", 13, 4, 3, 0, u"A", u"", false, true},
      {"line feed last cell", 2, 1, 1, u"A", u"", 10, 3, 2, 0, u"A", u"", false, true},
      {"tab", 3, 1, 0, u"a", u"", 9, 3, 1, 1, u"a", u"", false, false},
      {"tab last column", 3, 1, 1, u"a", u"", 9, 3, 2, 0, u"a", u"", false, false},
      {"tab last cell", 3, 2, 1, u"A", u"", 9, 4, 3, 0, u"A", u"", false, true},
      {"escape", 3, 1, 0, u"a", u"", 27, 3, 1, 0, u"a", u"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridKeyState s;
    s.rows = c.rows;
    s.row = c.row;
    s.col = c.col;
    s.cell = c.cell;
    s.clipboard = c.clipboard;
    GridKey(s, c.key);
    EXPECT_EQ(s.rows, c.rowsAfter);
    EXPECT_EQ(s.row, c.rowAfter);
    EXPECT_EQ(s.col, c.colAfter);
    EXPECT_EQ(s.cell, c.cellAfter);
    EXPECT_EQ(s.clipboard, c.clipboardAfter);
    EXPECT_EQ(s.cellChanged, c.changed);
    EXPECT_EQ(s.rowAppended, c.appended);
  }
}

// Both report layouts label every grid row but one, so rowLabels holds gridRows - 1 entries. Type
// 0 has no layout at all.
TEST(DocumentLayouts, ReportGridsCarryTheirRowLabels) {
  for (int type : {kDailyReport, kDailyReportWithInvoices}) {
    const DocumentLayout* l = LayoutFor(type);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->rowLabels.size(), static_cast<std::size_t>(l->gridRows - 1));
  }
  EXPECT_EQ(LayoutFor(0), nullptr);
}

}  // namespace
