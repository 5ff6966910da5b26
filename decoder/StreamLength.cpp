// The decoder's test of a decode that ended short of its stream, and the look at the MP3
// file that it needs: where the frames begin and end, and whether a frame count header leads.
#include "decoder/StreamLength.h"

#include "frontend/Mp3Frames.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include <sys/stat.h>

namespace {

// How far behind the leading tags the first frame is looked for.
constexpr size_t kFrameSearch = 64 * 1024;
// The longest Layer III frame (MPEG-1 at 320 kbps and 32 kHz, or MPEG-2.5 at 160 kbps and 8 kHz).
constexpr int64_t kLongestFrame = 1441;
// How much zero padding behind the frames is looked through.
constexpr int64_t kPaddingSearch = 1 << 20;

std::vector<unsigned char> ReadAt(std::ifstream& File, int64_t Offset, size_t Count) {
  std::vector<unsigned char> Bytes(Count);
  File.clear();
  File.seekg(Offset);
  File.read(reinterpret_cast<char*>(Bytes.data()), static_cast<std::streamsize>(Count));
  Bytes.resize(File ? Count : static_cast<size_t>(File.gcount()));
  return Bytes;
}

bool Starts(const std::vector<unsigned char>& Bytes, size_t At, const char* Text) {
  const size_t N = std::strlen(Text);
  return At + N <= Bytes.size() && std::memcmp(Bytes.data() + At, Text, N) == 0;
}

// Whether the file holds Text at Offset.
bool HoldsAt(std::ifstream& File, int64_t Offset, const char* Text) {
  return Offset >= 0 && Starts(ReadAt(File, Offset, std::strlen(Text)), 0, Text);
}

// The size of the tag that ends at End, 0 when none does: ID3v1, an APE tag, Lyrics3 (version
// 2 with its size, version 1 up to its begin mark) or an ID3v2 tag with its footer.
int64_t TrailingTagSize(std::ifstream& File, int64_t End, int64_t AudioStart) {
  if (HoldsAt(File, End - 128, "TAG")) return 128;
  if (HoldsAt(File, End - 32, "APETAGEX")) {
    const std::vector<unsigned char> Footer = ReadAt(File, End - 32, 32);
    const int64_t Size = LittleEndian32(Footer.data() + 12) +
                         ((LittleEndian32(Footer.data() + 20) & 0x80000000u) ? 32 : 0);
    return Size <= End - AudioStart ? Size : 0;
  }
  if (HoldsAt(File, End - 9, "LYRICS200")) {
    const std::vector<unsigned char> Digits = ReadAt(File, End - 15, 6);
    int64_t Size = 0;
    for (const unsigned char C : Digits) {
      if (C < '0' || C > '9') return 0;
      Size = Size * 10 + (C - '0');
    }
    return Size > 0 && Size + 15 <= End - AudioStart && HoldsAt(File, End - 15 - Size, "LYRICSBEGIN")
               ? Size + 15
               : 0;
  }
  if (HoldsAt(File, End - 9, "LYRICSEND")) {
    // Version 1 holds at most 5100 bytes between its marks.
    const int64_t From = std::max(AudioStart, End - 9 - 5100 - 11);
    if (End - From < 20) return 0;
    const std::vector<unsigned char> Bytes = ReadAt(File, From, static_cast<size_t>(End - From));
    for (size_t I = Bytes.size() - 9; I-- > 0;)
      if (Starts(Bytes, I, "LYRICSBEGIN")) return End - From - static_cast<int64_t>(I);
    return 0;
  }
  if (HoldsAt(File, End - 10, "3DI")) {
    const std::vector<unsigned char> Footer = ReadAt(File, End - 10, 10);
    const int64_t Size = (Footer[6] & 0x7F) << 21 | (Footer[7] & 0x7F) << 14 | (Footer[8] & 0x7F) << 7 |
                         (Footer[9] & 0x7F);
    return Size + 20 <= End - AudioStart ? Size + 20 : 0;
  }
  return 0;
}

// Where the zero bytes before End begin (End when there are none), looked for so far back.
int64_t ZeroPaddingStart(std::ifstream& File, int64_t End, int64_t AudioStart) {
  const int64_t Limit = std::max(AudioStart, End - kPaddingSearch);
  int64_t Pos = End;
  while (Pos > Limit) {
    const int64_t From = std::max(Limit, Pos - 64 * 1024);
    const std::vector<unsigned char> Bytes = ReadAt(File, From, static_cast<size_t>(Pos - From));
    size_t Zeros = 0;
    while (Zeros < Bytes.size() && Bytes[Bytes.size() - 1 - Zeros] == 0) ++Zeros;
    Pos -= static_cast<int64_t>(Zeros);
    if (Zeros < Bytes.size()) break;
  }
  return Pos;
}

// The end of the last frame, when one of the first frame's stream ends between the end of the
// bytes that are not zero and the end of the zeros behind them; -1 when none does.
int64_t LastFrameEnd(std::ifstream& File, const TMp3Frame& First, int64_t DataEnd, int64_t PaddedEnd,
                     int64_t AudioStart) {
  const int64_t From = std::max(AudioStart, DataEnd - kLongestFrame - 4);
  if (DataEnd <= From) return -1;
  const std::vector<unsigned char> Bytes = ReadAt(File, From, static_cast<size_t>(DataEnd - From));
  for (size_t I = Bytes.size(); I >= 4; --I) {
    const TMp3Frame Frame = Layer3Frame(Bytes.data() + I - 4);
    const int64_t FrameEnd = From + static_cast<int64_t>(I) - 4 + Frame.Length;
    if (SameStream(First, Frame) && FrameEnd >= DataEnd && FrameEnd <= PaddedEnd) return FrameEnd;
  }
  return -1;
}

}  // namespace

