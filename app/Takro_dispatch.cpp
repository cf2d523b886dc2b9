// Dispatch of the chosen operation ("Wykonaj"), the abort request and the
// hidden jobs of the tool windows.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "app/Forms.h"
#include "app/Maindevices.h"
#include "app/Prnumber.h"
#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "jobs/Copytoolfields.h"
#include "tools/Verification_signature.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "device/Helpers.h"
#include "device/Usbclass.h"
#include "jobs/Fiscalbiblio.h"
#include "journal/Papercount.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"

namespace text = app::text;

namespace {

// The codes that need a range of report numbers from the PR_number window before they can run; for
// these codes WykonajClick only opens that window until ReportNumbersEntered is set.
bool IsNumbersDialogCode(int code) {
  return code == 40 || code == 41 || code == 42 || code == 45 || code == 46;
}

// A case-sensitive substring test, so "EJ" matches anywhere in the model text, not only as a whole
// word.
bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Whether the connected printer can run the operation, judged from its model
// and mode texts.
bool PrinterOffers(int operation, const std::string& model, const std::string& mode,
                   bool settlement) {
  // Training mode is read only from the mode text (EFiskalny) containing "szkoleniowy".
  const bool training = Contains(mode, "szkoleniowy");
  // Operations not listed here are always allowed. Operation 9 is refused only for a settlement
  // outside training mode; for example, settlement true with a mode text lacking "szkoleniowy"
  // gives false.
  switch (operation) {
    case 2:
      return Contains(model, "QM-7") || Contains(model, "EJ") || Contains(model, "BORVEL");
    case 3:
      return Contains(model, "QM-7") || Contains(model, "EJ");
    case 7:
      return (Contains(model, "QM-7") || Contains(model, "EJ") || Contains(model, "BORVEL")) &&
             training;
    case 9:
      return !settlement || training;
    default:
      return true;
  }
}

}  // namespace

