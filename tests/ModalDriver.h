// Drives a modal dialog from inside its own loop: the step runs once the dialog is open.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace modal {

// Runs `step` on the active modal widget as soon as one is visible. A dialog still open 3 s
// after the step is closed with -99, so a failing test cannot hang in exec().
inline void OnModal(std::function<void(QWidget*)> step) {
  auto* timer = new QTimer;
  const auto start = std::chrono::steady_clock::now();
  QObject::connect(timer, &QTimer::timeout, [timer, start, step] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible()) {
      timer->stop();
      timer->deleteLater();
      QPointer<QWidget> dialog = w;
      step(w);
      QTimer::singleShot(3000, [dialog] {
        if (auto* d = qobject_cast<QDialog*>(dialog.data()); d && d->isVisible()) d->done(-99);
      });
    } else if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal dialog appeared";
    }
  });
  timer->start(5);
}

// A key press and release sent where the keyboard focus of `dialog` is.
inline void Key(QWidget* dialog, int key) {
  QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  if (!dialog->isVisible()) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

}  // namespace modal
