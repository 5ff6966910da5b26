#include "frontend/RunVerdict.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/Mp3Frames.h"
#include "frontend/ResStr.h"
#include "frontend/WaveFile.h"
#include "platform/SysUtils.h"

namespace {

// The samples a frame holds when no stream of the run says: an MPEG-1 frame's.
constexpr int kDefaultSamplesPerFrame = 1152;

double Seconds(int64_t Samples, int64_t Rate) {
  return Rate > 0 ? static_cast<double>(Samples) / static_cast<double>(Rate) : 0;
}

// "1.500 s": milliseconds, the same in every locale.
std::string SecondsText(double S) {
  const int64_t Ms = static_cast<int64_t>(S * 1000 + 0.5);
  const std::string Frac = std::to_string(1000 + Ms % 1000).substr(1);
  return std::to_string(Ms / 1000) + "." + Frac + " s";
}

// The run's MP3 side (the decoder's source, the encoder's output) sets the frame size.
int SamplesPerFrame(const TRunRecord& R) {
  if (R.OutputAudio.SamplesPerFrame > 0) return R.OutputAudio.SamplesPerFrame;
  if (R.SourceAudio.SamplesPerFrame > 0) return R.SourceAudio.SamplesPerFrame;
  return kDefaultSamplesPerFrame;
}

// What a healthy output may lack of its source: the samples the codec says it leaves out, and
// a few frames at the stream's ends; in the output's samples.
int64_t AllowedShortfall(const TRunRecord& R) {
  return R.SkippedSamples + int64_t{kDecodeSlackFrames} * SamplesPerFrame(R);
}

double OutputSeconds(const TRunRecord& R) { return Seconds(R.OutputAudio.Samples, R.OutputAudio.SampleRate); }

double SourceSeconds(const TRunRecord& R) { return Seconds(R.SourceAudio.Samples, R.SourceAudio.SampleRate); }

double AllowedSeconds(const TRunRecord& R) {
  return Seconds(AllowedShortfall(R),
                 R.OutputAudio.SampleRate > 0 ? R.OutputAudio.SampleRate : R.SourceAudio.SampleRate);
}

bool StatusFailed(const TRunRecord& R) {
  const TProcessExitStatus& S = R.Exit;
  return S.Aborted || (S.Exited ? S.ExitCode != 0 : !S.KilledByUs);
}

// An old output that the run left as it was is not the run's work: the codec may end well
// without writing a byte.
bool NoOutput(const TRunRecord& R) {
  const TFileStamp& After = R.OutputAfter;
  return !After.Exists || After.Size == 0 || (R.OutputBefore.Exists && After == R.OutputBefore);
}

// Fewer frames than the codec counted (an MP3 output holds them exactly), or fewer samples
// than they give less what a decode leaves out.
bool ShortOfCodec(const TRunRecord& R) {
  const TAudio& Out = R.OutputAudio;
  if (Out.SamplesPerFrame > 0) return Out.Frames < R.CodecFrames;
  return Out.Samples < R.CodecFrames * SamplesPerFrame(R) - AllowedShortfall(R);
}

int64_t OutputCount(const TRunRecord& R) {
  return R.OutputAudio.SamplesPerFrame > 0 ? R.OutputAudio.Frames : R.OutputAudio.Samples;
}

struct TRule {
  TRunOutcome Outcome;
  bool (*Applies)(const TRunRecord&);
  std::string (*Line)(const TRunRecord&);
};

std::string NoLine(const TRunRecord&) { return {}; }

// In order; the first rule that applies decides. Every rule before the last keeps the source.
const TRule kRules[] = {
    // The codec's word: a status that could not be read proves nothing.
    {TRunOutcome::Failed, [](const TRunRecord& R) { return R.Exit.Unknown; },
     [](const TRunRecord& R) { return Format(SExitStatusUnknown, R.Source); }},
    {TRunOutcome::Failed, StatusFailed, NoLine},
    {TRunOutcome::Failed, [](const TRunRecord& R) { return !R.HeaderSeen; }, NoLine},
    {TRunOutcome::Failed, [](const TRunRecord& R) { return R.Damaged; },
     [](const TRunRecord&) { return std::string(SStreamDamagedLine); }},
    // The output's own bytes.
    {TRunOutcome::Failed, NoOutput, NoLine},
    {TRunOutcome::Failed, [](const TRunRecord& R) { return !R.OutputAudio.Readable; },
     [](const TRunRecord& R) { return Format(SOutputNoStream, R.Output); }},
    {TRunOutcome::Failed, [](const TRunRecord& R) { return !R.OutputAudio.Broken.empty(); },
     [](const TRunRecord& R) { return R.OutputAudio.Broken; }},
    {TRunOutcome::Failed, ShortOfCodec,
     [](const TRunRecord& R) { return Format(SOutputShortOfCodec, R.Output, OutputCount(R), R.CodecFrames); }},
    // Against the source's own bytes: its length where its structure accounts for them all,
    // else the longest they could play.
    {TRunOutcome::Failed,
     [](const TRunRecord& R) {
       return R.SourceAudio.Whole && OutputSeconds(R) < SourceSeconds(R) - AllowedSeconds(R);
     },
     [](const TRunRecord& R) {
       return Format(SOutputShortOfSource, R.Output, SecondsText(OutputSeconds(R)),
                     SecondsText(SourceSeconds(R)));
     }},
    {TRunOutcome::Failed,
     [](const TRunRecord& R) {
       return !R.SourceAudio.Whole && OutputSeconds(R) < R.SourceAudio.MostSeconds - AllowedSeconds(R);
     },
     [](const TRunRecord& R) {
       return Format(SOutputShortOfBytes, R.Output, SecondsText(OutputSeconds(R)),
                     SecondsText(R.SourceAudio.MostSeconds));
     }},
    {TRunOutcome::DoneSourceKept, [](const TRunRecord& R) { return !R.SourceAudio.Whole; },
     [](const TRunRecord& R) { return Format(SSourceNotWhole, R.Source); }},
    {TRunOutcome::Done, [](const TRunRecord&) { return true; }, NoLine},
};

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash + 1);
}

