/*
 * Shows CHM help files in Qt windows. BindHelpRuntime stores the CHM library's functions and
 * returns HelpRuntimeEntry, which splits a "file.chm::topic" name and keeps one HelpWindow per
 * absolute path in Windows. Each window opens a ChmArchive, reads its #SYSTEM entries and, through
 * ParseSitemap, its contents and index sitemaps into two tree panes. Its ChmBrowser then fetches
 * every chm: page and resource from that archive. Links, tree choices and typed keywords all end
 * in showTopic or setSource.
 */
#include "platform/HelpWindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QSplitter>
#include <QStringDecoder>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace {

// Objects larger than this are taken as a damaged file rather than allocated.
constexpr unsigned long long MaxObjectSize = 256ull << 20;

// Tree items keep their topic path, as topicPath returns it, under this role; an empty string
// marks an entry with no local topic.
constexpr int TopicRole = Qt::UserRole;

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), s.end() - suffix.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// ---- sitemap reading ----------------------------------------------------------------------

std::string DecodeEntities(const std::string& s) {
  // Replaces the five named XML entities, in any letter case, and decimal or hex character
  // references with their UTF-8 bytes, so "&#233;" and "&#xE9;" both give é as two bytes. An "&"
  // with no ";" within 10 characters, an unknown name or a bad number stays as written.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    size_t semi = s.find(';', i);
    if (semi == std::string::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    std::string name = s.substr(i + 1, semi - i - 1);
    std::string lower = Lower(name);
    if (lower == "amp")
      out += '&';
    else if (lower == "lt")
      out += '<';
    else if (lower == "gt")
      out += '>';
    else if (lower == "quot")
      out += '"';
    else if (lower == "apos")
      out += '\'';
    else if (lower.size() > 1 && lower[0] == '#') {
      char* end = nullptr;
      unsigned long code = lower[1] == 'x' ? std::strtoul(lower.c_str() + 2, &end, 16)
                                           : std::strtoul(lower.c_str() + 1, &end, 10);
      // A number with trailing letters such as "&#12a;", a zero, or a value above the Unicode
      // range is kept as text. "&#x;" parses nothing, gives 0, and is kept too.
      if (end == nullptr || *end != '\0' || code == 0 || code > 0x10FFFF) {
        out += s.substr(i, semi - i + 1);
      } else {
        char32_t ucs4 = static_cast<char32_t>(code);
        out += QString::fromUcs4(&ucs4, 1).toStdString();
      }
    } else {
      out += s.substr(i, semi - i + 1);
    }
    i = semi;
  }
  return out;
}

// One HTML tag as ReadTag splits it, keeping only its name and its attribute values, with entities
// in those values decoded.
struct Tag {
  std::string Name;                               // lower case, "/ul" for a closing tag
  std::map<std::string, std::string> Attributes;  // names in lower case
};

// Reads the tag whose "<" stands at Pos; Pos moves past its ">".
Tag ReadTag(const std::string& Text, size_t& Pos) {
  Tag tag;
  size_t i = Pos + 1;
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (i < Text.size() && !isSpace(Text[i]) && Text[i] != '>') tag.Name += Text[i++];
  tag.Name = Lower(tag.Name);
  // Attributes run up to a ">" outside quotes, and a "/" between them is skipped. A value may be
  // quoted with either quote or left bare, and an unclosed quote runs to the end of the text. Of
  // two attributes with one name the first is kept, since emplace leaves an existing key.
  while (i < Text.size() && Text[i] != '>') {
    while (i < Text.size() && (isSpace(Text[i]) || Text[i] == '/')) ++i;
    std::string name;
    while (i < Text.size() && !isSpace(Text[i]) && Text[i] != '=' && Text[i] != '>') name += Text[i++];
    while (i < Text.size() && isSpace(Text[i])) ++i;
    std::string value;
    if (i < Text.size() && Text[i] == '=') {
      ++i;
      while (i < Text.size() && isSpace(Text[i])) ++i;
      if (i < Text.size() && (Text[i] == '"' || Text[i] == '\'')) {
        char quote = Text[i++];
        while (i < Text.size() && Text[i] != quote) value += Text[i++];
        if (i < Text.size()) ++i;
      } else {
        while (i < Text.size() && !isSpace(Text[i]) && Text[i] != '>') value += Text[i++];
      }
    }
    if (!name.empty()) tag.Attributes.emplace(Lower(name), DecodeEntities(value));
  }
  Pos = i < Text.size() ? i + 1 : i;
  // A self-closing tag written without a blank, as "<br/>", keeps its name without the "/".
  if (!tag.Name.empty() && tag.Name.back() == '/') tag.Name.pop_back();
  return tag;
}

