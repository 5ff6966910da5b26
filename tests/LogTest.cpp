/*
 * Tests the log form: its OK button stays centred in the bottom panel as the width changes; Enter,
 * Esc and a click all end `exec()` with mrOk while closing the window gives mrCancel, with focus
 * starting on the button and the memo's text left untouched; and the read-only memo scrolls long
 * lines instead of wrapping them.
 */
#include "frontend/Log.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "frontend/MessageDialogs.h"
#include "tests/ModalDriver.h"

TEST(FormLog, OkButtonStaysCentredInThePanel) {
  TFormLog form(nullptr, "Lorvane Log");
  form.show();
  // The last 384 repeats the first, so shrinking back is checked too.
  for (int width : {384, 801, 1200, 384}) {
    form.resize(width, 254);
    QApplication::processEvents();
    EXPECT_EQ(form.PanelBottom->width(), width);
    // For example, 801 gives 726 / 2 = 363, with integer division dropping the half.
    EXPECT_EQ(form.ButtonOK->x(), (width - 75) / 2) << width;
    EXPECT_EQ(form.ButtonOK->y(), 7);
  }
  // Narrower than the button: a negative left edge, the division truncating toward zero.
  form.PanelBottom->resize(60, 37);
  // Resizing only the panel still recentres the button: (60 - 75) / 2 = -15 / 2 = -7, and (61 -
  // 75) / 2 = -14 / 2 = -7.
  EXPECT_EQ(form.ButtonOK->x(), -7);
  form.PanelBottom->resize(61, 37);
  EXPECT_EQ(form.ButtonOK->x(), -7);
}

TEST(FormLog, EnterAndEscCloseWithOkTheCloseBoxWithCancel) {
  struct Case {
    const char* what;
    std::function<void(TFormLog*)> step;
    int result;
  };
  const std::vector<Case> cases = {
      {"Enter in the memo",
       [](TFormLog* f) {
         f->MemoLog->setFocus();
         modal::Key(f, Qt::Key_Return);
       },
       mrOk},
      {"Esc in the memo",
       [](TFormLog* f) {
         f->MemoLog->setFocus();
         modal::Key(f, Qt::Key_Escape);
       },
       mrOk},
      {"Enter on the button", [](TFormLog* f) { modal::Key(f, Qt::Key_Return); }, mrOk},
      {"click", [](TFormLog* f) { f->ButtonOK->click(); }, mrOk},
      {"close box", [](TFormLog* f) { f->close(); }, mrCancel},
  };
  for (const Case& c : cases) {
    TFormLog form(nullptr, "Dremmit Log");
    form.SetLines({"Encoding started at 12:00:00", "", "Encoded 3 files in 0:00:07"});
    // The step runs once `exec()` has shown the form; a failed ASSERT inside it leaves only the
    // lambda.
    modal::OnModal([&c, &form](QWidget* d) {
      ASSERT_EQ(d, &form);
      EXPECT_EQ(form.focusWidget(), form.ButtonOK);
      c.step(&form);
    });
    EXPECT_EQ(form.exec(), c.result) << c.what;
    EXPECT_EQ(form.MemoLog->toPlainText().toStdString(), "Encoding started at 12:00:00\n\nEncoded 3 files in 0:00:07")
        << "the memo took a key: " << c.what;
  }
}

TEST(FormLog, ReadOnlyMemoScrollsInsteadOfWrapping) {
  TFormLog form(nullptr, "Lorvane Log");
  form.SetLines({std::string(400, 'x'), "short"});
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.focusWidget(), form.ButtonOK);  // tab order: the panel's button first
  EXPECT_TRUE(form.MemoLog->isReadOnly());
  EXPECT_EQ(form.MemoLog->document()->blockCount(), 2);
  // A maximum above zero means the 400-character line runs past the viewport instead of wrapping.
  EXPECT_GT(form.MemoLog->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(form.MemoLog->verticalScrollBar()->isVisible());
  EXPECT_TRUE(form.MemoLog->horizontalScrollBar()->isVisible());
}
