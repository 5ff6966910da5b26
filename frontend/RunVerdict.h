// The verdict on a codec run: whether its output is shown to hold its source's audio, so that
// the run counts as done and the source may go. One record per run carries the facts: the
// codec's word, and what the source's and the output's own bytes show. The rules stand in one
// ordered table (RunVerdict.cpp); the first that applies decides, with its log line.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/FileUtils.h"
#include "runner/Redirect.h"

// What a file's own bytes show of the audio it holds.
struct TAudio {
  bool Readable = false;  // it begins as its format does: a WAV header, or a frame behind the tags
  bool Whole = false;     // its structure accounts for every byte: WAV chunks, or chained frames
  int64_t Samples = 0;    // samples a channel, as the structure gives them
  int64_t SampleRate = 0;
  double MostSeconds = 0;   // the longest its bytes could play, whatever the structure says
  int SamplesPerFrame = 0;  // of an MP3 stream; 0 for a WAV file
  int64_t Frames = 0;       // audio frames of an MP3 stream
  std::string Broken;       // why an output's structure is broken (a log line), or empty
};
// A WAV file and an MP3 file, as both programs read them: the encoder's sources and the
// decoder's outputs, the decoder's sources and the encoder's outputs.
TAudio WaveAudio(const std::string& FileName);
TAudio Mp3Audio(const std::string& FileName);
// Each program's own (encoder/Batch.cpp, decoder/Batch.cpp): which of the two its sources
// and its outputs are.
TAudio ReadSourceAudio(const std::string& FileName);
TAudio ReadOutputAudio(const std::string& FileName);

// One codec run, from its launch to its booking.
struct TRunRecord {
  std::string Source, Output;
  TFileStamp SourceStamp;   // the source at the launch
  TFileStamp OutputBefore;  // what stood at the output's name at the launch
  TFileStamp OutputAfter;   // the output as it was judged
  TAudio SourceAudio;       // read at the launch
  TAudio OutputAudio;       // read at the end
  // The codec's word.
  TProcessExitStatus Exit;
  bool HeaderSeen = false;
  bool Damaged = false;        // it said it skipped damaged bytes (the decoder's parser stops it then)
  int64_t CodecFrames = 0;     // the frames its counter reached
  int64_t SkippedSamples = 0;  // the samples it says it leaves out (delay and padding)
};

enum class TRunOutcome { Done, DoneSourceKept, Failed };
struct TRunVerdict {
  TRunOutcome Outcome = TRunOutcome::Failed;
  std::string Line;  // why, for the log; empty where the booking's own line says enough
};

// Frames a decode may fall short of its stream besides the samples the codec says it skips:
// it leaves out up to two frames of a stream's end, and a cut first frame.
constexpr int kDecodeSlackFrames = 4;
// The most bits a second of MP3 audio takes: free format streams reach 640 kbit/s, every other
// bitrate is lower; this leaves room above them all.
constexpr int64_t kMostBitsPerSecond = 1000000;

// The first rule of the table that applies to the run.
TRunVerdict JudgeRunRecord(const TRunRecord& Run);

// Before a source goes: the judged output is written through to the disk, its folder entry
// too. The reason it cannot be (a log line), or empty.
std::string OutputOnDisk(const TRunRecord& Run);
