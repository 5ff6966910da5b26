// The main window's start-up, start parameters, exception box and closing, in a program
// folder of its own.
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

#include <sys/stat.h>

#include "frontend/ResStr.h"
#include "platform/ActionList.h"
#include "platform/ExtCtrls.h"
#include "platform/IniFiles.h"
#include "platform/Skin.h"
#include "tests/MainWindowFixture.h"

using namespace windowtest;

namespace {

const char* const kGeneral =
    "[General]\r\nOutDir=\r\nDelete=0\r\ntmpOutDir=\r\nExitWhenDone=%s\r\nPlaySound=0\r\n"
    "Stayontop=%s\r\nAutoOpen=0\r\n";

class MainWindowTest : public MainWindowFixture {
 protected:
  void WriteSettings(bool exitWhenDone, bool stayOnTop) {
    WriteAll(Ini(), Format(kGeneral, exitWhenDone ? "1" : "0", stayOnTop ? "1" : "0"));
  }
};

// ---- Start-up ------------------------------------------------------------------------

TEST_F(MainWindowTest, FirstStartCreatesTheSettingsAndRunsLameExe) {
  Start();
  EXPECT_EQ(Prog + "Lame.exe", GlobalVars.EncoderPath);
  EXPECT_TRUE(FileExists(Ini()));
  EXPECT_EQ("Lorvane 1.22", Form->windowTitle().toStdString());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->acceptDrops());
  EXPECT_EQ(QAbstractItemView::SelectRows, Form->ListViewFiles->selectionBehavior());
  // The first refresh replaced the design text.
  EXPECT_EQ("No files to encode...", Form->LabelWorking->text().toStdString());
  EXPECT_FALSE(Form->CheckBoxCloseApp->isChecked());
  EXPECT_FALSE(Form->mnuStayontop->isChecked());
  EXPECT_FALSE(Form->SeSkinForm1->StayOnTop());
  EXPECT_EQ(BatchNotStarted, GlobalVars.BatchState);
  // The encoder's defaults are in place before the settings are read.
  EXPECT_EQ(128, MP3Settings.Bitrate);
  EXPECT_FALSE(Form->OpenDialog.Filter.empty());
}

TEST_F(MainWindowTest, LaterStartShowsTheSettingsAndWritesThemBackUnchanged) {
  WriteSettings(true, true);
  Start();
  EXPECT_EQ(Prog + "utils.exe", GlobalVars.EncoderPath);
  EXPECT_TRUE(Form->CheckBoxCloseApp->isChecked());
  EXPECT_TRUE(GlobalVars.ExitWhenDone);
  EXPECT_TRUE(Form->mnuStayontop->isChecked());
  EXPECT_TRUE(Form->SeSkinForm1->StayOnTop());

  EXPECT_TRUE(RequestClose());
  const TIniFile ini(Ini());
  EXPECT_EQ("1", ini.ReadString("General", "ExitWhenDone", ""));
  EXPECT_EQ("1", ini.ReadString("General", "Stayontop", ""));
  EXPECT_TRUE(ini.ValueExists("Form", "width"));
}

TEST_F(MainWindowTest, DesignedBoundsAndAnchors) {
  Start();
  const QSize client = Form->SeSkinForm1->ClientSize();
  EXPECT_EQ(QSize(452, 261), client);
  EXPECT_EQ(QPoint(194, 107), Form->pos());
  EXPECT_EQ(QRect(382, 182, 61, 21), Form->btnDecode->geometry());
  EXPECT_EQ(QRect(10, 217, 362, 14), Form->ProgressBarBatch->geometry());
  EXPECT_EQ(1000, Form->ProgressBarBatch->maximum());

  // Bottom and right controls keep their distances; the label and the gauge widen.
  Form->SeSkinForm1->SetClientSize(552, 361);
  EXPECT_EQ(QRect(482, 282, 61, 21), Form->btnDecode->geometry());
  EXPECT_EQ(QRect(10, 317, 462, 14), Form->ProgressBarBatch->geometry());
  EXPECT_EQ(467, Form->LabelWorking->width());
  EXPECT_EQ(QPoint(10, 338), Form->CheckBoxCloseApp->pos());
  EXPECT_EQ(QPoint(528, 339), Form->ImgTray->pos());
  EXPECT_EQ(QPoint(10, 6), Form->btnAdd->pos());
  EXPECT_EQ(QRect(9, 33, 534, 241), Form->ListViewFiles->geometry());
}

