// The program's windows: each one a single window reached through its global
// variable, created at start in a fixed order, the main window first.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "tools/Documentcontrolform.h"

class TTakroForm;
class TWaitForm;

extern TTakroForm* TakroForm;
extern TDocumentControl_Form* DocumentControl_Form;
extern QWidget* PowitalneGlbForm;
extern QWidget* ArchiwizacjaForm;
extern QWidget* InfoCD;
extern QWidget* KopiaElektronicznaForm;
extern QWidget* Signature_form;
extern TWaitForm* WaitForm;
extern QWidget* LicencjaForm;
extern QWidget* KMCounterForm;
extern QWidget* PR_number;

// A window that exists and is showing.
bool Showing(const QWidget* w);

// Creates the eleven windows in their order, each hidden, each known to the
// code below the windows by its global variable's name.
void CreateProgramWindows();
// Destroys them in the reverse order (the main window last; it ends every
// job first).
void DestroyProgramWindows();
