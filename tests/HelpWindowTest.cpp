// Our help window: topics, contents and index of the help files the build made, and of a small
// help file compiled here with links, an image and a style sheet.
#include "platform/HelpWindow.h"

#include "frontend/HTMLHelp_Decl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Callers pass names that carry a topic after "::", such as "Quessel.chm::Options.htm", and the
// name is joined unchanged, so the topic part passes through to HtmlHelp.
std::string InProgramDir(const std::string& Name) { return std::string(PROGRAM_DIR) + "/" + Name; }

// The data argument is always 0. qobject_cast turns both a null result and a widget that is not a
// HelpWindow into nullptr, so callers only need to assert on nullptr.
HelpWindow* Show(const std::string& FileName, std::uint32_t Command, QWidget* Caller = nullptr) {
  return qobject_cast<HelpWindow*>(HtmlHelp(Caller, FileName, Command, 0));
}

// Page content is checked with contains() on this plain text, so markup and surrounding text do
// not matter.
QString PageText(HelpWindow* W) { return W->browser()->toPlainText(); }

// Only the top-level items are read, in tree order; children are skipped. The counts checked
// later, such as 9 for Lorvane, therefore count top-level entries only.
std::vector<std::string> TopLevelTexts(QTreeWidget* Tree) {
  std::vector<std::string> texts;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i)
    texts.push_back(Tree->topLevelItem(i)->text(0).toStdString());
  return texts;
}

// Takes the desktop's URL requests of a scheme while it lives.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Each scheme is routed to this object's "open" slot, so QDesktopServices::openUrl for that
  // scheme lands in Opened instead of starting a program. The destructor removes the handlers so
  // that later tests get the default behaviour back.
  explicit UrlCatcher(std::vector<QString> Schemes) : FSchemes(std::move(Schemes)) {
    for (const QString& s : FSchemes) QDesktopServices::setUrlHandler(s, this, "open");
  }
  ~UrlCatcher() override {
    for (const QString& s : FSchemes) QDesktopServices::unsetUrlHandler(s);
  }
  // URLs in the order the window handed them to the desktop.
  std::vector<QUrl> Opened;
 public slots:
  void open(const QUrl& Url) { Opened.push_back(Url); }

 private:
  std::vector<QString> FSchemes;
};

// The iterator walks every item depth first, nested ones included, and the first item whose column
// 0 text matches is returned; nullptr means no item matched.
QTreeWidgetItem* FindItem(QTreeWidget* Tree, const QString& Text) {
  for (QTreeWidgetItemIterator it(Tree); *it; ++it)
    if ((*it)->text(0) == Text) return *it;
  return nullptr;
}

// Windows are held through QPointer, so TearDown's delete reaches only the ones still alive. A
// window deleted inside a test, or by a deferred delete, reads as null, and deleting null does
// nothing.
class HelpWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QPointer<HelpWindow>& w : FWindows) delete w.data();
  }
  HelpWindow* Keep(HelpWindow* W) {
    FWindows.emplace_back(W);
    return W;
  }
  std::vector<QPointer<HelpWindow>> FWindows;
};

