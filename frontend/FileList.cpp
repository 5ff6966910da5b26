// The main window's file list: rows, Remove and Clear, dragging rows, sorting.
#include "frontend/main.h"

#include "frontend/FileUtils.h"
#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "platform/ActionList.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"

#include <QCollator>
#include <QLocale>
#include <QPalette>
#include <QPoint>

namespace {

constexpr int kColumnName = 0;
constexpr int kColumnPath = 1;
constexpr int kColumnSize = 2;
constexpr int kColumnDate = 3;
// The date column's value as its text reads back, kept once computed.
constexpr int kDateValueRole = Qt::UserRole + 1;

// The row of a full path: the name behind the last "/", the folder up to it, both exact.
int FindFileRow(const TdfsEnhListView* list, const std::string& FullPath) {
  return list->FindRow(ExtractFileName(FullPath), ExtractFilePath(FullPath));
}

// The user locale's comparison, letter case counting.
int LocaleCompare(const QString& a, const QString& b) {
  static QCollator collator;
  const QLocale locale;
  if (collator.locale() != locale) {
    collator = QCollator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
  }
  return collator.compare(a, b);
}

double DateValue(const QTreeWidgetItem* item) {
  QVariant v = item->data(kColumnDate, kDateValueRole);
  if (!v.isValid()) {
    v = FileDateTextValue(item->text(kColumnDate).toStdString());
    const_cast<QTreeWidgetItem*>(item)->setData(kColumnDate, kDateValueRole, v);
  }
  return v.toDouble();
}

template <typename T>
int Compare(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

void TFormMain::CreateListViewFiles(QWidget* parent) {
  ListViewFiles = new TdfsEnhListView(parent);
  ListViewFiles->setObjectName("ListViewFiles");
  ListViewFiles->SetColumns({{SFileColumnCaption, 150, Qt::AlignLeft},
                             {"Path", 150, Qt::AlignLeft},
                             // Sizes and dates have texts of fixed forms: shown whole.
                             {"Size", 75, Qt::AlignRight, true},
                             {"Date", 100, Qt::AlignLeft, true}});
  // The system colour of caption text: the text colour on the highlight here.
  ListViewFiles->SetColor(ListViewFiles->palette().color(QPalette::Active, QPalette::HighlightedText));
  ListViewFiles->OnDeletion = [this](QTreeWidgetItem* Item) { ListViewFilesDeletion(Item); };
  ListViewFiles->OnSortItems = [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) {
    return ListViewFilesSortItems(a, b, column);
  };
  ListViewFiles->OnSortFinished = [this](int column, bool ascending) {
    ListViewFilesSortFinished(column, ascending);
  };
  ListViewFiles->OnDragOver = [this](QObject* Source, const QPoint& Pos, bool& Accept) {
    ListViewFilesDragOver(Source, Pos, Accept);
  };
  ListViewFiles->OnDragDrop = [this](QObject* Source, const QPoint& Pos) {
    ListViewFilesDragDrop(Source, Pos);
  };
  ListViewFiles->OnClick = [this] { ListViewFilesClick(); };
  ListViewFiles->OnAcceptForeignDrop = [](const QMimeData* Data) { return CanHandleUrlDrop(Data); };
  ListViewFiles->OnForeignDrop = [this](const QMimeData* Data) { HandleUrlDrop(Data); };
}

void TFormMain::AddFile(const std::string& Name) {
  // A relative name (a clipboard or list file line) is taken as the file of the current folder
  // it names now, and kept as a full path: the codec would read a name such as "-h.wav" that
  // reaches it as it stands as a switch.
  const std::string FullPath = AbsolutePath(Name);
  if (!FileExists(FullPath)) return;
  if (!IsSupportedExtension(ExtractFileExt(FullPath))) return;
  // A pipe or a device would keep the codec waiting for ever.
  if (!IsRegularFile(FullPath)) {
    FRefusedFiles.push_back(FullPath);
    return;
  }
  if (ListViewFiles->HasRow(ExtractFileName(FullPath), ExtractFilePath(FullPath))) return;

  auto* item = new TFileItem;
  item->FileName = ExtractFileName(FullPath);
  item->Path = ExtractFilePath(FullPath);
  item->Size = GetFileSizeByName(FullPath);
  item->Date = GetFileDateTime(FullPath);
  ListViewFiles->AddRow(item->FileName, {item->Path, FileSizeText(item->Size), FileDateText(item->Date)},
                        TdfsEnhListView::IconForFileName(item->FileName), item);

  GlobalVars.TotalFiles += 1;
  GlobalVars.TotalBytes += item->Size;
  FListChanged = true;
  ListViewFiles->ShowSortArrows(false);
}

void TFormMain::ReportRefusedFiles() {
  if (FRefusedFiles.empty()) return;
  constexpr size_t kShownNames = 10;
  std::string names;
  for (size_t i = 0; i < FRefusedFiles.size() && i < kShownNames; ++i) names += "\r\n" + FRefusedFiles[i];
  if (FRefusedFiles.size() > kShownNames)
    names += "\r\n" + Format(SMoreNames, FRefusedFiles.size() - kShownNames);
  FRefusedFiles.clear();
  CustomMessageDlg(Format(SNotRegularFiles, names), SWarningCaption, mtWarning, mbOK);
}

void TFormMain::RemoveDoneFile(const std::string& FullPath) {
  const int row = FindFileRow(ListViewFiles, FullPath);
  if (row < 0) return;
  TFileItem* item = ListViewFiles->Data(row);
  const size_t lineLength = ListFileLine(*item).size();
  // The deletion's posted save writes the list (in a batch, once the next codec runs).
  ListViewFiles->DeleteRow(row);
  delete item;
  if (row == 0) DropFirstListFileLine(lineLength);
}

void TFormMain::MoveFileToEnd(const std::string& FullPath) {
  const int row = FindFileRow(ListViewFiles, FullPath);
  if (row < 0) return;
  ListViewFiles->BeginUpdate();
  try {
    ListViewFiles->InsertCopy(ListViewFiles->Count(), row);
    ListViewFiles->DeleteRow(row);
  } catch (...) {
    ListViewFiles->EndUpdate();
    throw;
  }
  ListViewFiles->EndUpdate();
}

void TFormMain::ActionRemoveExecute() {
  if (ListViewFiles->SelCount() == 0) return;
  ListViewFiles->BeginUpdate();
  try {
    for (int i = ListViewFiles->Count() - 1; i >= 1; --i) {
      if (!ListViewFiles->IsSelected(i)) continue;
      TFileItem* item = ListViewFiles->Data(i);
      const int64_t size = item ? item->Size : 0;
      ListViewFiles->DeleteRow(i);
      delete item;
      GlobalVars.TotalFiles -= 1;
      GlobalVars.TotalBytes -= size;
      FListChanged = true;
    }
  } catch (...) {
    ListViewFiles->EndUpdate();
    throw;
  }
  ListViewFiles->EndUpdate();

  if (ListViewFiles->Count() > 0 && ListViewFiles->IsSelected(0)) {
    if (FRedirector && FRedirector->Active()) {
      // The class library's plain message box: OK, the application title, no beep.
      TMessageForm box(Format(SDecodingNow, ListViewFiles->Caption(0)), mtCustom, mbOK);
      box.setWindowTitle(QString::fromUtf8(SAppTitle));
      box.exec();
    } else {
      TFileItem* item = ListViewFiles->Data(0);
      ListViewFiles->DeleteRow(0);
      delete item;
    }
  }
}

void TFormMain::ActionClearListExecute() {
  ListViewFiles->BeginUpdate();
  std::vector<TFileItem*> items;
  items.reserve(static_cast<size_t>(ListViewFiles->Count()));
  for (int i = 0; i < ListViewFiles->Count(); ++i) items.push_back(ListViewFiles->Data(i));
  try {
    ListViewFiles->Clear();
  } catch (...) {
    ListViewFiles->EndUpdate();
    throw;
  }
  for (TFileItem* item : items) delete item;
  ListViewFiles->EndUpdate();
}

void TFormMain::ListViewFilesDragOver(QObject* Source, const QPoint&, bool& Accept) {
  Accept = Source == ListViewFiles;
}

void TFormMain::ListViewFilesDragDrop(QObject*, const QPoint& Pos) {
  const int target = ListViewFiles->DropTarget();
  if (target < 0) return;
  int selected = ListViewFiles->FirstSelected();
  if (selected < 0) return;
  ListViewFiles->BeginUpdate();
  try {
    // Before the target row, or after it when the cursor is below the rows.
    const int index = ListViewFiles->GetItemAt(Pos) >= 0 ? target : target + 1;
    ListViewFiles->InsertCopy(index, selected);
    if (index <= selected) ++selected;
    ListViewFiles->DeleteRow(selected);
    ListViewFiles->ShowSortArrows(false);
  } catch (...) {
    ListViewFiles->EndUpdate();
    throw;
  }
  ListViewFiles->EndUpdate();
}

void TFormMain::ListViewFilesDeletion(QTreeWidgetItem* Item) {
  // The list file may hold this row again when another instance saved it meanwhile: it is ours
  // to drop there (the next save reads which rows are whose).
  if (const TFileItem* File = TdfsEnhListView::ItemData(Item))
    FListLinesDropped.insert(EncodeLineText(File->Path + File->FileName));
  FListSaveDue = true;
  PostMessage(WM_SAVELIST);
}

int TFormMain::ListViewFilesSortItems(const QTreeWidgetItem* Item1, const QTreeWidgetItem* Item2,
                                      int SortColumn) {
  switch (SortColumn) {
    case kColumnName: return LocaleCompare(Item1->text(kColumnName), Item2->text(kColumnName));
    case kColumnPath: {
      int r = LocaleCompare(Item1->text(kColumnPath), Item2->text(kColumnPath));
      return r != 0 ? r : LocaleCompare(Item1->text(kColumnName), Item2->text(kColumnName));
    }
    case kColumnSize: {
      const TFileItem* a = TdfsEnhListView::ItemData(Item1);
      const TFileItem* b = TdfsEnhListView::ItemData(Item2);
      return Compare(a ? a->Size : 0, b ? b->Size : 0);
    }
    case kColumnDate: return Compare(DateValue(Item1), DateValue(Item2));
    default: return 0;
  }
}

void TFormMain::ListViewFilesSortFinished(int, bool) { ListViewFiles->ShowSortArrows(true); }

void TFormMain::ListViewFilesClick() {
  if (ActionList) ActionList->Update();
}
