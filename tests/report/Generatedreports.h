// The generated journal's days in the form the period report reads: each
// day's daily report written out from the day's rates and tallies, and the
// work files that list its currency and rate changes.
#pragma once

#include <string>

#include "tests/fixtures/JournalFixture.h"
#include "tests/report/Dailyreporttext.h"

namespace report_text {

inline DailyReport FromGenerated(const fixtures::GeneratedDay& day) {
  DailyReport r;
  r.number = day.reportNumber;
  r.date = day.date;
  r.currency = day.currency;
  r.rates.clear();
  const fixtures::DayTally& t = day.tally;
  for (int x = 0; x < 7; ++x) {
    const int rate = day.rates[static_cast<std::size_t>(x)];
    if (rate == fixtures::kRateAbsent) continue;
    const char letter = static_cast<char>('A' + x);
    const int percent = rate == fixtures::kRateExempt ? -1 : rate / 100;
    r.rates.push_back({letter, percent, t.sales[static_cast<std::size_t>(x)],
                       t.tax[static_cast<std::size_t>(x)]});
    if (day.withInvoices) {
      r.invoiceRates.push_back({letter, percent, t.salesFv[static_cast<std::size_t>(x)],
                                t.taxFv[static_cast<std::size_t>(x)]});
    }
  }
  r.receipts = t.receipts;
  r.invoices = day.withInvoices ? t.invoices : -1;
  r.cancelled = t.cancelled;
  r.cancelledAmount = t.cancelledAmount;
  r.databaseChanges = t.goodsChanges > 0 ? t.goodsChanges : -1;
  r.ramResets = t.ramResets;
  r.uniqueNumber = "ABC 12345678";
  return r;
}

// The daily reports of days [first, last].
inline std::string GeneratedReports(const fixtures::GeneratedJournal& j, int first, int last) {
  std::string text;
  for (int d = first; d <= last; ++d)
    text += Build(FromGenerated(j.days[static_cast<std::size_t>(d)]));
  return text;
}

// The copy road's change list: the currency change under the number of the
// last report in the old currency, and per daily report of days
// [first, last] its title and, on a day with new rates, the date of the
// change 89 bytes before the end of "Zmiana stawek PTU" (100 bytes in the
// archive's layout, layoutVariant 1).
inline std::string GeneratedChangeList(const fixtures::GeneratedJournal& j, int first, int last,
                                       int layoutVariant) {
  std::string text;
  for (int d = first; d <= last; ++d) {
    const fixtures::GeneratedDay& day = j.days[static_cast<std::size_t>(d)];
    if (d > 0 && day.currency != j.days[static_cast<std::size_t>(d - 1)].currency) {
      text += "Nr " + Four(day.reportNumber - 1) + "\r\nData aktywacji" + std::string(10, ' ') +
              day.date + " 00:00\r\n";
    }
    text += "RAPORT FISKALNY DOBOWY\r\n";
    if (day.rateChange) {
      text += day.date + std::string(layoutVariant == 1 ? 73 : 62, ' ') + "Zmiana stawek PTU\r\n";
    }
  }
  return text;
}

// The printer road's captured text as far as the rate-change look-up reads
// it: each daily report's heading (a dash line and its date) and its
// signature, lines ended by CR CR LF.
inline std::string GeneratedPrinterText(const fixtures::GeneratedJournal& j, int first, int last) {
  std::string text;
  for (int d = first; d <= last; ++d) {
    const fixtures::GeneratedDay& day = j.days[static_cast<std::size_t>(d)];
    text += std::string(40, '-') + "\r\r\n" + day.date + "\r\r\n" + "SHA1 DANYCH DOBOWYCH\r\r\n" +
            day.signature + "\r\r\n";
  }
  return text;
}

}  // namespace report_text
