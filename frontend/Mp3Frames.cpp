#include "frontend/Mp3Frames.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include <sys/stat.h>

#include "platform/SysUtils.h"

namespace {

// Kilobits per second by bitrate index, for MPEG-1 and for MPEG-2 and 2.5 (Layer III).
constexpr int kBitrates[2][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
// Hertz by sample rate index, for the version bits 0 (MPEG-2.5), 2 (MPEG-2) and 3 (MPEG-1).
constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
// The longest free format frame: 640 kbit/s at 8 kHz (MPEG-2.5).
constexpr int64_t kLongestFreeFrame = 72 * 640000 / 8000 + 1;
// How much zero padding behind the frames is looked through.
constexpr int64_t kPaddingSearch = 1 << 20;
// Version 1 of Lyrics3 holds at most 5100 bytes between its marks.
constexpr int64_t kLyrics3v1Longest = 5100;

// The bytes of a file from an offset on, read in large blocks as a walk asks for them.
class TBlockReader {
 public:
  explicit TBlockReader(std::ifstream& File) : FFile(File) {}
  // Count bytes at Pos, or null when the file ends before.
  const unsigned char* At(int64_t Pos, size_t Count) {
    if (Pos < 0) return nullptr;
    if (Pos < FStart || Pos + static_cast<int64_t>(Count) > FStart + static_cast<int64_t>(FBytes.size())) {
      FStart = Pos;
      FBytes.resize(std::max<size_t>(kBlock, Count));
      FFile.clear();
      FFile.seekg(Pos);
      FFile.read(reinterpret_cast<char*>(FBytes.data()), static_cast<std::streamsize>(FBytes.size()));
      FBytes.resize(static_cast<size_t>(FFile.gcount()));
    }
    return Pos + static_cast<int64_t>(Count) <= FStart + static_cast<int64_t>(FBytes.size())
               ? FBytes.data() + (Pos - FStart)
               : nullptr;
  }
  bool Holds(int64_t Pos, const char* Text) {
    const size_t N = std::strlen(Text);
    const unsigned char* P = At(Pos, N);
    return P && std::memcmp(P, Text, N) == 0;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  std::ifstream& FFile;
  std::vector<unsigned char> FBytes;
  int64_t FStart = 0;
};

bool IsFrameCountHeader(TBlockReader& Reader, int64_t Pos, const TMp3Frame& Frame) {
  return Reader.Holds(Pos + FrameCountHeaderOffset(Frame), "Xing") ||
         Reader.Holds(Pos + FrameCountHeaderOffset(Frame), "Info");
}

int64_t SyncSafe(const unsigned char* P) {
  return (P[0] & 0x7F) << 21 | (P[1] & 0x7F) << 14 | (P[2] & 0x7F) << 7 | (P[3] & 0x7F);
}

// The size of the tag that ends at End, 0 when none does: ID3v1, an APE tag, Lyrics3 (version
// 2 with its size, version 1 up to its begin mark) or an ID3v2 tag with its footer.
int64_t TrailingTagSize(TBlockReader& Reader, int64_t End, int64_t Start) {
  if (Reader.Holds(End - 128, "TAG")) return 128;
  if (Reader.Holds(End - 32, "APETAGEX")) {
    const unsigned char* Footer = Reader.At(End - 32, 32);
    const int64_t Size = LittleEndian32(Footer + 12) + ((LittleEndian32(Footer + 20) & 0x80000000u) ? 32 : 0);
    return Size <= End - Start ? Size : 0;
  }
  if (Reader.Holds(End - 9, "LYRICS200")) {
    const unsigned char* Digits = Reader.At(End - 15, 6);
    int64_t Size = 0;
    for (int I = 0; I < 6; ++I) {
      if (Digits[I] < '0' || Digits[I] > '9') return 0;
      Size = Size * 10 + (Digits[I] - '0');
    }
    return Size > 0 && Size + 15 <= End - Start && Reader.Holds(End - 15 - Size, "LYRICSBEGIN") ? Size + 15 : 0;
  }
  if (Reader.Holds(End - 9, "LYRICSEND")) {
    const int64_t From = std::max(Start, End - 9 - kLyrics3v1Longest - 11);
    if (End - From < 20) return 0;
    const unsigned char* Bytes = Reader.At(From, static_cast<size_t>(End - From));
    for (int64_t At = End - From - 20; At >= 0; --At)
      if (std::memcmp(Bytes + At, "LYRICSBEGIN", 11) == 0) return End - From - At;
    return 0;
  }
  if (Reader.Holds(End - 10, "3DI")) {
    const int64_t Size = SyncSafe(Reader.At(End - 10, 10) + 6) + 20;
    return Size <= End - Start ? Size : 0;
  }
  return 0;
}

// Where the zero bytes before End begin (End when there are none), looked for so far back.
int64_t ZeroPaddingStart(TBlockReader& Reader, int64_t End, int64_t Start) {
  const int64_t Limit = std::max(Start, End - kPaddingSearch);
  int64_t Pos = End;
  while (Pos > Limit) {
    const int64_t From = std::max(Limit, Pos - 64 * 1024);
    const unsigned char* Bytes = Reader.At(From, static_cast<size_t>(Pos - From));
    if (!Bytes) break;
    int64_t Zeros = 0;
    while (Zeros < Pos - From && Bytes[Pos - From - 1 - Zeros] == 0) ++Zeros;
    Pos -= Zeros;
    if (Pos > From) break;
  }
  return Pos;
}

// The length of the free format frame at Pos: the distance to the next header of the same
// stream, its padding byte taken off; 0 when none follows.
int64_t FreeFrameLength(TBlockReader& Reader, int64_t Pos, const TMp3Frame& First) {
  const unsigned char* Head = Reader.At(Pos, 4);
  for (int64_t At = Pos + 4; At < Pos + kLongestFreeFrame + 1; ++At) {
    const unsigned char* P = Reader.At(At, 4);
    if (!P) return 0;
    if (P[0] == 0xFF && P[1] == Head[1] && (P[2] & 0xFD) == (Head[2] & 0xFD) &&
        (P[3] & 0xC0) == (Head[3] & 0xC0))
      return At - Pos - (First.Padded ? 1 : 0);
  }
  return 0;
}

// Whether a frame of the stream ends at End, where the leading tags claim to end: then a tag's
// size takes in frames of the stream, which the codec skips with the tag.
bool FrameEndsAt(TBlockReader& Reader, int64_t End, const TMp3Frame& First, int64_t FreeLength) {
  const int64_t From = std::max<int64_t>(0, End - kLongestFreeFrame - 1);
  const unsigned char* Bytes = Reader.At(From, static_cast<size_t>(End - From));
  if (!Bytes) return false;
  for (int64_t Length = 4; Length <= End - From; ++Length) {
    const TMp3Frame Frame = Layer3Frame(Bytes + (End - From - Length));
    const int64_t Expected = Frame.FreeFormat ? FreeLength + (Frame.Padded ? 1 : 0) : Frame.Length;
    if (SameStream(First, Frame) && Expected == Length) return true;
  }
  return false;
}

}  // namespace

TMp3Frame Layer3Frame(const unsigned char* P) {
  TMp3Frame Frame;
  const int Version = (P[1] >> 3) & 3, Layer = (P[1] >> 1) & 3, Bitrate = P[2] >> 4, Rate = (P[2] >> 2) & 3;
  if (P[0] != 0xFF || (P[1] & 0xE0) != 0xE0 || Version == 1 || Layer != 1 || Bitrate == 15 || Rate == 3)
    return Frame;
  const bool Mpeg1 = Version == 3;
  Frame.Valid = true;
  Frame.Version = Version;
  Frame.SampleRate = kRates[Version][Rate];
  Frame.SamplesPerFrame = Mpeg1 ? 1152 : 576;
  Frame.Padded = (P[2] >> 1) & 1;
  Frame.FreeFormat = Bitrate == 0;
  if (!Frame.FreeFormat)
    Frame.Length = (Mpeg1 ? 144 : 72) * kBitrates[Mpeg1 ? 0 : 1][Bitrate] * 1000 / Frame.SampleRate +
                   (Frame.Padded ? 1 : 0);
  Frame.Mono = (P[3] >> 6) == 3;
  return Frame;
}

bool SameStream(const TMp3Frame& A, const TMp3Frame& B) {
  return A.Valid && B.Valid && A.Version == B.Version && A.SampleRate == B.SampleRate &&
         A.FreeFormat == B.FreeFormat;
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
    Start += 10 + SyncSafe(Tag + 6) + ((Tag[5] & 0x10) ? 10 : 0);
  }
}

TMp3Stream ReadMp3Stream(const std::string& FileName) {
  TMp3Stream S;
  // Opening a FIFO would wait for a writer.
  struct stat St;
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return S;
  std::ifstream File(FileName, std::ios::binary);
  if (!File) return S;
  S.Bytes = St.st_size;
  TBlockReader Reader(File);
  S.AudioStart = std::min<int64_t>(LeadingTagsEnd(File), S.Bytes);
  // Tags at the end, in whatever order they were appended.
  S.AudioEnd = S.Bytes;
  for (int64_t Tag; (Tag = TrailingTagSize(Reader, S.AudioEnd, S.AudioStart)) > 0;) S.AudioEnd -= Tag;
  S.EndOfFrames = S.AudioStart;
  const unsigned char* Head = Reader.At(S.AudioStart, 4);
  const TMp3Frame First = Head ? Layer3Frame(Head) : TMp3Frame();
  if (!First.Valid) return S;
  S.Stream = true;
  S.SamplesPerFrame = First.SamplesPerFrame;
  S.SampleRate = First.SampleRate;
  const int64_t FreeLength = First.FreeFormat ? FreeFrameLength(Reader, S.AudioStart, First) : 0;
  if (First.FreeFormat && FreeLength == 0) return S;
  const bool FramesInTags = S.AudioStart > 0 && FrameEndsAt(Reader, S.AudioStart, First, FreeLength);
  int64_t Pos = S.AudioStart;
  for (bool Leading = true;; Leading = false) {
    const unsigned char* P = Reader.At(Pos, 4);
    const TMp3Frame Frame = P ? Layer3Frame(P) : TMp3Frame();
    const int64_t Length = Frame.FreeFormat ? FreeLength + (Frame.Padded ? 1 : 0) : Frame.Length;
    if (!SameStream(First, Frame) || Pos + Length > S.AudioEnd) break;
    if (Leading && IsFrameCountHeader(Reader, Pos, Frame))
      S.FrameCountHeader = true;
    else
      S.Frames += 1;
    Pos += Length;
  }
  S.EndOfFrames = Pos;
  S.Chained = !FramesInTags &&
              (Pos == S.AudioEnd || (Pos >= ZeroPaddingStart(Reader, S.AudioEnd, Pos) && Pos > S.AudioStart));
  return S;
}
