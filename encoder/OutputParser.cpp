// The encoder program's parser of the codec's console output: it waits for the progress
// header, reads the file's percent from every progress line, keeps the batch figures and the
// displays, and copies the codec's statistics block into the batch log.
#include <QLabel>

#include <string_view>

#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/SysUtils.h"

namespace {

constexpr std::string_view kStatisticsHeader = "----- bitrate statistics -----";
constexpr std::string_view kProgressHeader = "    Frame          ";
constexpr std::string_view kEncodingDetails = "Encoding as ";
constexpr std::string_view kEncodingStart = "Encoding ";

// A line shorter than the prefix never matches.
bool StartsWith(const std::string& Line, std::string_view Prefix) {
  return Line.size() >= Prefix.size() && Line.compare(0, Prefix.size(), Prefix) == 0;
}

}  // namespace

void TFormMain::RedirectorOutput(QObject*, const char* Buffer, uint32_t Size) {
  const std::vector<std::string> Lines = ChunkLines(Buffer, Size);
  const int LineCount = static_cast<int>(Lines.size());
  for (const std::string& Line : Lines) {
    if (IsBlankLine(Line)) continue;
    if (StartsWith(Line, kStatisticsHeader)) {
      GlobalVars.InStatistics = true;
      GlobalVars.LogLines.Add(Line);
    } else if (GlobalVars.InStatistics) {
      GlobalVars.LogLines.Add(Line);
    } else if (GlobalVars.HeaderSeen) {
      ProgressLine(Line, LineCount);
    } else if (StartsWith(Line, kProgressHeader)) {
      GlobalVars.HeaderSeen = true;
    } else if (StartsWith(Line, kEncodingDetails)) {
      // Nothing: it names the format, not the file.
    } else if (StartsWith(Line, kEncodingStart)) {
      ShowWorkingLabel();
    }
  }
}

void TFormMain::ProgressLine(const std::string& L, int ChunkLineCount) {
  const double Elapsed = Now() - GlobalVars.BatchStart;
  // The column of the percent field, from the first progress line of the run.
  if (GlobalVars.PercentColumn == 0) {
    const size_t Pos = L.find('%');
    GlobalVars.PercentColumn = (Pos == std::string::npos ? 0 : static_cast<int32_t>(Pos) + 1) - 3;
  }
  // Up to three characters from that column, an opening parenthesis dropped.
  const size_t From = static_cast<size_t>(GlobalVars.PercentColumn < 1 ? 1 : GlobalVars.PercentColumn) - 1;
  std::string S = From < L.size() ? Trim(std::string_view(L).substr(From, 3)) : std::string();
  if (!S.empty() && S[0] == '(') S.erase(0, 1);
  const int32_t P = StrToIntDef(S, 0);
  if (P >= 1 && P <= 100) GlobalVars.FilePercent = P;
  UpdateBatchFigures();
  // The remaining time, refreshed once the counter has grown past the chunk's lines.
  if (GlobalVars.DoneBytes > 0) {
    if (ChunkLineCount < FTimeUpdateCount) {
      ShowRemainingTime(Elapsed);
      FTimeUpdateCount = 0;
    }
    FTimeUpdateCount += 1;
  }
  SetTrayProgress(GlobalVars.FilePercent);
  // The last one gives the log's summary line once the file is done.
  GlobalVars.LastProgressLine = L;
}
