// The paper counter's archive road over a generated year's archive: from the
// press of "Analizuj KOPIĘ / ARCHIWUM" to the length shown (the archive window
// gathers the journal text of every file on its worker, the six passes count
// it), with the longest stall of the window's event loop meanwhile (a 5 ms
// timer on the window's thread). The passes alone: bench_paper_count.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DODCZYT_BENCH=ON
//   cmake --build build-rel -j3 --target bench_paper_archive_road
//   QT_QPA_PLATFORM=offscreen build-rel/bench/bench_paper_archive_road [days]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Archiwizacja.h"
#include "app/Forms.h"
#include "app/Takro_main.h"
#include "journal/Papercount.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "tests/archive/Generatedarchive.h"
#include "tools/Kkilometercounter.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication qapp(argc, argv);
  const int days = argc > 1 ? std::atoi(argv[1]) : 365;

  fixtures::JournalOptions o;
  o.days = days;
  o.seed = 25;
  o.invoiceEvery = 2;
  o.receiptsMin = 80;
  o.receiptsMax = 160;
  const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);
  std::int64_t bytes = 0;
  for (const auto& d : journal.days) bytes += static_cast<std::int64_t>(d.journal.size());
  const fs::path root = fs::temp_directory_path() / "odczyt-bench-paper";
  fs::remove_all(root);
  fs::create_directories(root / "work");
  fs::create_directories(root / "archiwum");
  platform::SetWorkDirectoryOverride(root / "work");

  // The archive road.
  const std::vector<std::string> names = archivetest::WriteArchive(journal, root / "archiwum");
  platform::ScriptedPrompt prompt;
  CreateProgramWindows();
  platform::SetPrompt(&prompt);
  TakroForm->Job().archiveDirectory = (root / "archiwum").string();
  dynamic_cast<TArchiwizacjaForm*>(ArchiwizacjaForm)->LoadArchiveDirectory();
  TKMCounterForm* counter = KMCounterWindow;
  counter->archiveWindowShowing = [] { return true; };
  counter->show();
  qapp.processEvents();

  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longestGap = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestGap = std::max(longestGap, now - last);
    last = now;
  });
  qint64 total = 0;
  QTimer::singleShot(0, [&] {
    clock.start();
    tick.start();
    counter->Button1Click();
    QTimer* done = new QTimer(&qapp);
    done->setInterval(1);
    QObject::connect(done, &QTimer::timeout, [&, done] {
      if (!counter->Counting()) {
        total = clock.elapsed();
        done->stop();
        qapp.quit();
      }
      if (clock.elapsed() > 60000) qapp.exit(1);
    });
    done->start();
  });
  const int rc = qapp.exec();
  std::printf("archive:                 %zu files, %.1f MB of journal text\n", names.size(),
              static_cast<double>(bytes) / 1e6);
  std::printf("archive road, click to result: %lld ms (Edit23 %s km)\n",
              static_cast<long long>(total), counter->Edit("Edit23")->text().toStdString().c_str());
  std::printf("longest event-loop gap:  %lld ms\n", static_cast<long long>(longestGap));
  for (const auto& e : prompt.Entries()) {
    if (e.caption == journal::kCounterCaption) std::printf("message: %s\n", e.text.c_str());
  }
  DestroyProgramWindows();
  platform::SetPrompt(nullptr);
  fs::remove_all(root);
  return rc;
}
