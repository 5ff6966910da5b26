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
#include <map>
#include <source_location>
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
inline bool IsClaimed(QWidget* dialog) {
  for (const QPointer<QWidget>& d : Claimed())
    if (d == dialog) return true;
  return false;
}

// The answers of OnModal not yet taken, by number, with where the case armed each.
inline std::map<int, std::source_location>& Waiting() {
  static std::map<int, std::source_location> answers;
  return answers;
}
inline int ArmAnswer(const std::source_location& where) {
  static int last = 0;
  ++Armed();
  Waiting().emplace(++last, where);
  return last;
}
inline void DisarmAnswer(int answer) {
  --Armed();
  Waiting().erase(answer);
}
inline void Claim(int answer, QWidget* dialog) {
  DisarmAnswer(answer);
  Claimed().emplace_back(dialog);
}

// Forgets what a test armed and claimed and deletes its pending timers: every test starts from
// this state whatever the one before it left.
inline void Reset() {
  testsupport::DeleteTestTimers();
  Armed() = 0;
  Waiting().clear();
  Claimed().clear();
}

// The end of a case: an answer that no dialog took fails it, naming where it was armed (a
// dialog the case waited for never showed, or the case answered one it did not need), unless
// the case already stopped at a fatal failure. Then the state is reset. The guard's
// destructor calls it, and tests/TestMain.cpp after every case.
inline void FinishCase() {
  if (!::testing::Test::HasFatalFailure())
    for (const auto& [answer, where] : Waiting())
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
          << "the dialog answer armed here was never used: no dialog showed for it";
  Reset();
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
    FinishCase();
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
// within `timeoutMs` or by the end of the case. A dialog still open `closeAfterMs` after the
// step (when not 0) is closed with -99, so a failing test cannot hang in exec(). Both
// ceilings only a hang reaches.
inline void OnModal(std::function<void(QWidget*)> step, int timeoutMs = testsupport::kHangMs,
                    int closeAfterMs = testsupport::kHangMs,
                    std::source_location where = std::source_location::current()) {
  QTimer* timer = testsupport::TestTimer();
  const auto start = std::chrono::steady_clock::now();
  const int answer = ArmAnswer(where);
  QObject::connect(timer, &QTimer::timeout, [timer, start, step, timeoutMs, closeAfterMs, answer, where] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible() && !IsClaimed(w)) {
      timer->stop();
      timer->deleteLater();
      Claim(answer, w);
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
      DisarmAnswer(answer);
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "no modal dialog appeared";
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
