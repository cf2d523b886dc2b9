#include "app/Programstart.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/Forms.h"
#include "app/Inputparam.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"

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

TEST(ProgramStart, UnattendedWorkCountsAsFailedUntilReported) {
  EXPECT_FALSE(UnattendedWorkSucceeded());
  ReportUnattendedResult(true);
  EXPECT_TRUE(UnattendedWorkSucceeded());
  ReportUnattendedResult(false);
  EXPECT_FALSE(UnattendedWorkSucceeded());
}

// Whether the toolkit may start as it stands, must draw off screen, or
// cannot show anything at all, decided before it starts.
TEST(ProgramStart, ChoosesTheDisplayBeforeTheToolkitStarts) {
  using E = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    E env;
    std::vector<std::string> params;
    DisplayChoice expected;
  };
  const std::vector<std::string> run = {"COM5", "/srv/archiwum", "30"};
  const Case cases[] = {
      {"X display, interactive", {{"DISPLAY", ":0"}}, {}, DisplayChoice::AsItStands},
      {"Wayland, unattended", {{"WAYLAND_DISPLAY", "wayland-0"}}, run, DisplayChoice::AsItStands},
      {"cron, unattended", {}, run, DisplayChoice::Offscreen},
      {"empty display counts as none", {{"DISPLAY", ""}}, run, DisplayChoice::Offscreen},
      {"cron, interactive", {}, {}, DisplayChoice::Missing},
      {"an empty first parameter starts nothing", {}, {"", "COM5"}, DisplayChoice::Missing},
      {"platform chosen by the user", {{"QT_QPA_PLATFORM", "vnc"}}, {}, DisplayChoice::AsItStands},
      {"platform chosen by option", {}, {"-platform", "minimal"}, DisplayChoice::AsItStands},
      {"platform chosen by long option", {}, {"--platform", "minimal"}, DisplayChoice::AsItStands},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto env = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(ChooseDisplay(env, c.params), c.expected);
  }
}

}  // namespace
