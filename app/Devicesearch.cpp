// The top row of the main window: the port list, the port choice, and the
// search for the device behind the port with its information in the panel.
//
// The device search talks to the device on a thread of its own, so the
// window keeps painting and answering; the user-interface thread waits for
// it while handling the window's events, so the callers get the device kind
// found as before. Everything the search does to the window goes over to the
// user-interface thread through a gate of its own: once the window closes,
// the search's window calls do nothing, its questions are answered No, and
// it ends at its next step.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <thread>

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
#include "device/Inforeaders.h"
#include "device/Usbclass.h"
#include "platform/Clock.h"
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
const char* const kErrorCaption =
    "Komunikat o b\xB3\xEA"
    "dzie";
const char* const kNoPrinter =
    "Drukarki nie znaleziono. Prosz\xEA pod\xB3"
    "aczy\xE6 drukark\xEA\ni wybra\xE6 port w menu.";
const char* const kNoCopyInPrinter = "Nie znaleziono w drukarce Kopii Elektronicznej.";
const char* const kPrinterRead = "          Odczytano parametry drukarki.";
const char* const kCopyFound =
    "Znaleziono pod\xB3\xB9"
    "czon\xB9 Kopi\xEA Elektroniczn\xB9.\nCzy przej\x9C\xE6 do "
    "odczytania zawarto\x9C"
    "ci?";
const char* const kCopyFoundCaption = "Informacja o Kopii Elektronicznej.";
const char* const kEcrFound =
    "Znaleziono pod\xB3\xB9"
    "czon\xB9 Kas\xEA Rejestruj\xB9"
    "ca Dravon.\nCzy przej\x9C\xE6 do "
    "odczytania zawarto\x9C"
    "ci?\nDost\xEApny b\xEA"
    "dzie odczyt Raportu Okresowego z ca\xB3"
    "ej\npami\xEA"
    "ci fiskalnej oraz odczyt pami\xEA"
    "ci podr\xEA"
    "cznej.\nProgram nie czyta "
    "\xBF"
    "adnych warto\x9C"
    "ci. Do programowania\nkasy s\xB3u\xBFy specjalny program "
    "serwisowy.";
const char* const kEcrFoundCaption = "Informacja o Kasie DRAVON.";
const char* const kNoDevice =
    "Nie znaleziono urz\xB9"
    "dzenia KOLVAR pod\xB3\xB9"
    "czonego\ndo portu USB/COM. Prosz\xEA "
    "wybra\xE6 port r\xEA"
    "cznie lub\npod\xB3\xB9"
    "czy\xE6 urz\xB9"
    "dzenie ponownie.";
const char* const kNoDeviceCaption =
    "Program do odczytu Pami\xEA"
    "ci Fiskalnej...";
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

// One line on stderr for the person or script running an unattended archiving
// (Windows-1250 text; line breaks become blanks).
void Note(const std::string& text) {
  QString t = Qs(text);
  t.replace(QChar('\r'), QChar(' '));
  t.replace(QChar('\n'), QChar(' '));
  const QByteArray line = "odczyt: " + t.simplified().toUtf8() + "\n";
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

std::string SpeedText(int speed) { return std::to_string(speed) + "  "; }

}  // namespace

// The search thread's way to the window.
class DeviceSearchLink {
 public:
  explicit DeviceSearchLink(bool unattended)
      : gate_(std::make_shared<app::Gate>()), unattended_(unattended) {}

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
  template <class T>
  T Get(std::function<T()> op, T fallback) {
    return app::CallOnGui<T>(gate_, std::move(op), fallback);
  }
  // A message box, unless unattended (then one line on stderr).
  void Tell(const char* text, const char* caption) {
    if (unattended_) {
      Note(text);
      return;
    }
    Do([text, caption] { platform::Prompt().Message(text, caption); });
  }
  // A Yes/No question; No unattended and once the window is closing.
  bool Ask(const char* text, const char* caption) {
    if (unattended_) return false;
    return Get<bool>([text, caption] { return platform::Prompt().Question(text, caption); }, false);
  }
  bool Closing() const { return gate_->closing; }
  void Close() { gate_->Close(); }
  bool Unattended() const { return unattended_; }

 private:
  std::shared_ptr<app::Gate> gate_;
  bool unattended_;
};

namespace {

// The panel's fields as the information readers see them.
class PanelFields : public DeviceInfoFields {
 public:
  PanelFields(DeviceSearchLink& link, TTakroForm* form) : link_(link), form_(form) {}
  bool HasField(const std::string& name) const override {
    TTakroForm* form = form_;
    return link_.Get<bool>(
        [form, name] {
          return form->findChild<QLineEdit*>(QString::fromStdString(name)) != nullptr;
        },
        false);
  }
  void SetField(const std::string& name, const std::string& text) override {
    TTakroForm* form = form_;
    link_.Do([form, name, text] {
      if (auto* e = form->findChild<QLineEdit*>(QString::fromStdString(name))) e->setText(Qs(text));
    });
  }

