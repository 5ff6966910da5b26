// The decoder's start of a file and its end-of-run booking, with the fake codec as utils.exe:
// the command line, output names, the decoder's log lines, the next-file message, the action
// refresh before every booking, damaged streams, and one batch with the real LAME.
#include "tests/decoder/DecoderFixture.h"
#include "tests/BatchOutputCases.h"

#include <QLabel>

#include "frontend/MessageDialogs.h"
#include "platform/TrayIcon.h"

using namespace decodertest;

namespace {

// Counts the window's posted next-file messages as they are dispatched.
class MessageCounter : public QObject {
 public:
  int StartFile = 0, NextFile = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::User + WM_STARTFILE) ++StartFile;
    if (e->type() == QEvent::User + WM_NEXTFILE) ++NextFile;
    return false;
  }
};

const char* const kOneFailed =
    "One file couldn't be decoded,probably wrong format or using with other application.";

class BatchDecoder : public DecoderFixture {
 protected:
  void SetUp() override {
    DecoderFixture::SetUp();
    GlobalVars.PlaySound = false;  // the decoder's start value; no sound at every batch's end
  }

  // A script that waits for the file "go" in the middle of its run.
  std::string WaitingDecode() {
    return DecodeHeader() + Frame(1) + Frame(10) + "waitfile " + Root + "go\n" + Frame(116) + "convert\n";
  }
};

TEST_F(BatchDecoder, TheCommandLineIsTheQuotedCodecTheSwitchAndTheTwoQuotedPaths) {
  const std::string a = Input("song.MP3", 1000, GoodDecode());
  const std::string b = Input("a.b.mp3", 1000, GoodDecode());
  Add({a, b});
  ClickEncode();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ((std::vector<std::string>{"--decode | " + a + " | " + In + "song.wav",
                                      "--decode | " + b + " | " + In + "a.b.wav"}),
            Runs());
  EXPECT_EQ("\"" + Codec + "\" --decode \"" + b + "\" \"" + In + "a.b.wav\"", Form->FRedirector->CommandLine());
  EXPECT_TRUE(FileExists(In + "song.wav"));

  // With OutDir only the output's folder changes.
  GlobalVars.OutDir = Root + "out/";
  ASSERT_EQ(0, ::mkdir(GlobalVars.OutDir.c_str(), 0777));
  std::remove(RunLog.c_str());
  Add({a});
  ClickEncode();
  EXPECT_EQ((std::vector<std::string>{"--decode | " + a + " | " + Root + "out/song.wav"}), Runs());
  EXPECT_TRUE(FileExists(Root + "out/song.wav"));
}

TEST_F(BatchDecoder, AProgramFolderWhosePathHoldsADoubleQuoteRunsItsCodec) {
  const std::string folder = Root + "Tom \"T\\\" --x/";
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0777));
  ASSERT_EQ(0, symlink(TEST_HELPER_DIR "/fakecodec", (folder + "utils.exe").c_str()));
  OverrideExeName(folder + "Dremmit");
  Restart();
  GlobalVars.PlaySound = false;
  ASSERT_EQ(folder + "utils.exe", GlobalVars.DecoderPath);
  const std::string a = Input("song.mp3", 1000, GoodDecode());
  Add({a});
  ClickEncode();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ((std::vector<std::string>{"--decode | " + a + " | " + In + "song.wav"}), Runs());
}

