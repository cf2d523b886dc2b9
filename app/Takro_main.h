// The main window: the device's information, the entry fields, the operation
// menu of the current layout and the result list; it owns the job record, the
// device drivers and the threads that run jobs.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "jobs/Jobrecord.h"
#include "app/Operations.h"
#include "jobs/Workerslots.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class MainDevices;
class DeviceSearchLink;

namespace app {
class QtWindowBridge;
class QtPrompt;
}  // namespace app

// The command line's outcome (set before the main window is shown).
extern std::string CommandLineDirectory;
extern std::string CommandLinePort;
extern std::string CommandLineMinutes;
extern bool UnattendedMode;

// The main window's font, which the tool windows take (the application's
// font while there is no main window).
QFont MainWindowFont();

class TTakroForm : public QMainWindow {
 public:
  // ownPrompt: install message boxes as the program's prompt for the
  // window's life (tests pass false and install their own).
  explicit TTakroForm(bool ownPrompt = true);
  ~TTakroForm() override;

  // --- Layouts and the operation menu ---
  void ClearDeviceFields();
  void LayoutPrinterMode();
  void LayoutCopyMode();
  void LayoutArchiveMode();
  void LayoutCashRegisterMode();
  void FillOperationMenu(OperationRecord* table);
  void SelectOperation(OperationRecord* table, int position);
  void MarkRequiredFields(const OperationRecord& row);

  // --- Handlers ---
  void KodOperacjiChange();
  void Archiwizacja1Click();
  void ParagonChange();
  void ForNameChange();
  void ListBoxDblClick();
  void VATnameChange();
  void VATvalueChange();
  void PrzerwijClick();
  void FormCreate();
  void FormShow();
  void FormResize();
  void FormClose();
  // Item index of the calling combo into the job's command prefixes.
  void PfComboChange(QComboBox* sender);
  void PlComboChange(QComboBox* sender);
  // Tools menu: sets up and shows the document verification window.
  void WeryfikacjadokumentuKOLVAR1Click();

  // Port and device search (filled in by the device-search part).
  void SeekComClick();
  void SeekPrinterClick();
  void ComboComChange();
  void Button1Click();
  void KEviaDrClick();
  void EComboComKeyDown(int key);
  // Identifies the device on the chosen port, reads its information into the
  // panel and switches the layout; returns the device kind found. The window
  // keeps handling its events meanwhile.
  int SearchDevice();
  int DeviceKindFound() const { return deviceKindFound_; }
  bool CopyDevice() const { return copyDevice_; }
  bool DeviceSearchRunning() const { return deviceSearchRunning_; }
  // Dispatch of the chosen operation (filled in by the dispatch part).
  void WykonajClick();
  // Tools menu and the about window.
  void Szczegoweinformacjeoportachzainstalowanych1Click();
  void Informacjeowszystkichportachszeregowych1Click();
  void Informacjeokonfiguracjisystemu1Click();
  void OprogramieClick();
  // Refresh timer and unattended watchdog.
  void Timer1Timer();
  void Timer2Timer();

  // --- Jobs ---
  // Starts a worker on the job record unless a job is running (then says so
  // and changes nothing). fill writes the request once the job is taken.
  bool StartJob(WorkerFunction worker, const std::function<void(PrinterRDORepType&)>& fill = {});
  // Starts the archiving run on the record, likewise.
  bool StartArchiving(const std::function<void(PrinterRDORepType&)>& fill = {});
  // Asks a running job to stop and waits (bounded) for its thread; gives the
  // thread up when it does not end. Also run on close and on destruction.
  void EndJobs();

  PrinterRDORepType& Job() { return *job_; }
  MainDevices& Devices() { return *devices_; }
  platform::UiWindow* Bridge();

  int LayoutMode() const { return layoutMode_; }
  int CurrentOperation() const { return currentOperation_; }
  const OperationRecord* MenuTable() const { return menuTable_; }
  std::int64_t UnattendedTimeLimit() const { return unattendedTimeLimit_; }

  // How long closing waits for a running job, in clock milliseconds.
  static constexpr int kCloseWaitMs = 15000;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildControls();
  void BuildMenus();
  void PlaceEntryColumn();
  void FitHeight();
  void LayoutCommon(int mode);
  void CloseIfShowing(QWidget* w);
  void ShowField(QWidget* w, bool shown);
  void ShowFields(std::initializer_list<QWidget*> ws, bool shown);
  void Message(const char* text);
  int SearchOnWorker(DeviceSearchLink& link, const std::string& lastPrinterPort,
                     int lastPrinterSpeed);

