// The WAV reader: whether a file's chunks account for every byte of it, and the samples its
// header announces against those its bytes hold.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "frontend/WaveFile.h"
#include "tests/TestSupport.h"
#include "tests/WaveFixture.h"

namespace {

using namespace wavefixture;

TEST(ReadWaveFile, TheChunksAccountForEveryByteOrTheyDoNot) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/";
  // 2 s of 16-bit stereo at 44.1 kHz: 88200 samples of 4 bytes.
  ASSERT_EQ(0,
            system(("sox -R -n -r 44100 -c 2 -b 16 '" + root + "sox.wav' synth 2 sine 440 vol 0.5").c_str()));
  const std::string made = testsupport::ReadAll(root + "sox.wav");
  const TWaveParts sox = WaveParts(made);
  ASSERT_EQ(352800u, sox.data.size());
  const std::string data = Chunk("data", sox.data);
  // 1001 bytes of 8-bit mono: the data chunk needs a pad byte.
  const std::string odd = Chunk("data", std::string(1001, '\x80'));
  const std::string oddUnpadded = odd.substr(0, odd.size() - 1);
  const std::string list = Chunk("LIST", "INFOICMT" + Le32(6) + "made.");
  ASSERT_EQ(0, ::mkfifo((root + "fifo.wav").c_str(), 0666));
  struct Case {
    const char* name;
    std::string bytes;  // written to the file unless empty
    bool wave, account;
    int64_t dataSize, announced, inBytes;
  } cases[] = {
      {"as sox writes it", made, true, true, 352800, 88200, 88200},
      // Its bytes reach on over the LIST chunk.
      {"a LIST chunk after the data", Riff(sox.fmt + data + list), true, true, 352800, 88200, 88206},
      {"odd data with its pad byte", Riff(FmtChunk(1, 8000, 8) + odd), true, true, 1001, 1001, 1002},
      {"odd data without its pad byte", Riff(FmtChunk(1, 8000, 8) + oddUnpadded), true, true, 1001, 1001, 1001},
      {"odd data without its pad byte, which the RIFF size counts",
       Riff(FmtChunk(1, 8000, 8) + oddUnpadded, 4 + 24 + 8 + 1002), true, true, 1001, 1001, 1001},
      // A recorder killed before it wrote the sizes.
      {"no sizes, 2 s behind", Riff(sox.fmt + Chunk("data", sox.data, 0), 0), true, false, 0, 0, 88200},
      {"a data size of 0.5 s, 2 s behind", Riff(sox.fmt + Chunk("data", sox.data, 88200)), true, false, 88200,
       22050, 88200},
      {"cut: the header announces 2 s", made.substr(0, 44 + 100000), true, false, 352800, 88200, 25000},
      {"RF64: the sizes in its ds64 chunk", Rf64(sox.fmt, sox.data), true, true, 352800, 88200, 88200},
      {"no fmt chunk", Riff(data), true, false, 352800, 0, 0},
      {"no RIFF", "RIFX" + made.substr(4), false, false, 0, 0, 0},
      {"missing", "", false, false, 0, 0, 0},
      // Opening it would wait for a writer.
      {"fifo", "", false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + c.name + ".wav";
    if (!c.bytes.empty()) testsupport::WriteAll(path, c.bytes);
    const TWaveFile w = ReadWaveFile(path);
    EXPECT_EQ(c.wave, w.Wave);
    EXPECT_EQ(c.account, w.ChunksAccount);
    EXPECT_EQ(c.dataSize, w.DataSize);
    EXPECT_EQ(c.announced, AnnouncedSamples(w));
    EXPECT_EQ(c.inBytes, SamplesInBytes(w));
  }
}

}  // namespace
