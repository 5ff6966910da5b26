/*
 * A modal chooser lists one folder itself: opendir and readdir fill the list, the type box's masks
 * filter files, folders always show, and each item keeps its name's exact bytes in item data.
 * Choosing list items fills the name box and sets FNameFromSelection, while typing into the box
 * clears it. accept then takes either the selected items' bytes or the names parsed from the typed
 * text. It resolves relative names against FFolder, which always ends with a delimiter. SetFolder
 * and SetFilter both end in Refill, which empties a name box that only mirrored the old selection.
 */
#include "platform/OpenDialog.h"

#include "platform/FileNames.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

namespace {

// The item text is only for display; accept and SetFileName read the name back from this role, so
// they get the bytes readdir gave.
constexpr int kNameRole = Qt::UserRole;        // the entry's name, its exact bytes
constexpr int kFolderRole = Qt::UserRole + 1;  // whether it is a folder

// getcwd fails with ERANGE while the buffer is too small, so the buffer doubles until it fits; any
// other failure falls back to "/".
std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return IncludeTrailingPathDelimiter(buffer.data());
}

// Empty fields are kept: "a||b" gives "a", "", "b", and a trailing separator gives an empty last
// part.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(by, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// With no masks (no filter entry chosen) every name passes; "*.*" is checked by hand because
// fnmatch would demand a dot.
bool MatchesAny(const std::vector<std::string>& masks, const std::string& name) {
  for (const std::string& mask : masks) {
    // "*.*" is every file, with or without a dot, as the class library has it.
    if (mask == "*.*" || fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return masks.empty();
}

// Shown with '"' around each name and a blank between, as a file dialog shows several names.
QString QuotedNames(const QStringList& names) {
  // One name stays bare; a and b become "a" "b", which TypedNames splits again.
  if (names.size() == 1) return names.front();
  QStringList quoted;
  for (const QString& n : names) quoted << u'"' + n + u'"';
  return quoted.join(u' ');
}

}  // namespace

TOpenFileDialog::TOpenFileDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("OpenFileDialog");
  setWindowTitle(QStringLiteral("Open"));
  setSizeGripEnabled(true);
  resize(560, 380);

  FFolderEdit = new QLineEdit(this);
  FFolderEdit->setObjectName("folderEdit");
  FUpButton = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
  FUpButton->setObjectName("upButton");
  FUpButton->setToolTip(QStringLiteral("Parent folder"));
  FList = new QListWidget(this);
  FList->setObjectName("fileList");
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FNameEdit = new QLineEdit(this);
  FNameEdit->setObjectName("fileNameEdit");
  FTypeCombo = new QComboBox(this);
  FTypeCombo->setObjectName("fileTypeCombo");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Look in:"), this), 0, 0);
  grid->addWidget(FFolderEdit, 0, 1);
  grid->addWidget(FUpButton, 0, 2);
  grid->addWidget(FList, 1, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("File name:"), this), 2, 0);
  grid->addWidget(FNameEdit, 2, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Files of type:"), this), 3, 0);
  grid->addWidget(FTypeCombo, 3, 1, 1, 2);
  grid->addWidget(buttons, 4, 0, 1, 3);

  connect(buttons, &QDialogButtonBox::accepted, this, &TOpenFileDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TOpenFileDialog::reject);
  // "/home/u/" loses its delimiter and then its last part, giving "/home/"; SetFolder falls back
  // to the current folder when the result is no folder.
  connect(FUpButton, &QPushButton::clicked, this,
          [this] { SetFolder(ExtractFilePath(ExcludeTrailingPathDelimiter(FFolder))); });
  // Enter there is the box's own: it must not press Open as well.
  FFolderEdit->installEventFilter(this);
  connect(FList, &QListWidget::itemSelectionChanged, this, &TOpenFileDialog::SelectionChanged);
  connect(FList, &QListWidget::itemActivated, this, &TOpenFileDialog::Activated);
  // textEdited fires only for the user's edits, not for setText, so SelectionChanged filling the
  // box keeps the flag set.
  connect(FNameEdit, &QLineEdit::textEdited, this, [this] { FNameFromSelection = false; });
  connect(FTypeCombo, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
  SetFolder(CurrentFolder());
  // The keyboard starts where open dialogs start it: in the name box.
  FNameEdit->setFocus();
}

// Returning true swallows Enter, so the dialog's default Open button does not fire as well.
bool TOpenFileDialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FFolderEdit && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FolderTyped();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// A relative text is taken inside FFolder. An existing file is chosen through QDialog::accept
// directly, skipping this class's accept, which would read the name box instead.
void TOpenFileDialog::FolderTyped() {
  // Typed text is the user's UTF-8; what the list shows keeps its own bytes.
  const std::string typed = FFolderEdit->text().toStdString();
  const std::string path = !typed.empty() && typed[0] == '/' ? typed : FFolder + typed;
  if (DirectoryExists(path)) {
    SetFolder(path);
    return;
  }
  FFolderEdit->setText(DisplayName(FFolder));
  if (FileExists(path)) {
    FFiles = {path};
    QDialog::accept();
  }
}

// For example, "Text|*.txt;*.log|All|*.*" gives two entries with masks {"*.txt","*.log"} and
// {"*.*"}; a lone last description without masks is dropped. The blocker stops each clear and
// addItem from calling Refill while FMasks is half built, so Refill runs once at the end.
void TOpenFileDialog::SetFilter(const std::string& Filter, int Index) {
  const std::vector<std::string> parts = Split(Filter, '|');
  const QSignalBlocker block(FTypeCombo);
  FTypeCombo->clear();
  FMasks.clear();
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FTypeCombo->addItem(DisplayName(parts[i]));
    FMasks.push_back(Split(parts[i + 1], ';'));
  }
  // An Index outside 1..count keeps the combo's current entry, which is the first one after the
  // refill.
  if (Index >= 1 && Index <= FTypeCombo->count()) FTypeCombo->setCurrentIndex(Index - 1);
  Refill();
}