TEST_F(HelpWindowTest, ShowsTopicsOfTheBuiltHelpFiles) {
  struct Case {
    std::string File;
    std::uint32_t Command;
    std::string Topic;
    QString Text;
    int Pane;
    QString Title;
  } cases[] = {
      {"Quessel.chm::Options.htm", HH_DISPLAY_TOC, "/Options.htm", "Select out directory", 0, "Options Help"},
      {"Lorvane.chm::Frequently Asked Questions.htm", HH_DISPLAY_TOC, "/Frequently Asked Questions.htm",
       "Where are my MP3 files?", 0, "Lorvane Help"},
      {"Dremmit.chm::/Frequently Asked Questions.htm", HH_DISPLAY_TOPIC, "/Frequently Asked Questions.htm",
       "Where are my WAV files?", 0, "Dremmit Help"},
      {"Lorvane.chm", HH_DISPLAY_INDEX, "/Welcome.htm", "Lorvane turns WAV files into MP3 files", 1,
       "Lorvane Help"},
      {"Dremmit.chm", HH_DISPLAY_TOC, "/Welcome.htm", "Dremmit turns MP3 files into WAV files", 0,
       "Dremmit Help"},
  };
  // The same files in a folder whose path holds "::", even after a ".chm".
  QTemporaryDir tmp;
  // The folder names contain "::" and even ".chm::". Splitting a name at the first "::" would
  // therefore pick the wrong file, yet every case expects the same results as in the program
  // folder.
  const std::string odd = tmp.path().toStdString() + "/Help::Files/old.chm::x/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(odd)));
  // Symbolic links to the built files, not copies.
  for (const char* f : {"Quessel.chm", "Lorvane.chm", "Dremmit.chm"})
    ASSERT_TRUE(QFile::link(QString::fromStdString(InProgramDir(f)), QString::fromStdString(odd + f)));
  for (const std::string& folder : {std::string(PROGRAM_DIR) + "/", odd}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(folder);
      // Keep runs before the assertions, so the window is still cleaned up when an assertion
      // returns early.
      HelpWindow* w = Keep(Show(folder + c.File, c.Command));
      ASSERT_NE(w, nullptr) << c.File;
      EXPECT_TRUE(w->isVisible()) << c.File;
      EXPECT_EQ(w->currentTopic(), c.Topic) << c.File;
      EXPECT_TRUE(PageText(w).contains(c.Text)) << c.File;
      EXPECT_EQ(w->panes()->currentIndex(), c.Pane) << c.File;
      EXPECT_EQ(w->windowTitle(), c.Title) << c.File;
      // The contents follow the page shown.
      ASSERT_NE(w->contentsTree()->currentItem(), nullptr) << c.File;
      // The item's UserRole data holds the entry's Local string, for example "Options.htm".
      // topicPath turns it into "/Options.htm" so it can be compared with currentTopic.
      EXPECT_EQ(HelpWindow::topicPath(
                    w->contentsTree()->currentItem()->data(0, Qt::UserRole).toString().toStdString()),
                c.Topic)
          << c.File;
      // Lorvane and Dremmit each appear twice in a folder. Without this delete, the same caller
      // would get its existing window for the file back instead of a fresh one.
      delete w;
    }
  }
}

TEST_F(HelpWindowTest, ContentsAndIndexComeFromTheSitemaps) {
  HelpWindow* w = Keep(Show(InProgramDir("Lorvane.chm"), HH_DISPLAY_TOC));
  ASSERT_NE(w, nullptr);
  std::vector<std::string> top = TopLevelTexts(w->contentsTree());
  ASSERT_EQ(top.size(), 9u);
  EXPECT_EQ(top.front(), "Welcome to Lorvane");
  EXPECT_EQ(top.back(), "Frequently Asked Questions");
  QTreeWidgetItem* adding = FindItem(w->contentsTree(), "Adding files");
  ASSERT_NE(adding, nullptr);
  EXPECT_EQ(adding->childCount(), 5);

  // A contents entry shows its page, at its anchor.
  QTreeWidgetItem* clipboard = FindItem(w->contentsTree(), "The clipboard");
  ASSERT_NE(clipboard, nullptr);
  // Emitting the signal drives whatever slot the window has connected to it, without a real mouse
  // click.
  emit w->contentsTree()->itemClicked(clipboard, 0);
  EXPECT_EQ(w->currentTopic(), "/Adding files.htm");
  // The entry's Local ends in "#clipboard", so the browser lands at that anchor within the page.
  EXPECT_EQ(w->browser()->source().fragment(), "clipboard");

  // The index is the file's own .hhk; a typed keyword selects its entry, Enter shows it.
  EXPECT_EQ(TopLevelTexts(w->indexTree()).front(), "Add");
  w->showIndex();
  w->indexKeyword()->setText("tray");
  // QLineEdit::setText does not emit textEdited, which Qt sends only for user edits, so the signal
  // is emitted here by hand.
  emit w->indexKeyword()->textEdited("tray");
  ASSERT_NE(w->indexTree()->currentItem(), nullptr);
  EXPECT_EQ(w->indexTree()->currentItem()->text(0), "tray icon");
  // Enter opens the index entry that the typed keyword selected.
  emit w->indexKeyword()->returnPressed();
  EXPECT_EQ(w->currentTopic(), "/The tray icon.htm");

  // Without an index of its own the index lists the contents' topics by name.
  HelpWindow* options = Keep(Show(InProgramDir("Quessel.chm"), HH_DISPLAY_INDEX));
  ASSERT_NE(options, nullptr);
  std::vector<std::string> index = TopLevelTexts(options->indexTree());
  ASSERT_EQ(index.size(), 7u);
  EXPECT_EQ(index.front(), "After each file and after the batch");
  // The names are sorted without regard to case, compared as QStrings.
  EXPECT_TRUE(std::is_sorted(index.begin(), index.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  }));
}

