// The printed-document verification window: the user retypes a receipt,
// invoice or daily report that a fiscal printer or cash register printed,
// with its 40-character control number, and "Sprawdź" hands the request to
// the send operation the main window installed; the device prints whether
// it printed that document. The window never talks to a port itself.
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <string>

#include "device/Ibuffer.h"
#include "tools/Documentrequest.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TDocumentControl_Form : public QWidget {
 public:
  // Sends the request (CR LF lines ended by 0x1A) with the control number;
  // -1 no device took it, 1 and 2 the device's verdict, anything else: the
  // device prints its verdict itself.
  using SendOperation = int (*)(iBuffer* request, const char* controlNumber);

  explicit TDocumentControl_Form(QWidget* parent = nullptr);
  ~TDocumentControl_Form() override;

  void SetSendOperation(SendOperation op) { sendOperation_ = op; }
  SendOperation InstalledSendOperation() const { return sendOperation_; }
  // The main window's font: the display, label and grid font of the window.
  void UseFont(const QFont& font);

  // --- Set-ups by device ---
  void SetupForMarlok();
  void SetupForQM7();
  void SetupForQM7FV();
  void SetupForDravon();
  void SetupForRK560();
  void SetupForUdex();
  void SetupForAnyDevice();
  void ClearSetup();

  // --- Layout and examples ---
  // example: 0 or more selects that row, -1 none, -2 keeps the current one.
  void ApplyLayout(bool clearFields, int example);
  // The next fitting example: its index, -1 when they ran out, -2 when no
  // model or type is set.
  int NextExample();
  void PlaceField(QLineEdit* edit, QLabel* label, int top, int left);
  void HideFields(bool clear);
  void FitGridColumns();
  void ClearGridItems();
  void ShowExamplePicture();

  // --- The request ---
  bool BuildRequest(iBuffer& request);
  std::u16string NormaliseDocumentNumber(const std::u16string& text);
  std::u16string NormaliseReportNumber(const std::u16string& text);
  std::u16string NormaliseReceiptCount(const std::u16string& text);
  std::u16string RemoveBlanks(const std::u16string& text);
  // Valid until the next call.
  const char* ToMazoviaText(const std::u16string& name);

  // --- Handlers ---
  void FormShow();
  void FormClose();
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void TTabelaKeyPress(char16_t& key);
  void BWykonajClick();
  void PrzykladClick();
  void ENumerKontrolnyClick();
  void GTypDokumentuDblClick();

  int ModelCode() const { return model_; }
  int DocumentType() const { return type_; }
  int ExampleIndex() const { return example_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Setup(int model);
  void TypeClick(int type);
  void FillFromExample(int row);
  void Message(const std::string& text);
  std::string AmountFieldName(const doccheck::RequestOutcome& o) const;
  doccheck::DocumentFields Fields() const;
  QLabel* Picture(const char* name) const;
  void FitTypeBox();

 public:
  // --- Controls, named as the window's components ---
  QLineEdit* ENumerKontrolny;
  QLabel* LNumerKontrolny;
  QLineEdit* ENumerUnikatowy;
  QLabel* LNumerUnikatowy;
  QLineEdit* EDataWydruku;
  QLabel* LDataWydruku;
  QLineEdit* EGodzinaWydruku;
  QLabel* LGodzinaWydruku;
  QLineEdit* ENumerDokumentu;
  QLabel* LNumerDokumentu;
  QLineEdit* ENumerRaportu;
  QLabel* LNumerRaportu;
  QLineEdit* EIloscParagonow;
  QLabel* LIloscParagonow;
  QLineEdit* ESumaPtu;
  QLabel* LSumaPtu;
  QLineEdit* ELacznaNaleznosc;
  QLabel* LLacznaNaleznosc;
  QTableWidget* TTabela;
  QLabel* LTabela;
  QGroupBox* GTypDokumentu;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  QRadioButton* RadioButton4;
  QPushButton* Przyklad;
  QPushButton* BWykonaj;
  QLabel* Opis;
  QLabel* Image[18];  // Image1 .. Image18

 private:
  iBuffer conversion_;
  int model_ = 0;
  int type_ = 0;
  int example_ = -1;
  std::u16string cellClipboard_;
  int tabOrder_ = 0;
  QWidget* lastInTabOrder_ = nullptr;
  bool clearOnLayout_ = true;
  SendOperation sendOperation_ = nullptr;
  QFont displayFont_;
  QFont labelFont_;
  QFont gridFont_;
};
