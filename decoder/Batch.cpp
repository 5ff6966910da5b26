// The decoder program's start of a file and its end-of-run booking. The steps they share
// with the encoder program live in frontend/Batch.cpp.
#include <exception>

#include "decoder/DecoderRun.h"
#include "decoder/StreamLength.h"
#include "decoder/WaveOutput.h"
#include "frontend/FileUtils.h"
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

// The running source's stream, read at the launch: by the run's end the path may name
// another file.
TStreamLayout RunLayout;

}  // namespace

const std::string& TFormMain::CodecPath() const { return GlobalVars.DecoderPath; }

// A file that is no MP3 stream shows itself in the codec's run: no frame counter, a damage
// line, or a decode short of the stream. Nothing is refused before the run.
std::string TFormMain::SourceRefusal(const std::string&) const { return {}; }

bool TFormMain::StartNextFile() {
  // The first row that may run, its output folder made.
  std::string Output;
  if (!TakeRunnableRow(Output)) return false;
  FRedirector->SetCommandLine(CodecCommandLine(GlobalVars.DecoderPath, kDecodeSwitch, RowFullPath(0), Output));
  // The parser's state for a new run.
  GlobalVars.HeaderSeen = false;
  GlobalVars.CurrentFailed = false;
  StreamDamaged = false;
  FrameCounter = TFrameCounter();
  RunLayout = ReadStreamLayout(RowFullPath(0));
  LaunchRun(Output);
  return true;
}

std::string TFormMain::RunDefect() const {
  // One the parser stopped on a damaged stream, or one that decoded fewer frames than the
  // stream holds, left a cut output; so did one whose WAV file is cut (a full disk: the codec
  // ends well all the same).
  if (StreamDamaged) return SStreamDamagedLine;
  if (DecodeEndedShort(FrameCounter, RunLayout))
    return Format(SDecodeEndedShort, FrameCounter.Frame, FrameCounter.Total);
  const TWaveFacts Facts = ReadWaveFacts(FRunOutput);
  // A file of no more than a WAV header that is none holds no audio: the codec took the file
  // for a stream it could not decode (it does so with a WAV file named .mp3) and still ended well.
  constexpr int64_t kWaveHeaderBytes = 44;
  if (!Facts.Wave && GetFileSizeByName(FRunOutput) <= kWaveHeaderBytes)
    return Format(SWaveNoAudio, FRunOutput);
  return WaveOutputDefect(FRunOutput, Facts, FrameCounter, RunLayout);
}

void TFormMain::RedirectorTerminated(QObject*) {
  try {
    // First, whatever the batch state: the commands get the states they have while a codec
    // runs (the runner still holds the ended process, its row is still listed).
    ActionList->Update();
    // Stopped by the user: nothing is booked.
    if (GlobalVars.BatchState == BatchStopNow) return;
    JudgeRun();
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