TEST_F(BatchDecoder, AnOutDirThatIsAFileIsNamedAndTheBatchStaysIdle) {
  WriteAll(Root + "plain", "a file");
  GlobalVars.OutDir = Root + "plain/";
  Add({Input("song.mp3", 1000, GoodDecode())});
  ClickEncode();
  EXPECT_EQ(std::vector<std::string>{"The output folder \"" + Root +
                                     "plain/\" cannot be created: a file of that name is in the way."},
            TakeErrors());
  EXPECT_EQ(BatchNotStarted, GlobalVars.BatchState);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(BatchDecoder, TheRemainingTimeSitsFurtherRightThanInTheEncoder) {
  EXPECT_EQ(112, Form->LabelBatchRemaining->geometry().left());
}

TEST_F(BatchDecoder, WhenDoneDuringTheFirstOfThreeEndsAfterIt) {
  Add({Input("a.mp3", 1000, WaitingDecode()), Input("b.mp3", 1000, GoodDecode()),
       Input("c.mp3", 1000, GoodDecode())});
  When([this] { return Running("a.mp3"); },
       [this] {
         Answer({"When done"});
         Form->btnCancelClick();
         WriteAll(Root + "go", "");
       });
  ClickEncode();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Do you want to stop decoding now or stop Decoding when the currently processed file is done?",
            Shown[0].Text);
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_EQ(1u, Runs().size());
  EXPECT_EQ((std::vector<std::string>{"b.mp3", "c.mp3"}), Rows());
  std::vector<std::string> log = DecoderLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("", log[0]);
  EXPECT_EQ("Decoded one file in <t>", WithoutTime(log[1]));
  EXPECT_EQ("Finished decode", Form->TrayIcon->ToolTip());
  EXPECT_NE("Decoding finished", Form->LabelBatchRemaining->text().toStdString());
}

// The codec can take a file that is no MP3 for a stream, show its counter and end well with a
// WAV of its header only: no audio came out, so the source stays.
TEST_F(BatchDecoder, ADecodeThatWroteOnlyAWaveHeaderFailsAndKeepsItsSource) {
  GlobalVars.DeleteSource = true;
  const std::string a = Input("a.mp3", 1000, DecodeHeader() + Frame(2) + "write 44\n");
  Add({a});
  Answer({"&No"});
  ClickEncode();
  EXPECT_TRUE(FileExists(a));
  EXPECT_EQ(0, GlobalVars.DoneFiles);
  EXPECT_EQ(1, GlobalVars.FailedFiles);
  EXPECT_EQ((std::vector<std::string>{"a.mp3"}), Rows());
}

TEST_F(BatchDecoder, AnUndecodableFileIsBookedAsFailedAndTheSecondRuns) {
  const std::string a = Input("a.mp3", 1000,
                              "err Error reading headers in mp3 input file $IN.\\n\nwrite 0\nexit 255\n");
  const std::string b = Input("b.mp3", 1000, GoodDecode());
  Add({a, b});
  MessageCounter counter;
  Form->installEventFilter(&counter);
  Answer({"&No"});
  ClickEncode();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("At least one error occurred. Do you want to view the log?", Shown[0].Text);
  EXPECT_EQ(2u, Runs().size());
  EXPECT_EQ((std::vector<std::string>{"a.mp3"}), Rows()) << "the failed row went to the end";
  EXPECT_FALSE(FileExists(In + "a.wav")) << "its empty output is deleted";
  EXPECT_TRUE(FileExists(In + "b.wav"));
  std::vector<std::string> log = GlobalVars.LogLines.Lines();
  ASSERT_EQ(5u, log.size());
  log[3] = WithoutTime(log[3]);
  EXPECT_EQ((std::vector<std::string>{"An error occurred while trying to decode \"" + a + "\"!", "", "",
                                      "Decoded one file in <t>", kOneFailed}),
            log);
  EXPECT_FALSE(FileExists(Prog + "Dremmit.log")) << "No: the log is not written";
  EXPECT_EQ(1, counter.StartFile);
  EXPECT_EQ(0, counter.NextFile);
}

