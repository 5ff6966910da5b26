// The decoder's start of a file and its end-of-run booking, with the fake codec as utils.exe:
// the command line, output names, the decoder's log lines, the next-file message, the action
// refresh before every booking, damaged streams, and one batch with the real LAME.
#include "tests/decoder/DecoderFixture.h"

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

const char* const kOneFailed = "One file couldn't be decoded,probably wrong format or using with other application.";

class BatchDecoder : public DecoderFixture {
 protected:
  void SetUp() override {
    DecoderFixture::SetUp();
    GlobalVars.PlaySound = false;  // the decoder's start value; no sound at every batch's end
  }

  // A script that waits for the file "go" in the middle of its run.
  std::string WaitingDecode() {
    return DecodeHeader() + Frame(1) + Frame(10) + "waitfile " + Root + "go\n" + Frame(116) + "write 500\n";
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
  ASSERT_EQ(1u, Errors.size());
  EXPECT_EQ("The output folder \"" + Root + "plain/\" cannot be created: a file of that name is in the way.",
            Errors[0]);
  EXPECT_EQ(BatchNotStarted, GlobalVars.BatchState);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(BatchDecoder, TheRemainingTimeSitsFurtherRightThanInTheEncoder) {
  EXPECT_EQ(112, Form->LabelBatchRemaining->geometry().left());
}

TEST_F(BatchDecoder, WhenDoneDuringTheFirstOfThreeEndsAfterIt) {
  Add({Input("a.mp3", 1000, WaitingDecode()), Input("b.mp3", 1000, GoodDecode()),
       Input("c.mp3", 1000, GoodDecode())});
  When([this] { return Running("a.mp3"); }, [this] {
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
  Add({Input("a.mp3", 1000, GoodDecode()), Input("b.mp3", 1000, "exit 1\n"), Input("c.mp3", 1000, GoodDecode())});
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
  EXPECT_NE("Decoding finished", Form->LabelBatchRemaining->text().toStdString())
      << "not all files are done";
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
      duringEnd.push_back((Rows().empty() ? "" : Rows()[0]) + (Form->ActionCancel->Enabled ? " cancel on" : " cancel off"));
  };
  Add({Input("a.mp3", 1000, DecodeHeader() + Frame(1) + Frame(10) + "hang 20000\n"), Input("b.mp3")});
  When([this] { return Running("a.mp3"); }, [this] {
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
  } cases[] = {
      {"before the header", DecodeHeader() + "err bitstream problem: resyncing...\\n\nhang 20000\n", true},
      // A frame line ends in backspaces, not a line end: the message begins its own line only
      // after a line feed, however the runner happens to cut the output into chunks.
      {"after the header",
       DecodeHeader() + Frame(1) + Frame(40) + "write 700\nerr \\nbitstream problem: resyncing...\\n\nhang 20000\n", true},
      {"not at the line's start",
       DecodeHeader() + Frame(1) + "err hip: bitstream problem: resyncing\\n\n" + Frame(116) + "write 700\n", false},
  };
  GlobalVars.DeleteSource = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Input("x.mp3", 100, c.script);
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
      EXPECT_EQ(std::string(c.name) == "after the header", FileExists(In + "x.wav"))
          << "a cut output that is not empty stays";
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
  ASSERT_EQ(0, system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2 sine 440 vol 0.5 && lame --quiet '" + wav +
                       "' '" + mp3 + "'").c_str()));
  const std::string junk = Input("junk.mp3", 3000);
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