// Shrunk as far as it goes, the window still shows every control apart from its neighbours
// and a list with room for rows.
TEST_F(MainWindowTest, AtItsSmallestEveryControlStaysUsable) {
  Start();
  Form->resize(1, 1);
  EXPECT_EQ(Form->minimumSize(), Form->size());
  // The right end of a control, or of the text it shows from its left edge.
  auto right = [](const QWidget* w) { return w->x() + w->width(); };
  auto textEnd = [](const QWidget* w, int textWidth) { return w->x() + textWidth; };
  const QFontMetrics labels(Form->LabelBatchRemaining->font());
  // The top band: the four buttons, then the help label.
  EXPECT_LT(right(Form->btnOptions), Form->Label1->x());
  // The bottom band: the finished text ends before the start button, the gauge and the
  // working label before the buttons, the tray image after the check box's text.
  EXPECT_LT(textEnd(Form->LabelBatchRemaining, labels.horizontalAdvance(QString::fromUtf8(SCodingFinished))),
            Form->btnDecode->x());
  EXPECT_LT(right(Form->ProgressBarBatch), Form->btnDecode->x());
  EXPECT_GE(Form->ProgressBarBatch->width(), 150);
  EXPECT_LT(right(Form->LabelWorking), Form->btnDecode->x());
  EXPECT_LT(textEnd(Form->CheckBoxCloseApp, Form->CheckBoxCloseApp->sizeHint().width()), Form->ImgTray->x());
  // The list: two rows in view beside its header and scroll bar.
  Form->AddFile(Wav("a.wav"));
  const int row = Form->ListViewFiles->sizeHintForRow(0);
  EXPECT_GT(row, 0);
  EXPECT_GE(Form->ListViewFiles->viewport()->height(), 2 * row);
  for (QWidget* w :
       std::initializer_list<QWidget*>{Form->ListViewFiles, Form->btnDecode, Form->btnCancel, Form->ImgTray})
    EXPECT_TRUE(Form->SeSkinForm1->ClientArea()->rect().contains(w->geometry()))
        << w->objectName().toStdString();
}

// ---- Start parameters ----------------------------------------------------------------

TEST_F(MainWindowTest, LowerCaseParameterLoadsTheClipboardWithoutStarting) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(Wav("a.wav") + "\n" + Wav("b.wav") + "\n"));
  Start({"-c"});
  EXPECT_EQ((std::vector<std::string>{"a.wav", "b.wav"}), Rows());
  EXPECT_EQ(BatchNotStarted, GlobalVars.BatchState);
  EXPECT_EQ("2 files to encode...", Form->LabelWorking->text().toStdString());
  EXPECT_TRUE(Form->btnDecode->isEnabled());
}

TEST_F(MainWindowTest, UpperCaseParameterLoadsTheClipboardAndRunsTheBatch) {
  WriteSettings(false, false);
  // The codec's header and output, on standard error as LAME writes them.
  for (const char* name : {"a.wav.fake", "b.wav.fake"})
    WriteAll(In + name,
             "err LAME 3.100 64bits (http://lame.sf.net)\\n\n"
             "err \\r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \\n\n"
             "convert\n");
  QGuiApplication::clipboard()->setText(QString::fromStdString(Wav("a.wav") + "\r\n" + Wav("b.wav")));
  Start({"-C"});
  // The batch ran inside the start-up message: both files are done and gone.
  EXPECT_TRUE(Rows().empty()) << GlobalVars.LogLines.Text();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_EQ(2, GlobalVars.DoneFiles);
  EXPECT_TRUE(FileExists(In + "a.mp3"));
  EXPECT_TRUE(FileExists(In + "b.mp3"));
  // The idle label was refreshed after the batch.
  EXPECT_EQ("No files to encode...", Form->LabelWorking->text().toStdString());
}

