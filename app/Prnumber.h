// The report-number dialog "Generacja raportu okresowego": the first and the
// last daily-report number of a report by numbers. "GENERUJ" stores them and
// runs the main window's dispatch again; "ANULUJ" closes the dialog.
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QLabel;

// The dialog has just given the two numbers: the next dispatch is a report
// by daily-report numbers (cleared by that dispatch).
extern bool ReportNumbersEntered;

class TPR_number : public QWidget {
 public:
  explicit TPR_number(QWidget* parent = nullptr);

  void Button1Click();
  void Button2Click();
  void FormShow();

  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  void showEvent(QShowEvent* e) override;
};
