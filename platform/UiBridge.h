// How the code below the windows (drivers, workers, the archive engine, the
// journal tools) reaches the program's windows. A window is seen as a set of
// controls named as in the window ("ListBox", "Postep", "ETypDrukarki", ...);
// the window layer implements this interface and hands every call over to the
// user-interface thread in the order the calls were made. Calls that return a
// value wait for the user-interface thread; made on that thread they run at
// once. Once a window is closing, calls do nothing and reads return empty
// values, so a worker that is still ending never waits on a window that is
// going away.
//
// Texts are 8-bit Windows-1250 unless the name says UTF-16 (rows that a row
// sink has already converted for display) or UTF-8 (file names).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class UiWindow {
 public:
  virtual ~UiWindow() = default;

  // The window's own name ("TakroForm", "KMCounterForm", ...).
  virtual std::string Name() const = 0;

  // Whether the window has a control of that name.
  virtual bool HasControl(const std::string& control) = 0;

  // --- List boxes ---
  virtual void ListClear(const std::string& list) = 0;
  // Appends a row already in display form and scrolls the list to it.
  virtual void ListAddRow(const std::string& list, const std::u16string& row) = 0;
  // The same for a Windows-1250 row.
  virtual void ListAddText(const std::string& list, const std::string& row) = 0;
  virtual int ListCount(const std::string& list) = 0;
  // Every row of the list, as shown.
  virtual std::vector<std::u16string> ListRows(const std::string& list) = 0;
  // Replaces every row of the list.
  virtual void ListSetRows(const std::string& list, const std::vector<std::u16string>& rows) = 0;

  // --- Progress bars ---
  // Shows the bar and puts it at its minimum.
  virtual void ProgressReset(const std::string& bar) = 0;
  // Advances the bar by n; a bar at its maximum goes back to its minimum.
  virtual void ProgressStep(const std::string& bar, int n = 1) = 0;
  virtual void ProgressSet(const std::string& bar, int position) = 0;

  // --- Texts: edits, labels, captions of buttons and boxes ---
  // The window's own name as control sets the window's caption.
  virtual void SetText(const std::string& control, const std::string& text) = 0;
  virtual std::string Text(const std::string& control) = 0;
  // Check boxes and radio buttons.
  virtual bool Checked(const std::string& control) = 0;

  // --- The window itself ---
  virtual void Show() = 0;
  virtual void Close() = 0;
  virtual bool IsShowing() = 0;

  // Runs the window's file dialog of that name ("SaveDialog1") starting from
  // fileName (UTF-8); true and the chosen name in fileName when a file was
  // chosen.
  virtual bool RunFileDialog(const std::string& dialog, std::string& fileName) = 0;
};

// The windows of the program by name. The window layer registers each window
// when it is built and removes it before it goes; the pointer stays usable
// while anybody holds it (calls then do nothing).
void RegisterWindow(const std::shared_ptr<UiWindow>& window);
void UnregisterWindow(const std::string& name);
std::shared_ptr<UiWindow> FindWindow(const std::string& name);

// Lets the window layer handle pending window events when called on the
// user-interface thread (long work done there keeps the windows alive);
// does nothing on any other thread or before the window layer installs it.
void PumpPendingEvents();
void SetEventPump(void (*pump)());

// The wait notice "Proszę czekać..." (the window "WaitForm"): shown only when
// not already showing; closing a closed notice does nothing.
void ShowWaitWindow();
void CloseWaitWindow();
bool WaitWindowShowing();

}  // namespace platform
