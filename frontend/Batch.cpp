// The batch, shared by both programs: the start command and its checks, the batch loop, the
// next-file messages, the cancel command, and the pieces of the start of a file, of the
// end-of-run booking and of the output parsers that the two programs' variants share.
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "frontend/FileUtils.h"
#include "frontend/Log.h"
#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/ActionList.h"
#include "platform/AppException.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/EnhListView.h"
#include "platform/Shell.h"
#include "platform/Skin.h"
#include "platform/Sound.h"
#include "platform/SysUtils.h"
#include "platform/TrayIcon.h"
#include "runner/Redirect.h"

namespace {

constexpr int kGaugeMax = 1000;  // ProgressBarBatch's MaxValue

bool BatchRunning() {
  return GlobalVars.BatchState == BatchWorking || GlobalVars.BatchState == BatchStopWhenDone;
}

// The gauge's position for a batch percent: percent * MaxValue / 100, rounded half to even,
// kept within the gauge's range (a QProgressBar ignores values outside it).
int GaugePosition(int32_t Percent) {
  const double v = std::nearbyint(static_cast<double>(int64_t{Percent} * kGaugeMax) / 100.0);
  return static_cast<int>(std::clamp(v, 0.0, double{kGaugeMax}));
}

// The listed sources by which file each is (device and inode).
using TListedSources = std::map<std::pair<uint64_t, uint64_t>, std::string>;

TListedSources ListedSources(const TFormMain& Form) {
  TListedSources Sources;
  for (int Row = 0; Row < Form.ListViewFiles->Count(); ++Row) {
    const std::string Path = Form.RowFullPath(Row);
    const TFileStamp Stamp = FileStamp(Path);
    if (Stamp.Exists) Sources.try_emplace({Stamp.Dev, Stamp.Ino}, Path);
  }
  return Sources;
}

// The source that Output is, under its own name or another (a symbolic or hard link, a linked
// folder): the codec would empty it before reading it. Empty when Output is none of them.
std::string SourceAt(const TListedSources& Sources, const std::string& Output) {
  const TFileStamp Stamp = FileStamp(Output);
  if (!Stamp.Exists) return {};
  const auto Found = Sources.find({Stamp.Dev, Stamp.Ino});
  return Found == Sources.end() ? std::string() : Found->second;
}

// An output folder that cannot be made, named with the cause in words.
[[noreturn]] void RaiseOutDirError(const std::string& Folder, int Code) {
  std::string Cause;
  if (Code == ENOENT)
    Cause = Format(SOutDirNoParent, ExtractFilePath(ExcludeTrailingPathDelimiter(Folder)));
  else if (Code == EEXIST)
    Cause = SOutDirIsAFile;
  else if (Code == ENOTDIR)
    Cause = SOutDirPathHasAFile;
  else
    Cause = std::strerror(Code);
  throw EInOutError(Format(SOutDirNotCreated, Folder, Cause), Code);
}

}  // namespace

// ---- The start command ------------------------------------------------------------------

