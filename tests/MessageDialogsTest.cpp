/*
 * Tests the frontend's message dialogs by driving each modal dialog from inside its own event
 * loop. OnModal is armed before the blocking call it answers and runs a Step on the dialog once it
 * shows; the call returns only after the Step has closed the dialog. The helpers below turn a key
 * press, a click or the close box into a Step and read button captions in screen order.
 * CustomMessageDlg is checked for button order, captions, default and cancel keys, overrides, icon
 * and freeing. ShowMessageBox is checked for flag-chosen buttons, return codes, icons and
 * modality, and the wait cursor for nesting.
 */
#include "frontend/MessageDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/ModalDriver.h"

using modal::Key;
using modal::OnModal;

namespace {

// Button captions of a dialog from left to right.
std::vector<std::string> CaptionsLeftToRight(QWidget* dialog) {
  std::vector<QAbstractButton*> buttons;
  // Only visible buttons are kept, so a dialog built directly must be shown first, as the order
  // test does with form.show().
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->isVisible()) buttons.push_back(b);
  // Sorting by each button's top-left corner in dialog coordinates gives the order a user sees,
  // whatever the order of the children.
  std::sort(buttons.begin(), buttons.end(), [dialog](QAbstractButton* a, QAbstractButton* b) {
    return a->mapTo(dialog, QPoint()).x() < b->mapTo(dialog, QPoint()).x();
  });
  std::vector<std::string> captions;
  for (QAbstractButton* b : buttons) captions.push_back(b->text().toStdString());
  return captions;
}

// Captions are compared exactly, mnemonic marker included, so "&Yes" matches and "Yes" does not.
// No match records a non-fatal failure and returns nullptr, so the test goes on.
QAbstractButton* ButtonCaptioned(QWidget* dialog, const std::string& caption) {
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->text().toStdString() == caption) return b;
  ADD_FAILURE() << "no button \"" << caption << "\"";
  return nullptr;
}

void Click(QWidget* dialog, const std::string& caption) {
  // A missing button leaves the dialog open; OnModal's closer then ends it with -99 once its delay
  // has passed.
  if (QAbstractButton* b = ButtonCaptioned(dialog, caption)) b->click();
}

using Step = std::function<void(QWidget*)>;

Step Press(int key) {
  // Key sends to the dialog's focus widget and skips the release when the press already closed the
  // dialog.
  return [key](QWidget* d) { Key(d, key); };
}
Step ClickOn(std::string caption) {
  return [caption](QWidget* d) { Click(d, caption); };
}
Step CloseBox() {
  return [](QWidget* d) { d->close(); };
}
// Esc that must leave the dialog open; then the button `then` closes it.
Step EscIgnoredThen(std::string then) {
  // The click after the ignored Esc ends the dialog, so the blocking call returns that button's
  // result.
  return [then](QWidget* d) {
    Key(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible()) << "Esc closed a dialog without a cancel button";
    Click(d, then);
  };
}

}  // namespace

// ---- CustomMessageDlg ----

struct OrderCase {
  // The order inside the set is not the order shown: the cases list buttons reversed or shuffled
  // to prove it.
  TMsgDlgButtons buttons;
  std::vector<std::string> shown;
};

TEST(CustomMessageDlg, ShowsButtonsInTheFixedOrderWithStandardCaptions) {
  const std::vector<OrderCase> cases = {
      {{mbYesToAll, mbCancel, mbNo, mbYes}, {"&Yes", "&No", "Cancel", "Yes to &All"}},
      {{mbHelp, mbOK}, {"OK", "&Help"}},
      {{mbIgnore, mbRetry, mbAbort}, {"&Abort", "&Retry", "&Ignore"}},
      {{mbHelp, mbYesToAll, mbNoToAll, mbAll, mbIgnore, mbRetry, mbAbort, mbCancel, mbOK, mbNo, mbYes},
       {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All",
        "&Help"}},
  };
  for (const OrderCase& c : cases) {
    // Built directly, without a modal loop, so the button order can be read without answering a
    // dialog.
    TMessageForm form("Message", mtConfirmation, c.buttons);
    form.show();
    EXPECT_EQ(CaptionsLeftToRight(&form), c.shown);
    // The overrides count buttons in the same order.
    std::vector<std::string> counted;
    // Buttons() must match the screen order, because caption overrides are applied by index in
    // that order.
    for (QPushButton* b : form.Buttons()) counted.push_back(b->text().toStdString());
    EXPECT_EQ(counted, c.shown);
  }
}