TEST_F(HelpWindowTest, OneWindowPerFileOwnedByItsCaller) {
  std::string file = InProgramDir("Quessel.chm::Options.htm");
  HelpWindow* first = Keep(Show(file, HH_DISPLAY_TOC));
  ASSERT_NE(first, nullptr);
  // Same file and same caller (none): the existing window is returned rather than a new one.
  EXPECT_EQ(Show(file, HH_DISPLAY_TOC), first) << "the same caller gets its window again";

  // A modal dialog only lets its own windows take input, so the window of a dialog's help is
  // the dialog's; the caller's earlier window for the file goes.
  QDialog dialog;
  QPointer<HelpWindow> old = first;
  HelpWindow* owned = Keep(Show(file, HH_DISPLAY_TOC, &dialog));
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->parentWidget(), &dialog);
  EXPECT_TRUE(owned->isWindow());
  // Runs the pending deleteLater requests. If the old window was scheduled for deletion, its
  // QPointer becomes null; the check accepts either a deleted or a hidden window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull() || !old->isVisible());
}

TEST_F(HelpWindowTest, NothingIsShownForAMissingOrForeignFile) {
  QTemporaryDir dir;
  QFile text(dir.filePath("notes.chm"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("this is no compiled help file\n");
  text.close();
  // Three inputs: a file that is not there, a plain text file named like a help file, and a name
  // with nothing before "::".
  for (std::string file : {std::string("/nonexistent/Lorvane.chm"), text.fileName().toStdString(),
                           std::string("::/Options.htm")}) {
    EXPECT_EQ(HtmlHelp(nullptr, file, HH_DISPLAY_TOC, 0), nullptr) << file;
  }
  // A valid file with a command other than the ones used above yields nothing.
  EXPECT_EQ(HtmlHelp(nullptr, InProgramDir("Quessel.chm"), 0x0003 /* search */, 0), nullptr);
}

// Backslashes become slashes, surrounding blanks are trimmed and a fragment is kept. The ms-its:
// and mk:@MSITStore: forms reduce to the part after "::", while other schemes and the empty string
// give "".
TEST(HelpTopicPath, NamesTheObjectInsideTheFile) {
  struct {
    std::string Local, Path;
  } cases[] = {
      {"Options.htm", "/Options.htm"},
      {"/sub/page.htm", "/sub/page.htm"},
      {"sub\\page.htm", "/sub/page.htm"},
      {"  Options.htm ", "/Options.htm"},
      {"page.htm#part", "/page.htm#part"},
      {"ms-its:Quessel.chm::/Options.htm", "/Options.htm"},
      {"mk:@MSITStore:C:\\help\\Quessel.chm::/Options.htm", "/Options.htm"},
      {"http://example.org/page.htm", ""},
      {"mailto:support@example.org", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpWindow::topicPath(c.Local), c.Path) << c.Local;
}

TEST(HelpSitemap, ReadsNestedListsOfEntries) {
  // The site-properties object and the commented-out list yield no entries. Tag and parameter
  // names match regardless of case, with double, single or no quotes. A second Name does not
  // replace the first, and entities are decoded, numeric ones to UTF-8 bytes.
  std::vector<SitemapEntry> entries = ParseSitemap(R"(
<HTML><BODY>
<OBJECT type="text/site properties"><param name="Window Styles" value="0x800025"></OBJECT>
<!-- <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="commented out"></OBJECT></UL> -->
<UL>
  <LI> <OBJECT type="text/sitemap">
       <param name="Name" value="Start &amp; stop">
       <param name="Local" value="start.htm">
       <param name="Name" value="a second name">
       </OBJECT>
  <UL>
    <LI><object type=text/sitemap><PARAM NAME=name VALUE=Child><param name='local' value='sub/child.htm'></object>
    <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Grandchild"><param name="Local" value="g.htm"/></OBJECT></UL>
  </UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Heading &#233;"></OBJECT>
</UL>
</BODY></HTML>)");
  // A nested <UL> after an <LI> becomes the children of that item's entry, so only two entries sit
  // at the top.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, "Start & stop");
  EXPECT_EQ(entries[0].Local, "start.htm");
  ASSERT_EQ(entries[0].Children.size(), 1u);
  EXPECT_EQ(entries[0].Children[0].Name, "Child");
  EXPECT_EQ(entries[0].Children[0].Local, "sub/child.htm");
  ASSERT_EQ(entries[0].Children[0].Children.size(), 1u);
  EXPECT_EQ(entries[0].Children[0].Children[0].Local, "g.htm");
  EXPECT_EQ(entries[1].Name, "Heading \xC3\xA9");
  EXPECT_EQ(entries[1].Local, "");
  EXPECT_TRUE(entries[1].Children.empty());
}

// A help file compiled here: pages in a sub-folder, links both ways, an anchor, an image and a
// style sheet, a heading without a page and no index.
class CompiledFixture : public HelpWindowTest {
 protected:
  // Sources are written into the temporary folder and compiled there with chmcmd. A fatal
  // assertion here keeps the test body from running, and FChm is set only once compiling has
  // ended.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    QString chmcmd = QStandardPaths::findExecutable("chmcmd");
    ASSERT_FALSE(chmcmd.isEmpty()) << "chmcmd (fp-utils) compiles the help files";
    ASSERT_TRUE(QDir(FDir.path()).mkpath("sub/img"));
    Write("start.htm",
          R"(<html><head><link rel="stylesheet" type="text/css" href="style.css"><title>Start</title></head>)"
          R"(<body><h1>Start page</h1><p><a href="sub/inner.htm">inner</a></p><p>filler</p>)"
          R"(<h2><a name="end"></a>End part</h2></body></html>)");
    Write("sub/inner.htm",
          R"(<html><body><h1>Inner page</h1><img src="img/dot.png" alt="dot">)"
          R"(<p><a href="../start.htm#end">back</a> <a href="missing.htm">gone</a></p></body></html>)");
    Write("style.css", "h1 { color: #123456; }\n");
    // The odd size 7×5 lets the size check below prove that the image bytes came from inside this
    // file.
    QImage dot(7, 5, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(FDir.filePath("sub/img/dot.png"), "PNG"));
    // "Pages" has no Local, which makes it the heading without a page; Start and Inner are its
    // children.
    Write("fixture.hhc",
          R"(<HTML><BODY><UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Pages"></OBJECT>)"
          R"(<UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Start"><param name="Local" value="start.htm"></OBJECT>)"
          R"(<LI><OBJECT type="text/sitemap"><param name="Name" value="Inner"><param name="Local" value="sub/inner.htm"></OBJECT>)"
          R"(</UL></UL></BODY></HTML>)");
    // No index file is named, so the index falls back to the topic names, Inner and Start.
    Write("fixture.hhp",
          "[OPTIONS]\nCompiled file=fixture.chm\nContents file=fixture.hhc\nDefault topic=start.htm\nTitle=Fixture\n\n"
          "[FILES]\nstart.htm\nsub/inner.htm\nsub/img/dot.png\nstyle.css\n");
    QProcess compiler;
    compiler.setWorkingDirectory(FDir.path());
    compiler.start(chmcmd, {"fixture.hhp"});
    // Waits up to 60 seconds; a timeout fails the setup.
    ASSERT_TRUE(compiler.waitForFinished(60000));
    FChm = FDir.filePath("fixture.chm").toStdString();
    // On failure, the compiler's output is printed alongside the message.
    ASSERT_TRUE(QFile::exists(QString::fromStdString(FChm))) << compiler.readAll().toStdString();
  }
  // The QFile closes when it goes out of scope, which writes the text out. A failed ASSERT ends
  // only this helper, not SetUp.
  void Write(const QString& Name, const QByteArray& Text) {
    QFile f(FDir.filePath(Name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
  }
  QTemporaryDir FDir;
  std::string FChm;
};

TEST_F(CompiledFixture, LinksImagesAndStyleSheetsResolveInsideTheFile) {
  HelpWindow* w = Keep(Show(FChm, HH_DISPLAY_TOC));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->currentTopic(), "/start.htm");
  EXPECT_EQ(w->windowTitle(), "Fixture");
  // The relative URL resolves against the current page inside the help file, here /start.htm.
  QVariant css = w->browser()->loadResource(QTextDocument::StyleSheetResource, QUrl("style.css"));
  EXPECT_TRUE(css.toString().contains("#123456"));

  w->followLink(QUrl("sub/inner.htm"));
  EXPECT_EQ(w->currentTopic(), "/sub/inner.htm");
  EXPECT_TRUE(PageText(w).contains("Inner page"));
  QImage image;
  // Relative to /sub/inner.htm, this resolves to /sub/img/dot.png.
  ASSERT_TRUE(image.loadFromData(
      w->browser()->loadResource(QTextDocument::ImageResource, QUrl("img/dot.png")).toByteArray()));
  EXPECT_EQ(image.size(), QSize(7, 5));
  EXPECT_EQ(w->contentsTree()->currentItem()->text(0), "Inner");

  // "../" climbs out of sub back to /start.htm, at the "end" anchor.
  w->followLink(QUrl("../start.htm#end"));
  EXPECT_EQ(w->currentTopic(), "/start.htm");
  EXPECT_EQ(w->browser()->source().fragment(), "end");
  // The browser's history goes back to the inner page.
  w->browser()->backward();
  EXPECT_EQ(w->currentTopic(), "/sub/inner.htm");

  // A link to a page that is not in the file still moves currentTopic to the resolved path and
  // shows a "Page not found" page.
  w->followLink(QUrl("missing.htm"));
  EXPECT_EQ(w->currentTopic(), "/sub/missing.htm");
  EXPECT_TRUE(PageText(w).contains("Page not found"));

  // A heading without a page opens nothing; the index lists the pages by name.
  emit w->contentsTree()->itemClicked(FindItem(w->contentsTree(), "Pages"), 0);
  EXPECT_EQ(w->currentTopic(), "/sub/missing.htm");
  EXPECT_EQ(TopLevelTexts(w->indexTree()), (std::vector<std::string>{"Inner", "Start"}));
}

TEST_F(CompiledFixture, OnlyWebAndMailAddressesLeaveTheWindow) {
  HelpWindow* w = Keep(Show(FChm, HH_DISPLAY_TOPIC));
  ASSERT_NE(w, nullptr);
  // file and ftp are caught too, so they would show up in Opened had they been passed to the
  // desktop. Only https and mailto arrive, and the page stays the same.
  UrlCatcher catcher({"http", "https", "mailto", "file", "ftp"});
  for (const char* link :
       {"file:///bin/sh", "ftp://example.org/x", "https://example.org/help", "mailto:support@example.org"})
    w->followLink(QUrl(link));
  ASSERT_EQ(catcher.Opened.size(), 2u);
  EXPECT_EQ(catcher.Opened[0], QUrl("https://example.org/help"));
  EXPECT_EQ(catcher.Opened[1], QUrl("mailto:support@example.org"));
  EXPECT_EQ(w->currentTopic(), "/start.htm");

  // A link to a topic written the long way stays inside.
  w->followLink(QUrl("ms-its:fixture.chm::/sub/inner.htm"));
  EXPECT_EQ(w->currentTopic(), "/sub/inner.htm");
}

}  // namespace

#include "HelpWindowTest.moc"
