// The top row of the main window: the port list, the port choice, and the
// search for the device behind the port with its information in the panel.
//
// The search itself (jobs/Devicesearch.h) talks to the device on a thread of
// its own, so the window keeps painting and answering; the user-interface
// thread waits for it while handling the window's events, so the callers get
// the device kind found. What the search does to the window goes over to the
// user-interface thread (the window's bridge, the prompt, and a gate of its
// own for the layouts): once the window closes, those calls do nothing, its
// questions are answered No, and every wait of the search ends at once.
#include "jobs/Devicesearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/Archiwizacja.h"
#include "app/Forms.h"
#include "app/Inputparam.h"
#include "app/Maindevices.h"
#include "app/Qtbridge.h"
#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "device/Drukarka.h"
#include "device/Ecrclass.h"
#include "device/Identify.h"
#include "device/Usbclass.h"
#include "platform/Clock.h"
#include "platform/Ports.h"
#include "platform/Prompt.h"

using app::Qs;

namespace {

const char* const kScanAgain =
    "Wywo\xB3"
    "anie ponowne procedury przeszukuj\xB9"
    "cej porty szeregowe.";
const char* const kScanFailed =
    "Program wykry\xB3 b\xB3\xB9"
    "d krytyczny systemu Windows przy\rprzeszukiwaniu rejestru "
    "systemowego. Prosz\xEA sprawdzi\xE6\raktualno\x9C\xE6 i sp\xF3jno\x9C\xE6 systemu. Mo\xBF"
    "esz r\xF3wnie\xBF nie mie\xE6\ruprawnie\xF1 do przegl\xB9"
    "dania rejestru systemowego.\r"
    "Zalecany restart systemu.\rDla emulatota WINE (Linux) jest to typowe zachowanie.\r"
    "Szczeg\xF3\xB3y ponizej.\r\r";
const char* const kScanFailedCaption =
    "B\xB3\xB9"
    "d systemowy.";
const char* const kNoPorts =
    "Program wykry\xB3, \xBF"
    "e nie s\xB9 obecne \xBF"
    "adne porty\rszeregowe zar\xF3wno same "
    "urzadzenia jak i przej\x9C"
    "ci\xF3wki\rUSB->RS232. Program zezwala na r\xEA"
    "czne "
    "wprowadzenie\rnazwy portu w pole wyboru.\r";
const char* const kNoPortsCaption = "Uwaga. Brak port\xF3w szeregowych.";
const char* const kSearching =
    "Wyszukiwanie urz\xB9"
    "dzenia...";
const char* const kErrorCaption =
    "Komunikat o b\xB3\xEA"
    "dzie";
const char* const kSeekBusy =
    "Nie wolno czyta\xE6 ponownie parametr\xF3w drukarki\nprzy otwartym w\xB9tku odczytu "
    "raportu okresowego.";
const char* const kSeekAgain =
    "Wywo\xB3"
    "anie ponowne procedury przeszukuj\xB9"
    "cej drukarki.";
const char* const kReadBusy =
    "Nie wolno czyta\xE6 parametr\xF3w drukarki\nprzy otwartym w\xB9tku odczytu.";
const char* const kReadAgain =
    "Ponowne w\xB3\xB9"
    "czenie odczytu drukarki.";

}  // namespace

// The search thread's way to the window.
class DeviceSearchLink {
 public:
  DeviceSearchLink() : gate_(std::make_shared<app::Gate>()) {}

  // Runs op on the user-interface thread and waits for it; nothing once the
  // window is closing.
  void Do(std::function<void()> op) {
    app::CallOnGui<bool>(
        gate_,
        [op = std::move(op)] {
          op();
          return true;
        },
        false);
  }
  bool Closing() const { return gate_->closing; }
  void Close() { gate_->Close(); }

 private:
  std::shared_ptr<app::Gate> gate_;
};

// ---- The port list -------------------------------------------------------------

void TTakroForm::SeekComClick() {
  // The device search reads the port list on its own thread: no new scan
  // under it.
  if (portScanRunning_ || deviceSearchRunning_) {
    Message(kScanAgain);
    return;
  }
  portScanRunning_ = true;
  UsbClass& ports = GlobalPortList();
  ports.allDeviceClasses = false;
  ports.comNumberOnly = true;
  bool scanned = false;
  try {
    scanned = ports.Scan();
  } catch (...) {
    scanned = false;
  }
  if (!scanned) {
    std::string text = kScanFailed;
    text += ports.ReportText().ToString();
    text += "\r\n";
    CloseIfShowing(PowitalneGlbForm);
    if (UnattendedMode) {
      app::NoteLine(text);
    } else {
      platform::Prompt().Message(text, kScanFailedCaption, platform::MessageKind::Error);
    }
  }
  ComboCom->clear();
  ComboCom->setEditText("Porty");
  ComboCom->setFont(font());
  for (int i = 0; i < ports.Count(); ++i) {
    const KolvarPortsType* r = ports.At(i);
    if (r != nullptr) ComboCom->addItem(Qs(r->portName + " " + r->description));
  }
  ComboCom->setCurrentIndex(-1);
  ComboCom->setEditText("Porty");
  if (ports.Count() == 0) {
    CloseIfShowing(PowitalneGlbForm);
    if (UnattendedMode) {
      app::NoteLine(kNoPorts);
    } else {
      platform::Prompt().Message(kNoPorts, kNoPortsCaption, platform::MessageKind::Warning);
    }
    ComboCom->hide();
    EComboCom->show();
  } else {
    ComboCom->show();
    EComboCom->hide();
  }
  portScanRunning_ = false;
}

