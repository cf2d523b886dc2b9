// The main window's layouts, operation menus and entry-field rules.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/Forms.h"
#include "app/Operations.h"
#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Waitform.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"

namespace {

// Each test gets a fresh main window that has already been shown once. Every message goes to a
// scripted prompt that records it instead of opening a box.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    w = std::make_unique<TTakroForm>(false);
    w->show();              // first show: no device found, the printer layout
    prompt.ClearEntries();  // what the first show's search said
  }
  void TearDown() override {
    // The window is destroyed before the prompt is unset, so anything said during its teardown
    // still reaches the scripted prompt.
    w.reset();
    platform::SetPrompt(nullptr);
  }

  // Only the texts, in the order recorded since the last ClearEntries.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }

  // Reads the colour the widget paints its foreground with. Required-field labels are checked
  // against exact Qt::red.
  QColor Colour(QWidget* c) { return c->palette().color(c->foregroundRole()); }
  bool Red(QWidget* c) { return Colour(c) == QColor(Qt::red); }

  // Chooses the row at a menu position as the user would.
  void Choose(int position) { w->KodOperacji->setCurrentIndex(position); }

  platform::ScriptedPrompt prompt;
  StandInWindows windows;
  std::unique_ptr<TTakroForm> w;
};

// SetUp's first show found no device, which leaves layout 1, the printer layout, with its own
// wording on the run button and the print label.
TEST_F(MainWindowTest, FirstShowWithoutDeviceGivesPrinterLayout) {
  EXPECT_EQ(w->LayoutMode(), 1);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Program do odczytu Pami\u0119ci Fiskalnej, "
                                                "Kopii Elektronicznej i Archiwum"));
  EXPECT_EQ(w->OdczytRO->text(), "Wykonaj");
  EXPECT_EQ(w->WydrukL2->text(), "WYDRUK: ");
}

