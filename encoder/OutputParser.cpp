// The encoder program's parser of the codec's console output: it waits for the progress
// header, reads the file's percent from every progress line, keeps the batch figures and the
// displays, and copies the codec's statistics block into the batch log.
#include <QLabel>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/SysUtils.h"

namespace {

constexpr std::string_view kStatisticsHeader = "----- bitrate statistics -----";
constexpr std::string_view kProgressHeader = "    Frame          ";
constexpr std::string_view kEncodingDetails = "Encoding as ";
constexpr std::string_view kEncodingStart = "Encoding ";

// The frames a progress line counts as encoded, the number before the first "/" of its first
// column ("   116/116   (100%)|..."); 0 for any other line.
int64_t EncodedFramesOf(std::string_view L) {
  const size_t Bar = L.find('|'), Slash = L.find('/');
  if (Bar == std::string_view::npos || Slash == std::string_view::npos || Slash > Bar) return 0;
  size_t From = Slash;
  while (From > 0 && L[From - 1] >= '0' && L[From - 1] <= '9') --From;
  int32_t Frames = 0;
  return From < Slash && TryStrToInt(L.substr(From, Slash - From), Frames) ? Frames : 0;
}

}  // namespace

void TFormMain::RedirectorOutput(QObject*, const char* Buffer, uint32_t Size) {
  const std::string_view Text(Buffer, Size);
  // The remaining-time throttle of every progress line compares with the whole chunk's count.
  const int LineCount = static_cast<int>(CountLines(Text));
  ForEachLine(Text, [this, LineCount](std::string_view Line) {
    if (IsBlankLine(Line)) return;
    if (Line.starts_with(kStatisticsHeader)) {
      GlobalVars.InStatistics = true;
      GlobalVars.LogLines.Add(std::string(Line));
    } else if (GlobalVars.InStatistics) {
      GlobalVars.LogLines.Add(std::string(Line));
    } else if (GlobalVars.HeaderSeen) {
      ProgressLine(Line, LineCount);
    } else if (Line.starts_with(kProgressHeader)) {
      GlobalVars.HeaderSeen = true;
    } else if (Line.starts_with(kEncodingDetails)) {
      // Nothing: it names the format, not the file.
    } else if (Line.starts_with(kEncodingStart)) {
      ShowWorkingLabel();
    }
  });
}

void TFormMain::ProgressLine(std::string_view L, int ChunkLineCount) {
  // The column of the percent field, from the first progress line of the run.
  if (GlobalVars.PercentColumn == 0) {
    const size_t Pos = L.find('%');
    GlobalVars.PercentColumn = (Pos == std::string_view::npos ? 0 : static_cast<int32_t>(Pos) + 1) - 3;
  }
  // Up to three characters from that column, an opening parenthesis dropped.
  const size_t From = static_cast<size_t>(GlobalVars.PercentColumn < 1 ? 1 : GlobalVars.PercentColumn) - 1;
  std::string_view S = From < L.size() ? TrimView(L.substr(From, 3)) : std::string_view();
  if (S.starts_with('(')) S.remove_prefix(1);
  const int32_t P = StrToIntDef(S, 0);
  if (P >= 1 && P <= 100) GlobalVars.FilePercent = P;
  UpdateBatchFigures();
  // The remaining time, refreshed once the counter has grown past the chunk's lines. Only a
  // refresh needs the clock.
  if (GlobalVars.DoneBytes > 0) {
    if (ChunkLineCount < FTimeUpdateCount) {
      ShowRemainingTime(Now() - GlobalVars.BatchStart);
      FTimeUpdateCount = 0;
    }
    FTimeUpdateCount += 1;
  }
  SetTrayProgress(GlobalVars.FilePercent);
  // The last one gives the log's summary line once the file is done.
  GlobalVars.LastProgressLine.assign(L);
  // The most frames counted, against which the output is measured at the end.
  FRun.CodecFrames = std::max(FRun.CodecFrames, EncodedFramesOf(L));
}
