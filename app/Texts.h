// The texts of the program's windows, in Windows-1250.
#pragma once

namespace app::text {

// Every text here is Windows-1250 bytes, which app::Qs turns into QStrings. A literal is cut after
// an escape whenever the next letter is a hex digit: in "Pami\xEA" "ci" the cut keeps the 'c' out
// of the escape, since "\xEAci" would read as the escape \xEAc, too large for one byte.
inline constexpr const char* kMainCaption =
    "Program do odczytu Pami\xEA"
    "ci Fiskalnej, Kopii Elektronicznej i Archiwum";
inline constexpr const char* kAppTitle =
    "Program do odczytu pami\xEA"
    "ci fiskalnej i raportowania";
// The trailing blanks belong to the label texts and are shown with them.
inline constexpr const char* kLabel1 = "Pierwsza data z zakresu   ";
inline constexpr const char* kLabel3 = "Druga data z zakresu   ";
inline constexpr const char* kLabel13 = "Numer   ";
inline constexpr const char* kLabel14 = "Numer 1 pliku/RD   ";
inline constexpr const char* kLabel16 = "Numer 2 pliku/RD  ";
inline constexpr const char* kLabel17Copy = "Nazwa towaru lub tytu\xB3  ";
inline constexpr const char* kLabel17Archive = "Nazwa towaru lub tytu\xB3 dokumentu";
inline constexpr const char* kForName0 = "Znaki unikalne";
inline constexpr const char* kForName1 = "Kr\xF3tsza nazwa";
inline constexpr const char* kForName2 = "Nazwa zgodna";
inline constexpr const char* kForNameText = "Format Nazwy";
// "Pocz\xB9tkowy" needs no cut because 't' is not a hex digit, but "klikni\xEA" "ciu" is cut
// before the 'c'. The \n breaks are part of the text.
inline constexpr const char* kHintDate1 =
    "Data pocz\xB9tkowa. Wpisuje si\xEA automatycznie\npo wybraniu linii (klikni\xEA"
    "ciu) w s\xB9siednim oknie.\nPodw\xF3jne klikni\xEA"
    "cie powoduje identyczny wpis\ndw\xF3"
    "ch identycznych dat.";
// Cut before 'c' twice: after "ko\xF1" and after "dw\xF3".
inline constexpr const char* kHintDate2 =
    "Data ko\xF1"
    "cowa. Wpisuje si\xEA automatycznie\npo wybraniu linii (klikni\xEA"
    "ciu) w s\xB9siednim oknie.\nPodw\xF3jne klikni\xEA"
    "cie powoduje identyczny wpis\ndw\xF3"
    "ch identycznych dat.";
// Every cut in this hint falls before an 'a', 'c' or 'd', all hex digits; "bezpo\x9Crednio" stays
// whole because 'r' is not one.
inline constexpr const char* kHintSeek =
    "Przeszukuje komputer w celu znalezienia urz\xB9"
    "dzenia\nKolvar pod\xB3\xB9"
    "czonego do portu USB.\nDzia\xB3"
    "a tylko i wy\xB3\xB9"
    "cznie dla urz\xB9"
    "dze\xF1 pod\xB3\xB9"
    "czonych\nbezpo\x9Crednio do portu USB systemu Windows.";
inline constexpr const char* kHintList = "G\xB3\xF3wne okno programu z danymi.";
inline constexpr const char* kHintKEviaDr =
    "Wybranie komunikacji do Kopii Elektronicznej poprzez port szeregowy drukarki.";
// "Pr\xF3" is cut because 'b' is a hex digit, and "w\xB3" because 'a' is.
inline constexpr const char* kArchBusy =
    "Pr\xF3"
    "ba otwarcia okna archiwizacji\rprzy w\xB3"
    "aczonym w\xB9tku wyszukiwania.";
// Cut before 'e', a hex digit; "obs\xB3ugi" needs no cut before 'u'.
inline constexpr const char* kArchOnlyOne =
    "Mo\xBF"
    "e by\xE6 otwarte tylko jedno okno obs\xB3ugi";
inline constexpr const char* kSearchRunning =
    "Wywo\xB3"
    "anie ponowne procedury przeszukuj\xB9"
    "cej drukarki.";
inline constexpr const char* kJobBusy =
    "Pr\xF3"
    "ba otwarcia juz otwartego w\xB9tku.";
// The literal ends after "zostan\xB9 " and the next one starts with 's'; the blank already ends
// the escape, so this split only wraps the line.
inline constexpr const char* kAbortAsk =
    "Czy jeste\x9C pewny przerwania odczytu?\nDrukarka - Wszystkie dane zostan\xB9 "
    "skasowane.\nPozosta\xB3"
    "e opcje - Dane odczytane i prezentowane w oknie s\xB9 dost\xEApne.";
// Cut before 'e' after "Ostrze\xBF", before 'a' after "dzia\xB3", and before 'c' after "aj\xB9".
inline constexpr const char* kAbortCaption =
    "Ostrze\xBF"
    "enie o dzia\xB3"
    "aj\xB9"
    "cym w\xB9tku.";
// The \n splits the notice into two lines.
inline constexpr const char* kAbortNone =
    "Nie wykryto uruchomionego procesu odczytu\nRaportu Okresowego lub Kopii Elektronicznej.";
// The leading blank belongs to the text.
inline constexpr const char* kWaitText = " Prosz\xEA czeka\xE6...";
inline constexpr const char* kSeekCom = "Szukaj Port\xF3w";
inline constexpr const char* kSeekPrinter = "Szukaj drukark\xEA/Kopi\xEA";
inline constexpr const char* kKEviaDr = "Kopia Elektroniczna przez drukark\xEA";
inline constexpr const char* kZapisRaportow = "Zapis do pliku   ";
inline constexpr const char* kCDBox = "Automatyczne buforowanie CD   ";
inline constexpr const char* kDRKolumn = "Drukowanie raport\xF3w w kolumnach   ";
// "Ilo\x9C\xE6" needs no cut: a backslash always starts a new escape, so \x9C ends there.
inline constexpr const char* kIloscStron = "Ilo\x9C\xE6 stron   ";
inline constexpr const char* kIloscKolumn = "Ilo\x9C\xE6 kolumn   ";
inline constexpr const char* kMainMenu = "G\xB3\xF3wne menu";
inline constexpr const char* kTypUrz =
    "Typ urz\xB9"
    "dzenia";
inline constexpr const char* kWersja = "Wersja oprogramowania";
inline constexpr const char* kCzas =
    "Czas urz\xB9"
    "dzenia";
inline constexpr const char* kNumerPF = "Numer unikatowy";
inline constexpr const char* kDataPierwszego = "Data pierwszego RD";
inline constexpr const char* kOstatni = "Ostatni zapis";
inline constexpr const char* kZerowania = "Ilo\x9C\xE6 zerowa\xF1 RAM";
inline constexpr const char* kTryb = "Tryb pracy";
inline constexpr const char* kVatValueL = "Warto\x9C\xE6 VAT";
inline constexpr const char* kFontSize = "Czcionka wydruku";
inline constexpr const char* kBajtyL = "Odczytano kB";
// In Qt menu texts '&' marks the following letter as the keyboard mnemonic and is not shown; in
// "Zam&knij" that letter is 'k'.
inline constexpr const char* kMenuPlik = "&Plik";
inline constexpr const char* kMenuDrukuj = "&Drukuj";
inline constexpr const char* kMenuWybierz = "&Wybierz drukark\xEA";
inline constexpr const char* kMenuZapisz = "&Zapisz";
inline constexpr const char* kMenuWczytaj = "&Wczytaj";
inline constexpr const char* kMenuZamknij = "Zam&knij";
inline constexpr const char* kMenuFonty = "&Fonty";
inline constexpr const char* kMenuUstawienia = "&Ustawienia";
inline constexpr const char* kMenuColor = "&Color";
inline constexpr const char* kMenuArchiwum = "&Archiwum";
inline constexpr const char* kMenuCD = "&CD";
// The CD submenu items carry their mnemonic inside the text, as with 'w' here and 'k' in the next
// item.
inline constexpr const char* kCD1 = "Zapisz zawarto\x9C\xE6 okna &wprost";
inline constexpr const char* kCD2 = "Zapisz zawarto\x9C\xE6 okna w &katalogu";
inline constexpr const char* kCD3 = "Wypalenie &p\xB3ytki";
inline constexpr const char* kCD4 = "Poka\xBF &okno systemowe obs\xB3ugi";
inline constexpr const char* kCD5 = "Poka\xBF zawarto\x9C\xE6 &bufora zapisu";
inline constexpr const char* kMenuDodatki = "&Dodatki";
// These Tools items become the main window's menu entries handled in Takro_tools.cpp; the fifth
// and sixth have no mnemonic.
inline constexpr const char* kTool1 = "&Szczeg\xF3\xB3owe informacje o portach zainstalowanych.";
inline constexpr const char* kTool2 = "&Informacje o wszystkich portach szeregowych";
inline constexpr const char* kTool3 = "&Weryfikacja dokumentu KOLVAR";
inline constexpr const char* kTool4 = "I&nformacje o konfiguracji systemu";
inline constexpr const char* kTool5 = "Weryfikacja sygnatur danych dobowych";
inline constexpr const char* kTool6 = "Licznik kilometrow wydruku";
inline constexpr const char* kMenuO = "&O programie";
// "ca\xB3" is cut before 'e', a hex digit.
inline constexpr const char* kPop1 =
    "Drukuj ca\xB3"
    "e okno";
inline constexpr const char* kPop2 = "Drukuj zaznaczony fragment";
inline constexpr const char* kPop3 = "Kopiuj wszystko do schowka";
inline constexpr const char* kPop4 = "Kopiuj zaznaczenie do schowka";
inline constexpr const char* kFormWelcome = "Okno powitalne";
inline constexpr const char* kFormKopia = "Kopia Elektroniczna";
inline constexpr const char* kFormSig = "Weryfikacja sygnatur danych dobowych";
inline constexpr const char* kFormLic = "O programie";
inline constexpr const char* kFormKM = "Licznik kilometr\xF3w wydruku";
inline constexpr const char* kFormPR = "Generacja raportu okresowego";
inline constexpr const char* kPR1 = "Pocz\xB9tkowy numer raportu dobowego:";
// "Ko\xF1" is cut before 'c', as in kHintDate2.
inline constexpr const char* kPR2 =
    "Ko\xF1"
    "cowy numer raportu dobowego:";
inline constexpr const char* kVatLetterBad = "Stawka VAT musi by\xE6 liter\xB9 od A do G.";

// "B\xB3\xEA" is cut because 'd' follows.
inline constexpr const char* kBadRange =
    "B\xB3\xEA"
    "dny zakres raport\xF3w.";
// The leading blanks are part of the message, as in kNotForPrinter.
inline constexpr const char* kNoDevice =
    "          Nie ma zainicjowanego urz\xB9"
    "dzenia w programie.";
inline constexpr const char* kNotForPrinter = "          Funkcja niedostepna dla tej drukarki.";
inline constexpr const char* kEmptyArchive = "Katalog jest pusty.";
// Several lines joined from pieces; the cuts before 'c' follow "podaj\xB9" and "zako\xF1", while
// "\x9Cli" and "jednocz\xEAnie" need none.
inline constexpr const char* kCashNoFileName =
    "Wybrano zapis do pliku nie podaj\xB9"
    "c jego nazwy.\nZapis nie zastanie rozpocz\xEAty. "
    "Prosz\xEA wybra\xE6 plik\nnaciskaj\xB9"
    "c s\xB9siedni klawisz: <Podaj plik>.\nJe\x9Cli jest "
    "wybrany jednocz\xEAnie zapis na CD, wtedy\nplik zostanie automatycznie przepisany do "
    "katalog\xF3w\nsystemowych po zako\xF1"
    "czeniu odczytu.";
// The \n breaks split the notice into three lines.
inline constexpr const char* kReceiveNoFile =
    "Wybrano zapis do pliku.\nWtym przypadku zapis do pliku nie mo\xBF"
    "e by\xE6 wykonany.\n"
    "Program wykona si\xEA z zapisem do okna.";
inline constexpr const char* kNoOperation = "Wybierz operacj\xEA z menu.";

}  // namespace app::text