// Which entry controls each layout shows.
TEST_F(MainWindowTest, EachLayoutShowsItsControls) {
  struct Case {
    int mode;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  // Layout 4 shows only the operation menu and the file controls. Layouts 2 and 3 differ in which
  // of Zapis1RD, Zapis2RD, ForName and the VAT value fields appear.
  const Case cases[] = {
      {1,
       {"KodOperacji", "BeginDat", "EndDat", "Label1", "Label3"},
       {"Paragon", "Label13", "Zapis1", "Zapis2", "Label14", "Label16", "Zapis1RD", "Zapis2RD",
        "PozName", "Label17", "ForName", "VATname", "VATvalue", "VATvalueL", "DoPliku", "Katalog"}},
      {2,
       {"KodOperacji", "BeginDat", "EndDat", "Label1", "Label3", "Paragon", "Label13", "Zapis1",
        "Zapis2", "Label14", "Label16", "Zapis1RD", "Zapis2RD", "PozName", "Label17", "ForName",
        "VATname", "DoPliku", "Katalog"},
       {"VATvalue", "VATvalueL"}},
      {3,
       {"KodOperacji", "BeginDat", "EndDat", "Label1", "Label3", "Paragon", "Label13", "Zapis1",
        "Zapis2", "Label14", "Label16", "PozName", "Label17", "VATname", "VATvalue", "VATvalueL",
        "DoPliku", "Katalog"},
       {"Zapis1RD", "Zapis2RD", "ForName"}},
      {4,
       {"KodOperacji", "DoPliku", "Katalog"},
       {"BeginDat", "EndDat", "Label1", "Label3", "Paragon", "Label13", "Zapis1", "Zapis2",
        "Label14", "Label16", "Zapis1RD", "Zapis2RD", "PozName", "Label17", "ForName", "VATname",
        "VATvalue", "VATvalueL"}},
  };
  for (const Case& c : cases) {
    // Maps each case's number to the call that sets that layout; LayoutMode() must then report the
    // same number.
    switch (c.mode) {
      case 1:
        w->LayoutPrinterMode();
        break;
      case 2:
        w->LayoutCopyMode();
        break;
      case 3:
        w->LayoutArchiveMode();
        break;
      case 4:
        w->LayoutCashRegisterMode();
        break;
    }
    EXPECT_EQ(w->LayoutMode(), c.mode);
    for (const char* n : c.shown) {
      auto* x = w->findChild<QWidget*>(n);
      ASSERT_NE(x, nullptr) << n;
      // Both visible and enabled are required, since a control can be shown but greyed out.
      EXPECT_TRUE(x->isVisible() && x->isEnabled()) << "mode " << c.mode << " " << n;
    }
    for (const char* n : c.hidden) {
      auto* x = w->findChild<QWidget*>(n);
      ASSERT_NE(x, nullptr) << n;
      EXPECT_FALSE(x->isVisible()) << "mode " << c.mode << " " << n;
    }
    // The window ends just below the operation menu.
    const int bottom = w->KodOperacji->mapTo(w.get(), QPoint(0, w->KodOperacji->height())).y();
    EXPECT_EQ(w->height(), bottom + 2) << "mode " << c.mode;
  }
  // Dates: editable in blue for the printer, read-only otherwise.
  w->LayoutPrinterMode();
  EXPECT_FALSE(w->BeginDat->isReadOnly());
  EXPECT_EQ(Colour(w->BeginDat), QColor(0, 0, 255));
  w->LayoutCopyMode();
  // In the copy layout the dates become read-only and the copy-only combo boxes are filled: three
  // name formats and seven VAT entries, each showing its heading as the current text.
  EXPECT_TRUE(w->BeginDat->isReadOnly());
  EXPECT_EQ(w->Label17->text(), QString::fromUtf8("Nazwa towaru lub tytu\u0142  "));
  EXPECT_EQ(w->ForName->count(), 3);
  EXPECT_EQ(w->ForName->currentText(), "Format Nazwy");
  EXPECT_EQ(w->VATname->count(), 7);
  EXPECT_EQ(w->VATname->currentText(), "VAT");
}

// Every listed row of every table: its menu position chooses its code.
TEST_F(MainWindowTest, MenuPositionsGiveTheTableCodes) {
  // codes gives, by menu position, the operation code each row must produce. defaultCode is what a
  // fresh fill reports before any choice.
  struct Case {
    const char* name;
    std::function<void()> layout;
    std::vector<int> codes;  // by position
    int defaultCode;
  };
  const Case cases[] = {
      {"printer", [&] { w->LayoutPrinterMode(); }, {1, 2, 3, 7, 45, 46, 8, 4, 5, 6}, 1},
      {"copy",
       [&] { w->LayoutCopyMode(); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 40, 43, 41},
       4},
      {"archive",
       [&] {
         // The archive window is closed first because Archiwizacja1Click refuses while that window
         // is open, as ArchiveMenuRefusedWhileBusyOrOpen shows.
         ArchiwizacjaForm->close();
         w->Archiwizacja1Click();
       },
       {1, 2, 3, 4, 7, 8, 6, 9, 10, 14, 15, 5, 12, 13, 16, 17, 11, 40, 44, 42},
       3},
      {"cash register", [&] { w->LayoutCashRegisterMode(); }, {101, 102}, 101},
  };
  for (const Case& c : cases) {
    c.layout();
    // The archive menu has 20 rows here because its invoice-only rows stay out until
    // showInvoiceOperations is set.
    ASSERT_EQ(w->KodOperacji->count(), static_cast<int>(c.codes.size())) << c.name;
    // The default is row 0's code. In the copy table row 0 repeats row 4, so a fresh fill reports
    // 4 even though position 0, which is row 1, gives 1.
    EXPECT_EQ(w->CurrentOperation(), c.defaultCode) << c.name;
    for (int pos = 0; pos < static_cast<int>(c.codes.size()); ++pos) {
      Choose(pos);
      EXPECT_EQ(w->CurrentOperation(), c.codes[pos]) << c.name << " position " << pos;
    }
  }
}

// Every row of the four operation tables as stored: text (Windows-1250
// bytes), code, invoice-only mark and the fields it asks for (first date,
// second date, number, first number, second number, name, VAT letter, VAT
// value). Row 0 is the default row; with the invoice rows offered, every
// later row is listed in the menu under its own text, in table order.
TEST_F(MainWindowTest, OperationTablesRowByRow) {
  // extendedOnly marks rows listed only when invoice operations are offered. required holds one
  // flag per entry field, in the order given above, compared here as a string of digits.
  struct Row {
    const char* text;
    int code;
    int extendedOnly;
    const char* required;
  };
  // rows points at the program's own table, so the stored data is checked and not only the menu
  // built from it.
  struct Table {
    const char* name;
    OperationRecord* rows;
    std::vector<Row> expected;
  };
  // clang-format off
  const Table tables[] = {
      {"CopyOperations", CopyOperations,
       {
           {"Szukanie DOKUMENTU o podanym numerze w ca\xB3" "ej Kopii", 4, 0, "00100000"},
           {"Ca\xB3" "a zawarto\x9C\xE6 pami\xEA" "ci Kopii Elektronicznej", 1, 0, "00000000"},
           {"Zawarto\x9C\xE6 Kopii Elektronicznej (DIR)", 2, 0, "00000000"},
           {"Odczytanie zawarto\x9C" "ci plik\xF3w w podanym zakresie Rap. Dob.", 3, 0, "11011000"},
           {"Szukanie DOKUMENTU o podanym numerze w ca\xB3" "ej Kopii", 4, 0, "00100000"},
           {"Szukanie DOKUMENTU o podanym numerze w zakresie Rap. Dob.", 5, 0, "11111000"},
           {"Szukanie PAR./FAKTUR o podanym numerze w zakresie Rap. Dob.", 6, 0, "11111000"},
           {"Odczytanie podanego pliku", 7, 0, "10010000"},
           {"Odczytanie statusu Kopii Elektronicznej", 8, 0, "00000000"},
           {"Szukanie PARAGON\xD3W z nazw\xB9 towaru w ca\xB3" "ej Kopii", 9, 0, "00000100"},
           {"Szukanie PARAGON\xD3W z nazw\xB9 towaru w zakresie Rap. Dob.", 10, 0, "11011100"},
           {"Szukanie DOKUMENT\xD3W sprzeda\xBFy w stawce VAT w ca\xB3" "ej Kopii", 11, 0, "00000010"},
           {"Szukanie DOKUMENT\xD3W sprzeda\xBFy w stawce VAT w zakresie Rap. Dob.", 12, 0, "11011010"},
           {"Szukanie DOKUMENTU o podanym tytule w ca\xB3" "ej Kopii", 13, 0, "00000100"},
           {"Szukanie DOKUMENTU o podanym tytule w zakresie Rap. Dob.", 14, 0, "11111100"},
           {"Generowanie RAPORTU OKRESOWEGO w zakresie dat Rap. Dobowych", 15, 0, "11000000"},
           {"Generowanie RAPORTU OKRESOWEGO w zakresie numer\xF3w Rap. Dobowych", 40, 0, "00000000"},
           {"Generowanie RAPORTU ROZLICZENIOWEGO w zakresie dat Rap. Dobowych", 43, 0, "11000000"},
           {"Generowanie RAPORTU ROZLICZENIOWEGO w zakresie numer\xF3w Rap. Dobowych", 41, 0, "00000000"},
       }},
      {"ArchiveOperations", ArchiveOperations,
       {
           {"Szukanie DOKUMENTU o podanym numerze w ca\xB3ym Archiwum", 3, 0, "00100000"},
           {"Odczytanie podanego pliku", 1, 0, "10010000"},
           {"Odczytanie zawarto\x9C" "ci plik\xF3w w podanym zakresie Rap. Dobowych", 2, 0, "11011000"},
           {"Szukanie DOKUMENTU o podanym numerze w ca\xB3ym Archiwum", 3, 0, "00100000"},
           {"Szukanie DOKUMENTU o podanym numerze w zakresie Rap. Dobowych", 4, 0, "11111000"},
           {"Szukanie DOKUMENTU o podanym tytule w ca\xB3ym Archiwum", 7, 0, "00000100"},
           {"Szukanie DOKUMENTU o podanym tytule w zakresie Rap. Dobowych", 8, 0, "11011100"},
           {"Szukanie PARAGON\xD3W o podanym numerze w zakresie Rap. Dobowych", 6, 0, "11011000"},
           {"Szukanie PARAGON\xD3W z pe\xB3n\xB9 nazw\xB9 towaru w ca\xB3ym Archiwum", 9, 0, "00000100"},
           {"Szukanie PARAGON\xD3W z pe\xB3n\xB9 nazw\xB9 towaru w zakresie Rap. Dobowych", 10, 0, "11011100"},
           {"Szukanie PARAGON\xD3W z fragmentem nazwy towaru w ca\xB3ym Archiwum", 14, 0, "00000100"},
           {"Szukanie PARAGON\xD3W z fragmentem nazwy towaru w zakresie Rap.Dob.", 15, 0, "11011100"},
           {"Szukanie PARAGON\xD3W o podanym numerze w ca\xB3ym Archiwum", 5, 0, "00100000"},
           {"Szukanie PARAGON\xD3W w stawce VAT w ca\xB3ym Archiwum", 12, 0, "00000010"},
           {"Szukanie PARAGON\xD3W w stawce VAT w zakresie Rap. Dob.", 13, 0, "11011010"},
           {"Szukanie PARAGON\xD3W z pe\xB3n\xB9 nazw\xB9 towaru w stawce VAT w Archiwum.", 16, 0, "00000110"},
           {"Szukanie PARAGON\xD3W z pe\xB3n\xB9 nazw\xB9 towaru w stawce VAT w Rap.Dob.", 17, 0, "11011110"},
           {"Szukanie FAKTUR o podanym numerze w ca\xB3ym Archiwum", 20, 1, "00100000"},
           {"Szukanie FAKTUR o podanym numerze w zakresie Rap. Dobowych", 21, 1, "11111000"},
           {"Szukanie FAKTUR z fragmentem nazwy towaru w ca\xB3ym Archiwum", 24, 1, "00000100"},
           {"Szukanie FAKTUR z fragmentem nazwy towaru w zakresie Rap. Dob.", 25, 1, "11011100"},
           {"Szukanie FAKTUR z nazw\xB9 towaru (20znak\xF3w) w stawce VAT w Archiwum.", 26, 1, "00000101"},
           {"Szukanie FAKTUR z nazw\xB9 towaru (20znak\xF3w) w stawce VAT w Rap.Dob.", 27, 1, "11011101"},
           {"Szukanie FAKTUR w stawce VAT w ca\xB3ym Archiwum", 28, 1, "00000001"},
           {"Szukanie FAKTUR w stawce VAT w zakresie Rap. Dob.", 29, 1, "11011001"},
           {"Generowanie RAPORTU OKRESOWEGO w zakresie dat Rap. Dobowych", 11, 0, "11000000"},
           {"Generowanie RAPORTU OKRESOWEGO w zakresie numer\xF3w Rap. Dobowych", 40, 0, "00000000"},
           {"Generowanie RAPORTU ROZLICZENIOWEGO w zakresie dat Rap. Dobowych", 44, 0, "11000000"},
           {"Generowanie RAPORTU ROZLICZENIOWEGO w zakresie numer\xF3w Rap. Dobowych", 42, 0, "00000000"},
       }},
      {"PrinterOperations", PrinterOperations,
       {
           {"Odczyt RAPORTU OKRESOWEGO w zakresie dat Rap. Dob. z drukarki fiskalnej", 1, 0, "11000000"},
           {"Odczyt RAPORTU OKRESOWEGO w zakresie dat Rap. Dob. z drukarki fiskalnej", 1, 0, "11000000"},
           {"Odczyt zawarto\x9C" "ci pami\xEA" "ci fiskalnej z drukarki", 2, 0, "00000000"},
           {"Odczyt zawarto\x9C" "ci pami\xEA" "ci podr\xEA" "cznej z drukarki", 3, 0, "00000000"},
           {"Odczyt RAPORTU ROZLICZENIOWEGO w zakresie dat Rap. Dob. z drukarki fiskalnej.", 7, 0, "11000000"},
           {"Generowanie RAPORTU OKRESOWEGO wed\xB3ug numer\xF3w Rap. Dob. z drukarki fiskalnej.", 45, 0, "00000000"},
           {"Generowanie RAPORTU ROZLICZENIOWEGO wed\xB3ug numer\xF3w Rap. Dob. z drukarki fiskalnej.", 46, 0, "00000000"},
           {"Odczyt BAZY DANYCH z drukarki fiskalnej.", 8, 0, "00000000"},
           {"Odbi\xF3r pliku z portu szeregowego 9600 bod\xF3w.", 4, 0, "00000000"},
           {"Odbi\xF3r pliku z portu szeregowego 19200 bod\xF3w.", 5, 0, "00000000"},
           {"Odbi\xF3r pliku z portu szeregowego 38400 bod\xF3w.", 6, 0, "00000000"},
       }},
      {"CashRegisterOperations", CashRegisterOperations,
       {
           {"Odczyt raportu okresowego z Kasy Dravon", 101, 0, "00000000"},
           {"Odczyt raportu okresowego z Kasy Dravon", 101, 0, "00000000"},
           {"Odczyt dziennika EJ z pami\xEA" "ci podr\xEA" "cznej z Kasy Dravon", 102, 0, "00000000"},
       }},
  };
  // clang-format on
  w->Job().showInvoiceOperations = true;
  for (const Table& t : tables) {
    std::size_t n = 0;
    while (t.rows[n].text != nullptr) ++n;
    // Each table ends with a row whose text is null. n counts the rows before it, the default row
    // 0 included.
    ASSERT_EQ(n, t.expected.size()) << t.name;
    w->FillOperationMenu(t.rows);
    // FillOperationMenu lists every row except row 0, so the menu has n - 1 entries; with invoice
    // rows offered, none are left out.
    ASSERT_EQ(w->KodOperacji->count(), static_cast<int>(n) - 1) << t.name;
    for (std::size_t i = 0; i < n; ++i) {
      const OperationRecord& r = t.rows[i];
      const Row& e = t.expected[i];
      EXPECT_EQ(std::string(r.text), e.text) << t.name << " row " << i;
      EXPECT_EQ(r.code, e.code) << t.name << " row " << i;
      EXPECT_EQ(r.extendedOnly, e.extendedOnly) << t.name << " row " << i;
      std::string required;
      // The flags become a digit string. For example, copy code 5 gives 11111000: both dates, the
      // number and both file numbers.
      for (std::uint8_t f : r.required) required += f ? '1' : '0';
      EXPECT_EQ(required, e.required) << t.name << " row " << i;
      // Row i sits at menu position i - 1. Its label, converted back to Windows-1250, must equal
      // the table text.
      if (i > 0) {
        EXPECT_EQ(app::Cp(w->KodOperacji->itemText(static_cast<int>(i) - 1)), e.text)
            << t.name << " row " << i;
      }
    }
  }
}

// The captions, menu texts and hints of the window once it has been shown.
TEST_F(MainWindowTest, CaptionsMenusAndHints) {
  // The shared second half of both date hints. Each hint is its own first sentence followed by
  // this tail.
  const char* const kDateHintTail =
      " Wpisuje si\xEA automatycznie\npo wybraniu linii (klikni\xEA"
      "ciu) w s\xB9siednim oknie.\nPodw\xF3jne klikni\xEA"
      "cie powoduje identyczny wpis\ndw\xF3"
      "ch identycznych dat.";
  const std::string beginHint = std::string("Data pocz\xB9tkowa.") + kDateHintTail;
  std::string endHint =
      "Data ko\xF1"
      "cowa.";
  endHint += kDateHintTail;
  struct Case {
    const char* name;  // a control, a menu or a menu item
    const char* text;  // caption, title or item text; null: not looked at
    const char* hint;  // null: not looked at
  };
  const Case cases[] = {
      {"Label1", "Pierwsza data z zakresu   ", nullptr},
      {"Label3", "Druga data z zakresu   ", nullptr},
      {"Label13", "Numer   ", nullptr},
      {"Label14", "Numer 1 pliku/RD   ", nullptr},
      {"Label16", "Numer 2 pliku/RD  ", nullptr},
      {"WydrukL2", "WYDRUK: ", nullptr},
      {"SeekCom", "Szukaj Port\xF3w", nullptr},
      {"Button1", "Czytaj", nullptr},
      {"SeekPrinter", "Szukaj drukark\xEA/Kopi\xEA",
       "Przeszukuje komputer w celu znalezienia urz\xB9"
       "dzenia\nKolvar pod\xB3\xB9"
       "czonego do portu USB.\nDzia\xB3"
       "a tylko i wy\xB3\xB9"
       "cznie dla urz\xB9"
       "dze\xF1 pod\xB3\xB9"
       "czonych\nbezpo\x9Crednio do portu USB systemu Windows."},
      {"KEviaDr", nullptr,
       "Wybranie komunikacji do Kopii Elektronicznej poprzez port szeregowy drukarki."},
      {"BeginDat", nullptr, beginHint.c_str()},
      {"EndDat", nullptr, endHint.c_str()},
      {"ListBox", nullptr, "G\xB3\xF3wne okno programu z danymi."},
      {"OdczytRO", "Wykonaj", nullptr},
      {"Przerwij", "Przerwij", nullptr},
      {"Katalog", "Podaj plik", nullptr},
      {"DRKolumn", "Drukowanie raport\xF3w w kolumnach   ", nullptr},
      {"Plik1", "&Plik", nullptr},
      {"Drukuj1", "&Drukuj", nullptr},
      {"Wybierzdrukark1", "&Wybierz drukark\xEA", nullptr},
      {"Zapisz1", "&Zapisz", nullptr},
      {"Wczytaj1", "&Wczytaj", nullptr},
      {"Zamknij1", "Zam&knij", nullptr},
      {"Fonty", "&Fonty", nullptr},
      {"Fonty1", "&Ustawienia", nullptr},
      {"Color1", "&Color", nullptr},
      {"Archiwizacja1", "&Archiwum", nullptr},
      {"CD1", "&CD", nullptr},
      {"Zapiszzawartoscokna1", "Zapisz zawarto\x9C\xE6 okna &wprost", nullptr},
      {"Zapiszzawartooknawkatalogu1", "Zapisz zawarto\x9C\xE6 okna w &katalogu", nullptr},
      {"Wypalenieplytki1", "Wypalenie &p\xB3ytki", nullptr},
      {"Pokazoknosystemoweobslugi1", "Poka\xBF &okno systemowe obs\xB3ugi", nullptr},
      {"PokazZawartoscBuforaCD", "Poka\xBF zawarto\x9C\xE6 &bufora zapisu", nullptr},
      {"Dodatki1", "&Dodatki", nullptr},
      {"Szczegoweinformacjeoportachzainstalowanych1",
       "&Szczeg\xF3\xB3owe informacje o portach zainstalowanych.", nullptr},
      {"Informacjeowszystkichportachszeregowych1", "&Informacje o wszystkich portach szeregowych",
       nullptr},
      {"WeryfikacjadokumentuKOLVAR1", "&Weryfikacja dokumentu KOLVAR", nullptr},
      {"Informacjeokonfiguracjisystemu1", "I&nformacje o konfiguracji systemu", nullptr},
      {"Signature_Verification", "Weryfikacja sygnatur danych dobowych", nullptr},
      {"Licznikkilometr1", "Licznik kilometrow wydruku", nullptr},
      {"Oprogramie1", "&O programie", nullptr},
      {"Drukuj_calosc",
       "Drukuj ca\xB3"
       "e okno",
       nullptr},
      {"Drukuj_select", "Drukuj zaznaczony fragment", nullptr},
      {"Kopiujdoschowka1", "Kopiuj wszystko do schowka", nullptr},
      {"Kopiujfragmentdoschowka1", "Kopiuj zaznaczenie do schowka", nullptr},
  };
  for (const Case& c : cases) {
    // findChild searches the whole object tree of the window, so menus and actions are found as
    // well as widgets.
    QObject* o = w->findChild<QObject*>(c.name);
    ASSERT_NE(o, nullptr) << c.name;
    if (c.text != nullptr) {
      QString text;
      // The caption is read according to the object's Qt type: a label's or button's text, a
      // menu's title, or an action's text.
      if (auto* l = qobject_cast<QLabel*>(o)) {
        text = l->text();
      } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        text = b->text();
      } else if (auto* m = qobject_cast<QMenu*>(o)) {
        text = m->title();
      } else if (auto* a = qobject_cast<QAction*>(o)) {
        text = a->text();
      } else {
        ADD_FAILURE() << c.name << " carries no caption";
      }
      // app::Cp turns the Qt string into Windows-1250 bytes so it can be compared with the byte
      // strings in the table.
      EXPECT_EQ(app::Cp(text), c.text) << c.name;
    }
    if (c.hint != nullptr) {
      // A hint expected on an object that is not a widget, such as an action, fails this
      // assertion.
      auto* widget = qobject_cast<QWidget*>(o);
      ASSERT_NE(widget, nullptr) << c.name;
      EXPECT_EQ(app::Cp(widget->toolTip()), c.hint) << c.name;
    }
  }
}