int TOpenFileDialog::FilterIndex() const { return FTypeCombo->currentIndex() + 1; }

// The name box is emptied here too, so a name offered for the old folder does not carry over.
void TOpenFileDialog::SetFolder(const std::string& Folder) {
  const std::string folder = IncludeTrailingPathDelimiter(Folder);
  FFolder = DirectoryExists(folder) ? folder : CurrentFolder();
  FFolderEdit->setText(DisplayName(FFolder));
  FNameEdit->clear();
  FNameFromSelection = false;
  Refill();
}

// Only the base name is looked for. Making a listed file current selects it, and SelectionChanged
// then fills the box and sets the flag; a name not listed is offered as typed text.
void TOpenFileDialog::SetFileName(const std::string& Name) {
  const std::string name = ExtractFileName(Name);
  for (int i = 0; i < FList->count(); ++i) {
    if (!IsFolderEntry(FList->item(i)) && EntryName(FList->item(i)) == name) {
      FList->setCurrentItem(FList->item(i));  // puts it into the name box
      return;
    }
  }
  FNameEdit->setText(DisplayName(name));
  FNameFromSelection = false;
}

void TOpenFileDialog::Refill() {
  struct Entry {
    std::string Name;
    bool IsFolder;
    QString Shown;
  };
  std::vector<Entry> entries;
  const std::vector<std::string> none;
  // Index -1, for an empty combo, leaves masks as none, and every file shows.
  const int index = FTypeCombo->currentIndex();
  const std::vector<std::string>& masks = index >= 0 && index < static_cast<int>(FMasks.size()) ? FMasks[index]
                                                                                                : none;
  if (DIR* dir = opendir(FFolder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      // This also skips "." and "..".
      if (name.empty() || name[0] == '.') continue;  // hidden, as file dialogs have it
      const bool isFolder = DirectoryExists(FFolder + name);
      if (isFolder || MatchesAny(masks, name)) entries.push_back({name, isFolder, DisplayName(name)});
    }
    closedir(dir);
  }
  // Folders come first, then the shown text ignoring case. Ties are broken on the raw bytes, so
  // names that display alike keep a fixed order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.IsFolder != b.IsFolder) return a.IsFolder;
    const int c = a.Shown.compare(b.Shown, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });

  // Blocked so that clearing the list does not run SelectionChanged against items about to go.
  const QSignalBlocker block(FList);
  FList->clear();
  const QFileIconProvider icons;
  for (const Entry& e : entries) {
    auto* item = new QListWidgetItem(
        icons.icon(e.IsFolder ? QFileIconProvider::Folder : QFileIconProvider::File), e.Shown, FList);
    item->setData(kNameRole, QByteArray(e.Name.data(), static_cast<qsizetype>(e.Name.size())));
    item->setData(kFolderRole, e.IsFolder);
  }
  // The old selection is gone, so a name box mirroring it is emptied; text the user typed stays.
  if (FNameFromSelection) {
    FNameEdit->clear();
    FNameFromSelection = false;
  }
}