void TFormMain::ActionDecodeExecute() {
  if (!CheckEncoderExists()) return;
  if (ListViewFiles->Count() == 0) {
    ShowMessageBox(SNoFilesInList, SHintCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!CheckOutDirAbsolute()) return;
  if (!CheckInputOutputDiffer(SOutputExt)) return;
  if (!CheckOverwrite(SOutputExt)) return;
  EncodeFiles();
}

bool TFormMain::CheckOutDirAbsolute() {
  // A relative folder (".", "out/") would name a folder of whatever the current folder is.
  if (Trim(GlobalVars.OutDir).empty() || GlobalVars.OutDir.front() == '/') return true;
  CustomMessageDlg(Format(SOutDirNotAbsolute, GlobalVars.OutDir), SInformationCaption, mtInformation, mbOK);
  return false;
}

bool TFormMain::CheckEncoderExists() {
  if (FileExists(CodecPath())) return true;
  ShowMessageBox(Format(SFileNotFound, CodecPath()), SHintCaption, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool TFormMain::CheckInputOutputDiffer(const std::string& Ext) {
  const TListedSources Sources = ListedSources(*this);
  for (int Row = 0; Row < ListViewFiles->Count(); ++Row) {
    const std::string Input = RowFullPath(Row);
    const std::string Output = CheckOutputPath(ListViewFiles->SubItem(Row, 0), ListViewFiles->Caption(Row),
                                               Ext);
    if (Output == Input) {
      CustomMessageDlg(SInputOutputSame, SInformationCaption, mtInformation, mbOK);
      return false;
    }
    if (const std::string Source = SourceAt(Sources, Output); !Source.empty()) {
      CustomMessageDlg(Format(SOutputIsASource, Output, Source), SInformationCaption, mtInformation, mbOK);
      return false;
    }
  }
  return true;
}

bool TFormMain::CheckOverwrite(const std::string& Ext) {
  for (int Row = 0; Row < ListViewFiles->Count(); ++Row) {
    const std::string Output = CheckOutputPath(ListViewFiles->SubItem(Row, 0), ListViewFiles->Caption(Row),
                                               Ext);
    if (!FileExists(Output)) continue;
    const int Answer = CustomMessageDlg(Format(SOverwriteQuestion, Output), SOverwriteCaption, mtConfirmation,
                                        {mbYes, mbNo, mbCancel, mbYesToAll});
    if (Answer == mrYesToAll) return true;
    if (Answer != mrYes) return false;
  }
  return true;
}

// ---- One batch ----------------------------------------------------------------------------

void TFormMain::EncodeFiles() {
  // Closing the window inside the batch loop ends the program only after the batch's end.
  const TNestedLoopScope Scope;
  // Arm the runner.
  FRedirector->SetInitialPriority(ppIdle);
  FRedirector->SetDefaultErrorMode(true);
  FRedirector->OnData = [this](QObject* Sender, const char* Buffer, uint32_t Size) {
    RedirectorOutput(Sender, Buffer, Size);
  };
  FRedirector->OnErrorData = FRedirector->OnData;
  FRedirector->OnTerminated = [this](QObject* Sender) { RedirectorTerminated(Sender); };
  FRedirector->KillOnDestroy = true;
  TrayIcon->SetToolTip(SStarting);
  // The batch's figures start anew; FilePercent, BatchPercent and LastProgressLine carry over.
  GlobalVars.ErrorsOccurred = false;
  GlobalVars.StopWhenDone = false;
  GlobalVars.LogLines.Clear();
  GlobalVars.TotalFiles = ListViewFiles->Count();
  GlobalVars.DoneFiles = 0;
  GlobalVars.FailedFiles = 0;
  GlobalVars.TotalBytes = 0;
  for (int Row = 0; Row < ListViewFiles->Count(); ++Row)
    GlobalVars.TotalBytes += ListViewFiles->Data(Row)->Size;
  GlobalVars.CurrentSize = 0;
  GlobalVars.FinishedBytes = 0;
  GlobalVars.DoneBytes = 0;
  GlobalVars.BatchStart = Now();
  const int32_t StateBefore = GlobalVars.BatchState;
  GlobalVars.BatchState = BatchWorking;
  FFailedInBatch.clear();
  FFailedIndex.clear();
  FFailedIndexed = 0;
  FWrittenInBatch.clear();
  FSourceStamps.clear();
  // A failure here leaves the batch before its loop, for the application's handler; the
  // batch never ran, so the state goes back to what it was. With no row that can run (every
  // row refused before its run), the batch is over before it began.
  bool Started = false;
  try {
    Started = StartNextFile();
  } catch (...) {
    GlobalVars.BatchState = StateBefore;
    throw;
  }
  if (!Started) FinishBatch();
  ActionListUpdate();
  // Everything of the batch happens in here: output, end notices, next-file messages,
  // the user's commands, the timer.
  while (GlobalVars.BatchState != BatchStopNow && GlobalVars.BatchState != BatchFinished)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Stopped while a file ran: its end notice finds BatchStopNow and books nothing. The cut
  // output goes now, so that the log below tells of it; the end notice looks again, for an
  // output the dying codec made last.
  if (FRedirector->Active()) {
    FRedirector->Terminate(0);
    DeleteStoppedOutput();
  }
  // A close or a click that came while the batch kept the loop from turning (each row refused
  // at its start) is handled now: the questions' modal loops below would drop it.
  QCoreApplication::processEvents();
  // The rows as the batch left them: the save of its last changes may still wait in the queue.
  Guarded([this] { SaveDueFileList(); });
  // The error question and the log window: with failures the log is written once the user has
  // viewed it (declining keeps the previous batch's file); without, it is written and the
  // program closes when so set.
  if (GlobalVars.ErrorsOccurred) {
    if (ShowMessageBox(SViewLogQuestion, SWarningCaption, MB_YESNOCANCEL | MB_ICONEXCLAMATION) == IDYES) {
      std::unique_ptr<TFormLog> FormLog(new TFormLog(this, SLogCaption));
      FormLog->move(x() + (width() - FormLog->width()) / 2, y() + (height() - FormLog->height()) / 2);
      FormLog->SetLines(GlobalVars.LogLines.Lines());
      FormLog->exec();
      SaveBatchLog();
    }
  } else {
    // A log that was not saved keeps the program open, so its message is seen.
    if (SaveBatchLog() && CheckBoxCloseApp->isChecked() && GlobalVars.BatchState == BatchFinished) close();
  }
}

// ---- Starting a file: shared steps --------------------------------------------------------

std::string TFormMain::RowFullPath(int Row) const {
  return ListViewFiles->SubItem(Row, 0) + ListViewFiles->Caption(Row);
}

std::string TFormMain::CheckOutputPath(const std::string& InputFolder, const std::string& Name,
                                       const std::string& Ext) const {
  const bool UseOutDir = !Trim(GlobalVars.OutDir).empty() && DirectoryExists(GlobalVars.OutDir);
  return (UseOutDir ? GlobalVars.OutDir : InputFolder) + ChangeFileExt(Name, Ext);
}

bool TFormMain::TakeNextRow() {
  // Rows that failed in this batch sit at the end and are not run again; rows added or
  // dragged behind them are brought forward by moving the failed ones to the end again.
  for (int Tries = ListViewFiles->Count(); Tries > 0 && FailedInBatch(0); --Tries) {
    if (!HasRunnableRow()) return false;
    MoveFileToEnd(RowFullPath(0));
  }
  return ListViewFiles->Count() > 0 && !FailedInBatch(0);
}

bool TFormMain::TakeRunnableRow(std::string& Output) {
  // Each refused row is booked as failed and moved behind the others, so this ends.
  while (TakeNextRow()) {
    // A row that has gone, or turned into a pipe or a device (the codec would wait on it for
    // ever), since it was listed.
    if (!IsRegularFile(RowFullPath(0))) {
      const bool Gone = !FileExists(RowFullPath(0)) && !DirectoryExists(RowFullPath(0));
      RefuseRow(Format(Gone ? SFileGoneRun : SNotRegularFileRun, RowFullPath(0)));
      continue;
    }
    Output = RunOutputFolder(0) + ChangeFileExt(ListViewFiles->Caption(0), SOutputExt);
    // The codec would wait on a pipe or a device for ever, and write into a folder nothing.
    if (!IsRegularOrAbsent(Output)) {
      RefuseRow(Format(SOutputNotRegularRun, RowFullPath(0), Output));
      continue;
    }
    // A second run on that output would destroy the audio of the first.
    if (OutputWrittenInBatch(Output)) {
      RefuseRow(Format(SOutputTaken, RowFullPath(0), Output));
      continue;
    }
    if (const std::string Source = SourceAtOutput(Output); !Source.empty()) {
      RefuseRow(Format(SOutputIsASourceRun, RowFullPath(0), Output, Source));
      continue;
    }
    const std::string Refusal = SourceRefusal(RowFullPath(0));
    if (Refusal.empty()) return true;
    RefuseRow(Refusal);
  }
  return false;
}

void TFormMain::RefuseRow(const std::string& Line) {
  const std::string FullPath = RowFullPath(0);
  GlobalVars.ErrorsOccurred = true;
  GlobalVars.FailedFiles += 1;
  GlobalVars.FinishedBytes += ListViewFiles->Data(0)->Size;
  FFailedInBatch.push_back(FullPath);
  MoveFileToEnd(FullPath);
  GlobalVars.LogLines.Add(Line);
  if (HasRunnableRow()) GlobalVars.LogLines.Add("");
}

bool TFormMain::OutputWrittenInBatch(const std::string& Output) const {
  const TFileStamp Stamp = FileStamp(Output);
  return std::any_of(FWrittenInBatch.begin(), FWrittenInBatch.end(),
                     [&Stamp](const TFileStamp& Written) { return SameFile(Written, Stamp); });
}

std::string TFormMain::SourceAtOutput(const std::string& Output) {
  // An output that does not exist yet is no source; most do not.
  const TFileStamp Stamp = FileStamp(Output);
  if (!Stamp.Exists) return {};
  for (int Row = 0; Row < ListViewFiles->Count(); ++Row) {
    const std::string Source = RowFullPath(Row);
    // Which file each source is, noted once a batch: statting every row for every output would
    // hold up each start in a long list. Row 0, the one to run, is looked at anew.
    auto [Noted, New] = FSourceStamps.try_emplace(Source);
    if (New || Row == 0) Noted->second = FileStamp(Source);
    if (SameFile(Noted->second, Stamp) && SameFile(FileStamp(Source), Stamp)) return Source;
  }
  return {};
}

bool TFormMain::FailedInBatch(int Row) const {
  // The booked paths only grow during a batch: those booked since the last look join the
  // index, so a long run of failed rows does not cost the square of their number.
  for (; FFailedIndexed < FFailedInBatch.size(); ++FFailedIndexed)
    FFailedIndex.insert(FFailedInBatch[FFailedIndexed]);
  return FFailedIndex.count(RowFullPath(Row)) > 0;
}

bool TFormMain::HasRunnableRow() const {
  for (int Row = 0; Row < ListViewFiles->Count(); ++Row)
    if (!FailedInBatch(Row)) return true;
  return false;
}

std::string TFormMain::RunOutputFolder(int Row) {
  if (Trim(GlobalVars.OutDir).empty()) return ListViewFiles->SubItem(Row, 0);
  // One level only: the parent must exist.
  if (!DirectoryExists(GlobalVars.OutDir) && ::mkdir(GlobalVars.OutDir.c_str(), 0777) != 0)
    RaiseOutDirError(GlobalVars.OutDir, errno);
  return GlobalVars.OutDir;
}

std::string TFormMain::CodecCommandLine(const std::string& Codec, const std::string& Switches,
                                        const std::string& Input, const std::string& Output) {
  // Each path, the codec's own included, is quoted so that the argument splitter gives it back
  // whole, whatever it holds.
  return QuoteArgument(Codec) + Switches + " " + QuoteArgument(Input) + " " + QuoteArgument(Output);
}

void TFormMain::LaunchRun(const std::string& Output) {
  FRun = TRunRecord();
  FRun.Source = RowFullPath(0);
  FRun.Output = Output;
  FRun.OutputBefore = FileStamp(Output);
  // The source is deleted after the run only if it is still this very file.
  FRun.SourceStamp = FileStamp(FRun.Source);
  FRedirector->Execute();
  GlobalVars.CurrentFile = RowFullPath(0);
  GlobalVars.CurrentName = ListViewFiles->Caption(0);
  GlobalVars.CurrentSize = ListViewFiles->Data(0)->Size;
  // Read while the codec runs: the length its output must reach. A source changed since its
  // stamp is not deleted, so what is read here is what the stamp names or nothing goes.
  FRun.SourceAudio = ReadSourceAudio(FRun.Source);
}

// ---- The end of a run: shared steps ---------------------------------------------------------

void TFormMain::BookRun(int NextFileMsg) {
  try {
    // Stopped by the user: nothing is booked, and no cut output is left under a finished name.
    if (GlobalVars.BatchState == BatchStopNow) {
      DeleteStoppedOutput();
      return;
    }
    JudgeRun();
    if (!GlobalVars.CurrentFailed) {
      RemoveDoneRow(GlobalVars.DeleteSource);
      LogSummaryLine();
      CountDoneFile();
    } else {
      BookFailedFile();
    }
    if (BatchFinishTest())
      FinishBatch();
    else
      NextFileStep(NextFileMsg);
  } catch (const std::exception& E) {
    EndOfRunFailed(E);
  }
}

void TFormMain::JudgeRun() {
  FRun.Exit = FRedirector->ExitStatus();
  FRun.HeaderSeen = GlobalVars.HeaderSeen;
  FRun.OutputAfter = FileStamp(FRun.Output);
  FRun.OutputAudio = ReadOutputAudio(FRun.Output);
  FRunVerdict = JudgeRunRecord(FRun);
  GlobalVars.CurrentFailed = FRunVerdict.Outcome == TRunOutcome::Failed;
}

void TFormMain::RemoveDoneRow(bool DeleteSourceFile) {
  // The output now holds this source's audio: no later run of the batch may write over it.
  FWrittenInBatch.push_back(FRun.OutputAfter);
  if (DeleteSourceFile) {
    // A file put in the source's place during the run (or changed in it) is not the one encoded;
    // and a source goes only once its output is on the disk.
    std::string Kept;
    if (FRunVerdict.Outcome == TRunOutcome::DoneSourceKept)
      Kept = FRunVerdict.Line;
    else if (!SameFileUnchanged(FRun.SourceStamp, FileStamp(GlobalVars.CurrentFile)))
      Kept = GetFileSizeByName(GlobalVars.CurrentFile) >= 0 ? Format(SSourceChanged, GlobalVars.CurrentFile)
                                                            : "";
    else
      Kept = OutputOnDisk(FRun);
    if (Kept.empty() && FileExists(GlobalVars.CurrentFile)) std::remove(GlobalVars.CurrentFile.c_str());
    if (!Kept.empty()) GlobalVars.LogLines.Add(Kept);
  }
  RemoveDoneFile(GlobalVars.CurrentFile);
}

void TFormMain::DeleteStoppedOutput() {
  // Only what this run wrote: not an old output it never touched, nor a listed source.
  const TFileStamp Now = FileStamp(FRun.Output);
  if (!Now.Exists || (FRun.OutputBefore.Exists && Now == FRun.OutputBefore)) return;
  if (SameFile(Now, FRun.SourceStamp) || !SourceAtOutput(FRun.Output).empty()) return;
  if (std::remove(FRun.Output.c_str()) == 0)
    GlobalVars.LogLines.Add(Format(SStoppedOutputDeleted, FRun.Output));
}

void TFormMain::CountDoneFile() {
  GlobalVars.DoneFiles += 1;
  if (GlobalVars.DoneFiles == GlobalVars.TotalFiles) {
    SetGaugePosition(0);
    LabelBatchRemaining->setText(QString::fromStdString(SCodingFinished));
  }
}

void TFormMain::BookFailedFile() {
  GlobalVars.ErrorsOccurred = true;
  GlobalVars.FailedFiles += 1;
  FFailedInBatch.push_back(GlobalVars.CurrentFile);
  MoveFileToEnd(GlobalVars.CurrentFile);
  DeleteIfEmpty(CheckOutputPath(ExtractFilePath(GlobalVars.CurrentFile),
                                ExtractFileName(GlobalVars.CurrentFile), SOutputExt));
  GlobalVars.LogLines.Add(Format(SFileFailed, GlobalVars.CurrentFile));
  if (!FRunVerdict.Line.empty()) GlobalVars.LogLines.Add(FRunVerdict.Line);
}

bool TFormMain::BatchFinishTest() const {
  // Counted by rows, not by bookings: rows removed or added during the batch cannot make the
  // end unreachable or come early.
  return GlobalVars.StopWhenDone || !HasRunnableRow();
}

void TFormMain::FinishBatch() {
  if (GlobalVars.PlaySound) PlaySoundFile(ProgramFolder() + SCompleteSound);
  if (GlobalVars.AutoOpen) ShellOpen(GlobalVars.OutDir);
  GlobalVars.BatchState = BatchFinished;
  GlobalVars.LogLines.Add("");
  const std::string Elapsed = FormatDuration(Now() - GlobalVars.BatchStart);
  if (GlobalVars.DoneFiles == 1)
    GlobalVars.LogLines.Add(Format(SOneFileDone, Elapsed));
  else
    GlobalVars.LogLines.Add(Format(SFilesDone, GlobalVars.DoneFiles, Elapsed));
  if (GlobalVars.FailedFiles == 1)
    GlobalVars.LogLines.Add(SOneFileFailed);
  else if (GlobalVars.FailedFiles > 1)
    GlobalVars.LogLines.Add(Format(SFilesFailed, GlobalVars.FailedFiles));
  TrayIcon->SetToolTip(STrayFinished);
}

void TFormMain::NextFileStep(int Msg) {
  GlobalVars.FinishedBytes += GlobalVars.CurrentSize;
  GlobalVars.DoneBytes = GlobalVars.FinishedBytes;
  if (GlobalVars.TotalBytes > 0) {
    GlobalVars.BatchPercent = static_cast<int32_t>(GlobalVars.DoneBytes * 100 / GlobalVars.TotalBytes);
    SetGaugePosition(GaugePosition(GlobalVars.BatchPercent));
  }
  if (GlobalVars.DoneBytes > 0) ShowRemainingTime(Now() - GlobalVars.BatchStart);
  if (ListViewFiles->Count() > 0) {
    GlobalVars.LogLines.Add("");
    PostMessage(Msg);
  }
}

void TFormMain::EndOfRunFailed(const std::exception& E) {
  // The booking broke off half way: end the batch cleanly rather than wait for a file that
  // will never be started, and show why.
  if (BatchRunning()) GlobalVars.BatchState = BatchStopNow;
  HandleApplicationException(E);
}

// ---- Next-file messages -------------------------------------------------------------------

void TFormMain::StartPostedFile() {
  // A message that arrives after the batch has stopped starts nothing.
  if (!BatchRunning()) return;
  try {
    // Nothing left to run (the list was emptied meanwhile): the batch is done.
    if (!StartNextFile()) FinishBatch();
  } catch (const std::exception& E) {
    // A later file that cannot be started ends the batch, which must not wait for it.
    GlobalVars.BatchState = BatchStopNow;
    HandleApplicationException(E);
  }
}

void TFormMain::WMNextFile() { StartPostedFile(); }

void TFormMain::WMStartFile() { StartPostedFile(); }

// ---- The cancel command -------------------------------------------------------------------

void TFormMain::ActionCancelExecute() {
  if (!BatchRunning()) return;
  const int Answer = CustomMessageDlg(SCancelQuestion, SQuestionCaption, mtConfirmation, mbYesNoCancel,
                                      {SStopNow, SWhenDone});
  // The batch may have ended while the question was open; one stopped meanwhile (the window
  // was closed) stays stopped, or the killed run would be booked as done.
  if (GlobalVars.BatchState != BatchFinished && GlobalVars.BatchState != BatchStopNow) {
    if (Answer == mrYes)
      GlobalVars.BatchState = BatchStopNow;
    else if (Answer == mrNo)
      GlobalVars.BatchState = BatchStopWhenDone;
    else
      GlobalVars.BatchState = BatchWorking;
  }
  GlobalVars.StopWhenDone = Answer == mrNo;
}

void TFormMain::btnDecodeClick() {
  ActionDecode->Execute();
  ActionList->Update();
}

void TFormMain::btnCancelClick() {
  ActionCancel->Execute();
  ActionList->Update();
}

// ---- Shared by both output parsers ----------------------------------------------------------

bool TFormMain::IsBlankLine(std::string_view Line) { return TrimView(Line).empty(); }

void TFormMain::ShowWorkingLabel() {
  LabelWorking->setText(
      QString::fromStdString(Format(SWorkingOn, GlobalVars.DoneFiles + GlobalVars.FailedFiles + 1,
                                    GlobalVars.TotalFiles, GlobalVars.CurrentName)));
}

void TFormMain::UpdateBatchFigures() {
  GlobalVars.DoneBytes = GlobalVars.CurrentSize * GlobalVars.FilePercent / 100 + GlobalVars.FinishedBytes;
  // An empty batch computes no percent; the gauge keeps what it shows.
  if (GlobalVars.TotalBytes > 0) {
    GlobalVars.BatchPercent = static_cast<int32_t>(GlobalVars.DoneBytes * 100 / GlobalVars.TotalBytes);
    SetGaugePosition(GaugePosition(GlobalVars.BatchPercent));
  }
}

void TFormMain::SetGaugePosition(int Position) { ProgressBarBatch->setValue(Position); }

void TFormMain::ShowRemainingTime(double Elapsed) {
  const double Estimate = static_cast<double>(GlobalVars.TotalBytes) * Elapsed /
                          static_cast<double>(GlobalVars.DoneBytes);
  LabelBatchRemaining->setText(QString::fromStdString(FormatDuration(Estimate - Elapsed)));
}

void TFormMain::SetTrayProgress(int32_t Percent) {
  // Most lines repeat the name and the percent of the line before: while the tray still shows
  // the tip they gave, formatting it again would change nothing.
  TTrayProgress& Last = FTrayProgress;
  if (Last.Percent == Percent && Last.Name == GlobalVars.CurrentName && TrayIcon->ToolTip() == Last.Tip)
    return;
  TrayIcon->SetToolTip(Format(STrayProgress, GlobalVars.CurrentName, Percent));
  Last.Name = GlobalVars.CurrentName;
  Last.Percent = Percent;
  Last.Tip = TrayIcon->ToolTip();
}