TEST_F(MainWindowTest, ArchiveExtendedRowsListedOnlyWhenOffered) {
  w->Archiwizacja1Click();
  // Without invoice rows, the archive menu has 20 entries and its last four positions give the
  // report codes 11, 40, 44 and 42.
  ASSERT_EQ(w->KodOperacji->count(), 20);
  const int hidden[][2] = {{16, 11}, {17, 40}, {18, 44}, {19, 42}};
  for (auto [pos, code] : hidden) {
    Choose(pos);
    EXPECT_EQ(w->CurrentOperation(), code) << pos;
  }
  w->Job().showInvoiceOperations = true;
  w->FillOperationMenu(ArchiveOperations);
  // Once offered, eight invoice rows (codes 20, 21 and 24 to 29) take positions 16 to 23 and push
  // the report rows to 24 to 27, so 20 + 8 = 28.
  ASSERT_EQ(w->KodOperacji->count(), 28);
  const int listed[][2] = {{16, 20}, {17, 21}, {18, 24}, {19, 25}, {20, 26}, {21, 27},
                           {22, 28}, {23, 29}, {24, 11}, {25, 40}, {26, 44}, {27, 42}};
  for (auto [pos, code] : listed) {
    Choose(pos);
    EXPECT_EQ(w->CurrentOperation(), code) << pos;
  }
  // Position 18 is table row 19, the third invoice row.
  EXPECT_EQ(w->KodOperacji->itemText(18),
            QString::fromUtf8("Szukanie FAKTUR z fragmentem nazwy towaru w ca\u0142ym Archiwum"));
}