TEST_F(BatchDecoder, OneStartFileMessagePerEndedRunWhileRowsRemain) {
  Add({Input("a.mp3", 1000, GoodDecode()), Input("b.mp3", 1000, "exit 1\n"),
       Input("c.mp3", 1000, GoodDecode())});
  MessageCounter counter;
  Form->installEventFilter(&counter);
  OnModal([](QWidget* question) {
    ButtonWithText(question, "&Yes")->click();
    OnModal([](QWidget* log) { ButtonWithText(log, "&OK")->click(); });
  });
  ClickEncode();
  EXPECT_EQ(3u, Runs().size());
  EXPECT_EQ(2, counter.StartFile) << "after the first and the second run, none after the last";
  EXPECT_EQ(0, counter.NextFile);
  const std::vector<std::string> lines = Lines(ReadAll(Prog + "Dremmit.log"));
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("", lines[0]) << "an empty line between two files";
  EXPECT_EQ("Decoded 2 files in <t>", WithoutTime(lines[4]));
  EXPECT_NE("Decoding finished", Form->LabelBatchRemaining->text().toStdString()) << "not all files are done";
}

TEST_F(BatchDecoder, TheActionStatesAreRefreshedBeforeEveryBookingAlsoOnAStoppedBatch) {
  // Each refresh inside an end notice (the runner still active, the ended file's row still
  // listed) notes that row and the Cancel state it computed from a cleared one.
  std::vector<std::string> duringEnd;
  auto original = Form->ActionList->OnUpdate;
  Form->ActionList->OnUpdate = [&, original] {
    const bool inEnd = Form->FRedirector->Active() && GlobalVars.BatchState == BatchStopNow;
    if (inEnd) Form->ActionCancel->Enabled = false;
    original();
    if (inEnd)
      duringEnd.push_back((Rows().empty() ? "" : Rows()[0]) +
                          (Form->ActionCancel->Enabled ? " cancel on" : " cancel off"));
  };
  Add({Input("a.mp3", 1000, DecodeHeader() + Frame(1) + Frame(10) + "hang 20000\n"), Input("b.mp3")});
  When([this] { return Running("a.mp3"); },
       [this] {
         Answer({"Stop now"});
         Form->ActionCancel->Execute();
       });
  ClickEncode();
  EXPECT_TRUE(PumpUntil([this] { return !Form->FRedirector->Active(); }));
  // Cancel stays on, as while a codec runs.
  EXPECT_EQ((std::vector<std::string>{"a.mp3 cancel on"}), duringEnd);
  EXPECT_EQ((std::vector<std::string>{"a.mp3", "b.mp3"}), Rows()) << "nothing booked";
  Form->ActionList->OnUpdate = original;
}

