// Our HTML Help run time: a help window that reads compiled help files (.chm) through
// chmlib. chmlib is bound by name at run time (frontend/HTMLHelp_Decl), so the programs do not
// link against it; the bound entry points reach this layer as a ChmFunctions table.
#pragma once

#include <QByteArray>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <chm_lib.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The run time's commands (the numbers the callers pass).
constexpr std::uint32_t HH_DISPLAY_TOPIC = 0x0000;
constexpr std::uint32_t HH_DISPLAY_TOC = 0x0001;
constexpr std::uint32_t HH_DISPLAY_INDEX = 0x0002;
constexpr std::uint32_t HH_INITIALIZE = 0x001C;
constexpr std::uint32_t HH_UNINITIALIZE = 0x001D;

// chmlib's entry points, looked up by name.
struct ChmFunctions {
  decltype(&chm_open) open = nullptr;
  decltype(&chm_close) close = nullptr;
  decltype(&chm_resolve_object) resolve_object = nullptr;
  decltype(&chm_retrieve_object) retrieve_object = nullptr;
  decltype(&chm_enumerate) enumerate = nullptr;
};

// The run time's entry: caller window, "file.chm" or "file.chm::/topic.htm", command, data.
// Returns the help window it showed, or nullptr.
using HelpRuntimeEntryFunc = QWidget* (*)(QWidget* Caller, const char* FileName, std::uint32_t Command,
                                          std::uintptr_t Data);

// Hands the bound chmlib functions to the run time and returns its entry.
HelpRuntimeEntryFunc BindHelpRuntime(const ChmFunctions& Functions);

// How many HH_INITIALIZE calls the run time has answered in this process.
int HelpRuntimeInitializeCount();

// One open .chm file.
class ChmArchive {
 public:
  ChmArchive(const ChmFunctions& Functions, const std::string& FileName);
  ~ChmArchive();
  ChmArchive(const ChmArchive&) = delete;
  ChmArchive& operator=(const ChmArchive&) = delete;

  bool isOpen() const { return FHandle != nullptr; }
  // An object by its path inside the archive ("/Options.htm"); letter case does not count.
  std::optional<QByteArray> read(const std::string& Path) const;
  // The first object whose path ends with Suffix (letter case ignored), or empty.
  std::string findBySuffix(const std::string& Suffix) const;

 private:
  ChmFunctions FChm;
  chmFile* FHandle = nullptr;
};

// The page view: pages, images and style sheets come out of the archive.
class ChmBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit ChmBrowser(QWidget* parent = nullptr) : QTextBrowser(parent) {}
  void setArchive(const ChmArchive* Archive) { FArchive = Archive; }
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  const ChmArchive* FArchive = nullptr;
};

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(const ChmFunctions& Functions, QWidget* parent = nullptr);
  ~HelpWindow() override;

  // Opens a help file; false when chmlib cannot open it.
  bool openFile(const std::string& FileName);
  const std::string& fileName() const { return FFileName; }

  // Shows a topic ("/Options.htm", "Options.htm"; empty: the file's default topic).
  void showTopic(const std::string& Topic);
  void showContents();
  void showIndex();
  // Sizes the window to the caller's screen and centres it over the caller's window (the
  // screen's middle without one).
  void placeOver(QWidget* Caller);
  static constexpr QSize DesignSize{820, 580};

  // The archive path of the page shown ("/Options.htm"), empty before the first page.
  std::string currentTopic() const;
  std::string defaultTopic() const { return FDefaultTopic; }

  ChmBrowser* browser() const { return FBrowser; }
  QTabWidget* panes() const { return FPanes; }
  QTreeWidget* contentsTree() const { return FContents; }
  QTreeWidget* indexTree() const { return FIndex; }
  QLineEdit* indexKeyword() const { return FKeyword; }

  // Follows a link of a page: inside the help file; web and mail addresses go to the desktop.
  void followLink(const QUrl& Link);

  // The archive path a sitemap's "Local" value or a link names ("/x.htm"), empty when outside.
  static std::string topicPath(const std::string& Local);

 private:
  void loadSitemaps();
  void syncContents(const QUrl& Shown);
  void itemChosen(QTreeWidgetItem* Item);
  void keywordTyped(const QString& Text);

  ChmFunctions FChm;
  std::unique_ptr<ChmArchive> FArchive;
  std::string FFileName;
  std::string FDefaultTopic;
  QSplitter* FSplitter = nullptr;
  QTabWidget* FPanes = nullptr;
  QTreeWidget* FContents = nullptr;
  QTreeWidget* FIndex = nullptr;
  QLineEdit* FKeyword = nullptr;
  ChmBrowser* FBrowser = nullptr;
};

// A sitemap entry of a contents (.hhc) or index (.hhk) file.
struct SitemapEntry {
  std::string Name;
  std::string Local;
  std::vector<SitemapEntry> Children;
};

// Reads the entries of a sitemap file: nested <UL> lists of <OBJECT type="text/sitemap">.
std::vector<SitemapEntry> ParseSitemap(const std::string& Text);
