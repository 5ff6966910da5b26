// The walk along an MP3 file's frames, on what the real LAME writes with the switches the
// encoder's options give, and on the same files cut short.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontend/Mp3Frames.h"
#include "tests/TestSupport.h"

namespace {

TEST(WalkMp3Frames, EveryStreamTheCodecWritesIsWholeAndACutOneIsNot) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/";
  // sox dithers with a fresh seed unless told to repeat (-R); the VBR streams' frame sizes
  // follow the dither, and the cut below must never fall on a frame's end.
  ASSERT_EQ(0, system(("sox -R -n -r 44100 -c 2 -b 16 '" + root +
                       "st.wav' synth 3 sine 300-3000 vol 0.5 && sox -R -n -r 44100 -c 2 -b 16 '" + root +
                       "empty.wav' trim 0 0")
                          .c_str()));
  struct Case {
    const char* options;
    const char* wav;
    int64_t frames;  // as the codec counts them encoding (a leading Xing or Info frame not counted)
  } cases[] = {
      {"-b 128 -m j", "st", 116},        {"-b 320 -m s -h", "st", 116},
      {"-b 64 -m m -p", "st", 116},      {"-V 2 -B 320", "st", 116},
      {"-V 5 -B 256 -F -t", "st", 116},  {"--abr 96 -B 192", "st", 85},  // at 32 kHz
      {"-b 32 --resample 16", "st", 86}, {"-b 128 --tt Title --add-id3v2", "st", 116},
      {"-b 128 -m j", "empty", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string mp3 = root + "out.mp3";
    ASSERT_EQ(0, system(("lame --quiet " + std::string(c.options) + " '" + root + c.wav + ".wav' '" + mp3 + "'")
                            .c_str()));
    const TMp3Walk whole = WalkMp3Frames(mp3);
    EXPECT_TRUE(whole.Judged);
    EXPECT_TRUE(whole.Complete);
    EXPECT_EQ(c.frames, whole.Frames);
    if (c.frames < 10) continue;
    const std::string bytes = testsupport::ReadAll(mp3);
    testsupport::WriteAll(mp3, bytes.substr(0, bytes.size() * 6 / 10 + 7));
    const TMp3Walk cut = WalkMp3Frames(mp3);
    EXPECT_TRUE(cut.Judged);
    EXPECT_FALSE(cut.Complete);
    EXPECT_LT(cut.EndOfFrames, cut.Bytes);
  }
  // What does not begin with a frame is not judged; nor is what is missing or no file.
  testsupport::WriteAll(root + "x.mp3", std::string(3000, 'M'));
  EXPECT_FALSE(WalkMp3Frames(root + "x.mp3").Judged);
  EXPECT_FALSE(WalkMp3Frames(root + "missing.mp3").Judged);
  EXPECT_FALSE(WalkMp3Frames(root).Judged);
}

}  // namespace