TEST(CustomMessageDlg, StopNowOrWhenDoneQuestion) {
  const std::string msg =
      "Do you want to stop encoding now or stop encoding when the currently "
      "processed file is done?";
  struct Case {
    const char* what;
    Step step;
    int result;
  };
  // The overrides relabel only the first two buttons. Enter gives mrYes because Yes is the
  // default, and Esc and the close box give mrCancel.
  const std::vector<Case> cases = {
      {"first button", ClickOn("Stop now"), mrYes},  {"second button", ClickOn("When done"), mrNo},
      {"third button", ClickOn("Cancel"), mrCancel}, {"Enter", Press(Qt::Key_Return), mrYes},
      {"Esc", Press(Qt::Key_Escape), mrCancel},      {"close box", CloseBox(), mrCancel},
  };
  for (const Case& c : cases) {
    // Capturing c by reference holds because CustomMessageDlg returns before the loop moves to the
    // next case.
    OnModal([&c](QWidget* d) {
      EXPECT_EQ(d->windowTitle().toStdString(), "Question");
      EXPECT_EQ(CaptionsLeftToRight(d), (std::vector<std::string>{"Stop now", "When done", "Cancel"}));
      c.step(d);
    });
    EXPECT_EQ(CustomMessageDlg(msg, "Question", mtConfirmation, {mbYes, mbNo, mbCancel},
                               {"Stop now", "When done"}),
              c.result)
        << c.what;
  }
}

TEST(CustomMessageDlg, EnterPressesTheDefaultAndEscTheCancelButton) {
  struct Case {
    TMsgDlgButtons buttons;
    Step step;
    int result;
  };
  // The cases fix the choice: the default is OK even beside Yes, otherwise Yes, and Retry for
  // abort/retry/ignore. Esc gives Cancel, otherwise No, otherwise OK when it stands alone, and it
  // does nothing for abort/retry/ignore.
  const std::vector<Case> cases = {
      {mbOK, Press(Qt::Key_Return), mrOk},
      {mbOK, Press(Qt::Key_Escape), mrOk},
      {mbOKCancel, Press(Qt::Key_Return), mrOk},
      {mbOKCancel, Press(Qt::Key_Escape), mrCancel},
      {{mbYes, mbNo, mbCancel, mbYesToAll}, Press(Qt::Key_Return), mrYes},
      {{mbYes, mbNo, mbCancel, mbYesToAll}, Press(Qt::Key_Escape), mrCancel},
      {{mbYes, mbNo, mbCancel, mbYesToAll}, ClickOn("Yes to &All"), mrYesToAll},
      {{mbYes, mbOK, mbNo}, Press(Qt::Key_Return), mrOk},
      {mbYesNo, Press(Qt::Key_Escape), mrNo},
      {mbAbortRetryIgnore, Press(Qt::Key_Return), mrRetry},
      {mbAbortRetryIgnore, EscIgnoredThen("&Abort"), mrAbort},
      {mbAbortRetryIgnore, ClickOn("&Ignore"), mrIgnore},
      // Without a default button the first one has the focus.
      {{mbNoToAll, mbAll}, Press(Qt::Key_Return), mrAll},
      {{mbNoToAll, mbAll}, ClickOn("N&o to All"), mrNoToAll},
      // The close box gives Cancel whatever the buttons.
      {mbYesNo, CloseBox(), mrCancel},
      {mbOK, CloseBox(), mrCancel},
      // Help leaves the dialog open.
      {{mbOK, mbHelp},
       [](QWidget* d) {
         Click(d, "&Help");
         EXPECT_TRUE(d->isVisible());
         Click(d, "OK");
       },
       mrOk},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The Step is passed by value into OnModal's timer lambda, so it outlives this iteration.
    OnModal(c.step);
    EXPECT_EQ(CustomMessageDlg("Message", "Title", mtConfirmation, c.buttons), c.result) << "case " << i;
  }
}