TEST_F(MainWindowTest, UpperCaseParameterWithoutUsablePathsStartsNothing) {
  QGuiApplication::clipboard()->setText("no such file\nnot/a/path.txt");
  Start({"-C"});
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(BatchNotStarted, GlobalVars.BatchState);
  EXPECT_FALSE(Form->btnDecode->isEnabled());
}

TEST_F(MainWindowTest, OtherParameterLoadsTheKeptListAndStartsNothing) {
  WriteAll(Prog + "Lorvane.lst", Wav("kept.wav") + "\r\n");
  QGuiApplication::clipboard()->setText(QString::fromStdString(Wav("clip.wav")));
  Start({"-x"});
  EXPECT_EQ((std::vector<std::string>{"kept.wav"}), Rows());
  EXPECT_EQ(BatchNotStarted, GlobalVars.BatchState);
  EXPECT_EQ("One file to encode...", Form->LabelWorking->text().toStdString());
}

// ---- The exception box ---------------------------------------------------------------

TEST_F(MainWindowTest, ErrorReportShowsTheMessageBetweenTheFixedLines) {
  Start();
  Answer("OK");
  Form->AppException(Exception("Error creating process : 2"));
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Error Report", Shown[0].Title);
  EXPECT_EQ(
      "We are sorry that a problem has encounted:\nPlease tell me the Error to support@lorvane.example:\n\n"
      "Error creating process : 2\n\nThank you.",
      Shown[0].Text);
}

TEST_F(MainWindowTest, ExceptionInACommandReachesTheBoxAndTheWindowStaysUsable) {
  Start();
  Form->ActionAddFiles->OnExecute = [] { throw Exception("Cannot create file x.lst"); };
  Answer("OK");
  Form->btnAdd->click();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_NE(std::string::npos, Shown[0].Text.find("\n\nCannot create file x.lst\n\n"));
  // A posted message whose handler fails is reported the same way.
  ASSERT_EQ(0, mkdir((Prog + "Lorvane.lst").c_str(), 0755));
  Answer("OK");
  Form->PostMessage(WM_SAVELIST);
  PumpUntil([this] { return Shown.size() == 2; });
  ASSERT_EQ(2u, Shown.size());
  EXPECT_NE(std::string::npos, Shown[1].Text.find("Cannot create file " + Prog + "Lorvane.lst"));
  Form->AddFile(Wav("a.wav"));
  Form->ActionList->Update();
  EXPECT_EQ("One file to encode...", Form->LabelWorking->text().toStdString());
}

TEST_F(MainWindowTest, FailureDuringCreationIsReportedAndLaterStepsAreSkipped) {
  // A program whose folder is a file: the first-run write of the settings fails.
  testsupport::WriteAll(Prog + "file", "");
  OverrideExeName(Prog + "file/Lorvane");
  Answer("OK");
  Start();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Error Report", Shown[0].Title);
  EXPECT_NE(std::string::npos, Shown[0].Text.find("Unable to write to " + Prog + "file/lorvane.ini"));
  // Nothing after the settings file ran: design caption, no start-up message, no filter.
  EXPECT_EQ("FormMain", Form->windowTitle().toStdString());
  EXPECT_EQ("Waiting for begin:", Form->LabelWorking->text().toStdString());
  EXPECT_TRUE(Form->OpenDialog.Filter.empty());

  // Closing reports the failed writes once and closes all the same.
  Answer("OK");
  EXPECT_TRUE(RequestClose());
  EXPECT_EQ(2u, Shown.size());
}

// ---- Closing -------------------------------------------------------------------------

