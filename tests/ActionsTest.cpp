// The commands' enabled states, the idle texts, the refresh before and after commands, the
// shortcuts, the list's menu, stay-on-top, the exit-when-done box and the tray menu's exit.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QTest>

#include "frontend/ResStr.h"
#include "platform/ActionList.h"
#include "platform/AppException.h"
#include "platform/IniFiles.h"
#include "platform/Skin.h"
#include "tests/MainWindowFixture.h"

using namespace windowtest;

namespace {

class ActionsTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    Start();
    SetApplicationExceptionHandler([this](const std::exception& e) { Errors.push_back(e.what()); });
  }

  void TearDown() override {
    MainWindowFixture::TearDown();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
  }

  void AddRows(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string path = In + "f" + std::to_string(Form->ListViewFiles->Count()) + ".wav";
      WriteAll(path, "RIFF");
      Form->AddFile(path);
    }
  }

  // The states in the order: Add, Remove, Clear, Options, Decode, Cancel; actions and buttons.
  std::string States() {
    std::string s;
    for (TAction* a : {Form->ActionAddFiles, Form->ActionRemove, Form->ActionClearList, Form->ActionOptions,
                       Form->ActionDecode, Form->ActionCancel})
      s += a->Enabled ? '1' : '0';
    s += ' ';
    for (QWidget* b : std::initializer_list<QWidget*>{Form->btnAdd, Form->btnRemove, Form->btnClear,
                                                      Form->btnOptions, Form->btnDecode, Form->btnCancel})
      s += b->isEnabled() ? '1' : '0';
    return s;
  }

  std::string Working() { return Form->LabelWorking->text().toStdString(); }

  // Presses a shortcut of the action list as the key would.
  void PressShortcut(const QKeySequence& key) {
    for (QShortcut* s : Form->findChildren<QShortcut*>()) {
      if (s->key() == key) {
        emit s->activated();
        return;
      }
    }
    ADD_FAILURE() << "no shortcut " << key.toString().toStdString();
  }

  std::vector<std::string> Errors;
};

