#include "decoder/WaveOutput.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

#include "frontend/ResStr.h"
#include "platform/SysUtils.h"

namespace {

// How many chunks in front of the samples are read at most.
constexpr int kChunkLimit = 64;
// The largest file a RIFF header's 32-bit sizes can describe.
constexpr int64_t kRiffLimit = int64_t{0xFFFFFFFF};
// The fewest samples a frame holds (Layer I), when the stream's own count is not known.
constexpr int kFewestSamplesPerFrame = 384;

}  // namespace

TWaveFacts ReadWaveFacts(const std::string& FileName) {
  TWaveFacts Facts;
  struct stat St;
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return Facts;
  std::ifstream File(FileName, std::ios::binary);
  unsigned char Head[12] = {};
  if (!File.read(reinterpret_cast<char*>(Head), sizeof Head) || std::memcmp(Head, "RIFF", 4) != 0 ||
      std::memcmp(Head + 8, "WAVE", 4) != 0)
    return Facts;
  Facts.Wave = true;
  Facts.FileSize = St.st_size;
  Facts.RiffSize = LittleEndian32(Head + 4);
  int64_t Pos = 12;
  for (int Chunk = 0; Chunk < kChunkLimit; ++Chunk) {
    unsigned char Header[8] = {};
    File.clear();
    File.seekg(Pos);
    if (!File.read(reinterpret_cast<char*>(Header), sizeof Header)) break;
    const int64_t Size = LittleEndian32(Header + 4);
    if (std::memcmp(Header, "data", 4) == 0) {
      Facts.DataFound = true;
      Facts.DataOffset = Pos + 8;
      Facts.DataSize = Size;
      break;
    }
    if (std::memcmp(Header, "fmt ", 4) == 0 && Size >= 14) {
      unsigned char Format[14] = {};
      if (File.read(reinterpret_cast<char*>(Format), sizeof Format)) {
        Facts.SampleRate = LittleEndian32(Format + 4);
        Facts.BlockAlign = Format[12] | (Format[13] << 8);
        Facts.FormatFound = Facts.BlockAlign > 0;
      }
    }
    Pos += 8 + Size + (Size & 1);
  }
  return Facts;
}

std::string WaveOutputDefect(const std::string& Output, const TWaveFacts& Facts, const TFrameCounter& Counter,
                             const TStreamLayout& Source) {
  if (!Facts.Wave) return {};
  if (!Facts.FormatFound || !Facts.DataFound) return Format(SWaveHeaderBroken, Output);
  // A file too large for the header's sizes is judged by its size alone.
  const bool SizesHold = Facts.FileSize <= kRiffLimit;
  if (SizesHold && (Facts.RiffSize + 8 != Facts.FileSize || Facts.DataOffset + Facts.DataSize > Facts.FileSize))
    return Format(SWaveSizeDisagrees, Output, Facts.FileSize, Facts.RiffSize + 8);
  const int64_t DataBytes = SizesHold ? Facts.DataSize : Facts.FileSize - Facts.DataOffset;
  const int64_t Samples = DataBytes / Facts.BlockAlign;
  const int PerFrame = Source.SamplesPerFrame > 0 ? Source.SamplesPerFrame : kFewestSamplesPerFrame;
  const int64_t Slack = kSampleFrameSlack * PerFrame + Counter.SkippedSamples;
  if (Samples < int64_t{Counter.Frame} * PerFrame - Slack)
    return Format(SWaveTooFewSamples, Output, Samples, Counter.Frame);
  // Bytes behind a stream's frames that are no tag may be anything: then its end is not known.
  const bool EndKnown = Source.EndFound || !Source.FrameFound;
  const int64_t AudioBytes = EndKnown ? Source.AudioEnd - Source.AudioStart : 0;
  const double SourceSeconds = static_cast<double>(AudioBytes) * 8 / kMostBitsPerSecond;
  if (AudioBytes > 0 &&
      static_cast<double>(Samples) < SourceSeconds * static_cast<double>(Facts.SampleRate) - Slack)
    return Format(SWaveTooFewForSource, Output, Samples, AudioBytes);
  return {};
}