// The default row after each fill and the red labels of its fields.
TEST_F(MainWindowTest, DefaultRowAndItsRedLabels) {
  struct Case {
    std::function<void()> layout;
    int code;
    // red lists labels of fields the default row requires, which must be painted Qt::red; plain
    // lists fields it does not require.
    std::vector<QWidget*> red;
    std::vector<QWidget*> plain;
    QString text;
  };
  // Printer row 0 requires both dates (11000000), so Label1 and Label3 are red. Copy and archive
  // row 0 require only the number (00100000), so only Label13 is red, and the cash register row
  // requires nothing.
  const Case cases[] = {
      {[&] { w->LayoutPrinterMode(); },
       1,
       {w->Label1, w->Label3},
       {w->Label13, w->Label14, w->Label16, w->Label17, w->ForName, w->VATname, w->VATvalue,
        w->VATvalueL},
       QString::fromUtf8(
           "Odczyt RAPORTU OKRESOWEGO w zakresie dat Rap. Dob. z drukarki fiskalnej")},
      {[&] { w->LayoutCopyMode(); },
       4,
       {w->Label13},
       {w->Label1, w->Label3, w->Label14, w->Label16, w->Label17, w->ForName, w->VATname},
       QString::fromUtf8("Szukanie DOKUMENTU o podanym numerze w ca\u0142ej Kopii")},
      {[&] { w->Archiwizacja1Click(); },
       3,
       {w->Label13},
       {w->Label1, w->Label3, w->Label14, w->Label16, w->Label17, w->VATname, w->VATvalue},
       QString::fromUtf8("Szukanie DOKUMENTU o podanym numerze w ca\u0142ym Archiwum")},
      {[&] { w->LayoutCashRegisterMode(); },
       101,
       {},
       {w->Label1, w->Label3, w->Label13},
       QString::fromUtf8("Odczyt raportu okresowego z Kasy Dravon")},
  };
  for (const Case& c : cases) {
    // Closed before each layout so that the archive menu click is not refused as a second window.
    ArchiwizacjaForm->close();
    c.layout();
    EXPECT_EQ(w->CurrentOperation(), c.code);
    EXPECT_EQ(w->KodOperacji->currentText(), c.text);
    for (QWidget* x : c.red) EXPECT_TRUE(Red(x)) << x->objectName().toStdString();
    for (QWidget* x : c.plain) EXPECT_FALSE(Red(x)) << x->objectName().toStdString();
  }
  // A chosen row repaints: archive row 22 (name and VAT value) after the
  // default's number.
  ArchiwizacjaForm->close();
  w->Archiwizacja1Click();
  w->Job().showInvoiceOperations = true;
  w->FillOperationMenu(ArchiveOperations);
  Choose(21);  // code 27: dates, numbers, name, VAT value
  EXPECT_EQ(w->CurrentOperation(), 27);
  // Required 11011101 has 0 at the number and VAT letter places, so Label13 loses the red the
  // default row gave it and VATname stays plain.
  for (QWidget* x : {static_cast<QWidget*>(w->Label1), static_cast<QWidget*>(w->Label17),
                     static_cast<QWidget*>(w->VATvalue), static_cast<QWidget*>(w->VATvalueL)})
    EXPECT_TRUE(Red(x)) << x->objectName().toStdString();
  EXPECT_FALSE(Red(w->Label13));
  EXPECT_FALSE(Red(w->VATname));
}