TStreamLayout ReadStreamLayout(const std::string& FileName) {
  TStreamLayout Layout;
  // Opening a FIFO would wait for a writer.
  struct stat St;
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return Layout;
  std::ifstream File(FileName, std::ios::binary | std::ios::ate);
  if (!File) return Layout;
  Layout.FileSize = File.tellg();
  const int64_t Start = LeadingTagsEnd(File);
  Layout.AudioStart = Start;
  const std::vector<unsigned char> Head = ReadAt(File, Start, kFrameSearch);
  TMp3Frame First;
  for (size_t I = 0; I + 4 <= Head.size(); ++I) {
    First = Layer3Frame(Head.data() + I);
    if (!First.Valid) continue;
    Layout.FrameFound = true;
    Layout.SamplesPerFrame = First.SamplesPerFrame;
    Layout.AudioStart = Start + static_cast<int64_t>(I);
    const size_t At = I + static_cast<size_t>(FrameCountHeaderOffset(First));
    Layout.FrameCountHeader = Starts(Head, At, "Xing") || Starts(Head, At, "Info");
    break;
  }
  // Tags at the end, in whatever order they were appended, then zero padding.
  int64_t End = Layout.FileSize;
  for (int64_t Tag;
       (Tag = TrailingTagSize(File, End, Layout.AudioStart)) > 0 && End - Tag >= Layout.AudioStart;)
    End -= Tag;
  Layout.AudioEnd = End;
  if (!Layout.FrameFound) return Layout;
  const int64_t FrameEnd = LastFrameEnd(File, First, ZeroPaddingStart(File, End, Layout.AudioStart), End,
                                        Layout.AudioStart);
  Layout.EndFound = FrameEnd >= 0;
  if (Layout.EndFound) Layout.AudioEnd = FrameEnd;
  return Layout;
}

bool DecodeEndedShort(const TFrameCounter& Counter, const TStreamLayout& Layout) {
  if (Counter.Total <= 0 || !Layout.FrameFound || Layout.FileSize <= 0) return false;
  double Expected = Counter.Total;
  if (!Layout.FrameCountHeader) {
    // The guess counts only where the stream's last frame was found: what follows it is not
    // known to hold no frames.
    if (Counter.KbpsVaried || !Layout.EndFound) return false;
    Expected = Expected * static_cast<double>(Layout.AudioEnd - Layout.AudioStart) /
               static_cast<double>(Layout.FileSize);
  }
  return Counter.Frame < Expected - kFrameSlack;
}
