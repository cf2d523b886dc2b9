#include "app/Programstart.h"

#include <gtest/gtest.h>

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

}  // namespace