TEST(CustomMessageDlg, CaptionOverridesApplyByIndex) {
  struct Case {
    std::vector<std::string> overrides;
    std::vector<std::string> shown;
  };
  // An empty override keeps the standard caption. Overrides beyond the button count are dropped,
  // so six overrides on four buttons change all four and nothing more.
  const std::vector<Case> cases = {
      {{}, {"&Yes", "&No", "Cancel", "Yes to &All"}},
      {{"", "Later"}, {"&Yes", "Later", "Cancel", "Yes to &All"}},
      {{"", "", "", "Every one"}, {"&Yes", "&No", "Cancel", "Every one"}},
      {{"A", "B", "C", "D", "E", "F"}, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    OnModal([&seen](QWidget* d) {
      seen = CaptionsLeftToRight(d);
      // Closing gives mrCancel; the result is not checked here, only the captions seen.
      d->close();
    });
    CustomMessageDlg("Message", "Title", mtWarning, {mbYes, mbNo, mbCancel, mbYesToAll}, c.overrides);
    EXPECT_EQ(seen, c.shown);
  }
}

TEST(CustomMessageDlg, TitleIconAndMessage) {
  struct Case {
    TMsgDlgType type;
    bool icon;
  };
  for (const Case& c : std::vector<Case>{
           {mtWarning, true}, {mtError, true}, {mtInformation, true}, {mtConfirmation, true}, {mtCustom, false}}) {
    OnModal([&c](QWidget* d) {
      auto* form = qobject_cast<TMessageForm*>(d);
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(d->windowTitle().toStdString(), "Overwrite file?");
      EXPECT_EQ(form->Image() != nullptr, c.icon);
      if (form->Image()) {
        EXPECT_FALSE(form->Image()->pixmap().isNull());
      }
      // CR LF breaks lines; markup in a file name is shown as written.
      EXPECT_EQ(form->Message()->text().toStdString(),
                "File \"/m/<b>a</b>.mp3\" already exists.\n\nAre you sure overwrite it?");
      // Plain text format is why "<b>" in the file name appears literally instead of as bold
      // markup.
      EXPECT_EQ(form->Message()->textFormat(), Qt::PlainText);
      d->close();
    });
    CustomMessageDlg("File \"/m/<b>a</b>.mp3\" already exists.\r\n\r\nAre you sure overwrite it?",
                     "Overwrite file?", c.type, mbOK);
  }
}

TEST(CustomMessageDlg, FreesTheDialog) {
  OnModal(Press(Qt::Key_Return));
  CustomMessageDlg("Message", "Title", mtInformation, mbOK);
  // Pending events run before the top-level widgets are searched, so no TMessageForm may remain
  // afterwards.
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TMessageForm*>(w), nullptr);
}

// ---- ShowMessageBox ----

TEST(ShowMessageBox, ButtonsAndTheirCodes) {
  struct Case {
    int flags;
    std::vector<std::pair<std::string, int>> buttons;
  };
  // Each case clicks each of its buttons once, in a dialog of its own, and expects that button's
  // code.
  const std::vector<Case> cases = {
      {0x30, {{"OK", IDOK}}},
      {0x33, {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}}},
      {MB_OKCANCEL | MB_ICONQUESTION, {{"OK", IDOK}, {"Cancel", IDCANCEL}}},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND, {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}}},
      {MB_YESNO, {{"&Yes", IDYES}, {"&No", IDNO}}},
      {MB_RETRYCANCEL | MB_ICONASTERISK, {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}}},
      {MB_CANCELTRYCONTINUE, {{"Cancel", IDCANCEL}, {"&Try Again", IDTRYAGAIN}, {"&Continue", IDCONTINUE}}},
  };
  for (const Case& c : cases) {
    for (const auto& [caption, id] : c.buttons) {
      size_t count = 0;
      // The caption is copied into the lambda so each armed step keeps its own button.
      OnModal([&, caption = caption](QWidget* d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "warning");
        count = CaptionsLeftToRight(d).size();
        Click(d, caption);
      });
      EXPECT_EQ(ShowMessageBox("At least one error occurred. Do you want to view the log?", "warning", c.flags), id)
          << "flags " << c.flags << " " << caption;
      // Counting every visible button checks that the flags add no button beyond those listed.
      EXPECT_EQ(count, c.buttons.size());
    }
  }
}

