// What the decoder's parser keeps about the running codec for the end-of-run booking.
#pragma once

#include <cstdint>

// The parser stopped the codec on a damaged stream: the output is cut short, so the run is
// booked as failed and its source is never deleted. Cleared when a run starts.
extern bool StreamDamaged;

// The codec's frame counter over one run: the highest frame and total it showed, and
// whether the frames it counted had more than one bitrate. Cleared when a run starts.
struct TFrameCounter {
  int32_t Frame = 0;
  int32_t Total = 0;
  int32_t Kbps = 0;  // the first bitrate shown
  bool KbpsVaried = false;
  int64_t SkippedSamples = 0;  // samples the codec said it leaves out (delay and padding)
};
extern TFrameCounter FrameCounter;
