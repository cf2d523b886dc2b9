// Rows per second from a worker into the main window's result list, and the
// longest time the window's event loop was kept from running meanwhile.
// A worker thread pushes 150,000 rows of 40 characters through a row sink
// into a shown list (offscreen); a 5 ms timer on the window's thread records
// the largest gap between its ticks.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_listbox [rows]
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/Qtbridge.h"
#include "app/Resultlist.h"
#include "jobs/Saverowclass.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication qapp(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 150000;

  QWidget form;
  form.setObjectName("TakroForm");
  auto* list = new app::ResultList(&form);
  list->setObjectName("ListBox");
  list->setGeometry(10, 10, 560, 600);
  auto* bar = new QProgressBar(&form);
  bar->setObjectName(std::getenv("NOBAR") ? "X" : "Postep");
  form.resize(600, 640);
  form.show();
  auto bridge = std::make_shared<app::QtWindowBridge>(&form, "TakroForm");

  QElapsedTimer clock;
  qint64 lastTick = 0;
  qint64 longestGap = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
  });

  std::atomic<bool> workerDone{false};
  qint64 workerMs = 0;
  clock.start();
  ticker.start();
  std::thread worker([&] {
    SaveRowClass sink(bridge.get(), true);
    char row[48];
    for (int i = 0; i < rows; ++i) {
      std::snprintf(row, sizeof row, "%06d PARAGON FISKALNY  \x92\x86\x91 %12d.%02d", i, i * 3,
                    i % 100);
      sink.AddRow(row, true);
    }
    workerMs = clock.elapsed();
    workerDone = true;
  });

  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (workerDone && list->count() == rows) qapp.quit();
    if (clock.elapsed() > 60000) qapp.exit(1);
  });
  check.start();
  const int rc = qapp.exec();
  const qint64 total = clock.elapsed();
  worker.join();
  bridge->Shutdown();

  std::printf("rows in the list:        %d\n", list->count());
  std::printf("worker done after:       %lld ms\n", static_cast<long long>(workerMs));
  std::printf("all rows shown after:    %lld ms\n", static_cast<long long>(total));
  std::printf("rows per second:         %.0f\n", rows * 1000.0 / std::max<qint64>(1, total));
  std::printf("longest event-loop gap:  %lld ms\n", static_cast<long long>(longestGap));
  return rc;
}
