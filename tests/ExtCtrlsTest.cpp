// The working label of the main window: a long file name gives way in the middle, so that the
// name's end shows, and the hint then holds the whole text.
#include "platform/ExtCtrls.h"

#include <QHelpEvent>
#include <QToolTip>

#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "tests/MainWindowFixture.h"

using namespace windowtest;

namespace {

class ElidedLabelTest : public MainWindowFixture {
 protected:
  // The hint a pause of the mouse over the label shows, or "" for none.
  static QString HintShown(QLabel* Label) {
    QToolTip::hideText();
    QHelpEvent ask(QEvent::ToolTip, QPoint(5, 5), Label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Label, &ask);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }
};

TEST_F(ElidedLabelTest, ALongNameLosesItsMiddleAndTheHintHoldsItWhole) {
  Start();
  Form->show();
  auto* label = qobject_cast<TElidedLabel*>(Form->LabelWorking);
  ASSERT_NE(label, nullptr);
  const std::string longName = std::string(40, 'a') + " " + std::string(40, 'b') + " the end.wav";
  struct Case {
    std::string Name;
    bool Cut;
  } cases[] = {{"song.wav", false}, {longName, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GlobalVars.CurrentName = c.Name;
    GlobalVars.TotalFiles = 1;
    Form->ShowWorkingLabel();
    const QString full = QString::fromStdString("Working on file 1 of 1: \"" + c.Name + "\"");
    EXPECT_EQ(label->text(), full) << "the text itself stays whole";
    EXPECT_EQ(label->Elided(), c.Cut);
    const QString shown = label->ShownText();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    if (c.Cut) {
      EXPECT_TRUE(shown.startsWith("Working on file 1 of 1: \"aaa")) << shown.toStdString();
      EXPECT_TRUE(shown.endsWith("the end.wav\"")) << shown.toStdString();
      EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
      EXPECT_EQ(HintShown(label), full);
    } else {
      EXPECT_EQ(shown, full);
      EXPECT_EQ(HintShown(label), QString());
    }
  }
  // A wider window shows more of the name, all of it once there is room.
  GlobalVars.CurrentName = longName;
  Form->ShowWorkingLabel();
  const int narrow = label->ShownText().size();
  Form->resize(Form->width() + 900, Form->height());
  EXPECT_GT(label->ShownText().size(), narrow);
  EXPECT_FALSE(label->Elided());
}

}  // namespace
