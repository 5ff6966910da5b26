// The log window: the batch log read-only in a resizable modal window with one centred OK
// button. The batch driver creates it owned by the main window, fills MemoLog, runs exec()
// and frees it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

// Writes the batch log (GlobalVars.LogLines) to the log file, all or nothing. Something other
// than a regular file at the log's name (a pipe would keep the program asleep) is left alone,
// and a message says the log was not saved; false then. A failed write raises.
bool SaveBatchLog();

class QPlainTextEdit;
class QPushButton;

class TFormLog : public QDialog {
  Q_OBJECT

 public:
  // `caption` is the program's window title ("Lorvane Log" or "Dremmit Log").
  TFormLog(QWidget* owner, const std::string& caption);

  QWidget* PanelBottom;
  QPushButton* ButtonOK;  // default (Enter) and cancel (Esc) button: closes with mrOk
  QPlainTextEdit* MemoLog;

  // Keeps ButtonOK horizontally centred in PanelBottom.
  void PanelBottomResize(QObject* Sender);

  // MemoLog's lines.
  void SetLines(const std::vector<std::string>& lines);

  void reject() override;  // the close box: mrCancel

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;
};
