/*
 * Walks a RIFF or RF64 WAVE file's chunks by their sizes from offset 12, taking the sample rate
 * and block size from "fmt ", the first "data" chunk's place and size, and RF64's 64-bit sizes
 * from "ds64". It then checks that the walk ended at the file's end and that the header's size
 * agrees. The sample counts divide either the data size or the bytes after DataOffset by the block
 * size.
 */
#include "frontend/WaveFile.h"

#include <cstring>
#include <fstream>

#include <sys/stat.h>

#include "platform/SysUtils.h"

namespace {

// How many chunks are read at most.
constexpr int kChunkLimit = 1024;
// A 32-bit size that RF64 replaces by the one of its ds64 chunk.
constexpr int64_t kSizeInDs64 = int64_t{0xFFFFFFFF};

uint64_t LittleEndian64(const unsigned char* P) {
  return uint64_t{LittleEndian32(P)} | uint64_t{LittleEndian32(P + 4)} << 32;
}

// A chunk id is four printable characters; samples read as a chunk header rarely are.
bool ChunkId(const unsigned char* P) {
  for (int I = 0; I < 4; ++I)
    if (P[I] < 0x20 || P[I] > 0x7E) return false;
  return true;
}

}  // namespace

TWaveFile ReadWaveFile(const std::string& FileName) {
  TWaveFile W;
  struct stat St;
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return W;
  std::ifstream File(FileName, std::ios::binary);
  unsigned char Head[12] = {};
  if (!File.read(reinterpret_cast<char*>(Head), sizeof Head)) return W;
  const bool Rf64 = std::memcmp(Head, "RF64", 4) == 0;
  if ((!Rf64 && std::memcmp(Head, "RIFF", 4) != 0) || std::memcmp(Head + 8, "WAVE", 4) != 0) return W;
  W.Wave = true;
  W.Bytes = St.st_size;
  // The RIFF size leaves out the 8-byte id and size fields, so 36 gives a 44-byte file.
  W.AnnouncedSize = int64_t{LittleEndian32(Head + 4)} + 8;
  int64_t Ds64Data = -1;
  int64_t Pos = 12;
  bool Walked = false;
  for (int Chunk = 0; Chunk < kChunkLimit; ++Chunk) {
    // The last chunk may lack its pad byte.
    if (Pos >= W.Bytes) {
      // A walk that lands exactly on the end, or one past it when an odd last chunk lacks its pad
      // byte, counts as complete.
      Walked = Pos <= W.Bytes + 1;
      break;
    }
    unsigned char Header[8] = {};
    File.clear();
    File.seekg(Pos);
    // An unreadable or non-printable id ends the walk with Walked false.
    if (!File.read(reinterpret_cast<char*>(Header), sizeof Header) || !ChunkId(Header)) break;
    int64_t Size = LittleEndian32(Header + 4);
    if (std::memcmp(Header, "ds64", 4) == 0 && Rf64 && Size >= 16) {
      unsigned char Sizes[16] = {};
      if (!File.read(reinterpret_cast<char*>(Sizes), sizeof Sizes)) break;
      W.AnnouncedSize = static_cast<int64_t>(LittleEndian64(Sizes)) + 8;
      Ds64Data = static_cast<int64_t>(LittleEndian64(Sizes + 8));
    } else if (std::memcmp(Header, "fmt ", 4) == 0 && Size >= 14) {
      unsigned char Format[14] = {};
      if (File.read(reinterpret_cast<char*>(Format), sizeof Format)) {
        W.SampleRate = LittleEndian32(Format + 4);
        W.BlockAlign = Format[12] | (Format[13] << 8);
        W.FormatFound = W.BlockAlign > 0 && W.SampleRate > 0;
      }
    } else if (std::memcmp(Header, "data", 4) == 0 && !W.DataFound) {
      // The 0xFFFFFFFF marker is replaced only when a ds64 chunk came earlier.
      if (Rf64 && Size == kSizeInDs64 && Ds64Data >= 0) Size = Ds64Data;
      W.DataFound = true;
      W.DataOffset = Pos + 8;
      W.DataSize = Size;
    }
    // Odd sizes round up to even: at Pos 12, Size 3 moves to 24.
    Pos += 8 + Size + (Size & 1);
  }
  // Accepts the file size itself, one more (a missing pad byte), or one less when the file's
  // length is odd.
  const bool SizeAnnounced = W.AnnouncedSize == W.Bytes || W.AnnouncedSize == W.Bytes + 1 ||
                             (W.AnnouncedSize == W.Bytes - 1 && (W.Bytes & 1));
  W.ChunksAccount = Walked && SizeAnnounced && W.FormatFound && W.DataFound;
  return W;
}

int64_t AnnouncedSamples(const TWaveFile& Wave) {
  return Wave.BlockAlign > 0 ? Wave.DataSize / Wave.BlockAlign : 0;
}

// For example, 1044 bytes with DataOffset 44 and BlockAlign 4 gives 250.
int64_t SamplesInBytes(const TWaveFile& Wave) {
  return Wave.BlockAlign > 0 && Wave.Bytes > Wave.DataOffset ? (Wave.Bytes - Wave.DataOffset) / Wave.BlockAlign
                                                             : 0;
}
