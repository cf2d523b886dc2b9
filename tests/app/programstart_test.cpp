#include "app/Programstart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/Forms.h"
#include "app/Inputparam.h"
#include "app/Takro_main.h"
#include "jobs/Workerslots.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "tests/app/Qtapp.h"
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

}  // namespace
