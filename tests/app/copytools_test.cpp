// The tool windows' jobs started through the main window's hidden buttons:
// the fields the job reads are taken from the tool window when it starts,
// and the job's results reach that window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <memory>
#include <string>

#include "app/Takro_main.h"
#include "jobs/Copyreports.h"
#include "journal/Convertcodepagesk.h"
#include "journal/Papercount.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "tests/app/Qtapp.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Recordingwindow.h"

namespace {

// The job reads its parameters from Edit28 to Edit32 of the window registered as KMCounterForm and
// writes its counts into Edit3, Edit27 and Edit23; the expected values come from counting the same
// generated journal written to a file.
TEST(CopyToolJobsTest, ThePaperCounterJobTakesTheWindowsParametersAndFillsItsResults) {
  EnsureQtApp();
  sim::TempWorkDir work;
  platform::ScopedTimeScale fast{8};
  platform::ScriptedPrompt prompt;
  platform::SetPrompt(&prompt);
  StandInWindows windows;
  fixtures::JournalOptions o;
  o.days = 3;
  const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);
  // The simulated module serves the three-day journal on port 5, which the device search below
  // finds.
  auto device = std::make_unique<sim::PtyDevice>(
      std::make_shared<sim::JournalModel>(fixtures::ToJournalConfig(journal)), 5);
  auto w = std::make_unique<TTakroForm>(false);
  w->SeekComClick();
  // Queued before ComboComChange so that a question it asks is answered Yes.
  prompt.QueueAnswer(platform::Answer::Yes);
  w->ComboCom->setEditText("COM5 port testowy");
  w->ComboComChange();

  auto counter = std::make_shared<testsupport::RecordingWindow>(
      std::set<std::string>{"Edit3", "Edit5", "Edit23", "Edit24", "Edit25", "Edit26", "Edit27",
                            "Edit28", "Edit29", "Edit30", "Edit31", "Edit32", "Edit33"},
      "KMCounterForm");
  // These go into Edit28 to Edit32 in order, with decimal commas; they match the {3, 4.5, 13.2, 6,
  // 15} given to PaperLengthKm below.
  const char* const parameters[] = {"3", "4,5", "13,2", "6", "15"};
  for (int i = 0; i < 5; ++i) counter->SetText("Edit" + std::to_string(28 + i), parameters[i]);
  platform::RegisterWindow(counter);

  // The job runs off the window thread, so the test spins for up to a minute until busy clears.
  w->Button3Click();
  EXPECT_TRUE(SpinUntil([&] { return !w->Job().busy; }, 60000));

  const std::string file = (work.Path() / "expected.txt").string();
  fixtures::WriteFile(file, fixtures::JournalText(journal));
  const journal::PaperCounts c = journal::CountPaper(file).value();
  EXPECT_EQ(counter->Text("Edit3"), std::to_string(c.documents));
  // Edit27 holds lines plus invoice lines: 40 lines and 5 invoice lines would show "45".
  EXPECT_EQ(counter->Text("Edit27"), std::to_string(c.lines + c.invoiceLines));
  EXPECT_EQ(counter->Text("Edit23"),
            journal::PaperNumberText(journal::PaperLengthKm(c, {3, 4.5, 13.2, 6, 15})));
  EXPECT_EQ(w->Job().result, 0);

  // Later tests should not reach this window or prompt.
  platform::UnregisterWindow("KMCounterForm");
  w->EndJobs();
  w.reset();
  platform::SetPrompt(nullptr);
}

}  // namespace