// The menu's choice is looked up in the table that filled it, whatever
// window shows: with the archive window closed a search row stays a search,
// and the copy rows stay copy rows without the copy window.
TEST_F(MainWindowTest, ChoiceUsesTheTableThatFilledTheMenu) {
  // Fills the menu from the archive table and shows the archive window, which is then hidden
  // before any choice.
  w->Archiwizacja1Click();
  ArchiwizacjaForm->hide();
  Choose(2);  // "Szukanie DOKUMENTU o podanym numerze w całym Archiwum"
  // Position p is row p + 1 of the table that filled the menu: here row 3 gives 3, and position 7,
  // row 8, gives 9.
  EXPECT_EQ(w->CurrentOperation(), 3);
  Choose(7);
  EXPECT_EQ(w->CurrentOperation(), 9);  // not the printer table's 4 (file reception)

  w->LayoutCopyMode();
  ASSERT_FALSE(KopiaElektronicznaForm->isVisible());
  // Copy position 12 is row 13, code 13, while the copy window stays hidden.
  Choose(12);
  EXPECT_EQ(w->CurrentOperation(), 13);
}

TEST_F(MainWindowTest, ArchiveMenuRefusedWhileBusyOrOpen) {
  // While busy, the first click leaves layout 1 and records the first message. The next click
  // opens the archive layout and window. A third click, with the window open, records the second
  // message.
  w->Job().busy = true;
  w->Archiwizacja1Click();
  w->Job().busy = false;
  EXPECT_EQ(w->LayoutMode(), 1);
  w->Archiwizacja1Click();
  EXPECT_EQ(w->LayoutMode(), 3);
  EXPECT_TRUE(ArchiwizacjaForm->isVisible());
  w->Archiwizacja1Click();
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0],
            "Pr\xF3"
            "ba otwarcia okna archiwizacji\rprzy w\xB3"
            "aczonym w\xB9tku wyszukiwania.");
  EXPECT_EQ(Messages()[1],
            "Mo\xBF"
            "e by\xE6 otwarte tylko jedno okno obs\xB3ugi");
}

