// The add-files dialog: a modal chooser of several files in one folder. Its own listing reads
// the folder with the system's calls, so every entry shows, whatever bytes its name holds, and
// every chosen name comes back exact. Qt's file dialog can do neither: it leaves out names
// that are no UTF-8 and re-splits the chosen names from its name box at every '"'.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TOpenFileDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TOpenFileDialog(QWidget* parent = nullptr);

  // Filter: "description|masks|description|masks...", masks joined by ";"; Index from 1.
  void SetFilter(const std::string& Filter, int Index);
  int FilterIndex() const;
  // The folder shown; one that cannot be listed falls back to the process's current folder.
  void SetFolder(const std::string& Folder);
  const std::string& Folder() const { return FFolder; }
  // A name offered in the name box (and selected when the folder holds it).
  void SetFileName(const std::string& Name);

  // After OK: the chosen files' full paths. Chosen in the list they are the listed names as
  // they are; typed into the name box they need not exist; typed into the folder box, a
  // file's path is chosen as well.
  const std::vector<std::string>& Files() const { return FFiles; }

  void accept() override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Enter in the folder box: a folder is opened, a file chosen, anything else put back.
  void FolderTyped();
  void Refill();
  void SelectionChanged();
  void Activated(QListWidgetItem* Item);
  std::vector<std::string> TypedNames() const;
  static std::string EntryName(const QListWidgetItem* Item);
  static bool IsFolderEntry(const QListWidgetItem* Item);

  QLineEdit* FFolderEdit;
  QPushButton* FUpButton;
  QListWidget* FList;
  QLineEdit* FNameEdit;
  QComboBox* FTypeCombo;
  std::vector<std::vector<std::string>> FMasks;  // per filter entry
  std::string FFolder;
  std::vector<std::string> FFiles;
  bool FNameFromSelection = false;  // the name box shows the selection, not typed text
};
