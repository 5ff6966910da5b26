// Where rows come from (the add-files dialog, playlists, desktop drops, folder scans, the
// clipboard, the kept list) and the list file that keeps them from one run to the next.
#include "frontend/main.h"

#include "frontend/FileUtils.h"
#include "frontend/MessageDialogs.h"
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "platform/ActionList.h"
#include "platform/Classes.h"
#include "platform/EnhListView.h"
#include "platform/FileNames.h"
#include "platform/FileUri.h"
#include "platform/IniFiles.h"
#include "platform/OpenDialog.h"
#include "platform/SysUtils.h"
#include "platform/X11Selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <dirent.h>
#include <exception>
#include <sys/stat.h>

namespace {

const QString kUriListMimeType = QStringLiteral("text/uri-list");

// Ends the list's update bracket on every way out.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TdfsEnhListView* list) : FList(list) { FList->BeginUpdate(); }
  ~TUpdateBracket() { FList->EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TdfsEnhListView* FList;
};

class TWaitCursor {
 public:
  TWaitCursor() { BeginWaitCursor(); }
  ~TWaitCursor() { EndWaitCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The clipboard's text with the bytes its owner gave, so names that are no UTF-8 stay whole.
std::string ClipboardText() {
  std::string text;
  if (ReadX11ClipboardText(text)) return text;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? PlainTextBytes(clipboard->mimeData()) : std::string();
}

void AddLines(TFormMain* form, const std::string& text) {
  for (const std::string& line : SplitLines(text)) form->AddFile(line);
}

// Files copied in a file manager come as a URI list; other text gives one path a line, where a
// local file URI names the path it encodes.
void AddClipboardFiles(TFormMain* form) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (data && data->hasFormat(kUriListMimeType)) {
    const QByteArray list = data->data(kUriListMimeType);
    for (const std::string& path : LocalPathsFromUriList(std::string_view(list.constData(), list.size())))
      form->AddFile(path);
    return;
  }
  for (const std::string& line : SplitLines(ClipboardText())) {
    std::string path;
    form->AddFile(LocalPathFromFileUri(line, path) ? path : line);
  }
}

// A folder's identity, to recognise a folder that is already being scanned further up.
struct TFolderId {
  dev_t Device;
  ino_t Inode;
  bool operator==(const TFolderId&) const = default;
};

bool GetFolderId(const std::string& path, TFolderId& id) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// Depth first, every entry (hidden ones too) in the order the folder lists them. A folder
// that is one of the folders being scanned around it (reached through a link) is not entered
// again, so a link back up ends instead of repeating the scan until paths grow too long.
void ScanFolder(TFormMain* form, const std::string& Dir, std::vector<TFolderId>& scanning) {
  TWaitCursor wait;
  const std::string base = IncludeTrailingPathDelimiter(Dir);
  TFolderId self{};
  if (!GetFolderId(base, self)) return;
  DIR* dir = opendir(base.c_str());
  if (!dir) return;
  scanning.push_back(self);
  try {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = base + name;
      // The listing already tells plain files apart: no look at them needed to see no folder.
      const bool mayBeFolder = entry->d_type == DT_DIR || entry->d_type == DT_LNK ||
                               entry->d_type == DT_UNKNOWN;
      if (mayBeFolder && DirectoryExists(path)) {
        TFolderId id{};
        if (!GetFolderId(path, id)) continue;
        bool entered = false;
        for (const TFolderId& f : scanning) entered = entered || f == id;
        if (!entered) ScanFolder(form, path, scanning);
      } else {
        form->AddFile(path);
      }
    }
  } catch (...) {
    scanning.pop_back();
    closedir(dir);
    throw;
  }
  scanning.pop_back();
  closedir(dir);
}

}  // namespace

// ---- The add-files dialog ----

bool TFormMain::TOpenDialog::Execute(QWidget* Owner) {
  if (ExecuteHook) return ExecuteHook(*this);
  TOpenFileDialog dialog(Owner);
  dialog.SetFilter(Filter, FilterIndex);
  if (!InitialDir.empty()) dialog.SetFolder(InitialDir);
  if (!FileName.empty()) dialog.SetFileName(FileName);
  if (dialog.exec() != QDialog::Accepted) return false;
  Files = dialog.Files();
  FileName = Files.empty() ? std::string() : Files.front();
  FilterIndex = dialog.FilterIndex();
  return !Files.empty();
}

void TFormMain::ActionAddFilesExecute() {
  OpenDialog.InitialDir = GlobalVars.LastOpenDir;
  if (OpenDialog.Execute(this) && !OpenDialog.Files.empty()) {
    FRefusedFiles.clear();
    {
      TWaitCursor wait;
      AddFileList(OpenDialog.Files);
      GlobalVars.LastOpenDir = ExtractFilePath(OpenDialog.Files.front());
      if (OpenDialog.Files.size() > 1) OpenDialog.FileName.clear();
      WriteIniString("System", "LastOpenDir", GlobalVars.LastOpenDir);
    }
    ReportRefusedFiles();
  }
  FListChanged = true;
}

