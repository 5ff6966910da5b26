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
  int64_t AudioStart = 0;         // offset of the first frame
  int64_t AudioEnd = 0;           // end of the frames: before ID3v1 and APE tags at the end
  int64_t FileSize = 0;
};

// Reads the head and the tail of the file; an unreadable file has no frame.
TStreamLayout ReadStreamLayout(const std::string& FileName);

// Frames a healthy decode may fall short of the total: the codec counts a cut first or last
// frame as none, and its guess from the file size rounds.
constexpr int32_t kFrameSlack = 2;

// Whether the decode counted by Counter stopped short of the frames the stream holds. With a
// frame count header the codec's total is exact; without one it counts the leading and
// trailing tags as frames, which is taken back here, and a stream of several bitrates gives
// no usable total at all.
bool DecodeEndedShort(const TFrameCounter& Counter, const TStreamLayout& Layout);
