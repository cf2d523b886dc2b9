// The electronic-copy window's show against a simulated module found by the
// device search, in real time (time scale 1):
//   a slow module (replies in 64-byte pieces with 30 ms pauses): the longest
//   stall of the window thread's event loop while the show runs (a 10 ms
//   timer on that thread), and the show's length;
//   a module fallen silent while the show waits for its status: the time
//   from closing the main window to the show having ended.
//
//   cmake --build build --target bench_copy_show
//   QT_QPA_PLATFORM=offscreen build/bench/bench_copy_show [rounds]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/Forms.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Copywindows.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tools/Kopiaelektroniczna.h"

namespace {

// The main window and the copy window over a module on COM5.
struct Windows {
  Windows(sim::JournalConfig config, platform::ScriptedPrompt& prompt) : prompt(prompt) {
    device = std::make_unique<sim::PtyDevice>(std::make_shared<sim::JournalModel>(std::move(config)), 5);
    w = std::make_unique<TTakroForm>(false);
    copy = std::make_unique<TKopiaElektronicznaForm>();
    copywindows::Wire(*w, *copy);
    copywindows::FindModuleOnCom5(*w, prompt);
  }
  ~Windows() {
    w->Job().abort = true;
    w->EndJobs();
    copy.reset();
    copywindows::Unwire();
    w.reset();
    device.reset();
  }
  bool ShowEnded(int ms) { return copywindows::ShowEnded(*w, *copy, ms); }

  platform::ScriptedPrompt& prompt;
  std::unique_ptr<sim::PtyDevice> device;
  std::unique_ptr<TTakroForm> w;
  std::unique_ptr<TKopiaElektronicznaForm> copy;
};

struct Prompted {
  explicit Prompted(platform::ScriptedPrompt& p) { platform::SetPrompt(&p); }
  ~Prompted() { platform::SetPrompt(nullptr); }
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication qapp(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  sim::TempWorkDir work;
  fixtures::JournalOptions o;
  o.days = 4;
  o.seed = 3;
  o.firstReportNumber = 81;
  const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);

  std::vector<long long> gaps;
  std::vector<long long> shows;
  std::vector<long long> closes;
  for (int round = 0; round < rounds; ++round) {
    sim::JournalConfig slow = fixtures::ToJournalConfig(journal);
    slow.pieceBytes = 64;
    slow.pauseMs = 30;
    platform::ScriptedPrompt prompt;
    Prompted prompted(prompt);
    {
      QElapsedTimer clock;
      clock.start();
      qint64 last = -1;
      qint64 longest = 0;
      QTimer timer;
      Windows* windows = nullptr;
      QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (windows != nullptr && windows->copy->ShowRunning() && last >= 0)
          longest = std::max(longest, now - last);
        last = now;
      });
      timer.start(10);
      Windows made(slow, prompt);
      windows = &made;
      if (!made.ShowEnded(60000)) {
        std::fprintf(stderr, "the show did not end\n");
        return 1;
      }
      timer.stop();
      gaps.push_back(longest);
      shows.push_back(clock.elapsed());

      // The module falls silent; the next show waits for its status.
      made.device.reset();
      made.device = std::make_unique<sim::PtyDevice>(std::make_shared<sim::SilentModel>(), 5);
      made.copy->hide();
      made.copy->show();
      if (!testsupport::SpinUntil([&] { return made.w->Job().busy.load() && !made.device->Received().empty(); }, 60000)) {
        std::fprintf(stderr, "the second show did not start\n");
        return 1;
      }
      QElapsedTimer closing;
      closing.start();
      made.w->close();
      if (!testsupport::SpinUntil([&] { return !made.copy->ShowRunning() && !made.w->Job().busy; }, 60000)) {
        std::fprintf(stderr, "the close did not end the show\n");
        return 1;
      }
      closes.push_back(closing.elapsed());
    }
  }
  const auto report = [](const char* what, std::vector<long long> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-52s median %5lld ms, worst %5lld ms (%zu rounds)\n", what, v[v.size() / 2], v.back(),
                v.size());
  };
  report("slow module: longest event-loop stall", gaps);
  report("slow module: window made to show ended (search too)", shows);
  report("silent module: close to show ended", closes);
  return 0;
}
