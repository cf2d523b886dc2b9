/*
 * Runs one device search through a short-lived Search object built from the request. Run first
 * leaves any pass-through left by the last search, probes the port, then takes one branch by the
 * device kind found (printer, copy module, cash register or none) and fills a DeviceSearchResult.
 * Printer can turn the search into the module branch by entering the printer's journal
 * pass-through and probing again, so it changes Run's kind and module through references.
 * enteredHere_ records whether this search began a pass-through, so that a stopped run can undo it
 * before Run returns.
 */
#include "jobs/Devicesearch.h"

#include "device/Controlnames.h"
#include "device/Drukarka.h"
#include "device/Ecrclass.h"
#include "device/Identify.h"
#include "device/Inforeaders.h"
#include "device/Usbclass.h"
#include "platform/Clock.h"
#include "platform/Ports.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"

namespace {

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
const char* const kPortNotOpened =
    "Nie mo\xBF"
    "na otworzy\xE6 portu ";

// The speed followed by two blanks, as the AktualnyCom field shows it; for example, 9600 gives
// "9600  ".
std::string SpeedText(int speed) { return std::to_string(speed) + "  "; }

// A printer's journal pass-through, entered and left through a driver of the
// search's own on the given port.
bool EnterPassThrough(const std::string& port, int speed) {
  // The driver lives only in this call and is closed before returning, so the port is free for the
  // FindDevice probe that follows.
  DrukarkaClass printer;
  printer.SetPort(port.c_str(), speed);
  if (!printer.Open()) return false;
  const bool ok = printer.EnterJournalPassThrough();
  printer.Close();
  return ok;
}

// Leaving is a clean-up: it still talks to the printer when the run is
// being stopped (a printer that answers takes a moment).
bool LeavePassThrough(const std::string& port, int speed) {
  // No printer port is recorded, so nothing is tried and the result is false.
  if (port.empty()) return false;
  const platform::AbortScope shield(nullptr);
  DrukarkaClass printer;
  printer.SetPort(port.c_str(), speed);
  if (!printer.Open()) return false;
  const bool ok = printer.LeaveJournalPassThrough();
  printer.Close();
  return ok;
}

class Search {
 public:
  explicit Search(const DeviceSearchRequest& r)
      : r_(r), port_(r.port), throughPrinter_(r.throughPrinter) {
    // Starts from the request's flag, so Run knows a printer is still relaying from the last
    // search.
    result_.passThroughActive = r.passThroughActive;
  }

  DeviceSearchResult Run();

 private:
  // Unattended runs show no message: the window's result line says what the
  // search found.
  void Tell(const char* text, const char* caption) {
    if (!r_.unattended) platform::Prompt().Message(text, caption);
  }
  // Unattended runs ask nothing: the answer is No.
  bool Ask(const char* text, const char* caption) {
    return !r_.unattended && platform::Prompt().Question(text, caption);
  }
  void Layout(WindowLayout layout) {
    if (r_.showLayout) r_.showLayout(layout);
  }
  void CloseWelcome() {
    if (r_.closeWelcome) r_.closeWelcome();
  }
  void SetText(const char* control, const std::string& text) {
    if (r_.window != nullptr) r_.window->SetText(control, text);
  }
  void Leave(const std::string& printerPort, int printerSpeed) {
    LeavePassThrough(printerPort, printerSpeed);
    enteredHere_ = false;
    result_.passThroughActive = false;
  }
  int FindDevice() {
    // The probe starts from the current port. port_ and speed_ change only when a device answered
    // (k > 0), so a failed probe keeps the searched port for the messages and for leaving
    // pass-through. A port that could not be opened leaves its reason in result_.portFailure.
    std::string found = port_;
    std::uint32_t foundSpeed = 0;
    const int k = FindDevicePort(r_.window, found, foundSpeed, &result_.portFailure);
    if (k > 0) {
      port_ = found;
      speed_ = static_cast<int>(foundSpeed);
    }
    return k;
  }
  void Printer(int& kind, bool& module);
  void Module();
  void CashRegister(int& kind);
  void NoDevice();