TEST_F(BatchDecoder, AStreamStoppedOnABitstreamProblemKeepsItsSourceAndIsBookedAsFailed) {
  struct Case {
    const char* name;
    std::string script;
    bool stopped;
    bool cutOutputStays;
  } cases[] = {
      {"before the header", DecodeHeader() + "err bitstream problem: resyncing...\\n\nhang 20000\n", true,
       false},
      // A frame line ends in backspaces, not a line end: the message begins its own line only
      // after a line feed, however the runner happens to cut the output into chunks.
      {"after the header",
       DecodeHeader() + Frame(1) + Frame(40) +
           "write 700\nerr \\nbitstream problem: resyncing...\\n\nhang 20000\n",
       true, true},
      {"in the codec's own words",
       DecodeHeader() + Frame(1) + Frame(40) +
           "write 700\nerr \\nhip: bitstream problem, resyncing skipping 12000 bytes...\\n\nhang 20000\n",
       true, true},
      // As the real codec writes it: backspaces erase the frame line, then its words follow.
      {"in the codec's own words after backspaces",
       DecodeHeader() + Frame(1) + Frame(40) +
           "write 700\nerr \\x08\\x08\\x08hip: bitstream problem, resyncing skipping 12000 bytes...\\n\nhang 20000\n",
       true, true},
      {"not at the line's start",
       DecodeHeader() + Frame(1) + "err hip: bitstream problem: resyncing\\n\n" + Frame(116) + "convert\n",
       false, false},
  };
  GlobalVars.DeleteSource = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Input("x.mp3", 1000, c.script);
    std::remove((In + "x.wav").c_str());
    Form->AddFile(in);
    if (c.stopped) Answer({"&No"});
    ClickEncode();
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
    EXPECT_EQ(c.stopped, Form->FRedirector->ExitStatus().KilledByUs) << "the codec was stopped";
    EXPECT_EQ(c.stopped ? 1 : 0, GlobalVars.FailedFiles);
    EXPECT_EQ(c.stopped, FileExists(in)) << "the source stays after a stopped run";
    if (c.stopped) {
      EXPECT_EQ("An error occurred while trying to decode \"" + in + "\"!", GlobalVars.LogLines.Lines().at(0));
      EXPECT_EQ(c.cutOutputStays, FileExists(In + "x.wav")) << "a cut output that is not empty stays";
    }
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

TEST_F(BatchDecoder, TheRealLameDecodesABatchAndRefusesAFileThatIsNoMP3) {
  ::unlink(Codec.c_str());
  ASSERT_EQ(0, symlink("/usr/bin/lame", Codec.c_str()));
  const std::string wav = Root + "tone.wav";
  const std::string mp3 = In + "tone.mp3";
  ASSERT_EQ(0, system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2 sine 440 vol 0.5 && lame --quiet '" +
                       wav + "' '" + mp3 + "'")
                          .c_str()));
  const std::string junk = Input("junk.mp3", 1);
  WriteAll(junk, std::string(3000, 'W'));
  Add({junk, mp3});
  GlobalVars.FilePercent = 0;
  Answer({"&No"});
  ClickEncode();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ(1, GlobalVars.FailedFiles);
  EXPECT_EQ(100, GlobalVars.FilePercent) << "read from the codec's frame counter";
  EXPECT_EQ((std::vector<std::string>{"junk.mp3"}), Rows());
  // 2 s of 16-bit stereo at 44.1 kHz and its header.
  EXPECT_NEAR(2 * 44100 * 4 + 44, GetFileSizeByName(In + "tone.wav"), 44100 * 4 / 10);
  EXPECT_FALSE(FileExists(In + "junk.wav"));
  EXPECT_EQ(kOneFailed, GlobalVars.LogLines.Lines().back());
}

}  // namespace

// ---- Outputs that collide or are stale, damaged streams -------------------------------------

#include <random>

#include "frontend/Mp3Frames.h"

namespace {

class DecoderOutputs : public BatchDecoder {
 protected:
  void SetUp() override {
    BatchDecoder::SetUp();
    GlobalVars.DeleteSource = true;
  }

  void UseRealLame() {
    ::unlink(Codec.c_str());
    ASSERT_EQ(0, symlink("/usr/bin/lame", Codec.c_str()));
  }

  static void Shell(const std::string& command) { ASSERT_EQ(0, system(command.c_str())) << command; }

  // Overwrites 12 kB in the middle of the file with bytes of a fixed random sequence.
  static void Damage(const std::string& path) {
    std::string bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 40000u);
    std::mt19937 random(10);
    for (size_t i = bytes.size() / 2 - 6000; i < bytes.size() / 2 + 6000; ++i)
      bytes[i] = static_cast<char>(random());
    WriteAll(path, bytes);
  }
};