TEST(ShowMessageBox, IconFromFlags) {
  struct Case {
    int flags;
    QMessageBox::Icon icon;
  };
  for (const Case& c : std::vector<Case>{{0x30, QMessageBox::Warning},
                                         {0x10, QMessageBox::Critical},
                                         {0x24, QMessageBox::Question},
                                         {0x41, QMessageBox::Information},
                                         {0x00, QMessageBox::NoIcon}}) {
    OnModal([&c](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), c.icon) << "flags " << c.flags;
      EXPECT_EQ(box->text().toStdString(), "Line one\nLine two");
      box->close();
      // A box without Cancel ignores close(), as the next test shows, so done(0) ends it when it
      // is still open.
      if (box->isVisible()) box->done(0);
    });
    ShowMessageBox("Line one\r\nLine two", "Hint", c.flags);
  }
}

TEST(ShowMessageBox, DefaultButtonEscAndCloseBox) {
  struct Case {
    int flags;
    Step step;
    int result;
  };
  // Unlike CustomMessageDlg, the close box of a lone-OK box returns IDOK, and for Yes/No it is
  // ignored.
  const std::vector<Case> cases = {
      {0x30, Press(Qt::Key_Return), IDOK},
      {0x30, Press(Qt::Key_Escape), IDOK},
      {0x30, CloseBox(), IDOK},
      {0x33, Press(Qt::Key_Return), IDYES},
      {0x33 | MB_DEFBUTTON2, Press(Qt::Key_Return), IDNO},
      {0x33 | MB_DEFBUTTON3, Press(Qt::Key_Return), IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON4, Press(Qt::Key_Return), IDYES},  // past the last: the first
      {0x33, Press(Qt::Key_Escape), IDCANCEL},
      {0x33, CloseBox(), IDCANCEL},
      {MB_RETRYCANCEL, Press(Qt::Key_Escape), IDCANCEL},
      // Neither Esc nor the close box ends a box without Cancel.
      {MB_YESNO, EscIgnoredThen("&No"), IDNO},
      {MB_ABORTRETRYIGNORE, EscIgnoredThen("&Retry"), IDRETRY},
      {MB_YESNO,
       [](QWidget* d) {
         d->close();
         EXPECT_TRUE(d->isVisible());
         Click(d, "&Yes");
       },
       IDYES},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    OnModal(cases[i].step);
    EXPECT_EQ(ShowMessageBox("Text", "Caption", cases[i].flags), cases[i].result) << "case " << i;
  }
}

TEST(ShowMessageBox, BlocksOtherWindowsAndActivatesThePreviousWindowAgain) {
  // The main window must be active before the box opens, so that the check afterwards shows
  // activation returning to it.
  QWidget main;
  main.setWindowTitle("main");
  main.show();
  main.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &main);
  OnModal([&main](QWidget* d) {
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d->parentWidget(), nullptr);  // owned by the application, not the window
    Click(d, "OK");
  });
  EXPECT_EQ(ShowMessageBox("Text", "Hint", 0x30), IDOK);
  // Lets the activation that follows the box's closing take effect before activeWindow() is read.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &main);
}

// ---- Wait cursor ----

TEST(WaitCursor, NestsAndIgnoresSurplusEnds) {
  // With no override cursor set, the shape counts as the arrow.
  auto shape = [] {
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
  };
  ASSERT_EQ(WaitCursorCount, 0);
  BeginWaitCursor();
  BeginWaitCursor();
  EXPECT_EQ(WaitCursorCount, 2);
  EXPECT_EQ(shape(), Qt::WaitCursor);
  EndWaitCursor();
  EXPECT_EQ(WaitCursorCount, 1);
  EXPECT_EQ(shape(), Qt::WaitCursor);
  EndWaitCursor();
  EXPECT_EQ(WaitCursorCount, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A surplus End leaves the count at 0 instead of going negative and pops no override cursor.
  EndWaitCursor();
  EXPECT_EQ(WaitCursorCount, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Every begin sets the hourglass again, also after someone changed the cursor.
  BeginWaitCursor();
  // The shape is changed between two Begins; the second Begin must set the wait shape again.
  QApplication::changeOverrideCursor(Qt::IBeamCursor);
  BeginWaitCursor();
  EXPECT_EQ(shape(), Qt::WaitCursor);
  EndWaitCursor();
  EndWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
