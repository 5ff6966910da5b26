// The encoder's parser of the codec's output: line kinds, the percent column, the batch
// figures, the remaining-time throttle, the statistics block, and the real LAME's output.
#include "tests/BatchFixture.h"
#include "tests/ParserFixture.h"

#include <QLabel>
#include <QProgressBar>

#include "platform/TrayIcon.h"

using namespace batchtest;

namespace {

class OutputParserTest : public ParserFixture<BatchFixture> {
 protected:
  OutputParserTest() : ParserFixture("a.wav") {}
};

const std::string kHeader = "    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA ";

// A progress line with its "%" at column 18: the percent field is columns 15 to 17.
std::string At15(const std::string& field) { return "    58/116    " + field + "%)|    0:00/    0:00|"; }

TEST_F(OutputParserTest, LinesBeforeTheHeader) {
  struct Case {
    std::string line;
    bool header;
    bool label;
  } cases[] = {
      {kHeader, true, false},
      {"    Frame          ", true, false},
      {"    Frame         ", false, false},  // 18 characters: too short
      {"     Frame          |", false, false},
      {"    frame          |", false, false},
      {"\tFrame          |", false, false},
      {"Encoding as 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3", false, false},
      {"Encoding a.wav to a.mp3", false, true},
      {"Encoding ", false, true},
      {"Encoding", false, false},
      {" Encoding a.wav", false, false},
      {"encoding a.wav", false, false},
      {"LAME 3.100 64bits (http://lame.sf.net)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GlobalVars.HeaderSeen = false;
    Form->LabelWorking->setText("before");
    const int32_t percent = GlobalVars.FilePercent;
    Feed(c.line + "\r\n");
    EXPECT_EQ(c.header, GlobalVars.HeaderSeen);
    EXPECT_EQ(c.label ? "Working on file 1 of 3: \"a.wav\"" : "before", Working());
    EXPECT_EQ(percent, GlobalVars.FilePercent) << "the header itself is no progress line";
    EXPECT_EQ(0, GlobalVars.PercentColumn);
  }
}

TEST_F(OutputParserTest, TheWorkingLabelCountsBookedFilesAndNamesTheRow) {
  GlobalVars.DoneFiles = 1;
  GlobalVars.FailedFiles = 1;
  GlobalVars.CurrentName = "my \"song\".wav";
  Feed("Encoding /elsewhere/other.wav to x.mp3\n");
  EXPECT_EQ("Working on file 3 of 3: \"my \"song\".wav\"", Working());
  // After the header the same text is a progress line.
  Form->LabelWorking->setText("before");
  Feed(kHeader + "\nEncoding again\n");
  EXPECT_EQ("before", Working());
}

TEST_F(OutputParserTest, ThePercentColumnComesFromTheFirstProgressLineOfTheRun) {
  GlobalVars.HeaderSeen = true;
  struct Step {
    std::string line;
    int32_t percent;
  } steps[] = {
      {At15("( 7"), 7},                                                   // "%" at 18: the column becomes 15
      {At15("(42"), 42},          {At15(" 42"), 42},  {At15("  0"), 42},  // 0 keeps the last percent
      {At15("101"), 42},                                                  // so does anything above 100
      {At15("(-1"), 42},          {At15("100"), 100}, {At15("  9"), 9},
      {At15(" x1"), 9},           {"    58", 9},  // shorter than the column: an empty field
      {"   116/116  (100%)|", 9},                 // another layout: columns 15 to 17 read "00%"
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    Feed(s.line + "\n");
    EXPECT_EQ(15, GlobalVars.PercentColumn);
    EXPECT_EQ(s.percent, GlobalVars.FilePercent);
  }
  // The column stays for later files and batches.
  GlobalVars.HeaderSeen = false;
  GlobalVars.InStatistics = false;
  Feed(kHeader + "\n" + "%%%" + "\n");
  EXPECT_EQ(15, GlobalVars.PercentColumn);
}

TEST_F(OutputParserTest, AFirstProgressLineWithoutPercentFixesTheColumnAtMinusThree) {
  // As when the codec's first progress line is split between two chunks.
  GlobalVars.HeaderSeen = true;
  Feed("    58/116    ");
  EXPECT_EQ(-3, GlobalVars.PercentColumn);
  Feed("(50%)|\n");
  EXPECT_EQ(-3, GlobalVars.PercentColumn);
  Feed("42 and more 99%\n");
  EXPECT_EQ(42, GlobalVars.FilePercent) << "read from the first three characters";
  Feed("(77 ...\n");
  EXPECT_EQ(77, GlobalVars.FilePercent);
}

TEST_F(OutputParserTest, APercentSignAtColumnThreeLeavesTheColumnToBeFoundAgain) {
  GlobalVars.HeaderSeen = true;
  GlobalVars.FilePercent = 5;
  Feed("12%\n");
  EXPECT_EQ(0, GlobalVars.PercentColumn);
  EXPECT_EQ(5, GlobalVars.FilePercent) << "column 0 reads \"12%\" from the first character";
  Feed(At15("(33") + "\n");
  EXPECT_EQ(15, GlobalVars.PercentColumn);
  EXPECT_EQ(33, GlobalVars.FilePercent);
}

TEST_F(OutputParserTest, ProgressLinesDriveTheBatchFiguresAndTheTray) {
  GlobalVars.HeaderSeen = true;
  GlobalVars.FinishedBytes = 500;
  Feed(At15("(50") + "\n");
  EXPECT_EQ(1000, GlobalVars.DoneBytes);  // 1000 * 50 / 100 + 500
  EXPECT_EQ(33, GlobalVars.BatchPercent);
  EXPECT_EQ(330, Form->ProgressBarBatch->value());
  EXPECT_EQ("Current file:a.wav, Percent: 50%", Form->TrayIcon->ToolTip());
  EXPECT_EQ(At15("(50"), GlobalVars.LastProgressLine);
  // A second file whose first lines read 0: the first file's last percent still counts.
  GlobalVars.FilePercent = 100;
  GlobalVars.FinishedBytes = 1000;
  Feed(At15("  0") + "\n");
  EXPECT_EQ(100, GlobalVars.FilePercent);
  EXPECT_EQ(2000, GlobalVars.DoneBytes);
  EXPECT_EQ(66, GlobalVars.BatchPercent);
  EXPECT_EQ(660, Form->ProgressBarBatch->value());
  // Past the total: the gauge stays within its range.
  GlobalVars.FinishedBytes = 5000;
  Feed(At15("100") + "\n");
  EXPECT_EQ(200, GlobalVars.BatchPercent);
  EXPECT_EQ(1000, Form->ProgressBarBatch->value());
}

TEST_F(OutputParserTest, AnEmptyBatchComputesNoPercentButStillUpdatesTheRest) {
  GlobalVars.HeaderSeen = true;
  GlobalVars.TotalBytes = 0;
  GlobalVars.CurrentSize = 0;
  GlobalVars.BatchPercent = 37;
  Form->ProgressBarBatch->setValue(370);
  Feed(At15("(60") + "\n");
  EXPECT_EQ(37, GlobalVars.BatchPercent);
  EXPECT_EQ(370, Form->ProgressBarBatch->value());
  EXPECT_EQ("Current file:a.wav, Percent: 60%", Form->TrayIcon->ToolTip());
  EXPECT_EQ(At15("(60"), GlobalVars.LastProgressLine);
}

// The tip follows the name and the percent, and a progress line brings it back after another
// text took the tray's tip (as the start of a batch does) even when neither has changed.
TEST_F(OutputParserTest, TheTrayTipFollowsTheNameAndThePercent) {
  GlobalVars.HeaderSeen = true;
  struct Step {
    std::string name, field, otherTip, tip;
  } steps[] = {
      {"a.wav", "(10", "", "Current file:a.wav, Percent: 10%"},
      {"a.wav", "(10", "", "Current file:a.wav, Percent: 10%"},
      {"a.wav", "(11", "", "Current file:a.wav, Percent: 11%"},
      {"b.wav", "(11", "", "Current file:b.wav, Percent: 11%"},
      {"b.wav", "  0", "", "Current file:b.wav, Percent: 11%"},  // no percent read: the one kept
      {"b.wav", "(11", "Starting...", "Current file:b.wav, Percent: 11%"},
      {"b.wav", "(11", "Coding finished", "Current file:b.wav, Percent: 11%"},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    GlobalVars.CurrentName = s.name;
    if (!s.otherTip.empty()) Form->TrayIcon->SetToolTip(s.otherTip);
    Feed(At15(s.field) + "\n");
    EXPECT_EQ(s.tip, Form->TrayIcon->ToolTip());
  }
}

TEST_F(OutputParserTest, TheTrayTipKeepsItsFirst62Characters) {
  GlobalVars.HeaderSeen = true;
  GlobalVars.CurrentName = std::string(70, 'n') + ".wav";
  Feed(At15("(10") + "\n");
  EXPECT_EQ("Current file:" + std::string(49, 'n'), Form->TrayIcon->ToolTip());
}

TEST_F(OutputParserTest, TheRemainingTimeIsThrottledByTheChunksLineCount) {
  GlobalVars.HeaderSeen = true;
  GlobalVars.FinishedBytes = 1500;  // half the batch is done after ten seconds
  GlobalVars.FilePercent = 0;
  GlobalVars.BatchStart = Now() - 10.0 / 86400;
  ASSERT_EQ(0, Form->FTimeUpdateCount);
  // Each entry: the chunk's progress lines, its blank lines, and whether the label changes.
  struct Step {
    int lines;
    int blanks;
    bool refresh;
  } steps[] = {
      {1, 0, false}, {1, 0, false}, {1, 0, true},  // counts 1, 2; then 1 < 2
      {1, 0, false}, {1, 0, true},                 // every second line from here
      {1, 2, false},                               // three lines in the chunk: 3 < 2 fails
      {1, 0, true},  {3, 0, false},                // counts 2, 3, 4: never past the chunk's three lines
      {3, 0, true},                                // 3 < 4 at the first line: refreshed; counts 1, 2, 3
      {1, 0, true},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    Form->LabelBatchRemaining->setText("old");
    std::string chunk;
    for (int k = 0; k < s.lines; ++k) chunk += At15("  0") + "\n";
    for (int k = 0; k < s.blanks; ++k) chunk += " \t \n";
    Feed(chunk);
    EXPECT_EQ(s.refresh, Remaining() != "old") << Remaining();
    if (s.refresh) {
      // Half the bytes in ten seconds: ten more to go.
      EXPECT_EQ(0u, Remaining().rfind("0:00:1", 0)) << Remaining();
    }
  }
}

TEST_F(OutputParserTest, LinesWithoutBytesDoneDoNotCount) {
  GlobalVars.HeaderSeen = true;
  GlobalVars.FinishedBytes = 0;
  GlobalVars.FilePercent = 0;
  for (int k = 0; k < 5; ++k) Feed(At15("  0") + "\n");
  EXPECT_EQ(0, Form->FTimeUpdateCount);
  EXPECT_EQ("Current file:a.wav, Percent: 0%", Form->TrayIcon->ToolTip());
}

TEST_F(OutputParserTest, TheStatisticsBlockGoesToTheLogAcrossChunks) {
  GlobalVars.HeaderSeen = true;
  Feed(At15("(99") + "\r" + At15("100") + "\n----- bitrate statistics -----\n  128 [  116] ***\n");
  Feed("\n   \n" + At15("( 5") + "\r\nEncoding x\naverage: 128.0 kbps\n");
  EXPECT_EQ((std::vector<std::string>{"----- bitrate statistics -----", "  128 [  116] ***", At15("( 5"),
                                      "Encoding x", "average: 128.0 kbps"}),
            GlobalVars.LogLines.Lines());
  EXPECT_EQ(At15("100"), GlobalVars.LastProgressLine);
  EXPECT_EQ(100, GlobalVars.FilePercent);
  // The header is recognised before everything else, also before the progress header.
  GlobalVars.LogLines.Clear();
  GlobalVars.HeaderSeen = false;
  GlobalVars.InStatistics = false;
  Feed("----- bitrate statistics ----- x\n" + kHeader + "\n");
  EXPECT_EQ(2, GlobalVars.LogLines.Count());
  EXPECT_FALSE(GlobalVars.HeaderSeen);
}

TEST_F(OutputParserTest, ChunksSplitIntoLinesAtCrLfAndCrLfAndEndAtANul) {
  GlobalVars.HeaderSeen = true;
  GlobalVars.InStatistics = true;
  const std::string chunk = std::string("one\rtwo\nthree\r\nfour\n\rfive\r\rsix\n") + '\0' + "seven\n";
  Feed(chunk);
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four", "five", "six"}),
            GlobalVars.LogLines.Lines());
  GlobalVars.InStatistics = false;
  GlobalVars.HeaderSeen = false;
  Feed(std::string("Encoding") + '\0' + " a.wav\n" + kHeader + "\n");
  EXPECT_FALSE(GlobalVars.HeaderSeen);
  EXPECT_NE("Working on file 1 of 3: \"a.wav\"", Working());
}

// The real codec's standard error, handed over as it wrote it and as one chunk.
std::vector<std::string> LameChunks(bool asWritten) {
  const std::string all = ReadAll(TEST_SOURCE_DIR "/fixtures/lame-3.100-stderr.bin");
  if (!asWritten) return {all};
  std::vector<std::string> chunks;
  size_t at = 0;
  for (const std::string& n : Lines(ReadAll(TEST_SOURCE_DIR "/fixtures/lame-3.100-stderr.chunks"))) {
    chunks.push_back(all.substr(at, std::stoul(n)));
    at += std::stoul(n);
  }
  EXPECT_EQ(all.size(), at);
  return chunks;
}

TEST_F(OutputParserTest, TheRealLameOutputIsParsed) {
  for (bool asWritten : {true, false}) {
    SCOPED_TRACE(asWritten ? "as written" : "one chunk");
    GlobalVars.HeaderSeen = false;
    GlobalVars.InStatistics = false;
    GlobalVars.PercentColumn = 0;
    GlobalVars.FilePercent = 0;
    GlobalVars.LogLines.Clear();
    GlobalVars.CurrentName = "song.wav";
    Form->LabelWorking->setText("before");
    std::vector<int32_t> seen;
    for (const std::string& chunk : LameChunks(asWritten)) {
      Feed(chunk);
      if (seen.empty() || seen.back() != GlobalVars.FilePercent) seen.push_back(GlobalVars.FilePercent);
    }
    EXPECT_TRUE(GlobalVars.HeaderSeen);
    EXPECT_EQ(15, GlobalVars.PercentColumn);
    EXPECT_EQ("Working on file 1 of 3: \"song.wav\"", Working());
    EXPECT_EQ(100, GlobalVars.FilePercent);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    if (asWritten) {
      EXPECT_GE(seen.size(), 8u) << "the percent rises step by step";
    }
    // LAME 3.100 prints no statistics block of its own.
    EXPECT_EQ(0, GlobalVars.LogLines.Count());
    EXPECT_EQ("ReplayGain: -13.2dB", GlobalVars.LastProgressLine);
  }
}

}  // namespace
