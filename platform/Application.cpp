/*
 * Implements the application object's event watching and the deferred program exit. One event
 * filter on qApp shows hints for the hint pause and reports minimising and restoring. ExitProgram
 * and TNestedLoopScope share the open-scope count, the pending flag and the exit code, so an exit
 * asked for inside a nested loop reaches the main loop only after the last scope closes.
 */
#include "platform/Application.h"

#include <QHelpEvent>
#include <QMetaObject>
#include <QToolTip>
#include <QWidget>
#include <QWindowStateChangeEvent>

TApplication Application;

namespace {

int NestedLoops = 0;       // open TNestedLoopScopes
bool ExitPending = false;  // ExitProgram was called while one was open
int PendingExitCode = 0;

// Shows hints for the hint pause and reports minimising and restoring of top-level windows.
class ApplicationFilter : public QObject {
 public:
  ApplicationFilter(TApplication& app, QObject* parent) : QObject(parent), FApp(app) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    // Only when a pause is set and the widget has a tip but no duration of its own; returning true
    // keeps Qt from showing the tip again with its default time.
    if (event->type() == QEvent::ToolTip && FApp.HintPause() > 0 && !w->toolTip().isEmpty() &&
        w->toolTipDuration() <= 0) {
      auto* help = static_cast<QHelpEvent*>(event);
      QToolTip::showText(help->globalPos(), w->toolTip(), w, QRect(), FApp.HintPause());
      return true;
    }
    if (event->type() == QEvent::WindowStateChange && w->isWindow()) {
      const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
      const bool is = w->windowState() & Qt::WindowMinimized;
      if (!was && is && FApp.OnMinimize) Guarded(FApp.OnMinimize);
      if (was && !is && FApp.OnRestore) Guarded(FApp.OnRestore);
    }
    return false;
  }

 private:
  TApplication& FApp;
};

}  // namespace

void TApplication::SetHintPause(int ms) {
  FHintPause = ms;
  Install();
}

void TApplication::Install() {
  if (!qApp) return;
  // FFilter is a child of qApp, so it turns null when that application object is destroyed, and a
  // later one gets a filter of its own.
  if (FFilter) return;
  FFilter = new ApplicationFilter(*this, qApp);
  qApp->installEventFilter(FFilter);
}

void ExitProgram(int Code) {
  if (NestedLoops > 0) {
    ExitPending = true;
    PendingExitCode = Code;
    return;
  }
  QCoreApplication::exit(Code);
}

TNestedLoopScope::TNestedLoopScope() { ++NestedLoops; }

TNestedLoopScope::~TNestedLoopScope() {
  // Only the last scope to close acts, and only if an exit was asked for meanwhile.
  if (--NestedLoops > 0 || !ExitPending) return;
  ExitPending = false;
  // From the main loop, once the handler that held the scope has returned.
  const int Code = PendingExitCode;
  // Queued, so ExitProgram runs again once control is back in the main loop.
  if (qApp)
    QMetaObject::invokeMethod(
        qApp, [Code] { ExitProgram(Code); }, Qt::QueuedConnection);
}

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv) { Application.Install(); }

bool TQtApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // A bare throw rethrows the exception being handled, so Guarded sorts it as std::exception or
    // unknown and reports it.
    Guarded([] { throw; });
  }
  return true;
}
