#include "frontend/ProgramBlock.h"

#include <memory>

#include "frontend/ResStr.h"
#include "frontend/main.h"
#include "platform/Application.h"
#include "platform/DisplayCheck.h"
#include "platform/Skin.h"

int RunProgram(int argc, char** argv, const char* Program) {
  auto watch = std::make_unique<TDisplayStartWatch>();
  TQtApplication app(argc, argv);
  watch.reset();
  // The window hidden in the tray and a message box closing must not end the program: only
  // the main window's closing does.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ProgramIcon(QString::fromUtf8(Program)));
  Application.SetTitle(SAppTitle);

  auto window = std::make_unique<TFormMain>();  // sets FormMain, runs FormCreate
  QObject::connect(window.get(), &TFormMain::Closed, &app, [] { ExitProgram(0); });
  window->show();
  const int code = QApplication::exec();
  window.reset();  // FormDestroy
  return code;
}
