// The floor of a whole run: a bare Qt window that is shown and closed at once, with nothing
// of the program's own. bench/busy.sh times it beside Lorvane and the shell loop, under the
// same conditions, so that the start-up every Qt program pays can be told from the program's.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.show();
  QTimer::singleShot(0, &app, &QApplication::quit);
  return app.exec();
}