// The output checks both programs share, with the decoder's facts.
struct DecoderOutputFacts {
  using Fixture = DecoderFixture;
  static constexpr const char *In = ".mp3", *Out = ".wav", *Verb = "decode";
  static std::string Run(int bytes, const std::string& waitFor = "") {
    // Two frames counted: the source's own.
    return DecodeHeader() + Frame(1, 2) + (waitFor.empty() ? "" : "waitfile " + waitFor + "\n") +
           (bytes ? "wav " + std::to_string(bytes - 44) + "\n" : "") + Frame(2, 2);
  }
  static void Prepare() { GlobalVars.PlaySound = false; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Decoder, BatchOutputCases, DecoderOutputFacts);

TEST_F(DecoderOutputs, TheRealLameJudgesDamagedStreamsAndNoHealthyOne) {
  // Healthy files of every kind whose frame total the codec gets right or guesses from the
  // file's size, and streams that end short, or are no MP3 at all.
  UseRealLame();
  const std::string st = Root + "st.wav", mono = Root + "mono22.wav", mono8 = Root + "mono8.wav",
                    empty = Root + "empty.wav";
  // sox's repeatable dither (-R): the same streams every run.
  Shell("sox -R -n -r 44100 -c 2 -b 16 '" + st +
        "' synth 5 sine 300-3000 vol 0.5 && "
        "sox -R -n -r 22050 -c 1 -b 16 '" +
        mono + "' synth 5 sine 440 vol 0.5 && sox -R -n -r 8000 -c 1 -b 16 '" + mono8 +
        "' synth 5 sine 440 vol 0.5 && sox -R -n -r 44100 -c 2 -b 16 '" + empty + "' trim 0 0");
  // Tails that players skip: Lyrics3 tags (before an ID3v1 tag), an ID3v2 tag at the end,
  // zero padding.
  const std::string lyrics = "LYRICSBEGININD0000210LYR00015[00:01]la la la";
  const std::string id3v1 = "TAG" + std::string(125, 'v');
  char lyricsSize[7];
  std::snprintf(lyricsSize, sizeof lyricsSize, "%06zu", lyrics.size());
  const std::string lyrics3v2 = lyrics + lyricsSize + "LYRICS200" + id3v1;
  const std::string lyrics3v1 = "LYRICSBEGINla la la, la la LYRICSEND" + id3v1;
  const std::string id3v2AtEnd = std::string("ID3\x04\0\x10\0\0\0\x14", 10) + std::string(20, 'i') +
                                 std::string("3DI\x04\0\x10\0\0\0\x14", 10);
  struct Kind {
    const char* name;
    std::string options, wav;
    bool damaged;
    std::string tail = "";  // bytes appended to the encoded file
  } kinds[] = {
      {"cbr", "-b 128", st, false},
      {"cbr with both tags", "-b 128 --tt Title --ta Artist --add-id3v2 --pad-id3v2-size 30000", st, false},
      {"cbr without header, large ID3v2", "-b 128 -t --tt Title --id3v2-only --pad-id3v2-size 40000", st, false},
      {"cbr without header, ID3v1", "-b 128 -t --tt Title --id3v1-only", st, false},
      {"vbr", "-V 2", st, false},
      {"vbr without header", "-V 2 -t", st, false},
      {"mono 22.05 kHz", "-b 32", mono, false},
      {"mono 22.05 kHz vbr without header", "-V 5 -t", mono, false},
      {"cbr without header, Lyrics3v2", "-b 128 -t", st, false, lyrics3v2},
      {"cbr without header, Lyrics3v1", "-b 128 -t", st, false, lyrics3v1},
      {"cbr without header, ID3v2 at the end", "-b 128 -t", st, false, id3v2AtEnd},
      {"cbr without header, zero padding", "-b 128 -t", st, false, std::string(20000, '\0')},
      {"mono 8 kHz without header, zero padding", "-b 8 -t", mono8, false, std::string(3000, '\0')},
      {"no samples at all", "-b 128", empty, false},
      {"cbr damaged", "-b 128", st, true},
      {"cbr without header damaged", "-b 128 -t", st, true},
  };
  std::vector<std::string> healthy, damaged;
  for (const Kind& k : kinds) {
    const std::string mp3 = In + k.name + std::string(".mp3");
    Shell("lame --quiet " + k.options + " '" + k.wav + "' '" + mp3 + "'");
    if (k.damaged) Damage(mp3);
    if (!k.tail.empty()) WriteAll(mp3, ReadAll(mp3) + k.tail);
    (k.damaged ? damaged : healthy).push_back(mp3);
    Form->AddFile(mp3);
  }
  // A WAV file that only carries the name of an MP3.
  const std::string wavNamedMp3 = In + "wave named mp3.mp3";
  Shell("cp '" + st + "' '" + wavNamedMp3 + "'");
  damaged.push_back(wavNamedMp3);
  Form->AddFile(wavNamedMp3);
  Answer({"&No"});

  ClickEncode();

  EXPECT_TRUE(Errors.empty());
  for (const std::string& mp3 : healthy) {
    EXPECT_FALSE(FileExists(mp3)) << "healthy, decoded and deleted: " << mp3;
    EXPECT_GT(GetFileSizeByName(ChangeFileExt(mp3, ".wav")), mp3.ends_with("no samples at all.mp3") ? 43 : 44100)
        << mp3;
  }
  for (const std::string& mp3 : damaged) EXPECT_TRUE(FileExists(mp3)) << "kept: " << mp3;
  EXPECT_EQ(static_cast<int>(healthy.size()), GlobalVars.DoneFiles);
  EXPECT_EQ(static_cast<int>(damaged.size()), GlobalVars.FailedFiles);
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("At least one error occurred. Do you want to view the log?", Shown[0].Text);
  const std::vector<std::string> log = GlobalVars.LogLines.Lines();
  for (const std::string& mp3 : damaged)
    EXPECT_NE(log.end(),
              std::find(log.begin(), log.end(), "An error occurred while trying to decode \"" + mp3 + "\"!"));
}

}  // namespace

