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
  // S1
  if (!TakeNextRow()) return false;
  // S2
  const std::string Folder = RunOutputFolder(0);
  // S3
  std::string Switches;
  BuildEncoderOptions(Switches);
  const std::string Output = Folder + ChangeFileExt(ListViewFiles->Caption(0), SOutputExt);
  FRedirector->SetCommandLine(
      CodecCommandLine(GlobalVars.EncoderPath, Switches, RowFullPath(0), Output));
  // S4
  GlobalVars.HeaderSeen = false;
  GlobalVars.InStatistics = false;
  GlobalVars.CurrentFailed = false;
  // S5, S6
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
    // Step 1: stopped by the user; nothing is booked.
    if (GlobalVars.BatchState == BatchStopNow) return;
    // Step 2
    JudgeRun();
    if (!GlobalVars.CurrentFailed) {
      // Step 3
      RemoveDoneRow(GlobalVars.DeleteSource);
      LogSummaryLine();
      CountDoneFile();
    } else {
      // Step 4
      BookFailedFile();
    }
    // Steps 5 to 7
    if (BatchFinishTest())
      FinishBatch();
    else
      NextFileStep(WM_NEXTFILE);
  } catch (const std::exception& E) {
    EndOfRunFailed(E);
  }
}
