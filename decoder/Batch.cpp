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
  if (!TakeNextRow()) return false;
  const std::string Folder = RunOutputFolder(0);
  // The codec reads the first row and writes beside it, or into the output folder.
  const std::string Output = Folder + ChangeFileExt(ListViewFiles->Caption(0), SOutputExt);
  FRedirector->SetCommandLine(
      CodecCommandLine(GlobalVars.DecoderPath, kDecodeSwitch, RowFullPath(0), Output));
  // The parser's state of the run before.
  GlobalVars.HeaderSeen = false;
  GlobalVars.CurrentFailed = false;
  StreamDamaged = false;
  LaunchRun(Output);
  return true;
}

void TFormMain::RedirectorTerminated(QObject*) {
  try {
    // First, whatever the batch state: the commands get the states they have while a codec
    // runs (the runner still holds the ended process, its row is still listed).
    ActionList->Update();
    // Stopped by the user: nothing is booked.
    if (GlobalVars.BatchState == BatchStopNow) return;
    // A run the parser stopped on a damaged stream left a cut output.
    JudgeRun();
    if (StreamDamaged) GlobalVars.CurrentFailed = true;
    if (!GlobalVars.CurrentFailed) {
      RemoveDoneRow(GlobalVars.DeleteSource);
      CountDoneFile();
    } else {
      BookFailedFile();
    }
    if (BatchFinishTest())
      FinishBatch();
    else
      NextFileStep(WM_STARTFILE);
  } catch (const std::exception& E) {
    EndOfRunFailed(E);
  }
}