// Everything up to and including the last '/', '\\' or ':' of DoPliku, e.g. "C:\\rap\\a.txt" gives
// "C:\\rap\\". A bare name such as "a.txt" gives an empty string, which the cash-register branch
// of WykonajClick treats as no file chosen.
std::string TTakroForm::OutputDirectoryText() const {
  const std::string path = DoPliku->text().toUtf8().toStdString();
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The counterpart of OutputDirectoryText: "C:\\rap\\a.txt" gives "a.txt", a text without a
// separator comes back whole, and "C:" gives an empty name.
std::string TTakroForm::OutputNameText() const {
  const std::string path = DoPliku->text().toUtf8().toStdString();
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Copies the window's fields into the record. Numbers are parsed leniently as 64-bit and then
// narrowed to 32 bits. It is called from inside each request lambda, so it reads the fields as
// they are when the job is taken.
void TTakroForm::FillCommonRequest(PrinterRDORepType& job) const {
  job.toFile = ZapisRaportow->isChecked();
  // This reads the menu's choice (currentOperation_), not the operation code the job is given
  // later, so it depends on what the user picked.
  job.keepDeviceCoding = currentOperation_ == 2;
  job.showCollectedLines = false;
  job.outputDirectory = OutputDirectoryText();
  job.outputName = OutputNameText();
  job.uniqueNumber = app::Cp(ENumerPF->text());
  job.vatValue = app::Cp(VATvalue->text());
  job.documentNumber = static_cast<std::int32_t>(ParseInt64Lenient(app::Cp(Paragon->text())));
  job.rangeFrom = app::Cp(BeginDat->text());
  job.rangeTo = app::Cp(EndDat->text());
  // The period copies the date range; a run by report numbers overwrites both afterwards.
  job.periodFrom = job.rangeFrom;
  job.periodTo = job.rangeTo;
  job.firstFile = static_cast<std::int32_t>(ParseInt64Lenient(app::Cp(Zapis1->text())));
  job.lastFile = static_cast<std::int32_t>(ParseInt64Lenient(app::Cp(Zapis2->text())));
  job.firstReport = static_cast<std::int32_t>(ParseInt64Lenient(app::Cp(Zapis1RD->text())));
  job.lastReport = static_cast<std::int32_t>(ParseInt64Lenient(app::Cp(Zapis2RD->text())));
  // What the reports from the electronic copy read of the windows.
  job.copyTool.copyState = app::Cp(EFiskalny->text());
  job.copyTool.firstNumberText = app::Cp(Zapis1RD->text());
  job.copyTool.lastNumberText = app::Cp(Zapis2RD->text());
  // The number of entries in the copy window's "ListBox"; 0 when no window of that name is
  // registered.
  const auto copyWindow = platform::FindWindow("KopiaElektronicznaForm");
  job.copyTool.copyFileCount = copyWindow ? copyWindow->ListCount("ListBox") : 0;
}

// Walks the table that filled the menu until a row with a null text. A negative code or no table,
// which is the case right after LayoutArchiveMode, gives false, so "Wykonaj" reports that no
// operation is chosen.
bool TTakroForm::OperationInMenu(int code) const {
  if (code < 0 || menuTable_ == nullptr) return false;
  for (const OperationRecord* row = menuTable_; row->text != nullptr; ++row) {
    if (row->code == code) return true;
  }
  return false;
}

// Each refusal below returns before anything is written into the record. The checks run in this
// order: a running job, an open numbers window, a running device search, an operation not in the
// menu, and numbers still missing.
void TTakroForm::WykonajClick() {
  if (job_->busy) {
    Message(text::kJobBusy);
    return;
  }
  // While the numbers window is open the click is ignored without a message.
  if (Showing(PR_number)) return;
  if (deviceSearchRunning_) {
    // No job while the device search has the port (the list stays too).
    Message(text::kSearchRunning);
    return;
  }
  const int code = currentOperation_;
  if (!OperationInMenu(code)) {
    Message(text::kNoOperation);
    return;
  }
  // The first click for such a code only opens the numbers window; the run happens on a later
  // click, once ReportNumbersEntered is set.
  if (IsNumbersDialogCode(code) && !ReportNumbersEntered) {
    if (PR_number != nullptr) PR_number->show();
    return;
  }

  const bool copyShowing = Showing(KopiaElektronicznaForm);
  const bool archiveShowing = Showing(ArchiwizacjaForm);
  // The code the job runs: the window's choice stays as it is, so the next
  // "Wykonaj" runs the same operation again.
  int operation = code;
  // The settlement and by-numbers flags are worked out below from the code and from which tool
  // window is showing.
  bool settlement = false;
  bool byNumbers = false;
  if (ReportNumbersEntered) {
    // The flag is cleared first, so that even a refused range makes the next click ask for the
    // numbers again.
    ReportNumbersEntered = false;
    settlement = code == 41 || code == 42;
    // The window that is showing picks the operation: copy 15, archive 11, otherwise 9. For
    // example, code 41 with the copy window open gives operation 15 with settlement; codes 45 and
    // 46 always run 9.
    operation = copyShowing ? 15 : (archiveShowing ? 11 : 9);
    // A reversed or zero range is refused: 5..3, 0..7 and 4..0 are all refused, while 3..5 is
    // accepted.
    if (ReportNumberFirst > ReportNumberLast || ReportNumberFirst == 0 || ReportNumberLast == 0) {
      Message(text::kBadRange);
      return;
    }
    byNumbers = true;
    if (code == 45 || code == 46) {
      settlement = code == 46;
      operation = 9;
    }
  } else {
    // Without numbers, 43 and 44 are the settlement forms of operations 15 and 11; any other code
    // runs as itself.
    settlement = code == 43 || code == 44;
    if (code == 43) operation = 15;
    if (code == 44) operation = 11;
  }
  // These globals are set before the device and file checks below, so they keep these values even
  // when one of those checks refuses the job.
  ReportByNumbers = byNumbers ? 1 : 0;
  SettlementRequested = settlement ? 1 : 0;

  // The request, read from the window now; written into the record once the
  // job is taken.
  auto fill = [this, operation, byNumbers](PrinterRDORepType& job) {
    // Inside the request lambda, which captures the operation and flags by value; the routes below
    // call it and then add their own fields.
    job.abort = false;
    FillCommonRequest(job);
    if (byNumbers) {
      // A run by numbers copies the chosen range into both the file and the report numbers, and
      // widens the dates from 1000-01-01 to 3000-01-01 so the dates never narrow the run.
      job.firstFile = job.firstReport = ReportNumberFirst;
      job.lastFile = job.lastReport = ReportNumberLast;
      job.periodFrom = job.rangeFrom = "1000-01-01";
      job.periodTo = job.rangeTo = "3000-01-01";
    }
    job.operation = operation;
    job.SetName(app::Cp(PozName->text()));
    job.outputLimit = 20000000;
  };

  // The archive window shown on its own switches copyDevice_ off here, and nothing in this method
  // turns it on again.
  if (archiveShowing && !copyShowing) copyDevice_ = false;

  bool started = false;
  // Route: the copy device, then the archive, then the printer operations (up to 3, and 7, 8, 9),
  // and otherwise the port and cash-register jobs.
  if (copyDevice_) {
    ListBox->clear();
    started = StartJob(Workers().copy, fill);
  } else if (archiveShowing) {
    if (!ArchiveHasFiles()) {
      Message(text::kEmptyArchive);
    } else {
      ListBox->clear();
      started = StartJob(Workers().archiveReport, [&](PrinterRDORepType& job) {
        fill(job);
        // Unlike the other routes, the archive report also shows its collected lines, and
        // charCount starts again from zero.
        job.showCollectedLines = true;
        job.charCount = 0;
      });
    }
  } else if (operation <= 3 || operation == 7 || operation == 8 || operation == 9) {
    // A printer operation needs a found device (deviceKindFound_ above 0).
    if (deviceKindFound_ <= 0) {
      Message(text::kNoDevice);
      return;
    }
    // The check uses the device type and mode texts as the last search filled them in.
    if (!PrinterOffers(operation, app::Cp(ETypDrukarki->text()), app::Cp(EFiskalny->text()),
                       settlement)) {
      Message(text::kNotForPrinter);
    } else {
      ListBox->clear();
      started = StartJob(Workers().printer, fill);
    }
  } else {
    // Operations 4, 5 and 6 may run without a found device; above 6 a device is needed.
    if (deviceKindFound_ < 1 && operation > 6) {
      Message(text::kNoDevice);
      return;
    }
    int speed = 0;
    // The operation fixes the line speed: 4 gives 9600, 5 gives 19200, 6 gives 38400. Any other
    // operation leaves speed 0, and then the record's speed is left unchanged.
    if (operation == 4) speed = 9600;
    if (operation == 5) speed = 19200;
    if (operation == 6) speed = 38400;
    // The port is taken from the record first, then from the user's choice, then from the first
    // listed port. That last one also becomes chosenPortName_ and selects the combo's first row.
    std::string port = job_->portName;
    if (port.empty()) port = chosenPortName_;
    if (port.empty() && GlobalPortList().Count() > 0 && GlobalPortList().At(0) != nullptr) {
      chosenPortName_ = port = GlobalPortList().At(0)->portName;
      ComboCom->setCurrentIndex(ComboCom->count() > 0 ? 0 : -1);
    }
    const bool toFile = ZapisRaportow->isChecked();
    if (operation >= 100) {
      // When writing to a file, the cash register needs a directory part in DoPliku; a bare file
      // name is refused.
      if (toFile && OutputDirectoryText().empty()) {
        Message(text::kCashNoFileName);
        return;
      }
      ListBox->clear();
      // The driver pointer is fetched here, on this thread, and then handed to the job inside its
      // request.
      ECRClass* ecr = devices_->CashRegister();
      started = StartJob(Workers().cashRegister, [&](PrinterRDORepType& job) {
        fill(job);
        job.SetPortName(port);
        job.cashRegister = ecr;
      });
    } else {
      // Writing to a file is only reported as not possible here; the job still runs, with toFile
      // forced off below.
      if (toFile) Message(text::kReceiveNoFile);
      ListBox->clear();
      started = StartJob(Workers().receiveFile, [&](PrinterRDORepType& job) {
        fill(job);
        job.SetPortName(port);
        if (speed > 0) job.speed = speed;
        job.toFile = false;
      });
    }
  }
  // Only a job that started leaves something to stage for the CD.
  if (started && CD->isChecked()) cdStagingPending_ = true;
}

// A hidden job of a tool window: the electronic-copy worker with its own
// operation code. A running job refuses it and nothing changes.
bool TTakroForm::StartToolJob(int operation) {
  // Refuses with a message before anything is cleared or written.
  if (job_->busy) {
    Message(text::kJobBusy);
    return false;
  }
  return StartJob(Workers().copy, [this, operation](PrinterRDORepType& job) {
    job.abort = false;
    FillCommonRequest(job);
    job.operation = operation;
    // The tool window's fields, as they are now.
    if (const auto w = platform::FindWindow("Signature_form")) {
      job.copyTool.signatureVerify = SignatureVerifyRequested != 0;
      job.copyTool.signatureSave = SignatureSaveRequested != 0;
      job.copyTool.typedSignature = w->Text("Edit6").substr(0, 40);
      if (operation == 60 && SignatureFile > 0) job.firstFile = SignatureFile;
    }
    // One text field of the counter window is read for each slot of paperParameters, by the name
    // at the same index in kParameterFields.
    if (const auto w = platform::FindWindow(journal::kCounterWindow)) {
      for (std::size_t i = 0; i < job.copyTool.paperParameters.size(); ++i)
        job.copyTool.paperParameters[i] = w->Text(journal::kParameterFields[i]);
    }
  });
}

namespace {

// The signature window's state, copied before the job starts; file stays 0 and typed stays empty
// when no window exists.
struct SignatureJobRequest {
  int file = 0;
  bool verify = false;
  bool save = false;
  std::string typed;
};

// The file number is parsed leniently from Edit1; the verify and save flags come from the globals
// even when no window exists.
SignatureJobRequest SignatureRequestNow() {
  SignatureJobRequest r;
  r.verify = SignatureVerifyRequested != 0;
  r.save = SignatureSaveRequested != 0;
  if (SignatureWindow != nullptr) {
    r.file = static_cast<int>(ParseInt64Lenient(app::Cp(SignatureWindow->Edit1->text())));
    r.typed = app::Cp(SignatureWindow->Edit6->text());
  }
  return r;
}

}  // namespace

// Runs operation 60 on the copy worker. It first deletes "CopyWorkFile.ej"; the error_code
// overload means a missing file is simply ignored, not thrown.
bool TTakroForm::Button2Click() {
  if (job_->busy) {
    Message(text::kJobBusy);
    return false;
  }
  std::error_code ec;
  std::filesystem::remove("CopyWorkFile.ej", ec);
  ListBox->clear();
  // The signature window's file and request, as they are now (a later
  // click in the copy window changes the range, not this job).
  const SignatureJobRequest request = SignatureRequestNow();
  // On this second check a busy record returns false without a message, after the work file and
  // the list have already been cleared.
  if (job_->busy) return false;
  return StartJob(Workers().copy, [this, request](PrinterRDORepType& job) {
    job.abort = false;
    FillCommonRequest(job);
    job.operation = 60;
    job.firstFile = request.file;
    job.copyTool.signatureVerify = request.verify;
    job.copyTool.signatureSave = request.save;
    job.copyTool.typedSignature = request.typed;
  });
}

// Operation 61 on the copy worker, with the tool windows' fields as StartToolJob reads them.
bool TTakroForm::Button3Click() { return StartToolJob(61); }

// False when no check has been set; otherwise whatever the set check returns.
bool TTakroForm::ArchiveHasFiles() const { return archiveHasFiles_ && archiveHasFiles_(); }
