// Drives a modal dialog from inside its own loop: the step runs once the dialog is open.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/TestSupport.h"

namespace modal {

// What a modal dialog showed: its title, its texts (labels) and its buttons' captions.
struct ShownDialog {
  std::string Title;
  std::string Text;
  std::vector<std::string> Buttons;
};

inline ShownDialog Describe(QWidget* dialog) {
  ShownDialog d;
  d.Title = dialog->windowTitle().toStdString();
  for (QLabel* l : dialog->findChildren<QLabel*>())
    if (!l->text().isEmpty()) d.Text += (d.Text.empty() ? "" : "\n") + l->text().toStdString();
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->isVisible()) d.Buttons.push_back(b->text().toStdString());
  return d;
}

// The answers a test has armed and not yet given, and the dialogs they took: the guard
// below leaves a dialog alone while an answer waits for it or once one has taken it.
inline int& Armed() {
  static int n = 0;
  return n;
}
inline std::vector<QPointer<QWidget>>& Claimed() {
  static std::vector<QPointer<QWidget>> dialogs;
  return dialogs;
}
inline void Claim(QWidget* dialog) {
  --Armed();
  Claimed().emplace_back(dialog);
}
inline bool IsClaimed(QWidget* dialog) {
  for (const QPointer<QWidget>& d : Claimed())
    if (d == dialog) return true;
  return false;
}

// Forgets what a test armed and claimed and deletes its pending timers: every test starts from
// this state whatever the one before it left (tests/TestMain.cpp calls it around each test).
inline void Reset() {
  testsupport::DeleteTestTimers();
  Armed() = 0;
  Claimed().clear();
}

// For code that answers every dialog of a stretch itself (without OnModal).
class ExpectDialogs {
 public:
  ExpectDialogs() { ++Armed(); }
  ~ExpectDialogs() { --Armed(); }
  ExpectDialogs(const ExpectDialogs&) = delete;
  ExpectDialogs& operator=(const ExpectDialogs&) = delete;
};

// Fails the running test at once when a modal dialog opens that no answer is armed for,
// naming its title and text, and closes it so the test goes on to its end.
class UnexpectedDialogGuard {
 public:
  UnexpectedDialogGuard() {
    Reset();
    QObject::connect(&Timer, &QTimer::timeout, [] { Check(); });
    Timer.start(5);
  }
  // A fixture's last member: what its answers captured goes before the rest of the fixture.
  ~UnexpectedDialogGuard() {
    Timer.stop();
    Reset();
  }
  UnexpectedDialogGuard(const UnexpectedDialogGuard&) = delete;
  UnexpectedDialogGuard& operator=(const UnexpectedDialogGuard&) = delete;

 private:
  static void Check() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || Armed() > 0 || IsClaimed(w)) return;
    const ShownDialog d = Describe(w);
    ADD_FAILURE() << "unexpected dialog \"" << d.Title << "\": " << d.Text;
    Claimed().emplace_back(w);
    if (auto* dialog = qobject_cast<QDialog*>(w))
      dialog->done(-99);
    else
      w->close();
  }

  QTimer Timer;
};

// Runs `step` on the active modal widget as soon as one is visible, failing when none shows
// within `timeoutMs`. A dialog still open `closeAfterMs` after the step (when not 0) is closed
// with -99, so a failing test cannot hang in exec(). Both ceilings only a hang reaches.
inline void OnModal(std::function<void(QWidget*)> step, int timeoutMs = testsupport::kHangMs,
                    int closeAfterMs = testsupport::kHangMs) {
  QTimer* timer = testsupport::TestTimer();
  const auto start = std::chrono::steady_clock::now();
  ++Armed();
  QObject::connect(timer, &QTimer::timeout, [timer, start, step, timeoutMs, closeAfterMs] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible() && !IsClaimed(w)) {
      timer->stop();
      timer->deleteLater();
      Claim(w);
      QPointer<QWidget> dialog = w;
      const bool stoppedBefore = ::testing::Test::HasFatalFailure();
      step(w);
      // A step stopped by a fatal failure leaves its dialog open: closed, the case goes on to
      // its end instead of hanging in exec().
      if (!stoppedBefore && ::testing::Test::HasFatalFailure()) {
        if (auto* d = qobject_cast<QDialog*>(dialog.data()); d && d->isVisible()) d->done(-99);
        return;
      }
      if (closeAfterMs == 0) return;
      QTimer* closer = testsupport::TestTimer();
      closer->setSingleShot(true);
      QObject::connect(closer, &QTimer::timeout, [closer, dialog] {
        closer->deleteLater();
        if (auto* d = qobject_cast<QDialog*>(dialog.data()); d && d->isVisible()) d->done(-99);
      });
      closer->start(closeAfterMs);
    } else if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
      timer->stop();
      timer->deleteLater();
      --Armed();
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