std::string Attribute(const Tag& T, const char* Name) {
  auto it = T.Attributes.find(Name);
  return it == T.Attributes.end() ? std::string() : it->second;
}

// ---- the run time --------------------------------------------------------------------------

ChmFunctions BoundChm;
int InitializeCount = 0;
std::map<std::string, QPointer<HelpWindow>> Windows;  // one window per help file

bool EndsWithChm(const std::string& Text, size_t End) {
  if (End < 4) return false;
  std::string ext = Text.substr(End - 4, 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".chm";
}

// Where "::" joins the help file and its topic: right after the last ".chm" (in any letter
// case) that it follows; npos for a name that ends in ".chm" or holds no such "::".
size_t FindChmTopicSeparator(const std::string& Name) {
  if (EndsWithChm(Name, Name.size())) return std::string::npos;
  // Searches for "::" from the right, so the last one after a ".chm" wins. In "/a.chm::x::y" the
  // "::" before y follows no ".chm" but the one before x does, so the topic is "x::y".
  for (size_t at = Name.rfind("::"); at != std::string::npos && at >= 4; at = Name.rfind("::", at - 1))
    if (EndsWithChm(Name, at)) return at;
  return std::string::npos;
}

// HH_INITIALIZE only counts, writing the new count to the 32-bit integer that Data points at when
// Data is not 0. The three display commands open or reuse a window and return it. Any other
// command, and a null or empty file name, returns null.
QWidget* HelpRuntimeEntry(QWidget* Caller, const char* FileName, std::uint32_t Command, std::uintptr_t Data) {
  switch (Command) {
    case HH_INITIALIZE:
      ++InitializeCount;
      if (Data != 0) *reinterpret_cast<std::uint32_t*>(Data) = static_cast<std::uint32_t>(InitializeCount);
      return nullptr;
    case HH_DISPLAY_TOPIC:
    case HH_DISPLAY_TOC:
    case HH_DISPLAY_INDEX: break;
    default: return nullptr;
  }
  if (FileName == nullptr) return nullptr;
  std::string name = FileName;
  std::string topic;
  // The topic follows the file's ".chm": the folder may hold "::" itself.
  if (size_t sep = FindChmTopicSeparator(name); sep != std::string::npos) {
    topic = name.substr(sep + 2);
    name.erase(sep);
  }
  if (name.empty()) return nullptr;
  std::string key = QFileInfo(Q(name)).absoluteFilePath().toStdString();

  // The window belongs to its caller, as the caller may be a modal dialog: only its own
  // windows take input while it runs.
  QPointer<HelpWindow>& window = Windows[key];
  // A window closed a moment ago is still there until its deferred delete: shown again, it
  // would vanish under the caller's hands.
  if (window && (window->isHidden() || window->parentWidget() != Caller)) {
    window->close();
    window = nullptr;
  }
  // A new window is kept only when its file opens; otherwise it is deleted, null is returned and
  // the map entry stays null.
  bool fresh = !window;
  if (fresh) {
    auto* created = new HelpWindow(BoundChm, Caller);
    if (!created->openFile(name)) {
      delete created;
      return nullptr;
    }
    window = created;
  }
  if (fresh) window->placeOver(Caller);
  // A new window always shows a page, the default one when no topic is given; a reused window
  // changes page only for a named topic.
  if (fresh || !topic.empty()) window->showTopic(topic);
  if (Command == HH_DISPLAY_INDEX)
    window->showIndex();
  else if (Command == HH_DISPLAY_TOC)
    window->showContents();
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

// Builds tree items in the entries' order, each with its children below it, and stores topicPath
// of each Local under TopicRole.
void AddEntries(QTreeWidget* Tree, QTreeWidgetItem* Parent, const std::vector<SitemapEntry>& Entries) {
  for (const SitemapEntry& e : Entries) {
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
    item->setText(0, Q(e.Name));
    item->setData(0, TopicRole, Q(HelpWindow::topicPath(e.Local)));
    AddEntries(Tree, item, e.Children);
  }
}

// Appends, depth first and without children, each entry that has a Local; an entry without one is
// dropped, but its children are still searched.
void Flatten(const std::vector<SitemapEntry>& Entries, std::vector<SitemapEntry>& Out) {
  for (const SitemapEntry& e : Entries) {
    if (!e.Local.empty()) Out.push_back({e.Name, e.Local, {}});
    Flatten(e.Children, Out);
  }
}

}  // namespace

// Stores the functions that HelpRuntimeEntry hands to every window it creates, and returns that
// entry.
HelpRuntimeEntryFunc BindHelpRuntime(const ChmFunctions& Functions) {
  BoundChm = Functions;
  return &HelpRuntimeEntry;
}

int HelpRuntimeInitializeCount() { return InitializeCount; }

// ---- ChmArchive ------------------------------------------------------------------------------

ChmArchive::ChmArchive(const ChmFunctions& Functions, const std::string& FileName) : FChm(Functions) {
  if (FChm.open != nullptr) FHandle = FChm.open(FileName.c_str());
}

ChmArchive::~ChmArchive() {
  if (FHandle != nullptr) FChm.close(FHandle);
}

// Resolves Path in the archive and reads the whole object. A missing object, one above
// MaxObjectSize or a failed read gives nothing; a zero-length object gives an empty array; a short
// read is cut to the bytes received.
std::optional<QByteArray> ChmArchive::read(const std::string& Path) const {
  if (FHandle == nullptr) return std::nullopt;
  chmUnitInfo info{};
  if (FChm.resolve_object(FHandle, Path.c_str(), &info) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  if (info.length > MaxObjectSize) return std::nullopt;
  QByteArray data(static_cast<qsizetype>(info.length), '\0');
  if (info.length == 0) return data;
  LONGINT64 got = FChm.retrieve_object(FHandle, &info, reinterpret_cast<unsigned char*>(data.data()), 0,
                                       static_cast<LONGINT64>(info.length));
  if (got <= 0) return std::nullopt;
  data.truncate(static_cast<qsizetype>(got));
  return data;
}

std::string ChmArchive::findBySuffix(const std::string& Suffix) const {
  if (FHandle == nullptr) return {};
  struct Search {
    const std::string* Suffix;
    std::string Found;
  } search{&Suffix, {}};
  // The enumerator stops at the first match, so of several files with the suffix the first one the
  // library lists is returned; no match gives an empty string.
  FChm.enumerate(
      FHandle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES,
      [](chmFile*, chmUnitInfo* info, void* context) -> int {
        auto* s = static_cast<Search*>(context);
        std::string path(info->path, strnlen(info->path, sizeof info->path));
        if (!EndsWithNoCase(path, *s->Suffix)) return CHM_ENUMERATOR_CONTINUE;
        s->Found = path;
        return CHM_ENUMERATOR_SUCCESS;
      },
      &search);
  return search.Found;
}

// ---- ChmBrowser ------------------------------------------------------------------------------

QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
  // Relative names, such as a page's images and style sheets, resolve against the page shown.
  // Names outside the chm: scheme, or any name while no archive is set, load nothing.
  QUrl url = name.isRelative() ? source().resolved(name) : name;
  if (url.scheme() != QLatin1String("chm") || FArchive == nullptr) return QVariant();
  std::string path = url.path().toStdString();
  std::optional<QByteArray> data = FArchive->read(path);
  // A missing page still gives an HTML page that says so, so the browser shows why it is empty.
  if (type == QTextDocument::HtmlResource) {
    if (!data) {
      return QString("<html><body><h3>Page not found</h3><p>%1 is not in this help file.</p></body></html>")
          .arg(url.path().toHtmlEscaped());
    }
    // The encoding comes from a BOM or a meta charset in the page; a charset Qt cannot decode
    // falls back to UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(*data);
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    return QString(decoder(*data));
  }
  if (!data) return QVariant();
  if (type == QTextDocument::StyleSheetResource) return QString::fromUtf8(*data);
  return *data;
}

// ---- HelpWindow ------------------------------------------------------------------------------

// A dialog-type window is transient for its parent: the window manager keeps it above the
// window that asked, also above one that stays on top.
HelpWindow::HelpWindow(const ChmFunctions& Functions, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint), FChm(Functions) {
  // Closing deletes the window, which turns its QPointer in Windows null.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(DesignSize);
  // Closes without a window manager's help, whichever pane has the keyboard.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  auto* back = new QToolButton(this);
  back->setText("Back");
  back->setEnabled(false);
  auto* forward = new QToolButton(this);
  forward->setText("Forward");
  forward->setEnabled(false);
  auto* bar = new QHBoxLayout;
  bar->addWidget(back);
  bar->addWidget(forward);
  bar->addStretch();

  FPanes = new QTabWidget;
  FContents = new QTreeWidget;
  FContents->setHeaderHidden(true);
  // Entries are never cut: a pane made narrower than they are scrolls.
  FContents->header()->setStretchLastSection(false);
  FContents->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FPanes->addTab(FContents, "Contents");
  auto* indexPane = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPane);
  indexLayout->setContentsMargins(4, 4, 4, 4);
  FKeyword = new QLineEdit;
  FKeyword->setPlaceholderText("Type in the keyword to find");
  FIndex = new QTreeWidget;
  FIndex->setHeaderHidden(true);
  FIndex->setRootIsDecorated(false);
  indexLayout->addWidget(FKeyword);
  indexLayout->addWidget(FIndex);
  FPanes->addTab(indexPane, "Index");

  FBrowser = new ChmBrowser;
  // The browser does not follow links itself: anchorClicked goes to followLink, which chooses by
  // scheme.
  FBrowser->setOpenLinks(false);

  FSplitter = new QSplitter(Qt::Horizontal);
  FSplitter->addWidget(FPanes);
  FSplitter->addWidget(FBrowser);
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setSizes({240, 580});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(bar);
  layout->addWidget(FSplitter, 1);

  connect(back, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
  connect(forward, &QToolButton::clicked, FBrowser, &QTextBrowser::forward);
  connect(FBrowser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
  connect(FBrowser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
  connect(FBrowser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
  // Emitted before source() reads the new page.
  connect(FBrowser, &QTextBrowser::sourceChanged, this, &HelpWindow::syncContents);
  for (QTreeWidget* tree : {FContents, FIndex}) {
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { itemChosen(item); });
    connect(tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { itemChosen(item); });
  }
  connect(FKeyword, &QLineEdit::textEdited, this, &HelpWindow::keywordTyped);
  // Enter in the keyword field opens the entry keywordTyped last selected; with none selected,
  // itemChosen gets null and does nothing.
  connect(FKeyword, &QLineEdit::returnPressed, this, [this] { itemChosen(FIndex->currentItem()); });
}

// FArchive, a member, is destroyed before QWidget's destructor deletes the browser, a child, so
// the browser's pointer is cleared here while the archive still exists.
HelpWindow::~HelpWindow() { FBrowser->setArchive(nullptr); }

// The new file is opened before the window changes, so a file that fails to open leaves the shown
// one as it was and returns false.
bool HelpWindow::openFile(const std::string& FileName) {
  auto archive = std::make_unique<ChmArchive>(FChm, FileName);
  if (!archive->isOpen()) return false;
  // The browser drops the old archive before the move destroys it, and the history of the old
  // file's pages is cleared.
  FBrowser->setArchive(nullptr);
  FArchive = std::move(archive);
  FFileName = FileName;
  FBrowser->setArchive(FArchive.get());
  FBrowser->clearHistory();

  // The compiler's #SYSTEM entries: a 32-bit version, then code, length and data, each
  // number 16-bit little-endian; 0 contents file, 1 index file, 2 default topic, 3 title.
  std::string contents, index, title;
  FDefaultTopic.clear();
  if (std::optional<QByteArray> system = FArchive->read("/#SYSTEM")) {
    const auto* p = reinterpret_cast<const unsigned char*>(system->constData());
    size_t size = static_cast<size_t>(system->size());
    // Entries start after the 4-byte version. Bytes 02 00 0A 00 give code 2 and length 10. A
    // length running past the end stops the walk, and each value is cut at its first NUL.
    for (size_t pos = 4; pos + 4 <= size;) {
      unsigned code = p[pos] | (p[pos + 1] << 8);
      size_t length = p[pos + 2] | (p[pos + 3] << 8);
      pos += 4;
      if (pos + length > size) break;
      std::string value(reinterpret_cast<const char*>(p + pos),
                        strnlen(reinterpret_cast<const char*>(p + pos), length));
      pos += length;
      if (code == 0)
        contents = value;
      else if (code == 1)
        index = value;
      else if (code == 2)
        FDefaultTopic = topicPath(value);
      else if (code == 3)
        title = value;
    }
  }
  // Without #SYSTEM names, the first .hhc or .hhk file in the archive is used.
  if (contents.empty()) contents = FArchive->findBySuffix(".hhc");
  if (index.empty()) index = FArchive->findBySuffix(".hhk");

  // A name is looked up as a topic path, so "toc.hhc" is read as "/toc.hhc"; a missing file gives
  // no entries.
  auto readSitemap = [this](const std::string& name) {
    std::vector<SitemapEntry> entries;
    if (name.empty()) return entries;
    if (std::optional<QByteArray> text = FArchive->read(topicPath(name)))
      entries = ParseSitemap(text->toStdString());
    return entries;
  };
  std::vector<SitemapEntry> contentEntries = readSitemap(contents);
  std::vector<SitemapEntry> indexEntries = readSitemap(index);

  FContents->clear();
  AddEntries(FContents, nullptr, contentEntries);
  FContents->expandAll();
  FIndex->clear();
  if (indexEntries.empty()) {
    // No index of its own: the topics of the contents, by name.
    Flatten(contentEntries, indexEntries);
    // The sort is stable, so entries with the same name, compared without case, keep their
    // contents order.
    std::stable_sort(indexEntries.begin(), indexEntries.end(), [](const SitemapEntry& a, const SitemapEntry& b) {
      return Q(a.Name).compare(Q(b.Name), Qt::CaseInsensitive) < 0;
    });
  }
  AddEntries(FIndex, nullptr, indexEntries);
  FIndex->expandAll();

  if (FDefaultTopic.empty()) {
    for (QTreeWidgetItemIterator it(FContents); *it; ++it) {
      std::string topic = (*it)->data(0, TopicRole).toString().toStdString();
      if (!topic.empty()) {
        FDefaultTopic = topic;
        break;
      }
    }
  }
  // Without a title, the file name without its last suffix is used: "/help/app.v2.chm" gives
  // "app.v2".
  setWindowTitle(title.empty() ? QFileInfo(Q(FileName)).completeBaseName() : Q(title));
  return true;
}

std::string HelpWindow::topicPath(const std::string& Local) {
  std::string s = Local;
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.erase(s.begin());
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  if (size_t sep = s.find("::"); sep != std::string::npos) {
    s.erase(0, sep + 2);  // "ms-its:file.chm::/topic.htm" and the like
  } else {
    size_t colon = s.find(':');
    size_t slash = s.find_first_of("/\\#");
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
      return {};  // http:, mailto:
  }
  if (s.empty()) return {};
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.front() != '/') s.insert(s.begin(), '/');
  return s;
}

void HelpWindow::showTopic(const std::string& Topic) {
  // A topic that maps to no path, such as an external link, falls back to the default topic; with
  // neither, nothing is shown.
  std::string path = Topic.empty() ? FDefaultTopic : topicPath(Topic);
  if (path.empty()) path = FDefaultTopic;
  if (path.empty()) return;
  QUrl url;
  url.setScheme("chm");
  // "/a.htm#sec" becomes path "/a.htm" with fragment "sec", so the browser scrolls to that anchor.
  if (size_t hash = path.find('#'); hash != std::string::npos) {
    url.setFragment(Q(path.substr(hash + 1)));
    path.erase(hash);
  }
  url.setPath(Q(path));
  FBrowser->setSource(url);
}

void HelpWindow::placeOver(QWidget* Caller) {
  // Centres the window on the caller's top-level window, or without a caller on the primary
  // screen's free area.
  QWidget* over = Caller ? Caller->window() : nullptr;
  QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // Nine tenths of the free area at most, so that a window manager's frame fits as well.
  const QRect free = screen->availableGeometry();
  // DesignSize is bounded by nine tenths of the free area but never goes below the layout's
  // minimum: a free area of 1000 by 800 gives a bound of 900 by 720.
  const QSize size = DesignSize.boundedTo(free.size() * 9 / 10).expandedTo(minimumSizeHint());
  resize(size);
  const QPoint centre = over ? over->frameGeometry().center() : free.center();
  QRect placed(QPoint(), size);
  placed.moveCenter(centre);
  // Kept inside the free area; where the window is wider than that area, the max puts its left
  // edge at the area's left edge.
  placed.moveLeft(
      std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() + 1 - size.width())));
  placed.moveTop(std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() + 1 - size.height())));
  move(placed.topLeft());
  // The contents pane as wide as its widest entry, up to nearly half the window.
  // The tab page's frame around the tree: the style's frame on both sides of both.
  const int frames = 4 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, FPanes);
  const int tree = static_cast<QAbstractItemView*>(FContents)->sizeHintForColumn(0) +
                   FContents->indentation() + frames + FContents->verticalScrollBar()->sizeHint().width();
  // At least 160 pixels and at most nine twentieths of the width, which is 405 for a window 900
  // wide.
  const int pane = std::clamp(tree, 160, size.width() * 9 / 20);
  FSplitter->setSizes({pane, size.width() - pane});
}

