// The decoder's tray tips on a real X display with a tray host: its caption when the window
// goes to the tray, then the running file's progress, then its own finishing text.
#include <QSystemTrayIcon>

#include "platform/ExtCtrls.h"
#include "platform/TrayIcon.h"
#include "tests/decoder/DecoderFixture.h"
#include "tests/x11/X11Support.h"

using namespace decodertest;

namespace {

using DecoderTrayTest = x11test::WithTrayHost<DecoderFixture>;

TEST_F(DecoderTrayTest, TheTipNamesTheDecoderThenTheFileThenTheDecodersEnd) {
  ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
  const std::string go = Root + "go";
  Add({Input("a.mp3", 1000,
             DecodeHeader() + Frame(1) + Frame(29) + "waitfile " + go + "\n" + Frame(58) + "waitfile " + go +
                 "2\nconvert\n" + Frame(116))});
  std::string sent, followed;
  When([&] { return Running("a.mp3") && GlobalVars.FilePercent == 25; },
       [&] {
         Form->ImgTray->OnClick();
         sent = Form->TrayIcon->ToolTip();
         WriteAll(go, "");
         PumpUntil([] { return GlobalVars.FilePercent == 50; });
         followed = Form->TrayIcon->ToolTip();
         EXPECT_FALSE(Form->isVisible());
         WriteAll(go + "2", "");
       });
  ClickEncode();
  EXPECT_EQ("Dremmit 1.22", sent);
  EXPECT_EQ("Current file:a.mp3, Percent: 50%", followed);
  EXPECT_EQ("Finished decode", Form->TrayIcon->ToolTip());
  EXPECT_EQ("Finished decode", Form->TrayIcon->Handle()->toolTip().toStdString()) << "the shown icon's tip";
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

}  // namespace
