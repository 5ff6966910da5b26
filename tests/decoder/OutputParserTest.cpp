// The decoder's parser of the codec's output: line kinds before the first frame counter, the
// counter's two forms and its arithmetic, the batch figures and the tray tip, the throttle of
// the remaining time, the list-change refresh, damaged streams, and the real LAME's output.
#include "tests/ParserFixture.h"
#include "tests/decoder/DecoderFixture.h"

#include <QLabel>
#include <QProgressBar>

#include "platform/TrayIcon.h"

using namespace decodertest;

namespace {

class DecoderOutputParser : public ParserFixture<DecoderFixture> {
 protected:
  DecoderOutputParser() : ParserFixture("a.mp3") {}
};

TEST_F(DecoderOutputParser, LinesBeforeTheFirstFrameCounter) {
  struct Case {
    std::string line;
    bool header;
    bool label;
  } cases[] = {
      {"Frame#     2/116    128 kbps  LMSR         \b\b\b\b\b\b\b\b", true, false},
      {"Frame# ", true, false},
      {"Frame#", false, false},
      {"Frame#12/116", false, false},
      {" Frame#     2/116", false, false},
      {"frame#     2/116", false, false},
      {"FRAME#     2/116", false, false},
      {"input:  a.mp3  (44.1 kHz, 2 channels, MPEG-1 Layer III)", false, true},
      {"input: ", false, true},
      {"input:", false, false},
      {" input: a.mp3", false, false},
      {"Input: a.mp3", false, false},
      {"output: a.wav  (16 bit, Microsoft WAVE)", false, false},
      {"skipping initial 1105 samples (encoder+decoder delay)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GlobalVars.HeaderSeen = false;
    GlobalVars.FilePercent = 7;
    Form->LabelWorking->setText("before");
    Form->TrayIcon->SetToolTip("tip");
    Feed("\r" + c.line + "\n");
    EXPECT_EQ(c.header, GlobalVars.HeaderSeen);
    EXPECT_EQ(c.label ? "Working on file 1 of 3: \"a.mp3\"" : "before", Working());
    EXPECT_EQ(7, GlobalVars.FilePercent) << "the header itself is no progress line";
    EXPECT_EQ("tip", Form->TrayIcon->ToolTip());
  }
}

TEST_F(DecoderOutputParser, TheWorkingLabelNamesTheRowAndCountsTheBookedFiles) {
  GlobalVars.DoneFiles = 1;
  GlobalVars.FailedFiles = 1;
  Feed("input:  /elsewhere/other.mp3  (44.1 kHz, 2 channels, MPEG-1 Layer III)\n");
  EXPECT_EQ("Working on file 3 of 3: \"a.mp3\"", Working());
}

TEST_F(DecoderOutputParser, TheFilePercentComesFromTheFrameCounter) {
  GlobalVars.HeaderSeen = true;
  struct Case {
    std::string line;
    int32_t percent;  // 7: unchanged
  } cases[] = {
      {"Frame#   617/1234   128 kbps", 50},
      {"Frame#    58/116    128 kbps   MS            \b\b\b\b\b\b\b\b", 50},
      {"Frame# 12 [400] 128 kbps", 3},
      {"Frame#     1/200", 0},    // 0.5: an exact half goes to the even neighbour
      {"Frame#     5/200", 2},    // 2.5
      {"Frame#     7/200", 4},    // 3.5
      {"Frame#   199/200", 100},  // 99.5
      {"Frame#   116/116", 100},
      {"Frame#     0/116", 7},                // x = 0
      {"Frame#   117/116", 7},                // past the total
      {"Frame# 500000/10000000", 50},         // only seven characters of the total are read
      {"Frame#   617/1234kbps", 7},           // "1234kbp" is no number
      {"Frame# 21474837 [30000000]", 7},      // c x 100 wraps to a negative value
      {"Frame# 42949673 [1]", 4},             // ... or to 4
      {"Frame# 3000000000 [4000000000]", 7},  // beyond 32 bits
      {"Frame#    -5/10", 7},
      {"Frame#  0x10 [0x20]", 7},  // decimal only
      {"Frame#    12 [400", 7},    // no "]": no total
      {"Frame#    12] [400]", 7},  // the first "]" lies before the "["
      {"Frame#    58/0", 7},
      {"Frame#  done", 7},
      {"16    128 kbps   MS", 7},  // the second half of a line split between two chunks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GlobalVars.FilePercent = 7;
    Feed("\r" + c.line);
    EXPECT_EQ(c.percent, GlobalVars.FilePercent);
  }
}

TEST_F(DecoderOutputParser, TheBatchFiguresAndTheTrayTipFollowEveryProgressLine) {
  GlobalVars.HeaderSeen = true;
  GlobalVars.CurrentName = "some song.mp3";
  GlobalVars.TotalBytes = 10000;
  GlobalVars.FinishedBytes = 3100;
  Feed("Frame#   900/1000\n");  // the file at 90 percent, the batch at 40
  EXPECT_EQ(90, GlobalVars.FilePercent);
  EXPECT_EQ(4000, GlobalVars.DoneBytes);
  EXPECT_EQ(40, GlobalVars.BatchPercent);
  EXPECT_EQ(400, Form->ProgressBarBatch->value());
  EXPECT_EQ("Current file:some song.mp3, Percent: 40%", Form->TrayIcon->ToolTip());
  // A line without a usable counter refreshes them from the percent it keeps.
  GlobalVars.FinishedBytes = 5100;
  Feed("Frame#  garbage\n");
  EXPECT_EQ(60, GlobalVars.BatchPercent);
  EXPECT_EQ("Current file:some song.mp3, Percent: 60%", Form->TrayIcon->ToolTip());
  // The next file at the same batch percent: the tip names it; after another tip took the
  // tray, the same name and percent bring the progress tip back.
  GlobalVars.CurrentName = "next song.mp3";
  Feed("Frame#  garbage\n");
  EXPECT_EQ("Current file:next song.mp3, Percent: 60%", Form->TrayIcon->ToolTip());
  Form->TrayIcon->SetToolTip("Starting...");
  Feed("Frame#  garbage\n");
  EXPECT_EQ("Current file:next song.mp3, Percent: 60%", Form->TrayIcon->ToolTip());
  // An empty batch computes no percent: the tip shows the one it had.
  GlobalVars.TotalBytes = 0;
  Feed("Frame#   100/1000\n");
  EXPECT_EQ(10, GlobalVars.FilePercent);
  EXPECT_EQ(60, GlobalVars.BatchPercent);
  EXPECT_EQ(600, Form->ProgressBarBatch->value());
  EXPECT_EQ("Current file:next song.mp3, Percent: 60%", Form->TrayIcon->ToolTip());
}

TEST_F(DecoderOutputParser, TheRemainingTimeIsRefreshedByThe102ndCountedLineThenEvery101st) {
  GlobalVars.HeaderSeen = true;
  Form->LabelBatchRemaining->setText("before");
  // Lines without bytes done do not count.
  GlobalVars.CurrentSize = 0;
  for (int i = 0; i < 5; ++i) Feed("Frame#    50/100\n");
  GlobalVars.CurrentSize = 1000;
  for (int i = 0; i < 101; ++i) Feed("Frame#    50/100\n");
  EXPECT_EQ("before", Remaining());
  Feed("Frame#    50/100\n");
  EXPECT_NE("before", Remaining());
  // One chunk of many lines: the decoder's counter does not look at the chunk's size.
  Form->LabelBatchRemaining->setText("before");
  std::string chunk;
  for (int i = 0; i < 100; ++i) chunk += "\rFrame#    50/100";
  Feed(chunk);
  EXPECT_EQ("before", Remaining());
  GlobalVars.BatchStart = Now() - 10.0 / 86400;
  Feed("\rFrame#    50/100");
  EXPECT_EQ("0:00:50", Remaining()) << "a sixth done after ten seconds";
}

TEST_F(DecoderOutputParser, AChangedListShowsTheWorkingLabelOnTheNextProgressLine) {
  GlobalVars.HeaderSeen = true;
  Form->FListChanged = false;
  Form->LabelWorking->setText("before");
  Feed("Frame#    10/100\n");
  EXPECT_EQ("before", Working());
  GlobalVars.TotalFiles = 4;  // what adding a row during a batch does
  Form->AddFile(Input("added.mp3"));
  ASSERT_TRUE(Form->FListChanged);
  Feed("Frame#    11/100\n");
  EXPECT_EQ("Working on file 1 of " + std::to_string(GlobalVars.TotalFiles) + ": \"a.mp3\"", Working());
  EXPECT_FALSE(Form->FListChanged);
  Form->LabelWorking->setText("before");
  Feed("Frame#    12/100\n");
  EXPECT_EQ("before", Working());
  // Before the first counter the flag is not read.
  GlobalVars.HeaderSeen = false;
  Form->FListChanged = true;
  Feed("output: a.wav\n");
  EXPECT_TRUE(Form->FListChanged);
}

TEST_F(DecoderOutputParser, ABitstreamProblemIsNotedAndTheLineGoesOn) {
  Form->FRun.Damaged = false;
  // Before the header: a header in the same chunk still counts.
  Feed("bitstream problem: resyncing\nFrame#     1/116\n");
  EXPECT_TRUE(Form->FRun.Damaged);
  EXPECT_TRUE(GlobalVars.HeaderSeen);
  // After it the line is a progress line (the tip is refreshed) without a usable counter.
  GlobalVars.FilePercent = 7;
  Form->TrayIcon->SetToolTip("tip");
  Feed("bitstream problem: 5/10\n");
  EXPECT_EQ(7, GlobalVars.FilePercent);
  EXPECT_NE("tip", Form->TrayIcon->ToolTip());
  Form->FRun.Damaged = false;
  Feed(" bitstream problem:\nhip: bitstream problem: resyncing\nBitstream problem:\n");
  EXPECT_FALSE(Form->FRun.Damaged) << "only at the line's first character";
}

TEST_F(DecoderOutputParser, TheRealDecodersOutputAsItWroteIt) {
  // lame 3.100 --decode of a 3 s stereo sweep (sox -n -r 44100 -c 2 -b 16 song.wav synth 3
  // sine 300-3000 vol 0.5; lame -b 128 song.wav song.mp3): its standard error byte for byte,
  // and the sizes of its write calls (strace -e trace=write). Its standard output was empty.
  const std::string out = ReadAll(TEST_SOURCE_DIR "/fixtures/lame-3.100-decode-stderr.bin");
  const std::vector<std::string> sizes = Lines(
      ReadAll(TEST_SOURCE_DIR "/fixtures/lame-3.100-decode-stderr.chunks"));
  ASSERT_EQ(6480u, out.size());
  ASSERT_EQ(117u, sizes.size());
  GlobalVars.FilePercent = 0;
  std::vector<int32_t> percents;
  size_t at = 0;
  for (const std::string& s : sizes) {
    const size_t n = std::stoul(s);
    Form->RedirectorOutput(nullptr, out.data() + at, static_cast<uint32_t>(n));
    at += n;
    if (at == n) {
      // input, output, the two "skipping" lines and the first counter line, "Frame#     2/116".
      EXPECT_TRUE(GlobalVars.HeaderSeen);
      EXPECT_EQ("Working on file 1 of 3: \"a.mp3\"", Working());
      EXPECT_EQ(0, GlobalVars.FilePercent);
    }
    percents.push_back(GlobalVars.FilePercent);
  }
  EXPECT_EQ(out.size(), at);
  EXPECT_EQ(3, percents.at(1)) << "3/116";
  EXPECT_EQ(50, percents.at(56)) << "58/116";
  EXPECT_EQ(100, percents.back());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ("Current file:a.mp3, Percent: 33%", Form->TrayIcon->ToolTip());

  // Read in one piece, the same.
  GlobalVars.HeaderSeen = false;
  GlobalVars.FilePercent = 0;
  Feed(out);
  EXPECT_TRUE(GlobalVars.HeaderSeen);
  EXPECT_EQ(100, GlobalVars.FilePercent);
}

}  // namespace
