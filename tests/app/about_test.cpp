/*
 * Tests the about window, the version line and the port reports. The version line is checked
 * against each locale's short date format. The about window is checked against the build's version
 * numbers and against repeated shows. Its clicks go through the replaceable openUrl hook, so
 * nothing is really opened. The menu item reaches the window through the global LicencjaForm
 * pointer. The two port reports read a sysfs and dev tree built in a temporary directory. The
 * AboutWindow fixture installs a ScriptedPrompt in SetUp and removes it in TearDown.
 */
#include "app/About.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/Buildinfo.h"
#include "app/Forms.h"
#include "app/Portreports.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Welcome.h"
#include "device/Ibuffer.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;

namespace {

TEST(VersionInformation, LineInTheLocalesShortDateFormat) {
  struct Case {
    QLocale locale;
    VersionClass version;
    const char* text;
  };
  const Case cases[] = {
      {QLocale(QLocale::Swedish, QLocale::Sweden), VersionClass(1, 4, 2, 7),
       "1.4.2.7 z dnia 2020-01-31."},
      {QLocale(QLocale::Polish, QLocale::Poland), VersionClass(3, 0, 0, 5),
       "3.0.0.5 Beta z dnia 31.01.2020."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionInformationClass(c.version, QDate(2020, 1, 31), c.locale).Text(), c.text);
  }
}

class AboutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt_);
  }
  void TearDown() override { platform::SetPrompt(nullptr); }
  platform::ScriptedPrompt prompt_;
};

TEST_F(AboutWindow, ShowsTheBuildsVersionAndTheSameTermsAtEveryShow) {
  TLicencjaForm about;
  about.show();
  char own[64];
  // The expected prefix is built from the same four build macros the program is compiled with, so
  // the test follows any version bump; 64 bytes holds "Wersja: " and four numbers.
  std::snprintf(own, sizeof own, "Wersja: %d.%d.%d.%d", ODCZYT_VERSION_MAJOR,
                ODCZYT_VERSION_MINOR, ODCZYT_VERSION_RELEASE, ODCZYT_VERSION_BUILD);
  const std::string line = app::Cp(about.Wersja->text());
  // rfind with position 0 only looks for a match starting at the first character, so this is a
  // prefix test.
  EXPECT_EQ(line.rfind(own, 0), 0u) << line;
  EXPECT_NE(line.find(" z dnia "), std::string::npos);
  EXPECT_EQ(about.windowTitle(), app::Qs("Informacje o programie i warunkach licencji."));
  const QString first = about.Informacje->toPlainText();
  // The terms fill 15 blocks; the same count after hiding and showing again shows that a second
  // show does not append the terms a second time.
  EXPECT_EQ(about.Informacje->document()->blockCount(), 15);
  about.hide();
  about.show();
  EXPECT_EQ(about.Informacje->document()->blockCount(), 15);
  EXPECT_EQ(about.Informacje->toPlainText(), first);
  EXPECT_TRUE(about.Informacje->isReadOnly());
  EXPECT_FALSE(about.Label1->isVisible());
  EXPECT_FALSE(about.Label3->isVisible());
}

