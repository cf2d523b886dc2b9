#include "app/Programstart.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Forms.h"
#include "app/Inputparam.h"
#include "app/Takro_main.h"
#include "jobs/Workerslots.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "tests/app/Qtapp.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Kkilometercounter.h"
#include "tools/Kopiaelektroniczna.h"
#include "tools/Verification_signature.h"

namespace {

// An unattended run does not wait to become the active application; every
// window the welcome window waits for has to exist.
TEST(ProgramStart, AllFormsCreatedOnceTheWindowsExist) {
  EnsureQtApp();
  platform::ScriptedPrompt prompt;
  UnattendedMode = true;
  EXPECT_FALSE(AllFormsCreated());
  CreateProgramWindows();
  platform::SetPrompt(&prompt);  // instead of the main window's boxes
  EXPECT_TRUE(AllFormsCreated());
  QWidget* about = LicencjaForm;
  LicencjaForm = nullptr;
  EXPECT_FALSE(AllFormsCreated());
  LicencjaForm = about;
  DestroyProgramWindows();
  platform::SetPrompt(nullptr);
  EXPECT_FALSE(AllFormsCreated());
  UnattendedMode = false;
}

std::atomic<int> g_dailyDataFile{-1};

void RecordingCopyWorker(PrinterRDORepType* job) {
  g_dailyDataFile = job->firstFile;
  job->result = 1;
}

// The windows are made, destroyed and made again (as every window test does
// within one process): nothing of the destroyed ones may still be reachable.
TEST(ProgramStart, DestroyedWindowsLeaveNothingBehindForTheNextOnes) {
  EnsureQtApp();
  platform::ScriptedPrompt prompt;
  const char* const names[] = {"TakroForm", "DocumentControl_Form", "PowitalneGlbForm", "ArchiwizacjaForm",
                               "InfoCD", "KopiaElektronicznaForm", "Signature_form", "WaitForm",
                               "LicencjaForm", "KMCounterForm", "PR_number"};
  for (int round = 0; round < 2; ++round) {
    CreateProgramWindows();
    platform::SetPrompt(&prompt);
    EXPECT_EQ(static_cast<QWidget*>(SignatureWindow), Signature_form);
    EXPECT_EQ(static_cast<QWidget*>(KopiaElektronicznaWindow), KopiaElektronicznaForm);
    DestroyProgramWindows();
    EXPECT_EQ(TakroForm, nullptr);
    EXPECT_EQ(SignatureWindow, nullptr);
    EXPECT_EQ(KopiaElektronicznaWindow, nullptr);
    EXPECT_EQ(KMCounterWindow, nullptr);
    for (const char* name : names) EXPECT_EQ(platform::FindWindow(name), nullptr) << name;
  }
  // A main window of its own, without the tool windows: its daily-data job
  // starts with no file chosen.
  platform::SetPrompt(&prompt);
  WorkerFunction saved = Workers().copy;
  Workers().copy = &RecordingCopyWorker;
  g_dailyDataFile = -1;
  {
    TTakroForm w(false);
    EXPECT_TRUE(w.Button2Click());
    EXPECT_TRUE(SpinUntil([&] { return g_dailyDataFile >= 0 && !w.Job().busy; }, 60000));
    EXPECT_EQ(g_dailyDataFile, 0);
  }
  Workers().copy = saved;
  platform::SetPrompt(nullptr);
}

TEST(ProgramStart, UnattendedWorkCountsAsFailedUntilReported) {
  EXPECT_FALSE(UnattendedWorkSucceeded());
  ReportUnattendedResult(true);
  EXPECT_TRUE(UnattendedWorkSucceeded());
  ReportUnattendedResult(false);
  EXPECT_FALSE(UnattendedWorkSucceeded());
}

// Whether the toolkit may start as it stands, must draw off screen, or
// cannot show anything at all, decided before it starts. A display variable
// counts only when its display answers on this machine (or lies elsewhere).
TEST(ProgramStart, ChoosesTheDisplayBeforeTheToolkitStarts) {
  using E = std::map<std::string, std::string>;
  using S = std::set<std::string>;
  struct Case {
    const char* what;
    E env;
    std::vector<std::string> params;
    S sockets;  // the local sockets that accept a connection
    DisplayChoice expected;
  };
  const std::vector<std::string> run = {"COM5", "/srv/archiwum", "30"};
  const S x0 = {"@/tmp/.X11-unix/X0"};
  const S wl = {"/run/user/1000/wayland-0"};
  const E wayland = {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}};
  const Case cases[] = {
      {"X display, interactive", {{"DISPLAY", ":0"}}, {}, x0, DisplayChoice::AsItStands},
      {"X display with a screen number", {{"DISPLAY", "unix:0.0"}}, {}, x0, DisplayChoice::AsItStands},
      {"X socket only in the file system", {{"DISPLAY", ":1"}}, {}, {"/tmp/.X11-unix/X1"},
       DisplayChoice::AsItStands},
      {"X display on another host", {{"DISPLAY", "terminal:10.0"}}, {}, {}, DisplayChoice::AsItStands},
      {"Wayland, unattended", wayland, run, wl, DisplayChoice::AsItStands},
      {"Wayland by its socket's path", {{"WAYLAND_DISPLAY", "/run/user/1000/wayland-0"}}, {}, wl,
       DisplayChoice::AsItStands},
      {"cron, unattended", {}, run, {}, DisplayChoice::Offscreen},
      {"empty display counts as none", {{"DISPLAY", ""}}, run, x0, DisplayChoice::Offscreen},
      {"X display of an ended session, unattended", {{"DISPLAY", ":0"}}, run, {},
       DisplayChoice::Offscreen},
      {"X display of an ended session, interactive", {{"DISPLAY", ":0"}}, {}, {},
       DisplayChoice::Missing},
      {"a display another number answers for", {{"DISPLAY", ":1"}}, {}, x0, DisplayChoice::Missing},
      {"a display name without a number", {{"DISPLAY", "localhost:"}}, run, x0,
       DisplayChoice::Offscreen},
      {"Wayland of an ended session, X answers", [&] { E e = wayland; e["DISPLAY"] = ":0"; return e; }(),
       {}, x0, DisplayChoice::AsItStands},
      {"Wayland of an ended session, no X", wayland, {}, {}, DisplayChoice::Missing},
      {"Wayland without its runtime folder", {{"WAYLAND_DISPLAY", "wayland-0"}}, run, wl,
       DisplayChoice::Offscreen},
      {"cron, interactive", {}, {}, {}, DisplayChoice::Missing},
      {"an empty first parameter starts nothing", {}, {"", "COM5"}, {}, DisplayChoice::Missing},
      {"platform chosen by the user", {{"QT_QPA_PLATFORM", "vnc"}}, {}, {}, DisplayChoice::AsItStands},
      {"platform chosen by option", {}, {"-platform", "minimal"}, {}, DisplayChoice::AsItStands},
      {"platform chosen by long option", {}, {"--platform", "minimal"}, {},
       DisplayChoice::AsItStands},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto env = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const auto connects = [&c](const std::string& path) { return c.sockets.count(path) != 0; };
    EXPECT_EQ(ChooseDisplay(env, c.params, connects), c.expected);
  }
}

// The real probe: a socket that listens answers, one nobody listens on (left
// behind by a display that has ended) and a missing one do not.
TEST(ProgramStart, ALocalSocketAnswersOnlyWhileSomeoneListens) {
  testsupport::TempWorkDir work;
  const std::string path = (work.Path() / "X7").string();
  const std::string abstractName = "@odczyt-test-display-" + std::to_string(::getpid());
  for (const std::string& name : {path, abstractName}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LocalSocketAnswers(name));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name.front() == '@') address.sun_path[0] = '\0';
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                               (name.front() == '@' ? 0 : 1));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), length), 0) << strerror(errno);
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_TRUE(LocalSocketAnswers(name));
    ::close(fd);
    EXPECT_FALSE(LocalSocketAnswers(name));
  }
  EXPECT_FALSE(LocalSocketAnswers(""));
}

}  // namespace
