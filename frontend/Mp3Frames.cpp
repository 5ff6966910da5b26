#include "frontend/Mp3Frames.h"

#include <cstring>
#include <fstream>
#include <vector>

#include <sys/stat.h>

namespace {

// Kilobits per second by bitrate index, for MPEG-1 and for MPEG-2 and 2.5 (Layer III).
constexpr int kBitrates[2][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
// Hertz by sample rate index, for the version bits 0 (MPEG-2.5), 2 (MPEG-2) and 3 (MPEG-1).
constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// The bytes of a file from an offset on, read in large blocks as a walk asks for them.
class TBlockReader {
 public:
  explicit TBlockReader(std::ifstream& File) : FFile(File) {}
  // Count bytes at Pos, or null when the file ends before.
  const unsigned char* At(int64_t Pos, size_t Count) {
    if (Pos < FStart || Pos + static_cast<int64_t>(Count) > FStart + static_cast<int64_t>(FBytes.size())) {
      FStart = Pos;
      FBytes.resize(kBlock);
      FFile.clear();
      FFile.seekg(Pos);
      FFile.read(reinterpret_cast<char*>(FBytes.data()), kBlock);
      FBytes.resize(static_cast<size_t>(FFile.gcount()));
    }
    return Pos + static_cast<int64_t>(Count) <= FStart + static_cast<int64_t>(FBytes.size())
               ? FBytes.data() + (Pos - FStart)
               : nullptr;
  }

 private:
  static constexpr std::streamsize kBlock = 1 << 20;
  std::ifstream& FFile;
  std::vector<unsigned char> FBytes;
  int64_t FStart = 0;
};

bool IsFrameCountHeader(TBlockReader& Reader, int64_t Pos, const TMp3Frame& Frame) {
  const unsigned char* Tag = Reader.At(Pos + FrameCountHeaderOffset(Frame), 4);
  return Tag && (std::memcmp(Tag, "Xing", 4) == 0 || std::memcmp(Tag, "Info", 4) == 0);
}

}  // namespace

TMp3Frame Layer3Frame(const unsigned char* P) {
  TMp3Frame Frame;
  const int Version = (P[1] >> 3) & 3, Layer = (P[1] >> 1) & 3, Bitrate = P[2] >> 4, Rate = (P[2] >> 2) & 3;
  if (P[0] != 0xFF || (P[1] & 0xE0) != 0xE0 || Version == 1 || Layer != 1 || Bitrate == 0 || Bitrate == 15 ||
      Rate == 3)
    return Frame;
  const bool Mpeg1 = Version == 3;
  Frame.Valid = true;
  Frame.Version = Version;
  Frame.SampleRate = kRates[Version][Rate];
  Frame.SamplesPerFrame = Mpeg1 ? 1152 : 576;
  Frame.Length = (Mpeg1 ? 144 : 72) * kBitrates[Mpeg1 ? 0 : 1][Bitrate] * 1000 / Frame.SampleRate +
                 ((P[2] >> 1) & 1);
  Frame.Mono = (P[3] >> 6) == 3;
  return Frame;
}

bool SameStream(const TMp3Frame& A, const TMp3Frame& B) {
  return A.Valid && B.Valid && A.Version == B.Version && A.SampleRate == B.SampleRate;
}

int64_t FrameCountHeaderOffset(const TMp3Frame& Frame) {
  const bool Mpeg1 = Frame.Version == 3;
  return 4 + (Mpeg1 ? (Frame.Mono ? 17 : 32) : (Frame.Mono ? 9 : 17));
}

int64_t LeadingTagsEnd(std::istream& File) {
  // A ten-byte header with a size in 7-bit bytes, and a footer when flagged.
  int64_t Start = 0;
  for (;;) {
    unsigned char Tag[10] = {};
    File.clear();
    File.seekg(Start);
    if (!File.read(reinterpret_cast<char*>(Tag), sizeof Tag) || std::memcmp(Tag, "ID3", 3) != 0) return Start;
    const int64_t Size = (Tag[6] & 0x7F) << 21 | (Tag[7] & 0x7F) << 14 | (Tag[8] & 0x7F) << 7 | (Tag[9] & 0x7F);
    Start += 10 + Size + ((Tag[5] & 0x10) ? 10 : 0);
  }
}

TMp3Walk WalkMp3Frames(const std::string& FileName) {
  TMp3Walk Walk;
  // Opening a FIFO would wait for a writer.
  struct stat St;
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return Walk;
  std::ifstream File(FileName, std::ios::binary);
  if (!File) return Walk;
  Walk.Bytes = St.st_size;
  TBlockReader Reader(File);
  int64_t Pos = LeadingTagsEnd(File);
  const unsigned char* Head = Reader.At(Pos, 4);
  const TMp3Frame First = Head ? Layer3Frame(Head) : TMp3Frame();
  if (!First.Valid) return Walk;
  Walk.Judged = true;
  if (IsFrameCountHeader(Reader, Pos, First)) Pos += First.Length;
  for (;;) {
    const unsigned char* P = Reader.At(Pos, 4);
    const TMp3Frame Frame = P ? Layer3Frame(P) : TMp3Frame();
    if (!SameStream(First, Frame) || Pos + Frame.Length > Walk.Bytes) break;
    Pos += Frame.Length;
    Walk.Frames += 1;
  }
  Walk.EndOfFrames = Pos;
  // The encoder may close the stream with an ID3v1 tag.
  const unsigned char* Tail = Reader.At(Pos, 3);
  Walk.Complete = Pos == Walk.Bytes || (Pos + 128 == Walk.Bytes && Tail && std::memcmp(Tail, "TAG", 3) == 0);
  return Walk;
}
