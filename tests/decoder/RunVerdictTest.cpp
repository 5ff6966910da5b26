// The decoder's verdict on its runs, one row per rule that can decide a decode and per kind of
// healthy stream: the real LAME decoding what it encoded from sox's sounds, or a fault made by
// hand where it must be exact.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/RunVerdict.h"
#include "tests/RunRecordFixture.h"
#include "tests/TestSupport.h"
#include "tests/WaveFixture.h"

namespace {

using namespace runrecord;
using testsupport::ReadAll;
using testsupport::WriteAll;

// Spreads the low 28 bits of n over four bytes of seven bits each, highest first, the sync-safe
// form of an ID3v2 tag size; for 200 it gives 0, 0, 1, 72, since 200 = 1 × 128 + 72.
std::string SyncSafe(uint32_t n) {
  return {static_cast<char>(n >> 21 & 0x7F), static_cast<char>(n >> 14 & 0x7F),
          static_cast<char>(n >> 7 & 0x7F), static_cast<char>(n & 0x7F)};
}

TEST(JudgeRunRecord, EveryDecodeGetsTheVerdictItsFilesShow) {
  // QTemporaryDir removes the folder and everything in it when it goes out of scope at the end of
  // the test.
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/";
  const auto in = [&root](const char* name) { return root + name + ".mp3"; };
  const auto out = [&root](const char* name) { return root + name + ".wav"; };
  // sox makes the sources: a 3 s stereo sweep, an 8 kHz mono tone, a WAV of no samples, and pink
  // noise written as WAV under an .mp3 name.
  ASSERT_TRUE(Sox("-n -r 44100 -c 2 -b 16 '" + root + "st.wav' synth 3 sine 300-3000 vol 0.5"));
  ASSERT_TRUE(Sox("-n -r 8000 -c 1 -b 16 '" + root + "m8.wav' synth 3 sine 300 vol 0.5"));
  ASSERT_TRUE(Sox("-n -r 44100 -c 2 -b 16 '" + root + "empty.wav' trim 0 0"));
  ASSERT_TRUE(Sox("-n -r 44100 -c 2 -b 16 -t wav '" + in("pink") + "' synth 3 pinknoise vol 0.5"));
  // lame encodes the sweep four ways and the tone and the empty WAV once each; system gives 0 only
  // when lame succeeds, and the first failure ends the test.
  for (const auto& [switches, wav, mp3] : {std::tuple{"-b 128", "st", "cbr"},
                                           {"-V 2", "st", "vbr"},
                                           {"--abr 96", "st", "abr"},
                                           {"--freeformat -b 640", "st", "free"},
                                           {"-b 8", "m8", "m8"},
                                           {"-b 128", "empty", "empty"}})
    ASSERT_EQ(0, system(("lame --quiet " + std::string(switches) + " '" + root + wav + ".wav' '" + in(mp3) + "'")
                            .c_str()));
  const std::string cbr = ReadAll(in("cbr"));
  // Each entry is the byte offset where a frame starts, with frame 0 being the Info frame.
  const std::vector<size_t> frames = FrameStarts(cbr);
  ASSERT_EQ(117u, frames.size());  // the Info frame and 116 of audio
  // With this seed the codec decodes no sample of them and still ends well, without a word of
  // damage.
  std::mt19937 random(2);
  WriteAll(in("noise"), RandomBytes(random, 1500000));
  // The damaged bytes come from the same generator after the noise bytes, so they depend on how
  // much the noise drew; 4000 bytes from offset 20000 are overwritten, and the length stays the
  // same.
  WriteAll(in("damaged"), std::string(cbr).replace(20000, 4000, RandomBytes(random, 4000)));
  // The tags file has Lyrics3 and then an ID3v2 tag with its footer behind the frames; the footer
  // file has only that ID3v2 tag and serves as the source named by the cut row.
  WriteAll(in("tags"), cbr + kLyrics3v2 + kId3v2AtEnd);
  WriteAll(in("footer"), cbr + kId3v2AtEnd);
  // Frames 0 to 60 stay, which means the Info frame and the first 60 audio frames, ending where
  // frame 61 starts.
  WriteAll(in("first60"), cbr.substr(0, frames[61]));
  WriteAll(in("zeros"), cbr + std::string(5000, '\0'));
  WriteAll(in("junk"), cbr + std::string(700, '\x13'));
  // A leading tag whose size claims the first half of the stream: its end inside a frame, and
  // on a frame's start. The codec skips what it claims.
  const auto claiming = [&cbr](size_t end) {
    // The header is "ID3", version 4, zero revision and flags, then the size; the size counts from
    // behind the 10-byte header, so with end = frames[58] the tag ends exactly where frame 58 of
    // cbr now starts, and with 90 more it ends inside that frame.
    return "ID3\x04" + std::string(2, '\0') + SyncSafe(static_cast<uint32_t>(end)) + cbr;
  };
  WriteAll(in("claim"), claiming(frames[58] + 90));
  WriteAll(in("claimframe"), claiming(frames[58]));
  const auto decode = [&](const char* source, const char* name) {
    // source and name are copied into the callable, which runs lame only when called; in, out and
    // root are captured by reference and must outlive it.
    return [&, source, name] { return LameRun("--decode", in(source), out(name)); };
  };
  // A decode of cbr.mp3 into the named output, then changed as a row needs.
  const auto decoded = [&](const char* name, const std::function<void(TRunRecord&)>& change) {
    return Then(decode("cbr", name), change);
  };
  // The parser stops the codec at its first words of damage.
  const auto stopped = [](TRunRecord r) {
    // A damaged record gets an exit by SIGKILL, as the parser would give it, while a clean one
    // passes through unchanged.
    if (r.Damaged) r.Exit = KilledBy(SIGKILL, true);
    return r;
  };
  // Each row names a case, makes its run record, and gives the expected outcome and message, with
  // {src} and {out} standing for the row's paths.
  const std::vector<TVerdictRow> rows = {
      {"CBR", decode("cbr", "cbr"), TRunOutcome::Done, ""},
      {"VBR", decode("vbr", "vbr"), TRunOutcome::Done, ""},
      {"ABR", decode("abr", "abr"), TRunOutcome::Done, ""},
      {"free format", decode("free", "free"), TRunOutcome::Done, ""},
      {"MPEG-2.5, mono at 8 kHz", decode("m8", "m8"), TRunOutcome::Done, ""},
      {"an MP3 of no samples", decode("empty", "empty"), TRunOutcome::Done, ""},
      {"Lyrics3 and an ID3v2 tag with its footer behind the frames", decode("tags", "tags"),
       TRunOutcome::Done, ""},
      {"zero padding behind the frames", decode("zeros", "zeros"), TRunOutcome::Done, ""},
      {"bytes that are no tag behind the frames", decode("junk", "junk"), TRunOutcome::DoneSourceKept,
       "The source \"{src}\" was not deleted: its frames do not chain from its tags to its end, so the WAV file cannot be shown to hold all of its audio."},
      {"a leading tag that claims half the stream", decode("claim", "claim"), TRunOutcome::DoneSourceKept,
       "The source \"{src}\" was not deleted: its frames do not chain from its tags to its end, so the WAV file cannot be shown to hold all of its audio."},
      {"a leading tag that claims half the stream, up to a frame", decode("claimframe", "claimframe"),
       TRunOutcome::DoneSourceKept,
       "The source \"{src}\" was not deleted: its frames do not chain from its tags to its end, so the WAV file cannot be shown to hold all of its audio."},
      {"a WAV of pink noise named .mp3", decode("pink", "pink"), TRunOutcome::Failed,
       "The WAV file \"{out}\" plays 0.000 s, too little for its source, whose bytes play 4.234 s at the least: is the source an MP3 file?"},
      {"1.5 MB of random bytes", [&] { return stopped(LameRun("--decode", in("noise"), out("noise"))); },
       TRunOutcome::Failed,
       "The WAV file \"{out}\" plays 0.000 s, too little for its source, whose bytes play 12.000 s at the least: is the source an MP3 file?"},
      {"a damaged stream", [&] { return stopped(LameRun("--decode", in("damaged"), out("damaged"))); },
       TRunOutcome::Failed, "The codec reported damaged bytes in the stream."},
      {"ended after 60 of 116 frames of a stream with an ID3v2 tag at its end",
       [&] { return AsSource(LameRun("--decode", in("first60"), out("first60")), in("footer")); },
       TRunOutcome::Failed, "The WAV file \"{out}\" is cut: it plays 1.537 s, its source 3.030 s."},
      {"a WAV file cut: its header announces more",
       decoded("cut",
               [](TRunRecord& r) { Reshape(r, [](const std::string& b) { return b.substr(0, 200000); }); }),
       TRunOutcome::Failed,
       "The WAV file \"{out}\" is cut: it holds 200000 bytes, its header announces 529244 (is the disk full?)."},
      {"a WAV file longer than its header announces",
       decoded("longer",
               [](TRunRecord& r) {
                 // 1000 zero bytes behind the data make 529244 + 1000 = 530244 bytes, the figure
                 // the row expects.
                 Reshape(r, [](const std::string& b) { return b + std::string(1000, '\0'); });
               }),
       TRunOutcome::Failed,
       "The WAV file \"{out}\" holds 530244 bytes, more than the 529244 its header announces."},
      {"a WAV file without its fmt chunk",
       decoded("nofmt",
               [](TRunRecord& r) {
                 // Bytes 12 to 15 hold the id of the first chunk behind "RIFF", the size and
                 // "WAVE"; writing "junk" there leaves no chunk called fmt.
                 Reshape(r, [](const std::string& b) { return std::string(b).replace(12, 4, "junk"); });
               }),
       TRunOutcome::Failed, "The WAV file \"{out}\" has no valid header."},
      // Whole chunks of 1 s: far fewer samples than the 116 frames the codec counted.
      {"fewer samples than the codec's frames give",
       decoded("short",
               [](TRunRecord& r) {
                 Reshape(r, [](const std::string& b) {
                   // The fmt chunk is kept and the data is cut to 176400 bytes, which at 2
                   // channels of 16 bits is 176400 / 4 = 44100 samples, or 1 s at 44.1 kHz.
                   const wavefixture::TWaveParts w = wavefixture::WaveParts(b);
                   return wavefixture::Riff(w.fmt + wavefixture::Chunk("data", w.data.substr(0, 176400)));
                 });
               }),
       TRunOutcome::Failed,
       "The WAV file \"{out}\" is cut: it holds 44100 samples, too few for the 116 frames decoded (is the disk full?)."},
      {"an output that is no WAV file",
       decoded("mp3", [&cbr](TRunRecord& r) { Reshape(r, [&cbr](const std::string&) { return cbr; }); }),
       TRunOutcome::Failed, "The output \"{out}\" is no WAV file."},
  };
  CheckVerdicts(rows, decoded);
}

}  // namespace
