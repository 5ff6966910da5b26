// The decoder's test of a decode that ended short of its stream, and the look at the MP3
// file that it needs: where the frames begin and end, and whether a frame count header leads.
#include "decoder/StreamLength.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include <sys/stat.h>

namespace {

// How far behind the leading tags the first frame is looked for.
constexpr size_t kFrameSearch = 64 * 1024;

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

uint32_t LittleEndian32(const unsigned char* P) {
  return P[0] | (P[1] << 8) | (P[2] << 16) | (uint32_t{P[3]} << 24);
}

// A Layer III frame header at P: sync, a version, a bitrate and a sample rate that exist.
bool IsLayer3Header(const unsigned char* P) {
  const int Version = (P[1] >> 3) & 3, Layer = (P[1] >> 1) & 3, Bitrate = P[2] >> 4, Rate = (P[2] >> 2) & 3;
  return P[0] == 0xFF && (P[1] & 0xE0) == 0xE0 && Version != 1 && Layer == 1 && Bitrate != 0 &&
         Bitrate != 15 && Rate != 3;
}

// Where the codec looks for "Xing" or "Info" in a frame: behind the header and the side
// information, whose size depends on the MPEG version and on mono.
size_t FrameCountHeaderOffset(const unsigned char* P) {
  const bool Mpeg1 = ((P[1] >> 3) & 3) == 3, Mono = (P[3] >> 6) == 3;
  return 4 + (Mpeg1 ? (Mono ? 17 : 32) : (Mono ? 9 : 17));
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
  // Leading ID3v2 tags: a ten-byte header with a size in 7-bit bytes, and a footer if flagged.
  int64_t Start = 0;
  for (;;) {
    const std::vector<unsigned char> Tag = ReadAt(File, Start, 10);
    if (!Starts(Tag, 0, "ID3") || Tag.size() < 10) break;
    const int64_t Size = (Tag[6] & 0x7F) << 21 | (Tag[7] & 0x7F) << 14 | (Tag[8] & 0x7F) << 7 | (Tag[9] & 0x7F);
    Start += 10 + Size + ((Tag[5] & 0x10) ? 10 : 0);
  }
  const std::vector<unsigned char> Head = ReadAt(File, Start, kFrameSearch);
  for (size_t I = 0; I + 4 <= Head.size(); ++I) {
    if (!IsLayer3Header(Head.data() + I)) continue;
    Layout.FrameFound = true;
    Layout.AudioStart = Start + static_cast<int64_t>(I);
    const size_t At = I + FrameCountHeaderOffset(Head.data() + I);
    Layout.FrameCountHeader = Starts(Head, At, "Xing") || Starts(Head, At, "Info");
    break;
  }
  // Trailing tags: ID3v1 (128 bytes, last), then an APE tag in front of it.
  int64_t End = Layout.FileSize;
  const int64_t TailStart = std::max<int64_t>(0, End - 160);
  const std::vector<unsigned char> Tail = ReadAt(File, TailStart, static_cast<size_t>(End - TailStart));
  const auto TailAt = [&](int64_t Offset) { return static_cast<size_t>(Offset - TailStart); };
  if (End - 128 >= TailStart && Starts(Tail, TailAt(End - 128), "TAG")) End -= 128;
  if (End - 32 >= TailStart && Starts(Tail, TailAt(End - 32), "APETAGEX")) {
    const unsigned char* Footer = Tail.data() + TailAt(End - 32);
    const int64_t Size = LittleEndian32(Footer + 12) + ((LittleEndian32(Footer + 20) & 0x80000000u) ? 32 : 0);
    if (Size <= End - Layout.AudioStart) End -= Size;
  }
  Layout.AudioEnd = End;
  return Layout;
}

bool DecodeEndedShort(const TFrameCounter& Counter, const TStreamLayout& Layout) {
  if (Counter.Total <= 0 || !Layout.FrameFound || Layout.FileSize <= 0) return false;
  double Expected = Counter.Total;
  if (!Layout.FrameCountHeader) {
    if (Counter.KbpsVaried) return false;
    Expected = Expected * static_cast<double>(Layout.AudioEnd - Layout.AudioStart) /
               static_cast<double>(Layout.FileSize);
  }
  return Counter.Frame < Expected - kFrameSlack;
}
