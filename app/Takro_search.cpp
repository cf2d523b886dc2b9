// Port and device search of the main window. Until the search is built in,
// the window starts without a device: the printer layout with empty fields.
#include "app/Takro_main.h"

void TTakroForm::SeekComClick() {}

void TTakroForm::SeekPrinterClick() {
  if (layoutMode_ == 0) LayoutPrinterMode();
}

void TTakroForm::ComboComChange() {}

void TTakroForm::Button1Click() {}

void TTakroForm::KEviaDrClick() {}
