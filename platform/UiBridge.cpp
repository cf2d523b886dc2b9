/*
 * Keeps a process-wide registry of windows keyed by name under one mutex and an atomically swapped
 * event-pump function. The wait-notice helpers look up the window named "WaitForm" on each call.
 */
#include "platform/UiBridge.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::map<std::string, std::shared_ptr<UiWindow>>& Windows() {
  static std::map<std::string, std::shared_ptr<UiWindow>> windows;
  return windows;
}
std::atomic<void (*)()> g_pump{nullptr};
}  // namespace

void RegisterWindow(const std::shared_ptr<UiWindow>& window) {
  if (!window) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // A window registered under a name already present replaces the earlier one.
  Windows()[window->Name()] = window;
}

void UnregisterWindow(const std::string& name) {
  // Declared before the lock, so it is destroyed after the lock is released and a window's
  // destructor runs without the registry mutex held.
  std::shared_ptr<UiWindow> gone;  // released outside the lock
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Windows().find(name);
  if (it != Windows().end()) {
    gone = std::move(it->second);
    Windows().erase(it);
  }
}

std::shared_ptr<UiWindow> FindWindow(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Windows().find(name);
  return it == Windows().end() ? nullptr : it->second;
}

void PumpPendingEvents() {
  if (auto pump = g_pump.load()) pump();
}

void SetEventPump(void (*pump)()) { g_pump.store(pump); }

void ShowWaitWindow() {
  if (auto w = FindWindow("WaitForm")) {
    if (!w->IsShowing()) w->Show();
  }
}

void CloseWaitWindow() {
  if (auto w = FindWindow("WaitForm")) w->Close();
}

bool WaitWindowShowing() {
  auto w = FindWindow("WaitForm");
  return w && w->IsShowing();
}

}  // namespace platform
