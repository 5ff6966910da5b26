// The main window's commands: the refresh of the action states, the buttons and the list's
// menu that reach the commands, the timer, stay-on-top, the exit-when-done box and the tray
// menu's exit.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>

#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/ActionList.h"
#include "platform/Application.h"
#include "platform/EnhListView.h"
#include "platform/Skin.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"

bool TFormMain::ProcessRuns() const { return FRedirector && FRedirector->Active(); }

void TFormMain::ActionListUpdate() {
  const bool runs = ProcessRuns();
  const int rows = ListViewFiles->Count();
  ActionClearList->Enabled = rows > 0 && !runs;
  btnClear->setEnabled(ActionClearList->Enabled);
  ActionDecode->Enabled = rows > 0 && !runs;
  btnDecode->setEnabled(ActionDecode->Enabled);
  ActionRemove->Enabled = ListViewFiles->SelCount() > 0;
  btnRemove->setEnabled(ActionRemove->Enabled);
  ActionCancel->Enabled = runs;
  btnCancel->setEnabled(ActionCancel->Enabled);
  if (runs) return;
  if (rows == 0)
    LabelWorking->setText(QString::fromUtf8(SIdleNoFiles));
  else if (rows == 1)
    LabelWorking->setText(QString::fromUtf8(SIdleOneFile));
  else
    LabelWorking->setText(QString::fromStdString(Format(SIdleFiles, rows)));
  LabelBatchRemaining->clear();
  ProgressBarBatch->setValue(0);
}

void TFormMain::Timer1Timer() { ActionList->Update(); }

void TFormMain::btnAddClick() {
  ActionAddFiles->Execute();
  ActionList->Update();
}

void TFormMain::btnRemoveClick() {
  ActionRemove->Execute();
  ActionList->Update();
}

void TFormMain::btnClearClick() {
  ActionClearList->Execute();
  ActionList->Update();
}

void TFormMain::btnOptionsClick() {
  ActionOptions->Execute();
  ActionList->Update();
}

void TFormMain::mnuStayontopClick() {
  mnuStayontop->setChecked(!mnuStayontop->isChecked());
  SeSkinForm1->SetStayOnTop(mnuStayontop->isChecked());
  GlobalVars.Stayontop = mnuStayontop->isChecked();
}

void TFormMain::CheckBoxCloseAppClick() { GlobalVars.ExitWhenDone = CheckBoxCloseApp->isChecked(); }

void TFormMain::mnuExitClick() { close(); }

// The window's private messages; moves to main.cpp with the window's message dispatch.
void TFormMain::PostMessage(int Msg) {
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(QEvent::User + Msg)));
}
