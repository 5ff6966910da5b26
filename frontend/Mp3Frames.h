// What both programs need to know of an MP3 stream's frames: a Layer III frame header, where the
// leading ID3v2 tags end, and a walk along the frames of a file the encoder wrote.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

// A Layer III frame header as four bytes give it; Valid false when they are none (no sync, or
// a version, bitrate or sample rate that does not exist).
struct TMp3Frame {
  bool Valid = false;
  int Version = 0;  // the header's two version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int SampleRate = 0;
  int SamplesPerFrame = 0;
  int64_t Length = 0;  // bytes of the frame, its header included
  bool Mono = false;
};
TMp3Frame Layer3Frame(const unsigned char* P);

// Whether two frames belong to one stream: the same version and sample rate.
bool SameStream(const TMp3Frame& A, const TMp3Frame& B);

// Where the codec looks for "Xing" or "Info" in a frame: behind the header and the side
// information, whose size depends on the MPEG version and on mono.
int64_t FrameCountHeaderOffset(const TMp3Frame& Frame);

// The offset behind the ID3v2 tags at the start of the stream (0 when there is none).
int64_t LeadingTagsEnd(std::istream& File);

// The frames of a file that the encoder wrote, walked from the first to the last. Judged false
// when the file does not begin with a frame (behind its ID3v2 tags): it is no MP3 this walk can
// read. Complete false when the frames stop before the end of the file or the last one is cut.
struct TMp3Walk {
  bool Judged = false;
  bool Complete = false;
  int64_t Frames = 0;       // audio frames, a leading Xing or Info frame not counted
  int64_t Bytes = 0;        // the file's size
  int64_t EndOfFrames = 0;  // where the last whole frame ends
};
TMp3Walk WalkMp3Frames(const std::string& FileName);
