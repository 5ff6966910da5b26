// What both programs need to know of a WAV file: its format, where its samples lie, and
// whether its chunks account for every byte of it.
#pragma once

#include <cstdint>
#include <string>

struct TWaveFile {
  bool Wave = false;         // begins with RIFF (or RF64) ... WAVE
  bool FormatFound = false;  // a "fmt " chunk with a block size and a sample rate
  bool DataFound = false;    // a "data" chunk
  // The chunks, read by their sizes from the header on, end where the file ends (a last pad
  // byte may be missing), and the RIFF header announces that size.
  bool ChunksAccount = false;
  int64_t Bytes = 0;          // the file's size
  int64_t AnnouncedSize = 0;  // the size the RIFF (or ds64) header gives the file
  int64_t DataOffset = 0;     // where the samples begin
  int64_t DataSize = 0;       // the size the data chunk (or ds64) gives the samples
  int BlockAlign = 0;         // bytes of one sample of all channels
  int64_t SampleRate = 0;     // samples a second
};
// Reads the chunks; a file that is missing or no regular file is never opened and has Wave
// false.
TWaveFile ReadWaveFile(const std::string& FileName);

// The samples the data chunk announces, and those its bytes up to the file's end could hold.
int64_t AnnouncedSamples(const TWaveFile& Wave);
int64_t SamplesInBytes(const TWaveFile& Wave);
