// Printing the result list from the main window, to PDF files offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Outputtexts.h"
#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "device/Reportstate.h"
#include "tests/app/Dialogdriver.h"
#include "tests/app/Windowfixture.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command and gathers all of its standard output in 4096-byte reads; the exit status
// is dropped, and a failed popen gives an empty string.
std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// pdfinfo -v exits with 0 only when the tool is installed; its output is discarded.
bool HavePdfTools() { return std::system("pdfinfo -v >/dev/null 2>&1") == 0; }

int PdfPages(const fs::path& pdf) {
  const std::string info = Run("pdfinfo '" + pdf.string() + "'");
  const auto at = info.find("Pages:");
  // Reads the number after the six characters of "Pages:", e.g. "Pages:          3" gives 3
  // because stoi skips the spaces; -1 when pdfinfo printed nothing.
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

std::string PdfPageText(const fs::path& pdf, int page) {
  const std::string p = std::to_string(page);
  // Extracts just one page (-f and -l both p) to standard output ("-"), with -layout keeping
  // columns side by side.
  return Run("pdftotext -layout -f " + p + " -l " + p + " '" + pdf.string() + "' -");
}

class PrintingTest : public ShownWindowTest {
 protected:
  void SetUp() override {
    ShownWindowTest::SetUp();
    // Printing goes to a PDF file in the test's work folder, so no real printer is used.
    w->Printer().setOutputFormat(QPrinter::PdfFormat);
    w->Printer().setOutputFileName(QString::fromStdString(pdf.string()));
    w->WydrukL->setText("Raport okresowy testowy");
    // Starts each test with the column switch off, so the list prints as a single column.
    w->DRKolumn->setChecked(false);
  }
  void AddLines(int n, int from = 0) {
    for (int i = from; i < from + n; ++i)
      w->ListBox->addItem(QString("Linia %1").arg(i, 5, 10, QChar('0')));
  }
  QString Pages() {
    // The page count is only refreshed by MeasurePrint, so it is called before the label is read.
    w->MeasurePrint();
    return w->IloscStron->text();
  }

  fs::path pdf = work.Path() / "druk.pdf";
};

TEST_F(PrintingTest, ThreePageListPrintsThreePagesWithTheirHeaders) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext missing (scripts/setup installs them)";
  // Lines until the estimate reaches three pages: the third page holds one.
  int n = 0;
  while (Pages() != "3" && n < 10000) AddLines(1, n++);
  // The loop gives up after 10000 lines, so this assertion catches an estimate that never reaches
  // three.
  ASSERT_EQ(Pages(), "3");
  EXPECT_EQ(w->IloscKolumn->text(), "1");
  w->DrukujClick();
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(PdfPages(pdf), 3);
  for (int p = 1; p <= 3; ++p) {
    const std::string page = PdfPageText(pdf, p);
    EXPECT_NE(page.find("Raport okresowy testowy Strona " + std::to_string(p) + "/3"),
              std::string::npos)
        << page;
  }
  const std::string last = PdfPageText(pdf, 3);
  // The estimate first reached three with line n-1, so that line is on page 3 while line n-2 stays
  // on page 2; e.g. n = 150 puts Linia 00149 there but not Linia 00148.
  EXPECT_NE(last.find(QString("Linia %1").arg(n - 1, 5, 10, QChar('0')).toStdString()),
            std::string::npos);
  EXPECT_EQ(last.find(QString("Linia %1").arg(n - 2, 5, 10, QChar('0')).toStdString()),
            std::string::npos);
}

