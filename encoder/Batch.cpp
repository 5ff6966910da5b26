// The encoder program's start of a file and its end-of-run booking. The steps they share
// with the decoder program live in frontend/Batch.cpp.
#include <exception>

#include "encoder/EncoderOptions.h"
#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"

const std::string& TFormMain::CodecPath() const { return GlobalVars.EncoderPath; }

bool TFormMain::StartNextFile() {
  if (!TakeNextRow()) return false;
  const std::string Folder = RunOutputFolder(0);
  // The codec reads the first row and writes beside it, or into the output folder.
  std::string Switches;
  BuildEncoderOptions(Switches);
  const std::string Output = Folder + ChangeFileExt(ListViewFiles->Caption(0), SOutputExt);
  FRedirector->SetCommandLine(
      CodecCommandLine(GlobalVars.EncoderPath, Switches, RowFullPath(0), Output));
  // The parser's state of the run before.
  GlobalVars.HeaderSeen = false;
  GlobalVars.InStatistics = false;
  GlobalVars.CurrentFailed = false;
  LaunchRun(Output);
  return true;
}

void TFormMain::LogSummaryLine() {
  // The codec's last progress line holds the samples, the times and the speed at fixed
  // columns.
  const std::string& L = GlobalVars.LastProgressLine;
  const auto Field = [&L](size_t From, size_t To) {
    return From - 1 < L.size() ? Trim(std::string_view(L).substr(From - 1, To - From + 1))
                               : std::string();
  };
  const std::string A = Field(9, 13), B = Field(21, 28), C = Field(39, 46), D = Field(57, 66);
  int32_t Samples = 0;
  const bool Decimal = !A.empty() && A.find_first_not_of("0123456789") == std::string::npos;
  if (Decimal && TryStrToInt(A, Samples) && Samples > 0)
    GlobalVars.LogLines.Add(Format(SStatisticsLine, A, C, B, D));
}

void TFormMain::RedirectorTerminated(QObject*) {
  try {
    // Stopped by the user: nothing is booked.
    if (GlobalVars.BatchState == BatchStopNow) return;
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
      NextFileStep(WM_NEXTFILE);
  } catch (const std::exception& E) {
    EndOfRunFailed(E);
  }
}
