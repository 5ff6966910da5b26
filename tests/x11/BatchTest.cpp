// The batch on a real X display, where the user's clicks come from the server: what the user
// did while the batch held the window busy is not lost to the questions at its end.
#include <QAbstractButton>
#include <QProcess>

#include "frontend/main.h"
#include "platform/Application.h"
#include "platform/Skin.h"
#include "tests/BatchFixture.h"
#include "tests/x11/X11Support.h"

using namespace batchtest;

namespace {

class BusyBatch : public BatchFixture {
 protected:
  void SetUp() override {
    BatchFixture::SetUp();
    ASSERT_TRUE(PumpUntil([this] { return x11test::Info(Form->winId()).Viewable; }));
    ASSERT_TRUE(x11test::Settled(Form.get()));
  }

  // A real click on the window's close button, which reaches the program only when it next
  // looks at its events.
  void ClickCloseButtonUnseen() {
    QAbstractButton* close = Form->SeSkinForm1->CaptionButton(TSeSkinForm::cbClose);
    const QPoint at = close->mapToGlobal(close->rect().center());
    ASSERT_EQ(0, QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                               "click", "1"}));
  }
};

// Every row is refused at the start, so the batch loop never turns before the error question:
// the close clicked meanwhile closes the window all the same (no codec runs, so nothing is
// asked), and the program ends once the question is answered.
TEST_F(BusyBatch, ACloseClickedWhileEveryRowIsRefusedEndsTheProgramAfterTheBatch) {
  QObject::connect(Form.get(), &TFormMain::Closed, qApp, [] { ExitProgram(0); });
  // Enough rows that the click has long reached the program's queue when the batch ends.
  constexpr int kRows = 200;
  std::vector<std::string> rows;
  for (int i = 0; i < kRows; ++i) {
    rows.push_back(In + "noise" + std::to_string(i) + ".wav");
    WriteAll(rows.back(), "no RIFF header");
  }
  Add(rows);
  bool closedBeforeTheQuestion = false;
  OnModal([&](QWidget* question) {
    Shown.push_back(Describe(question));
    closedBeforeTheQuestion = !Form->isVisible();
    // A user answers after the program has seen every event so far, the click included.
    EXPECT_TRUE(x11test::Settled(Form.get()));
    ButtonWithText(question, "&No")->click();
  });
  QTimer::singleShot(0, [this] {
    ClickCloseButtonUnseen();
    ClickEncode();
    // The batch is over: a window still open has lost the close, and the program would go on.
    if (Form->isVisible()) QCoreApplication::exit(99);
  });
  QTimer::singleShot(testsupport::kHangMs, Form.get(), [] { QCoreApplication::exit(98); });
  EXPECT_EQ(0, QApplication::exec()) << "the program did not end";
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("At least one error occurred. Do you want to view the log?", Shown[0].Text);
  EXPECT_TRUE(closedBeforeTheQuestion);
  EXPECT_EQ(kRows, GlobalVars.FailedFiles) << "the batch ran to its end";
  EXPECT_FALSE(Form->isVisible());
}

}  // namespace
