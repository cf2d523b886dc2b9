// AnalizeClass: loading every daily report of the source and printing the
// period report over a date range.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "device/Charbuf.h"
#include "device/Formprint.h"
#include "device/Helpers.h"
#include "journal/Analize.h"
#include "journal/Analizekeys.h"
#include "platform/Clock.h"

namespace {

using namespace analizekeys;

// Index l of a rate slot maps to letter kLetters[l], so slots 0..6 print as A..G and the same
// letter is used for the FV slot kFvOffset + l.
constexpr const char kLetters[] = "ABCDEFG";

// Note texts stored by StoreMessage: this one when AddRecord returns 3, the next when it returns
// 4, and kUnreadable when ParseDailyReport fails.
constexpr const char16_t kSkipped[] = u"Pomini\u0119to Raport.";
constexpr const char16_t kReplaced[] = u"Zast\u0105piono Raport.";
constexpr const char16_t kUnreadable[] = u"Nie mo\u017Cna wczyta\u0107 RD";

// Packs a date into one integer that orders like the date: 2026, 11, 2 gives 20261102. PeriodKey
// builds the same form, so the two compare directly.
int DateKey(const std::uint16_t* d) { return d[0] * 10000 + d[1] * 100 + d[2]; }

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 128-byte buffer; vsnprintf cuts longer output to 127 characters, which is enough
// for the 40-column lines built here.
std::string Printf(const char* format, ...) {
  char buf[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// Year, month and day of a period text ("2026 11 2"); 0 when it is no date
// of the years the devices keep.
int PeriodKey(const std::string& text) {
  // An empty period text means no bound: FirstRecordFrom then starts at record 0 and LastRecordTo
  // runs to the last record.
  if (text.empty()) return 0;
  iBuffer b(text.c_str());
  const std::int64_t year = b.NextInt();
  const std::int64_t month = b.NextInt();
  const std::int64_t day = b.NextInt();
  // A zero or out-of-range field rejects the whole text. "2026 11 2" passes and gives 20261102;
  // "1999 11 2" gives 0.
  if (day == 0 || day > 31 || month == 0 || month > 12 || year < 2000 || year > 2049) return 0;
  return static_cast<int>(year * 10000 + month * 100 + day);
}

}  // namespace

// ---- Output ----------------------------------------------------------------------

void AnalizeClass::OutputLine(const char* text) {
  // A null text still counts as an empty line, so the counters and the file stay in step with the
  // lines shown.
  if (text == nullptr) text = "";
  // While screenOutput_ is false (daily details going to a file), rows are not shown and only the
  // progress bar moves; the file still gets every line.
  if (screenOutput_) {
    if (list_ != nullptr) list_->Add(text);
    if (sink_ != nullptr) sink_->AddRow(text, true);
  } else if (sink_ != nullptr) {
    sink_->StepProgress();
  }
  // The counted length leaves out the CRLF written to the file.
  const auto length = static_cast<std::int32_t>(std::strlen(text));
  // job_ must not be null here; BuildPeriodReport points it at ownJob_ before any output.
  job_->charCount += length;
  job_->widestLine = std::max(job_->widestLine, length);
  if (file_ != nullptr) {
    std::fwrite(text, 1, static_cast<std::size_t>(length), file_);
    std::fwrite("\r\n", 1, 2, file_);
  }
  // Counts every output line; PrintDailyRecord resets it per day and prints it as the positions
  // count.
  ++printedLines_;
}

// Clearing after output leaves the work line empty for the next FormPrint call.
void AnalizeClass::EmitLine() {
  OutputLine(workLine_.Data());
  workLine_.Clear();
}

void AnalizeClass::EmitSeparator() { OutputLine("----------------------------------------"); }

void AnalizeClass::Justified(const char* left, const char* right) {
  FormPrint(&workLine_).AddJustified(left, right);
  EmitLine();
}

void AnalizeClass::LabelAmount(const char* label, std::int64_t amount) {
  FormPrint(&workLine_).AddLabelAmount(label, amount);
  EmitLine();
}

void AnalizeClass::Centred(const char* text) {
  FormPrint(&workLine_).AddCentred(text);
  EmitLine();
}

// Can be called with no file open; the pointer is reset so later calls do nothing.
void AnalizeClass::CloseFile() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

// ---- Loading ---------------------------------------------------------------------

int AnalizeClass::BuildPeriodReport() {
  // Without a caller's job, the internal default record is used, so later job_ accesses have a
  // target.
  if (job_ == nullptr) job_ = &ownJob_;
  screenOutput_ = true;
  invoicesPresent_ = 0;
  // Zeroing the whole table makes every slot past recordCount_ an all-zero record; the empty-range
  // case prints one of them.
  std::memset(records_->data(), 0, sizeof(DailyReportRecord) * kMaxRecords);
  lineIndex_ = 0;
  recordCount_ = 0;
  ramResets_ = {};
  ramResetCount_ = 0;
  ramResetTotal_ = 0;
  messages_ = {};
  messageCount_ = 0;
  unreadableCount_ = 0;
  firstUnreadable_ = 0;
  workLine_.Clear();
  CloseFile();
  if (job_->toFile) {
    CreateDirectoryTree(job_->outputDirectory);
    // Append mode keeps earlier reports in the file; binary mode keeps the hand-written CRLF
    // endings as they are.
    file_ = std::fopen((job_->outputDirectory + job_->outputName).c_str(), "ab");
  }

  // Loading goes on while source lines remain or the work line still holds a line read but not yet
  // parsed.
  while (lineIndex_ < lineCount_ || !workLine_.Empty()) {
    const int before = lineIndex_;
    if (!ParseDailyReport()) {
      // Unreadable reports are counted apart from the notes, so that skipped
      // and replaced notes never end a load.
      if (unreadableCount_ >= kMaxMessages) {
        CloseFile();
        return firstUnreadable_ > 0 ? -firstUnreadable_ : -1;
      }
      // Only the first failure records its number. Failures one to five are noted; on the sixth
      // the count is already 5 and loading stops at the check above.
      if (unreadableCount_++ == 0) firstUnreadable_ = current_.reportNumber;
      StoreMessage(current_.reportNumber, current_.printoutNumber, kUnreadable);
      // The rest of the broken report is passed, so that it counts once; a
      // line that no parse gets past is passed too.
      SkipBrokenReport();
      // If the skip did not move past any line, one line is consumed here so the loop cannot
      // repeat on the same line forever.
      if (lineIndex_ == before) NextLine();
      continue;
    }
    const int added = AddRecord(current_);
    if (added < 0) return added;
    if (added == 3) StoreMessage(current_.reportNumber, current_.printoutNumber, kSkipped);
    if (added == 4) StoreMessage(current_.reportNumber, current_.printoutNumber, kReplaced);
  }

  // A load-only run stops after the table is filled; nothing is printed.
  if (!job_->buildPeriodReport) {
    CloseFile();
    return 1;
  }

  screenOutput_ = true;
  if (list_ != nullptr) list_->Clear();
  if (sink_ != nullptr) sink_->ClearWindow();
  // The character count and widest line are measured over the printed report only, not over the
  // load.
  job_->charCount = 0;
  job_->widestLine = 0;
  workLine_.Clear();

  // Example: records dated 1, 5 and 9 November, from 6 Nov and to 4 Nov. first is 2 and last is 0.
  // Because end < first, end becomes 2, so only the 9 November record is printed.
  const int first = FirstRecordFrom();
  const int last = LastRecordTo();
  // Empty when every record is after the period end, or none is on or after its start.
  bool empty = last == kNoRecord || first >= recordCount_;
  int end = last == kToLastRecord ? recordCount_ - 1 : last;
  if (!empty && end < first) end = first;
  lastRecordIndex_ = end;
  if (recordCount_ > 0) {
    if (!empty) {
      PrintRange(first, end);
    } else if (recordCount_ < kMaxRecords) {
      // No record in the range: the section of the empty record after the
      // last one, with zero amounts and dates. A full table has none.
      PrintRange(recordCount_, recordCount_);
    }
  }
  // Flushes any text left on the work line; when it is empty, this writes one empty line.
  EmitLine();
  CloseFile();
  return 1;
}

// ---- The range and the sums ------------------------------------------------------

int AnalizeClass::FirstRecordFrom() {
  // Scans in table order and returns the first record dated on or after the start, or recordCount_
  // when all are earlier.
  const int key = PeriodKey(job_->periodFrom);
  if (key == 0) return 0;
  for (int i = 0; i < recordCount_; ++i)
    if (DateKey(Record(i).dateTime) >= key) return i;
  return recordCount_;
}

int AnalizeClass::LastRecordTo() {
  const int key = PeriodKey(job_->periodTo);
  if (key == 0) return kToLastRecord;
  for (int i = recordCount_ - 1; i >= 0; --i)
    if (DateKey(Record(i).dateTime) <= key) return i;
  return kNoRecord;
}

// Extends the run while the next record has the same currency field, comparing all of its 5 bytes.
// Example: PLN, PLN, EUR from index 0 gives 1.
int AnalizeClass::EndOfCurrencyRun(int first) const {
  int j = first;
  while (j + 1 < recordCount_ && std::strncmp(Record(j + 1).currency, Record(first).currency,
                                              sizeof Record(first).currency) == 0)
    ++j;
  return j;
}

void AnalizeClass::SumRange(int first, int last) {
  bool exempt[7] = {};
  // A single record is copied whole, header fields included; a longer range starts from zero and
  // adds up the amounts.
  if (first == last) {
    current_ = Record(first);
    for (int l = 0; l < 7; ++l) exempt[l] = current_.rates[l] == kRateExempt;
  } else {
    std::memset(&current_, 0, sizeof current_);
    for (int i = first; i <= last; ++i) {
      const DailyReportRecord& r = Record(i);
      for (int k = 0; k < kAmountSlots; ++k) {
        current_.sales[k] += r.sales[k];
        current_.tax[k] += r.tax[k];
      }
      current_.totalTax += r.totalTax;
      current_.totalDue += r.totalDue;
      current_.receipts += r.receipts;
      current_.invoiceCount += r.invoiceCount;
      current_.cancelledReceipts += r.cancelledReceipts;
      current_.cancelledAmount += r.cancelledAmount;
      // With daily report kind 2 the change counts are added; otherwise each day with any change
      // adds 1.
      if (job_->lastDailyReportKind == 2)
        current_.goodsBaseChanges += r.goodsBaseChanges;
      else if (r.goodsBaseChanges > 0)
        current_.goodsBaseChanges += 1;
      for (int l = 0; l < 7; ++l)
        if (r.rates[l] == kRateExempt) exempt[l] = true;
    }
    // Running totals are cumulative, so the range value is last minus first. Example: 500 at the
    // first record and 800 at the last give 300.
    for (int k = 0; k < kAmountSlots; ++k)
      current_.running[k] = Record(last).running[k] - Record(first).running[k];
    current_.runningDue = Record(last).runningDue - Record(first).runningDue;
  }
  // Lists the letters of exempt rates after the label. B and D exempt give "SP. ZW. PTU B,D,";
  // only G gets no comma.
  exemptLabel_ = "SP. ZW. PTU ";
  for (int l = 0; l < 7; ++l) {
    if (!exempt[l]) continue;
    exemptLabel_.AppendChar(kLetters[l]);
    if (l < 6) exemptLabel_.AppendChar(',');
  }
}

// A rate is marked '+' when, inside the range, it is lower than a higher value seen earlier for
// the same letter. Example: A at 2300 then 800 marks A. Absent rates are skipped.
void AnalizeClass::MarkRateChanges(int first, int last) {
  for (int l = 0; l < 7; ++l) {
    rateMarks_[l] = ' ';
    bool seen = false;
    std::int64_t highest = 0;
    for (int i = first; i <= last; ++i) {
      const std::int64_t rate = Record(i).rates[l];
      if (rate == kRateAbsent) continue;
      if (seen && rate < highest) rateMarks_[l] = '+';
      highest = seen ? std::max(highest, rate) : rate;
      seen = true;
    }
  }
}

bool AnalizeClass::RatesDiffer(int a, int b) const {
  // A negative b means there is no previous record, so the first day never counts as a change.
  if (b < 0) return false;
  for (int l = 0; l < 7; ++l)
    if (Record(a).rates[l] != Record(b).rates[l]) return true;
  return false;
}

// ---- Printing --------------------------------------------------------------------

void AnalizeClass::PrintRange(int first, int end) {
  // Each pass prints one currency run, clipped to end: a header, the daily details, then the
  // summed section taken from current_.
  int index = first;
  while (true) {
    const int runEnd = std::min(EndOfCurrencyRun(index), end);
    SumRange(index, runEnd);
    MarkRateChanges(index, runEnd);
    const DailyReportRecord& f = Record(index);
    const DailyReportRecord& l = Record(runEnd);

    // The header lines come from the last loaded record, not from the range.
    PrintHeaderLines(Record(recordCount_ - 1));
    Centred(f.nipLine);
    const platform::LocalTime now = platform::Clock::Now();
    Justified(Printf("%04d%c%02d%c%02d", now.year, '-', now.month, '-', now.day).c_str(),
              Printf("%02d:%02d:%02d", now.hour, now.minute, now.second).c_str());
    // The copy-closing block appears only when a signature of more than one character is in the
    // job.
    if (job_->closingSignature.size() > 1) {
      const auto& c = job_->closingDateTime;
      OutputLine(
          "DATA I GODZINA PRZEJ\x8C"
          "CIA W STAN");
      Justified("TYLKO DO ODCZYTU:",
                Printf("%04d-%02d-%02d %02d:%02d", c[0], c[1], c[2], c[3], c[4]).c_str());
      OutputLine(
          "SYGNATURA ZAMKNI\xCA"
          "CIA KOPII:");
      OutputLine(job_->closingSignature.c_str());
      Justified(
          "ZAMKNI\xCA"
          "CIE KOPII ELEKTRONICZ. NR:",
          job_->copyNumber.c_str());
    }
    Centred("FISKALNY");
    Centred("RAPORT OKRESOWY");
    Centred(("z Kopii Elektronicznej: " + job_->copyNumber).c_str());
    EmitSeparator();
    const std::string from = FormatDate(f.dateTime);
    const std::string to = FormatDate(l.dateTime);
    OutputLine(("Za okres od: " + from + " do: " + to).c_str());
    OutputLine(Printf("Nr. raportu od: %04d do: %04d", f.reportNumber, l.reportNumber).c_str());
    Justified("WALUTA EWIDENCYJNA",
              std::string(f.currency, strnlen(f.currency, sizeof f.currency)).c_str());
    EmitSeparator();

    // The daily details go only to the file when there is one.
    if (job_->toFile) screenOutput_ = false;
    // Passing -1 for the run's first day makes its rates print in full.
    for (int i = index; i <= runEnd; ++i) PrintDailyRecord(i, i == index ? -1 : i - 1);
    OutputLine("");
    screenOutput_ = true;

    // The period part from the sums.
    const DailyReportRecord& s = current_;
    Centred(
        "\xA3\xA5"
        "CZNY");
    PrintPeriodHeader(f, l);
    // Only positive sums get a sales line; the exempt line below is printed even when it is zero.
    for (int k = 0; k < 7; ++k)
      if (s.sales[k] > 0)
        LabelAmount(Printf("SPRZED. OPODATK. PTU %c", kLetters[k]).c_str(), s.sales[k]);
    if (invoicesPresent_)
      for (int k = 0; k < 7; ++k)
        if (s.sales[kFvOffset + k] > 0)
          LabelAmount(Printf("SPRZED. OPODATK. PTU %cFV", kLetters[k]).c_str(),
                      s.sales[kFvOffset + k]);
    LabelAmount(exemptLabel_.Data(), s.sales[kExemptSlot]);
    if (invoicesPresent_)
      LabelAmount((std::string(exemptLabel_.Data()) + "FV").c_str(), s.sales[kExemptFvSlot]);
    // The total tax line appears only when more than one tax line was printed.
    int taxLines = 0;
    for (int k = 0; k < 7; ++k) {
      // A '+' mark forces the tax line even at zero and is printed after the letter.
      if (s.tax[k] > 0 || rateMarks_[k] == '+') {
        LabelAmount(Printf("KWOTA PTU %c%c", kLetters[k], rateMarks_[k]).c_str(), s.tax[k]);
        ++taxLines;
      }
    }
    if (invoicesPresent_) {
      for (int k = 0; k < 7; ++k) {
        if (s.tax[kFvOffset + k] > 0 || rateMarks_[k] == '+') {
          LabelAmount(Printf("KWOTA PTU %cFV%c", kLetters[k], rateMarks_[k]).c_str(),
                      s.tax[kFvOffset + k]);
          ++taxLines;
        }
      }
    }
    if (taxLines > 1) LabelAmount(kTotalTax, s.totalTax);
    LabelAmount(kTotalDue, s.totalDue);
    PrintGoodsBaseChanges(s);
    PrintReceiptCounters(s);
    if (invoicesPresent_) PrintInvoiceCount(s);
    // ramResetTotal_ covers the whole load, not just this run.
    if (ramResetTotal_ > 0) {
      EmitSeparator();
      Justified("ZEROWANIA RAM", Printf("%d", ramResetTotal_).c_str());
      if (ramResetTotal_ > 9) Centred("PRZEKROCZONO LIMIT ZEROWA\xD1 RAM!!!");
    }
    EmitSeparator();
    OutputLine("");
    Centred(f.lineAfterSignature);
    OutputLine("");
    Centred("KOLVAR - Program TAKRO");
    OutputLine("");

    // Example: run 0..1 with end 3 moves index to 2 and prints a separator. The loop stops once a
    // run reaches end or the last record; the empty-range call at recordCount_ stops after one
    // pass.
    index = runEnd + 1;
    if (index < end) EmitSeparator();
    if (runEnd >= recordCount_ - 1 || runEnd >= end) break;
  }
}

void AnalizeClass::PrintDailyRecord(int index, int previous) {
  // printedLines_ restarts so the positions line counts the lines printed for this day.
  printedLines_ = 0;
  const DailyReportRecord& r = Record(index);
  // Rates print for the first day and again, after the date, whenever they differ from the
  // previous day's.
  if (previous == -1) {
    PrintRates(r);
  } else if (RatesDiffer(index, previous)) {
    OutputLine(FormatDate(r.dateTime));
    PrintRates(r);
  }
  // The copy-opening field need not end in a terminator, so its length is taken with strnlen.
  if (r.copyOpened)
    OutputLine(std::string(r.copyOpeningText, strnlen(r.copyOpeningText, sizeof r.copyOpeningText))
                   .c_str());
  const std::string date = FormatDate(r.dateTime);
  Justified(date.c_str(), Printf("%04d", r.reportNumber).c_str());
  PrintSales(r);
  PrintTaxAmounts(r);
  LabelAmount(kTotalDue, r.totalDue);
  EmitSeparator();
  PrintRamZeroings(r);
  PrintGoodsBaseChanges(r);
  PrintReceiptCounters(r);
  if (invoicesPresent_) PrintInvoiceCount(r);
  EmitSeparator();
  PrintTotals(r);
  Justified(kPositions, Printf("%06d", printedLines_).c_str());
  EmitSeparator();
  OutputLine(r.signature);
  // verificationState 1 prints the passed text, -1 the failed one, and any other value the
  // not-verified one.
  if (r.verificationState == 1)
    OutputLine("WERYFIKACJA KOPII ELEKTRONICZ.: POPRAWNA");
  else if (r.verificationState == -1)
    OutputLine(
        "WERYFIKACJA KOPII ELEKTRONICZ.:     B\xA3\xA5"
        "D");
  else
    OutputLine("WERYFIKACJA KOPII ELEKTRONICZ.:     BRAK");
  EmitSeparator();
}

void AnalizeClass::PrintRates(const DailyReportRecord& r) {
  for (int l = 0; l < 7; ++l) {
    // Exempt rates print a label; rates of 0 or more print as whole percent (2300 gives "23 %");
    // absent rates print nothing.
    if (r.rates[l] == kRateExempt)
      Justified(Printf("%c", kLetters[l]).c_str(), "SP. ZW. PTU   ");
    else if (r.rates[l] >= 0)
      Justified(Printf("PTU %c", kLetters[l]).c_str(),
                Printf("%lld %%   ", static_cast<long long>(r.rates[l] / 100)).c_str());
  }
  EmitSeparator();
}

void AnalizeClass::PrintSales(const DailyReportRecord& r) {
  // The FV pass runs only when invoices were found during the load.
  for (int part = 0; part < (invoicesPresent_ ? 2 : 1); ++part) {
    for (int l = 0; l < 7; ++l) {
      const std::int64_t amount = r.sales[part * kFvOffset + l];
      // Exempt rates are printed after this loop from the shared exempt slots; an absent rate
      // prints only when its amount is positive.
      if (r.rates[l] == kRateExempt) continue;
      if (amount <= 0 && r.rates[l] == kRateAbsent) continue;
      LabelAmount(
          Printf(part ? "SPRZED. OPODATK. PTU %cFV" : "SPRZED. OPODATK. PTU %c", kLetters[l])
              .c_str(),
          amount);
    }
  }
  // Every exempt letter prints the same shared exempt amount, so two exempt letters show it twice.
  for (int l = 0; l < 7; ++l) {
    if (r.rates[l] != kRateExempt) continue;
    LabelAmount(Printf("SPRZEDA\xAF ZWOLN.  PTU %c", kLetters[l]).c_str(), r.sales[kExemptSlot]);
    if (invoicesPresent_)
      LabelAmount(Printf("SPRZEDA\xAF ZWOLN.  PTU %cFV", kLetters[l]).c_str(),
                  r.sales[kExemptFvSlot]);
  }
}

void AnalizeClass::PrintTaxAmounts(const DailyReportRecord& r) {
  int lines = 0;
  for (int part = 0; part < (invoicesPresent_ ? 2 : 1); ++part) {
    for (int l = 0; l < 7; ++l) {
      const std::int64_t amount = r.tax[part * kFvOffset + l];
      // A rate that is present prints even at zero; an absent or exempt one prints only when its
      // amount is positive.
      if (amount <= 0 && (r.rates[l] == kRateAbsent || r.rates[l] == kRateExempt)) continue;
      LabelAmount(Printf(part ? "KWOTA PTU %cFV" : "KWOTA PTU %c", kLetters[l]).c_str(), amount);
      ++lines;
    }
  }
  if (lines >= 2) LabelAmount(kTotalTax, r.totalTax);
}

void AnalizeClass::PrintRamZeroings(const DailyReportRecord& r) {
  bool any = false;
  for (int i = 0; i < ramResetCount_; ++i) {
    const RamResetEntry& e = ramResets_[static_cast<std::size_t>(i)];
    // RAM resets are matched to the day by report number; the mark shows '*' and kind is 'W' or
    // 'Z'.
    if (e.reportNumber != r.reportNumber) continue;
    const std::string date = FormatDate(e.dateTime);
    Justified(Printf("ZEROWANIE RAM %c %c", e.marked ? '*' : ' ', e.kind).c_str(), date.c_str());
    const std::string time = FormatTime(e.dateTime);
    Justified(Printf("Nr %04lld", static_cast<long long>(e.number)).c_str(), time.c_str());
    EmitSeparator();
    any = true;
  }
  if (any) EmitSeparator();
}

void AnalizeClass::PrintGoodsBaseChanges(const DailyReportRecord& r) {
  // A day without changes prints no line and no separator.
  if (r.goodsBaseChanges <= 0) return;
  Justified("WYKONANO ZMIANY W BAZIE TOWAROWEJ",
            Printf("%06lld", static_cast<long long>(r.goodsBaseChanges)).c_str());
  EmitSeparator();
}

void AnalizeClass::PrintReceiptCounters(const DailyReportRecord& r) {
  Justified(kReceipts, Printf("%06lld", static_cast<long long>(r.receipts)).c_str());
  // The cancelled-receipt lines appear only when there was at least one cancellation.
  if (r.cancelledReceipts > 0) {
    Justified("ANULOWANE PARAGONY",
              Printf("%06lld", static_cast<long long>(r.cancelledReceipts)).c_str());
    LabelAmount("KW.ANUL. PARAGON\xD3W", r.cancelledAmount);
  }
}

void AnalizeClass::PrintInvoiceCount(const DailyReportRecord& r) {
  Justified(kInvoices, Printf("%06lld", static_cast<long long>(r.invoiceCount)).c_str());
}

void AnalizeClass::PrintTotals(const DailyReportRecord& r) {
  // Running totals print for all seven letters (and FV letters), even when zero.
  for (int part = 0; part < (invoicesPresent_ ? 2 : 1); ++part)
    for (int l = 0; l < 7; ++l)
      LabelAmount(Printf(part ? "SUMA KWOT PTU %cFV" : "SUMA KWOT PTU %c", kLetters[l]).c_str(),
                  r.running[part * kFvOffset + l]);
  LabelAmount(kRunningDue, r.runningDue);
  EmitSeparator();
}

void AnalizeClass::PrintHeaderLines(const DailyReportRecord& r) {
  // Clamping keeps a damaged count within the 15 header rows.
  const int n = std::clamp(r.headerLineCount, 0, 15);
  for (int i = 0; i < n; ++i) Centred(r.headerLines[i]);
}

void AnalizeClass::PrintPeriodHeader(const DailyReportRecord& first,
                                     const DailyReportRecord& last) {
  Centred("RAPORT OKRESOWY");
  const std::string from = FormatDate(first.dateTime);
  const std::string to = FormatDate(last.dateTime);
  OutputLine(("Za okres od: " + from + " do: " + to).c_str());
  EmitSeparator();
  OutputLine(
      Printf("Nr. raportu od: %04d do: %04d", first.reportNumber, last.reportNumber).c_str());
  Justified("WALUTA EWIDENCYJNA",
            std::string(first.currency, strnlen(first.currency, sizeof first.currency)).c_str());
  OutputLine("");
  OutputLine("");
}
