/*
 * Starts the Qt application, lets platform code pump events through Pump, creates the program
 * windows, shows the main window and runs the event loop, then destroys the windows and removes
 * the pump.
 */
#include <QApplication>

#include "app/Forms.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "platform/UiBridge.h"

namespace {
void Pump() {
  // Events are processed only on the GUI thread; a pump call from any other thread does nothing.
  if (app::OnGuiThread()) QCoreApplication::processEvents();
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(app::Qs(app::text::kAppTitle));
  QApplication::setQuitOnLastWindowClosed(false);
  platform::SetEventPump(&Pump);
  CreateProgramWindows();
  // Until the welcome window does it, the main window shows itself.
  TakroForm->show();
  const int rc = QApplication::exec();
  DestroyProgramWindows();
  platform::SetEventPump(nullptr);
  return rc;
}