std::string TOpenFileDialog::EntryName(const QListWidgetItem* Item) {
  const QByteArray name = Item->data(kNameRole).toByteArray();
  return std::string(name.constData(), static_cast<size_t>(name.size()));
}

bool TOpenFileDialog::IsFolderEntry(const QListWidgetItem* Item) { return Item->data(kFolderRole).toBool(); }

void TOpenFileDialog::SelectionChanged() {
  QStringList names;
  for (int i = 0; i < FList->count(); ++i) {
    const QListWidgetItem* item = FList->item(i);
    if (item->isSelected() && !IsFolderEntry(item)) names << item->text();
  }
  // With only folders selected the box keeps its last text and the flag.
  if (names.isEmpty()) return;
  FNameEdit->setText(QuotedNames(names));
  FNameFromSelection = true;
}

void TOpenFileDialog::Activated(QListWidgetItem* Item) {
  if (IsFolderEntry(Item))
    SetFolder(FFolder + EntryName(Item));
  else
    accept();
}

std::vector<std::string> TOpenFileDialog::TypedNames() const {
  const std::string typed = FNameEdit->text().toStdString();
  // Blank text gives no names, and accept then enters a selected folder instead.
  if (Trim(typed).empty()) return {};
  // A name that exists is taken whole, '"' or not; else "a" "b" is two names.
  const std::string whole = !typed.empty() && typed[0] == '/' ? typed : FFolder + typed;
  if (typed.find('"') == std::string::npos || FileExists(whole) || DirectoryExists(whole)) return {typed};
  std::vector<std::string> names;
  const std::vector<std::string> parts = Split(typed, '"');
  // For example, "a b" "c" splits on '"' into "", "a b", " ", "c", ""; the odd parts are the
  // names.
  for (size_t i = 1; i < parts.size(); i += 2)
    if (!parts[i].empty()) names.push_back(parts[i]);
  return names;
}

void TOpenFileDialog::accept() {
  std::vector<std::string> names;
  // The selection may hold only folders by now, which leaves names empty and the dialog open.
  if (FNameFromSelection) {
    for (int i = 0; i < FList->count(); ++i) {
      const QListWidgetItem* item = FList->item(i);
      if (item->isSelected() && !IsFolderEntry(item)) names.push_back(EntryName(item));
    }
  } else {
    names = TypedNames();
    if (names.empty()) {
      // Nothing typed: a folder chosen in the list is entered.
      const QListWidgetItem* current = FList->currentItem();
      if (current && current->isSelected() && IsFolderEntry(current)) SetFolder(FFolder + EntryName(current));
      return;
    }
  }
  FFiles.clear();
  for (const std::string& name : names)
    FFiles.push_back(!name.empty() && name[0] == '/' ? name : FFolder + name);
  // A single folder typed in is entered, not chosen.
  if (FFiles.size() == 1 && DirectoryExists(FFiles.front())) {
    SetFolder(FFiles.front());
    FFiles.clear();
    return;
  }
  if (!FFiles.empty()) QDialog::accept();
}