TEST(NormaliseDate, Cases) {
  // Two-digit years 80 to 99 take 19 and lower ones, single digits included, take 20; four-digit
  // years stay. Parts are padded to two digits, missing parts become 00, and '/' is accepted like
  // '.' and '-'.
  const char* cases[][2] = {
      {"15.3.4", "2015-03-04"},   {"85-1-2", "1985-01-02"}, {"99-1-2", "1999-01-02"},
      {"2016-1-2", "2016-01-02"}, {"7-2-3", "2007-02-03"},  {"80-2-3", "1980-02-03"},
      {"1999-2-3", "1999-02-03"}, {"15", "2015-00-00"},     {"79/12/31", "2079-12-31"},
      {"", "2000-00-00"},
  };
  for (auto& c : cases) EXPECT_EQ(NormaliseDate(c[0]), c[1]) << c[0];
}

TEST_F(MainWindowTest, EnterInDateFieldsNormalises) {
  w->LayoutPrinterMode();
  for (QLineEdit* f : {w->BeginDat, w->EndDat}) {
    f->setText("85-1-2");
    // Return normalises the field in place. Any other key is ordinary typing, which leaves the raw
    // text plus the typed letter.
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_EQ(f->text(), "1985-01-02");
    f->setText("85-1-2");
    QTest::keyClick(f, Qt::Key_A);
    EXPECT_EQ(f->text(), "85-1-2a");
  }
}

