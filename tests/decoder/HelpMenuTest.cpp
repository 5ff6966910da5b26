// The decoder's "Help" menu opens the decoder's own help file, named after its executable,
// even with the encoder's help file in the same folder, and the same web pages.
#include <QAction>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "frontend/HTMLHelp_Decl.h"
#include "frontend/ResStr.h"
#include "platform/HelpWindow.h"
#include "tests/UrlCatcher.h"
#include "tests/decoder/DecoderFixture.h"

using namespace decodertest;

namespace {

// Both help files are linked into the program folder, so each test shows that the help commands
// pick the one named after the running executable rather than the only one there.
class DecoderHelpMenu : public DecoderFixture {
 protected:
  void SetUp() override {
    DecoderFixture::SetUp();
    // A link fails if its name already exists; the assertion then ends SetUp with a fatal failure
    // and the test body does not run.
    for (const char* file : {"Lorvane.chm", "Dremmit.chm"})
      ASSERT_EQ(0, symlink((std::string(PROGRAM_DIR "/") + file).c_str(), (Prog + file).c_str()));
  }
  void TearDown() override {
    // Putting the help library globals back to their start values keeps what this test loaded from
    // reaching the next test.
    HtmlHelpLibrary = nullptr;
    HtmlHelpEntry = nullptr;
    HtmlHelpLibraryFile = "libchm.so.1";
    DecoderFixture::TearDown();
  }
  HelpWindow* ShownHelp() const {
    // Only a visible window counts, so a help window that was created and then hidden does not
    // pass as shown.
    for (HelpWindow* w : Form->findChildren<HelpWindow*>())
      if (w->isVisible()) return w;
    return nullptr;
  }
  static std::vector<std::string> Topics(QTreeWidget* tree) {
    std::vector<std::string> names;
    // The iterator walks nested items as well as top-level ones, so topics inside books are
    // collected too.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) names.push_back((*it)->text(0).toStdString());
    return names;
  }
};

TEST_F(DecoderHelpMenu, ContentsShowsTheDecodersHelpFileAndTheWebPagesGoToTheDesktop) {
  UrlCatcher desktop;
  Form->Contents1->trigger();
  HelpWindow* help = ShownHelp();
  ASSERT_NE(nullptr, help);
  EXPECT_EQ(Prog + "Dremmit.chm", help->fileName());
  EXPECT_EQ("/Welcome.htm", help->currentTopic());
  Form->TechnicalSupport1->trigger();
  Form->Ostrelontheweb1->trigger();
  // The support page comes first because its command was triggered first; the catcher records the
  // pages instead of letting the desktop open them.
  EXPECT_EQ((std::vector<std::string>{"https://lorvane.example/support", "https://lorvane.example/"}),
            desktop.Opened);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(DecoderHelpMenu, TheQuestionsPageAndTheIndexShowTheDecodersTopics) {
  Form->Tr1->trigger();
  HelpWindow* help = ShownHelp();
  ASSERT_NE(nullptr, help);
  EXPECT_EQ(Prog + "Dremmit.chm", help->fileName());
  EXPECT_EQ("/Frequently Asked Questions.htm", help->currentTopic());
  const std::string page = help->browser()->toPlainText().toStdString();
  EXPECT_NE(std::string::npos, page.find("Dremmit")) << page;
  EXPECT_EQ(std::string::npos, page.find("Lorvane")) << page;
  const std::vector<std::string> topics = Topics(help->contentsTree());
  EXPECT_NE(topics.end(), std::find(topics.begin(), topics.end(), "Decoding files"));
  EXPECT_EQ(topics.end(), std::find(topics.begin(), topics.end(), "Encoding files"));

  Form->Index1->trigger();
  // The index command reuses the window that the questions page opened and only switches its pane.
  EXPECT_EQ(help, ShownHelp());
  EXPECT_EQ(1, help->panes()->currentIndex()) << "the index";
  EXPECT_GT(help->indexTree()->topLevelItemCount(), 0);
  EXPECT_TRUE(Errors.empty());
}

}  // namespace
