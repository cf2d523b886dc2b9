// What the user reads: Polish buttons in every box and dialog, and device
// values shown whole. With ODCZYT_SCREENSHOTS set to a directory, pictures
// of the boxes and of the cash-register panel are written there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "device/Controlnames.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"

namespace {

void Screenshot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("ODCZYT_SCREENSHOTS");
  if (dir.isEmpty()) return;
  ASSERT_TRUE(w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png")) << name;
}

QStringList ButtonTexts(QMessageBox* box) {
  QStringList texts;
  for (QAbstractButton* b : box->buttons()) texts << b->text().remove('&');
  texts.sort();
  return texts;
}

TEST(PolishTexts, EveryBoxHasPolishButtons) {
  EnsureQtApp();
  app::InstallPolishTranslations();
  QWidget parent;
  app::QtPrompt prompt(&parent);
  struct Case {
    const char* name;
    platform::Buttons buttons;
    QStringList texts;
  };
  const Case cases[] = {
      {"box_ok", platform::Buttons::Ok, {"OK"}},
      {"box_yes_no", platform::Buttons::YesNo, {"Nie", "Tak"}},
      {"box_yes_no_cancel", platform::Buttons::YesNoCancel, {"Anuluj", "Nie", "Tak"}},
      {"box_ok_cancel", platform::Buttons::OkCancel, {"Anuluj", "OK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList seen;
    QTimer::singleShot(50, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen = ButtonTexts(box);
      Screenshot(box, c.name);
      box->done(QMessageBox::Cancel);
    });
    prompt.Ask(
        "Czy przej\x9C\xE6 do odczytania zawarto\x9C"
        "ci?",
        "Informacja", c.buttons);
    EXPECT_EQ(seen, c.texts);
  }
}

// Qt's own dialogs (files, printing) take their buttons from Qt's Polish
// texts.
TEST(PolishTexts, QtDialogsArePolish) {
  EnsureQtApp();
  app::InstallPolishTranslations();
  QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Anuluj");
}

// Every device value is there to be read whole: its start shows in the
// field and the whole of it in the tooltip.
TEST(PolishTexts, DeviceValuesShowTheirStartAndTheWholeText) {
  StandInWindows windows;
  platform::ScriptedPrompt prompt;
  platform::SetPrompt(&prompt);
  {
    TTakroForm w(false);
    w.show();
    w.LayoutCashRegisterMode();
    const std::string type = "DRAVON MINI 5 Nr. seryjny 78563412 (a long model name, too)";
    std::vector<const char*> names = {ctl::kETypDrukarki, ctl::kEWersjaSoftu, ctl::kENumerPF,
                                      ctl::kEFiskalny, ctl::kECzasDrukarki};
    for (const char* v : ctl::kEVat) names.push_back(v);
    for (const char* name : names) w.Bridge()->SetText(name, type);
    ASSERT_TRUE(RunQueuedWindowCalls());
    for (const char* name : names) {
      auto* f = w.findChild<QLineEdit*>(name);
      ASSERT_NE(f, nullptr) << name;
      EXPECT_EQ(f->cursorPosition(), 0) << name;
      EXPECT_EQ(f->toolTip().toStdString(), type) << name;
    }
    w.Bridge()->SetText(ctl::kETypDrukarki, "DRAVON MINI 5 Nr. seryjny 78563412");
    w.Bridge()->SetText(ctl::kEWersjaSoftu, "Wersja 5.1");
    w.Bridge()->SetText(ctl::kENumerPF, "ABC12345678");
    ASSERT_TRUE(RunQueuedWindowCalls());
    Screenshot(&w, "cash_register_panel");
  }
  platform::SetPrompt(nullptr);
}

}  // namespace