// ---- The port choice ------------------------------------------------------------

void TTakroForm::ComboComChange() {
  std::string port;
  if (!CommandLinePort.empty()) {
    port = CommandLinePort;
  } else if (EComboCom->isVisible()) {
    port = app::Cp(EComboCom->text());
  } else {
    // A list entry is the port's name and its description.
    port = app::Cp(ComboCom->currentText());
    const std::string first = port.substr(0, port.find(' '));
    if (platform::ParsePortName(first).portForm) port = first;
  }
  const bool archiving = Showing(ArchiwizacjaForm);
  // A running job owns the record and the port.
  if (job_->busy) {
    if (!UnattendedMode) Message(archiving ? app::text::kJobBusy : kReadBusy);
    return;
  }
  if (deviceSearchRunning_) {
    if (!UnattendedMode) platform::Prompt().Message(kReadAgain, kErrorCaption);
    return;
  }
  chosenPortName_ = port;
  job_->SetPortName(port);

  if (archiving) {
    std::string directory;
    if (UnattendedMode) {
      directory = CommandLineDirectory;
    } else {
      // The archive window's own question for its directory.
      TArchiwizacjaForm* window = ArchiveWindow();
      if (window == nullptr) return;
      directory = window->AskArchiveDirectory();
      if (directory.empty()) return;
    }
    ListBox->clear();
    const std::string doPliku = DoPliku->text().toUtf8().toStdString();
    const std::size_t cut = doPliku.find_last_of("/\\:");
    const bool toFile = ZapisRaportow->isChecked();
    const bool viaPrinter = KEviaDr->isChecked();
    const bool started = StartArchiving([&](PrinterRDORepType& job) {
      job.archiveDirectory = directory;
      job.SetPortName(chosenPortName_);
      job.abort = false;
      job.toFile = toFile;
      job.keepDeviceCoding = job.operation == 2;
      job.showCollectedLines = false;
      job.outputDirectory = cut == std::string::npos ? std::string() : doPliku.substr(0, cut + 1);
      job.outputName = cut == std::string::npos ? doPliku : doPliku.substr(cut + 1);
      job.outputLimit = 20000000;
      job.charCount = 0;
      if (!job.viaPrinter && viaPrinter) job.viaPrinter = true;
    });
    if (started && UnattendedMode)
      app::NoteLine(QStringLiteral("archiwizacja: odczyt z portu ") + Qs(chosenPortName_) +
                    QStringLiteral(" do katalogu ") + QString::fromLocal8Bit(directory.c_str()));
    if (started && CD->isChecked()) cdStagingPending_ = true;
    return;
  }
  job_->speed = -1;
  SearchDevice();
}

void TTakroForm::Button1Click() {
  if (ArchiwizacjaForm == nullptr) return;
  if (Showing(ArchiwizacjaForm)) {
    ComboComChange();
    return;
  }
  if (job_->busy) {
    if (!UnattendedMode) platform::Prompt().Message(kReadBusy, kErrorCaption);
    return;
  }
  if (deviceSearchRunning_) {
    if (!UnattendedMode) platform::Prompt().Message(kReadAgain, kErrorCaption);
    return;
  }
  ComboComChange();
}

void TTakroForm::EComboComKeyDown(int key) {
  if (key == 13) ComboComChange();
}

void TTakroForm::SeekPrinterClick() {
  if (job_->busy) {
    if (!UnattendedMode) platform::Prompt().Message(kSeekBusy, kErrorCaption);
    return;
  }
  if (deviceSearchRunning_) {
    if (!UnattendedMode) platform::Prompt().Message(kSeekAgain, kErrorCaption);
    return;
  }
  SearchDevice();
}

void TTakroForm::KEviaDrClick() {
  if (UnattendedMode) return;
  // A running job or search may be talking through the printer right now;
  // the box then takes effect at the next search or archiving start.
  if (job_->busy || deviceSearchRunning_) return;
  if (!KEviaDr->isChecked() && job_->viaPrinter) {
    devices_->LeaveJournalPassThrough();
    job_->viaPrinter = false;
    if (Showing(KopiaElektronicznaForm)) {
      KopiaElektronicznaForm->close();
      LayoutPrinterMode();
    }
  }
}

// ---- The device search ------------------------------------------------------------

