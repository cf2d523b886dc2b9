/*
 * Holds the global pointers through which the program reaches each window, creates the windows in
 * a fixed order and destroys them in reverse. Every window except the main one is registered with
 * the platform layer under its global's name through a Qt window bridge, and unregistered before
 * deletion. The main window comes first because later windows are wired to it: they get its job
 * record and lambdas that reach it, the archive window or the copy window through the globals at
 * the moment they run.
 */
#include "app/Forms.h"

#include <QListWidget>
#include <filesystem>

#include "app/About.h"
#include "app/Maindevices.h"
#include "app/Archiwizacja.h"
#include "app/Infocd.h"
#include "app/Prnumber.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "app/Waitform.h"
#include "app/Welcome.h"
#include "archive/Archivereport.h"
#include "device/Drukarka.h"
#include "jobs/Jobrecord.h"
#include "tools/Kkilometercounter.h"
#include "tools/Kopiaelektroniczna.h"
#include "tools/Verification_signature.h"

TTakroForm* TakroForm = nullptr;
TDocumentControl_Form* DocumentControl_Form = nullptr;
QWidget* PowitalneGlbForm = nullptr;
QWidget* ArchiwizacjaForm = nullptr;
QWidget* InfoCD = nullptr;
QWidget* KopiaElektronicznaForm = nullptr;
QWidget* Signature_form = nullptr;
TWaitForm* WaitForm = nullptr;
QWidget* LicencjaForm = nullptr;
QWidget* KMCounterForm = nullptr;
QWidget* PR_number = nullptr;

bool Showing(const QWidget* w) { return w != nullptr && w->isVisible(); }

namespace {

// The archive file selected in the archive window now, by its name in the
// archive directory; empty when none is selected.
std::string SelectedArchiveFile() {
  // Returns empty while the archive window or the main window does not exist, or while the archive
  // global holds some other type.
  auto* archive = dynamic_cast<TArchiwizacjaForm*>(ArchiwizacjaForm);
  if (archive == nullptr || TakroForm == nullptr) return {};
  const int row = archive->ListBox1->currentRow();
  const QListWidgetItem* item = archive->ListBox1->item(row);
  // The current row must also be selected; a current but unselected row counts as no selection.
  if (item == nullptr || !item->isSelected()) return {};
  // The list's row number indexes the archive file list, so both must be in the same order.
  const FileDirType* record = ArchiveFileList().At(row);
  if (record == nullptr || record->fileName.empty()) return {};
  return (std::filesystem::path(TakroForm->Job().archiveDirectory) / record->fileName).string();
}

void Register(QWidget* w, const char* name) {
  platform::RegisterWindow(std::make_shared<app::QtWindowBridge>(w, name));
}

template <class T>
void Make(T*& global, T* w, const char* name) {
  global = w;
  Register(w, name);
}

}  // namespace

void CreateProgramWindows() {
  using namespace app::text;
  TakroForm = new TTakroForm();
  Make(DocumentControl_Form, new TDocumentControl_Form(), "DocumentControl_Form");
  Make(PowitalneGlbForm, static_cast<QWidget*>(new TPowitalneGlbForm()), "PowitalneGlbForm");
  Make(ArchiwizacjaForm, static_cast<QWidget*>(new TArchiwizacjaForm()), "ArchiwizacjaForm");
  Make(InfoCD, static_cast<QWidget*>(new TInfoCD()), "InfoCD");
  auto* copy = new TKopiaElektronicznaForm();
  // The copy window takes the main window's font once, here; later font changes do not reach it
  // through this code.
  copy->setFont(TakroForm->font());
  copy->job = &TakroForm->Job();
  // These callbacks read TakroForm on every call and fall back to 9600, nothing or false when it
  // is null.
  copy->printerSpeed = [] {
    DrukarkaClass* p = TakroForm != nullptr ? TakroForm->Devices().Printer() : nullptr;
    return p != nullptr ? p->Speed() : 9600;
  };
  copy->clearDeviceFields = [] {
    if (TakroForm != nullptr) TakroForm->ClearDeviceFields();
  };
  copy->deviceSearchRunning = [] { return TakroForm != nullptr && TakroForm->DeviceSearchRunning(); };
  Make(KopiaElektronicznaForm, static_cast<QWidget*>(copy), "KopiaElektronicznaForm");
  auto* signature = new TSignature_form();
  signature->job = &TakroForm->Job();
  signature->copyWindowShowing = [] { return Showing(KopiaElektronicznaForm); };
  signature->archiveWindowShowing = [] { return Showing(ArchiwizacjaForm); };
  signature->selectedArchiveFile = [] { return SelectedArchiveFile(); };
  signature->startDailyDataJob = [] { return TakroForm != nullptr && TakroForm->Button2Click(); };
  Make(Signature_form, static_cast<QWidget*>(signature), "Signature_form");
  Make(WaitForm, new TWaitForm(), "WaitForm");
  Make(LicencjaForm, static_cast<QWidget*>(new TLicencjaForm()), "LicencjaForm");
  // KMCounterWindow keeps the typed pointer that the lambdas below use, beside the QWidget global.
  KMCounterWindow = new TKMCounterForm();
  Make(KMCounterForm, static_cast<QWidget*>(KMCounterWindow), "KMCounterForm");
  KMCounterWindow->uniqueNumber = [] { return TakroForm->Bridge()->Text("ENumerPF"); };
  KMCounterWindow->copyWindowShowing = [] { return Showing(KopiaElektronicznaForm); };
  KMCounterWindow->archiveWindowShowing = [] { return Showing(ArchiwizacjaForm); };
  KMCounterWindow->startCopyCount = [] { return TakroForm->Button3Click(); };
  // Button3Click runs first and its result is ignored; whether the count started is Button2Click's
  // result.
  KMCounterWindow->startArchiveCount = [] {
    auto* archive = dynamic_cast<TArchiwizacjaForm*>(ArchiwizacjaForm);
    if (archive == nullptr) return false;
    archive->Button3Click();
    return archive->Button2Click();
  };
  KMCounterWindow->countRunning = [] { return TakroForm->Job().busy.load(); };
  Make(PR_number, static_cast<QWidget*>(new TPR_number()), "PR_number");
}

namespace {
template <class T>
void Destroy(T*& global, const char* name) {
  platform::UnregisterWindow(name);
  delete global;
  global = nullptr;
}
}  // namespace

void DestroyProgramWindows() {
  // The main window ends any job first, so no worker still reaches the others.
  if (TakroForm) TakroForm->EndJobs();
  Destroy(PR_number, "PR_number");
  // Cleared before the window is deleted, so the typed pointer does not outlive it.
  KMCounterWindow = nullptr;
  Destroy(KMCounterForm, "KMCounterForm");
  Destroy(LicencjaForm, "LicencjaForm");
  Destroy(WaitForm, "WaitForm");
  Destroy(Signature_form, "Signature_form");
  Destroy(KopiaElektronicznaForm, "KopiaElektronicznaForm");
  Destroy(InfoCD, "InfoCD");
  Destroy(ArchiwizacjaForm, "ArchiwizacjaForm");
  Destroy(PowitalneGlbForm, "PowitalneGlbForm");
  Destroy(DocumentControl_Form, "DocumentControl_Form");
  // Deleted directly, not through Destroy, since Make never registered the main window.
  delete TakroForm;
  TakroForm = nullptr;
}
