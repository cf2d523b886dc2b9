// The main window's Tools menu items and the about window's opener.
#include "app/Forms.h"
#include "app/Portreports.h"
#include "app/Resultlist.h"
#include "app/Takro_main.h"

// Hands the main list widget to the installed-ports report, which fills it.
void TTakroForm::Szczegoweinformacjeoportachzainstalowanych1Click() {
  ShowInstalledPortsReport(ListBox);
}

// Same as above, with the report on every serial port.
void TTakroForm::Informacjeowszystkichportachszeregowych1Click() { ShowAllPortsReport(ListBox); }

// The list is emptied first, so the configuration lines stand alone and do not follow earlier
// output.
void TTakroForm::Informacjeokonfiguracjisystemu1Click() {
  ListBox->clear();
  ReadEnvironmentList(ListBox);
}

// Shows the about window only if it exists and is hidden; a window already visible is left as it
// is.
void TTakroForm::OprogramieClick() {
  if (LicencjaForm != nullptr && !LicencjaForm->isVisible()) LicencjaForm->show();
}

// Unlike the about window, the signature window is shown, raised and activated on every click, so
// one that is already open comes to the front.
void TTakroForm::Signature_VerificationClick() {
  if (Signature_form == nullptr) return;
  Signature_form->show();
  Signature_form->raise();
  Signature_form->activateWindow();
}

// Shows the counter window only if it exists and is hidden, as the about window does.
void TTakroForm::Licznikkilometr1Click() {
  if (KMCounterForm != nullptr && !KMCounterForm->isVisible()) KMCounterForm->show();
}
