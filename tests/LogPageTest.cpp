// The help page "The log" against the log that batches with the real LAME write: every line
// of such a log has its form on the page, and every form the page shows under "What the log
// says" is one such a log holds.
#include <QRegularExpression>
#include <set>
#include <sys/stat.h>

#include "tests/BatchFixture.h"

using namespace batchtest;

namespace {

// A line's form: quoted names become "…", figures become "#".
std::string LineForm(std::string Text) {
  QString s = QString::fromStdString(Text);
  s.replace(QRegularExpression(QStringLiteral("\"[^\"]*\"")), QStringLiteral("\"…\""));
  s.replace(QRegularExpression(QStringLiteral("[0-9]+")), QStringLiteral("#"));
  return s.simplified().toStdString();
}

// The forms of the log's lines that the page's section "What the log says" shows: its text
// spans, with the placeholders in <i> as "…".
std::set<std::string> PageForms() {
  const std::string page = ReadAll(TEST_SOURCE_DIR "/../help/Lorvane/The log.htm");
  const size_t from = page.find("<h2>What the log says</h2>");
  const size_t to = page.find("<h2>", from + 1);
  if (from == std::string::npos) return {};
  const QString section = QString::fromStdString(page.substr(from, to - from));
  std::set<std::string> forms;
  const QRegularExpression span(QStringLiteral("<span class=\"text\">(.*?)</span>"),
                                QRegularExpression::DotMatchesEverythingOption);
  for (auto it = span.globalMatch(section); it.hasNext();) {
    QString text = it.next().captured(1);
    text.replace(QRegularExpression(QStringLiteral("<i>.*?</i>")), QStringLiteral("…"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), "&");
    forms.insert(LineForm(text.toStdString()));
  }
  return forms;
}

class LogPageTest : public BatchFixture {
 protected:
  void SetUp() override {
    BatchFixture::SetUp();
    ::unlink(Codec.c_str());
    ASSERT_EQ(0, symlink("/usr/bin/lame", Codec.c_str()));
  }

  std::string Tone(const std::string& Name) {
    const std::string path = In + Name;
    EXPECT_EQ(0, system(("mkdir -p \"$(dirname '" + path + "')\" && sox -n -r 44100 -c 2 -b 16 '" + path +
                         "' synth 1 sine 440 vol 0.5")
                            .c_str()));
    return path;
  }
  // A WAV header LAME refuses: nine channels.
  std::string Refused(const std::string& Name) {
    const std::string path = In + Name;
    WriteAll(path,
             std::string(
                 "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x09\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\0\0\0\0",
                 44));
    return path;
  }

  // The batch's log lines, each as its form, empty lines left out.
  std::set<std::string> RunBatch() {
    Answer({"&No"});  // "view the log?"
    ClickEncode();
    EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
    std::set<std::string> forms;
    for (const std::string& line : GlobalVars.LogLines.Lines())
      if (!Trim(line).empty()) forms.insert(LineForm(line));
    return forms;
  }
};

TEST_F(LogPageTest, ThePageShowsTheLinesOfARealLog) {
  std::set<std::string> logged;
  // One file done, one failed.
  Add({Tone("one.wav"), Refused("nine channels.wav")});
  logged.merge(RunBatch());

  // Every way a row fails or is refused, several done.
  GlobalVars.OutDir = Root + "out/";
  ASSERT_EQ(0, ::mkdir(GlobalVars.OutDir.c_str(), 0755));
  const std::string gone = Tone("gone.wav"), pipe = Tone("pipe.wav");
  WriteAll(In + "noise.wav", std::string(4000, 'n'));
  Add({Tone("a/x.wav"), Tone("b/x.wav"), Tone("two.wav"), In + "noise.wav", gone, pipe,
       Refused("nine channels.wav"), Refused("nine again.wav")});
  ASSERT_EQ(0, ::unlink(gone.c_str()));
  ASSERT_EQ(0, ::unlink(pipe.c_str()));
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0644));
  logged.merge(RunBatch());
  EXPECT_TRUE(Errors.empty()) << Errors.front();

  const std::set<std::string> page = PageForms();
  ASSERT_FALSE(page.empty()) << "no texts under \"What the log says\"";
  for (const std::string& line : logged) EXPECT_TRUE(page.count(line)) << "the page does not show: " << line;
  for (const std::string& form : page) EXPECT_TRUE(logged.count(form)) << "no log has: " << form;
}

}  // namespace