void HelpWindow::showContents() { FPanes->setCurrentIndex(0); }

void HelpWindow::showIndex() {
  FPanes->setCurrentIndex(1);
  // Focus goes to the keyword field, so typing searches at once.
  FKeyword->setFocus();
}

std::string HelpWindow::currentTopic() const {
  QUrl url = FBrowser->source();
  return url.scheme() == QLatin1String("chm") ? url.path().toStdString() : std::string();
}

void HelpWindow::followLink(const QUrl& Link) {
  // Relative links resolve against the page shown; schemes not named below are ignored.
  QUrl url = Link.isRelative() ? FBrowser->source().resolved(Link) : Link;
  QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("chm")) {
    FBrowser->setSource(url);
  } else if (scheme == QLatin1String("ms-its") || scheme == QLatin1String("mk") ||
             scheme == QLatin1String("its")) {
    // Passed as written: topicPath keeps what follows "::", so "ms-its:other.chm::/a.htm" opens
    // /a.htm in this file.
    showTopic(Link.toString().toStdString());  // a topic of this file written the long way
  } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
             scheme == QLatin1String("mailto")) {
    // Only web pages and mail go outside: a help file must not start local files.
    QDesktopServices::openUrl(url);
  }
}

void HelpWindow::syncContents(const QUrl& Shown) {
  // Selects the first contents entry whose topic, without its fragment, equals the shown path with
  // case ignored; with no match the selection stays as it was.
  std::string current = Lower(Shown.path().toStdString());
  for (QTreeWidgetItemIterator it(FContents); *it; ++it) {
    std::string topic = (*it)->data(0, TopicRole).toString().toStdString();
    topic.erase(std::min(topic.find('#'), topic.size()));
    if (!topic.empty() && Lower(topic) == current) {
      FContents->setCurrentItem(*it);
      FContents->scrollToItem(*it);
      return;
    }
  }
}

