// The encoder program's start of a file and its end-of-run booking. The steps they share
// with the decoder program live in frontend/Batch.cpp.
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "encoder/EncoderOptions.h"
#include "frontend/RunVerdict.h"
#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"

const std::string& TFormMain::CodecPath() const { return GlobalVars.EncoderPath; }

std::string TFormMain::SourceRefusal(const std::string& Source) const {
  // The codec reads a file without this header as raw samples and makes an MP3 of noise from
  // it, so such a file is not run. One that cannot be read here is left to the codec, and so
  // is one that is no regular file: opening a FIFO would wait for a writer.
  struct stat St;
  if (::stat(Source.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return {};
  std::ifstream File(Source, std::ios::binary);
  if (!File) return {};
  char Head[16] = {};
  File.read(Head, sizeof Head);
  // RF64, the WAV file's form beyond 4 GB, which the codec reads as well, has its sizes in
  // the chunk that comes first.
  const bool Riff = File.gcount() >= 12 && std::memcmp(Head, "RIFF", 4) == 0;
  const bool Rf64 = File.gcount() == sizeof Head && std::memcmp(Head, "RF64", 4) == 0 &&
                    std::memcmp(Head + 12, "ds64", 4) == 0;
  const bool Wave = (Riff || Rf64) && std::memcmp(Head + 8, "WAVE", 4) == 0;
  return Wave ? std::string() : Format(SNotAWave, Source);
}

bool TFormMain::StartNextFile() {
  // The first row that may run, its output folder made.
  std::string Output;
  if (!TakeRunnableRow(Output)) return false;
  // The command line.
  std::string Switches;
  BuildEncoderOptions(Switches);
  FRedirector->SetCommandLine(CodecCommandLine(GlobalVars.EncoderPath, Switches, RowFullPath(0), Output));
  // The parser's state for a new run.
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
    return From - 1 < L.size() ? Trim(std::string_view(L).substr(From - 1, To - From + 1)) : std::string();
  };
  const std::string A = Field(9, 13), B = Field(21, 28), C = Field(39, 46), D = Field(57, 66);
  int32_t Samples = 0;
  const bool Decimal = !A.empty() && A.find_first_not_of("0123456789") == std::string::npos;
  if (Decimal && TryStrToInt(A, Samples) && Samples > 0)
    GlobalVars.LogLines.Add(Format(SStatisticsLine, A, C, B, D));
}

TAudio ReadSourceAudio(const std::string& FileName) { return WaveAudio(FileName); }

TAudio ReadOutputAudio(const std::string& FileName) { return Mp3Audio(FileName); }

void TFormMain::RedirectorTerminated(QObject*) { BookRun(WM_NEXTFILE); }
