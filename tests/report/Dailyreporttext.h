// Daily reports in the normalised form the period report reads (Windows-1250,
// 40-column lines ended by CR LF), built from a few numbers for the renderer's
// tests and benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace report_text {

// One rate as the report prints it: its letter, percentage, sales and VAT.
struct Rate {
  char letter = 'A';
  int percent = 23;        // -1: exempt
  std::int64_t sales = 0;  // grosze
  std::int64_t vat = 0;
};

// The defaults make a one-day report with a single 23% rate A: 100,00 sales and 18,70 VAT.
struct DailyReport {
  int number = 1;
  std::string date = "2026-01-05";
  std::string currency = "PLN";  // empty: no currency line
  std::vector<Rate> rates = {{'A', 23, 10000, 1870}};
  std::vector<Rate> invoiceRates;  // sales and VAT of the invoice ("FV") forms
  bool sales = true;               // false: "BRAK SPRZEDAŻY"
  int receipts = 1;
  int invoices = -1;  // -1: no invoice counter line
  int cancelled = 0;
  std::int64_t cancelledAmount = 0;
  int databaseChanges = -1;  // -1: no line
  int ramResets = 0;
  bool copyOpening = false;
  std::string uniqueNumber = "ABC 1234567890";
};

// "1 234,56" from grosze.
inline std::string Amount(std::int64_t grosze) {
  // The sign is taken off first, so the grouping and the cents below work on a non-negative value.
  const bool negative = grosze < 0;
  if (negative) grosze = -grosze;
  std::string whole = std::to_string(grosze / 100);
  std::string grouped;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    // A space goes before each group of three digits counted from the right: 1234567 becomes "1
    // 234 567".
    if (k > 0 && (whole.size() - k) % 3 == 0) grouped += ' ';
    grouped += whole[k];
  }
  char cents[4];
  // "%02d" pads the cents, so Amount(123456) gives "1 234,56" and Amount(-5) gives "-0,05".
  std::snprintf(cents, sizeof cents, "%02d", static_cast<int>(grosze % 100));
  return (negative ? "-" : "") + grouped + "," + cents;
}

// "1234,56" from grosze: an amount as a summary writes it.
inline std::string FormatAmountPlain(std::int64_t grosze) {
  // Removing the group spaces turns "1 234,56" into "1234,56".
  std::string grouped = Amount(grosze);
  std::string plain;
  for (char c : grouped) {
    if (c != ' ') plain += c;
  }
  return plain;
}

// The label at the left and the value ending in column 39.
inline std::string Columns(const std::string& left, const std::string& right) {
  std::string line = left;
  // Spaces fill the gap so the line is 40 wide: "WALUTA EWIDENCYJNA" (18) plus "PLN" (3) gets 19
  // spaces. If both parts together already fill 40 columns, they are simply joined.
  if (line.size() + right.size() < 40) line.append(40 - line.size() - right.size(), ' ');
  return line + right;
}

// The text padded to 40 columns with trailing spaces.
inline std::string Pad(const std::string& text) { return Columns(text, ""); }

inline std::string Four(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", n);
  return b;
}

// Counters are printed with six digits.
inline std::string Six(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%06d", n);
  return b;
}

