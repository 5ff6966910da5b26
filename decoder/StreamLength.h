// Whether a decode ended short of its stream: the codec announces a frame total, exact when
// the stream carries a frame count header (Xing or Info), else guessed from the file's size
// and the first frame's bitrate.
#pragma once

#include <cstdint>
#include <string>

#include "decoder/DecoderRun.h"

// Where the audio frames of an MP3 file lie, as far as the decoder's total depends on it.
struct TStreamLayout {
  bool FrameFound = false;        // a Layer III frame header was found after the leading tags
  bool FrameCountHeader = false;  // the first frame is a Xing or Info header
  int64_t AudioStart = 0;         // offset of the first frame, else the end of the leading tags
  // End of the frames: before the tags at the end (ID3v1, APE, Lyrics3, ID3v2) and, where the
  // last frame was found, at its end.
  int64_t AudioEnd = 0;
  int64_t FileSize = 0;
  int SamplesPerFrame = 0;  // of the first frame
  bool EndFound = false;    // a frame of the stream ends at AudioEnd, behind it only zeros
};

// Reads the head and the tail of the file; an unreadable file has no frame.
TStreamLayout ReadStreamLayout(const std::string& FileName);

// Frames a healthy decode may fall short of the total: the codec counts a cut first or last
// frame as none, and its guess from the file size rounds.
constexpr int32_t kFrameSlack = 2;

// Whether the decode counted by Counter stopped short of the frames the stream holds. With a
// frame count header the codec's total is exact; without one it counts the leading and
// trailing tags and padding as frames, which is taken back here; a stream of several bitrates,
// or one whose last frame was not found, gives no usable total at all.
bool DecodeEndedShort(const TFrameCounter& Counter, const TStreamLayout& Layout);
