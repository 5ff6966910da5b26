// The walk along an MP3 file's frames: what the real LAME writes with the switches the
// encoder's options give, the same files cut short, and the tags and padding around frames.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "frontend/Mp3Frames.h"
#include "tests/TestSupport.h"

namespace {

TEST(ReadMp3Stream, EveryStreamTheCodecWritesChainsAndACutOneDoesNot) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/";
  // sox dithers with a fresh seed unless told to repeat (-R); the VBR streams' frame sizes
  // follow the dither, and the cut below must never fall on a frame's end.
  ASSERT_EQ(0, system(("sox -R -n -r 44100 -c 2 -b 16 '" + root +
                       "st.wav' synth 3 sine 300-3000 vol 0.5 && sox -R -n -r 44100 -c 2 -b 16 '" + root +
                       "empty.wav' trim 0 0 && sox -R -n -r 8000 -c 1 -b 16 '" + root +
                       "m8.wav' synth 3 sine 300 vol 0.5")
                          .c_str()));
  struct Case {
    const char* options;
    const char* wav;
    int64_t frames;  // as the codec counts them encoding (a leading Xing or Info frame not counted)
  } cases[] = {
      {"-b 128 -m j", "st", 116},
      {"-b 320 -m s -h", "st", 116},
      {"-b 64 -m m -p", "st", 116},
      {"-V 2 -B 320", "st", 116},
      {"-V 5 -B 256 -F -t", "st", 116},
      {"--abr 96 -B 192", "st", 85},  // at 32 kHz
      {"-b 32 --resample 16", "st", 86},
      {"-b 128 --tt Title --add-id3v2", "st", 116},
      {"-b 128 --tt Title --id3v1-only", "st", 116},
      {"--freeformat -b 640", "st", 116},
      {"-b 8", "m8", 44},  // MPEG-2.5, mono
      {"-b 128 -m j", "empty", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string mp3 = root + "out.mp3";
    ASSERT_EQ(0, system(("lame --quiet " + std::string(c.options) + " '" + root + c.wav + ".wav' '" + mp3 + "'")
                            .c_str()));
    const TMp3Stream whole = ReadMp3Stream(mp3);
    EXPECT_TRUE(whole.Stream);
    EXPECT_TRUE(whole.Chained);
    EXPECT_EQ(c.frames, whole.Frames);
    if (c.frames < 10) continue;
    const std::string bytes = testsupport::ReadAll(mp3);
    testsupport::WriteAll(mp3, bytes.substr(0, bytes.size() * 6 / 10 + 7));
    const TMp3Stream cut = ReadMp3Stream(mp3);
    EXPECT_TRUE(cut.Stream);
    EXPECT_FALSE(cut.Chained);
    EXPECT_LT(cut.EndOfFrames, cut.Bytes);
  }
}

// Three MPEG-1 frames of 417 bytes (128 kbps, 44.1 kHz), no frame count header.
std::string ThreeFrames() {
  const std::string frame = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x55');
  return frame + frame + frame;
}

TEST(ReadMp3Stream, TheFramesMustReachTheTagsAtTheEnd) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/t.mp3";
  const std::string frames = ThreeFrames();
  const std::string ape = std::string(32, 'a') + "APETAGEX" +
                          std::string("\xD0\x07\0\0\x40\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24);
  const std::string id3v1 = "TAG" + std::string(125, 't');
  // An ID3v2 tag with a footer at the end: header, 20 bytes, footer with the same size.
  const std::string id3v2End = std::string("ID3\x04\0\x10\0\0\0\x14", 10) + std::string(20, 'i') +
                               std::string("3DI\x04\0\x10\0\0\0\x14", 10);
  struct Case {
    const char* name;
    std::string tail;
    bool chained;
  } cases[] = {
      {"nothing behind", "", true},
      {"zeros behind", std::string(5000, '\0'), true},
      {"an ID3v1 tag", id3v1, true},
      {"an APE tag and an ID3v1 tag", ape + id3v1, true},
      {"a Lyrics3v2 tag and an ID3v1 tag", "LYRICSBEGININD0000200000021LYRICS200" + id3v1, true},
      {"a Lyrics3v1 tag", "LYRICSBEGINsome words LYRICSEND", true},
      {"an ID3v2 tag with its footer", id3v2End, true},
      {"bytes that are no tag", std::string(700, '\x13'), false},
      {"128 bytes that are no ID3v1 tag", "TAX" + std::string(125, 't'), false},
      {"a cut fourth frame", std::string("\xFF\xFB\x90\x64", 4) + std::string(124, '\x55'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteAll(path, frames + c.tail);
    const TMp3Stream s = ReadMp3Stream(path);
    EXPECT_TRUE(s.Stream);
    EXPECT_EQ(c.chained, s.Chained);
    EXPECT_EQ(c.chained ? 3 : s.Frames, s.Frames);
    EXPECT_EQ(1152, s.SamplesPerFrame);
    EXPECT_EQ(static_cast<int64_t>(frames.size()), s.EndOfFrames);
  }
}

TEST(ReadMp3Stream, LeadingTagsAndAFrameCountHeader) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/t.mp3";
  // An ID3v2 tag of 100 bytes (and its 10-byte head), an MPEG-1 stereo frame with "Info"
  // after 32 bytes of side information, then three audio frames.
  const std::string tag = std::string("ID3\x04\0\0\0\0\0\x64", 10) + std::string(100, '\0');
  const std::string info = std::string("\xFF\xFB\x90\x64", 4) + std::string(32, '\0') + "Info" +
                           std::string(377, '\0');
  testsupport::WriteAll(path, tag + info + ThreeFrames());
  TMp3Stream s = ReadMp3Stream(path);
  EXPECT_TRUE(s.Chained);
  EXPECT_TRUE(s.FrameCountHeader);
  EXPECT_EQ(110, s.AudioStart);
  EXPECT_EQ(3, s.Frames);
  // A tag whose size claims more than it holds leaves the walk inside the frames: no stream
  // begins there, whatever the codec makes of it.
  std::string wrong = tag + info + ThreeFrames() + ThreeFrames();
  wrong[9] = '\x7F', wrong[8] = '\x06';
  testsupport::WriteAll(path, wrong);
  s = ReadMp3Stream(path);
  EXPECT_FALSE(s.Chained);
}

TEST(ReadMp3Stream, WhatIsNoStream) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/";
  // A WAV file named .mp3 holds bytes that look like a frame header somewhere: no stream
  // begins where its tags (none) end.
  std::string wav = testsupport::WaveBytes(3000);
  wav.replace(1000, 4, std::string("\xFF\xFB\x90\x64", 4));
  testsupport::WriteAll(root + "wave.mp3", wav);
  testsupport::WriteAll(root + "x.mp3", std::string(3000, 'M'));
  ASSERT_EQ(0, ::mkfifo((root + "fifo.mp3").c_str(), 0666));
  for (const std::string name : {"wave.mp3", "x.mp3", "missing.mp3", "", "fifo.mp3"}) {
    SCOPED_TRACE(name);
    const TMp3Stream s = ReadMp3Stream(root + name);
    EXPECT_FALSE(s.Stream);
    EXPECT_FALSE(s.Chained);
  }
}

}  // namespace
