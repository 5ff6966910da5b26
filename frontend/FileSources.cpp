// Where rows come from (the add-files dialog, playlists, desktop drops, folder scans, the
// clipboard, the kept list) and the list file that keeps them from one run to the next.
#include "frontend/main.h"

#include "frontend/FileUtils.h"
#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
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
#include "runner/Redirect.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <dirent.h>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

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

namespace {

// Held while a save reads and replaces the list file: two instances of one program folder
// saving at the same moment take turns, so neither writes over rows it has not seen.
class TListFileLock {
 public:
  explicit TListFileLock(const std::string& FileName)
      : FFd(open(ExtractFilePath(FileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    int rc = FFd < 0 ? -1 : 0;
    while (FFd >= 0 && (rc = flock(FFd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      FError = errno;
      if (FFd >= 0) close(FFd);
      FFd = -1;
    }
  }
  ~TListFileLock() {
    if (FFd >= 0) close(FFd);
  }
  TListFileLock(const TListFileLock&) = delete;
  TListFileLock& operator=(const TListFileLock&) = delete;
  bool Held() const { return FFd >= 0; }
  int Error() const { return FError; }

 private:
  int FFd;
  int FError = 0;
};

// The mark is a shared lock of the folder's first byte, of the open folder itself (not of the
// process), so every window and every process has its own.
struct flock MarkRange(short Type) {
  struct flock range {};
  range.l_type = Type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return range;
}

}  // namespace

TFormMain::TInstanceMark::~TInstanceMark() {
  if (FFd >= 0) ::close(FFd);
}

void TFormMain::TInstanceMark::Take(const std::string& Folder) {
  if (FFd >= 0) return;
  FFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct flock mark = MarkRange(F_RDLCK);
  if (FFd >= 0 && fcntl(FFd, F_OFD_SETLK, &mark) != 0) {
    ::close(FFd);
    FFd = -1;
  }
}

bool TFormMain::TInstanceMark::OthersRunning() const {
  if (FFd < 0) return true;
  // A write lock would conflict with every mark but our own.
  struct flock probe = MarkRange(F_WRLCK);
  return fcntl(FFd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

bool TFormMain::ListsLine(std::string_view Line) const {
  // As AddFile takes the name: a relative one behind the current folder.
  const std::string path = AbsolutePath(DecodeLineText(Line));
  return ListViewFiles->HasRow(ExtractFileName(path), ExtractFilePath(path));
}

void TFormMain::KeepListLinesOfOthers(std::string_view Text) {
  std::unordered_set<std::string> seen;
  FListLinesOfOthers.clear();
  ForEachLine(WithoutByteOrderMark(Text), [&](std::string_view Line) {
    std::string line(Line);
    if (line.empty() || FListLinesDropped.count(line) > 0 || !seen.insert(line).second) return;
    if (!ListsLine(line)) FListLinesOfOthers.push_back(line);
  });
}

void TFormMain::TakeListLinesOfOthers(const std::string& FileName) {
  // The file changed since we last read or wrote it: another instance saved its rows. Its
  // lines that are not ours and that we did not drop ourselves are its rows; they stay. A file
  // that cannot be read may hold them: it is not written over. No file, or a folder, pipe or
  // device in its place (which the write then refuses), holds none.
  std::string data;
  int err = 0;
  if (!TryReadFile(FileName, data, err) && err != ENOENT && err != EISDIR && err != ENODEV)
    throw EInOutError(Format(SListFileNotRead, FileName, InOutErrorMessage(err)), err);
  KeepListLinesOfOthers(data);
}

void TFormMain::SaveFileList() {
  if (FListFileSkipped) return;
  const std::string FileName = ListFileName();
  // Every deleted row posts a save of its own, after the one its operation already made.
  if (FListSavedGeneration == ListViewFiles->Generation() && FListSavedStamp.Exists &&
      FileStamp(FileName) == FListSavedStamp)
    return;
  FListSavedGeneration = UINT64_MAX;
  {
    const TListFileLock Lock(FileName);
    // Unlocked, another instance's save could come between our reading and our writing.
    if (!Lock.Held())
      throw EInOutError(Format(SListFileNotLocked, FileName, InOutErrorMessage(Lock.Error())), Lock.Error());
    if (FileStamp(FileName) != FListSavedStamp) TakeListLinesOfOthers(FileName);
    if (FListLinesOfOthers.empty()) {
      SaveTextToFile(FileName, ListFileImage());
    } else {
      std::string text = ListFileImage();
      for (const std::string& line : FListLinesOfOthers)
        if (!ListsLine(line)) text += line + "\r\n";  // a row we have added since is ours now
      SaveTextToFile(FileName, text);
    }
    FListSavedStamp = FileStamp(FileName);
  }
  FListLinesDropped.clear();
  if (!SettingsFileSkipped()) EraseLegacyListSection();
  FListSavedGeneration = ListViewFiles->Generation();
}

void TFormMain::EraseLegacyListSection() {
  // The programs never write the section: once it is gone, only a change of the settings file
  // can bring it back, and reading the file again for every save would be wasted.
  const std::string FileName = IniFileName();
  const TFileStamp Stamp = FileStamp(FileName);
  if (Stamp.Exists && Stamp == FSettingsWithoutListSection) return;
  TIniFile(FileName).EraseSection("Files");
  FSettingsWithoutListSection = FileStamp(FileName);
}

void TFormMain::WMSaveList() {
  const bool Batch = GlobalVars.BatchState == BatchWorking || GlobalVars.BatchState == BatchStopWhenDone;
  // Between two runs of a batch the save waits for the next file's start and follows it
  // (SaveDueFileList), so the next codec does not wait for the disk, and the changes of one
  // gap make one save. The list file lags the rows only until the next codec has started,
  // before that codec's end can be booked; the batch's end saves what is left.
  if (Batch && !FRedirector->Active()) {
    FListSaveDue = true;
    return;
  }
  FListSaveDue = false;
  if (!Batch) return SaveFileList();
  // A list that cannot be kept ends the batch, as a booking that fails does.
  try {
    SaveFileList();
  } catch (const std::exception& E) {
    EndOfRunFailed(E);
  }
}

void TFormMain::SaveDueFileList() {
  if (FListSaveDue) WMSaveList();
}

void TFormMain::ReportSkippedSideFiles() {
  if (SettingsFileSkipped())
    CustomMessageDlg(Format(SSettingsFileSkipped, IniFileName()), SWarningCaption, mtWarning, mbOK);
  if (FListFileSkipped)
    CustomMessageDlg(Format(SListFileSkipped, ListFileName()), SWarningCaption, mtWarning, mbOK);
}

void TFormMain::LoadFileList() {
  FRefusedFiles.clear();
  FListFileSkipped = !IsRegularOrAbsent(ListFileName());
  ReportSkippedSideFiles();
  LoadListedFiles();
  ReportRefusedFiles();
}

void TFormMain::LoadListedFiles() {
  const TIniFile ini(IniFileName());
  TUpdateBracket bracket(ListViewFiles);
  const std::string listFile = ListFileName();
  const bool clipboard = UpperCase(ParamStr(1)) == "-C";
  FListLinesOfOthers.clear();
  // The list file as it stands now is what the first save replaces. Read under the save lock
  // (where it can be had), so no save of another instance comes between the look at the
  // running instances and the reading.
  std::string listText;
  int err = 0;
  bool readFailed = false, openFailed = false, othersRunning = false;
  if (FListFileSkipped) {
    FListSavedStamp = TFileStamp();
  } else {
    FInstanceMark.Take(ExtractFilePath(listFile));
    const TListFileLock Lock(listFile);
    othersRunning = FInstanceMark.OthersRunning();
    FListSavedStamp = FileStamp(listFile);
    readFailed = FListSavedStamp.Exists && !TryReadFile(listFile, listText, err, &openFailed);
    // What could not be read may be a running instance's rows: the first save reads it again,
    // and does not write over it while it cannot be read.
    if (readFailed && othersRunning) FListSavedStamp = TFileStamp();
  }
  const auto dropUnlisted = [this](std::string_view text) {
    ForEachLine(WithoutByteOrderMark(text), [this](std::string_view line) {
      if (!ListsLine(line)) FListLinesDropped.insert(std::string(line));
    });
  };
  if (clipboard) {
    AddClipboardFiles(this);
    // The lines that do not become rows are a list whose run has ended, dropped by the first
    // save, or a running instance's rows, which stay.
    if (othersRunning)
      KeepListLinesOfOthers(listText);
    else
      dropUnlisted(listText);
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

  // The rows of the legacy section stay when the list file cannot be read.
  if (readFailed)
    throw EInOutError(openFailed ? Format(SFOpenError, listFile) : std::string(SReadError), err);
  ForEachLine(WithoutByteOrderMark(listText), [this](std::string_view line) { AddFile(DecodeLineText(line)); });
  dropUnlisted(listText);
}
