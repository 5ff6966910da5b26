// Whether the WAV file a decode wrote holds the whole decode: its header agrees with its size,
// and its samples are as many as the frames the codec reported decoding give.
#pragma once

#include <cstdint>
#include <string>

#include "decoder/DecoderRun.h"
#include "decoder/StreamLength.h"

// What the head of a WAV file says about it, and its real size.
struct TWaveFacts {
  bool Wave = false;         // begins with RIFF ... WAVE
  bool FormatFound = false;  // a "fmt " chunk with a block size
  bool DataFound = false;    // a "data" chunk
  int64_t FileSize = 0;
  int64_t RiffSize = 0;    // the size the RIFF header gives
  int64_t DataOffset = 0;  // where the samples begin
  int64_t DataSize = 0;    // the size the data chunk gives
  int BlockAlign = 0;      // bytes of one sample of all channels
  int64_t SampleRate = 0;  // samples a second
};
// Reads the chunks in front of the samples; a file that is missing or no regular file has
// Wave false.
TWaveFacts ReadWaveFacts(const std::string& FileName);

// Samples a decode may fall short of the frames it counted: the codec leaves out up to two
// frames of a stream's end besides the samples it says it skips.
constexpr int32_t kSampleFrameSlack = 4;

// The most bits a second of MP3 audio takes: free format streams reach 640 kbit/s, every other
// bitrate is lower; this leaves room above them all.
constexpr int64_t kMostBitsPerSecond = 1000000;

// Why the WAV file Output of a decode counted by Counter, of the MP3 file laid out as Source,
// does not hold the whole decode, as a log line; empty when it does, or when the file is no WAV
// file (that cannot be judged here). Its samples must be as many as the frames counted give,
// and cover the time the source's audio bytes last at the most bits a second at least: fewer
// come from a file that is no MP3 stream, which the codec may take for a few frames of one.
// A stream whose end was not found is not judged by its bytes.
std::string WaveOutputDefect(const std::string& Output, const TWaveFacts& Facts, const TFrameCounter& Counter,
                             const TStreamLayout& Source);
