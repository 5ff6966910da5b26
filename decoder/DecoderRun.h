// What the decoder's parser keeps about the running codec for the end-of-run booking.
#pragma once

// The parser stopped the codec on a damaged stream: the output is cut short, so the run is
// booked as failed and its source is never deleted. Cleared when a run starts.
extern bool StreamDamaged;
