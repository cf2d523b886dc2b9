// The texts of printing, saving, loading and copying the result list, in
// Windows-1250.
#pragma once

namespace app::text {

// Caption of the report print's messages and of the printer-choice result.
inline constexpr const char* kPrintCaption = "Drukowanie Raportu Okresowego";
// Literals are split where a hex escape is followed by a letter that is also a hex digit, which
// the escape would otherwise swallow.
inline constexpr const char* kBufferEmpty =
    "Bufor jest pusty.\nProces drukowania nie mo\xBF"
    "e by\xE6 rozpocz\xEAty.";
// Asked while a column is wider than the page; declining shows kCannotGoOn instead of fitting the
// font.
inline constexpr const char* kLineTooWide =
    "Nie mo\xBFna wydrukowa\xE6 wiersza.\nZa du\xBF"
    "a czcionka. Skorygowa\xE6?";
// Also shown when no smaller font size fits, or when the layout places no line.
inline constexpr const char* kCannotGoOn =
    "Nie mo\xBFna kontunuowa\xE6 wydruk\xF3w.\nProsz\xEA zmieni\xE6 ustawienia";
// A print caption containing this word names the job kSettlementTitle plus the number field; any
// other caption uses kPeriodTitle.
inline constexpr const char* kSettlementWord = "rozliczeniowy";
inline constexpr const char* kSettlementTitle = "Raport_rozliczeniowy_";
inline constexpr const char* kPeriodTitle = "Raport okresowy";
// A printed line containing this heading turns on fiscal-mark drawing from that line on.
inline constexpr const char* kSettlementHeading = "RAPORT ROZLICZENIOWY";
// A printf format taking the page number and the page count. It is formatted into a 48-byte buffer
// and appended to the caption after a blank.
inline constexpr const char* kPageOf = "Strona %d/%d";
inline constexpr const char* kNothingSelectedPrint =
    "Nie wybrano \xBF"
    "adnego wiersza\ndo wydrukowania.";
inline constexpr const char* kNothingToPrint = "Nie ma nic do wydrukowania.";
inline constexpr const char* kNoPrinterDefined = "Nie zdefiniowano drukarki.";
inline constexpr const char* kPrintFailed =
    "Nie mo\xBFna kontunuowa\xE6 wydruku.\nSprawd\x9F, czy drukarka domy\x9Clna jest dost\xEApna.\n"
    "Je\x9Cli nie to zmie\xF1 w systemie lub programie.";
inline constexpr const char* kListJobTitle = "Wydruk Kolvar";
inline constexpr const char* kPrinterChanged = "Zmieniono drukark\xEA dla programu.";
inline constexpr const char* kPrinterNotChosen = "Nie wybrano drukarki.";
inline constexpr const char* kNoPrinterInSystem = "Drukarki nie ma w systemie Windows.";
inline constexpr const char* kPdfTitle = "Wydruk do pliku PDF";
// A chosen file name without a .pdf ending, in any letter case, gets one appended.
inline constexpr const char* kPdfFilter = "Plik PDF (*.pdf)";
// Followed by the output file name, or by the printer name when no file is set.
inline constexpr const char* kCannotStartPrint = "Nie mo\xBFna rozpocz\xB9\xE6 wydruku: ";

inline constexpr const char* kSaveCaption = "Obs\xB3uga zapisu na dysk";
inline constexpr const char* kNothingToSave = "Nie ma informacji do zapisu,\nlub brak nazwy pliku.";
inline constexpr const char* kSaveTitle = "Zapis pliku na dysk.";
inline constexpr const char* kSaveFilterName = "Raport Okresowy (";
inline constexpr const char* kSaveDone = "Zapis zosta\xB3 wykonany.";
inline constexpr const char* kSaveFailed =
    "B\xB3"
    "ad systemowy zapisu pliku.";
inline constexpr const char* kEncodingLabel = "Kodowanie:";
inline constexpr const char* kLoadCaption = "Wczytanie pliku z danymi";
inline constexpr const char* kLoadCancelled = "Zaniechano wczytywanie pliku.";
inline constexpr const char* kFileContents = "Zawarto\x9C\xE6 pliku: ";
inline constexpr const char* kAllFiles = "Wszystkie pliki (*.*)";
inline constexpr const char* kTextFile = "Plik tekstowy (*.txt)";
inline constexpr const char* kAnyFile = "Dowolny plik (*.*)";
inline constexpr const char* kTooMuchToCopy =
    "Za du\xBF"
    "a ilo\x9C\xE6 danych do kopiowania.";
inline constexpr const char* kNothingSelectedCopy =
    "Nie wybrano \xBF"
    "adnego wiersza\ndo zapisania.";

}  // namespace app::text
