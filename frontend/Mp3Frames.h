// What both programs need to know of an MP3 file: a Layer III frame header, where the tags
// around the frames lie, and whether the frames chain over every byte between them.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

// A Layer III frame header as four bytes give it; Valid false when they are none (no sync, or
// a version, bitrate or sample rate that does not exist). A free format frame (bitrate index
// 0) is valid with Length 0: its length follows from where the next frame begins.
struct TMp3Frame {
  bool Valid = false;
  int Version = 0;  // the header's two version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int SampleRate = 0;
  int SamplesPerFrame = 0;
  int64_t Length = 0;  // bytes of the frame, its header included; 0 for free format
  bool Padded = false;
  bool Mono = false;
  bool FreeFormat = false;
};
TMp3Frame Layer3Frame(const unsigned char* P);

// Whether two frames belong to one stream: the same version and sample rate.
bool SameStream(const TMp3Frame& A, const TMp3Frame& B);

// Where the codec looks for "Xing" or "Info" in a frame: behind the header and the side
// information, whose size depends on the MPEG version and on mono.
int64_t FrameCountHeaderOffset(const TMp3Frame& Frame);

// The offset behind the ID3v2 tags at the start of the stream (0 when there is none).
int64_t LeadingTagsEnd(std::istream& File);

// An MP3 file as its bytes lay it out. The frames are walked from the end of the leading
// ID3v2 tags, each header leading to the next; Chained when they cover every byte up to the
// tags at the end (ID3v1, APE, Lyrics3, ID3v2 with its footer), zero padding allowed behind
// the last frame, and no frame of the stream ends where the leading tags end (a tag whose size
// takes in frames).
struct TMp3Stream {
  bool Stream = false;            // a frame begins where the leading tags end
  bool Chained = false;           // and the frames reach the tags at the end
  bool FrameCountHeader = false;  // the first frame is a Xing or Info frame (no audio)
  int64_t Frames = 0;             // audio frames walked, the Xing or Info frame not counted
  int SamplesPerFrame = 0;
  int SampleRate = 0;
  int64_t Bytes = 0;        // the file's size
  int64_t AudioStart = 0;   // where the leading tags end
  int64_t AudioEnd = 0;     // where the tags at the end begin
  int64_t EndOfFrames = 0;  // where the last whole frame of the walk ends
};
// A missing file or one that is no regular file is no stream; it is never opened.
TMp3Stream ReadMp3Stream(const std::string& FileName);