// fsync of a file opened read-only: the written pages of every descriptor go to the disk.
int SyncPath(const std::string& Path, const TFileStamp* Expected) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) return errno;
  struct stat St;
  int Error = 0;
  if (Expected && (::fstat(Fd, &St) != 0 || St.st_dev != Expected->Dev || St.st_ino != Expected->Ino))
    Error = ESTALE;
  else if (::fsync(Fd) != 0)
    Error = errno;
  ::close(Fd);
  return Error;
}

}  // namespace

TAudio WaveAudio(const std::string& FileName) {
  const TWaveFile W = ReadWaveFile(FileName);
  TAudio A;
  A.Readable = W.Wave;
  A.Whole = W.ChunksAccount;
  A.SampleRate = W.FormatFound ? W.SampleRate : 0;
  A.Samples = W.FormatFound && W.DataFound ? AnnouncedSamples(W) : 0;
  A.MostSeconds = W.FormatFound && W.DataFound ? Seconds(SamplesInBytes(W), W.SampleRate) : 0;
  if (!W.Wave || W.ChunksAccount) return A;
  const int64_t DataEnd = W.DataOffset + W.DataSize;
  if (!W.FormatFound || !W.DataFound)
    A.Broken = Format(SWaveHeaderBroken, FileName);
  else if (W.AnnouncedSize > W.Bytes + 1 || DataEnd > W.Bytes)
    A.Broken = Format(SWaveSizeDisagrees, FileName, W.Bytes, W.AnnouncedSize);
  else if (W.AnnouncedSize < W.Bytes)
    A.Broken = Format(SWaveLonger, FileName, W.Bytes, W.AnnouncedSize);
  else
    A.Broken = Format(SWaveHeaderBroken, FileName);
  return A;
}

TAudio Mp3Audio(const std::string& FileName) {
  const TMp3Stream S = ReadMp3Stream(FileName);
  TAudio A;
  A.Readable = S.Stream;
  A.Whole = S.Chained;
  A.SampleRate = S.SampleRate;
  A.SamplesPerFrame = S.SamplesPerFrame;
  A.Frames = S.Frames;
  A.Samples = S.Frames * S.SamplesPerFrame;
  A.MostSeconds = static_cast<double>(S.AudioEnd - S.AudioStart) * 8 / static_cast<double>(kMostBitsPerSecond);
  if (S.Stream && !S.Chained) A.Broken = Format(SMp3Cut, FileName, S.EndOfFrames, S.Bytes);
  return A;
}

TRunVerdict JudgeRunRecord(const TRunRecord& Run) {
  for (const TRule& Rule : kRules)
    if (Rule.Applies(Run)) return {Rule.Outcome, Rule.Line(Run)};
  return {};
}

std::string OutputOnDisk(const TRunRecord& Run) {
  int Error = SyncPath(Run.Output, &Run.OutputAfter);
  if (Error == 0) Error = SyncPath(FolderOf(Run.Output), nullptr);
  return Error == 0 ? std::string() : Format(SOutputNotOnDisk, Run.Source, Run.Output, std::strerror(Error));
}
