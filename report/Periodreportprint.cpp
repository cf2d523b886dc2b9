// What the period report prints: the section heading and rate table, the rate
// changes between daily reports, each daily report's lines, and the section
// summaries at a change of the accounting currency and at the end.
#include <cstring>

#include "platform/Clock.h"
#include "report/Periodreportrun.h"

namespace period_report {
namespace {

// Indexed by rate number (0 for A through 6 for G) when the summary lists the letters that had
// exempt sales.
const char kLetters[] = "ABCDEFG";
// A full-width separator. It goes to the sink, and in PrintRateTable it is also appended to
// output_.
const std::string kDashes(40, '-');

// Zeros that make a number below 10000 four digits wide.
std::string LeadingZeros(int value) {
  // Counts how many of the limits 10, 100 and 1000 the value is below. For example, 42 gives two
  // zeros and 7 gives three. Values of 1000 and up give none, and negative values give three. Only
  // the zeros are returned: NumberLine appends the caller's number text after them.
  return std::string(static_cast<std::size_t>((value < 10) + (value < 100) + (value < 1000)), '0');
}

}  // namespace

// --- Output ---------------------------------------------------------------

void PeriodReportRun::AddReportLine(const char* text, std::size_t max) {
  // The line ends at the first NUL or after `max` characters, whichever comes first. Without a
  // `max` the limit is 4096, so a line with no terminator is still bounded.
  std::string_view line(text, strnlen(text, max == std::string::npos ? 4096 : max));
  sink_.AddReportLine(line);
}

// Prints the lines that end (with a CR) within the first `span` characters;
// the character after each CR is passed over. With skipMarks, bytes 0x00 and
// 0xFF are left out; otherwise a NUL ends the printed line. A line longer than
// the line buffer keeps its first 49 characters.
void PeriodReportRun::AddCapturedText(const char* text, int span, bool skipMarks) {
  // Each call starts a fresh line. Characters after the last CR in the span are never printed,
  // because the next call clears them.
  lineBuffer_.fill('\0');
  linePosition_ = 0;
  for (int i = 0; i < span;) {
    const char c = text[i];
    if (skipMarks && (c == '\0' || c == '\xFF')) {
      ++i;
    } else if (c == '\r') {
      // The buffer is passed through strnlen, so a NUL stored mid-line ends the printed line at
      // that point.
      AddReportLine(lineBuffer_.data(), lineBuffer_.size());
      lineBuffer_.fill('\0');
      linePosition_ = 0;
      // Skips the CR and the byte after it, normally an LF.
      i += 2;
    } else {
      // Keeps the last byte as a terminator, so at most 49 characters are kept.
      if (linePosition_ < static_cast<int>(lineBuffer_.size()) - 1) {
        lineBuffer_[static_cast<std::size_t>(linePosition_++)] = c;
      }
      ++i;
    }
  }
}

// Writes into the caller's buffer, so byte 40 of the stored line stays a CR afterwards. Exactly
// the first 40 columns are printed.
void PeriodReportRun::PrintLine(char* line41) {
  line41[40] = '\r';
  AddCapturedText(line41, 41);
}

// The CR is written into the template itself, so later uses see it. For example, crColumn 10
// prints columns 0 to 9.
void PeriodReportRun::PrintTemplate(Line& line, int crColumn) {
  line[static_cast<std::size_t>(crColumn)] = '\r';
  AddCapturedText(line.data(), crColumn + 1);
}

void PeriodReportRun::PrintDashLine() { AddReportLine(kDashes.c_str()); }

std::string PeriodReportRun::PeriodLine() const {
  return "Za okres od: " + args_.firstDateText + "  do: " + args_.lastDateText;
}

// When the printer is the source, the context's report numbers pick the padding; otherwise the
// run's first and last ordinals do.
std::string PeriodReportRun::NumberLine() const {
  const bool typed = context_.printerSource;
  const int first = typed ? context_.reportNumberFirst : args_.firstOrdinal;
  const int last = typed ? context_.reportNumberLast : args_.lastOrdinal;
  return "Nr. raportu od:  " + LeadingZeros(first) + args_.firstNumberText +
         "  do: " + LeadingZeros(last) + args_.lastNumberText;
}

// --- Section heading --------------------------------------------------------

void PeriodReportRun::PrintSectionHeading() {
  // Takes a per-section snapshot of the first 36 bytes of each rate line. A leading 'P' marks the
  // rate as present. CheckVatRateChange compares later reports against this snapshot.
  for (int x = 0; x < kRates; ++x) {
    std::memcpy(snapshot_[x].data(), rateLine_[x].data(), 36);
    snapshotPresent_[x] = rateLine_[x][0] == 'P';
  }
  // With skipMarks, 0x00 and 0xFF padding bytes are dropped. Only text ended by a CR within the
  // given length is printed.
  AddCapturedText(args_.headerText.data(), args_.headerLength, true);
  AddCapturedText(args_.nipLine.data(), args_.nipLength, true);
  // The index stays the same as in todayText, so a skipped mark leaves todayLine_'s old character
  // at that position instead of shifting the text.
  for (std::size_t k = 0; k < args_.todayText.size(); ++k) {
    const char c = args_.todayText[k];
    if (c != '\0' && c != '\xFF') todayLine_[k] = c;
  }
  AddReportLine(todayLine_.data(), 20);
  // A report that is not full prints only the header, NIP and date lines in the heading, and adds
  // nothing to output_.
  if (!args_.fullReport) return;
  if (context_.copyClosed) {
    AddReportLine(
        "DATA I GODZINA PRZEJ\x8C"
        "CIA W STAN         ");
    AddReportLine(readOnlyLine_.data(), 40);
    AddReportLine(
        "SYGNATURA ZAMKNI\xCA"
        "CIA KOPII:             ");
    AddReportLine(signatureLine_.data(), 40);
    AddReportLine(copyClosingLine_.data(), 40);
    AddReportLine("Zakres czasowy rejestracji w kopii      ");
    AddReportLine(rangeLine_.data(), 40);
  }
  AddReportLine(std::string(period_report_marks::kFiscalTitle).c_str());
  AddReportLine(std::string(period_report_marks::kPeriodTitle).c_str());
  PrintDashLine();
  AddReportLine(PeriodLine().c_str());
  AddReportLine(NumberLine().c_str());
  // The currency line goes to the sink, then again to output_ with marks stripped. Finish writes
  // output_ to the output path.
  AddCapturedText(currencyLine_.data(), 41);
  AddReportLine(" ");
  for (int k = 0; k < 40; ++k) {
    const char c = currencyLine_[static_cast<std::size_t>(k)];
    if (c != '\0' && c != '\xFF') output_ += c;
  }
  output_ += "\r\n\r\n";
}

// --- Rate table at a section start ------------------------------------------

void PeriodReportRun::PrintChangeDate() {
  // The change date is the first 10 bytes of the current report's number line.
  std::memcpy(changeDateLine_.data(), numberLine_.data(), 10);
  PrintTemplate(changeDateLine_, 10);
}

// The rate lines of the report, each counted as an item, and a separator.
void PeriodReportRun::PrintRateLines() {
  // Only rates flagged present in this report are printed. Each one adds to the item count printed
  // in the daily report's count line.
  for (int x = 0; x < kRates; ++x) {
    if (!ratePresent_[x]) continue;
    AddCapturedText(rateLine_[x].data(), 41);
    ++itemCounter_;
  }
  lineBuffer_.fill('\0');
  PrintDashLine();
}

void PeriodReportRun::PrintRateTable() {
  // ratesDiffer can only become true after a currency change. It compares the first 39 bytes of
  // each rate line. ProcessReport saved previousRateLine_ before ChangeCurrency and the scans ran,
  // so it holds the closed section's last rates.
  bool ratesDiffer = false;
  if (afterCurrencyChange_) {
    for (int x = 0; x < kRates; ++x) {
      if (std::memcmp(previousRateLine_[x].data(), rateLine_[x].data(), 39) != 0) {
        ratesDiffer = true;
      }
    }
    if (args_.fullReport) {
      PrintDashLine();
      output_ += kDashes + "\r\n";
      if (ratesDiffer) {
        for (int x = 0; x < kRates; ++x) {
          // presentBeforeChange_ is copied by ChangeCurrency from the last report's presence
          // flags.
          if (!presentBeforeChange_[x]) continue;
          AddCapturedText(previousRateLine_[x].data(), 41);
          ++itemCounter_;
        }
      }
    }
  }
  if (args_.fullReport) {
    PrintDashLine();
    if (ratesDiffer) PrintChangeDate();
  }
  // Cleared here so that a later section without a currency change does not reprint the old rates.
  for (bool& present : presentBeforeChange_) present = false;
  afterCurrencyChange_ = false;
  if (args_.fullReport) {
    // When columns 36 to 39 of the number line read "0001", the change date is printed. It is
    // printed again even if it was already printed above.
    if (std::memcmp(&numberLine_[36], "0001", 4) == 0) PrintChangeDate();
    PrintRateLines();
  }
  linePosition_ = 0;
  for (bool& present : ratePresent_) present = false;
  // The heading and rate table print only once per section, until ChangeCurrency sets firstReport_
  // again.
  firstReport_ = false;
}

// --- VAT-rate change between daily reports -----------------------------------

void PeriodReportRun::CheckVatRateChange() {
  bool anyChange = false;
  for (int x = 0; x < kRates; ++x) {
    // A rate whose snapshot and current line are both present but differ in their first 36 bytes
    // is flagged. A rate that first appears now becomes the snapshot instead of counting as a
    // difference.
    const bool presentNow = rateLine_[x][0] == 'P';
    if (snapshotPresent_[x] && presentNow &&
        std::memcmp(snapshot_[x].data(), rateLine_[x].data(), 36) != 0) {
      differsFromSnapshot_[x] = true;
    }
    if (!snapshotPresent_[x] && presentNow) {
      std::memcpy(snapshot_[x].data(), rateLine_[x].data(), 36);
      snapshotPresent_[x] = true;
    }
    anyChange = anyChange || rateChanged_[x];
  }
  if (anyChange) {
    // The count is per section. For example, the first change gives 1, so there is no mark yet;
    // the second gives 2 and sets repeatedChange_, which makes the summary put '+' on the rates
    // that differ.
    ++rateChangeCount_;
    repeatedChange_ = rateChangeCount_ >= 2;
    std::memcpy(changeDateLine_.data(), numberLine_.data(), 10);
    if (args_.fullReport) {
      // The date of the change as the device printed it, else the report's own.
      const int index = reportOrdinal_ - args_.firstOrdinal;
      const bool found =
          args_.printerRoad == 1
              ? tools_.FindDailySignature(WorkPath("c:\\RO_PRINER.txt"), index, changeDate_)
              : tools_.FindVatRateChange(WorkPath("C:\\CashChangeFile.txt"), index,
                                         args_.layoutVariant, changeDate_);
      // If the lookup fails, the date from the number line stays in place.
      if (found) std::memcpy(changeDateLine_.data(), changeDate_, 10);
      PrintTemplate(changeDateLine_, 10);
      PrintRateLines();
    }
  }
  // Per-report flags. They are reset whether or not a change was printed.
  for (int x = 0; x < kRates; ++x) {
    rateChanged_[x] = false;
    ratePresent_[x] = false;
  }
}

// --- Lines of a daily report ------------------------------------------------

void PeriodReportRun::PrintDetailLines() {
  auto counted = [this](char* line41) {
    PrintLine(line41);
    ++itemCounter_;
  };
  // The copy opening line is printed but not counted.
  if (copyOpeningFound_) PrintLine(copyOpeningLine_.data());
  // Blanks columns 33 and 34 of the stored number line before it is printed and counted.
  numberLine_[33] = ' ';
  numberLine_[34] = ' ';
  counted(numberLine_.data());
  // The two sales texts count as two items; the no-sales text counts as one. Only parts that end
  // in a CR within the span are printed.
  if (salesMarker_) {
    AddCapturedText(salesStart_.data(), 38);
    AddCapturedText(salesEnd_.data(), 38);
    itemCounter_ += 2;
  } else {
    AddCapturedText(noSales_.data(), 15);
    ++itemCounter_;
  }
  // The order is sales, then exempt, then VAT. Within each family, the receipt form comes before
  // the invoice form, and the letters run A to G.
  for (Item(*family)[kRates] : {sales_, exempt_, vat_}) {
    for (int form = 0; form < 2; ++form) {
      for (int x = 0; x < kRates; ++x) {
        if (family[form][x].found) counted(family[form][x].line.data());
      }
    }
  }
  if (totalVat_.found) counted(totalVat_.line.data());
  if (totalDue_.found) counted(totalDue_.line.data());
  PrintDashLine();
  if (ramResetFound_) {
    // The loop runs at least once even with no records, so the first slot prints. An empty slot
    // prints as empty lines.
    for (int r = 0; r == 0 || r < ramRecordCount_; ++r) {
      // Each 84-byte record holds two 42-byte lines. PrintLine writes a CR into byte 40 of each
      // half.
      char* record = &ramRecords_[static_cast<std::size_t>(r) * kRamRecordSize];
      PrintLine(record);
      PrintLine(record + 42);
      PrintDashLine();
      itemCounter_ += 2;
    }
  }
  // Cleared after every report, whether or not a RAM reset was found.
  ramRecordCount_ = 0;
  ramRecords_.fill('\0');
  counted(ramTotalLine_.data());
  PrintDashLine();
  ramTotalLine_.fill('\0');
  if (databaseChanges_.found) {
    counted(databaseChanges_.line.data());
    PrintDashLine();
  }
  if (cancelled_.found) counted(cancelled_.line.data());
  if (cancelledNext_.found) {
    counted(cancelledNext_.line.data());
    PrintDashLine();
  }
  if (receipts_.found) {
    counted(receipts_.line.data());
    PrintDashLine();
  }
  if (invoices_.found) {
    counted(invoices_.line.data());
    PrintDashLine();
  }
  // Kept to six digits at columns 34 to 39. For example, 37 prints as "000037". The count also
  // includes rate lines printed before the details of this report, because it is reset only here.
  char count[16];
  std::snprintf(count, sizeof count, "%06d", itemCounter_ % 1000000);
  std::memcpy(&itemCountLine_[34], count, 6);
  PrintTemplate(itemCountLine_, 40);
  itemCounter_ = 0;
  PrintDashLine();
  // Every rate's tax sum line is printed whatever its presence, and none of them count as items.
  for (int x = 0; x < kRates; ++x) PrintLine(taxSumLine_[kReceipt][x].data());
  if (args_.reportKind == 4 && invoiceDataInReport_) {
    for (int x = 0; x < kRates; ++x) PrintLine(taxSumLine_[kInvoice][x].data());
  }
  PrintLine(amountDueLine_.data());
  PrintDashLine();
  PrintLine(tailLine_.data());
  PrintLine(verificationLine_.data());
  AddCapturedText(verificationText1_.data(), 32);
  AddCapturedText(verificationText2_.data(), 41);
  PrintDashLine();
}

// --- Section summaries ------------------------------------------------------

void PeriodReportRun::ChangeCurrency() {
  // Printer road 1 looks the report up in the currency file; otherwise it looks up the activation
  // date in the change file. Both use the 40 columns of the number line. Bytes 1 to 10 of the
  // result fill the date columns 30 to 39, and bytes 12 to 16 fill the time columns 35 to 39.
  const std::string change =
      args_.printerRoad == 1
          ? tools_.FindCurrencyForReport(WorkPath("C:\\RO_Waluty.txt"),
                                         std::string_view(numberLine_.data(), 40))
          : tools_.FindActivationDate(WorkPath("C:\\CashChangeFile.txt"),
                                      std::string_view(numberLine_.data(), 40));
  // A change the work file does not list shows blanks for its date and time.
  for (int k = 0; k < 10; ++k) {
    const char c = change[static_cast<std::size_t>(1 + k)];
    changeTitleLine_[static_cast<std::size_t>(30 + k)] = c == '\xFF' ? ' ' : c;
  }
  for (int k = 0; k < 5; ++k) {
    const char c = change[static_cast<std::size_t>(12 + k)];
    changeTimeLine_[static_cast<std::size_t>(35 + k)] = c == '\xFF' ? ' ' : c;
  }
  // Keeps the closed section's last presence flags so the new section's rate table can reprint
  // those rates.
  for (int x = 0; x < kRates; ++x) presentBeforeChange_[x] = ratePresentInLast_[x];
  if (args_.fullReport) {
    PrintTemplate(changeTitleLine_, 40);
    PrintTemplate(changeTimeLine_, 40);
    AddCapturedText(currencyLine_.data(), 41);
    PrintDashLine();
  }
  // The closed section is summed up before any state is cleared. Clearing lastReport_ then lets
  // the run go on with the new section. The current report is then scanned from a clean state and
  // treated as the first of its section.
  PrintSectionSummary(true);
  currencyChanged_ = false;
  lastReport_ = false;
  firstReport_ = true;
  afterCurrencyChange_ = true;
  ClearSectionState();
  ClearReportState();
}

// Also drops the snapshots, so the next heading takes new ones.
void PeriodReportRun::ClearSectionState() {
  std::fill(std::begin(totals_), std::end(totals_), 0.0);
  for (int x = 0; x < kRates; ++x) {
    percentageSeen_[x] = false;
    nonZeroSeen_[x] = false;
    exemptSeen_[kReceipt][x] = false;
    exemptSeen_[kInvoice][x] = false;
    differsFromSnapshot_[x] = false;
    snapshot_[x].fill('\0');
    snapshotPresent_[x] = false;
  }
  repeatedChange_ = false;
  rateChangeCount_ = 0;
  invoiceDataInSection_ = false;
}

void PeriodReportRun::PrintSummary() {
  PrintSectionSummary(false);
  ClearSectionState();
}

void PeriodReportRun::PrintSectionSummary(bool atCurrencyChange) {
  const bool full = args_.fullReport != 0;
  // Invoice rows appear only for report kind 4, and only when the section had invoice lines.
  const bool invoices = args_.reportKind == 4 && invoiceDataInSection_;
  RestoreSummaryTemplates();
  for (int form = 0; form < 2; ++form) {
    for (int x = 0; x < kRates; ++x) {
      // Form 1 reads the invoice totals. For example, form 1 and rate C read totals_[7 + 2] =
      // totals_[9].
      PlaceNumber(salesTemplate_[form][x], totals_[(form ? kSalesFv : kSales) + x], true);
      PlaceNumber(vatTemplate_[form][x], totals_[(form ? kVatFv : kVat) + x], true);
    }
  }
  PlaceNumber(exemptTemplate_[kReceipt], totals_[kExempt], true);
  PlaceNumber(exemptTemplate_[kInvoice], totals_[kExemptFv], true);
  for (auto [line, total] :
       {std::pair{&totalVatTemplate_, kTotalVat}, std::pair{&totalDueTemplate_, kTotalDue}}) {
    // When the total is zero or negative, "0,00" is written at columns 36 to 39 instead of a
    // placed number.
    if (totals_[total] > 0) {
      PlaceNumber(*line, totals_[total], true);
    } else {
      std::memcpy(&(*line)[36], "0,00", 4);
    }
  }
  PlaceNumber(cancelledAmountTemplate_, totals_[kCancelledAmount], true);
  // These counters are placed as plain numbers and only when positive; the database-change count
  // is always placed.
  if (totals_[kRamResets] > 0) PlaceNumber(ramTemplate_, totals_[kRamResets], false);
  PlaceNumber(databaseTemplate_, totals_[kDatabaseChanges], false);
  if (totals_[kReceipts] > 0) PlaceNumber(receiptsTemplate_, totals_[kReceipts], false);
  if (totals_[kCancelled] > 0) PlaceNumber(cancelledTemplate_, totals_[kCancelled], false);
  if (totals_[kInvoices] > 0) PlaceNumber(invoicesTemplate_, totals_[kInvoices], false);

  if (full) {
    AddReportLine(" ");
    PrintTemplate(summaryTitle_, 23);
    PrintTemplate(periodTitle_, 27);
  } else {
    AddReportLine("            # niefiskalny #             ");
    AddReportLine(
        "   NIEFISKALNE PODSUMOWANIE SPRZEDA\xAF"
        "Y   ");
    PrintDashLine();
  }
  AddReportLine(PeriodLine().c_str());
  AddReportLine(NumberLine().c_str());
  if (atCurrencyChange) {
    // The closed section's summary names its own currency; the line then
    // names the new one again.
    std::memcpy(&currencyLine_[37], sectionCurrency_.data(), 3);
    AddCapturedText(currencyLine_.data(), 41);
    sectionCurrency_ = reportCurrency_;
    std::memcpy(&currencyLine_[37], reportCurrency_.data(), 3);
  } else {
    AddCapturedText(currencyLine_.data(), 41);
  }
  AddReportLine(" ");
  if (!full) PrintDashLine();
  for (int x = 0; x < kRates; ++x) {
    // A rate's row prints when its total is positive or when percentageSeen_ is set for the rate.
    if (totals_[kSales + x] > 0 || percentageSeen_[x])
      PrintTemplate(salesTemplate_[kReceipt][x], 40);
  }
  if (invoices) {
    for (int x = 0; x < kRates; ++x) {
      if (totals_[kSalesFv + x] > 0 || percentageSeen_[x]) {
        PrintTemplate(salesTemplate_[kInvoice][x], 40);
      }
    }
  }
  for (int form = 0; form < (invoices ? 2 : 1); ++form) {
    Line& line = exemptTemplate_[form];
    // The letters are joined by commas. For example, receipts exempt in A and C give "A,C" at
    // columns 12 to 14, and invoices exempt in B give "BFV" at columns 10 to 12. These letters are
    // written into the template itself.
    std::size_t column = form == kReceipt ? 12 : 10;
    bool any = false;
    for (int x = 0; x < kRates; ++x) {
      if (!exemptSeen_[form][x]) continue;
      if (any) line[column++] = ',';
      line[column++] = kLetters[x];
      any = true;
    }
    if (any && form == kInvoice) {
      line[column++] = 'F';
      line[column++] = 'V';
    }
    if (any) PrintTemplate(line, 40);
  }
  const bool mark = repeatedChange_;
  for (int x = 0; x < kRates; ++x) {
    if (totals_[kVat + x] > 0 || nonZeroSeen_[x]) {
      // The '+' mark needs at least two rate changes in the section and a rate that differs from
      // its snapshot.
      if (mark && differsFromSnapshot_[x]) vatTemplate_[kReceipt][x][11] = '+';
      PrintTemplate(vatTemplate_[kReceipt][x], 40);
    }
  }
  if (invoices) {
    for (int x = 0; x < kRates; ++x) {
      if (totals_[kVatFv + x] > 0 || nonZeroSeen_[x]) {
        if (mark && differsFromSnapshot_[x]) vatTemplate_[kInvoice][x][13] = '+';
        PrintTemplate(vatTemplate_[kInvoice][x], 40);
      }
    }
  }
  PrintTemplate(totalVatTemplate_, 40);
  PrintTemplate(totalDueTemplate_, 40);
  PrintTemplate(ramTemplate_, 40);
  PrintTemplate(databaseTemplate_, 40);
  PrintTemplate(receiptsTemplate_, 40);
  PrintTemplate(cancelledTemplate_, 40);
  PrintTemplate(cancelledAmountTemplate_, 40);
  if (invoices) PrintTemplate(invoicesTemplate_, 40);
  // Adds a warning line when the caller's RAM reset count is above 9.
  if (args_.ramResetCount > 9) {
    PrintDashLine();
    AddReportLine("   PRZEKROCZONO LIMIT ZEROWA\xD1 RAM!!!  ");
  }
  PrintDashLine();
  AddReportLine(full ? " " : "            # niefiskalny #             ");
  const platform::LocalTime now = platform::Clock::Now();
  char footer[48];
  // The current local time, kept to two digits each for hours and minutes.
  std::snprintf(footer, sizeof footer, "       KOLVAR - Program TAKRO307   %02d:%02d",
                now.hour % 100, now.minute % 100);
  AddReportLine(footer);
  if (!full) {
    // The sales summary keeps the tail's digits, punctuation below ':' and
    // bytes from 128 up; the rest become blanks (for the rest of the run).
    for (char& c : tailText_) {
      const auto u = static_cast<unsigned char>(c);
      if (u >= 58 && u <= 127) c = ' ';
    }
  }
  // Only tail text ended by a CR within 28 bytes is printed.
  AddCapturedText(tailText_.data(), 28);
  AddReportLine(" ");
  AddReportLine(" ");
}

}  // namespace period_report
