// The main window's commands: the action list with its refresh, the buttons and the list's
// menu that reach the commands, the timer, stay-on-top, the exit-when-done box and the tray
// menu's exit.
#include <QAction>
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

namespace {

// A click handler that Qt calls: what it raises goes to the application's handler.
template <typename Sender, typename Signal>
void Bind(Sender* sender, Signal signal, QObject* context, std::function<void()> handler) {
  // The handler is moved into the lambda, and Guarded hands anything it raises to the
  // application's handler instead of letting it leave through Qt.
  QObject::connect(sender, signal, context, [handler = std::move(handler)] { Guarded(handler); });
}

}  // namespace

void TFormMain::CreateActions() {
  ActionList = new TActionList(this);
  // OnUpdate is set before any action is added, so the first refresh already reaches
  // ActionListUpdate.
  ActionList->OnUpdate = [this] { ActionListUpdate(); };
  ActionAddFiles = ActionList->Add("&Add", QKeySequence(Qt::CTRL | Qt::Key_O));
  ActionRemove = ActionList->Add("&Remove", QKeySequence(Qt::Key_Delete));
  ActionClearList = ActionList->Add("&Clear", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  ActionOptions = ActionList->Add("&Options");
  ActionDecode = ActionList->Add("&Decode", QKeySequence(Qt::CTRL | Qt::Key_D));
  ActionCancel = ActionList->Add("&Cancel");
  // Cancel starts disabled; ActionListUpdate enables it only while a process runs.
  ActionCancel->Enabled = false;
  ActionAddFiles->OnExecute = [this] { ActionAddFilesExecute(); };
  ActionRemove->OnExecute = [this] { ActionRemoveExecute(); };
  ActionClearList->OnExecute = [this] { ActionClearListExecute(); };
  ActionOptions->OnExecute = [this] { ActionOptionsExecute(); };
  ActionDecode->OnExecute = [this] { ActionDecodeExecute(); };
  ActionCancel->OnExecute = [this] { ActionCancelExecute(); };
  // Installed after all six actions exist, so each one's key is in place.
  ActionList->InstallShortcuts(this);

  // The list's menu. Its items show the shortcuts; the keys themselves belong to the actions.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  Remove1 = PopupMenu1->addAction("&Remove");
  Remove1->setShortcut(ActionRemove->ShortCut);
  PopupMenu1->addSeparator();
  Add1 = PopupMenu1->addAction("&Add");
  Add1->setShortcut(ActionAddFiles->ShortCut);
  Clear1 = PopupMenu1->addAction("&Clear");
  Clear1->setShortcut(ActionClearList->ShortCut);
  PopupMenu1->addSeparator();
  Decode1 = PopupMenu1->addAction("&Options");
  PopupMenu1->addSeparator();
  mnuStayontop = PopupMenu1->addAction("Stay on &top");
  mnuStayontop->setCheckable(true);
  ListViewFiles->PopupMenu = PopupMenu1;

  Bind(btnAdd, &QAbstractButton::clicked, this, [this] { btnAddClick(); });
  Bind(btnRemove, &QAbstractButton::clicked, this, [this] { btnRemoveClick(); });
  Bind(btnClear, &QAbstractButton::clicked, this, [this] { btnClearClick(); });
  Bind(btnOptions, &QAbstractButton::clicked, this, [this] { btnOptionsClick(); });
  Bind(btnDecode, &QAbstractButton::clicked, this, [this] { btnDecodeClick(); });
  Bind(btnCancel, &QAbstractButton::clicked, this, [this] { btnCancelClick(); });
  Bind(Add1, &QAction::triggered, this, [this] { btnAddClick(); });
  Bind(Remove1, &QAction::triggered, this, [this] { btnRemoveClick(); });
  Bind(Clear1, &QAction::triggered, this, [this] { btnClearClick(); });
  // The menu's Decode1 item opens the options, the same as the options button.
  Bind(Decode1, &QAction::triggered, this, [this] { btnOptionsClick(); });
  Bind(mnuStayontop, &QAction::triggered, this, [this] {
    // Qt has turned the check mark already; the handler turns it itself.
    mnuStayontop->setChecked(!mnuStayontop->isChecked());
    mnuStayontopClick();
  });
  // The tray menu's exit closes the main window.
  Bind(mnuExit, &QAction::triggered, this, [this] { mnuExitClick(); });
  // Only the user's changes: setChecked at start-up emits no click.
  Bind(CheckBoxCloseApp, &QAbstractButton::clicked, this, [this] { CheckBoxCloseAppClick(); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  Bind(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // Refreshes the action list once a second, so the buttons follow a batch's start and end even
  // when nobody clicks.
  Timer1->start();
}

// Without a runner, nothing counts as running.
bool TFormMain::ProcessRuns() const { return FRedirector && FRedirector->Active(); }

void TFormMain::ActionListUpdate() {
  const bool runs = ProcessRuns();
  const int rows = ListViewFiles->Count();
  ActionClearList->Enabled = rows > 0 && !runs;
  btnClear->setEnabled(ActionClearList->Enabled);
  ActionDecode->Enabled = rows > 0 && !runs;
  btnDecode->setEnabled(ActionDecode->Enabled);
  // Remove depends only on a selection, so it stays available during a run, unlike Clear and
  // Encode.
  ActionRemove->Enabled = ListViewFiles->SelCount() > 0;
  btnRemove->setEnabled(ActionRemove->Enabled);
  ActionCancel->Enabled = runs;
  btnCancel->setEnabled(ActionCancel->Enabled);
  // While a run is going the working label and the gauge are left to the output parser.
  if (runs) return;
  // Picks the idle text by row count: 0 rows give SIdleNoFiles, 1 gives SIdleOneFile, and for
  // example 5 gives the formatted "5 files" form.
  if (rows == 0)
    LabelWorking->setText(QString::fromUtf8(SIdleNoFiles));
  else if (rows == 1)
    LabelWorking->setText(QString::fromUtf8(SIdleOneFile));
  else
    LabelWorking->setText(QString::fromStdString(Format(SIdleFiles, rows)));
  // Clears the remaining time and the gauge left over from the last batch.
  LabelBatchRemaining->clear();
  ProgressBarBatch->setValue(0);
}

void TFormMain::Timer1Timer() { ActionList->Update(); }

void TFormMain::btnAddClick() {
  // Each button runs its action and then refreshes at once, rather than waiting up to a second for
  // the timer.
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
  // This flips the mark back to where the user clicked it after the pre-toggle in the menu lambda,
  // so the net effect of one click is a single change.
  mnuStayontop->setChecked(!mnuStayontop->isChecked());
  // The skin form applies the window's stay-on-top state, and the global keeps it for the
  // settings.
  SeSkinForm1->SetStayOnTop(mnuStayontop->isChecked());
  GlobalVars.Stayontop = mnuStayontop->isChecked();
}

// Mirrors the box into the global; the batch's end reads the box itself when it decides to close.
void TFormMain::CheckBoxCloseAppClick() { GlobalVars.ExitWhenDone = CheckBoxCloseApp->isChecked(); }

void TFormMain::mnuExitClick() { close(); }
