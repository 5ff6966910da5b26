// The encoder's verdict on its runs, one row per rule that can decide an encode and per kind of
// healthy stream: the real LAME on sox's sounds, or a fault made by hand where it must be exact.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frontend/RunVerdict.h"
#include "tests/RunRecordFixture.h"
#include "tests/TestSupport.h"
#include "tests/WaveFixture.h"

namespace {

using namespace runrecord;
using testsupport::ReadAll;
using testsupport::WriteAll;
using wavefixture::Chunk;
using wavefixture::Riff;

TEST(JudgeRunRecord, EveryEncodeGetsTheVerdictItsFilesShow) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/";
  const auto in = [&root](const char* name) { return root + name + ".wav"; };
  const auto out = [&root](const char* name) { return root + name + ".mp3"; };
  ASSERT_TRUE(Sox("-n -r 44100 -c 2 -b 16 '" + in("st") + "' synth 3 sine 300-3000 vol 0.5"));
  ASSERT_TRUE(Sox("-n -r 44100 -c 2 -b 16 '" + in("first") + "' synth 1.5 sine 300-3000 vol 0.5"));
  ASSERT_TRUE(Sox("-n -r 8000 -c 1 -b 16 '" + in("m8") + "' synth 3 sine 300 vol 0.5"));
  ASSERT_TRUE(Sox("-n -r 48000 -c 1 -b 24 '" + in("m24") + "' synth 3 sine 300-3000 vol 0.5"));
  ASSERT_TRUE(Sox("-n -r 44100 -c 2 -b 16 '" + in("empty") + "' trim 0 0"));
  ASSERT_TRUE(Sox("-n -r 44100 -c 2 -b 16 '" + in("tiny") + "' synth 0.1 sine 440 vol 0.5"));
  ASSERT_TRUE(Sox("-n -r 44100 -c 2 -b 16 '" + in("two") + "' synth 2 sine 440 vol 0.5"));
  const std::string st = ReadAll(in("st"));
  const wavefixture::TWaveParts two = wavefixture::WaveParts(ReadAll(in("two")));
  const wavefixture::TWaveParts st3 = wavefixture::WaveParts(st);
  WriteAll(in("rf64"), wavefixture::Rf64(st3.fmt, st3.data));
  // A recorder killed before it wrote the sizes; a data size that announces 0.5 s; a copy cut
  // after 2 s of its 3.
  WriteAll(in("nosizes"), Riff(two.fmt + Chunk("data", two.data, 0), 0));
  WriteAll(in("half"), Riff(two.fmt + Chunk("data", two.data, 88200)));
  WriteAll(in("cut"), st.substr(0, 44 + 2 * 176400));
  // Three frames of 417 bytes (128 kbit/s, 44.1 kHz) and 128 bytes of a fourth.
  const std::string frame = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x55');
  const std::string shortTail = frame + frame + frame + frame.substr(0, 128);
  std::mt19937 random(27);
  const std::string noise = RandomBytes(random, 1500000);
  const auto encode = [&](const char* switches, const char* source, const char* name) {
    return [&, switches, source, name] { return LameRun(switches, in(source), out(name)); };
  };
  // A healthy encode of st.wav into the named output, then changed as a row needs.
  const auto cbr = [&](const char* name, const std::function<void(TRunRecord&)>& change) {
    return Then(encode("-b 128", "st", name), change);
  };
  const std::vector<TVerdictRow> rows = {
      {"CBR", encode("-b 128", "st", "cbr"), TRunOutcome::Done, ""},
      {"VBR", encode("-V 2", "st", "vbr"), TRunOutcome::Done, ""},
      {"ABR", encode("--abr 96", "st", "abr"), TRunOutcome::Done, ""},
      {"free format", encode("--freeformat -b 640", "st", "free"), TRunOutcome::Done, ""},
      {"MPEG-2.5, mono at 8 kHz", encode("-b 8", "m8", "m8"), TRunOutcome::Done, ""},
      {"a 24-bit mono source", encode("-b 128", "m24", "m24"), TRunOutcome::Done, ""},
      {"an RF64 source", encode("-b 128", "rf64", "rf64"), TRunOutcome::Done, ""},
      {"an empty source: an MP3 of no samples", encode("-b 128", "empty", "empty"), TRunOutcome::Done, ""},
      {"Lyrics3 and an ID3v2 tag with its footer behind the frames",
       cbr("tags",
           [](TRunRecord& r) { Reshape(r, [](const std::string& b) { return b + kLyrics3v2 + kId3v2AtEnd; }); }),
       TRunOutcome::Done, ""},
      {"zero padding behind the frames",
       cbr("zeros",
           [](TRunRecord& r) { Reshape(r, [](const std::string& b) { return b + std::string(5000, '\0'); }); }),
       TRunOutcome::Done, ""},
      {"a source cut short: its header announces more than it holds", encode("-b 128", "cut", "cut"),
       TRunOutcome::DoneSourceKept,
       "The source \"{src}\" was not deleted: its chunks do not account for its bytes, so the MP3 file cannot be shown to hold all of its audio."},
      {"a source whose data size is 0, 2 s behind it", encode("-b 128", "nosizes", "nosizes"),
       TRunOutcome::Failed,
       "The MP3 file \"{out}\" plays 0.026 s, but the bytes of its source hold up to 2.000 s: its header announces less than it holds."},
      {"a source whose data size announces 0.5 s of the 2 s it holds", encode("-b 128", "half", "half"),
       TRunOutcome::Failed,
       "The MP3 file \"{out}\" plays 0.549 s, but the bytes of its source hold up to 2.000 s: its header announces less than it holds."},
      {"one frame short of the codec's count",
       cbr("oneshort",
           [](TRunRecord& r) {
             Reshape(r, [](const std::string& b) { return b.substr(0, FrameStarts(b).back()); });
           }),
       TRunOutcome::Failed,
       "The MP3 file \"{out}\" is cut: it holds 115 frames, the codec encoded 116 (is the disk full?)."},
      {"its last frame cut",
       cbr("lastcut",
           [](TRunRecord& r) {
             Reshape(r, [](const std::string& b) { return b.substr(0, FrameStarts(b).back() + 100); });
           }),
       TRunOutcome::Failed,
       "The MP3 file \"{out}\" is cut: its frames end after 48482 of its 48582 bytes (is the disk full?)."},
      // The codec's count met: only the walk can tell the 128 bytes from an ID3v1 tag.
      {"3 frames and 128 bytes of a fourth, which are no ID3v1 tag",
       [&] { return HandRun(in("tiny"), out("fourth"), shortTail, 3); }, TRunOutcome::Failed,
       "The MP3 file \"{out}\" is cut: its frames end after 1251 of its 1379 bytes (is the disk full?)."},
      // The codec ended well after half the source (it read a copy of that half).
      {"whole frames of half the source",
       [&] { return AsSource(LameRun("-b 128", in("first"), out("halfway")), in("st")); },
       TRunOutcome::Failed, "The MP3 file \"{out}\" is cut: it plays 1.541 s, its source 3.000 s."},
      {"1.5 MB of random bytes", [&] { return HandRun(in("st"), out("noise"), noise, 116); },
       TRunOutcome::Failed, "The output \"{out}\" is no MP3 stream."},
  };
  CheckVerdicts(rows, cbr);
}

}  // namespace
