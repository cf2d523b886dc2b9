#include "app/Welcome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <stdexcept>

#include "app/Takro_main.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Httpserver.h"
#include "tests/app/Qtapp.h"
#include "tests/sim/PtyHarness.h"

namespace {

// Compared byte for byte with the recorded message text, in single-byte coding.
constexpr const char* kFatal =
    "B\xB3\xB9"
    "d krytyczny systemu operacyjnego.\nNie mo\xBFna uruchomi\xE6 wszystkich okien.\nProgram "
    "zamyka si\xEA.";

// A welcome window whose calls out are counted.
class WelcomeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt_);
  }
  // Both are process-wide, and one test sets UnattendedMode, so later tests start from the
  // defaults.
  void TearDown() override {
    platform::SetPrompt(nullptr);
    UnattendedMode = false;
  }
  std::unique_ptr<TPowitalneGlbForm> Make(bool compatibilityLayer = false) {
    auto w = std::make_unique<TPowitalneGlbForm>(compatibilityLayer, nullptr);
    w->calls.allFormsCreated = [this] { return ready_; };
    w->calls.upgrade = [this](std::function<void(UpgradeResult)> done) {
      ++checks_;
      if (throwing_) throw std::runtime_error("sie\xE6");
      done(result_);
    };
    w->calls.showMain = [this] { ++mainShown_; };
    w->calls.terminate = [this] { ++terminated_; };
    return w;
  }

  platform::ScriptedPrompt prompt_;
  // Read on every tick, so a test can make the forms ready after show().
  bool ready_ = false;
  bool throwing_ = false;
  UpgradeResult result_ = UpgradeResult::NotStarted;
  int checks_ = 0;
  int mainShown_ = 0;
  int terminated_ = 0;
};

TEST_F(WelcomeWindow, GivesUpWithTheFatalMessageOnThe202ndFailingTick) {
  auto w = Make();
  w->show();
  // 201 ticks without ready forms leave the timer running with nothing said; the 202nd ends it.
  for (int i = 0; i < 201; ++i) w->Timer1Timer();
  EXPECT_TRUE(prompt_.Entries().empty());
  EXPECT_TRUE(w->Timer1->isActive());
  w->Timer1Timer();
  const auto entries = prompt_.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, kFatal);
  EXPECT_EQ(entries[0].caption, "B\xB3\xB9" "d krytyczny.");
  EXPECT_EQ(terminated_, 1);
  EXPECT_EQ(mainShown_, 0);
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_FALSE(w->isVisible());
}

// The ticks run on the program's clock: at fifty times the pace the whole
// countdown passes in about two seconds of the event loop.
TEST_F(WelcomeWindow, TimerTicksFollowTheProgramClock) {
  platform::ScopedTimeScale fast(50);
  auto w = Make();
  w->show();
  EXPECT_TRUE(SpinUntil([&] { return terminated_ == 1; }, 20000));
  EXPECT_EQ(prompt_.Entries().size(), 1u);
}