// ---- Outputs that are sources, cut WAV files, sources replaced during their run -------------

namespace {

TEST_F(DecoderOutputs, AnOutputThatIsASourceThroughALinkIsRefused) {
  // s.wav is a link to s.mp3: the codec would empty the MP3 before reading it.
  const std::string s = Input("s.mp3", 1000, GoodDecode());
  ASSERT_EQ(0, ::symlink(s.c_str(), (In + "s.wav").c_str()));
  Add({s});
  Answer({"OK"});
  ClickEncode();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("The output \"" + In + "s.wav\" is the same file as the source \"" + s +
                "\" (through a link): the run would overwrite it.",
            Shown[0].Text);
  EXPECT_TRUE(Runs().empty());

  // A row added during the batch, whose output is a hard link to its source.
  Shown.clear();
  const std::string a = Input("a.mp3", 1000, WaitingDecode()), b = Input("b.mp3", 1000, GoodDecode());
  Form->ActionClearListExecute();
  Add({a});
  When([this] { return Form->FRedirector->Active(); },
       [this, b] {
         ASSERT_EQ(0, ::link(b.c_str(), (In + "b.wav").c_str()));
         Form->AddFile(b);
         WriteAll(Root + "go", "");
       });
  Answer({"&No"});
  ClickEncode();
  EXPECT_EQ(1000, GetFileSizeByName(b));
  EXPECT_EQ((std::vector<std::string>{"b.mp3"}), Rows());
  const std::vector<std::string> log = GlobalVars.LogLines.Lines();
  EXPECT_NE(log.end(), std::find(log.begin(), log.end(),
                                 "\"" + b + "\" was not decoded: its output \"" + In +
                                     "b.wav\" is the same file as the source \"" + b + "\"."));
}

TEST_F(DecoderOutputs, ACutWaveFromACodecThatEndedWellFailsAndKeepsItsSource) {
  // 116 frames of 1152 samples, 4 bytes each: 534528 bytes, of which the codec may leave out
  // a few frames and the samples it says it skips.
  struct Case {
    const char* name;
    std::string run;
    std::string line;          // the reason logged, "" for a done run
    std::string skipped = "";  // the codec's lines on the samples it leaves out, before its counter
  } cases[] = {
      {"its header announces more than the file holds", Frame(116) + "wav 327636 882000\n",
       "The WAV file \"$OUT\" is cut: it holds 327680 bytes, its header announces 882044 (is the disk full?)."},
      {"a third of the samples", Frame(116) + "wav 178176\n",
       "The WAV file \"$OUT\" is cut: it holds 44544 samples, too few for the 116 frames decoded (is the disk "
       "full?)."},
      {"no samples for many frames", Frame(116) + "wav 0\n",
       "The WAV file \"$OUT\" is cut: it holds 0 samples, too few for the 116 frames decoded (is the disk full?)."},
      {"no header, no audio", Frame(116) + "write 40\n", "The output \"$OUT\" is no WAV file."},
      {"all the samples", Frame(116) + "wav 534528\n", ""},
      {"the samples less the frames the codec leaves out", Frame(116) + "wav 516096\n", ""},
      {"the samples less those it says it skips", Frame(116) + "wav 508752\n", "",
       "err skipping initial 1105 samples (encoder+decoder delay)\\n\nerr skipping final 731 samples "
       "(encoder padding-decoder delay)\\n\n"},
      {"too few samples even after the skips", Frame(116) + "wav 508748\n",
       "The WAV file \"$OUT\" is cut: it holds 127187 samples, too few for the 116 frames decoded (is the disk "
       "full?).",
       "err skipping initial 1105 samples (encoder+decoder delay)\\n\nerr skipping final 731 samples "
       "(encoder padding-decoder delay)\\n\n"},
      {"one frame of no samples after the skips", "wav 0\n", "",
       "err skipping initial 1105 samples (encoder+decoder delay)\\n\nerr skipping final 47 samples\\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stream of two MPEG-1 frames, of 1152 samples each.
    const std::string in = Input("a.mp3", 1000, DecodeHeader() + c.skipped + Frame(1) + c.run);
    ExpectOutputJudged(in, In + "a.wav", "decode", c.line);
  }
}

TEST_F(DecoderOutputs, AFileThatIsNoStreamFailsWhenTheCodecTookItForAFewFrames) {
  // lame 3.100 takes some WAV files named .mp3 for a stream: it decodes a frame or two into a
  // healthy little WAV file and ends well. The source holds far more bytes than so few
  // samples of any MP3 stream take.
  const std::string wave = testsupport::WaveBytes(882044);
  std::string stream;  // 100 MPEG-1 frames of 417 bytes (128 kbps, 44.1 kHz): 115200 samples
  for (int i = 0; i < 100; ++i) stream += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x55');
  struct Case {
    const char* name;
    std::string source, run;
    std::string line;  // the reason logged, "" for a done run
  } cases[] = {
      {"two frames of a guessed total", wave, Frame(2, 3728272) + "wav 3644\n",
       "The WAV file \"$OUT\" plays 0.021 s, too little for its source, whose bytes play 7.056 s at the least: "
       "is the source an MP3 file?"},
      {"no frame of a guessed total", wave, Frame(0, 2296) + "wav 0\n",
       "The WAV file \"$OUT\" plays 0.000 s, too little for its source, whose bytes play 7.056 s at the least: "
       "is the source an MP3 file?"},
      {"a stream decoded whole", stream, Frame(100, 100) + "wav 460800\n", ""},
      // What follows the frames may be audio of any kind: the bytes' length judges.
      {"a stream decoded whole, bytes that are no tag behind it", stream + std::string(2000000, '\x13'),
       Frame(100, 100) + "wav 460800\n",
       "The WAV file \"$OUT\" plays 2.612 s, too little for its source, whose bytes play 16.334 s at the least: "
       "is the source an MP3 file?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Input("a.mp3", 1000, DecodeHeader() + Frame(1, 100) + c.run);
    WriteAll(in, c.source);
    ExpectOutputJudged(in, In + "a.wav", "decode", c.line);
  }
}

TEST_F(DecoderOutputs, ASourceReplacedDuringItsRunIsNotDeleted) {
  const std::string take = Input("take.mp3", 1000, WaitingDecode());
  Add({take});
  When([this] { return Form->FRedirector->Active(); },
       [this, take] {
         WriteAll(take + ".new", "a new take");
         ASSERT_EQ(0, std::rename((take + ".new").c_str(), take.c_str()));
         WriteAll(Root + "go", "");
       });
  ClickEncode();
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ("a new take", ReadAll(take));
  const std::vector<std::string> log = GlobalVars.LogLines.Lines();
  EXPECT_NE(log.end(), std::find(log.begin(), log.end(),
                                 "The source \"" + take +
                                     "\" was not deleted: it was replaced or changed while it was decoded."));
}

}  // namespace
