// The decoder program's parser of the codec's console output: it stops the codec on a damaged
// stream, waits for the first frame counter line, reads the file's percent from the frame
// counter of every later line and keeps the batch figures and the displays. It writes nothing
// to the batch log.
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"

namespace {

// Lines are tested by their first characters, exactly and with case.
constexpr std::string_view kDamagedStream = "bitstream problem:";
// The codec's own words when it skips damaged bytes. It writes them after backspaces that
// erase its last counter line, so they are looked for anywhere in a line.
constexpr std::string_view kCodecResyncing = "hip: bitstream problem, resyncing skipping ";
constexpr std::string_view kProgressHeader = "Frame# ";
constexpr std::string_view kOutputLine = "output: ";
constexpr std::string_view kInputLine = "input: ";
// The codec's words for the samples of the stream's delay and padding that it leaves out.
constexpr std::string_view kSkipping[] = {"skipping initial ", "skipping final "};
constexpr std::string_view kSamples = " samples";

// Characters From to To (1-based, inclusive) of L, trimmed: empty when To lies before From,
// cut where L ends.
std::string_view Field(std::string_view L, int64_t From, int64_t To) {
  if (From < 1) From = 1;
  if (To < From || From > static_cast<int64_t>(L.size())) return {};
  return TrimView(L.substr(From - 1, To - From + 1));
}

// A signed decimal integer within 32 bits, else 0.
int32_t DecimalOrZero(std::string_view S) {
  const size_t Digits = !S.empty() && (S[0] == '-' || S[0] == '+') ? 1 : 0;
  if (Digits == S.size() || S.find_first_not_of("0123456789", Digits) != std::string_view::npos) return 0;
  int32_t Value = 0;
  return TryStrToInt(S, Value) ? Value : 0;
}

// 1-based position of the first C in L, 0 when there is none.
int64_t Pos(std::string_view L, char C) {
  const size_t P = L.find(C);
  return P == std::string_view::npos ? 0 : static_cast<int64_t>(P) + 1;
}

// The samples a "skipping initial N samples" or "skipping final N samples" line names, else 0.
// Like the damage words they may follow backspaces on a counter's line.
int64_t SkippedSamplesOf(std::string_view L) {
  for (const std::string_view Words : kSkipping) {
    const size_t At = L.find(Words);
    if (At == std::string_view::npos) continue;
    const std::string_view Rest = L.substr(At + Words.size());
    int32_t Samples = 0;
    const size_t End = Rest.find(kSamples);
    return End != std::string_view::npos && TryStrToInt(Rest.substr(0, End), Samples) && Samples > 0 ? Samples
                                                                                                     : 0;
  }
  return 0;
}

}  // namespace

void TFormMain::RedirectorOutput(QObject*, const char* Buffer, uint32_t Size) {
  ForEachLine(std::string_view(Buffer, Size), [this](std::string_view Line) {
    if (IsBlankLine(Line)) return;
    if (Line.starts_with(kDamagedStream) || Line.find(kCodecResyncing) != std::string_view::npos) {
      // The end of the run is reported later, after the output still in the pipes.
      if (!FRun.Damaged && FRedirector->Active()) FRedirector->Terminate(0);
      FRun.Damaged = true;
    }
    FRun.SkippedSamples += SkippedSamplesOf(Line);
    if (GlobalVars.HeaderSeen) {
      ProgressLine(Line, 0);
    } else if (Line.starts_with(kProgressHeader)) {
      GlobalVars.HeaderSeen = true;
    } else if (Line.starts_with(kOutputLine)) {
      // Nothing: it names the output, not the row.
    } else if (Line.starts_with(kInputLine)) {
      ShowWorkingLabel();
    }
  });
}

// One line after the header. The decoder's throttle does not look at the chunk.
void TFormMain::ProgressLine(std::string_view L, int) {
  // "Frame# n [m]" or "Frame# n/m"; the counter starts after the six characters "Frame#".
  std::string_view Current, Total;
  if (const int64_t P = Pos(L, '['); P > 0) {
    Current = Field(L, 7, P - 1);
    Total = Field(L, P + 1, Pos(L, ']') - 1);
  } else {
    const int64_t Q = Pos(L, '/');
    Current = Field(L, 7, Q - 1);
    Total = Field(L, Q + 1, Q + 7);
  }
  const int32_t C = DecimalOrZero(Current);
  const int32_t T = DecimalOrZero(Total);
  // The highest counter of the run: a line cut in two by the pipe shows less, never more.
  if (T > 0) FRun.CodecFrames = std::max<int64_t>(FRun.CodecFrames, C);
  // The file's percent: c * 100 is a 32-bit product and wraps as such; an exact half rounds to even.
  if (T > 0) {
    const auto Scaled = static_cast<int32_t>(static_cast<uint32_t>(C) * 100u);
    const double X = static_cast<double>(Scaled) / T;
    if (X > 0 && X <= 100) GlobalVars.FilePercent = static_cast<int32_t>(std::nearbyint(X));
  }
  UpdateBatchFigures();
  // The remaining time: the 102nd counted line after the window's creation is the first to refresh the
  // label, then every 101st. Only a refresh needs the clock.
  if (GlobalVars.DoneBytes > 0) {
    if (FTimeUpdateCount > 100) {
      ShowRemainingTime(Now() - GlobalVars.BatchStart);
      FTimeUpdateCount = 0;
    }
    FTimeUpdateCount += 1;
  }
  // The decoder's tip shows the batch's percent.
  SetTrayProgress(GlobalVars.BatchPercent);
  // Rows added or removed since the last line: the label shows the new count.
  if (FListChanged) {
    ShowWorkingLabel();
    FListChanged = false;
  }
}
