// The decoder program's start of a file and its end-of-run booking. The steps they share
// with the encoder program live in frontend/Batch.cpp.
#include "frontend/RunVerdict.h"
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

// A file that is no MP3 stream shows itself in the codec's run and in the verdict on its
// output: nothing is refused before the run.
std::string TFormMain::SourceRefusal(const std::string&) const { return {}; }

bool TFormMain::StartNextFile() {
  // The first row that may run, its output folder made.
  std::string Output;
  if (!TakeRunnableRow(Output)) return false;
  FRedirector->SetCommandLine(CodecCommandLine(GlobalVars.DecoderPath, kDecodeSwitch, RowFullPath(0), Output));
  // The parser's state for a new run.
  GlobalVars.HeaderSeen = false;
  GlobalVars.CurrentFailed = false;
  LaunchRun(Output);
  return true;
}

TAudio ReadSourceAudio(const std::string& FileName) { return Mp3Audio(FileName); }

TAudio ReadOutputAudio(const std::string& FileName) { return WaveAudio(FileName); }

// The decoder logs no summary of a done file.
void TFormMain::LogSummaryLine() {}

void TFormMain::RedirectorTerminated(QObject*) {
  // First, whatever the batch state: the commands get the states they have while a codec
  // runs (the runner still holds the ended process, its row is still listed).
  ActionList->Update();
  BookRun(WM_STARTFILE);
}