TEST_F(AboutWindow, ClicksOpenTheMakersPageAndTheManual) {
  TLicencjaForm about;
  QList<QUrl> opened;
  // Replacing openUrl records each address instead of handing it to the desktop.
  about.openUrl = [&](const QUrl& u) { opened.push_back(u); };
  about.makerAddress = "https://127.0.0.1/strona";
  about.show();
  auto click = [](QWidget* w, QEvent::Type type) {
    // A release event carries NoButton in its buttons state because the button is already up;
    // press and double click carry LeftButton.
    QMouseEvent e(type, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  click(about.Label7, QEvent::MouseButtonRelease);
  click(about.Label7, QEvent::MouseButtonDblClick);
  click(about.Image1, QEvent::MouseButtonRelease);
  // Three events, three openings: a release and a double click on Label7, and a release on Image1.
  ASSERT_EQ(opened.size(), 3);
  for (const QUrl& u : opened) EXPECT_EQ(u, QUrl("https://127.0.0.1/strona"));

  // The manual beside the program, named by the link without its trailing
  // blanks.
  opened.clear();
  // The two trailing blanks are dropped, and the name is joined to the program's own directory.
  about.Label3->setText("Opis programu.pdf  ");
  about.Label3Click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toLocalFile(),
            QCoreApplication::applicationDirPath() + "/Opis programu.pdf");
}

TEST_F(AboutWindow, MenuItemShowsTheWindowOnlyWhenItIsNotShowing) {
  TTakroForm main(false);
  TLicencjaForm about;
  // The global pointer is saved so that it can be put back once the local window is gone.
  QWidget* saved = LicencjaForm;
  LicencjaForm = &about;
  QAction* item = main.findChild<QAction*>("Oprogramie1");
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_TRUE(about.isVisible());
  // While it shows, the item changes nothing in it.
  about.Informacje->setPlainText("zmienione");
  // A second trigger while the window shows must not reload the terms, so the edited text
  // survives.
  item->trigger();
  EXPECT_EQ(about.Informacje->toPlainText(), "zmienione");
  about.hide();
  item->trigger();
  // Once hidden, the next trigger reloads the terms, giving 15 blocks again.
  EXPECT_EQ(about.Informacje->document()->blockCount(), 15);
  LicencjaForm = saved;
}

TEST(PortReport, LineEndsOfEitherOrderEndOneLineEach) {
  struct Case {
    std::string text;
    QStringList lines;
  };
  // "\r\n" and "\n\r" each end one line, "\r\r" leaves an empty line, a trailing line end adds no
  // empty line, and empty input gives no lines. The third case checks the conversion of non-ASCII
  // bytes to the expected text.
  const Case cases[] = {
      {"COM1\r\nCOM2\n\rCOM3\r\rX", {"COM1", "COM2", "COM3", "", "X"}},
      {"a\n\nb\r\n", {"a", "", "b"}},
      {"Port \xB3\xB9" "cza\r\n", {QString::fromUtf8("Port łącza")}},
      {"", {}},
  };
  EnsureQtApp();
  for (const Case& c : cases) {
    iBuffer text;
    text.Append(c.text.c_str());
    QListWidget list;
    WritePortReport(text, &list);
    QStringList got;
    for (int i = 0; i < list.count(); ++i) got << list.item(i)->text();
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // Each file gets its text plus a newline, and missing parent directories are created first.
  std::ofstream(p) << text << "\n";
}

// Two built-in ports, one with a UART fitted: the report of every port has
// both, the report of the installed ports only the one that works.
TEST(PortReport, AllPortsAndInstalledPortsListDifferentSets) {
  EnsureQtApp();
  sim::TempWorkDir work;
  const fs::path sys = work.Path() / "sys";
  const fs::path dev = work.Path() / "dev";
  const fs::path uart = sys / "devices" / "platform" / "serial8250";
  Put(uart / "modalias", "platform:serial8250");
  fs::create_directories(sys / "class" / "tty");
  // Each port gets a type file, a device link to the UART, a class/tty link and a dev node. Going
  // by the expectations below, ttyS0 (type 4) is the only port in the installed report.
  for (const auto& [name, type] : {std::pair{"ttyS0", "4"}, std::pair{"ttyS1", "0"}}) {
    const fs::path d = uart / "tty" / name;
    Put(d / "type", type);
    fs::create_symlink(uart, d / "device");
    fs::create_symlink(d, sys / "class" / "tty" / name);
    Put(dev / name, "x");
  }
  fs::create_directories(work.Path() / "ports");
  UsbClass::Roots roots;
  roots.sysfs = sys;
  roots.ports.dev = dev;
  roots.ports.work = work.Path();

  auto ports = [&](void (*report)(QListWidget*, const UsbClass::Roots&)) {
    QListWidget list;
    // The seeded "stare" line must be gone afterwards, which shows that each report clears the
    // list first. Only lines starting with "com" are kept for the comparison.
    list.addItem("stare");
    report(&list, roots);
    QStringList names;
    for (int i = 0; i < list.count(); ++i) {
      if (list.item(i)->text().startsWith("com") || list.item(i)->text() == "stare")
        names << list.item(i)->text();
    }
    return names;
  };
  EXPECT_EQ(ports(&ShowAllPortsReport), QStringList({"com1", "com2"}));
  EXPECT_EQ(ports(&ShowInstalledPortsReport), QStringList({"com1"}));
}

// With ODCZYT_SCREENSHOTS set to a directory, writes pictures of the welcome
// and about windows there (for looking at, not for comparing).
TEST(StartWindows, Screenshots) {
  const QByteArray dir = qgetenv("ODCZYT_SCREENSHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "ODCZYT_SCREENSHOTS not set";
  EnsureQtApp();
  TPowitalneGlbForm welcome(false, nullptr);
  welcome.calls.allFormsCreated = [] { return false; };
  welcome.show();
  TLicencjaForm about;
  about.makerAddress = "https://127.0.0.1/";
  about.Label7->setText(about.makerAddress);
  about.show();
  // The predicate is never true, so this only turns the event loop for 100 ms, letting both
  // windows paint before they are grabbed.
  SpinUntil([] { return false; }, 100);
  EXPECT_TRUE(welcome.grab().save(QString::fromUtf8(dir) + "/welcome.png"));
  EXPECT_TRUE(about.grab().save(QString::fromUtf8(dir) + "/about.png"));
}

}  // namespace
