// Picking an operation in the main window's menu as the user does.
#pragma once

#include <QComboBox>

#include "app/Takro_main.h"

// Picks the menu row of the code; false when the menu has none.
inline bool ChooseOperation(TTakroForm& w, int code) {
  for (int i = 0; i < w.KodOperacji->count(); ++i) {
    w.KodOperacji->setCurrentIndex(i);
    w.KodOperacjiChange();
    if (w.CurrentOperation() == code) return true;
  }
  return false;
}