TEST_F(MainWindowTest, ClosingWithoutACodecAsksNothingAndSavesPlacement) {
  Start();
  Form->move(300, 200);
  EXPECT_TRUE(RequestClose());
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  const TIniFile ini(Ini());
  EXPECT_EQ(300, ini.ReadInteger("Form", "x", -1));
  EXPECT_EQ(200, ini.ReadInteger("Form", "y", -1));
}

TEST_F(MainWindowTest, ClosingWhileACodecRunsCancelKeepsItRunning) {
  Start();
  StartLongProcess();
  GlobalVars.BatchState = BatchWorking;
  Answer("Cancel");
  EXPECT_FALSE(RequestClose());
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Would you want to abort decoding and exit?", Shown[0].Text);
  EXPECT_EQ("Warning", Shown[0].Title);
  EXPECT_EQ((std::vector<std::string>{"OK", "Cancel"}), Shown[0].Buttons);
  EXPECT_TRUE(Form->FRedirector->Active());
  EXPECT_EQ(BatchWorking, GlobalVars.BatchState);
  EXPECT_FALSE(TIniFile(Ini()).ValueExists("Form", "x"));
  Form->FRedirector->Terminate(0);
}

TEST_F(MainWindowTest, ClosingWhileACodecRunsOkKillsItAndSaves) {
  Start();
  StartLongProcess();
  GlobalVars.BatchState = BatchWorking;
  Answer("OK");
  EXPECT_TRUE(RequestClose());
  EXPECT_EQ(BatchStopNow, GlobalVars.BatchState);
  EXPECT_TRUE(PumpUntil([this] { return !Form->FRedirector->Active(); }));
  EXPECT_TRUE(Form->FRedirector->ExitStatus().KilledByUs);
  EXPECT_TRUE(TIniFile(Ini()).ValueExists("Form", "x"));
}

TEST_F(MainWindowTest, CodecEndingWhileTheCloseQuestionIsOpenStillCloses) {
  Start();
  WriteAll(In + "short.fake", "sleep 100\n");
  Form->FRedirector->SetCommandLine("\"" + Prog + "Lame.exe\" \"" + In + "short\" \"" + In + "short.mp3\"");
  Form->FRedirector->Execute();
  modal::OnModal([this](QWidget* w) {
    // Answer once the codec has ended and the runner has let it go.
    PumpUntil([this] { return !Form->FRedirector->Active(); });
    ButtonWithText(w, "OK")->click();
  });
  EXPECT_TRUE(RequestClose());
}

// ---- Window events -------------------------------------------------------------------

TEST_F(MainWindowTest, DroppedLocalFilesBecomeRows) {
  Start();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Wav("x.wav"))),
                QUrl::fromLocalFile(QString::fromStdString(Wav("y.wav")))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form.get(), &drop);
  EXPECT_EQ((std::vector<std::string>{"x.wav", "y.wav"}), Rows());
  EXPECT_EQ(In + "x.wav\r\n" + In + "y.wav\r\n", ReadAll(Prog + "Lorvane.lst"));

  // Text without file names is refused.
  QMimeData text;
  text.setText("hello");
  QDragEnterEvent enterText(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form.get(), &enterText);
  EXPECT_FALSE(enterText.isAccepted());
}

TEST_F(MainWindowTest, IdleWindowDoesNotKeepRepaintingItself) {
  Start();
  Pump(600);  // the fade-in is over
  int paints = 0;
  struct Counter : QObject {
    int& n;
    explicit Counter(int& count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n;
      return false;
    }
  } counter(paints);
  Form->installEventFilter(&counter);
  Form->CheckBoxCloseApp->installEventFilter(&counter);
  Form->update();
  Pump(500);
  EXPECT_LT(paints, 10);
}

TEST_F(MainWindowTest, MinimiseAndRestoreKeepTheMaximisedState) {
  Start();
  Form->showMaximized();
  Form->AppMinimize();
  EXPECT_TRUE(Form->windowState() & Qt::WindowMinimized);
  Form->AppRestore();
  EXPECT_FALSE(Form->windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(Form->windowState() & Qt::WindowMaximized);
}

}  // namespace