 private:
  DeviceSearchLink& link_;
  TTakroForm* form_;
};

// The controls the port search reads and writes.
class SearchWindowControls : public DeviceSearchWindow {
 public:
  SearchWindowControls(DeviceSearchLink& link, TTakroForm* form) : link_(link), form_(form) {}
  bool ThroughPrinter() const override {
    TTakroForm* form = form_;
    return link_.Get<bool>([form] { return form->KEviaDr->isChecked(); }, false);
  }
  void ShowFoundPort(const std::string& comboText, const std::string& portName) override {
    TTakroForm* form = form_;
    link_.Do([form, comboText, portName] {
      form->ComboCom->setEditText(Qs(comboText));
      if (auto* l = form->findChild<QLabel*>("ActualCom")) l->setText(Qs(portName));
    });
  }

 private:
  DeviceSearchLink& link_;
  TTakroForm* form_;
};

// A printer's journal pass-through, entered and left through a driver of the
// search's own on the given port.
bool EnterPassThrough(const std::string& port, int speed) {
  DrukarkaClass printer;
  printer.SetPort(port.c_str(), speed);
  if (!printer.Open()) return false;
  const bool ok = printer.EnterJournalPassThrough();
  printer.Close();
  return ok;
}

bool LeavePassThrough(const std::string& port, int speed) {
  if (port.empty()) return false;
  DrukarkaClass printer;
  printer.SetPort(port.c_str(), speed);
  if (!printer.Open()) return false;
  const bool ok = printer.LeaveJournalPassThrough();
  printer.Close();
  return ok;
}

}  // namespace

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
      Note(text);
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
      Note(kNoPorts);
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
    port = app::Cp(ComboCom->currentText());
    std::string upper = port;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("COM") != std::string::npos) port = port.substr(0, port.find(' '));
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
      const QString chosen = QFileDialog::getExistingDirectory(
          ArchiwizacjaForm, QString(), QString::fromUtf8(job_->archiveDirectory.c_str()));
      if (chosen.isEmpty()) return;
      directory = chosen.toUtf8().toStdString();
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
  if (closed_) return 0;
  if (deviceSearchRunning_) return deviceKindFound_;
  CloseIfShowing(DocumentControl_Form);

  // The printer's port before the reset: a pass-through left active by the
  // last search is left on it.
  std::string lastPrinterPort;
  int lastPrinterSpeed = 9600;
  if (DrukarkaClass* p = devices_->Printer()) {
    lastPrinterPort = p->PortName();
    lastPrinterSpeed = p->Speed();
    p->Reset();
  }
  if (ECRClass* e = devices_->CashRegister()) e->ResetSettings();

  deviceSearchRunning_ = true;
  DeviceSearchLink link(UnattendedMode);
  std::atomic<bool> done{false};
  int kind = 0;
  std::thread worker([&] {
    try {
      kind = SearchOnWorker(link, lastPrinterPort, lastPrinterSpeed);
    } catch (...) {
      kind = -1;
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

  deviceKindFound_ = kind;
  deviceSearchRunning_ = false;
  CloseIfShowing(PowitalneGlbForm);
  if (UnattendedMode) {
    const char* what = kind == 1   ? "drukarka fiskalna"
                       : kind == 2 ? "Kopia Elektroniczna"
                       : kind == 3 ? "kasa rejestruj\xB9"
                                     "ca"
                                   : "brak urz\xB9"
                                     "dzenia";
    Note(std::string("wynik wyszukiwania: ") + what + ", port " + job_->portName +
         (job_->viaPrinter || KEviaDr->isChecked() ? " (przez drukark\xEA)" : ""));
  }
  return kind;
}

int TTakroForm::SearchOnWorker(DeviceSearchLink& link, const std::string& lastPrinterPort,
                               int lastPrinterSpeed) {
  TTakroForm* self = this;
  PanelFields fields(link, this);
  std::string port = link.Get<std::string>([self] { return self->job_->portName; }, {});
  int speed = -1;
  bool viaPrinter = link.Get<bool>([self] { return self->job_->viaPrinter; }, false);
  bool enteredHere = false;  // this search put the printer into pass-through

  auto setVia = [&](bool on) {
    viaPrinter = on;
    link.Do([self, on] { self->job_->viaPrinter = on; });
  };
  auto leave = [&](const std::string& printerPort, int printerSpeed) {
    LeavePassThrough(printerPort, printerSpeed);
    enteredHere = false;
    setVia(false);
  };
  auto keViaDr = [&] {
    return link.Get<bool>([self] { return self->KEviaDr->isChecked(); }, false);
  };
  auto closeWelcome = [&] { link.Do([self] { self->CloseIfShowing(PowitalneGlbForm); }); };
  auto printerSetPort = [&] {
    link.Do([self, port, speed] {
      if (DrukarkaClass* p = self->devices_->Printer()) p->SetPort(port.c_str(), speed);
    });
  };
  SearchWindowControls controls(link, this);
  auto findDevice = [&] {
    std::string found = port;
    std::uint32_t foundSpeed = 0;
    const int k = FindDevicePort(&controls, found, foundSpeed);
    if (k > 0) {
      port = found;
      speed = static_cast<int>(foundSpeed);
    }
    link.Do([self, port, speed] {
      self->job_->SetPortName(port);
      self->job_->speed = speed;
      self->chosenPortName_ = port;
    });
    return k;
  };

  if (viaPrinter) leave(lastPrinterPort, lastPrinterSpeed);
  int kind = link.Closing() ? 0 : findDevice();
  bool module = kind == 2;

  if (kind == 1 && !link.Closing()) {
    link.Do([self] { self->LayoutPrinterMode(); });
    if (ReadPrinterInfo(&fields, port.c_str(), speed) != 1) {
      closeWelcome();
      link.Tell(kNoPrinter, kErrorCaption);
    } else {
      const bool usb = [&] {
        const KolvarPortsType* r = GlobalPortList().FindByComNumber(port.c_str());
        return r != nullptr && r->typeCode > 0;
      }();
      link.Do([self, usb, speed] {
        self->copyDevice_ = false;
        self->BeginDat->setText(self->EDataPierwszegoRD->text());
        self->EndDat->setText(self->EOstatniZapis->text());
        self->AktualnyCom->setText(usb ? "USB  " : Qs(SpeedText(speed)));
      });
      printerSetPort();
      // An unattended run whose port the scan did not know: a printer found
      // there is read through its journal pass-through.
      if (link.Unattended() && CommandLineViaPrinter == -1 && !CommandLinePort.empty())
        link.Do([self] { self->KEviaDr->setChecked(true); });
      if (keViaDr()) {
        setVia(true);
        const std::string printerPort = port;
        const int printerSpeed = speed;
        enteredHere = EnterPassThrough(printerPort, printerSpeed);
        kind = link.Closing() ? 0 : findDevice();
        if (kind == 2) {
          module = true;
        } else {
          link.Tell(kNoCopyInPrinter, app::text::kMainCaption);
          // No copy behind the printer: the printer goes back to printing.
          leave(printerPort, printerSpeed);
          kind = 1;
        }
      } else {
        closeWelcome();
        link.Tell(kPrinterRead, app::text::kMainCaption);
      }
    }
  }

  if (module && !link.Closing()) {
    closeWelcome();
    if (keViaDr()) {
      setVia(true);
      printerSetPort();
    }
    if (link.Ask(kCopyFound, kCopyFoundCaption)) {
      link.Do([self, viaPrinter, speed] {
        self->copyDevice_ = true;
        if (Showing(KopiaElektronicznaForm)) {
          KopiaElektronicznaForm->close();
          platform::Clock::Sleep(100);
        }
        self->LayoutCopyMode();
        // After the layout, which empties it: how the module is reached.
        self->AktualnyCom->setText(viaPrinter ? Qs(SpeedText(speed)) : QString("USB  "));
        if (KopiaElektronicznaForm != nullptr) KopiaElektronicznaForm->show();
      });
    } else {
      if (viaPrinter) leave(port, speed);
      const bool unattended = link.Unattended();
      link.Do([self, unattended] {
        if (unattended) {
          self->LayoutArchiveMode();
        } else {
          self->LayoutPrinterMode();
        }
      });
    }
  } else if (kind == 3 && !link.Closing()) {
    closeWelcome();
    ECRClass* ecr = devices_->CashRegister();
    if (ecr != nullptr) {
      ecr->SetPort(port.c_str(), speed);
      EcrIdentRecord ident;
      if (ecr->Open()) ecr->ReadIdent(ident);
      ecr->Close();
    }
    if (link.Ask(kEcrFound, kEcrFoundCaption)) {
      link.Do([self, ecr] {
        self->copyDevice_ = false;
        if (Showing(KopiaElektronicznaForm)) {
          KopiaElektronicznaForm->close();
          platform::Clock::Sleep(100);
        }
        self->LayoutCashRegisterMode();
        self->AktualnyCom->setText("USB  ");
        self->job_->owner = self->Bridge();
        self->job_->cashRegister = ecr;
      });
      ReadCashRegisterInfo(ecr, &fields);
    } else {
      link.Do([self] { self->LayoutPrinterMode(); });
      kind = 0;
    }
  } else if (kind != 1 && !module) {
    if (viaPrinter) {
      leave(port, speed);
    } else if (keViaDr()) {
      // The probe through the printer asked it into pass-through; with no
      // copy found there it goes back to printing.
      LeavePassThrough(port, speed > 0 ? speed : 9600);
    }
    link.Do([self] {
      self->LayoutPrinterMode();
      self->CloseIfShowing(PowitalneGlbForm);
    });
    link.Tell(kNoDevice, kNoDeviceCaption);
    link.Do([self] { self->AktualnyCom->clear(); });
  }

  // The window went away under the search: a pass-through this search began
  // is not left behind.
  if (link.Closing() && enteredHere) LeavePassThrough(port, speed);
  return kind;
}