TEST_F(MainWindowTest, VatValueRules) {
  // Checked in the archive layout, where the VAT value field is shown.
  w->LayoutArchiveMode();
  struct Case {
    const char* typed;
    const char* message;  // empty: none
    const char* kept;
  };
  // 'zw' in either case and up to two digits pass silently. A third character is refused and the
  // text is cut back to two. Other bad text is kept but reported.
  const Case cases[] = {
      {"zw", "", "zw"},
      {"ZW", "", "ZW"},
      {"23", "", "23"},
      {"1a", "Tylko znak w lub cyfra.", "1a"},
      {"x", "Tylko znak z lub cyfra.", "x"},
      {"231",
       "Za d\xB3ugi ci\xB9g. Mo\xBF"
       "esz poda\xE6 tylko 2 znaki.",
       "23"},
  };
  for (const Case& c : cases) {
    prompt.ClearEntries();
    w->VATvalue->clear();
    QTest::keyClicks(w->VATvalue, c.typed);
    // Typing shows a message for every text on the way that breaks the rule;
    // the last one is the one for the whole text.
    const auto m = Messages();
    if (*c.message) {
      ASSERT_FALSE(m.empty()) << c.typed;
      EXPECT_EQ(m.back(), c.message) << c.typed;
    } else {
      EXPECT_TRUE(m.empty()) << c.typed;
    }
    EXPECT_EQ(app::Cp(w->VATvalue->text()), c.kept) << c.typed;
  }
}

TEST_F(MainWindowTest, VatLetterOutsideAToGIsRefused) {
  w->LayoutCopyMode();
  w->VATname->setCurrentIndex(2);
  // setCurrentIndex alone does not emit activated, so the signal is raised by hand to run the
  // handler a user's pick would run; index 2 gives 'C'.
  emit w->VATname->activated(2);
  EXPECT_EQ(w->Job().vatLetter, 'C');
  // Each of these is rejected with exactly one message and keeps the earlier letter C. A
  // lower-case g is then accepted and stored as upper case.
  for (const char* typed : {"H", "@", "AB", "1"}) {
    prompt.ClearEntries();
    w->VATname->setEditText(typed);
    w->VATnameChange();
    EXPECT_EQ(w->Job().vatLetter, 'C') << typed;
    ASSERT_EQ(Messages().size(), 1u) << typed;
  }
  w->VATname->setEditText("g");
  w->VATnameChange();
  EXPECT_EQ(w->Job().vatLetter, 'G');
}

TEST_F(MainWindowTest, ParagonKeepsDigitsOnly) {
  w->LayoutCopyMode();
  // Letters, '-' and spaces are dropped as they are typed, so '12a-3 4' leaves 1234.
  QTest::keyClicks(w->Paragon, "12a-3 4");
  EXPECT_EQ(w->Paragon->text(), "1234");
}

TEST_F(MainWindowTest, ListLineDoubleClickFillsName) {
  w->LayoutCopyMode();
  w->ListBox->addItem("first");
  w->ListBox->addItem(QString::fromUtf8("   MLEKO \u0141OWICKIE  "));
  w->ListBox->setCurrentRow(1);
  // The current row's text is trimmed of its surrounding blanks before it goes into the name
  // field.
  w->ListBoxDblClick();
  EXPECT_EQ(w->PozName->text(), QString::fromUtf8("MLEKO \u0141OWICKIE"));
}

TEST_F(MainWindowTest, ForNameGivesNameFormat) {
  w->LayoutCopyMode();
  // Picking an item gives its index as the name format. Typed text that matches no item gives -1.
  w->ForName->setCurrentIndex(2);
  EXPECT_EQ(w->Job().nameFormat, 2);
  w->ForName->setEditText("cokolwiek");
  EXPECT_EQ(w->Job().nameFormat, -1);
}

TEST_F(MainWindowTest, ReapplyingLayoutKeepsFieldsButEmptiesList) {
  w->LayoutCopyMode();
  w->ETypDrukarki->setText("QM-7 EJ");
  w->BeginDat->setText("2020-01-01");
  w->ListBox->addItem("row");
  w->ClearDeviceFields();
  EXPECT_TRUE(w->ETypDrukarki->text().isEmpty());
  EXPECT_TRUE(w->BeginDat->text().isEmpty());

  // The first show re-applies the layout of a window built later.
  TTakroForm other(false);
  other.LayoutCopyMode();
  other.ETypDrukarki->setText("QM-7 EJ");
  other.ListBox->addItem("row");
  other.Job().busy = true;  // keeps the first show's device search from changing the layout
  other.show();             // first show re-applies mode 2
  other.Job().busy = false;
  EXPECT_EQ(other.LayoutMode(), 2);
  // Re-applying the layout keeps the entered device type; only the list is emptied.
  EXPECT_EQ(other.ETypDrukarki->text(), "QM-7 EJ");
  EXPECT_EQ(other.ListBox->count(), 0);
}

TEST_F(MainWindowTest, ResizeKeepsListAtTheEdges) {
  w->resize(1300, 700);
  QWidget* client = w->centralWidget();
  // After a resize the list ends two pixels short of the client area's right and bottom edges, and
  // the progress bar beside it spans the same vertical range.
  EXPECT_EQ(w->ListBox->x() + w->ListBox->width(), client->width() - 2);
  EXPECT_EQ(w->ListBox->y() + w->ListBox->height(), client->height() - 2);
  EXPECT_EQ(w->Postep->y(), w->ListBox->y());
  EXPECT_EQ(w->Postep->height(), w->ListBox->height());
  const int before = w->ListBox->width();
  // The minimum size is dropped so the client area can shrink to one pixel past the list's left
  // edge. FormResize must then leave the list width unchanged.
  w->setMinimumSize(0, 0);
  w->centralWidget()->resize(w->ListBox->x() + 1, client->height());
  w->FormResize();
  EXPECT_EQ(w->ListBox->width(), before);
}

