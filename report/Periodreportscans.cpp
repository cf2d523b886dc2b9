// The scans of one daily report: its VAT-rate lines and markers, the lines it
// keeps for printing, and its amounts and counters turned into numbers.
#include <cstring>

#include "device/Ibuffer.h"
#include "report/Periodreportrun.h"

namespace period_report {
namespace {

const char kLetters[] = "ABCDEFG";

// A value text counts when it has at least two characters, all digits or ','.
double ValueOf(const std::string& text) {
  if (text.size() < 2) return 0.0;
  for (char c : text) {
    if ((c < '0' || c > '9') && c != ',') return 0.0;
  }
  iBuffer b(text.c_str());
  return b.NextDouble();
}

}  // namespace

// Each scan passes over every position of the report; a line field ends up
// with the last occurrence of its keyword.

void PeriodReportRun::ScanRateTable() {
  for (long i = 0; i < length_; ++i) {
    if (Byte(i) != '\n') continue;
    // A rate moving between a percentage and exempt is a change too: the
    // exempt line holds a blank and 'P' where the rate's digits stand.
    auto compare = [&](int x) {
      if (!firstReport_ && (Byte(i + 34) != rateLine_[x][33] || Byte(i + 35) != rateLine_[x][34])) {
        rateChanged_[x] = true;
      }
    };
    for (int x = 0; x < kRates; ++x) {
      if (At(i + 1, "PTU ") && Byte(i + 5) == kLetters[x]) {
        if (!(Byte(i + 35) == '0' && Byte(i + 34) == ' ')) nonZeroSeen_[x] = true;
        compare(x);
        Copy(rateLine_[x].data(), i + 1, 41);
        ratePresent_[x] = true;
        percentageSeen_[x] = true;
      }
    }
    for (int x = 0; x < kRates; ++x) {
      if (Byte(i + 1) == kLetters[x] && At(i + 2, "    ")) {
        compare(x);
        Copy(rateLine_[x].data(), i + 1, 41);
        ratePresent_[x] = true;
      }
    }
  }
  for (int x = 0; x < kRates; ++x) ratePresentInLast_[x] = ratePresent_[x];
}

void PeriodReportRun::ScanMarkers() {
  for (long i = 0; i < length_; ++i) {
    const char fifth = Byte(i + 4);
    if (At(i, "Pocz") && (fifth == '\xB9' || fifth == 'a' || fifth == '\xA5') &&
        At(i + 5,
           "tek sprzeda\xBF"
           "y")) {
      salesMarker_ = true;
      Copy(salesStart_.data(), i, 38);
    }
    if (At(i,
           "Koniec sprzeda\xBF"
           "y")) {
      salesMarker_ = true;
      Copy(salesEnd_.data(), i, 38);
    }
    if (At(i,
           "BRAK SPRZEDA\xAF"
           "Y")) {
      salesMarker_ = false;
      Copy(noSales_.data(), i, 16);
    }
    // The number line stands two lines above the rate line of A. A rate line
    // too near the report's start to have it keeps the earlier number line.
    if (Byte(i) == '\n' && (At(i + 1, "PTU A") || (Byte(i + 1) == 'A' && At(i + 2, "    "))) &&
        i >= 83) {
      Copy(numberLine_.data(), i - 83, 41);
    }
  }
}

void PeriodReportRun::ScanTaxSums() {
  for (int form = 0; form < 2; ++form) {
    const char* tail = form == kReceipt ? "  " : "FV";
    for (long i = 0; i < length_; ++i) {
      if (!At(i, "SUMA KWOT PTU ")) continue;
      for (int x = 0; x < kRates; ++x) {
        if (Byte(i + 14) == kLetters[x] && At(i + 15, tail)) {
          Copy(taxSumLine_[form][x].data(), i, 41);
          if (form == kInvoice) invoiceDataInReport_ = invoiceDataInSection_ = true;
        }
      }
    }
  }
}

void PeriodReportRun::ScanVerification() {
  for (long i = 0; i < length_; ++i) {
    if (!At(i, "WERYFIKACJA KO")) continue;
    Copy(verificationLine_.data(), i, 41);
    Copy(verificationText1_.data(), i + 42, 32);
    Copy(verificationText2_.data(), i + 74, 41);
  }
}

void PeriodReportRun::ScanAmountDue() {
  // Distance of the tail line (and its fallback on the printer road) and of
  // the tail text after the amount-due line, by road and layout.
  const bool invoices = args_.reportKind == 4;
  int distance = 0;
  int fallback = 0;
  int textDistance = 170;
  if (args_.printerRoad == 1) {
    if (args_.layoutVariant == 1) {
      distance = invoices ? 124 : 122;
    } else {
      distance = 128;
    }
    fallback = distance - 2;
  } else {
    if (args_.layoutVariant == 1) {
      distance = invoices ? 122 : 124;
    } else {
      distance = invoices ? 126 : 128;
    }
    textDistance = invoices ? 168 : 170;
  }
  for (long i = 0; i < length_; ++i) {
    if (!At(i,
            "SUMA NALE\xAF"
            "NO\x8C"
            "C"))
      continue;
    Copy(amountDueLine_.data(), i, 41);
    Copy(tailLine_.data(), i + distance, 41);
    if (fallback != 0 && (tailLine_[38] == '\r' || tailLine_[38] == '\n')) {
      Copy(tailLine_.data(), i + fallback, 41);
    }
    Copy(tailText_.data(), i + textDistance, 28);
  }
}

// The characters of the amount in the 15 bytes from `from`: blanks and CR are
// left out, anything else (an LF, a letter) stays and fails the value check.
void PeriodReportRun::CollectText(Item& item, long from) const {
  for (long k = from; k < from + 15; ++k) {
    const char c = Byte(k);
    if (c != ' ' && c != '\r') item.text += c;
  }
}

void PeriodReportRun::ScanAmounts() {
  struct Family {
    std::string_view keyword;
    Item (*items)[kRates];
    bool exempt;
  };
  const Family families[] = {
      {"SPRZED. OPODATK. PTU ", sales_, false},
      {"SPRZEDA\xAF ZWOLN.  PTU ", exempt_, true},
      {"KWOTA PTU ", vat_, false},
  };
  for (const Family& family : families) {
    const long letterAt = static_cast<long>(family.keyword.size());
    for (int form = 0; form < 2; ++form) {
      const char* tail = form == kReceipt ? "  " : "FV";
      for (long i = 0; i < length_; ++i) {
        if (!At(i, family.keyword)) continue;
        for (int x = 0; x < kRates; ++x) {
          if (Byte(i + letterAt) != kLetters[x] || !At(i + letterAt + 1, tail)) continue;
          Item& item = family.items[form][x];
          if (family.exempt) exemptSeen_[form][x] = true;
          if (form == kInvoice) invoiceDataInReport_ = invoiceDataInSection_ = true;
          item.found = true;
          Copy(item.line.data(), i, 41);
          CollectText(item, i + 25);
        }
      }
    }
  }
  ScanReportTotals();
  SetValues();
}

void PeriodReportRun::ScanReportTotals() {
  for (long i = 0; i < length_; ++i) {
    struct Total {
      std::string_view keyword;
      Item* item;
    };
    const Total totals[] = {
        {"\xA3\xA5"
         "CZNA KWOTA PTU",
         &totalVat_},
        {"\xA3\xA5"
         "CZNA NALE\xAF"
         "NO\x8C\xC6",
         &totalDue_},
        {"ILO\x8C\xC6 PARAGON\xD3W ", &receipts_},
        {"ILO\x8C\xC6 FAKTUR    ", &invoices_},
    };
    for (const Total& t : totals) {
      if (!At(i, t.keyword)) continue;
      t.item->found = true;
      if (t.item == &invoices_) invoiceDataInReport_ = invoiceDataInSection_ = true;
      Copy(t.item->line.data(), i, 41);
      CollectText(*t.item, i + 25);
    }
    if (At(i, "ANULOWANE PARAGO")) {
      cancelled_.found = true;
      cancelledNext_.found = true;
      Copy(cancelled_.line.data(), i, 41);
      Copy(cancelledNext_.line.data(), i + 42, 41);
      CollectText(cancelled_, i + 25);
      CollectText(cancelledNext_, i + 67);
    }
    if (At(i, "WYKONANO ZMIANY ")) {
      databaseChanges_.found = true;
      Copy(databaseChanges_.line.data(), i, 41);
      databaseChanges_.text.append(text_, static_cast<std::size_t>(i + 34), 6);
    }
    if (At(i, "ZEROWANI")) {
      if (At(i + 8, "E RAM")) {
        ramResetFound_ = true;
        ++ramResetsInReport_;
        // The store keeps as many records as it holds; further resets still
        // count.
        if (ramRecordCount_ < kRamRecords) {
          Copy(&ramRecords_[static_cast<std::size_t>(ramRecordCount_) * kRamRecordSize], i,
               kRamRecordSize);
          ++ramRecordCount_;
        }
      } else if (At(i + 8, "A RAM")) {
        Copy(ramTotalLine_.data(), i, 41);
        ramTotalLine_[41] = '\n';
      }
    }
    if (At(i, "OTWARCIE KOPI")) {
      copyOpeningFound_ = true;
      Copy(copyOpeningLine_.data(), i, 41);
    }
  }
}

void PeriodReportRun::SetValues() {
  double exemptSum[2] = {0.0, 0.0};
  for (int x = 0; x < kRates; ++x) {
    values_[kSales + x] = ValueOf(sales_[kReceipt][x].text);
    values_[kSalesFv + x] = ValueOf(sales_[kInvoice][x].text);
    values_[kVat + x] = ValueOf(vat_[kReceipt][x].text);
    values_[kVatFv + x] = ValueOf(vat_[kInvoice][x].text);
    for (int form = 0; form < 2; ++form) exemptSum[form] += ValueOf(exempt_[form][x].text);
  }
  values_[kExempt] = exemptSum[kReceipt];
  values_[kExemptFv] = exemptSum[kInvoice];
  values_[kTotalVat] = ValueOf(totalVat_.text);
  values_[kTotalDue] = ValueOf(totalDue_.text);
  values_[kReceipts] = ValueOf(receipts_.text);
  values_[kInvoices] = ValueOf(invoices_.text);
  values_[kCancelled] = ValueOf(cancelled_.text);
  values_[kCancelledAmount] = ValueOf(cancelledNext_.text);
  values_[kDatabaseChanges] = ValueOf(databaseChanges_.text);
  values_[kRamResets] = ramResetsInReport_;
  for (int form = 0; form < 2; ++form) {
    for (int x = 0; x < kRates; ++x) {
      sales_[form][x].text.clear();
      exempt_[form][x].text.clear();
      vat_[form][x].text.clear();
    }
  }
  for (Item* item : {&totalVat_, &totalDue_, &receipts_, &invoices_, &databaseChanges_, &cancelled_,
                     &cancelledNext_}) {
    item->text.clear();
  }
}

}  // namespace period_report