TEST_F(WelcomeWindow, StepRunsOnceAndASecondShowOnlyRestartsTheCountdown) {
  auto w = Make();
  w->show();
  // Ready from now on: the next tick runs the step, which stops the timer.
  ready_ = true;
  w->Timer1Timer();
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_FALSE(w->StepPending());
  EXPECT_EQ(checks_, 1);
  EXPECT_EQ(mainShown_, 1);

  w->hide();
  // A second show resets the countdown to 200 and restarts the timer, but the step does not run
  // again.
  w->show();
  EXPECT_EQ(w->Countdown(), 200);
  EXPECT_TRUE(w->Timer1->isActive());
  w->Timer1Timer();
  EXPECT_EQ(checks_, 1);
  EXPECT_EQ(mainShown_, 1);
  // Once the step has run, the countdown's end only closes the window.
  ready_ = false;
  // More ticks than the countdown holds, with the forms not ready: no fatal message and no
  // termination, only the hidden window.
  for (int i = 0; i < 202; ++i) w->Timer1Timer();
  EXPECT_TRUE(prompt_.Entries().empty());
  EXPECT_EQ(terminated_, 0);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(WelcomeWindow, OutcomeOfTheCheckDecidesWhatFollows) {
  constexpr const char* kUrlError =
      "B\xB3\xB9"
      "d krytyczny po\xB3\xB9"
      "czenia url.";
  struct Case {
    const char* name;
    UpgradeResult result;
    bool throws;
    int mainShown;
    int terminated;
    const char* message;
  };
  // A started upgrade ends the program without the main window; a failed or throwing check gives
  // the connection error and still shows the main window.
  const Case cases[] = {
      {"nothing newer", UpgradeResult::NotStarted, false, 1, 0, nullptr},
      {"started", UpgradeResult::Started, false, 0, 1, nullptr},
      {"error inside", UpgradeResult::Failed, false, 1, 0, kUrlError},
      {"thrown", UpgradeResult::NotStarted, true, 1, 0, kUrlError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompt_.ClearEntries();
    // Counters and messages are reset so that each case counts only its own window.
    mainShown_ = terminated_ = 0;
    result_ = c.result;
    throwing_ = c.throws;
    auto w = Make();
    w->show();
    ready_ = true;
    w->Timer1Timer();
    EXPECT_EQ(mainShown_, c.mainShown);
    EXPECT_EQ(terminated_, c.terminated);
    const auto entries = prompt_.Entries();
    if (c.message == nullptr) {
      EXPECT_TRUE(entries.empty());
    } else {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].text, c.message);
      EXPECT_EQ(entries[0].caption, "Po\xB3\xB9" "czenie z serwerem.");
    }
  }
}

TEST_F(WelcomeWindow, CompatibilityLayerGetsTheNoticeInsteadOfTheCheck) {
  // No show() here: a direct tick runs the step whether or not the window is shown.
  auto w = Make(true);
  ready_ = true;
  w->Timer1Timer();
  EXPECT_EQ(checks_, 0);
  EXPECT_EQ(mainShown_, 1);
  const auto entries = prompt_.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].caption, "Informacja.");
  // rfind at position 0 is a starts-with test, because the notice goes on after this first line.
  EXPECT_EQ(entries[0].text.rfind("Program wykry\xB3, \xBF" "e pracuje pod emulatorem WINE.\n", 0),
            0u);
}

// An unattended run neither warns nor checks: no request reaches the server.
TEST_F(WelcomeWindow, UnattendedRunMakesNoRequest) {
  TestHttpServer server;
  server.Set("/odczyt.txt", {200, "99.0.0.0"});
  sim::TempWorkDir dir;
  UpgradeSettings s;
  s.connection = UrlConnectionClass(true, false, false);
  s.folder = dir.Path();
  // A real Upgrader aimed at the local server, so any check it ran would leave a request there.
  Upgrader up(s);
  for (bool compatibilityLayer : {false, true}) {
    auto w = Make(compatibilityLayer);
    w->calls.upgrade = [&](std::function<void(UpgradeResult)> done) {
      ++checks_;
      up.Run(server.Url("/odczyt"), std::move(done));
    };
    // Set for both windows; each window shows the main window once, hence two shows and no checks.
    UnattendedMode = true;
    ready_ = true;
    w->Timer1Timer();
  }
  EXPECT_EQ(checks_, 0);
  EXPECT_EQ(mainShown_, 2);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(prompt_.Entries().empty());
}

void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  // A release carries no held buttons, while press and move carry the button. The global position
  // is mapped from the target, and sendEvent delivers the event at once.
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held,
                Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

TEST_F(WelcomeWindow, DraggingEndsWhenTheButtonIsReleased) {
  auto w = Make();
  w->show();
  w->move(100, 100);
  Mouse(w->Image1, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  EXPECT_TRUE(w->Dragging());
  // Moving 30 right and 20 down from the press point moves the window from (100, 100) to (130,
  // 120).
  Mouse(w->Image1, QEvent::MouseMove, {40, 30}, Qt::LeftButton);
  EXPECT_EQ(w->pos(), QPoint(130, 120));
  Mouse(w->Image1, QEvent::MouseButtonRelease, {40, 30}, Qt::LeftButton);
  EXPECT_FALSE(w->Dragging());
  // After the release, a move changes nothing.
  Mouse(w->Image1, QEvent::MouseMove, {80, 90}, Qt::NoButton);
  EXPECT_EQ(w->pos(), QPoint(130, 120));
}

}  // namespace
