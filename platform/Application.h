// The class library's application object: the title, the hint pause, and the handlers of
// minimising and restoring. Unhandled exceptions go to the handler of platform/AppException.h;
// none may cross Qt's event loop: every slot of ours runs through Guarded, and
// TQtApplication::notify catches whatever is left.
#pragma once

#include <QApplication>
#include <QPointer>
#include <functional>
#include <string>

#include "platform/AppException.h"
#include "platform/SysUtils.h"

class TApplication {
 public:
  // The application title (the caption of the program's plain message boxes). It is kept
  // here, not as Qt's application display name: Qt appends that to every window title on X11.
  void SetTitle(const std::string& title) { FTitle = title; }
  const std::string& Title() const { return FTitle; }

  // How long a hint (tool tip) stays up, in milliseconds.
  void SetHintPause(int ms);
  int HintPause() const { return FHintPause; }

  // Run when a top-level window of the program is minimised, or restored from minimised.
  std::function<void()> OnMinimize;
  std::function<void()> OnRestore;

  // Watches the application object's events (tool tips, window states); once per
  // QApplication. Needs the QApplication to exist.
  void Install();

 private:
  std::string FTitle;
  int FHintPause = 0;         // 0: the platform's own duration
  QPointer<QObject> FFilter;  // child of qApp: gone with it
};

extern TApplication Application;

// Runs f; an exception that escapes it goes to HandleApplicationException. Every slot that
// Qt calls runs its handler through here.
template <typename F>
void Guarded(F&& f) noexcept {
  try {
    try {
      f();
    } catch (const std::exception& e) {
      HandleApplicationException(e);
    } catch (...) {
      HandleApplicationException(Exception("Unknown exception"));
    }
  } catch (...) {
    // The handler itself failed: nothing is left to report it.
  }
}

// Ends the program's message loop with Code. While a handler that runs a nested loop holds a
// TNestedLoopScope (the batch), the end waits until the last scope has gone:
// QCoreApplication::exit ends every loop on the stack and makes each exec() that follows
// return at once, so the handler's questions and windows after its loop would be dismissed
// unseen, and what it does after them would be skipped.
void ExitProgram(int Code);

// Held by a handler for as long as it runs a nested loop and what follows it.
class TNestedLoopScope {
 public:
  TNestedLoopScope();
  ~TNestedLoopScope();  // the last one hands an exit requested meanwhile to the main loop
  TNestedLoopScope(const TNestedLoopScope&) = delete;
  TNestedLoopScope& operator=(const TNestedLoopScope&) = delete;
};

// The programs' QApplication: an exception that escapes an event handler is reported through
// HandleApplicationException and the event counts as handled.
class TQtApplication : public QApplication {
 public:
  TQtApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
