// The texts of the document verification window, in Windows-1250.
#pragma once

namespace doccheck::text {

// All-ASCII texts here read the same in Windows-1250 as in plain ASCII.
inline constexpr const char* kCaption = "Sprawdzanie dokumentu wydrukowanego.";
inline constexpr const char* kLNumerKontrolny = "Numer kontrolny dokumentu";
inline constexpr const char* kHNumerKontrolny =
    "Numer kontrolny 40 znakowy umieszczony na dole dokumentu.";
inline constexpr const char* kLNumerUnikatowy = "Numer Unikatowy";
// A hex escape takes every hex digit after it. So a literal is split wherever an escape is
// followed by a digit or a letter a-f, as before "dzenia"; the adjacent pieces join into one
// string at compile time.
inline constexpr const char* kHNumerUnikatowy =
    "Wpisa\xE6 numer unikatowy urz\xB9"
    "dzenia.";
inline constexpr const char* kLDataWydruku = "Data wydruku w formacie RRRR-DD-MM";
inline constexpr const char* kHDataWydruku = "Data wydruku wpisywanego dokumentu.";
inline constexpr const char* kLGodzinaWydruku = "Godzina wydruku w formacie HH:MM";
inline constexpr const char* kHGodzinaWydruku =
    "Godzina wydruku dokumentu. Zazwyczaj znajduje si\xEA na dole.";
inline constexpr const char* kLNumerDokumentu = "Numer domumentu";
inline constexpr const char* kHNumerDokumentu =
    "Numer dokumentu znajduje si\xEA tuz za nag\xB3\xF3wkiem. Wpisywa\xE6 \xB3"
    "acznie z zerami.";
inline constexpr const char* kLNumerRaportu = "Numer raportu";
// The '\n' bytes break a text into lines where it is shown. The splits after the escapes are for
// escape ending only and add no bytes.
inline constexpr const char* kHNumerRaportu =
    "Numer Raportu Dobowego umieszczony obok daty Nr ????.\nWpisywa\xE6 dok\xB3"
    "adnie to co jest na wydruku \xB3"
    "acznie z\nnieznacz\xB9"
    "cymi zerami.";
// kLIloscParagonow is the caption of the receipt-count field, written as it appears on a daily
// report printout.
inline constexpr const char* kLIloscParagonow = "ILO\x8C\xC6 PARAGON\xD3W";
inline constexpr const char* kHIloscParagonow =
    "Ilo\x9C\xE6 z pozycji ILO\x8C\xC6 PARAGON\xD3W.\nWpisywa\xE6 \xB3\xB9"
    "cznie z zerami na pocz\xB9tku\nje\x9Cli s\xB9 one na wydruku.";
inline constexpr const char* kLSumaPtu = "Suma PTU";
inline constexpr const char* kHSumaPtu =
    "Je\x9Cli sprzeda\xBF w jednej stawce PTU\n(jedna pozycja na paragonie), to "
    "nale\xBFy\nwpisa\xE6 warto\x9C\xE6 0,00.";
inline constexpr const char* kLLacznaNaleznosc =
    "\xA3\xB9"
    "czna nale\xBFno\x9C\xE6";
inline constexpr const char* kHLacznaNaleznosc =
    "\xA3\xB9"
    "czna nale\xBFno\x9C\xE6 lub Suma na paragonie.";
inline constexpr const char* kLTabela = "Opis towar\xF3w.";
inline constexpr const char* kGTypDokumentu = "Typ dokumentu";
// Without the split, "ad" would be read as two more hex digits of the escape before it.
inline constexpr const char* kPrzyklad =
    "Przyk\xB3"
    "ad";
inline constexpr const char* kHPrzyklad =
    "Naci\x9Cnij ten przycisk, jesli chcesz zobaczy\xE6 przyk\xB3"
    "ady\nr\xF3\xBFnych wydruk\xF3w. Kolejne naci\x9Cni\xEA"
    "cie tego przycisku wywo\xB3uje\nnast\xEApne przyk\xB3"
    "ady, lub czy\x9C"
    "ci wszystkie pola.";
inline constexpr const char* kBWykonaj = "Sprawd\x9F";
inline constexpr const char* kHBWykonaj =
    "Wykonaj wydruk sprawdzaj\xB9"
    "cy dokument.";
inline constexpr const char* kOpis = "Opis";
inline constexpr const char* kWpiszDokument = "Wpisz dokument";
// This hint spans six lines separated by '\n'.
inline constexpr const char* kHTypDokumentu =
    "Jeste\x9C w specjalnym trybie.\nPodw\xF3jne klikni\xEA"
    "cie na ten obszar spowoduje,\n\xBF"
    "e mo\xBFna b\xEA"
    "dzie weryfikowa\xE6 dowolny dokument\nna dowolnym urz\xB9"
    "dzeniu KOLVAR.\nKasowanie po ponownym wyborze okna.\nMo\xBF"
    "esz r\xF3wnie\xBF wybra\xE6 rodzaj dokumentu.";
// kType1..kType4 are in the order of the DocumentType values 1..4: receipt, invoice, daily report,
// daily report with invoices.
inline constexpr const char* kType1 = "Paragon";
inline constexpr const char* kType2 = "Faktura";
inline constexpr const char* kType3 = "Raport Dobowy";
inline constexpr const char* kType4 = "Raport Dobowy z Fakturami";
// kDate1..kDate3 all ask for year-month-day order.
inline constexpr const char* kDate1 = "Data wystawienia paragonu RRRR-MM-DD";
inline constexpr const char* kDate2 = "Data wystawienia faktury RRRR-MM-DD";
inline constexpr const char* kDate3 = "Data wykonania Raportu RRRR-MM-DD";
inline constexpr const char* kSuma1 = "Suma PTU";
inline constexpr const char* kSuma2 = "Warto\x9C\xE6 VAT -> Suma";
inline constexpr const char* kTotal1 = "Suma PLN lub Suma EU";
inline constexpr const char* kTotal2 = "Warto\x9C\xE6 Brutto -> Suma";
inline constexpr const char* kTotal3 =
    "\xA3\xA5"
    "CZNA NALE\xAFNO\x8C\xC6";
// Two pairs of headings for the two-column grid: goods name with rate letter, and report row name
// with amount.
inline constexpr const char* kHeadName = "Nazwa towaru";
// "A..G" matches the seven rate letters A to G that the sample printout uses for its PTU rows.
inline constexpr const char* kHeadLetter = "A..G";
inline constexpr const char* kHeadReport = "Nazwa pozycji Raportu";
inline constexpr const char* kHeadAmount = "Kwota";
// The rate letter is replaced by '?'. kExemptFV adds "FV", as the printout's invoice rows do after
// their letter.
inline constexpr const char* kExempt = "SPRZEDA\xAF ZWOLN.  PTU ?";
inline constexpr const char* kExemptFV = "SPRZEDA\xAF ZWOLN.  PTU ?FV";
// Names the <ENTER> and <TAB> keys, which GridKey receives as codes 13 and 9.
inline constexpr const char* kHintP =
    "Wpisz nazwy towar\xF3w w pierwszej kolumnie,a p\xF3\xBFniej liter\xEA\nstawki VAT w drugiej "
    "kolumnie. Litera stawki VAT znajduje si\xEA\nw ka\xBF"
    "dej linni paragonu za sum\xB9. Naci\x9Cni\xEA"
    "cie klawisza <ENTER> \nlub <TAB> po wpisaniu litery stawki VAT spowoduje utworzenie\nkolejnej "
    "linii wiersza.";
inline constexpr const char* kHintF =
    "Wpisz nazwy towar\xF3w w pierwszej kolumnie,a p\xF3\xBFniej liter\xEA\nstawki VAT w drugiej "
    "kolumnie. Dla faktury VAT nalezy stawk\xEA\nprzekonwertowa\xE6 na odpowiedni\xB9 liter\xEA "
    "zgodnie z ustawieniami\ndrukarki. Naci\x9Cni\xEA"
    "cie klawisza <ENTER> lub <TAB> po wpisaniu\nlitery stawki VAT spowoduje utworzenie kolejnej "
    "linii wiersza.";
// kHintR and kHintR4 are multi-line hints for the amount-only report grids.
inline constexpr const char* kHintR =
    "Wpisz kwoty z Raportu Dobowego tylko i wy\xB3\xB9"
    "cznie\nw drugiej kolumnie.\nJe\x9Cli kwoty opisanej w pierwszej kolumnie\nnie ma na Raporcie "
    "Dobowym, wtedy pozostaw\nt\xB9 kom\xF3rke pust\xB9. Wpisanie kwoty 0.00 w tym\nprzypadku "
    "spowoduje nieprawid\xB3owe obliczenia.\nSPRZEDA\xAF ZWOLN. moze mie\xE6 inne "
    "oznaczenie\nni\xBF zwyczajowe PTU G, czy PTU GV, dlatego\nzosta\xB3o pomini\xEAte w nazwie "
    "pozycji i zastapione\nznakiem ?";
inline constexpr const char* kHintR4 =
    "Wpisz kwoty z Raportu Dobowego tylko i wy\xB3\xB9"
    "cznie\nw drugiej kolumnie.\nJe\x9Cli kwoty opisanej w pierwszej kolumnie\nnie ma na Raporcie "
    "Dobowym, wtedy pozostaw\nt\xB9 kom\xF3rke pust\xB9. Wpisanie kwoty 0.00 w tym\nprzypadku "
    "spowoduje nieprawid\xB3owe obliczenia.\nSPRZEDA\xAF ZWOLN. moze mie\xE6 inne "
    "oznaczenie\nni\xBF zwyczajowe PTU G, czy PTU GV, dlatego\nzosta\xB3o pomini\xEAte w nazwie "
    "pozycji i zastapione\n.znakiem ?";
// Shares its name with RequestStatus::kEmptyTable, which BuildRequest returns when no grid row
// gave a line.
inline constexpr const char* kEmptyTable =
    "Tabela z warto\x9C"
    "ciami jest pusta.";
inline constexpr const char* kNoCommunication =
    "Nie mozna stwierdzi\xE6 autentyczno\x9C"
    "ci.\nBrak komunikacji z urz\xB9"
    "dzeniem KOLVAR.";
// kPrintedHere and kNotPrintedHere have the same bytes apart from the word "nie" in the second.
inline constexpr const char* kPrintedHere =
    "Wpisany dokument wydrukowano w urz\xB9"
    "dzeniu\nprodukowanym w KOLVAR.";
inline constexpr const char* kNotPrintedHere =
    "Wpisany dokument nie wydrukowano w urz\xB9"
    "dzeniu\nprodukowanym w KOLVAR.";
// This text ends with its own '\n'.
inline constexpr const char* kNoDevice =
    "Program wykry\xB3, \xBF"
    "e nie jest pod\xB3\xB9"
    "czone urz\xB9"
    "dzenie,\nkt\xF3re umo\xBFliwia sprawdzenie dokumentu i wykonanie\nodpowiedniego wydruku. "
    "Prosz\xEA pod\xB3\xB9"
    "czy\xE6\ndrukark\xEA Marlok EJ, QM7, QM7FV, RK560 lub kas\xEA Dravon.\nP\xF3\x9Fniej wywo\xB3"
    "a\xE6 ponownie to okno.\n";
// Our own texts: a refused amount, and the device taken by other work.
inline constexpr const char* kAmountTooLarge1 = "Kwota w polu \"";
// Starts with the closing quote. kAmountTooLarge1, a field caption and this text together put the
// caption inside quotes.
inline constexpr const char* kAmountTooLarge2 =
    "\" jest zbyt du\xBF"
    "a.\nDokument nie zosta\xB3 wys\xB3"
    "any.";
// Ends with a blank, so whatever is appended after it stands one space away.
inline constexpr const char* kTableRow = "Tabela, wiersz ";

}  // namespace doccheck::text
