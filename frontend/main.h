// The main window of both programs. One class, implemented across several files. Shared by
// both programs, in frontend/:
//   main.cpp                start-up, window layout, closing, application handlers
//   Actions.cpp             the action list, its refresh, buttons and menus, timer
//   FileList.cpp            the list's rows, Remove/Clear, drags, sorting
//   FileSources.cpp         add-files dialog, playlists, drops, folders, list file
//   Batch.cpp               start and cancel commands, the batch loop, next-file messages
//   options.cpp             the options command (the dialog itself: options.h)
//   Tray.cpp, HelpMenu.cpp  the tray icon and the help menu
// Each program's own, under the same names in encoder/ (Lorvane) and decoder/ (Dremmit):
//   Main.cpp                the codec path and the start values of the settings
//   Batch.cpp               the start of a file and the end-of-run booking
//   OutputParser.cpp        the parser of the codec's console output
//
// Each section below belongs to the file named in its heading; add members of a file only
// inside its own section.
#pragma once

#include <QWidget>
#include <QPixmap>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "frontend/FileUtils.h"
#include "frontend/RunVerdict.h"

class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QTimer;
class TRedirector;

// Private window messages, posted to the main window as events of type QEvent::User + n.
constexpr int WM_USER = 0x400;
constexpr int WM_SAVELIST = WM_USER + 1;
constexpr int WM_NEXTFILE = WM_USER + 2;
constexpr int WM_STARTFILE = WM_USER + 3;
constexpr int WM_STARTUP = WM_USER + 4;

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  // ===== main.cpp: start-up, layout, closing =====
  explicit TFormMain(QWidget* parent = nullptr);  // builds the components, then FormCreate
  ~TFormMain() override;                          // FormDestroy

  void FormCreate();
  void InitWindow();
  void WMStartup();
  void AppException(const std::exception& E);
  void AppMinimize();
  void AppRestore();
  void FormCloseQuery(bool& CanClose);
  void FormClose();
  void FormDestroy();
  void FormShow();
  void FormPaint();

  // Posts one private message (WM_SAVELIST ...) to this window.
  void PostMessage(int Msg);

  int FTimeUpdateCount = 0;
  TRedirector* FRedirector = nullptr;
  bool FListChanged = false;

  // Drops of local files onto the window (the list takes the drops that land on it).
  void dragEnterEvent(class QDragEnterEvent* e) override;
  void dropEvent(class QDropEvent* e) override;
  // Emitted once the window has closed for good: the program block ends its loop then.
  Q_SIGNAL void Closed();

  // The components, in the client area's coordinates (452 x 261 as designed).
  class TSeSkinEngine* SeSkinEngine1 = nullptr;
  class TSeSkinForm* SeSkinForm1 = nullptr;
  class TImage* Image1 = nullptr;  // top band
  class TImage* Image2 = nullptr;  // strips left and right of the list
  class TImage* Image3 = nullptr;
  class TImage* Image4 = nullptr;  // bottom band
  class TSeSkinButton* btnAdd = nullptr;
  class TSeSkinButton* btnRemove = nullptr;
  class TSeSkinButton* btnClear = nullptr;
  class TSeSkinButton* btnOptions = nullptr;
  class TSeSkinButton* btnDecode = nullptr;
  class TSeSkinButton* btnCancel = nullptr;
  QLabel* Label1 = nullptr;  // "Help"
  QLabel* LabelWorking = nullptr;
  QLabel* LabelRemainingLabel = nullptr;
  QLabel* LabelBatchRemaining = nullptr;
  QProgressBar* ProgressBarBatch = nullptr;  // 0..1000
  class TSeSkinCheckBox* CheckBoxCloseApp = nullptr;
  class TImage* ImgTray = nullptr;  // the send-to-tray button
  class TImage* ImgOrg = nullptr;   // hidden: its normal picture
  class TImage* ImgMov = nullptr;   // hidden: its hover picture
  QMenu* PopupMenu2 = nullptr;      // the help menu
  QAction* Contents1 = nullptr;
  QAction* Index1 = nullptr;
  QAction* Search1 = nullptr;
  QAction* Tr1 = nullptr;
  QAction* TechnicalSupport1 = nullptr;
  QAction* Ostrelontheweb1 = nullptr;
  QAction* AboutVantrel1 = nullptr;
  QMenu* PopupMenu3 = nullptr;  // the tray menu
  QAction* mnuShow = nullptr;
  QAction* mnuExit = nullptr;
  class TTrayIcon* TrayIcon = nullptr;

  // ===== end main.cpp =====

  // ===== Actions.cpp: commands and their states =====
  // Creates the action list, the six actions, PopupMenu1 and Timer1 and binds the buttons,
  // menu items and the check box; called by the constructor once the components exist.
  void CreateActions();
  void ActionListUpdate();
  void Timer1Timer();
  void btnAddClick();
  void btnRemoveClick();
  void btnClearClick();
  void btnOptionsClick();
  void mnuStayontopClick();
  void CheckBoxCloseAppClick();
  void mnuExitClick();
  // Whether the runner holds a codec process.
  bool ProcessRuns() const;

  class TActionList* ActionList = nullptr;
  class TAction* ActionAddFiles = nullptr;
  class TAction* ActionRemove = nullptr;
  class TAction* ActionClearList = nullptr;
  class TAction* ActionOptions = nullptr;
  class TAction* ActionDecode = nullptr;
  class TAction* ActionCancel = nullptr;
  QMenu* PopupMenu1 = nullptr;  // the list's menu
  QAction* Remove1 = nullptr;
  QAction* Add1 = nullptr;
  QAction* Clear1 = nullptr;
  QAction* Decode1 = nullptr;  // "&Options"
  QAction* mnuStayontop = nullptr;
  QTimer* Timer1 = nullptr;
  // ===== end Actions.cpp =====

  // ===== FileList.cpp: rows, Remove, Clear, drags, sorting =====
  // A relative name is made a full path behind the current folder first.
  void AddFile(const std::string& Name);
  // Special files (pipes, devices, sockets) that AddFile turned away since the last report;
  // each source that hands names to AddFile shows them once at its end.
  std::vector<std::string> FRefusedFiles;
  void ReportRefusedFiles();
  void RemoveDoneFile(const std::string& FullPath);
  void MoveFileToEnd(const std::string& FullPath);
  void ActionRemoveExecute();
  void ActionClearListExecute();
  // Creates ListViewFiles in the parent (columns, colours, events); called by the constructor.
  void CreateListViewFiles(QWidget* parent);
  void ListViewFilesDragOver(QObject* Source, const class QPoint& Pos, bool& Accept);
  void ListViewFilesDragDrop(QObject* Source, const class QPoint& Pos);
  void ListViewFilesDeletion(class QTreeWidgetItem* Item);
  int ListViewFilesSortItems(const class QTreeWidgetItem* Item1, const class QTreeWidgetItem* Item2,
                             int SortColumn);
  void ListViewFilesSortFinished(int SortColumn, bool Ascending);
  void ListViewFilesClick();

  class TdfsEnhListView* ListViewFiles = nullptr;
  // ===== end FileList.cpp =====

  // ===== FileSources.cpp: sources of rows and the list file =====
  void ActionAddFilesExecute();
  void AddFileList(const std::vector<std::string>& Files);
  void WMDropFiles(const std::vector<std::string>& Names);
  void AddFolder(const std::string& Folder);
  void SaveFileList();
  void WMSaveList();
  void SaveDueFileList();     // after a next-file message: the save that waited for the start
  bool FListSaveDue = false;  // rows were deleted, or a save waits for the next start
  void EraseLegacyListSection();
  TFileStamp FSettingsWithoutListSection;  // the settings file as our last erase left it
  void LoadFileList();
  void LoadListedFiles();  // the rows of LoadFileList, before the refused names are shown
  // The list file's bytes for the rows as they are now, built only after the rows changed.
  const std::string& ListFileImage();
  static std::string ListFileLine(const class TFileItem& Item);  // with its CR LF
  // After the first row was deleted: the kept image without its first line, when it was
  // current (the batch's finished file), so the image need not be built again.
  void DropFirstListFileLine(size_t LineLength);
  // Drops of local files from the desktop: whether the data holds any, and the drop itself
  // (one WMDropFiles with every name). The window's and the list's drop events call these.
  static bool CanHandleUrlDrop(const class QMimeData* Data);
  void HandleUrlDrop(const class QMimeData* Data);

  // The add-files dialog: its settings and, after Execute, the chosen paths.
  struct TOpenDialog {
    std::string InitialDir;
    std::string FileName;
    std::string Filter;  // "description|pattern|...", set at start from FileTypes
    int FilterIndex = 1;
    std::vector<std::string> Files;
    // A modal file dialog (several files, names need not exist); true on OK.
    bool Execute(QWidget* Owner);
    // Tests answer the dialog here instead of showing it: fill Files, return OK or not.
    static inline bool (*ExecuteHook)(TOpenDialog& Dialog) = nullptr;
  };
  TOpenDialog OpenDialog;
  std::string FListImage;
  uint64_t FListImageGeneration = UINT64_MAX;  // the rows' generation the image shows
  // What the last save wrote: the rows' generation and the file as it stood afterwards. A
  // save that would write the same bytes to the unchanged file is skipped.
  uint64_t FListSavedGeneration = UINT64_MAX;
  TFileStamp FListSavedStamp;
  // Another instance in the same folder saves its rows into the same list file. Rows of the
  // file that are not ours are kept by every save, except those we dropped since we last read
  // or wrote the file (deleted rows, and lines of the loaded file that became no row).
  std::unordered_set<std::string> FListLinesDropped;  // stored lines, without their line end
  std::vector<std::string> FListLinesOfOthers;        // kept behind our rows, in the file's order
  void TakeListLinesOfOthers(const std::string& FileName);
  void KeepListLinesOfOthers(std::string_view Text);  // the lines of Text that are not ours nor dropped
  bool ListsLine(std::string_view Line) const;        // a list file line names one of our rows
  // Every running instance holds a shared mark on the list file's folder from its start on,
  // so that a start with "-C" tells the rows of a running instance in the list file from the
  // list of a run that has ended.
  class TInstanceMark {
   public:
    TInstanceMark() = default;
    ~TInstanceMark();
    TInstanceMark(const TInstanceMark&) = delete;
    TInstanceMark& operator=(const TInstanceMark&) = delete;
    void Take(const std::string& Folder);  // once; a folder that takes no mark leaves none
    // Another instance holds its mark, or it cannot be told (no mark of our own): the rows
    // in the file may be a running instance's.
    bool OthersRunning() const;

   private:
    int FFd = -1;
  };
  TInstanceMark FInstanceMark;
  // Something other than a regular file stood at the list file's name at start: the list is
  // neither read from it nor saved to it in this run.
  bool FListFileSkipped = false;
  void ReportSkippedSideFiles();
  // ===== end FileSources.cpp =====

  // ===== Batch.cpp: the batch both programs run (their own steps: the variants below) =====
  void ActionDecodeExecute();
  bool CheckEncoderExists();
  bool CheckOutDirAbsolute();  // a relative output folder of the settings is refused
  bool CheckInputOutputDiffer(const std::string& Ext);
  bool CheckOverwrite(const std::string& Ext);
  void EncodeFiles();
  void WMNextFile();
  void WMStartFile();
  void ActionCancelExecute();
  void btnDecodeClick();
  void btnCancelClick();

  // Steps both programs' variants share (Batch.cpp).
  std::string RowFullPath(int Row) const;  // Path column + caption
  // The checks' output path: OutDir when it names an existing folder, else InputFolder.
  std::string CheckOutputPath(const std::string& InputFolder, const std::string& Name,
                              const std::string& Ext) const;
  bool TakeNextRow();                    // row 0 holds a row not yet failed in this batch
  bool FailedInBatch(int Row) const;     // the row was booked as failed in this batch
  bool HasRunnableRow() const;           // a row not yet failed in this batch is listed
  std::string RunOutputFolder(int Row);  // OutDir (created one level) or the row's folder
  static std::string CodecCommandLine(const std::string& Codec, const std::string& Switches,
                                      const std::string& Input, const std::string& Output);
  void LaunchRun(const std::string& Output);     // starts the codec, notes the run's record
  void BookRun(int NextFileMsg);                 // the end of a run, both programs' booking
  void JudgeRun();                               // the verdict on the run that just ended
  void RemoveDoneRow(bool DeleteSourceFile);     // the source deleted if asked and proven, the row removed
  void CountDoneFile();                          // after the last file: gauge empty, SCodingFinished
  void BookFailedFile();                         // counted, moved to the end, logged; empty output gone
  bool BatchFinishTest() const;                  // stop when done asked, or no runnable row left
  void FinishBatch();                            // sound, output folder, the log's closing lines
  void NextFileStep(int Msg);                    // batch figures, then Msg posted while rows remain
  void EndOfRunFailed(const std::exception& E);  // a booking that raised ends the batch
  void StartPostedFile();                        // WM_NEXTFILE, WM_STARTFILE
  void DeleteStoppedOutput();                    // a run the user stopped leaves no cut output

  // Row 0 may run and Output is its output path; rows that may not are refused on the way.
  // False when no row is left to run.
  bool TakeRunnableRow(std::string& Output);
  // Books row 0 as failed without running it, with Line in the log.
  void RefuseRow(const std::string& Line);
  // Whether Output is a file that a done run of this batch wrote.
  bool OutputWrittenInBatch(const std::string& Output) const;
  // The listed source (of any row) that Output is the same file as, or empty.
  std::string SourceAtOutput(const std::string& Output);

  // The running file's record, from its launch to its booking: the codec's word, the stamps,
  // what the source's and the output's bytes show, and the verdict.
  TRunRecord FRun;
  TRunVerdict FRunVerdict;
  // The listed sources as SourceAtOutput saw them in this batch.
  std::map<std::string, TFileStamp> FSourceStamps;
  std::vector<std::string> FFailedInBatch;  // full paths booked as failed in this batch
  // FFailedInBatch's first FFailedIndexed paths, for lookups that do not walk them all.
  mutable std::unordered_set<std::string> FFailedIndex;
  mutable size_t FFailedIndexed = 0;
  std::vector<TFileStamp> FWrittenInBatch;  // outputs of the done runs of this batch
  // ===== end Batch =====

  // ===== The variants: each program's own, in encoder/ (Lorvane) and decoder/ (Dremmit) =====
  // Both programs define each of these under the same name; a program links the front end
  // with one of them (see frontend/CMakeLists.txt).
  // Main.cpp: called by FormCreate before the settings file is read, the codec path and the
  // start values of the settings.
  void SetCodecPathAndDefaults();
  static const int LabelBatchRemainingLeft;  // left edge of LabelBatchRemaining
  // Batch.cpp: the start of a file and the end-of-run booking.
  bool StartNextFile();
  void RedirectorTerminated(QObject* Sender);
  const std::string& CodecPath() const;  // EncoderPath or DecoderPath
  // Why the source of row 0 may not run (a log line), or empty.
  std::string SourceRefusal(const std::string& Source) const;
  // The statistics line of a done file (the encoder's; the decoder's logs nothing).
  void LogSummaryLine();
  // OutputParser.cpp: the parser of the codec's console output.
  void RedirectorOutput(QObject* Sender, const char* Buffer, uint32_t Size);
  void ProgressLine(std::string_view L, int ChunkLineCount);  // one line after the header
  // ===== end variants =====

  // ===== Batch.cpp: the steps both output parsers share =====
  static bool IsBlankLine(std::string_view Line);  // skipped by both parsers
  void ShowWorkingLabel();                         // "Working on file %d of %d: ..."
  void UpdateBatchFigures();                       // DoneBytes, BatchPercent, the gauge
  void SetGaugePosition(int Position);             // the batch gauge
  void ShowRemainingTime(double Elapsed);          // estimate - elapsed as h:nn:ss
  void SetTrayProgress(int32_t Percent);           // "Current file:%s, Percent: %d%%"
  // The name and percent of the last progress tip, and the tip the tray kept of it.
  struct TTrayProgress {
    std::string Name;
    int32_t Percent = -1;
    std::string Tip;
  } FTrayProgress;
  // ===== end the parsers' shared steps =====

  // ===== Options (options.cpp) =====
  // Shows the options dialog centred on this window; stores and saves only after OK.
  void ActionOptionsExecute();
  // ===== end Options =====

  // ===== Tray.cpp =====
  void ImgTrayClick();      // to the tray: window hidden, icon shown with the caption as tip
  void ImgTrayMouseMove();  // the hover picture, Tag 0
  void Image4MouseMove();   // the normal picture once (Tag 0 -> 1)
  void TrayIconDblClick();  // back: window shown, icon gone
  void TrayIconClick();     // the tray menu at the mouse
  void mnuShowClick();      // as a double click on the icon
  // Binds the tray button, the bottom band, the tray icon and "&ShowWindow" to the handlers
  // above. The constructor calls it once the components exist; a second call does nothing.
  void WireTrayHandlers();
  bool FTrayWired = false;
  // ===== end Tray.cpp =====

  // ===== HelpMenu.cpp =====
  void Label1MouseMove();                         // the "Help" label blue
  void Image1MouseMove();                         // and black again over the top band
  void Label1MouseDown(const class QPoint& Pos);  // any button: the help menu at Pos (label's)
  void Contents1Click();
  void Index1Click();
  void Tr1Click();
  void TechnicalSupport1Click();
  void Ostrelontheweb1Click();
  // Binds the "Help" label, the top band and the help menu's items to the handlers above.
  // The constructor calls it once the components exist; a second call does nothing.
  void WireHelpMenu();
  bool FHelpMenuWired = false;
  // ===== end HelpMenu.cpp =====

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

extern TFormMain* FormMain;
