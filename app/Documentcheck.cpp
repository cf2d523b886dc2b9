/*
 * Carries a document-check request from the verification window to the main window's fiscal
 * printer or, when the printer does not take it, to its cash register. It also picks the
 * verification window's set-up from the printer's model code and the register's family. The menu
 * handler registers SendToDevice as the window's send operation, reads the printer's model code,
 * maps it with VerificationModelFor, then sets the window up for that model or shows a message.
 * The model read and each send go through WithDevices, which holds the job record's busy flag
 * while a worker thread talks to the device.
 */
#include "app/Documentcheck.h"

#include <QCoreApplication>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/Forms.h"
#include "app/Maindevices.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "app/Texts.h"
#include "device/Drukarka.h"
#include "device/Ecrclass.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "tools/Documentcontrolform.h"
#include "tools/Documentrequest.h"
#include "tools/Documenttexts.h"

namespace {

const char* const kDevicesBusy =
    "Urz\xB9"
    "dzenie jest zaj\xEAte: trwa odczyt lub wyszukiwanie urz\xB9"
    "dzenia.\nSprawdzenie dokumentu b\xEA"
    "dzie mo\xBFliwe po jego zako\xF1"
    "czeniu.";

// Runs the exchange with the main window's drivers on a thread of its own,
// the wait window showing and the windows handling their events meanwhile.
// The job record's busy flag is held throughout, so no job and no device
// search starts under it. False, after saying so, while a job or a search
// has the devices.
bool WithDevices(TTakroForm& main, const std::function<void()>& exchange) {
  // The search is checked first, and exchange(true) sets the flag only when it was clear; on
  // refusal a flag that some job holds stays set, so it is never released here.
  if (main.DeviceSearchRunning() || main.Job().busy.exchange(true)) {
    platform::Prompt().Message(kDevicesBusy, app::text::kMainCaption);
    return false;
  }
  platform::ShowWaitWindow();
  std::atomic<bool> done{false};
  bool lost = false;
  // Captures by reference: done, lost and exchange outlive the thread because this function does
  // not return until done is set and the worker is joined.
  std::thread worker([&] {
    {
      const platform::LineWatch line;
      // Any exception from the exchange is caught, so it cannot leave the thread (which would end
      // the program) and done is still set.
      try {
        exchange();
      } catch (...) {
      }
      lost = line.Lost();
    }
    done = true;
    app::UiDispatcher::Instance()->Post([] {});  // wakes the wait below
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  platform::CloseWaitWindow();
  // Released only after the join and the closing of the wait window, so no job starts while the
  // exchange may still use the devices.
  main.Job().busy = false;
  if (lost)
    platform::Prompt().Message(kLineLostText, kLineLostCaption, platform::MessageKind::Error);
  return true;
}

// The printer's model code as it answers now: a code kept from an earlier
// read counts for nothing when the printer is silent.
int ReadPrinterModelCode(DrukarkaClass& printer) {
  const std::string port = printer.PortName();
  const int speed = printer.Speed();
  // Port and speed are taken before Reset and set again after it, so the read uses the same line;
  // a failed Open gives 0.
  printer.Reset();
  printer.SetPort(port.c_str(), speed);
  if (!printer.Open()) return 0;
  printer.ReadModel(0);
  printer.Close();
  return printer.ModelCode();
}

// Printer first: an already open printer is used and left open, otherwise it is opened for this
// send and closed even when Open failed. Only if the printer did not take it does the register get
// the raw line, the same way; an answer of 3 gives 0, any other answer or a failed Open gives -1.
int SendOnDevices(MainDevices& devices, const std::string& request, const std::string& control) {
  DrukarkaClass& printer = *devices.Printer();
  bool sent = false;
  if (printer.IsOpen()) {
    sent = printer.SendDocumentCheck(request.c_str(), control.c_str());
  } else {
    sent = printer.Open() && printer.SendDocumentCheck(request.c_str(), control.c_str());
    printer.Close();
  }
  if (sent) return 0;

  ECRClass& ecr = *devices.CashRegister();
  int answer = -1;
  if (ecr.IsOpen()) {
    answer = ecr.SendRawLine(request, control);
  } else {
    if (ecr.Open()) answer = ecr.SendRawLine(request, control);
    ecr.Close();
  }
  return answer == 3 ? 0 : -1;
}

}  // namespace

// Printer codes win: code 8 gives kModelMarlok whatever the family. For any other code, including
// 0 from a silent printer, family 2 gives kModelDravon and every other family kModelNone.
int VerificationModelFor(int printerModelCode, int cashRegisterFamily) {
  switch (printerModelCode) {
    case 3:
    case 8:
      return doccheck::kModelMarlok;
    case 4:
    case 5:
      return doccheck::kModelQM7;
    case 6:
      return doccheck::kModelQM7FV;
    case 7:
      return doccheck::kModelRK560;
    case 9:
      return doccheck::kModelUdex;
    default:
      return cashRegisterFamily == 2 ? doccheck::kModelDravon : doccheck::kModelNone;
  }
}

int SendToDevice(iBuffer* request, const char* controlNumber) {
  TTakroForm* main = TakroForm;
  if (main == nullptr || request == nullptr) return -1;
  // Copied by length, so a buffer without a terminating zero is read correctly; a null control
  // number becomes an empty string.
  const std::string text(request->Data(), static_cast<std::size_t>(request->Length()));
  const std::string control = controlNumber != nullptr ? controlNumber : "";
  int result = -1;
  // A refused call returns 0, not -1, since the busy message was already shown; result stays -1
  // when the exchange threw.
  if (!WithDevices(*main, [&] { result = SendOnDevices(main->Devices(), text, control); }))
    return 0;
  return result;
}

void TTakroForm::WeryfikacjadokumentuKOLVAR1Click() {
  TDocumentControl_Form* form = DocumentControl_Form;
  // An open window returns at once, so a second click does not set it up again.
  if (form == nullptr || form->isVisible()) return;
  form->SetSendOperation(SendToDevice);
  int printerCode = 0;
  if (!WithDevices(*this, [&] { printerCode = ReadPrinterModelCode(*devices_->Printer()); }))
    return;
  const int model = VerificationModelFor(printerCode, devices_->CashRegister()->Family());
  form->UseFont(MainWindowFont());
  switch (model) {
    case doccheck::kModelMarlok:
      form->SetupForMarlok();
      break;
    case doccheck::kModelQM7:
      form->SetupForQM7();
      break;
    case doccheck::kModelQM7FV:
      form->SetupForQM7FV();
      break;
    case doccheck::kModelRK560:
      form->SetupForRK560();
      break;
    case doccheck::kModelUdex:
      form->SetupForUdex();
      break;
    case doccheck::kModelDravon:
      form->SetupForDravon();
      break;
    default:
      // kModelNone ends here with a message and the window stays hidden; the send operation stays
      // registered.
      Message(doccheck::text::kNoDevice);
      return;
  }
  form->show();
}