void HelpWindow::itemChosen(QTreeWidgetItem* Item) {
  if (Item == nullptr) return;
  std::string topic = Item->data(0, TopicRole).toString().toStdString();
  if (!topic.empty()) showTopic(topic);
}

void HelpWindow::keywordTyped(const QString& Text) {
  if (Text.isEmpty()) return;
  // Selects the first entry, in tree order, whose text starts with the typed text, case ignored,
  // and scrolls it to the top; no match and an empty field leave the selection as it was.
  for (QTreeWidgetItemIterator it(FIndex); *it; ++it) {
    if ((*it)->text(0).startsWith(Text, Qt::CaseInsensitive)) {
      FIndex->setCurrentItem(*it);
      FIndex->scrollToItem(*it, QAbstractItemView::PositionAtTop);
      return;
    }
  }
}

// ---- sitemaps --------------------------------------------------------------------------------

std::vector<SitemapEntry> ParseSitemap(const std::string& Text) {
  // Each <OBJECT type="text/sitemap"> becomes one entry, finished at </OBJECT> and appended to the
  // innermost open <UL> list, or to the top level when none is open. Of its <PARAM> tags, the
  // first Name and the first Local win; other objects and tags are skipped.
  std::vector<SitemapEntry> root;
  std::vector<std::vector<SitemapEntry>*> lists;  // the open <UL> lists, innermost last
  bool inItem = false;
  SitemapEntry item;
  size_t pos = 0;
  while ((pos = Text.find('<', pos)) != std::string::npos) {
    // Comments are skipped whole, and one without "-->" ends the parse.
    if (Text.compare(pos, 4, "<!--") == 0) {
      size_t end = Text.find("-->", pos + 4);
      pos = end == std::string::npos ? Text.size() : end + 3;
      continue;
    }
    Tag tag = ReadTag(Text, pos);
    std::vector<SitemapEntry>* current = lists.empty() ? &root : lists.back();
    // The first <UL> opens the top level itself. A later one nests under the last entry of the
    // current list, or adds to that list while it is still empty.
    if (tag.Name == "ul") {
      // A nested list holds the children of the entry before it.
      lists.push_back(lists.empty() || current->empty() ? current : &current->back().Children);
    } else if (tag.Name == "/ul") {
      if (!lists.empty()) lists.pop_back();
    } else if (tag.Name == "object") {
      inItem = Lower(Attribute(tag, "type")) == "text/sitemap";
      item = SitemapEntry{};
    } else if (tag.Name == "param" && inItem) {
      std::string name = Lower(Attribute(tag, "name"));
      if (name == "name" && item.Name.empty())
        item.Name = Attribute(tag, "value");
      else if (name == "local" && item.Local.empty())
        item.Local = Attribute(tag, "value");
    } else if (tag.Name == "/object" && inItem) {
      inItem = false;
      current->push_back(std::move(item));
    }
  }
  return root;
}