 public:
  // --- Controls, named as the window's components ---
  QComboBox* ComboCom;
  QLineEdit* EComboCom;
  QPushButton* SeekCom;
  QPushButton* Button1;
  QPushButton* SeekPrinter;
  QCheckBox* KEviaDr;
  QLabel* AktualnyCom;

  QLineEdit* ETypDrukarki;
  QLineEdit* EWersjaSoftu;
  QLineEdit* ECzasDrukarki;
  QLineEdit* ENumerPF;
  QLineEdit* EDataPierwszegoRD;
  QLineEdit* EOstatniZapis;
  QLineEdit* EFiskalny;
  QLineEdit* EIloscZerowan;
  QLineEdit* EVat[7];  // EVatA .. EVatG
  QLabel* Label4;
  QLabel* WersjaOprogramowania;
  QLabel* Czasdrukarki;
  QLabel* NumerPF;
  QLabel* DataPierwszegoRD;
  QLabel* OstatniZapis;
  QLabel* Label9;
  QLabel* Label2;
  QLabel* VatLabel[7];  // VatA .. VatF, Label5

  QLineEdit* BeginDat;
  QLineEdit* EndDat;
  QLineEdit* Paragon;
  QLineEdit* Zapis1;
  QLineEdit* Zapis2;
  QLineEdit* Zapis1RD;
  QLineEdit* Zapis2RD;
  QLineEdit* PozName;
  QLineEdit* VATvalue;
  QLabel* Label1;
  QLabel* Label3;
  QLabel* Label13;
  QLabel* Label14;
  QLabel* Label16;
  QLabel* Label17;
  QLabel* VATvalueL;
  QComboBox* ForName;
  QComboBox* VATname;

  QCheckBox* ZapisRaportow;
  QCheckBox* CD;
  QCheckBox* DRKolumn;
  QLineEdit* DoPliku;
  QPushButton* Katalog;
  QLineEdit* IloscStron;
  QLineEdit* IloscKolumn;
  QLabel* IloscStronL;
  QLabel* IloscKolumnL;
  QComboBox* FontSizeBox;
  QLabel* FontSizeL;
  QLineEdit* Bajty;
  QLabel* BajtyL;

  QLabel* GlowneMenuL;
  QComboBox* KodOperacji;
  QPushButton* OdczytRO;
  QPushButton* Przerwij;
  QPushButton* Button2;
  QPushButton* Button3;

  QLabel* WydrukL;
  QLabel* WydrukL2;
  QProgressBar* Postep;
  QListWidget* ListBox;
  QTimer* Timer1;
  QTimer* Timer2;
  QMenu* PopupMenu1;
  QAction* Archiwizacja1;
  QAction* Zamknij1;

 private:
  // The job record and the drivers; given up (never freed) only when a job
  // thread would not end on close.
  std::unique_ptr<PrinterRDORepType> job_;
  std::unique_ptr<MainDevices> devices_;
  PrinterRDORepThread jobThread_;
  UniversalThreadClass<PrinterRDORepType, ArchivingSlot> archivingThread_;
  std::shared_ptr<app::QtWindowBridge> bridge_;
  std::unique_ptr<app::QtPrompt> prompt_;

  // The font of printed output: the list's font.
  QFont printFont_;
  int currentOperation_ = -1;
  std::int64_t unattendedTimeLimit_ = 0;
  std::int64_t unattendedElapsed_ = 0;
  std::uint8_t watchdogState_ = 0;
  bool printerAvailable_ = true;
  int windowFontSize_ = 0;
  std::string chosenPortName_;
  bool measuringPass_ = false;
  bool deviceSearchRunning_ = false;
  bool portScanRunning_ = false;
  int deviceKindFound_ = 0;
  bool copyDevice_ = false;
  bool cdStagingPending_ = false;
  int windowMargin_ = 10;
  int layoutMode_ = 0;
  bool reapplyingLayout_ = false;
  bool warningColourShown_ = false;
  bool firstShowDone_ = false;
  bool closed_ = false;
  // The table whose rows fill the operation menu now; null when the menu is
  // empty.
  OperationRecord* menuTable_ = nullptr;
  // The last VAT letter and name format chosen (also in the job record
  // whenever no job runs).
  char vatLetter_ = 'A';
  int nameFormat_ = 0;
};