// One daily report, from its title to its signature line.
inline std::string Build(const DailyReport& r) {
  std::vector<std::string> lines;
  if (r.copyOpening) {
    // The copy's opening record: its number, date and time, and its signature.
    lines.push_back("OTWARCIE KOPII ELEKTRONICZNEJ NR: 000002");
    lines.push_back(Columns("2026-01-02", "08:15"));
    lines.push_back(std::string(40, 'F'));
  }
  lines.push_back(Pad("         RAPORT FISKALNY DOBOWY"));
  // 10 date characters, 23 spaces, "Nr " and four digits make exactly 40 columns.
  lines.push_back(r.date + std::string(23, ' ') + "Nr " + Four(r.number));
  lines.push_back(Pad("STAWKI PTU"));
  for (const Rate& rate : r.rates) {
    if (rate.percent < 0) {
      lines.push_back(std::string(1, rate.letter) + std::string(25, ' ') + "SP. ZW. PTU   ");
    } else {
      char pct[8];
      // Taking percent modulo 100 keeps "%2d" at two characters: 8 prints as " 8".
      std::snprintf(pct, sizeof pct, "%2d", rate.percent % 100);
      // "PTU " + letter + 28 spaces + two digits + ",00% " fills 40 columns.
      lines.push_back(std::string("PTU ") + rate.letter + std::string(28, ' ') + pct + ",00% ");
    }
  }
  if (r.sales) {
    lines.push_back("Pocz\xB9tek sprzeda\xBFy: " + r.date + " 08:00");
    lines.push_back("Koniec sprzeda\xBFy:   " + r.date + " 20:00");
  } else {
    lines.push_back("BRAK SPRZEDA\xAFY");
  }
  if (!r.currency.empty()) lines.push_back(Columns("WALUTA EWIDENCYJNA", r.currency));
  // Writes every sales line of one family, then the VAT lines of its non-exempt rates. The tail, "
  // " for receipts or "FV" for invoices, keeps the two families' labels apart.
  auto family = [&](const std::vector<Rate>& rates, const char* tail) {
    for (const Rate& rate : rates) {
      const std::string letter = std::string(1, rate.letter) + tail;
      if (rate.percent < 0) {
        lines.push_back(Columns("SPRZEDA\xAF ZWOLN.  PTU " + letter, Amount(rate.sales)));
      } else {
        lines.push_back(Columns("SPRZED. OPODATK. PTU " + letter, Amount(rate.sales)));
      }
    }
    for (const Rate& rate : rates) {
      if (rate.percent >= 0) {
        lines.push_back(
            Columns("KWOTA PTU " + std::string(1, rate.letter) + tail, Amount(rate.vat)));
      }
    }
  };
  family(r.rates, "  ");
  family(r.invoiceRates, "FV");
  std::int64_t vat = 0;
  std::int64_t due = 0;
  // Both families count toward the totals, but exempt rates add no VAT. With the defaults, the
  // totals are VAT 1870 and due 10000.
  for (const std::vector<Rate>* rates : {&r.rates, &r.invoiceRates}) {
    for (const Rate& rate : *rates) {
      vat += rate.percent < 0 ? 0 : rate.vat;
      due += rate.sales;
    }
  }
  lines.push_back(
      Columns("\xA3\xA5"
              "CZNA KWOTA PTU",
              Amount(vat)));
  lines.push_back(
      Columns("\xA3\xA5"
              "CZNA NALE\xAF"
              "NO\x8C\xC6",
              Amount(due)));
  // Each reset gets an hour from 10 to 19, chosen by k % 10, and a reason numbered from 1.
  for (int k = 0; k < r.ramResets; ++k) {
    lines.push_back(Columns("ZEROWANIE RAM", r.date + " 1" + std::to_string(k % 10) + ":00"));
    lines.push_back(Pad("  PRZYCZYNA: " + std::to_string(k + 1)));
  }
  if (r.ramResets > 0) lines.push_back(Columns("ZEROWANIA RAM", Six(r.ramResets)));
  if (r.databaseChanges >= 0) {
    lines.push_back(Columns("WYKONANO ZMIANY W BAZIE", Six(r.databaseChanges)));
  }
  if (r.cancelled > 0) {
    lines.push_back(Columns("ANULOWANE PARAGONY", Six(r.cancelled)));
    lines.push_back(Columns("  KWOTA", Amount(r.cancelledAmount)));
  }
  lines.push_back(Columns("ILO\x8C\xC6 PARAGON\xD3W ", Six(r.receipts)));
  if (r.invoices >= 0) lines.push_back(Columns("ILO\x8C\xC6 FAKTUR    ", Six(r.invoices)));
  for (const Rate& rate : r.rates) {
    if (rate.percent >= 0) {
      lines.push_back(
          Columns(std::string("SUMA KWOT PTU ") + rate.letter + "  ", Amount(rate.vat * 10)));
    }
  }
  lines.push_back(
      Columns("SUMA NALE\xAF"
              "NO\x8C"
              "CI",
              Amount(due * 10)));
  lines.push_back(Pad("KASJER: 1"));
  lines.push_back(Pad("KASA: 01"));
  lines.push_back(Pad("  #" + Four(r.number) + " " + r.date + " 21:00"));
  lines.push_back("  " + r.uniqueNumber);
  lines.push_back(Pad("WERYFIKACJA KOPII ELEKTRONICZNEJ"));
  lines.push_back("POPRAWNA");
  lines.push_back(Pad("SHA1 DANYCH DOBOWYCH"));
  std::string signature;
  // The 40 hex characters start at offset number * 7, so reports with different numbers get
  // different signatures: number 1 begins "789abcdef0".
  for (int k = 0; k < 40; ++k) signature += "0123456789abcdef"[(r.number * 7 + k) % 16];
  lines.push_back(signature);
  std::string text;
  // Every line, including the last, ends with CR LF.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace report_text