int TTakroForm::SearchDevice() {
  // (The welcome and document-control windows need not exist: a window
  // that is not there is simply not closed.)
  if (closed_ || runAborted_) return 0;
  if (deviceSearchRunning_) return deviceKindFound_;
  CloseIfShowing(DocumentControl_Form);

  DeviceSearchLink link;
  TTakroForm* self = this;
  DeviceSearchRequest request;
  request.port = job_->portName;
  request.passThroughActive = job_->viaPrinter;
  // The printer's port before the reset: a pass-through left active by the
  // last search is left on it.
  if (DrukarkaClass* p = devices_->Printer()) {
    request.lastPrinterPort = p->PortName();
    request.lastPrinterSpeed = p->Speed();
    p->Reset();
  }
  if (ECRClass* e = devices_->CashRegister()) e->ResetSettings();
  request.throughPrinter = KEviaDr->isChecked();
  request.throughPrinterIfPrinter =
      UnattendedMode && CommandLineViaPrinter == -1 && !CommandLinePort.empty();
  request.unattended = UnattendedMode;
  request.caption = app::text::kMainCaption;
  request.cashRegister = devices_->CashRegister();
  request.window = Bridge();
  request.showLayout = [&link, self](WindowLayout layout) {
    link.Do([self, layout] { self->ShowSearchLayout(layout); });
  };
  request.closeWelcome = [&link, self] {
    link.Do([self] { self->CloseIfShowing(PowitalneGlbForm); });
  };
  request.tickThroughPrinter = [&link, self] {
    link.Do([self] { self->KEviaDr->setChecked(true); });
  };

  // A new search: the last device's values go, and the window shows that
  // it works.
  for (QLineEdit* f : {ETypDrukarki, EWersjaSoftu, ECzasDrukarki, EDataPierwszegoRD, ENumerPF,
                       EFiskalny, EOstatniZapis, EIloscZerowan})
    f->clear();
  for (QLineEdit* f : EVat) f->clear();
  AktualnyCom->setText(Qs(kSearching));
  QApplication::setOverrideCursor(Qt::WaitCursor);

  deviceSearchRunning_ = true;
  std::atomic<bool> done{false};
  DeviceSearchResult found;
  std::thread worker([&] {
    // Every wait of the search ends at once when the run is stopped.
    const platform::AbortScope abortable(&runAborted_);
    try {
      found = RunDeviceSearch(request);
    } catch (...) {
      found = DeviceSearchResult();
      found.kind = -1;
    }
    done = true;
    app::UiDispatcher::Instance()->Post([] {});  // wakes the wait below
  });
  while (!done) {
    // Closing the window ends the search at its next step.
    if (closed_ && !link.Closing()) link.Close();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  worker.join();
  // What the search handed over to the window and has not run yet runs now,
  // before the window takes the result.
  QCoreApplication::sendPostedEvents(app::UiDispatcher::Instance());
  QApplication::restoreOverrideCursor();
  if (AktualnyCom->text() == Qs(kSearching)) AktualnyCom->clear();

  // What the search found becomes the window's.
  job_->SetPortName(found.port);
  job_->speed = found.speed;
  chosenPortName_ = found.port;
  job_->viaPrinter = found.passThroughActive;
  copyDevice_ = found.copyDevice;
  if (found.printerOnPort) {
    if (DrukarkaClass* p = devices_->Printer()) p->SetPort(found.port.c_str(), found.speed);
  }
  if (found.cashRegisterChosen) {
    job_->owner = Bridge();
    job_->cashRegister = devices_->CashRegister();
  }
  const int kind = found.kind;
  deviceKindFound_ = kind;
  deviceSearchRunning_ = false;
  CloseIfShowing(PowitalneGlbForm);
  if (UnattendedMode) {
    const char* what = kind == kDeviceFiscalPrinter   ? "drukarka fiskalna"
                       : kind == kDeviceJournalModule ? "Kopia Elektroniczna"
                       : kind == kDeviceCashRegister  ? "kasa rejestruj\xB9"
                                                        "ca"
                                                      : "brak urz\xB9"
                                                        "dzenia";
    std::string line = std::string("wynik wyszukiwania: ") + what + ", port " + job_->portName +
                       (job_->viaPrinter || KEviaDr->isChecked() ? " (przez drukark\xEA)" : "");
    if (!found.portFailure.empty()) line += ": " + found.portFailure;
    if (line != lastSearchNote_) app::NoteLine(line);
    lastSearchNote_ = line;
  }
  return kind;
}

void TTakroForm::ShowSearchLayout(int layout) {
  switch (layout) {
    case kLayoutCopy:
    case kLayoutCashRegister:
      if (Showing(KopiaElektronicznaForm)) {
        KopiaElektronicznaForm->close();
        platform::Clock::Sleep(100);
      }
      if (layout == kLayoutCopy) {
        LayoutCopyMode();
        if (KopiaElektronicznaForm != nullptr) KopiaElektronicznaForm->show();
      } else {
        LayoutCashRegisterMode();
      }
      break;
    case kLayoutArchive:
      LayoutArchiveMode();
      break;
    default:
      LayoutPrinterMode();
      break;
  }
}
