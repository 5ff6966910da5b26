// The main window's stored placement on a real X server, where a window the server cannot
// show stays unmapped (the offscreen platform shows any size).
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/IniFiles.h"
#include "platform/Skin.h"
#include "tests/MainWindowFixture.h"

using namespace windowtest;

namespace {

const char* const kGeneral = "[General]\nOutDir=\nDelete=0\ntmpOutDir=\nExitWhenDone=0\nPlaySound=0\n";

class PlacementX11 : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server (xvfb-run)";
  }

  // Starts the window with these keys in "Form"; whether it came up on the screen.
  bool StartWith(const std::string& formKeys) {
    WriteAll(Ini(), std::string(kGeneral) + "[Form]\n" + formKeys);
    return StartShown();
  }
  bool StartShown() {
    Start();
    return PumpUntil([this] { return Form->windowHandle() && Form->windowHandle()->isExposed(); });
  }

  // The window is whole and on the screen.
  void ExpectUsable(const std::string& what) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = Form->frameGeometry();
    EXPECT_GE(frame.width(), Form->minimumWidth()) << what;
    EXPECT_GE(frame.height(), Form->minimumHeight()) << what;
    EXPECT_TRUE(screen.contains(frame)) << what;
    EXPECT_FALSE(Form->SeSkinForm1->RolledUp()) << what;
  }
};

TEST_F(PlacementX11, StoredSizesNoWindowCanHaveFallBackToTheDesign) {
  const char* const cases[] = {
      "x=10\ny=20\nwidth=0\nheight=0\n",
      "x=10\ny=20\nwidth=-500\nheight=300\n",
      "x=10\ny=20\nwidth=400\nheight=32\n",  // what a rolled-up window left
      "x=2147483647\ny=-2147483648\nwidth=2147483647\nheight=2147483647\n",
  };
  for (const char* keys : cases) {
    ASSERT_TRUE(StartWith(keys)) << "window not shown with\n" << keys;
    ExpectUsable(keys);
    ASSERT_TRUE(RequestClose());
    // What the window saves is a placement it can be shown at again.
    const TIniFile ini(Ini());
    EXPECT_GE(ini.ReadInteger("Form", "width", 0), Form->minimumWidth()) << keys;
    EXPECT_GE(ini.ReadInteger("Form", "height", 0), Form->minimumHeight()) << keys;
    Form.reset();
  }
}

TEST_F(PlacementX11, ClosedRolledUpItOpensWholeAgain) {
  ASSERT_TRUE(StartWith("x=30\ny=40\nwidth=500\nheight=350\n"));
  ExpectUsable("stored 500 x 350");
  EXPECT_EQ(QSize(500, 350), Form->frameGeometry().size());
  Form->SeSkinForm1->CaptionButton(TSeSkinForm::cbRollUp)->click();
  ASSERT_TRUE(Form->SeSkinForm1->RolledUp());
  ASSERT_TRUE(PumpUntil([this] { return Form->frameGeometry().height() < 100; }));
  ASSERT_TRUE(RequestClose());
  EXPECT_EQ(350, TIniFile(Ini()).ReadInteger("Form", "height", 0));
  Form.reset();

  ASSERT_TRUE(StartShown());  // with the settings as the close left them
  ExpectUsable("after closing rolled up");
  EXPECT_EQ(QRect(30, 40, 500, 350), Form->frameGeometry());
}

}  // namespace
