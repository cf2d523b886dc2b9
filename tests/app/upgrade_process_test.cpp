// The program's whole start in a process of its own, with the user saying
// "Tak" to a newer version published on a local server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/Forms.h"
#include "app/Programstart.h"
#include "app/Takro_main.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Httpserver.h"
#include "tests/sim/PtyHarness.h"

namespace {

platform::ScriptedPrompt* g_prompt = nullptr;
bool g_mainShown = false;

// Notes every show of the main window.
class ShowWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show) g_mainShown = true;
    return QObject::eventFilter(watched, e);
  }
};

// Exit status: 0 when the new program ran and the main window never showed.
[[noreturn]] void StartWithANewerVersion() {
  sim::TempWorkDir home;
  const std::filesystem::path marker = home.Path() / "nowy-uruchomiony";
  TestHttpServer server;
  server.Set("/odczyt.txt", {200, "999.0.0.0\r\n"});
  server.Set("/odczyt.exe", {200, "#!/bin/sh\necho ok > '" + marker.string() + "'\n"});
  ::setenv("ODCZYT_HOME", home.Path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
  ::setenv("ODCZYT_UPDATE_URL", server.Url("/odczyt").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  static platform::ScriptedPrompt prompt;
  prompt.QueueAnswer(platform::Answer::Yes);
  g_prompt = &prompt;
  // Once the windows exist (the first turn of the event loop), the user's
  // answers come from the script and the main window is watched.
  qAddPreRoutine([] {
    QTimer::singleShot(0, [] {
      platform::SetPrompt(g_prompt);
      static ShowWatch watch;
      if (TakroForm != nullptr) TakroForm->installEventFilter(&watch);
    });
  });
  static int argc = 1;
  static char name[] = "odczyt";
  static char* argv[] = {name, nullptr};
  const int status = RunProgram(argc, argv);

  const std::int64_t end = platform::Clock::MonotonicMs() + 20000;
  while (!std::filesystem::exists(marker) && platform::Clock::MonotonicMs() < end)
    platform::Clock::Sleep(20);
  int questions = 0;
  for (const auto& e : prompt.Entries()) questions += e.question ? 1 : 0;
  if (status != 0) std::_Exit(10);
  if (!std::filesystem::exists(marker)) std::_Exit(11);
  if (g_mainShown) std::_Exit(12);
  if (questions != 1 || server.Requests().size() != 2) std::_Exit(13);
  std::_Exit(0);
}

TEST(UpgradeProcess, AcceptedUpdateStartsTheNewProgramAndTheMainWindowNeverShows) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartWithANewerVersion(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
