#include "app/Forms.h"

#include "app/About.h"
#include "app/Archiwizacja.h"
#include "app/Infocd.h"
#include "app/Prnumber.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "app/Waitform.h"
#include "app/Welcome.h"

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

StandInForm::StandInForm(const char* name, const char* caption, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(name);
  setWindowTitle(app::Qs(caption));
  resize(480, 320);
}

namespace {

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
  Make(KopiaElektronicznaForm,
       static_cast<QWidget*>(new StandInForm("KopiaElektronicznaForm", kFormKopia)),
       "KopiaElektronicznaForm");
  Make(Signature_form, static_cast<QWidget*>(new StandInForm("Signature_form", kFormSig)),
       "Signature_form");
  Make(WaitForm, new TWaitForm(), "WaitForm");
  Make(LicencjaForm, static_cast<QWidget*>(new TLicencjaForm()), "LicencjaForm");
  Make(KMCounterForm, static_cast<QWidget*>(new StandInForm("KMCounterForm", kFormKM)),
       "KMCounterForm");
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
  Destroy(KMCounterForm, "KMCounterForm");
  Destroy(LicencjaForm, "LicencjaForm");
  Destroy(WaitForm, "WaitForm");
  Destroy(Signature_form, "Signature_form");
  Destroy(KopiaElektronicznaForm, "KopiaElektronicznaForm");
  Destroy(InfoCD, "InfoCD");
  Destroy(ArchiwizacjaForm, "ArchiwizacjaForm");
  Destroy(PowitalneGlbForm, "PowitalneGlbForm");
  Destroy(DocumentControl_Form, "DocumentControl_Form");
  delete TakroForm;
  TakroForm = nullptr;
}