TEST_F(MainWindowTest, FontSizeBoxOffersThreeToFourteen) {
  ASSERT_EQ(w->FontSizeBox->count(), 12);
  EXPECT_EQ(w->FontSizeBox->itemText(0), "3");
  EXPECT_EQ(w->FontSizeBox->itemText(11), "14");
  EXPECT_EQ(w->FontSizeBox->currentText(), "7");
}

TEST(TimeLimit, MinutesNeverOverflow) {
  struct Case {
    const char* minutes;
    std::int64_t ms;
  };
  // maxMs is the largest multiple of 60000 that fits in int64, reached at 153722867280912 minutes.
  // One minute more, or any longer number, is capped there instead of overflowing, and 0 gives one
  // second.
  const std::int64_t maxMs = (INT64_MAX / 60000) * 60000;
  const Case cases[] = {
      {"0", 1000},
      {"1", 60000},
      {"30", 1800000},
      {"35791", 2147460000},  // beyond 32 bits of milliseconds
      {"153722867280912", 153722867280912 * 60000},
      {"153722867280913", maxMs},
      {"99999999999999999999999999", maxMs},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeLimitFromMinutes(c.minutes), c.ms) << c.minutes;
}

TEST(WaitForm, PlacedCentredAQuarterDown) {
  // x = (1920 - 297) / 2 = 811 after truncation, and y = (1080 - 135) / 4 = 236.
  EXPECT_EQ(WaitFormPlace(QSize(1920, 1080), QSize(297, 135)), QPoint(811, 236));
}

}  // namespace

namespace {

// With ODCZYT_SCREENSHOTS set to a directory, writes a picture of the main
// window in each layout there (for looking at, not for comparing).
TEST_F(MainWindowTest, ScreenshotsOfTheFourLayouts) {
  const QByteArray dir = qgetenv("ODCZYT_SCREENSHOTS");
  // Without the variable the test is skipped, so ordinary runs write no files.
  if (dir.isEmpty()) GTEST_SKIP() << "ODCZYT_SCREENSHOTS not set";
  const std::pair<const char*, std::function<void()>> layouts[] = {
      {"1_printer", [&] { w->LayoutPrinterMode(); }},
      {"2_copy", [&] { w->LayoutCopyMode(); }},
      {"3_archive", [&] { w->Archiwizacja1Click(); }},
      {"4_cash_register", [&] { w->LayoutCashRegisterMode(); }},
  };
  for (const auto& [name, layout] : layouts) {
    // Hidden before each layout so that the archive click is not refused as a second window.
    ArchiwizacjaForm->hide();
    layout();
    w->ETypDrukarki->setText("QM-7 EJ");
    w->EFiskalny->setText(QString::fromUtf8("fiskalny (tryb szkoleniowy)"));
    w->ENumerPF->setText("ABC 1234567890");
    w->EVat[0]->setText("23,00 %");
    w->ListBox->addItem(QString::fromUtf8(
        "  RAPORT OKRESOWY  \u0104\u0106\u0118\u0141\u0143\u00d3\u015a\u0179\u017b"));
    w->ListBox->addItem(
        QString::fromUtf8("  za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144"));
    // The condition never holds, so the call runs until its 50 ms limit, giving queued paints time
    // to land before the grab.
    SpinUntil([] { return false; }, 50);
    const QPixmap pm = w->grab();
    // The number prefixes make the four pictures sort in layout order.
    ASSERT_TRUE(pm.save(QString::fromUtf8(dir) + "/" + name + ".png")) << name;
  }
}

}  // namespace

namespace {

TEST_F(MainWindowTest, UnattendedStartWidensTheListAndSetsTheTimeLimit) {
  // Widths from the interactive window built in SetUp, the base for measuring the unattended
  // widening.
  const int interactiveList = w->ListBox->width();
  const int interactiveClient = w->centralWidget()->width();
  struct Case {
    const char* minutes;
    std::int64_t limit;
  };
  const Case cases[] = {
      {"0", 1000}, {"2", 120000}, {"999999999999999999", INT64_MAX / 60000 * 60000}};
  for (const Case& c : cases) {
    // The window reads these globals when it is built, so they are set before each construction
    // and cleared afterwards, which leaves later tests interactive.
    UnattendedMode = true;
    CommandLinePort = "com5";
    CommandLineMinutes = c.minutes;
    {
      TTakroForm u(false);
      EXPECT_EQ(u.Job().portName, "com5");
      EXPECT_EQ(u.Job().speed, 0);
      u.show();
      // The minutes follow the time-limit rules: 0 gives 1000 ms, 2 gives 120000 and the huge
      // value is capped.
      EXPECT_EQ(u.UnattendedTimeLimit(), c.limit) << c.minutes;
      // Both the list and the client area are 300 pixels wider than in the interactive window.
      EXPECT_EQ(u.ListBox->width() - interactiveList, 300);
      EXPECT_EQ(u.centralWidget()->width() - interactiveClient, 300);
      // The first show ends in the archive layout with the archive window open.
      EXPECT_EQ(u.LayoutMode(), 3);
      EXPECT_TRUE(ArchiwizacjaForm->isVisible());
      // Hidden so that the next case's window does not find the archive window already open.
      ArchiwizacjaForm->hide();
    }
    UnattendedMode = false;
    CommandLinePort.clear();
    CommandLineMinutes.clear();
  }
}

}  // namespace
