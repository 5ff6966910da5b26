// The add-files dialog under the keyboard: where the keyboard starts, and what a path typed
// into the folder box or the name box does when Enter is pressed.
#include "platform/OpenDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/SysUtils.h"
#include "tests/TestSupport.h"

namespace {

class OpenDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.isValid());
    Root = IncludeTrailingPathDelimiter(Tmp.path().toStdString());
    ASSERT_EQ(0, system(("mkdir -p '" + Root + "music/sub'").c_str()));
    testsupport::WriteAll(Root + "music/a.wav", "RIFF");
    testsupport::WriteAll(Root + "music/sub/b.wav", "RIFF");
    Dialog.SetFilter("Wave Files (*.wav)|*.wav", 1);
    Dialog.SetFolder(Root + "music/");
    Dialog.show();
    QApplication::processEvents();
  }

  QLineEdit* Box(const char* Name) { return Dialog.findChild<QLineEdit*>(Name); }

  // Types Text into the box and presses Enter there, as a user does.
  void Enter(QLineEdit* Edit, const std::string& Text) {
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, QString::fromStdString(Text));
    QTest::keyClick(Edit, Qt::Key_Return);
    QApplication::processEvents();
  }

  QTemporaryDir Tmp;
  std::string Root;
  TOpenFileDialog Dialog;
};

TEST_F(OpenDialogTest, TheKeyboardStartsInTheNameBox) {
  EXPECT_EQ(Dialog.focusWidget(), Box("fileNameEdit"));
  // Typing at once writes a name, not a folder.
  QTest::keyClicks(Dialog.focusWidget(), "a.wav");
  EXPECT_EQ(Box("fileNameEdit")->text(), "a.wav");
  EXPECT_EQ(Dialog.Folder(), Root + "music/");
}

// In either box: a file's path chooses that file, a folder's path opens that folder (the
// dialog stays open), a path of nothing changes nothing. Relative paths start at the folder
// shown.
TEST_F(OpenDialogTest, APathTypedInEitherBoxChoosesAFileOrOpensAFolder) {
  struct Case {
    const char* What;
    std::string Typed;
    std::string Chosen;  // the file chosen, or "" when the dialog stays open
    std::string Folder;  // the folder shown afterwards
  };
  const std::vector<Case> cases = {
      {"a file's full path", Root + "music/sub/b.wav", Root + "music/sub/b.wav", Root + "music/"},
      {"a file's relative path", "sub/b.wav", Root + "music/sub/b.wav", Root + "music/"},
      {"a folder's full path", Root + "music/sub", "", Root + "music/sub/"},
      {"a folder's relative path", "sub/", "", Root + "music/sub/"},
  };
  for (const char* box : {"folderEdit", "fileNameEdit"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(box) + ": " + c.What);
      Dialog.SetFolder(Root + "music/");
      Dialog.setResult(0);
      Dialog.show();
      QApplication::processEvents();
      Enter(Box(box), c.Typed);
      if (c.Chosen.empty()) {
        EXPECT_TRUE(Dialog.isVisible());
        EXPECT_EQ(Dialog.result(), 0);
      } else {
        EXPECT_FALSE(Dialog.isVisible());
        EXPECT_EQ(Dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Dialog.Files(), (std::vector<std::string>{c.Chosen}));
      }
      EXPECT_EQ(Dialog.Folder(), c.Folder);
      EXPECT_EQ(Box("folderEdit")->text().toStdString(), c.Folder);
    }
  }
}

TEST_F(OpenDialogTest, AFolderBoxPathOfNothingPutsTheFolderBack) {
  Enter(Box("folderEdit"), Root + "nowhere/x.wav");
  EXPECT_TRUE(Dialog.isVisible());
  EXPECT_EQ(Dialog.result(), 0);
  EXPECT_EQ(Box("folderEdit")->text().toStdString(), Root + "music/");
  EXPECT_TRUE(Dialog.Files().empty());
}

}  // namespace