// ---- Adding paths ----

void TFormMain::AddFileList(const std::vector<std::string>& Files) {
  TUpdateBracket bracket(ListViewFiles);
  for (const std::string& path : Files) {
    const std::string ext = LowerCase(ExtractFileExt(path));
    if (ext == ".m3u") {
      std::string text;
      ReadM3UPlaylist(path, text);
      AddLines(this, text);
    } else if (ext == ".pls") {
      std::string text;
      ReadPLSPlaylist(path, text);
      AddLines(this, text);
    } else {
      AddFile(path);
    }
  }
  SaveFileList();
}

void TFormMain::WMDropFiles(const std::vector<std::string>& Names) {
  FRefusedFiles.clear();
  BeginWaitCursor();
  std::exception_ptr failure;
  try {
    for (const std::string& name : Names) {
      TUpdateBracket bracket(ListViewFiles);
      if (DirectoryExists(name)) {
        AddFolder(name);
      } else {
        AddFile(name);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Saved whether or not the additions went through; a failing save is the error reported.
  try {
    SaveFileList();
  } catch (...) {
    EndWaitCursor();
    throw;
  }
  EndWaitCursor();
  if (failure) std::rethrow_exception(failure);
  ReportRefusedFiles();
  if (ActionList) ActionList->Update();
}

void TFormMain::AddFolder(const std::string& Folder) {
  std::vector<TFolderId> scanning;
  ScanFolder(this, Folder, scanning);
}

bool TFormMain::CanHandleUrlDrop(const QMimeData* Data) {
  if (!Data || !Data->hasUrls()) return false;
  for (const QUrl& url : Data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

void TFormMain::HandleUrlDrop(const QMimeData* Data) {
  if (!CanHandleUrlDrop(Data)) return;
  std::vector<std::string> names;
  for (const QUrl& url : Data->urls()) {
    if (url.isLocalFile()) names.push_back(LocalFilePath(url));
  }
  WMDropFiles(names);
}

// ---- The list file ----

std::string TFormMain::ListFileLine(const TFileItem& Item) {
  // A name with a line break in it would split into two rows: such a row is stored encoded.
  return EncodeLineText(Item.Path + Item.FileName) + "\r\n";
}

const std::string& TFormMain::ListFileImage() {
  if (FListImageGeneration != ListViewFiles->Generation()) {
    FListImage.clear();
    for (int i = 0; i < ListViewFiles->Count(); ++i) FListImage += ListFileLine(*ListViewFiles->Data(i));
    FListImageGeneration = ListViewFiles->Generation();
  }
  return FListImage;
}

void TFormMain::DropFirstListFileLine(size_t LineLength) {
  // Valid only when the image showed the rows just before this one deletion.
  if (FListImageGeneration + 1 != ListViewFiles->Generation() || FListImage.size() < LineLength) return;
  FListImage.erase(0, LineLength);
  FListImageGeneration = ListViewFiles->Generation();
}

void TFormMain::SaveFileList() {
  const std::string FileName = ListFileName();
  // Every deleted row posts a save of its own, after the one its operation already made.
  if (FListSavedGeneration == ListViewFiles->Generation() && FListSavedStamp.Exists &&
      FileStamp(FileName) == FListSavedStamp)
    return;
  FListSavedGeneration = UINT64_MAX;
  SaveTextToFile(FileName, ListFileImage());
  const std::string Ini = IniFileName();
  const TFileStamp IniNow = FileStamp(Ini);
  if (!IniNow.Exists || IniNow != FIniWithoutLegacyList) {
    TIniFile(Ini).EraseSection("Files");
    FIniWithoutLegacyList = FileStamp(Ini);
  }
  FListSavedGeneration = ListViewFiles->Generation();
  FListSavedStamp = FileStamp(FileName);
}

void TFormMain::WMSaveList() { SaveFileList(); }

void TFormMain::LoadFileList() {
  FRefusedFiles.clear();
  LoadListedFiles();
  ReportRefusedFiles();
}

void TFormMain::LoadListedFiles() {
  const TIniFile ini(IniFileName());
  TUpdateBracket bracket(ListViewFiles);
  if (UpperCase(ParamStr(1)) == "-C") {
    AddClipboardFiles(this);
    return;
  }

  // The legacy section by key number: "1", "2"... as many numbers as there are non-empty values.
  TStringList pairs;
  ini.ReadSectionValues("Files", pairs);
  int count = 0;
  for (int i = 0; i < pairs.Count(); ++i) {
    if (!pairs.ValueFromIndex(i).empty()) ++count;
  }
  for (const std::string& path : NumberedValues(pairs, "", count)) AddFile(path);

  const std::string listFile = ListFileName();
  if (FileExists(listFile)) {
    TStringList list;
    list.LoadFromFile(listFile);
    for (const std::string& line : list) AddFile(DecodeLineText(line));
  }
}
