// Answers the next modal dialog of a type as a user would: once it shows,
// the action runs on it (choose, then accept or reject).
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

template <class Dialog>
void OnNextDialog(std::function<void(Dialog*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      action(d);
    }
  });
  timer->start();
}
