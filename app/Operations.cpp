/*
 * Holds the four operation tables behind the main window's operation menu, and the small parsers
 * behind its entry fields. Each table is a mutable global array that ends at a row with null text,
 * with row 0 as its default. AssignMenuPlaces writes every row's comboIndex and lists the shown
 * rows. RowAtMenuPlace later maps a chosen place back to its row through those same comboIndex
 * values, so it is only meaningful after a fill, and each fill overwrites the last. The text
 * helpers share no state.
 */
#include "app/Operations.h"

#include <cstdio>
#include <limits>

#include "device/Ibuffer.h"

// clang-format off
OperationRecord PrinterOperations[] = {
    {"Odczyt RAPORTU OKRESOWEGO w zakresie dat Rap. Dob. z drukarki fiskalnej", 1, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},  // default
    {"Odczyt RAPORTU OKRESOWEGO w zakresie dat Rap. Dob. z drukarki fiskalnej", 1, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},  // 1
    {"Odczyt zawarto\x9C" "ci pami\xEA" "ci fiskalnej z drukarki", 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 2
    {"Odczyt zawarto\x9C" "ci pami\xEA" "ci podr\xEA" "cznej z drukarki", 3, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 3
    {"Odczyt RAPORTU ROZLICZENIOWEGO w zakresie dat Rap. Dob. z drukarki fiskalnej.", 7, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},  // 4
    {"Generowanie RAPORTU OKRESOWEGO wed\xB3ug numer\xF3w Rap. Dob. z drukarki fiskalnej.", 45, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 5
    {"Generowanie RAPORTU ROZLICZENIOWEGO wed\xB3ug numer\xF3w Rap. Dob. z drukarki fiskalnej.", 46, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 6
    {"Odczyt BAZY DANYCH z drukarki fiskalnej.", 8, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 7
    {"Odbi\xF3r pliku z portu szeregowego 9600 bod\xF3w.", 4, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 8
    {"Odbi\xF3r pliku z portu szeregowego 19200 bod\xF3w.", 5, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 9
    {"Odbi\xF3r pliku z portu szeregowego 38400 bod\xF3w.", 6, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 10
    {nullptr, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
};

// As in each table here, the default row repeats a listed row (here row 4), and places start at 0
// until a fill. The eight flags follow RequiredField order, so row 5 needs both dates, the number
// and both record numbers.
OperationRecord CopyOperations[] = {
    {"Szukanie DOKUMENTU o podanym numerze w ca\xB3" "ej Kopii", 4, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0}},  // default
    {"Ca\xB3" "a zawarto\x9C\xE6 pami\xEA" "ci Kopii Elektronicznej", 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 1
    {"Zawarto\x9C\xE6 Kopii Elektronicznej (DIR)", 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 2
    {"Odczytanie zawarto\x9C" "ci plik\xF3w w podanym zakresie Rap. Dob.", 3, 0, 0, {1, 1, 0, 1, 1, 0, 0, 0}},  // 3
    {"Szukanie DOKUMENTU o podanym numerze w ca\xB3" "ej Kopii", 4, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0}},  // 4
    {"Szukanie DOKUMENTU o podanym numerze w zakresie Rap. Dob.", 5, 0, 0, {1, 1, 1, 1, 1, 0, 0, 0}},  // 5
    {"Szukanie PAR./FAKTUR o podanym numerze w zakresie Rap. Dob.", 6, 0, 0, {1, 1, 1, 1, 1, 0, 0, 0}},  // 6
    {"Odczytanie podanego pliku", 7, 0, 0, {1, 0, 0, 1, 0, 0, 0, 0}},  // 7
    {"Odczytanie statusu Kopii Elektronicznej", 8, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 8
    {"Szukanie PARAGON\xD3W z nazw\xB9 towaru w ca\xB3" "ej Kopii", 9, 0, 0, {0, 0, 0, 0, 0, 1, 0, 0}},  // 9
    {"Szukanie PARAGON\xD3W z nazw\xB9 towaru w zakresie Rap. Dob.", 10, 0, 0, {1, 1, 0, 1, 1, 1, 0, 0}},  // 10
    {"Szukanie DOKUMENT\xD3W sprzeda\xBFy w stawce VAT w ca\xB3" "ej Kopii", 11, 0, 0, {0, 0, 0, 0, 0, 0, 1, 0}},  // 11
    {"Szukanie DOKUMENT\xD3W sprzeda\xBFy w stawce VAT w zakresie Rap. Dob.", 12, 0, 0, {1, 1, 0, 1, 1, 0, 1, 0}},  // 12
    {"Szukanie DOKUMENTU o podanym tytule w ca\xB3" "ej Kopii", 13, 0, 0, {0, 0, 0, 0, 0, 1, 0, 0}},  // 13
    {"Szukanie DOKUMENTU o podanym tytule w zakresie Rap. Dob.", 14, 0, 0, {1, 1, 1, 1, 1, 1, 0, 0}},  // 14
    {"Generowanie RAPORTU OKRESOWEGO w zakresie dat Rap. Dobowych", 15, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},  // 15
    {"Generowanie RAPORTU OKRESOWEGO w zakresie numer\xF3w Rap. Dobowych", 40, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 16
    {"Generowanie RAPORTU ROZLICZENIOWEGO w zakresie dat Rap. Dobowych", 43, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},  // 17
    {"Generowanie RAPORTU ROZLICZENIOWEGO w zakresie numer\xF3w Rap. Dobowych", 41, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 18
    {nullptr, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
};

// Rows 17 to 24 are the only extendedOnly rows in any table. Without showExtended this menu lists
// 20 rows at places 0 to 19, with rows 25 to 28 taking 16 to 19; with it, all 28 are listed.
OperationRecord ArchiveOperations[] = {
    {"Szukanie DOKUMENTU o podanym numerze w ca\xB3ym Archiwum", 3, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0}},  // default
    {"Odczytanie podanego pliku", 1, 0, 0, {1, 0, 0, 1, 0, 0, 0, 0}},  // 1
    {"Odczytanie zawarto\x9C" "ci plik\xF3w w podanym zakresie Rap. Dobowych", 2, 0, 0, {1, 1, 0, 1, 1, 0, 0, 0}},  // 2
    {"Szukanie DOKUMENTU o podanym numerze w ca\xB3ym Archiwum", 3, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0}},  // 3
    {"Szukanie DOKUMENTU o podanym numerze w zakresie Rap. Dobowych", 4, 0, 0, {1, 1, 1, 1, 1, 0, 0, 0}},  // 4
    {"Szukanie DOKUMENTU o podanym tytule w ca\xB3ym Archiwum", 7, 0, 0, {0, 0, 0, 0, 0, 1, 0, 0}},  // 5
    {"Szukanie DOKUMENTU o podanym tytule w zakresie Rap. Dobowych", 8, 0, 0, {1, 1, 0, 1, 1, 1, 0, 0}},  // 6
    {"Szukanie PARAGON\xD3W o podanym numerze w zakresie Rap. Dobowych", 6, 0, 0, {1, 1, 0, 1, 1, 0, 0, 0}},  // 7
    {"Szukanie PARAGON\xD3W z pe\xB3n\xB9 nazw\xB9 towaru w ca\xB3ym Archiwum", 9, 0, 0, {0, 0, 0, 0, 0, 1, 0, 0}},  // 8
    {"Szukanie PARAGON\xD3W z pe\xB3n\xB9 nazw\xB9 towaru w zakresie Rap. Dobowych", 10, 0, 0, {1, 1, 0, 1, 1, 1, 0, 0}},  // 9
    {"Szukanie PARAGON\xD3W z fragmentem nazwy towaru w ca\xB3ym Archiwum", 14, 0, 0, {0, 0, 0, 0, 0, 1, 0, 0}},  // 10
    {"Szukanie PARAGON\xD3W z fragmentem nazwy towaru w zakresie Rap.Dob.", 15, 0, 0, {1, 1, 0, 1, 1, 1, 0, 0}},  // 11
    {"Szukanie PARAGON\xD3W o podanym numerze w ca\xB3ym Archiwum", 5, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0}},  // 12
    {"Szukanie PARAGON\xD3W w stawce VAT w ca\xB3ym Archiwum", 12, 0, 0, {0, 0, 0, 0, 0, 0, 1, 0}},  // 13
    {"Szukanie PARAGON\xD3W w stawce VAT w zakresie Rap. Dob.", 13, 0, 0, {1, 1, 0, 1, 1, 0, 1, 0}},  // 14
    {"Szukanie PARAGON\xD3W z pe\xB3n\xB9 nazw\xB9 towaru w stawce VAT w Archiwum.", 16, 0, 0, {0, 0, 0, 0, 0, 1, 1, 0}},  // 15
    {"Szukanie PARAGON\xD3W z pe\xB3n\xB9 nazw\xB9 towaru w stawce VAT w Rap.Dob.", 17, 0, 0, {1, 1, 0, 1, 1, 1, 1, 0}},  // 16
    {"Szukanie FAKTUR o podanym numerze w ca\xB3ym Archiwum", 20, 1, 0, {0, 0, 1, 0, 0, 0, 0, 0}},  // 17
    {"Szukanie FAKTUR o podanym numerze w zakresie Rap. Dobowych", 21, 1, 0, {1, 1, 1, 1, 1, 0, 0, 0}},  // 18
    {"Szukanie FAKTUR z fragmentem nazwy towaru w ca\xB3ym Archiwum", 24, 1, 0, {0, 0, 0, 0, 0, 1, 0, 0}},  // 19
    {"Szukanie FAKTUR z fragmentem nazwy towaru w zakresie Rap. Dob.", 25, 1, 0, {1, 1, 0, 1, 1, 1, 0, 0}},  // 20
    {"Szukanie FAKTUR z nazw\xB9 towaru (20znak\xF3w) w stawce VAT w Archiwum.", 26, 1, 0, {0, 0, 0, 0, 0, 1, 0, 1}},  // 21
    {"Szukanie FAKTUR z nazw\xB9 towaru (20znak\xF3w) w stawce VAT w Rap.Dob.", 27, 1, 0, {1, 1, 0, 1, 1, 1, 0, 1}},  // 22
    {"Szukanie FAKTUR w stawce VAT w ca\xB3ym Archiwum", 28, 1, 0, {0, 0, 0, 0, 0, 0, 0, 1}},  // 23
    {"Szukanie FAKTUR w stawce VAT w zakresie Rap. Dob.", 29, 1, 0, {1, 1, 0, 1, 1, 0, 0, 1}},  // 24
    {"Generowanie RAPORTU OKRESOWEGO w zakresie dat Rap. Dobowych", 11, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},  // 25
    {"Generowanie RAPORTU OKRESOWEGO w zakresie numer\xF3w Rap. Dobowych", 40, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 26
    {"Generowanie RAPORTU ROZLICZENIOWEGO w zakresie dat Rap. Dobowych", 44, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},  // 27
    {"Generowanie RAPORTU ROZLICZENIOWEGO w zakresie numer\xF3w Rap. Dobowych", 42, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 28
    {nullptr, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
};

OperationRecord CashRegisterOperations[] = {
    {"Odczyt raportu okresowego z Kasy Dravon", 101, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // default
    {"Odczyt raportu okresowego z Kasy Dravon", 101, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 1
    {"Odczyt dziennika EJ z pami\xEA" "ci podr\xEA" "cznej z Kasy Dravon", 102, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // 2
    {nullptr, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
};

// clang-format on

std::vector<const OperationRecord*> AssignMenuPlaces(OperationRecord* table, bool showExtended) {
  std::vector<const OperationRecord*> rows;
  int place = 0;
  // Row 0 is skipped, so the default row never gets a listed place; the loop relies on the closing
  // null-text row.
  for (OperationRecord* r = table + 1; r->text != nullptr; ++r) {
    if (r->extendedOnly && !showExtended) {
      // Left-out rows share place 0 with the first listed row. RowAtMenuPlace scans from the top,
      // so place 0 still finds the first listed row while it precedes them, as row 1 does in every
      // table here.
      r->comboIndex = 0;
      continue;
    }
    r->comboIndex = place++;
    rows.push_back(r);
  }
  // Set after the loop so that place -1 finds the default row. The returned pointers point into
  // the global table itself.
  table[0].comboIndex = -1;
  return rows;
}

const OperationRecord* RowAtMenuPlace(const OperationRecord* table, int place) {
  // Starts at row 0, so -1 gives the default row. A place no row holds, such as 20 in the archive
  // table without extended rows, gives null.
  for (const OperationRecord* r = table; r->text != nullptr; ++r) {
    if (r->comboIndex == place) return r;
  }
  return nullptr;
}

std::string NormaliseDate(const std::string& text) {
  iBuffer b(text.c_str());
  std::int64_t year = b.NextInt();
  const std::int64_t month = b.NextInt();
  const std::int64_t day = b.NextInt();
  // Only years 0 to 99 are widened: 24 gives 2024, 79 gives 2079, 80 gives 1980. Month and day are
  // printed as read, with no range check.
  if (year >= 0 && year < 100) year += year < 80 ? 2000 : 1900;
  // Three 64-bit numbers take at most 20 characters each, plus two dashes and the terminator, so
  // 80 bytes cannot truncate.
  char out[80];
  std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day));
  return out;
}

VatValueCheck CheckVatValue(const std::string& text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Three or more characters are cut back to the first two with a message: "231" keeps "23".
  if (text.size() >= 3) {
    return {
        "Za d\xB3ugi ci\xB9g. Mo\xBF"
        "esz poda\xE6 tylko 2 znaki.",
        text.substr(0, 2)};
  }
  if (text.size() == 1 && !(text[0] == 'z' || text[0] == 'Z' || digit(text[0]))) {
    return {"Tylko znak z lub cyfra.", text};
  }
  // At each length only the newest character is judged; the first was judged when it stood alone.
  // So "z5" and "5w" both pass, and empty text is accepted too.
  if (text.size() == 2 && !(text[1] == 'w' || text[1] == 'W' || digit(text[1]))) {
    return {"Tylko znak w lub cyfra.", text};
  }
  return {"", text};
}

char VatLetterOf(int itemIndex, const std::string& typed) {
  // A list choice wins over the typed text: index 2 gives 'C' whatever was typed, while -1 or 7
  // and above fall through to the text.
  if (itemIndex >= 0 && itemIndex < 7) return static_cast<char>('A' + itemIndex);
  if (typed.size() == 1) {
    const char c = typed[0];
    // Only a one-character text counts: "c" gives 'C', while "cc" or "h" gives 0.
    if (c >= 'A' && c <= 'G') return c;
    if (c >= 'a' && c <= 'g') return static_cast<char>(c - 'a' + 'A');
  }
  return 0;
}

std::int64_t TimeLimitFromMinutes(const std::string& minutes) {
  constexpr std::int64_t kMsPerMinute = 60000;
  // The largest minute count whose millisecond product fits in int64_t: 153722867280912.
  constexpr std::int64_t kMaxMinutes = std::numeric_limits<std::int64_t>::max() / kMsPerMinute;
  // Read as the command line gives it (digits), saturating on the way.
  std::int64_t value = 0;
  bool negative = false;
  std::size_t i = 0;
  while (i < minutes.size() && minutes[i] == ' ') ++i;
  if (i < minutes.size() && (minutes[i] == '-' || minutes[i] == '+')) {
    negative = minutes[i] == '-';
    ++i;
  }
  for (; i < minutes.size() && minutes[i] >= '0' && minutes[i] <= '9'; ++i) {
    // Checking before each step keeps value*10+9 in range. Once past the limit, further digits are
    // ignored and the clamp below applies.
    if (value > kMaxMinutes) break;
    value = value * 10 + (minutes[i] - '0');
  }
  if (value > kMaxMinutes) value = kMaxMinutes;
  std::int64_t ms = (negative ? -value : value) * kMsPerMinute;
  // Zero, negative, empty or digitless input all end at the 1000 ms floor; "5" gives 300000.
  if (ms <= 1000) ms = 1000;
  return ms;
}

std::string DigitsOnly(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Signs and separators are dropped too: "12-34" gives "1234".
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // All-blank or empty text gives an empty string; tabs and other whitespace count as content.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  // last is searched only once a non-blank exists, so last >= first and the length is at least 1.
  return text.substr(first, last - first + 1);
}