  const DeviceSearchRequest& r_;
  DeviceSearchResult result_;
  std::string port_;
  int speed_ = -1;
  bool throughPrinter_;
  bool enteredHere_ = false;  // this search put the printer into pass-through
};

DeviceSearchResult Search::Run() {
  // This runs before the probe, so the printer answers as a printer again instead of relaying to
  // the module.
  if (result_.passThroughActive) Leave(r_.lastPrinterPort, r_.lastPrinterSpeed);
  // A run stopped before the search gives kind 0, which takes the NoDevice branch; that branch
  // sets the printer layout and returns without a message.
  int kind = platform::Clock::Aborted() ? 0 : FindDevice();
  bool module = kind == kDeviceJournalModule;

  // After Printer, kind is either the module (with module set) or still kDeviceFiscalPrinter. In
  // the second case none of the branches below runs, because Printer has already shown the
  // printer's data or its message.
  if (kind == kDeviceFiscalPrinter && !platform::Clock::Aborted()) Printer(kind, module);
  if (module && !platform::Clock::Aborted()) {
    Module();
  } else if (kind == kDeviceCashRegister && !platform::Clock::Aborted()) {
    CashRegister(kind);
  } else if (kind != kDeviceFiscalPrinter && !module) {
    NoDevice();
  }

  // The run was stopped under the search: a pass-through this search began
  // is not left behind (the printer still answers, so this is quick).
  if (platform::Clock::Aborted() && enteredHere_) {
    LeavePassThrough(port_, speed_);
    result_.passThroughActive = false;
  }
  result_.kind = kind;
  result_.port = port_;
  result_.speed = speed_;
  return result_;
}

void Search::Printer(int& kind, bool& module) {
  Layout(kLayoutPrinter);
  // Anything but 1 means the printer's data was not read. kind stays kDeviceFiscalPrinter, so Run
  // takes no further branch.
  if (ReadPrinterInfo(r_.window, port_.c_str(), speed_) != 1) {
    CloseWelcome();
    Tell(kNoPrinter, kErrorCaption);
    return;
  }
  const KolvarPortsType* record = GlobalPortList().FindByComNumber(port_.c_str());
  // A port record with a typeCode above 0 is shown as "USB  "; any other port shows its speed.
  const bool usb = record != nullptr && record->typeCode > 0;
  result_.copyDevice = false;
  if (r_.window != nullptr) {
    SetText(ctl::kBeginDat, r_.window->Text(ctl::kEDataPierwszegoRD));
    SetText(ctl::kEndDat, r_.window->Text(ctl::kEOstatniZapis));
  }
  SetText(ctl::kAktualnyCom, usb ? "USB  " : SpeedText(speed_));
  result_.printerOnPort = true;
  // The KEviaDr box is ticked at most once, and only when the request asks for it and the box was
  // off.
  if (r_.throughPrinterIfPrinter && !throughPrinter_) {
    throughPrinter_ = true;
    if (r_.tickThroughPrinter) r_.tickThroughPrinter();
  }
  if (!throughPrinter_) {
    CloseWelcome();
    Tell(kPrinterRead, r_.caption.c_str());
    return;
  }
  // The flag is set even if entering fails, so later steps still try to leave. enteredHere_ is
  // true only when entry succeeded. Port and speed are saved because FindDevice overwrites port_
  // and speed_ when the module answers.
  result_.passThroughActive = true;
  const std::string printerPort = port_;
  const int printerSpeed = speed_;
  enteredHere_ = EnterPassThrough(printerPort, printerSpeed);
  kind = platform::Clock::Aborted() ? 0 : FindDevice();
  if (kind == kDeviceJournalModule) {
    module = true;
    return;
  }
  // The second probe found anything but the module, including nothing. The printer is left on its
  // saved port, and kind returns to the printer so that Run skips its branches.
  Tell(kNoCopyInPrinter, r_.caption.c_str());
  // No copy behind the printer: the printer goes back to printing.
  Leave(printerPort, printerSpeed);
  kind = kDeviceFiscalPrinter;
}

void Search::Module() {
  CloseWelcome();
  // A module reached with KEviaDr ticked is reached through the printer, so the printer keeps
  // relaying and its driver takes this port.
  if (throughPrinter_) {
    result_.passThroughActive = true;
    result_.printerOnPort = true;
  }
  if (Ask(kCopyFound, kCopyFoundCaption)) {
    result_.copyDevice = true;
    Layout(kLayoutCopy);
    // After the layout, which empties it: how the module is reached.
    SetText(ctl::kAktualnyCom, result_.passThroughActive ? SpeedText(speed_) : "USB  ");
    return;
  }
  // A declined module ends any relaying. Ask always declines in unattended runs, so those runs
  // always end here with the archive layout.
  if (result_.passThroughActive) Leave(port_, speed_);
  Layout(r_.unattended ? kLayoutArchive : kLayoutPrinter);
}

void Search::CashRegister(int& kind) {
  CloseWelcome();
  ECRClass* ecr = r_.cashRegister;
  // A null driver skips identification. Close runs whether or not Open succeeded.
  if (ecr != nullptr) {
    ecr->SetPort(port_.c_str(), speed_);
    EcrIdentRecord ident;
    if (ecr->Open()) ecr->ReadIdent(ident);
    ecr->Close();
  }
  if (!Ask(kEcrFound, kEcrFoundCaption)) {
    Layout(kLayoutPrinter);
    // Declining the cash register reports no device in the result.
    kind = 0;
    return;
  }
  result_.copyDevice = false;
  result_.cashRegisterChosen = true;
  Layout(kLayoutCashRegister);
  SetText(ctl::kAktualnyCom, "USB  ");
  ReadCashRegisterInfo(ecr, r_.window);
}

void Search::NoDevice() {
  // Leave also clears passThroughActive. Without a known speed (speed_ still -1), the probe's
  // pass-through is left at 9600.
  if (result_.passThroughActive) {
    Leave(port_, speed_);
  } else if (throughPrinter_) {
    // The probe through the printer asked it into pass-through; with no
    // copy found there it goes back to printing.
    LeavePassThrough(port_, speed_ > 0 ? speed_ : 9600);
  }
  Layout(kLayoutPrinter);
  CloseWelcome();
  SetText(ctl::kAktualnyCom, "");
  // The layout and the cleared port field are set first, so a stopped run still leaves the window
  // reset.
  if (platform::Clock::Aborted()) return;  // stopped, not failed: nothing to say
  // A non-empty portFailure means the port could not be opened at all. The message joins the fixed
  // prefix with the failure text built from the port and its parsed path.
  if (!result_.portFailure.empty()) {
    const std::string path = platform::ParsePortName(port_).path.string();
    Tell((kPortNotOpened + platform::PortFailureText(port_, path, result_.portFailure)).c_str(),
         kNoDeviceCaption);
  } else {
    Tell(kNoDevice, kNoDeviceCaption);
  }
}

}  // namespace

DeviceSearchResult RunDeviceSearch(const DeviceSearchRequest& request) {
  // The Search holds a reference to the request, which outlives this temporary because it lives
  // for the whole call.
  return Search(request).Run();
}
