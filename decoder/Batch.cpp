// The decoder program's start of a file and its end-of-run booking. The steps they share
// with the encoder program live in frontend/Batch.cpp.
#include <exception>

#include "decoder/DecoderRun.h"
#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/ActionList.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"

namespace {

// The codec's only switch.
constexpr const char* kDecodeSwitch = " --decode";

}  // namespace

const std::string& TFormMain::CodecPath() const { return GlobalVars.DecoderPath; }

bool TFormMain::StartNextFile() {
  // S1
  if (!TakeNextRow()) return false;
  // S2
  const std::string Folder = RunOutputFolder(0);
  // S3
  const std::string Output = Folder + ChangeFileExt(ListViewFiles->Caption(0), SOutputExt);
  FRedirector->SetCommandLine(
      CodecCommandLine(GlobalVars.DecoderPath, kDecodeSwitch, RowFullPath(0), Output));
  // S4
  GlobalVars.HeaderSeen = false;
  GlobalVars.CurrentFailed = false;
  StreamDamaged = false;
  // S5, S6
  LaunchRun(Output);
  return true;
}

void TFormMain::RedirectorTerminated(QObject*) {
  try {
    // Step 0, whatever the batch state: the commands get the states they have while a codec
    // runs (the runner still holds the ended process, its row is still listed).
    ActionList->Update();
    // Step 1: stopped by the user; nothing is booked.
    if (GlobalVars.BatchState == BatchStopNow) return;
    // Step 2; a run the parser stopped on a damaged stream left a cut output.
    JudgeRun();
    if (StreamDamaged) GlobalVars.CurrentFailed = true;
    if (!GlobalVars.CurrentFailed) {
      // Step 3
      RemoveDoneRow(GlobalVars.DeleteSource);
      CountDoneFile();
    } else {
      // Step 4
      BookFailedFile();
    }
    // Steps 5 to 7
    if (BatchFinishTest())
      FinishBatch();
    else
      NextFileStep(WM_STARTFILE);
  } catch (const std::exception& E) {
    EndOfRunFailed(E);
  }
}