TEST_F(ActionsTest, StatesAndIdleTextsWhileNoCodecRuns) {
  struct Case {
    int rows;
    bool select;
    const char* states;
    const char* text;
  };
  const Case cases[] = {
      {0, false, "100100 100100", "No files to encode..."},
      {1, false, "101110 101110", "One file to encode..."},
      {3, false, "101110 101110", "3 files to encode..."},
      {3, true, "111110 111110", "3 files to encode..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Form->ActionListUpdate();  // the empty start
    Form->ActionClearListExecute();
    AddRows(c.rows);
    if (c.select) Form->ListViewFiles->SetSelected(1, true);
    Form->LabelBatchRemaining->setText("0:00:03");
    Form->ProgressBarBatch->setValue(500);
    Form->ActionList->Update();
    EXPECT_EQ(c.states, States());
    EXPECT_EQ(c.text, Working());
    EXPECT_TRUE(Form->LabelBatchRemaining->text().isEmpty());
    EXPECT_EQ(0, Form->ProgressBarBatch->value());
  }
}

TEST_F(ActionsTest, StatesWhileACodecRunsLeaveTheProgressAlone) {
  AddRows(2);
  StartLongProcess();
  Form->LabelWorking->setText("Working on file 1 of 2");
  Form->LabelBatchRemaining->setText("0:00:07");
  Form->ProgressBarBatch->setValue(250);
  Form->ActionList->Update();
  EXPECT_EQ("100101 100101", States());
  Form->ListViewFiles->SetSelected(1, true);
  Form->ActionList->Update();
  EXPECT_EQ("110101 110101", States());
  EXPECT_EQ("Working on file 1 of 2", Working());
  EXPECT_EQ("0:00:07", Form->LabelBatchRemaining->text().toStdString());
  EXPECT_EQ(250, Form->ProgressBarBatch->value());

  // Once the process has ended the next refresh gives the idle texts back.
  Form->FRedirector->Terminate(0);
  ASSERT_TRUE(PumpUntil([this] { return !Form->FRedirector->Active(); }));
  Form->ActionList->Update();
  EXPECT_EQ("111110 111110", States());
  EXPECT_EQ("2 files to encode...", Working());
}

TEST_F(ActionsTest, DisabledCommandsDoNothingWhicheverWayTheyAreReached) {
  // Del with rows but none selected.
  AddRows(2);
  PressShortcut(QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(2, Form->ListViewFiles->Count());
  // A stale enabled button: the refresh before the command disables it first.
  Form->ListViewFiles->SetSelected(0, true);
  Form->ActionList->Update();
  ASSERT_TRUE(Form->btnRemove->isEnabled());
  Form->ListViewFiles->SetSelected(0, false);
  Form->btnRemove->click();
  EXPECT_EQ(2, Form->ListViewFiles->Count());
  EXPECT_FALSE(Form->btnRemove->isEnabled());
  // The list's menu item, and Ctrl+D and Ctrl+Del with an empty list.
  Form->Remove1->trigger();
  EXPECT_EQ(2, Form->ListViewFiles->Count());
  Form->ActionClearListExecute();
  PressShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  PressShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  EXPECT_EQ(BatchNotStarted, GlobalVars.BatchState);
  EXPECT_TRUE(Form->FRedirector->CommandLine().empty());
}

TEST_F(ActionsTest, EnabledCommandsRunAndTheButtonsRefreshAfterwards) {
  AddRows(3);
  Form->ListViewFiles->SetSelected(2, true);
  PressShortcut(QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(2, Form->ListViewFiles->Count());

  // Add through the button: the dialog's choice arrives, and the refresh after the click
  // shows the new count without waiting for the timer.
  WriteAll(In + "new.wav", "RIFF");
  static std::string chosen;
  chosen = In + "new.wav";
  TFormMain::TOpenDialog::ExecuteHook = [](TFormMain::TOpenDialog& d) {
    d.Files = {chosen};
    d.FileName = chosen;
    return true;
  };
  Form->btnAdd->click();
  TFormMain::TOpenDialog::ExecuteHook = nullptr;
  EXPECT_EQ(3, Form->ListViewFiles->Count());
  EXPECT_EQ("3 files to encode...", Working());

  Form->Clear1->trigger();
  EXPECT_EQ(0, Form->ListViewFiles->Count());
  EXPECT_EQ("No files to encode...", Working());
  EXPECT_EQ("100100 100100", States());
}

TEST_F(ActionsTest, TheTimerRefreshesEverySecond) {
  AddRows(1);
  EXPECT_NE("One file to encode...", Working());
  Form->Timer1->start();
  EXPECT_EQ(1000, Form->Timer1->interval());
  EXPECT_TRUE(PumpUntil([this] { return Working() == "One file to encode..."; }));
}

TEST_F(ActionsTest, ListMenuItemsAndShortcuts) {
  std::vector<std::string> items;
  for (QAction* a : Form->PopupMenu1->actions())
    items.push_back(a->isSeparator() ? "-"
                                     : a->text().toStdString() + " " + a->shortcut().toString().toStdString());
  EXPECT_EQ((std::vector<std::string>{"&Remove Del", "-", "&Add Ctrl+O", "&Clear Ctrl+Del", "-", "&Options ",
                                      "-", "Stay on &top "}),
            items);
  for (QAction* a : Form->PopupMenu1->actions()) EXPECT_TRUE(a->isEnabled());
  EXPECT_EQ(Form->PopupMenu1, Form->ListViewFiles->PopupMenu);
}

// Each shortcut as a real key press on the window, through the shortcut map: a wrong context,
// a second owner of the same key or a lost binding runs nothing.
TEST_F(ActionsTest, RealKeyPressesReachTheirCommands) {
  AddRows(1);
  Form->ListViewFiles->SetSelected(0, true);
  Form->show();
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), testsupport::kHangMs));
  Form->ListViewFiles->setFocus();
  std::vector<std::string> ran;
  struct Key {
    TAction* action;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Key keys[] = {
      {Form->ActionAddFiles, Qt::Key_O, Qt::ControlModifier},
      {Form->ActionRemove, Qt::Key_Delete, Qt::NoModifier},
      {Form->ActionClearList, Qt::Key_Delete, Qt::ControlModifier},
      {Form->ActionDecode, Qt::Key_D, Qt::ControlModifier},
  };
  for (const Key& k : keys) k.action->OnExecute = [&ran, k] { ran.push_back(k.action->Caption); };
  for (const Key& k : keys) QTest::keyClick(Form.get(), k.key, k.modifiers);
  EXPECT_EQ((std::vector<std::string>{"&Add", "&Remove", "&Clear", "&Decode"}), ran);
}

TEST_F(ActionsTest, StayOnTopTogglesAndTwoClicksRestore) {
  ASSERT_FALSE(Form->mnuStayontop->isChecked());
  Form->mnuStayontop->trigger();
  EXPECT_TRUE(Form->mnuStayontop->isChecked());
  EXPECT_TRUE(GlobalVars.Stayontop);
  EXPECT_TRUE(Form->SeSkinForm1->StayOnTop());
  Form->mnuStayontop->trigger();
  EXPECT_FALSE(Form->mnuStayontop->isChecked());
  EXPECT_FALSE(GlobalVars.Stayontop);
  EXPECT_FALSE(Form->SeSkinForm1->StayOnTop());
}

TEST_F(ActionsTest, ExitWhenDoneFollowsTheUsersChangesOnly) {
  auto key = [this](QEvent::Type type) {
    QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(Form->CheckBoxCloseApp, &e);
  };
  Form->CheckBoxCloseApp->click();
  EXPECT_TRUE(GlobalVars.ExitWhenDone);
  key(QEvent::KeyPress);
  key(QEvent::KeyRelease);
  EXPECT_FALSE(Form->CheckBoxCloseApp->isChecked());
  EXPECT_FALSE(GlobalVars.ExitWhenDone);
  // Two quick clicks leave the box and the setting in agreement.
  Form->CheckBoxCloseApp->click();
  Form->CheckBoxCloseApp->click();
  EXPECT_EQ(Form->CheckBoxCloseApp->isChecked(), GlobalVars.ExitWhenDone);
  // Setting the box from the program is no change by the user.
  Form->CheckBoxCloseApp->setChecked(true);
  EXPECT_FALSE(GlobalVars.ExitWhenDone);
}

TEST_F(ActionsTest, TrayMenuExitClosesTheOrdinaryWay) {
  bool closed = false;
  QObject::connect(Form.get(), &TFormMain::Closed, [&closed] { closed = true; });
  GlobalVars.ExitWhenDone = true;
  Form->mnuExit->trigger();
  EXPECT_TRUE(closed);
  const TIniFile ini(Ini());
  EXPECT_TRUE(ini.ValueExists("Form", "x"));
  EXPECT_EQ("1", ini.ReadString("General", "ExitWhenDone", ""));
}

}  // namespace
