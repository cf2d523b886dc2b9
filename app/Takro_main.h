// The main window: the device's information, the entry fields, the operation
// menu of the current layout and the result list; it owns the job record, the
// device drivers and the threads that run jobs.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/Operations.h"
#include "app/Watchdog.h"
#include "jobs/Jobrecord.h"
#include "jobs/Kinds.h"
#include "jobs/Workerslots.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPrinter;
class QPushButton;
class QTimer;
class MainDevices;
class CD_BurnService;

namespace app {
class ListRows;
class QtWindowBridge;
class QtPrompt;
class ResultList;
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

  // The port list, the port choice and the device search.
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
  // Dispatch of the chosen operation.
  void WykonajClick();
  // The hidden jobs 60 and 61 of the signature and paper-counter windows.
  // The daily-data job of the signature window's file; false when it did
  // not start.
  bool Button2Click();
  void Signature_VerificationClick();
  // The counter window's hidden count (job 61); false when it did not start.
  bool Button3Click();
  // Tools menu and the about window.
  void Szczegoweinformacjeoportachzainstalowanych1Click();
  void Informacjeowszystkichportachszeregowych1Click();
  void Informacjeokonfiguracjisystemu1Click();
  void OprogramieClick();
  void Licznikkilometr1Click();
  // Refresh timer and unattended watchdog.
  void Timer1Timer();
  void Timer2Timer();

  // --- Printing, saving, loading, the clipboard, the window font ---
  // Prints the whole list; while measuringPass_ is on, only shows the page
  // and column estimate in IloscStron and IloscKolumn.
  void DrukujClick();
  // The refresh timer's estimate: DrukujClick as a measuring pass.
  void MeasurePrint();
  void Drukuj_caloscClick() { PrintListBox(1); }
  void Drukuj_selectClick() { PrintListBox(2); }
  // mode 1: the whole list; mode 2: the selected run.
  void PrintListBox(int mode);
  void Wybierzdrukark1Click();
  void FontSizeBoxChange();
  void ZapiszClick();
  void Wczytaj1Click();
  void KatalogClick();
  // mode 1: every line; mode 2: the selected run.
  void CopyToClipboard(int mode);
  void Fonty1Click();
  void Color1Click();
  // The printer of the window's prints; without a printer in the system, a
  // PDF file asked for when printing starts.
  QPrinter& Printer();
  QFont& PrintFont() { return printFont_; }
  // The result list's lines as printing, saving and copying see them.
  app::ListRows& Rows() { return *rows_; }

  // --- The CD menu ---
  // Stages the list under the last job's output name.
  void Zapiszzawartoscokna1Click();
  // Stages the list under the unique number's folder.
  void Zapiszzawartooknawkatalogu1Click();
  // Writes the disc; without a recorder, an image file the user names.
  void Wypalenieplytki1Click();
  // Opens the recorder's disc in the desktop's file manager.
  void Pokazoknosystemoweobslugi1Click();
  void PokazZawartoscBuforaCDClick();
  CD_BurnService& CdService() { return *cdService_; }

  // --- Jobs ---
  // Starts a worker on the job record unless a job is running (then says so
  // and changes nothing). fill writes the request once the job is taken.
  bool StartJob(WorkerFunction worker, const std::function<void(PrinterRDORepType&)>& fill = {});
  // Starts the archiving run on the record, likewise.
  bool StartArchiving(const std::function<void(PrinterRDORepType&)>& fill = {});
  // The closing data of copy file `firstFile` for the electronic-copy window
  // (operation 51), read on a job thread under `busy`. `done` runs on the
  // user-interface thread once the job has ended, with its result and the
  // lines it kept (the closing line and the signature); the event loop runs
  // meanwhile. The lines are shown in `owner`'s list (null: this window's).
  // False, and `done` never runs, when another job holds the record.
  struct CopyClosingResult {
    std::int32_t result = 0;
    std::vector<std::string> lines;  // Windows-1250
  };
  bool StartCopyClosingData(platform::UiWindow* owner, int firstFile,
                            std::function<void(const CopyClosingResult&)> done);
  // What the archive window does once it shows: the run's completion
  // callback becomes the window's directory loader, and an unattended run
  // starts at once into the command line's directory.
  void ArchiveWindowShown();
  // Asks a running job to stop and waits (bounded) for its thread; gives the
  // thread up when it does not end. Also run on close and on destruction.
  void EndJobs();

  PrinterRDORepType& Job() { return *job_; }
  MainDevices& Devices() { return *devices_; }
  platform::UiWindow* Bridge();

  // What the archive window tells the dispatcher: whether its directory
  // holds archive files (none until it says so).
  void SetArchiveFileCheck(std::function<bool()> check) { archiveHasFiles_ = std::move(check); }
  // Staging for the CD after a job: the output file under the job's output
  // name, or the list's contents (nothing until the CD service is given).
  std::function<void(const std::string& file, const std::string& name)> stageFileForCd;
  std::function<void()> stageListForCd;
  bool CdStagingPending() const { return cdStagingPending_; }

  // The layout shown (WindowLayout, jobs/Kinds.h).
  int LayoutMode() const { return layoutMode_; }
  int CurrentOperation() const { return currentOperation_; }
  const OperationRecord* MenuTable() const { return menuTable_; }
  std::int64_t UnattendedTimeLimit() const { return watchdog_.TimeLimit(); }
  // Asks whatever runs now (a job, the device search) to stop; the program
  // is ending because of the signal signo.
  void AbortRun(int signo);
  bool RunAborted() const { return runAborted_; }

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
  // The directory part of DoPliku's text (with its closing separator) and
  // the name after it.
  std::string OutputDirectoryText() const;
  std::string OutputNameText() const;
  // The request fields every dispatched job copies from the window.
  void FillCommonRequest(PrinterRDORepType& job) const;
  // Whether the code stands in the table that filled the operation menu.
  bool OperationInMenu(int code) const;
  bool StartToolJob(int operation);
  bool ArchiveHasFiles() const;
  // The layout the device search asks for (a WindowLayout).
  void ShowSearchLayout(int layout);
  void ConnectOutputActions();
  void ConnectCdMenu();
  // The service's last failure, told to the user.
  void CdMessage();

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
  app::ResultList* ListBox;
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
  std::unique_ptr<CD_BurnService> cdService_;

  // The font of printed output: the list's font.
  QFont printFont_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<app::ListRows> rows_;
  // The job's widest line as last read while no job ran.
  int widestSeen_ = 40;
  int currentOperation_ = -1;
  UnattendedWatchdog watchdog_;
  // Archiving runs started so far (the watchdog sees a run that began and
  // ended between two of its ticks).
  int archivingStarts_ = 0;
  // Set once the run is to stop (a signal, the window closing); every wait
  // of the device search ends at once from then on.
  std::atomic<bool> runAborted_{false};
  bool printerAvailable_ = true;
  int windowFontSize_ = 0;
  std::string chosenPortName_;
  bool measuringPass_ = false;
  bool deviceSearchRunning_ = false;
  bool portScanRunning_ = false;
  int deviceKindFound_ = 0;
  // An unattended run's last search line: a search that finds the same
  // again says nothing new.
  std::string lastSearchNote_;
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
  std::function<bool()> archiveHasFiles_;
  char vatLetter_ = 'A';
  int nameFormat_ = 0;
};