TEST_F(PrintingTest, ColumnsFollowTheSwitchAndAnUnplaceableListIsRefused) {
  AddLines(300);
  w->DRKolumn->setChecked(true);
  // A narrow widest line lets several columns fit across the page once the switch is on.
  w->Job().widestLine = 20;
  Pages();
  EXPECT_GT(w->IloscKolumn->text().toInt(), 1);
  // A widest line of 0 (a loaded empty file) gives no column and no count.
  w->Job().widestLine = 0;
  EXPECT_EQ(Pages(), "????");
  EXPECT_EQ(w->IloscKolumn->text(), "0");
  w->DrukujClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{app::text::kCannotGoOn});
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrintingTest, TooWideALineAsksAndFitsOrStops) {
  AddLines(10);
  w->FontSizeBox->setEditText("14");
  w->Job().widestLine = 200;

  // No: nothing printed.
  prompt.QueueAnswer(platform::Answer::No);
  // The first queued answer is No, so printing stops after the too-wide question, and the font
  // keeps its 14 points.
  w->DrukujClick();
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{app::text::kLineTooWide, app::text::kCannotGoOn}));
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(w->PrintFont().pointSize(), 14);

  // Yes: the font shrinks until the line fits, then it prints.
  prompt.ClearEntries();
  // Several Yes answers are queued, so each repeated question during shrinking finds an answer.
  for (int i = 0; i < 5; ++i) prompt.QueueAnswer(platform::Answer::Yes);
  w->DrukujClick();
  EXPECT_LT(w->PrintFont().pointSize(), 14);
  EXPECT_TRUE(fs::exists(pdf));

  // A line no font size can fit ends with the refusal, not an endless loop.
  fs::remove(pdf);
  prompt.ClearEntries();
  w->Job().widestLine = 1000000;
  // Fifty Yes answers give the shrinking room to run; the test checks only that it ends in the
  // refusal with no file.
  for (int i = 0; i < 50; ++i) prompt.QueueAnswer(platform::Answer::Yes);
  w->DrukujClick();
  EXPECT_EQ(Messages().back(), app::text::kCannotGoOn);
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrintingTest, EmptyListsAndSelectionsAreRefused) {
  AddLines(1);
  // With one line added, each of the three print paths still refuses, giving its message in this
  // order.
  w->DrukujClick();
  w->PrintListBox(1);
  w->PrintListBox(2);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{app::text::kBufferEmpty, app::text::kNothingToPrint,
                                      app::text::kNothingSelectedPrint}));
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrintingTest, SelectedRunPrintsOnePageOfItsLines) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext missing";
  AddLines(300);
  SelectRows(5, 9);
  SetCaret(9);
  // Rows 5 to 9 are selected, so the neighbouring rows 4 and 10 must be absent from the page.
  w->PrintListBox(2);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(PdfPages(pdf), 1);
  const std::string page = PdfPageText(pdf, 1);
  EXPECT_NE(page.find("Strona 1/1"), std::string::npos);
  EXPECT_NE(page.find("Linia 00005"), std::string::npos);
  EXPECT_NE(page.find("Linia 00009"), std::string::npos);
  EXPECT_EQ(page.find("Linia 00004"), std::string::npos);
  EXPECT_EQ(page.find("Linia 00010"), std::string::npos);
}

TEST_F(PrintingTest, SettlementReportGetsTheFiscalMarkOnlyInItsMarkLine) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext missing";
  const char* lines[] = {
      "       KOLVAR SP. Z O.O.       ",     "      RAPORT ROZLICZENIOWY     ",
      "Sprzeda\xBF opodatkowana A   100,00", "         ESCX  ",
      "Kod ESCX w nazwie towaru   1,00",     "         ESCXY ",
  };
  for (const char* l : lines) w->ListBox->addItem(app::Qs(l));
  w->WydrukL->setText("Raport rozliczeniowy");
  w->ENumerPF->setText("ABC12345678");
  w->DrukujClick();
  EXPECT_EQ(SettlementPrintSeen.load(), 1);
  // The document name joins the label, with its space turned into an underscore, and the fiscal
  // number: "Raport rozliczeniowy" plus "ABC12345678".
  EXPECT_EQ(w->Printer().docName(), "Raport_rozliczeniowy_ABC12345678");
  const std::string page = PdfPageText(pdf, 1);
  EXPECT_NE(page.find("Kod ESCX w nazwie towaru"), std::string::npos);
  EXPECT_NE(page.find("ESCXY"), std::string::npos);
  // The mark line's "ESCX" became blanks: two ESCX remain, in the two other lines.
  std::size_t count = 0;
  // Searching again from at + 1 counts each occurrence once.
  for (auto at = page.find("ESCX"); at != std::string::npos; at = page.find("ESCX", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
  // Kept for a look by eye, when the shared temporary folder lets us (another
  // user's copy may stand there).
  std::error_code ec;
  // The error_code overload keeps a failed copy from throwing, so the test does not depend on it.
  fs::copy_file(pdf, fs::temp_directory_path() / "odczyt_settlement.pdf",
                fs::copy_options::overwrite_existing, ec);
}

TEST_F(PrintingTest, PrinterChoiceSaysWhatHappened) {
  const struct {
    bool accept;
    const char* said;
  } cases[] = {{false, app::text::kPrinterNotChosen}, {true, app::text::kPrinterChanged}};
  for (const auto& c : cases) {
    prompt.ClearEntries();
    // The handler is registered before the click that opens the dialog; it rejects in the first
    // case and accepts in the second.
    OnNextDialog<QPrintDialog>([&c](QPrintDialog* d) {
      EXPECT_EQ(d->objectName(), "PrinterSetupDialog1");
      if (c.accept) {
        d->accept();
      } else {
        d->reject();
      }
    });
    w->Wybierzdrukark1Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{c.said});
  }
  // After both choices the printer's resolution is expected to be 600.
  EXPECT_EQ(w->Printer().resolution(), 600);
}

}  // namespace
