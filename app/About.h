// The about window: the program's name, its version line, the terms of use
// and a link to the maker's web page.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>

#include "app/Autoupgrade.h"

class QLabel;
class QPlainTextEdit;

// The version line's text: "1.4.2.7 z dnia <date>." with the date in the
// locale's short format.
class VersionInformationClass {
 public:
  // This program's version and its file's date, in the system's locale.
  VersionInformationClass();
  VersionInformationClass(const VersionClass& version, const QDate& fileDate,
                          const QLocale& locale);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;  // Windows-1250
};

class TLicencjaForm : public QWidget {
 public:
  explicit TLicencjaForm(QWidget* parent = nullptr);

  void FormShow();
  void Label7Click();
  void Label3Click();

  // The maker's web page (from the build; empty: none).
  QString makerAddress;
  // Hands an address to the desktop (tests catch it here).
  std::function<void(const QUrl&)> openUrl;

  QLabel* Image1;
  QLabel* Nazwa;
  QLabel* Wersja;
  QLabel* Label7;
  QPlainTextEdit* Informacje;
  QLabel* Label1;
  QLabel* Label3;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};
