// WAV files put together chunk by chunk, with whatever sizes a fault needs: for the tests of
// the WAV reader and of the verdict on a run.
#pragma once

#include <cstdint>
#include <string>

namespace wavefixture {

inline std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

inline std::string Le64(uint64_t v) {
  return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32));
}

// A chunk: its id, its size (that of the body unless given), the body, a pad byte behind an odd
// body.
inline std::string Chunk(const std::string& id, const std::string& body, int64_t size = -1) {
  const std::string pad = body.size() & 1 ? std::string(1, '\0') : std::string();
  return id + Le32(static_cast<uint32_t>(size < 0 ? static_cast<int64_t>(body.size()) : size)) + body + pad;
}

// PCM: channels, samples a second, bits of a sample.
inline std::string FmtChunk(int channels, uint32_t rate, int bits) {
  const int block = channels * bits / 8;
  const std::string body = std::string{1, 0} + std::string{static_cast<char>(channels), 0} + Le32(rate) +
                           Le32(rate * block) + std::string{static_cast<char>(block), 0} +
                           std::string{static_cast<char>(bits), 0};
  return Chunk("fmt ", body);
}

// "RIFF", the size of what follows (its true one unless given), "WAVE", the chunks.
inline std::string Riff(const std::string& chunks, int64_t size = -1) {
  return "RIFF" + Le32(static_cast<uint32_t>(size < 0 ? static_cast<int64_t>(chunks.size()) + 4 : size)) +
         "WAVE" + chunks;
}

// The form beyond 4 GB: the 32-bit sizes say "see ds64", the ds64 chunk gives the true ones.
inline std::string Rf64(const std::string& fmt, const std::string& data) {
  const std::string rest = fmt + Chunk("data", data, 0xFFFFFFFF);
  const uint64_t riff = 4 + 8 + 28 + rest.size();
  const std::string ds64 = Chunk("ds64", Le64(riff) + Le64(data.size()) + Le64(0) + Le32(0));
  return "RF64" + Le32(0xFFFFFFFF) + "WAVE" + ds64 + rest;
}

// The fmt chunk (header included) and the data chunk's body of a WAV file whose chunks are
// whole, as sox writes them.
struct TWaveParts {
  std::string fmt, data;
};
inline TWaveParts WaveParts(const std::string& wav) {
  TWaveParts parts;
  for (size_t pos = 12; pos + 8 <= wav.size();) {
    const std::string id = wav.substr(pos, 4);
    const auto* p = reinterpret_cast<const unsigned char*>(wav.data() + pos + 4);
    const size_t size = p[0] | p[1] << 8 | p[2] << 16 | static_cast<size_t>(p[3]) << 24;
    if (id == "fmt ") parts.fmt = wav.substr(pos, 8 + size);
    if (id == "data") parts.data = wav.substr(pos + 8, size);
    pos += 8 + size + (size & 1);
  }
  return parts;
}

}  // namespace wavefixture
